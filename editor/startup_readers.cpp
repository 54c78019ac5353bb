/*
 * Turns stored bytes into the values the editor starts with: item names from text, sprite-type
 * numbers from a binary setting, and the head values of a drawing file. Sizes and ranges are
 * checked here before a value is handed on. The name readers append to the caller's list, so
 * reading twice adds the names twice.
 */
#include "editor/startup_readers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "platform/base/paths.h"

namespace {

// The item lines, in the order they are tested.
constexpr const char* kItemPrefixes[] = {"Weapon=", "Ammo=", "Armor=", "Implant=", "Equip=", "Objects="};

constexpr std::string_view kTrimmed = " \n\r\t";

void TakeItemLine(std::string_view line, LIST<STRING>& names) {
  line = line.substr(0, line.find(';'));
  const size_t first = line.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return;
  // The comment is cut off first, so blanks before the ";" go too: "  Weapon=Gun ; old" becomes
  // "Weapon=Gun" and adds "Gun".
  line = line.substr(first, line.find_last_not_of(kTrimmed) - first + 1);
  for (const char* prefix : kItemPrefixes) {
    const size_t n = std::strlen(prefix);
    // The match is exact in case and spacing: "weapon=Gun" and "Weapon =Gun" are both ignored.
    if (line.substr(0, n) != prefix) continue;
    if (line.size() > n) names.Add(STRING(std::string(line.substr(n)).c_str()));
    return;
  }
}

}  // namespace

void ReadItemNamesText(std::string_view text, LIST<STRING>& names) {
  size_t at = 0;
  while (at < text.size()) {
    // A line is read up to its end or up to the reader's line buffer; what
    // does not fit is read as the next line.
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    // A piece after the cut is tested for a prefix on its own, so the rest of a long name is
    // normally dropped.
    end = std::min(end, at + kItemLineBytes);
    TakeItemLine(text.substr(at, end - at), names);
    at = end;
  }
}

bool ReadItemNamesFile(const STRING& fileName, LIST<STRING>& names) {
  std::string bytes;
  if (!plat::ReadWholeFile(fileName.c_str(), bytes)) return false;
  // The file is text: it ends at its first zero byte.
  ReadItemNamesText(std::string_view(bytes.c_str()), names);
  return true;
}

std::vector<int> ReadHiddenVids(int storedCount, const void* bytes, size_t size) {
  std::vector<int> numbers;
  if (storedCount <= 0 || !bytes) return numbers;
  // The early return keeps a negative count from turning huge in this cast. A count of 10 with 14
  // bytes gives 3 numbers; the 2 odd bytes are ignored.
  size_t count = std::min(size_t(storedCount), size / 4);
  count = std::min(count, size_t(kHiddenVidLimit));
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    // Lowest byte first, as WriteSettings stores them: 44, 1, 0, 0 gives 300.
    const uint32_t u = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                       uint32_t(b[4 * i + 3]) << 24;
    const int number = int(int32_t(u));
    if (number >= 0 && number < kHiddenVidLimit) numbers.push_back(number);
  }
  return numbers;
}

bool ReadDrawingHead(RESOURCE& file, DRAWING_HEAD* head) {
  if (file.FindFirst(FourCC("HEAD")) != RES_FOUND) {
    if (ErrorLog) ErrorLog->Log("LOAD::No HEAD in %s", file.GetFileName().c_str());
    return false;
  }
  DRAWING_HEAD h;
  // Ten bytes are the five 16-bit values, read in file order into a local copy, so a failure
  // leaves the caller's head untouched.
  if (file.ElementBytesLeft() < 10 || !file.ReadUInt16(h.format) || !file.ReadUInt16(h.frameSpeed) ||
      !file.ReadInt16(h.frames) || !file.ReadInt16(h.width) || !file.ReadInt16(h.height)) {
    if (ErrorLog) ErrorLog->Log("LOAD::HEAD of %s is cut short", file.GetFileName().c_str());
    return false;
  }
  *head = h;
  return true;
}
