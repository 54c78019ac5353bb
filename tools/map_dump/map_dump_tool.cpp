// map-dump: prints what a map file (".map") holds: its chunks in file order,
// the header, the sprite records, the players' units and the groups; or what
// the reader could not read, with the byte offset where it stopped.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/element_stream.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "platform/base/paths.h"
#include "tools/map_dump/map_dump_tool.h"

namespace {

constexpr uint32_t kMapType = FourCC("MAP ");
// Up to this version the header's sizes and origin and the sprites' positions are 32-bit integers;
// from 10 on the same four bytes hold a float.
constexpr int kLastIntegerVersion = 9;
// From this version on a sprite record has five more words after its side: two colour words and
// three scale floats. Looking for them in an older file would eat the next record's id.
constexpr int kFullRecordVersion = 16;

void Usage(FILE* to) {
  std::fputs(
      "usage: map-dump [--no-sprites] FILE\n"
      "\n"
      "Prints the map file FILE: each chunk with its tag, element count and\n"
      "sizes, the header (size, view origin, stored clock, version), every\n"
      "sprite record (saved id, type, position, direction, side, colour shift,\n"
      "scale), the players' unit ids and the groups' member ids. Maps of the\n"
      "oldest layout (without \"GRPH\") are read as that layout. A chunk or\n"
      "record that cannot be read is reported with its byte offset, and the\n"
      "tool exits with status 1.\n"
      "\n"
      "  --no-sprites   leave out the sprite records\n"
      "  --help         show this text\n",
      to);
}

// Takes the lowest byte as the first letter, so 0x2050414D gives "MAP ".
std::string Tag(uint32_t t) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((t >> (8 * i)) & 0xFF);
  return s;
}

// The methods share one read position in res, and each looks up its own chunk before reading, so a
// failure in one section does not keep the next from being tried. Head must run before Sprites,
// Players and Groups: it sets oldest and version, which decide how their records are read.
struct Dump {
  explicit Dump(FILE* to) : out(to) {}
  FILE* out;
  RESOURCE res;
  int errors = 0;
  int version = 0;
  bool oldest = false;

  // Reports where res stands now, so it has to be called before anything moves the reader. The
  // count of errors later decides the exit status.
  void Fail(const char* what) {
    std::fprintf(out, "  error: %s cut short at byte %d\n", what, res.Tell());
    ++errors;
  }

  void Chunks() {
    std::fputs("chunks:\n", out);
    for (int r = res.FindFirst(RES_ANY); r == RES_FOUND; r = res.FindNext(RES_ANY)) {
      std::fprintf(out, "  '%s' %d element(s):", Tag(res.GetChunkType()).c_str(), res.GetChunkCount());
      int shown = 0;
      // Prints the sizes of at most eight elements; a chunk with ten shows eight sizes and then
      // the dots.
      for (int e = RES_FOUND; e == RES_FOUND && shown < 8; ++shown) {
        std::fprintf(out, " %d", res.GetElementSize());
        // Leaves before stepping past the last element: with three elements the third pass
        // compares 3 with 2 + 1 and stops.
        if (res.GetChunkCount() <= shown + 1) break;
        e = res.NextElement(res.GetChunkType());
      }
      if (res.GetChunkCount() > 8) std::fprintf(out, " ...");
      std::fputc('\n', out);
    }
  }

  // Leaves res on the chunk found, ready for the ELEMENT_STREAM the caller makes next. A missing
  // chunk counts as an error.
  bool Find(uint32_t tag) {
    if (res.FindFirst(tag) == RES_FOUND) return true;
    std::fprintf(out, "'%s': missing\n", Tag(tag).c_str());
    ++errors;
    return false;
  }

  void Head() {
    // Set before HEAD is looked for, so the layout is known even when the header is missing;
    // version then stays 0 and positions are read as integers.
    oldest = res.FindFirst(FourCC("GRPH")) != RES_FOUND;
    if (!Find(FourCC("HEAD"))) return;
    ELEMENT_STREAM in(res);
    uint32_t clock = 0;
    // The oldest header takes 20 bytes: two 32-bit sizes, two 16-bit origins, the clock and the
    // version. The later one takes 24, with 32-bit origins.
    if (oldest) {
      int32_t sx = 0, sy = 0;
      int16_t ox = 0, oy = 0;
      if (!(in.ReadInt32(sx) && in.ReadInt32(sy) && in.ReadInt16(ox) && in.ReadInt16(oy) &&
            in.ReadUInt32(clock) && in.ReadInt32(version)))
        return Fail("HEAD");
      std::fprintf(out, "header (oldest layout): size %d x %d, origin %d, %d, clock %u, version %d\n", sx, sy, ox, oy,
                  clock, version);
      return;
    }
    // Kept as raw words, because the version that tells integers from floats comes after them.
    uint32_t w[4] = {};
    for (uint32_t& v : w)
      if (!in.ReadUInt32(v)) return Fail("HEAD");
    if (!(in.ReadUInt32(clock) && in.ReadInt32(version))) return Fail("HEAD");
    float f[4];
    for (int i = 0; i < 4; ++i) {
      if (version <= kLastIntegerVersion) {
        f[i] = float(int32_t(w[i]));
      } else {
        // Copies the bits instead of converting the number: 0x3F800000 becomes 1, not 1065353216.
        std::memcpy(&f[i], &w[i], sizeof(float));
      }
    }
    std::fprintf(out, "header: size %g x %g, origin %g, %g, clock %u, version %d\n", f[0], f[1], f[2], f[3], clock,
                version);
  }

  // With print false the records are still read one by one, so the count and the errors come out
  // the same. The list must end with an id of -1; if the data ends first, that is an error and no
  // total is printed.
  void Sprites(bool print) {
    if (!Find(FourCC("SPR "))) return;
    ELEMENT_STREAM in(res);
    int count = 0;
    for (;;) {
      int32_t id = 0;
      if (!in.ReadInt32(id)) return Fail("sprite list");
      if (id == -1) break;
      ++count;
      // An oldest record has a fixed 10 bytes after its id: four 16-bit numbers and two bytes. The
      // last byte is read only to reach the next record.
      if (oldest) {
        int16_t type = 0, x = 0, y = 0, z = 0;
        uint8_t dir = 0, unused = 0;
        if (!(in.ReadInt16(type) && in.ReadInt16(x) && in.ReadInt16(y) && in.ReadInt16(z) &&
              in.ReadUInt8(dir) && in.ReadUInt8(unused)))
          return Fail("sprite record");
        if (print) std::fprintf(out, "  sprite %d: type %d at %d, %d, %d dir %u\n", id, type, x, y, z, dir);
        continue;
      }
      int32_t type = 0, dir = 0, side = 0;
      uint32_t p[3] = {};
      if (!(in.ReadInt32(type) && in.ReadUInt32(p[0]) && in.ReadUInt32(p[1]) && in.ReadUInt32(p[2]) &&
            in.ReadInt32(dir) && in.ReadInt32(side)))
        return Fail("sprite record");
      float at[3];
      for (int i = 0; i < 3; ++i) {
        if (version <= kLastIntegerVersion) {
          at[i] = float(int32_t(p[i]));
        } else {
          std::memcpy(&at[i], &p[i], sizeof(float));
        }
      }
      // The line is left open here so that the shift and scale of a full record can follow on it.
      // Only the low byte of the direction is shown: 0x0104 prints as 4.
      if (print)
        std::fprintf(out, "  sprite %d: type %d at %g, %g, %g dir %u side %d", id, type, at[0], at[1], at[2],
                    unsigned(dir & 0xFF), side);
      if (version >= kFullRecordVersion) {
        uint32_t sub = 0, add = 0;
        float s[3];
        if (!(in.ReadUInt32(sub) && in.ReadUInt32(add) && in.ReadFloat(s[0]) && in.ReadFloat(s[1]) &&
              in.ReadFloat(s[2])))
          return Fail("sprite record");
        if (print) std::fprintf(out, " shift %08X/%08X scale %g, %g, %g", sub, add, s[0], s[1], s[2]);
      }
      if (print) std::fputc('\n', out);
    }
    std::fprintf(out, "sprites: %d\n", count);
  }

  // The oldest layout is passed over without an error, as its lack of this chunk is not a fault of
  // the file.
  void Players() {
    if (oldest) return;
    if (!Find(FourCC("PLAY"))) return;
    ELEMENT_STREAM in(res);
    std::fprintf(out, "players' units:");
    // The chunk has no end mark: eight ids are read, and an id of -1 is printed like the others.
    for (int side = 0; side < 8; ++side) {
      int32_t id = 0;
      if (!in.ReadInt32(id)) {
        std::fputc('\n', out);
        return Fail("player records");
      }
      std::fprintf(out, " %d", id);
    }
    std::fputc('\n', out);
  }

  // Each group ends with -1, and a -1 where a group would begin ends the list. The ids 5 7 -1 9 -1
  // -1 give group 0 with 5 and 7, group 1 with 9, and a total of 2.
  void Groups() {
    if (oldest) return;
    if (!Find(FourCC("GROU"))) return;
    ELEMENT_STREAM in(res);
    int n = 0;
    for (;;) {
      int32_t id = 0;
      if (!in.ReadInt32(id)) return Fail("groups");
      if (id == -1) break;
      std::fprintf(out, "group %d:", n++);
      while (id != -1) {
        std::fprintf(out, " %d", id);
        if (!in.ReadInt32(id)) {
          // Ends the half-written line so that the error stands on its own.
          std::fputc('\n', out);
          return Fail("group");
        }
      }
      std::fputc('\n', out);
    }
    std::fprintf(out, "groups: %d\n", n);
  }
};

// The reader's own log lines, without the log's CR.
void PrintLog(FILE* log, FILE* out) {
  std::fflush(log);
  std::rewind(log);
  // An int, so that EOF stays distinct from a byte of 0xFF.
  int c;
  while ((c = std::fgetc(log)) != EOF)
    if (c != '\r') std::fputc(c, out);
}

}  // namespace

int MapDumpMain(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  const char* file = nullptr;
  bool sprites = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(out);
      return 0;
    }
    if (!std::strcmp(argv[i], "--no-sprites")) {
      sprites = false;
    } else if (argv[i][0] == '-' || file) {
      // Reached by an unknown option, a lone "-" or a second file name.
      Usage(err);
      return 2;
    } else {
      file = argv[i];
    }
  }
  if (!file) {
    Usage(err);
    return 2;
  }
  FILE* logFile = std::tmpfile();
  if (!logFile) {
    std::fprintf(err, "map-dump: no temporary file for the log\n");
    return 2;
  }
  // The reader logs through this global, so it is pointed at a temporary file during the dump and
  // put back afterwards. The argument errors above return before the change.
  MYERROR* oldLog = ErrorLog;
  ErrorLog = new MYERROR(logFile);
  int status = 0;
  {
    // The block ends the reader's life before the log is printed and deleted, so whatever it logs
    // on closing still has a log to go to.
    Dump dump(out);
    if (dump.res.OpenUserFile(file, kMapType) != 0) {
      std::fprintf(out, "%s: not a map file\n", file);
      status = 1;
    } else {
      dump.Chunks();
      dump.Head();
      dump.Sprites(sprites);
      dump.Players();
      dump.Groups();
      status = dump.errors ? 1 : 0;
    }
  }
  PrintLog(logFile, out);
  delete ErrorLog;
  ErrorLog = oldLog;
  return status;
}
