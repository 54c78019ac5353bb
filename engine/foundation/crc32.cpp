#include "engine/foundation/crc32.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "platform/base/paths.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    table[i] = v;
  }
  return table;
}

}  // namespace

const std::array<uint32_t, 256> Crc32Table = MakeCrc32Table();

uint32_t CRC32::Update(const void* buffer, int length) {
  if (!buffer) return value_;
  const unsigned char* p = static_cast<const unsigned char*>(buffer);
  for (int i = 0; i < length; ++i) value_ = (value_ >> 8) ^ Crc32Table[(value_ ^ p[i]) & 0xFF];
  return value_;
}

void CRC32::AddFile(const STRING& name) {
  // The names come from the list shipped with the data: only files of the
  // data tree are read, never one a link leads outside it.
  std::string bytes;
  errno = 0;
  if (name.IsEmpty() || !plat::ReadDataFile(name.c_str(), bytes)) {
    const unsigned code = static_cast<unsigned>(errno);
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!! FFileMapping(%s):Can't CreateFile %u", name.c_str(), code);
    return;
  }
  Update(bytes.data(), static_cast<int>(bytes.size()));
}

bool CRC32::CheckList(const STRING& listName) {
  // The list is a file of the data tree, read as its files are.
  FILE* list = listName.IsEmpty() ? nullptr : plat::OpenDataFile(listName.c_str());
  if (!list) return true;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, list)) {
    STRING line(buffer);
    line.TrimRight(" \n\r\t");
    if (!line.Contains(".") && line.IsNumber()) {
      std::fclose(list);
      return static_cast<uint32_t>(line.ToInt()) != value_;
    }
    if (line.Contains(".lgc") || line.Contains(".LGC") || line.Contains(".map") || line.Contains(".MAP"))
      line = "maps\\" + line;
    // The list comes with the data: it may name files of the data tree only.
    if (!plat::IsContainedPath(line.c_str())) {
      if (ErrorLog) ErrorLog->Error("CRC32 '%s'", ERR_INVALID, line, 0, listName.c_str());
      continue;
    }
    AddFile(line);
  }
  std::fclose(list);
  return true;
}
