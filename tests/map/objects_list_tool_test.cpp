// objects-list: the types an "objects.res" and its load list give, and the
// loader's reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/resource.h"
#include "tests/support/temp_dir.h"
#include "tools/objects_list/objects_list_tool.h"
#include "tools/vid_build/vid_writer.h"

namespace {

// Rewinds first because the writer leaves the position at the end of its output. The file is
// closed here, so each stream can be read only once; closing also removes a file made by tmpfile.
std::string ReadAll(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

struct TOOL_RUN {
  int result;
  std::string out, err;
};

// Puts a program name in front, since the arguments proper start at argv[1]. Both streams are read
// only after the tool has returned, and the braces read them in order, out before err.
TOOL_RUN RunTool(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"objects-list"};
  argv.insert(argv.end(), args);
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  const int result = RunObjectsList(int(argv.size()), argv.data(), out, err);
  return {result, ReadAll(out), ReadAll(err)};
}

TEST(ObjectsListToolTest, ListsTheLoadedTypesAndTheLoadersReports) {
  gwtest::TempDir dir;
  {
    RESOURCE res;
    ASSERT_EQ(res.Create("objects.res", FourCC("DATA")), 0);
    // Writes one element in the order number, zero-terminated name, head record, zero-terminated
    // file name. The + 1 on each length stores the terminating zero.
    auto entry = [&res](int32_t n, const char* name, const char* file, int weapon) {
      res.BeginElement(FourCC("OBJ "));
      res.WriteInt32(n);
      res.Write(name, int(std::strlen(name)) + 1);
      VID_HEAD_RECORD head;
      head.spriteClass = 9;
      head.nWeapon = weapon;
      head.Write(res);
      res.Write(file, int(std::strlen(file)) + 1);
      res.EndElement();
    };
    // Only type 3 reaches the listing: the load list below switches 9 off, 4096 is one past the
    // highest number, and 5 names a file that does not exist.
    entry(3, "Signs:Font", "Arial", 0);
    entry(9, "Hidden", "Arial", 0);
    entry(4096, "Too far", "Arial", 0);
    entry(5, "Lost", "nothing.vid", 0);
    ASSERT_EQ(res.Close(), 0);
  }
  dir.Write("objects_load_list.txt", "9\n");
  TOOL_RUN run = RunTool({});
  EXPECT_EQ(run.result, 0) << run.err;
  // The whole output is compared, so a line for a refused type would fail here too.
  EXPECT_EQ(run.out, "0003\tSigns:Font\tarial\tfont class 9\tweapon 0\n");
  EXPECT_NE(run.err.find("Invalid nvid > MAX_VID"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("LOAD::Can't open file nothing.vid"), std::string::npos);

  run = RunTool({"-C", dir.path().c_str(), "missing.res"});
  EXPECT_EQ(run.result, 1);
  EXPECT_NE(run.err.find("cannot read 'missing.res'"), std::string::npos) << run.err;
  run = RunTool({"--help"});
  EXPECT_EQ(run.result, 0);
  EXPECT_NE(run.out.find("usage: objects-list"), std::string::npos);
  EXPECT_EQ(RunTool({"a.res", "b.res"}).result, 1);
}

}  // namespace
