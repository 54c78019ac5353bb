/*
 * Replaces files while keeping one backup, and makes the small texts that the log and the dumps
 * need: the time of day and CR LF line ends. Failures while saving go to the log console and come
 * back as false. The time texts live in static buffers, so a caller must copy one before asking
 * for the next.
 */
#include "lorewright/utils/file_utils.h"

#include <cstdio>
#include <string>

#include "lorewright/utils/assert.h"
#include "lorewright/utils/qstring.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

namespace lw {

void BackupFile(const char* _sPath) {
  if (!_sPath || !FileExists(_sPath)) return;
  std::string bak = std::string(_sPath) + ".bak";
  if (FileExists(bak.c_str())) plat::RemoveFile(bak);
  plat::RenameReplace(_sPath, bak);
}

bool FileExists(const char* _sPath) { return _sPath && _sPath[0] && plat::FileExists(_sPath); }

bool SaveWithBackup(const char* _sPath, std::string_view _Bytes) {
  if (!_sPath || !_sPath[0]) return false;
  plat::AtomicFileWriter writer(_sPath);
  if (!writer.ok()) {
    LogPrint(LT_ERR, "Can't create file %s", _sPath);
    return false;
  }
  if (!_Bytes.empty() && std::fwrite(_Bytes.data(), 1, _Bytes.size(), writer.file()) != _Bytes.size()) {
    LogPrint(LT_ERR, "Can't write file %s", _sPath);
    return false;
  }
  // The backup is made only after the new text has been written out, so a failed write leaves both
  // the old file and its earlier backup untouched.
  if (FileExists(_sPath)) {
    std::string old;
    std::string bak = std::string(_sPath) + ".bak";
    if (!plat::ReadWholeFile(_sPath, old) || !plat::WriteFileAtomic(bak, old)) {
      LogPrint(LT_ERR, "Can't keep the backup %s", bak.c_str());
      return false;
    }
  }
  if (!writer.Commit()) {
    LogPrint(LT_ERR, "Can't replace file %s", _sPath);
    return false;
  }
  return true;
}

const char* FormatCurrentTime() {
  static char s_Buf[256];
  plat::LocalDateTime t = plat::GetLocalDateTime();
  std::snprintf(s_Buf, sizeof(s_Buf), "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return s_Buf;
}

const char* GetCurrentTimeString() {
  static qString s_Time;
  return s_Time.Assign(FormatCurrentTime());
}

std::string ToCrLf(std::string_view _Text) {
  std::string out;
  out.reserve(_Text.size() + _Text.size() / 16);
  for (size_t i = 0; i < _Text.size(); ++i) {
    char c = _Text[i];
    // A "\r" is added only where the source has none before the "\n": "a\nb\r\n" becomes
    // "a\r\nb\r\n".
    if (c == '\n' && (i == 0 || _Text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace lw
