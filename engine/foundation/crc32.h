// CRC-32 checksums and check lists. The checksum is the reflected CRC-32 of
// the polynomial 0xEDB88320, started at 0 and never inverted, so it differs
// from the common CRC-32 of files ("abc" gives 0xCA6598D0). A check list is a
// text file naming data files and, on a line of its own, the checksum expected
// over all of them.
#pragma once

#include <array>
#include <cstdint>

#include "engine/foundation/text_string.h"

extern const std::array<uint32_t, 256> Crc32Table;

class CRC32 {
 public:
  CRC32() = default;
  CRC32(const void* buffer, int length) { Update(buffer, length); }

  // Adds the bytes and returns the new value; a null buffer adds nothing.
  uint32_t Update(const void* buffer, int length);
  // Adds the whole file; a file that cannot be mapped adds nothing.
  void AddFile(const STRING& name);
  uint32_t GetValue() const { return value_; }
  // Adds the files the list names to the running value and compares it with
  // the list's number. True when they differ or cannot be judged (no list,
  // no number line), false when they match.
  bool CheckList(const STRING& listName);

 private:
  uint32_t value_ = 0;
};
