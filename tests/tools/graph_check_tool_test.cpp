// graph-check run offscreen on the demo's effect: the adapters and modes it
// lists, the screenshot it writes, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gfx/image_file.h"
#include "tests/support/temp_dir.h"
#include "tools/graph_check/graph_check_tool.h"

namespace {

// The two streams the tool prints to, as temporary files that vanish when they are closed. Several
// runs may share one object, and their text then adds up.
struct Output {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  ~Output() {
    std::fclose(out);
    std::fclose(err);
  }
  // Rewinds first, because the tool leaves the position behind its last byte. Reading to the end
  // puts it back there, so a later run appends and the whole text can be read again.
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
  // The null test comes before the string is built, since a std::string must not be made from a
  // null pointer.
  return std::string(root ? root : "../..") + "/data/demo";
}

TEST(GraphCheck, DrawsAFrameAndSavesIt) {
  gwtest::TempDir dir;
  // The settings file the user names is read wherever it lies, here through a
  // link to a folder outside the working folder.
  gwtest::OutsideLink settings("settings.ini", "[graph]\r\nScreenX=200\r\nScreenY=150\r\nGraphDetail=5\r\nFont=Courier\r\n");
  const std::string data = DemoData();
  // The entry function takes the argument count separately, so the 7 passed below must match the
  // entries here, program name included. The same holds for the other argument arrays.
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
  // The picture takes its size from ScreenX and ScreenY in the settings, not from the 1280 x 1024
  // mode listed for the adapter.
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 150);
  std::vector<uint32_t> p = image.ToArgb();
  // The mask drops the alpha byte, leaving red 0, green 0 and blue 0x40.
  EXPECT_EQ(p[0] & 0xFFFFFF, 0x000040u);  // the dark blue ground
}

TEST(GraphCheck, DrawsTheDemoMapAsAPng) {
  gwtest::TempDir dir;
  dir.Write("settings.ini", "[graph]\r\nScreenX=320\r\nScreenY=240\r\nBPP=32\r\n");
  const std::string settings = dir.path() + "/settings.ini";
  const char* argv[] = {"graph-check", "--settings", settings.c_str(), "--data", GW_DEMO_TREE, "--map",
                        "--detail",    "3",          "--out",          "map.png"};
  Output o;
  ASSERT_EQ(RunGraphCheck(10, argv, o.out, o.err), 0) << Output::Read(o.err);
  // The settings here name no detail level, so the 3 can only come from the command line.
  EXPECT_NE(Output::Read(o.out).find("(detail 3)"), std::string::npos);
  plat::gfx::Image image;
  std::string error;
  ASSERT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/map.png", image, error)) << error;
  // Nothing but the ending of the output name asks for a PNG, so this checks that the ending
  // decides the format actually written.
  EXPECT_EQ(image.fileFormat, D3DXIFF_PNG);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 240);
  // The boulder stands at (90, 150 - its height); the ground tiles cover
  // much of the screen.
  std::vector<uint32_t> p = image.ToArgb();
  int lit = 0;
  // Counts the pixels that are not black, whatever their alpha. Of 320 x 240 = 76800 pixels more
  // than 19200 must be lit.
  for (uint32_t c : p) lit += (c & 0xFFFFFF) != 0;
  EXPECT_GT(lit, int(p.size()) / 4);
  // Pixels lie row by row, so column 90 of row 140 is index 140 * 320 + 90 = 44890, a point ten
  // rows above the boulder's foot at 150.
  const uint32_t rock = p[size_t(140) * 320 + 90];
  EXPECT_GT(rock & 0xFF, 0x40u) << std::hex << rock;

  // A data folder without the sprite types draws nothing.
  const std::string data = DemoData();
  const char* bare[] = {"graph-check", "--data", data.c_str(), "--map", "--out", "none.png"};
  // A second pair of streams keeps this run's messages apart from those of the successful run.
  Output o2;
  EXPECT_EQ(RunGraphCheck(6, bare, o2.out, o2.err), 1);
  EXPECT_NE(Output::Read(o2.err).find("cannot read the sprite type vid/"), std::string::npos)
      << Output::Read(o2.err);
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
  // Each effect gets a file of its own, with its name put before the ending: shot.bmp becomes
  // shot-fade.bmp.
  ASSERT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot-fade.bmp", fade, error)) << error;
  ASSERT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot-text.bmp", text, error)) << error;
  // For these two frames it is enough that a readable picture was written; their content is not
  // checked.
  for (const char* name : {"weather", "minimap"}) {
    plat::gfx::Image image;
    EXPECT_TRUE(plat::gfx::ReadImageFile(dir.path() + "/shot-" + name + ".bmp", image, error)) << name;
  }
  const std::vector<uint32_t> dark = fade.ToArgb(), lit = text.ToArgb();
  EXPECT_LT(dark[0] & 0xFF, 80u / 2) << "the ground at half the fade";
  size_t yellow = 0;
  // Strong red and green with little blue count as yellow: 0xFFFF00 passes, while white 0xFFFFFF
  // fails on its blue. More than 20 such pixels are asked for, so a few stray ones do not suffice.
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
  // The working folder is new and empty, so as a data folder it holds no effect for the renderer
  // to load.
  const char* noEffect[] = {"graph-check", "--data", "."};
  EXPECT_EQ(RunGraphCheck(3, noEffect, o.out, o.err), 1);
  // Read once after all three refusals, so each message is looked for in their joined text.
  const std::string err = Output::Read(o.err);
  EXPECT_NE(err.find("unknown or incomplete option '--colour'"), std::string::npos);
  EXPECT_NE(err.find("cannot read the settings file none.ini"), std::string::npos);
  EXPECT_NE(err.find("the renderer did not open"), std::string::npos);
  const char* help[] = {"graph-check", "--help"};
  EXPECT_EQ(RunGraphCheck(2, help, o.out, o.err), 0);
  EXPECT_NE(Output::Read(o.out).find("usage: graph-check"), std::string::npos);
}

}  // namespace
