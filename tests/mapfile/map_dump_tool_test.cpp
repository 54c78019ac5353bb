// map-dump prints what a map file holds, in both layouts, and tells where a
// broken file stops.
#include <gtest/gtest.h>

#include <string>

#include "tests/mapfile/map_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/map_dump/map_dump_tool.h"

namespace maptest {
namespace {

// The tests expect status 0 for a sound map or help, 1 for a broken file and 2 for unusable
// arguments.
struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun Dump(std::vector<const char*> args) {
  ToolRun r;
  r.status = gwtest::RunTool(MapDumpMain, "map-dump", std::move(args), r.out, r.err);
  return r;
}

// The text is searched for parts of lines, so their order and anything printed between them stay
// free. Floats print in short form: 10.5f as 10.5 and 20.0f as 20.
TEST(MapDumpTool, PrintsChunksHeaderRecordsAndGroups) {
  gwtest::TempDir dir;
  MapBytes m(19);
  m.Head(4096, 2048, 16, 32, 777);
  m.Sprite(11, 5, VECTOR3(10.5f, 20.0f, 3.0f), 64, 2, GAMMA(), VECTOR3(2.0f, 1.0f, 1.0f));
  m.EndSprites();
  m.Write("a.map");
  ToolRun r = Dump({"a.map"});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* line : {"'GRPH' 1 element(s): 20", "'SPRD' 1 element(s): 4",
                           "header: size 4096 x 2048, origin 16, 32, clock 777, version 19",
                           "sprite 11: type 5 at 10.5, 20, 3 dir 64 side 2 shift 00000000/00000000 scale 2, 1, 1",
                           "sprites: 1", "players' units: 0 0 0 0 0 0 0 0", "groups: 0"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // The same file did print this sprite above, so its absence here comes from the option alone.
  EXPECT_EQ(Dump({"--no-sprites", "a.map"}).out.find("sprite 11"), std::string::npos);

  // The oldest layout gets its version through Head, not the constructor, and its sprite line is
  // checked only up to the direction.
  OldestMapBytes old;
  old.Head(1024, 768, 8, 16, 5000, 5);
  old.Sprite(77, 5, 10, 20, 3, 192);
  old.End();
  old.Write("old.map");
  r = Dump({"old.map"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("header (oldest layout): size 1024 x 768, origin 8, 16, clock 5000, version 5"),
            std::string::npos);
  EXPECT_NE(r.out.find("sprite 77: type 5 at 10, 20, 3 dir 192"), std::string::npos);
}

TEST(MapDumpTool, ReportsBrokenFilesAndArguments) {
  gwtest::TempDir dir;
  MapBytes cut(19);
  // Two defects in one file: both messages must come from a single run, so the tool may not stop
  // at the first error.
  cut.skip = FourCC("GROU");
  cut.Head(64, 64, 0, 0, 1);
  cut.Sprite(1, 5, VECTOR3(1.0f, 1.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));  // no end mark
  cut.Write("cut.map");
  ToolRun r = Dump({"cut.map"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error: sprite list cut short at byte"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("'GROU': missing"), std::string::npos) << r.out;
  dir.Write("text.map", "no map");
  r = Dump({"text.map"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("text.map: not a map file"), std::string::npos);
  EXPECT_EQ(Dump({}).status, 2);
  // No a.map is written in this test; status 2 instead of 1 shows that the option is refused
  // before the file matters.
  EXPECT_EQ(Dump({"--bogus", "a.map"}).status, 2);
  r = Dump({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: map-dump"), std::string::npos);
}

}  // namespace
}  // namespace maptest
