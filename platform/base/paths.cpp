#include "platform/base/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

FILE* OpenFile(std::string_view name, const char* mode) {
  if (name.empty()) return nullptr;
  std::string m;
  for (const char* p = mode; *p; ++p)
    if (*p != 't') m += *p;
  std::string path = ResolvePath(name);
  FILE* f = std::fopen(path.c_str(), m.c_str());
  if (f && (m[0] == 'r')) {
    // Windows cannot open a folder as a file; neither do we.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(f);
      errno = EISDIR;
      return nullptr;
    }
  }
  return f;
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
  if (!ReadWholeFile(from, bytes)) return false;
  std::string tmp = CreateTempFile(DirOf(to), ".gwcopy");
  if (tmp.empty()) return false;
  FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = f && std::fflush(f) == 0 && fsync(fileno(f)) == 0 && ok;
  if (f) std::fclose(f);
  if (ok) ok = std::rename(tmp.c_str(), to.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool RenameReplace(std::string_view from, std::string_view to, FileSync sync) {
  std::string src = ResolvePath(from);
  std::string dst = ResolvePath(to);
  if (src.empty() || dst.empty()) return false;
  if (!Exists(src)) return false;
  // The data reach the disk before the name does.
  if (sync != FileSync::Cached) {
    int fd = open(src.c_str(), O_RDONLY | O_CLOEXEC);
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
  chmod(ResolvePath(temp).c_str(), mode);
}

AtomicFileWriter::AtomicFileWriter(std::string_view target) : target_(ResolvePath(target)) {
  if (target_.empty()) return;
  // A link is kept: the file it points to is the one replaced.
  struct stat link;
  if (lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = realpath(target_.c_str(), nullptr);
    if (real) {
      target_ = real;
      std::free(real);
    }
  }
  temp_ = CreateSaveTempFile(target_);
  if (temp_.empty()) return;
  file_ = std::fopen(temp_.c_str(), "wb");
  if (!file_) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

bool AtomicFileWriter::Commit(FileSync sync) {
  if (!file_) return false;
  bool ok = std::ferror(file_) == 0 && std::fflush(file_) == 0 && (sync == FileSync::Cached || fsync(fileno(file_)) == 0);
  GiveReplacedFileMode(temp_, target_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    unlink(temp_.c_str());
  } else if (sync == FileSync::Durable) {
    SyncDir(DirOf(target_));
  }
  temp_.clear();
  return ok;
}

bool WriteFileAtomic(std::string_view target, std::string_view bytes, FileSync sync) {
  AtomicFileWriter w(target);
  if (!w.ok()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), w.file()) != bytes.size()) return false;
  return w.Commit(sync);
}

namespace {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  return out;
}

bool IsUnder(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// The data tree: the working folder and the program's own folder.
bool IsInDataTree(const std::string& real) {
  return IsUnder(real, RealPath(".")) || IsUnder(real, RealPath(ModuleDir()));
}

// Reads a whole regular file. Without blocking, so that a FIFO cannot hang the
// open; only a regular file is read, and its size comes from the open file
// itself (a device or a pipe would give an endless or unknown length). With
// insideTree, the file actually opened (after every link) must lie in the
// data tree (the working folder) or under the program's own folder.
// Opens a regular file (never a device, a FIFO or a folder) without blocking;
// with insideTree, the file actually opened must lie in the working folder or
// the program's folder. The open descriptor and its status, or -1 with a
// logged line for a file of the wrong kind or place.
int OpenRegularFile(std::string_view name, bool insideTree, struct stat& st, std::string& path) {
  if (name.empty()) return -1;
  path = ResolvePath(name);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (!S_ISDIR(st.st_mode)) win::Log("%s: not a regular file; it is not read", path.c_str());
    close(fd);
    return -1;
  }
  if (insideTree) {
    std::string real = RealPath("/proc/self/fd/" + std::to_string(fd));
    if (real.empty() || !IsInDataTree(real)) {
      win::Log("%s: leads outside the data folder (to %s); it is not read", path.c_str(), real.c_str());
      close(fd);
      return -1;
    }
  }
  return fd;
}

bool ReadRegularFile(std::string_view name, std::string& bytes, bool insideTree) {
  struct stat st;
  std::string path;
  int fd = OpenRegularFile(name, insideTree, st, path);
  if (fd < 0) return false;
  bytes.clear();
  bytes.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  if (got != bytes.size()) {
    win::Log("%s: the file changed size while it was read", path.c_str());
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(std::string_view name, std::string& bytes) { return ReadRegularFile(name, bytes, false); }

bool ReadDataFile(std::string_view name, std::string& bytes) { return ReadRegularFile(name, bytes, true); }

namespace {
FILE* OpenRegularStream(std::string_view name, bool dataTree) {
  struct stat st;
  std::string path;
  int fd = OpenRegularFile(name, dataTree, st, path);
  if (fd < 0) return nullptr;
  // A regular file never blocks; reads from the stream are ordinary ones.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}
}  // namespace

FILE* OpenDataFile(std::string_view name) { return OpenRegularStream(name, true); }
FILE* OpenUserFile(std::string_view name) { return OpenRegularStream(name, false); }

FILE* CreateDataFile(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string path = ResolvePath(name);
  // An existing file is opened without emptying it, so that it can be
  // checked first; without blocking, so that a FIFO cannot hang the open.
  const int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    // A new file: its folder must lie in the tree, and O_EXCL never follows
    // a link at the name (a dangling link would create its target elsewhere).
    const std::string folder = RealPath(DirOf(path));
    if (folder.empty()) return nullptr;
    if (!IsInDataTree(folder)) {
      win::Log("%s: its folder lies outside the data folder (in %s); it is not written", path.c_str(),
               folder.c_str());
      return nullptr;
    }
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
      win::Log("%s: a link that leads nowhere, not a regular file; it is not written", path.c_str());
      return nullptr;
    }
  }
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    win::Log("%s: not a regular file; it is not written", path.c_str());
    close(fd);
    return nullptr;
  }
  const std::string real = RealPath("/proc/self/fd/" + std::to_string(fd));
  if (real.empty() || !IsInDataTree(real)) {
    win::Log("%s: leads outside the data folder (to %s); it is not written", path.c_str(), real.c_str());
    close(fd);
    return nullptr;
  }
  FILE* f = ftruncate(fd, 0) == 0 ? fdopen(fd, "w+b") : nullptr;
  if (!f) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return f;
}

}  // namespace plat
