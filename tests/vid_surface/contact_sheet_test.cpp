// graph-check --vid: a surface type's frames drawn as a contact sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/vid_surface/surface_fixture.h"
#include "tools/graph_check/graph_check_tool.h"

namespace {

// Rewinds first, so each call returns the stream's whole text from its start. It reads to the end
// and leaves the stream open there, so a later run's output lands after the earlier text.
std::string Captured(FILE* f) {
  std::rewind(f);
  std::string text;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

TEST(ContactSheet, DrawsEveryFrameOfAType) {
  gwtest::TempDir dir;
  SURFACE_VID_SOURCE vid;
  vid.frameWidth = vid.frameHeight = 16;
  for (int f = 0; f < 5; ++f) vid.frames.push_back(surfacetest::Picture(10 + f, 12));
  std::string error;
  // Written under a bare name but opened below through dir.path(), so the temporary directory must
  // be the current one by now.
  ASSERT_TRUE(WriteSurfaceVid("sheet.vid", vid, error)) << error;
  const char* root = std::getenv("GW_SOURCE_DIR");
  const std::string data = std::string(root ? root : "..") + "/data/demo";
  const std::string file = dir.path() + "/sheet.vid", shot = dir.path() + "/sheet.bmp";
  // The array only borrows the strings' buffers, so data, file and shot must outlive the call; 7
  // is its entry count.
  const char* argv[] = {"graph-check", "--data", data.c_str(), "--vid", file.c_str(), "--out", shot.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  EXPECT_EQ(RunGraphCheck(7, argv, out, err), 0) << Captured(err);
  EXPECT_NE(Captured(out).find("5 frames, 5 drawn in cells of 16 x 16"), std::string::npos) << Captured(out);
  EXPECT_TRUE(dir.Exists("sheet.bmp"));

  // Slot 4, the value after "--vid", is a filler until the bad file's path replaces it below.
  const char* notVid[] = {"graph-check", "--data", data.c_str(), "--vid", shot.c_str(), "--out", shot.c_str()};
  dir.Write("not.vid", "RES ");
  const std::string bad = dir.path() + "/not.vid";
  notVid[4] = bad.c_str();
  EXPECT_EQ(RunGraphCheck(7, notVid, out, err), 1);
  EXPECT_NE(Captured(err).find("not a sprite-type file"), std::string::npos);
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
