// Feeds arbitrary bytes to the sprite-type import's readers: a sprite-type
// file whose direction count is read, a file name, and an import template
// that is rewritten for them and compiled into a temporary map. The input
// is laid out as
//   uint16 n, n bytes of the sprite-type file, uint8 m, m bytes of the file
//   name, the rest as the template.
// Nothing may crash or read outside its buffers; a direction count lies in
// 0-65535 or is -1; a rewritten template ends with the name, and a name the
// import accepts adds no line of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/files/import_template.h"
#include "engine/foundation/resource.h"
#include "fuzz/foundation/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  if (size < 3) return 0;
  size_t vidBytes = size_t(data[0]) | size_t(data[1]) << 8;
  data += 2;
  size -= 2;
  vidBytes = vidBytes < size ? vidBytes : size;
  FuzzWriteFile("in.vid", data, vidBytes);
  data += vidBytes;
  size -= vidBytes;
  const int directions = ReadVidDirections("in.vid");
  if (directions < -1 || directions > 65535) std::abort();
  if (size == 0) return 0;
  size_t nameBytes = data[0];
  ++data;
  --size;
  nameBytes = nameBytes < size ? nameBytes : size;
  const std::string name(reinterpret_cast<const char*>(data), nameBytes);
  data += nameBytes;
  size -= nameBytes;
  FuzzWriteFile(kImportTemplate, data, size);

  STRING text;
  if (text.LoadFile(kImportTemplate) <= 0) return 0;
  const bool accepted = IsImportableName(name);
  if (!RewriteImportTemplate(text, directions < 0 ? 1 : directions, name)) return 0;
  const std::string rewritten = text.c_str();
  const std::string cut = name.substr(0, name.find('\0'));
  if (rewritten.size() < cut.size() || rewritten.compare(rewritten.size() - cut.size(), cut.size(), cut) != 0)
    std::abort();
  const size_t key = rewritten.find("VidName = ");
  if (accepted && rewritten.find_first_of("\r\n", key) != std::string::npos) std::abort();
  if (!accepted) return 0;
  if (text.SaveFile(kImportTemplate) != text.Length()) return 0;
  RESOURCE map;
  if (map.Create(kImportMap, FourCC("MAP ")) != 0) return 0;
  map.CompileIni(kImportTemplate);
  map.Close();
  return 0;
}
