/*
 * Reads a file's stamp with stat, and makes missing folders from the top down by recursion.
 */
#include "platform/settings/file_stamp.h"

#include <sys/stat.h>

namespace plat {

FileStamp StampOf(const std::string& hostPath) {
  FileStamp s;
  struct stat st;
  // Any failed stat gives the default stamp, so two such stamps compare equal.
  if (stat(hostPath.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

bool MakeDirectories(const std::string& hostPath) {
  if (hostPath.empty()) return true;
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = hostPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(hostPath.substr(0, slash))) return false;
  // When another process makes the folder first, mkdir fails but the second stat finds it.
  return mkdir(hostPath.c_str(), 0700) == 0 || (stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace plat
