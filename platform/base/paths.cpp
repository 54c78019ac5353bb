#include "platform/base/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/win/window_impl.h"

namespace plat {

namespace {

std::string Slashes(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Finds the entry of dir whose name matches want without regard to case.
bool FindEntryNoCase(const std::string& dir, const std::string& want, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (EqualsNoCase(e->d_name, want)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ResolvePath(std::string_view name) {
  std::string path = Slashes(name);
  if (path.empty()) return path;

  std::string out;
  size_t pos = 0;
  if (path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool missing = false;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string comp = path.substr(pos, slash - pos);
    bool last = slash == path.size();
    if (comp.empty()) {
      // repeated or trailing slash
    } else if (missing || comp == "." || comp == "..") {
      out += comp;
      if (!last) out += '/';
    } else {
      std::string candidate = out + comp;
      if (!Exists(candidate)) {
        std::string found;
        if (FindEntryNoCase(out.empty() ? std::string(".") : out, comp, found)) {
          candidate = out + found;
        } else {
          missing = true;
        }
      }
      out = candidate;
      if (!last) out += '/';
    }
    pos = slash + 1;
  }
  return out;
}

bool IsContainedPath(std::string_view name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::string path = Slashes(name);
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    if (path.compare(pos, slash - pos, "..") == 0 && slash - pos == 2) return false;
    pos = slash + 1;
  }
  return true;
}

namespace {

// The real path of the name's folder, then its last component as it stands
// (a link there is not followed); empty when the folder has none.
std::string RealTarget(std::string_view name) {
  const std::string path = ResolvePath(name);
  if (path.empty()) return {};
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return {};
  std::string out = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + base;
  std::free(real);
  return out;
}

}  // namespace

std::string RealPathOf(std::string_view name) {
  const std::string path = ResolvePath(name);
  if (path.empty()) return {};
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return out;
  }
  // A link that leads nowhere is where it leads: its own last component.
  return RealTarget(path);
}

bool IsSameFile(std::string_view a, std::string_view b) {
  FileIdentity ia, ib;
  return IdentityOf(a, &ia) && IdentityOf(b, &ib) && ia == ib;
}

bool IdentityOf(std::string_view name, FileIdentity* identity) {
  if (name.empty()) return false;
  struct stat st;
  if (stat(ResolvePath(name).c_str(), &st) != 0) return false;
  *identity = FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

std::vector<FileIdentity> IdentitiesIn(std::string_view folder, const std::vector<std::string_view>& names) {
  std::vector<FileIdentity> found;
  const std::string path = folder.empty() ? std::string(".") : ResolvePath(folder);
  DIR* d = opendir(path.c_str());
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    if (std::none_of(names.begin(), names.end(), [e](std::string_view n) { return EqualsNoCase(e->d_name, n); }))
      continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0)
      found.push_back(
          FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
  }
  closedir(d);
  return found;
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  struct stat st;
  std::string path = ResolvePath(name);
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool DirectoryExists(std::string_view name) {
  if (name.empty()) return false;
  struct stat st;
  return stat(ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long long FileSize(std::string_view name) {
  if (name.empty()) return -1;
  struct stat st;
  if (stat(ResolvePath(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

namespace {

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool CopyFileContents(const std::string& from, const std::string& to) {
  std::string bytes;
  return ReadWholeFile(from, bytes, ~0ull) && WriteFileAtomic(to, bytes, FileReach::Anywhere);
}

}  // namespace

bool RenameReplace(std::string_view from, std::string_view to, FileSync sync) {
  std::string src = ResolvePath(from);
  std::string dst = ResolvePath(to);
  if (src.empty() || dst.empty()) return false;
  if (!Exists(src)) return false;
  // The data reach the disk before the name does.
  if (sync != FileSync::Cached) {
    int fd = open(src.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced) return false;
  }
  if (std::rename(src.c_str(), dst.c_str()) != 0) {
    if (errno != EXDEV) return false;
    if (!CopyFileContents(src, dst)) return false;
    unlink(src.c_str());
  }
  if (sync == FileSync::Durable) SyncDir(DirOf(dst));
  return true;
}

bool RemoveFile(std::string_view name) {
  if (name.empty()) return false;
  return std::remove(ResolvePath(name).c_str()) == 0;
}

bool CreateDirectory(std::string_view name) {
  if (name.empty()) return false;
  std::string path = ResolvePath(name);
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return DirectoryExists(name);
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return {};
  return buf;
}

bool SetCurrentDir(std::string_view name) {
  return chdir(ResolvePath(name).c_str()) == 0;
}

std::string ModulePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

std::string ModuleDir() { return DirOf(ModulePath()); }

std::string SystemErrorText(int error) { return error ? std::strerror(error) : "no cause was reported"; }

std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/gridwright";
}

std::string CreateTempFile(std::string_view dir, std::string_view prefix) {
  std::string d;
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    d = t && *t ? t : "/tmp";
  } else {
    d = ResolvePath(dir);
  }
  std::string pattern = d + "/" + std::string(prefix) + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  if (fd < 0) return {};
  close(fd);
  return std::string(buf.data());
}

namespace {

constexpr char kSaveMark[] = ".gwsave-";

// When the process started (the library is loaded at start-up): a temporary
// file older than this belongs to no save of this process.
const time_t kProcessStart = time(nullptr);

// Whether a folder entry is a save's temporary file: "." name ".gwsave-XXXXXX".
bool IsSaveTempName(const char* name) {
  size_t n = std::strlen(name);
  size_t mark = sizeof kSaveMark - 1;
  return name[0] == '.' && n > mark + 7 && std::strncmp(name + n - 6 - mark, kSaveMark, mark) == 0;
}

// Whether any process holds the file open: a save still writing it, perhaps
// of a program that started before this one. Only our own processes can be
// looked into, and only our own files are ever removed.
bool IsOpenAnywhere(const struct stat& file) {
  DIR* procs = opendir("/proc");
  if (!procs) return true;  // cannot tell: keep the file
  bool open = false;
  while (!open) {
    dirent* p = readdir(procs);
    if (!p) break;
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;
    while (dirent* f = readdir(fds)) {
      struct stat st;
      if (f->d_name[0] == '.' || stat((fdDir + "/" + f->d_name).c_str(), &st) != 0) continue;
      if (st.st_dev == file.st_dev && st.st_ino == file.st_ino) {
        open = true;
        break;
      }
    }
    closedir(fds);
  }
  closedir(procs);
  return open;
}

// Removes the temporary files that saves killed in the middle left in a folder:
// our own, of the pattern above, older than this process and open in no
// process (a save that is still writing keeps its file).
void RemoveStaleSaveTemps(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!IsSaveTempName(e->d_name)) continue;
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtime < kProcessStart &&
        !IsOpenAnywhere(st) && unlink(path.c_str()) == 0)
      win::Log("%s: removed the temporary file of an unfinished save", path.c_str());
  }
  closedir(d);
}

}  // namespace

std::string CreateSaveTempFile(std::string_view target) {
  std::string path = ResolvePath(target);
  if (path.empty()) return {};
  std::string dir = DirOf(path);
  RemoveStaleSaveTemps(dir);
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // The temporary name adds 15 characters to the target's: a long name is
  // cut so that the temporary one still fits in a folder entry.
  base.resize(std::min<size_t>(base.size(), 200));
  return CreateTempFile(dir, "." + base + kSaveMark);
}

void GiveReplacedFileMode(std::string_view temp, std::string_view target) {
  struct stat st;
  mode_t mode = 0666;
  if (stat(ResolvePath(target).c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  // Through a descriptor of the file itself: a name swapped for a link gives
  // nothing its mode.
  const int fd = open(ResolvePath(temp).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat own;
  if (fstat(fd, &own) == 0 && S_ISREG(own.st_mode)) fchmod(fd, mode);
  close(fd);
}

// ---- The gate ---------------------------------------------------------------------

namespace {

// The gate's refusals, logged once per file and reason in a run of the
// program: a map or script that asks again and again for a file it may not
// have adds no line after the first. The lines of distinct refusals are
// bounded too.
constexpr size_t kMaxRefusalLines = 4096;

void Refused(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Refused(const char* format, ...) {
  static std::set<std::string>* logged = new std::set<std::string>();
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Names are relative to the working folder: the folder makes them one file.
  std::string key = CurrentDir() + "\n" + line;
  if (logged->count(key)) return;
  if (logged->size() >= kMaxRefusalLines) {
    if (logged->size() == kMaxRefusalLines) {
      win::Log("%zu files were refused; further refusals are not logged", kMaxRefusalLines);
      logged->insert(std::string());
    }
    return;
  }
  logged->insert(std::move(key));
  win::Log("%s", line);
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  return out;
}

// The real path of what an open descriptor names.
std::string DescriptorPath(int fd) { return RealPath("/proc/self/fd/" + std::to_string(fd)); }

bool IsUnder(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// Folders a tool's start-up added to the data tree, by real path.
std::vector<std::string>& AddedDataFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// The data tree: the working folder, the program's own folder and the
// folders a tool added.
bool IsInDataTree(const std::string& real) {
  if (IsUnder(real, RealPath(".")) || IsUnder(real, RealPath(ModuleDir()))) return true;
  for (const std::string& folder : AddedDataFolders())
    if (IsUnder(real, folder)) return true;
  return false;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A name resolved to the real folder that holds it, opened, and its last
// component there. A link at the last component is followed by its real path
// here, so that the open that follows never has to follow one; a link that
// leads nowhere is no file.
struct GatePlace {
  std::string shown;  // the name as the program resolved it, for messages
  std::string base;   // the last component in the folder
  int folder = -1;    // the real folder, open
  std::string real;   // the real path of folder/base
  GatePlace() = default;
  GatePlace(const GatePlace&) = delete;
  GatePlace& operator=(const GatePlace&) = delete;
  ~GatePlace() { CloseDescriptor(folder); }
  int Release() {
    const int fd = folder;
    folder = -1;
    return fd;
  }
};

enum class GateStep { Ok, Missing, Refused };

// verb: "read" or "written", for the logged refusals. Without followLink a
// link at the last component is left for the open to refuse.
GateStep FindPlace(std::string_view name, FileReach reach, const char* verb, GatePlace& place,
                   bool followLink = true) {
  if (name.empty()) return GateStep::Missing;
  place.shown = ResolvePath(name);
  std::string path = place.shown;
  struct stat st;
  if (followLink && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    path = RealPath(path);
    if (path.empty()) {
      if (verb[0] == 'r') return GateStep::Missing;
      Refused("%s: a link that leads nowhere, not a regular file; it is not %s", place.shown.c_str(), verb);
      return GateStep::Refused;
    }
  }
  const size_t slash = path.rfind('/');
  place.base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (place.base.empty() || place.base == "." || place.base == "..") return GateStep::Missing;
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  place.folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (place.folder < 0) return GateStep::Missing;
  // Checked on the folder actually opened: a folder swapped for a link after
  // the name was resolved is caught here.
  const std::string realFolder = DescriptorPath(place.folder);
  place.real = Joined(realFolder, place.base);
  if (realFolder.empty()) return GateStep::Missing;
  if (reach == FileReach::DataTree && !IsInDataTree(place.real)) {
    if (fstatat(place.folder, place.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      Refused("%s: leads outside the data folder (to %s); it is not %s", place.shown.c_str(), place.real.c_str(),
               verb);
    else
      Refused("%s: its folder lies outside the data folder (in %s); it is not %s", place.shown.c_str(),
               realFolder.c_str(), verb);
    return GateStep::Refused;
  }
  return GateStep::Ok;
}

// Whether what stands at the place is a regular file; false with a logged
// line for anything else that stands there (a folder is refused silently, as
// it is no file at all). Missing gives true with exists false.
bool IsRegularOrMissing(const GatePlace& place, const char* verb, bool* exists) {
  struct stat st;
  *exists = fstatat(place.folder, place.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!*exists || S_ISREG(st.st_mode)) return true;
  if (!S_ISDIR(st.st_mode)) Refused("%s: not a regular file; it is not %s", place.shown.c_str(), verb);
  return false;
}

// Opens the last component from the held folder, never following a link and
// never waiting (a FIFO swapped in would block), and checks that a regular
// file was opened. The descriptor is left blocking.
int OpenInPlace(const GatePlace& place, int flags, const char* verb, struct stat& st) {
  int fd = openat(place.folder, place.base.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    // A link or a new file put at the name since it was looked at.
    if (errno == ELOOP || errno == EEXIST)
      Refused("%s: changed while it was opened; it is not %s", place.shown.c_str(), verb);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Refused("%s: not a regular file; it is not %s", place.shown.c_str(), verb);
    CloseDescriptor(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenForReading(std::string_view name, FileReach reach, unsigned long long maxBytes, unsigned long long* size) {
  GatePlace place;
  if (FindPlace(name, reach, "read", place) != GateStep::Ok) return -1;
  bool exists = false;
  if (!IsRegularOrMissing(place, "read", &exists) || !exists) return -1;
  struct stat st;
  const int fd = OpenInPlace(place, O_RDONLY, "read", st);
  if (fd < 0) return -1;
  const unsigned long long bytes = static_cast<unsigned long long>(st.st_size);
  if (bytes > maxBytes) {
    Refused("%s: %llu bytes, more than the %llu its reader takes; it is not read", place.shown.c_str(), bytes,
             maxBytes);
    close(fd);
    return -1;
  }
  if (size) *size = bytes;
  return fd;
}

// The open modes of fopen, as the gate takes them.
struct OpenMode {
  bool read = false;    // "r": an existing file
  bool write = false;   // any of "+", "w", "a"
  bool create = false;  // "w" and "a" create a missing file
  bool empty = false;   // "w" empties it
  bool append = false;  // "a"
  std::string stdio;    // the mode for fdopen
};

OpenMode ParseMode(const char* mode) {
  OpenMode m;
  const char first = mode && *mode ? mode[0] : 'r';
  const bool plus = mode && std::strchr(mode, '+');
  m.read = first == 'r';
  m.write = plus || first == 'w' || first == 'a';
  m.create = first == 'w' || first == 'a';
  m.empty = first == 'w';
  m.append = first == 'a';
  m.stdio = std::string(1, first == 'w' || first == 'a' ? first : 'r') + (plus ? "+b" : "b");
  return m;
}

FILE* StreamOn(int fd, const char* stdio) {
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, stdio);
  if (!f) close(fd);
  return f;
}

// A file opened for writing in place (no temporary file): an existing one
// must be a regular file, a missing one is created exclusively. A link at the
// name is followed only inside the data tree: a file anywhere is written only
// under its own name.
int OpenForWriting(std::string_view name, FileReach reach, const OpenMode& m) {
  GatePlace place;
  if (FindPlace(name, reach, "written", place, reach == FileReach::DataTree) != GateStep::Ok) return -1;
  bool exists = false;
  if (!IsRegularOrMissing(place, "written", &exists)) return -1;
  if (!exists && !m.create) {
    errno = ENOENT;
    return -1;
  }
  const int access = m.read || m.write ? O_RDWR : O_RDONLY;
  struct stat st;
  const int fd = OpenInPlace(place, access | (m.append ? O_APPEND : 0) | (exists ? 0 : O_CREAT | O_EXCL), "written", st);
  if (fd < 0) return -1;
  if (m.empty && ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void AddDataFolder(std::string_view folder) {
  const std::string real = RealPath(ResolvePath(folder));
  if (!real.empty()) AddedDataFolders().push_back(real);
}

void AddDataFoldersOf(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || argv[i][0] == '-' || !argv[i][0]) continue;
    const std::string path = ResolvePath(argv[i]);
    if (DirectoryExists(path)) {
      AddDataFolder(path);
    } else {
      const size_t slash = path.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      if (DirectoryExists(folder)) AddDataFolder(folder);
    }
  }
}

FILE* OpenFile(std::string_view name, const char* mode, FileReach reach) {
  if (name.empty()) return nullptr;
  const OpenMode m = ParseMode(mode);
  if (!m.write) return StreamOn(OpenForReading(name, reach, ~0ull, nullptr), m.stdio.c_str());
  return StreamOn(OpenForWriting(name, reach, m), m.stdio.c_str());
}

int OpenGatedDescriptor(std::string_view name, FileReach reach, unsigned long long* size) {
  return OpenForReading(name, reach, ~0ull, size);
}

int OpenGatedFolder(std::string_view name, FileReach reach) {
  if (name.empty()) return -1;
  const std::string path = ResolvePath(name);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const std::string real = DescriptorPath(fd);
  if (real.empty() || (reach == FileReach::DataTree && !IsInDataTree(real))) {
    Refused("%s: leads outside the data folder (to %s); it is not searched", path.c_str(), real.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

namespace {

// The mode a new file gets: that of the file it replaces, or the usual one.
mode_t ReplacedMode(int folder, const std::string& base) {
  struct stat st;
  if (fstatat(folder, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Six letters for a temporary name, from the system's random source.
std::string RandomLetters() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
    const unsigned long long seed = (static_cast<unsigned long long>(getpid()) << 32) ^ static_cast<unsigned long long>(time(nullptr));
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
  }
  std::string out;
  for (unsigned char b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
  return out;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string_view target, FileReach reach) {
  GatePlace place;
  if (FindPlace(target, reach, "written", place) != GateStep::Ok) return;
  target_ = place.shown;
  bool exists = false;
  if (!IsRegularOrMissing(place, "written", &exists)) return;
  RemoveStaleSaveTemps(DescriptorPath(place.folder));
  // The temporary name adds 15 characters to the target's: a long name is
  // cut so that the temporary one still fits in a folder entry.
  const std::string head = "." + place.base.substr(0, 200) + kSaveMark;
  for (int attempt = 0; attempt < 100 && keep_ < 0; ++attempt) {
    temp_ = head + RandomLetters();
    keep_ = openat(place.folder, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (keep_ < 0 && errno != EEXIST) break;
  }
  if (keep_ < 0) {
    win::Log("%s: no temporary file can be made beside it; it is not written", target_.c_str());
    temp_.clear();
    return;
  }
  base_ = place.base;
  folder_ = place.Release();
  const int streamFd = dup(keep_);
  file_ = streamFd >= 0 ? fdopen(streamFd, "w+b") : nullptr;
  if (!file_) {
    if (streamFd >= 0) close(streamFd);
    Abandon();
  }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

FILE* AtomicFileWriter::TakeFile() {
  FILE* f = file_;
  file_ = nullptr;
  return f;
}

void AtomicFileWriter::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  CloseDescriptor(keep_);
  if (!temp_.empty() && folder_ >= 0) unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
  CloseDescriptor(folder_);
}

namespace {

// The files this process replaced, by real path, and how often.
std::mutex replacedMutex;
std::map<std::string, int>& Replaced() {
  static auto* files = new std::map<std::string, int>;
  return *files;
}

}  // namespace

int ReplacementsOf(std::string_view name) {
  const std::string target = RealTarget(name);
  std::lock_guard lock(replacedMutex);
  const auto it = Replaced().find(target);
  return it == Replaced().end() ? 0 : it->second;
}

bool AtomicFileWriter::Commit(FileSync sync) {
  if (keep_ < 0) return false;
  bool ok = true;
  if (file_) {
    ok = std::ferror(file_) == 0 && std::fflush(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
  }
  ok = ok && (sync == FileSync::Cached || fsync(keep_) == 0);
  if (ok) fchmod(keep_, ReplacedMode(folder_, base_));
  // The name must still be the file written: one swapped for another (a
  // link, say) is not put in the target's place.
  struct stat written, named;
  const bool same = fstat(keep_, &written) == 0 && fstatat(folder_, temp_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    written.st_dev == named.st_dev && written.st_ino == named.st_ino;
  if (!same) {
    win::Log("%s: its temporary file was replaced while it was written; it is not written", target_.c_str());
    temp_.clear();  // what stands there now is not ours to remove
    ok = false;
  }
  CloseDescriptor(keep_);
  ok = ok && renameat(folder_, temp_.c_str(), folder_, base_.c_str()) == 0;
  if (ok) {
    if (sync == FileSync::Durable) fsync(folder_);
    temp_.clear();
    const std::string replaced = DescriptorPath(folder_) + "/" + base_;
    std::lock_guard lock(replacedMutex);
    ++Replaced()[replaced];
  }
  Abandon();
  return ok;
}

bool WriteFileAtomic(std::string_view target, std::string_view bytes, FileReach reach, FileSync sync) {
  AtomicFileWriter w(target, reach);
  if (!w.ok()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), w.file()) != bytes.size()) return false;
  return w.Commit(sync);
}

namespace {

bool ReadRegularFile(std::string_view name, std::string& bytes, FileReach reach, unsigned long long maxBytes) {
  unsigned long long size = 0;
  const int fd = OpenForReading(name, reach, maxBytes, &size);
  if (fd < 0) return false;
  bytes.clear();
  bytes.resize(size_t(size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  if (got != bytes.size()) {
    win::Log("%s: the file changed size while it was read", ResolvePath(name).c_str());
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(std::string_view name, std::string& bytes, unsigned long long maxBytes) {
  return ReadRegularFile(name, bytes, FileReach::Anywhere, maxBytes);
}

bool ReadDataFile(std::string_view name, std::string& bytes, unsigned long long maxBytes) {
  return ReadRegularFile(name, bytes, FileReach::DataTree, maxBytes);
}

FILE* OpenDataFile(std::string_view name) { return OpenFile(name, "rb", FileReach::DataTree); }
FILE* OpenUserFile(std::string_view name) { return OpenFile(name, "rb", FileReach::Anywhere); }
FILE* CreateDataFile(std::string_view name) { return OpenFile(name, "w+b", FileReach::DataTree); }
FILE* CreateUserFile(std::string_view name) { return OpenFile(name, "w+b", FileReach::Anywhere); }

}  // namespace plat
