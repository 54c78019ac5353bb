// graph-check run offscreen on the demo's effect: the adapters and modes it
// lists, the screenshot it writes, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gfx/image_file.h"
#include "tests/support/temp_dir.h"
#include "tools/graph_check/graph_check_tool.h"

namespace {

struct Output {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  ~Output() {
    std::fclose(out);
    std::fclose(err);
  }
  static std::string Read(FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
  }
};

std::string DemoData() {
  const char* root = std::getenv("GW_SOURCE_DIR");
  return std::string(root ? root : "../..") + "/data/demo";
}

TEST(GraphCheck, DrawsAFrameAndSavesIt) {
  gwtest::TempDir dir;
  // The settings file the user names is read wherever it lies, here through a
  // link to a folder outside the working folder.
  gwtest::OutsideLink settings("settings.ini", "[graph]\r\nScreenX=200\r\nScreenY=150\r\nGraphDetail=5\r\nFont=Courier\r\n");
  const std::string data = DemoData();
  const char* argv[] = {"graph-check", "--settings", "settings.ini", "--data", data.c_str(), "--out", "shot.bmp"};
  Output o;
  ASSERT_EQ(RunGraphCheck(7, argv, o.out, o.err), 0) << Output::Read(o.err);
  const std::string out = Output::Read(o.out);
  EXPECT_NE(out.find("adapter 0: "), std::string::npos) << out;
  EXPECT_NE(out.find("  mode 0: 1280 x 1024 X8R8G8B8"), std::string::npos) << out;
  EXPECT_NE(out.find("(detail 5)"), std::string::npos) << out;
  EXPECT_NE(Output::Read(o.err).find("GRAPH::SetGraphDetail: MEDIUM"), std::string::npos);
  plat::gfx::Image image;
  std::string error;
  ASSERT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot.bmp", image, error)) << error;
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 150);
  std::vector<uint32_t> p = image.ToArgb();
  EXPECT_EQ(p[0] & 0xFFFFFF, 0x000040u);  // the dark blue ground
}

TEST(GraphCheck, DrawsTheEffectFrames) {
  gwtest::TempDir dir;
  const std::string data = DemoData();
  const char* argv[] = {"graph-check", "--data", data.c_str(), "--out", "shot.bmp", "--effects"};
  Output o;
  ASSERT_EQ(RunGraphCheck(6, argv, o.out, o.err), 0) << Output::Read(o.err);
  // The fade darkens the bands; the text frame holds the yellow of its colour tag.
  plat::gfx::Image fade, text;
  std::string error;
  ASSERT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot-fade.bmp", fade, error)) << error;
  ASSERT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot-text.bmp", text, error)) << error;
  for (const char* name : {"weather", "minimap"}) {
    plat::gfx::Image image;
    EXPECT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot-" + name + ".bmp", image, error)) << name;
  }
  const std::vector<uint32_t> dark = fade.ToArgb(), lit = text.ToArgb();
  EXPECT_LT(dark[0] & 0xFF, 80u / 2) << "the ground at half the fade";
  size_t yellow = 0;
  for (uint32_t c : lit)
    if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 80) ++yellow;
  EXPECT_GT(yellow, 20u);
}

TEST(GraphCheck, RefusesWhatItCannotUse) {
  gwtest::TempDir dir;
  Output o;
  const char* unknown[] = {"graph-check", "--colour"};
  EXPECT_EQ(RunGraphCheck(2, unknown, o.out, o.err), 1);
  const char* missing[] = {"graph-check", "--settings", "none.ini"};
  EXPECT_EQ(RunGraphCheck(3, missing, o.out, o.err), 1);
  const char* noEffect[] = {"graph-check", "--data", "."};
  EXPECT_EQ(RunGraphCheck(3, noEffect, o.out, o.err), 1);
  const std::string err = Output::Read(o.err);
  EXPECT_NE(err.find("unknown or incomplete option '--colour'"), std::string::npos);
  EXPECT_NE(err.find("cannot read the settings file none.ini"), std::string::npos);
  EXPECT_NE(err.find("the renderer did not open"), std::string::npos);
  const char* help[] = {"graph-check", "--help"};
  EXPECT_EQ(RunGraphCheck(2, help, o.out, o.err), 0);
  EXPECT_NE(Output::Read(o.out).find("usage: graph-check"), std::string::npos);
}

}  // namespace
