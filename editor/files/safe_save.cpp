#include "editor/files/safe_save.h"

#include <unistd.h>

#include <cerrno>

#include "engine/foundation/error_log.h"
#include "platform/base/paths.h"

namespace {

// A second name for the file: a hard link, made at a fresh temporary name
// beside `beside`. Empty when the file system makes none.
std::string LinkBeside(const std::string& file, const std::string& beside) {
  std::string link = plat::CreateSaveTempFile(beside);
  if (link.empty()) return {};
  plat::RemoveFile(link);
  if (::link(plat::ResolvePath(file).c_str(), link.c_str()) == 0) return link;
  return {};
}

}  // namespace

bool SaveKeepingBackup(const std::string& target, const std::string& backup,
                       const std::function<bool(const std::string& temp)>& write, std::string* reason) {
  auto fail = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  errno = 0;
  const std::string temp = plat::CreateSaveTempFile(target);
  if (temp.empty()) {
    const int error = errno;
    if (ErrorLog) ErrorLog->Log("SAVE: can't make a temporary file beside %s", target.c_str());
    return fail("no new file can be made beside it (" + plat::SystemErrorText(error) + ")");
  }
  errno = 0;
  if (!write(temp)) {
    const int error = errno;
    plat::RemoveFile(temp);
    if (ErrorLog) ErrorLog->Log("SAVE: %s not written, the file stays as it was", target.c_str());
    return fail("the new file could not be written whole (" + plat::SystemErrorText(error) + ")");
  }
  plat::GiveReplacedFileMode(temp, target);
  // The previous file is kept by a second link to it, which the rename of
  // the new file leaves pointing at the old bytes; where no link can be
  // made, its bytes are copied once the new file stands.
  std::string kept;
  std::string copied;
  bool copy = false;
  const bool keep = !backup.empty() && plat::FileExists(target) &&
                    plat::ResolvePath(backup) != plat::ResolvePath(target);
  if (keep) {
    kept = LinkBeside(target, backup);
    if (kept.empty()) copy = plat::ReadWholeFile(target, copied);
    if (kept.empty() && !copy && ErrorLog) ErrorLog->Log("SAVE: can't keep %s as %s", target.c_str(), backup.c_str());
  }
  errno = 0;
  if (!plat::RenameReplace(temp, target)) {
    const int error = errno;
    plat::RemoveFile(temp);
    if (!kept.empty()) plat::RemoveFile(kept);
    if (ErrorLog) ErrorLog->Log("SAVE: can't put the new file in place of %s", target.c_str());
    return fail("the new file could not take the old one's place (" + plat::SystemErrorText(error) + ")");
  }
  bool backedUp = true;
  if (!kept.empty()) {
    backedUp = plat::RenameReplace(kept, backup);
    if (!backedUp) plat::RemoveFile(kept);
  } else if (copy) {
    backedUp = plat::WriteFileAtomic(backup, copied, plat::FileReach::Anywhere);
  }
  if (!backedUp && ErrorLog) ErrorLog->Log("SAVE: %s saved, but %s was not renewed", target.c_str(), backup.c_str());
  return true;
}
