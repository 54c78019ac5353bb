/*
 * Lists a folder by wildcard and reads or sets file times, on top of the POSIX calls. A search
 * does all its work in the constructor: it splits the pattern, reads the folder, keeps the matches
 * and sorts them, and Next then only walks that stored list. A folder that cannot be opened
 * therefore looks the same as one without matches.
 */
#include "platform/base/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace plat {

namespace {

// Walks both texts once and remembers only the latest star. On a mismatch that star takes in one
// more character and matching resumes after it: for *ab against aab, the b fails at the second a,
// the star then takes the first a, and ab fits the rest.
bool MatchFrom(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || Cp1251ToLower(static_cast<unsigned char>(p[pi])) ==
                                    Cp1251ToLower(static_cast<unsigned char>(n[ni])))) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

FILETIME FromTimespec(const struct timespec& ts) {
  return UnixNsToFileTime(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // "*.*" is every name on Windows, with or without a dot; so is a pattern ending in ".*".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    // Tried without the ending, so that readme.* also finds a plain readme.
    std::string_view head = pattern.substr(0, pattern.size() - 2);
    if (MatchFrom(head, name)) return true;
  }
  return MatchFrom(pattern, name);
}

FileSearch::FileSearch(std::string_view pattern, FileReach reach) {
  std::string p(pattern);
  for (char& c : p)
    if (c == '\\') c = '/';
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  const int folder = OpenGatedFolder(dir, reach);
  if (folder < 0) return;
  // The listing reads a second descriptor of the folder; the first stays for
  // the entries' details.
  const int listed = dup(folder);
  // On success the stream owns this descriptor and closedir closes it; on failure it is still ours
  // to close.
  DIR* d = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!d) {
    if (listed >= 0) close(listed);
    close(folder);
    return;
  }
  while (dirent* e = readdir(d)) {
    if (!WildcardMatch(mask, e->d_name)) continue;
    FindEntry entry;
    entry.name = e->d_name;
    struct stat st;
    // Links are followed. An entry whose details cannot be read, such as a dangling link, is still
    // listed, with size 0 and not as a folder.
    if (fstatat(folder, e->d_name, &st, 0) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = static_cast<uint64_t>(st.st_size);
      entry.lastWrite = FromTimespec(st.st_mtim);
    }
    entries_.push_back(std::move(entry));
  }
  closedir(d);
  close(folder);
  std::sort(entries_.begin(), entries_.end(),
            [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
}

bool FileSearch::Next(FindEntry& entry) {
  if (next_ >= entries_.size()) return false;
  entry = entries_[next_++];
  return true;
}

bool GetFileTimes(std::string_view name, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  if (name.empty()) return false;
  std::string path = ResolvePath(name);
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  auto conv = [](const struct statx_timestamp& t) {
    return UnixNsToFileTime(static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec);
  };
  if (creation) *creation = conv((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  if (lastAccess) *lastAccess = conv(sx.stx_atime);
  if (lastWrite) *lastWrite = conv(sx.stx_mtime);
  return true;
}

bool SetFileTimes(std::string_view name, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                  const FILETIME* lastWrite) {
  if (name.empty()) return false;
  std::string path = ResolvePath(name);
  struct timespec ts[2];
  auto conv = [](const FILETIME* ft, struct timespec& out) {
    if (!ft) {
      out.tv_sec = 0;
      // Leaves this time of the file as it is.
      out.tv_nsec = UTIME_OMIT;
      return;
    }
    int64_t ns = FileTimeToUnixNs(*ft);
    out.tv_sec = static_cast<time_t>(ns / 1000000000);
    out.tv_nsec = static_cast<long>(ns % 1000000000);
    // The nanoseconds must lie in 0 to 999999999, but division rounds towards zero: -1 ns gives 0
    // s and -1 ns, corrected to -1 s and 999999999 ns.
    if (out.tv_nsec < 0) {
      out.tv_nsec += 1000000000;
      out.tv_sec -= 1;
    }
  };
  conv(lastAccess, ts[0]);
  conv(lastWrite, ts[1]);
  return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

}  // namespace plat
