// The later edition's report of unused sprite types, over a data tree the
// test makes: sprite-type files copied from the tree's picture file, types
// that use some of them, and maps written by the map's own writer or, for
// the older layouts, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/unused_vid_report.h"
#include "engine/foundation/resource.h"
#include "engine/render/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"
#include "tests/mapfile/map_bytes.h"

namespace editortest {
namespace unused_vid_test {

namespace fs = std::filesystem;

constexpr int kReport = 1007;

// The types of the report's tree.
enum ReportVid : int {
  R_POINTER = 1,   // plain sprite: never listed
  R_HOUSE = 2,     // placed by the current map; its death child is R_TURRET
  R_TREE = 3,      // placed by the map of version 15 only
  R_TANK = 6,      // a unit no map places
  R_REGION = 9,    // no map places it, and regions are not listed
  R_MENU = 10,     // no map places it, and menu types are not listed
  R_GROUND = 11,   // uses "vid\3.vid"
  R_TOWER = 12,    // uses "vid\12_3.vid"; placed by the oldest map only
  R_TURRET = 13,   // only a child of R_HOUSE; its link type is R_GUNNER
  R_GUNNER = 14,   // only the link type of R_TURRET
  R_SHED = 20,     // placed before the damage of the damaged map
  R_HEX = 31,      // uses "vid\0x1F.vid"
};
// Numbers maps place that no type has.
constexpr int kNotLoaded = 5;
constexpr int kNotLoadedOldest = 99;

class UnusedVidTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    const std::string block = dir_.Read("vid/block.vid");
    for (const char* name : {"12_3.vid", "12_4.vid", "3.vid", "0x1F.vid", "alpha.vid", "Zeta.vid", "PIC.BMP",
                             "shade.tga", "grass.jpg"})
      dir_.Write(std::string("vid/") + name, block);
    fs::create_directories(dir_.path() + "/vid/folder.vid");
    const std::string file = kBlockFile;
    WriteObjects({
        {R_POINTER, "Pointer", file},
        {R_HOUSE, "Object:House", file, 1, 4, 1},
        {R_TREE, "Object:Tree", file, 1, 4, 1},
        {R_TANK, "Unit:Tank", file, 1, 8, 2},
        {R_REGION, "Region", file, 1, 128, 23},
        {R_MENU, "Menu", file, 1, 32, 9},
        {R_GROUND, "Ground", "vid\\3.vid", 1, 2, 0},
        {R_TOWER, "Object:Tower", "vid\\12_3.vid", 1, 4, 1},
        {R_TURRET, "Object:Turret", file, 1, 4, 1},
        {R_GUNNER, "Unit:Gunner", file, 1, 8, 2},
        {R_SHED, "Object:Shed", file, 1, 4, 1},
        {R_HEX, "Object:Hex", "vid\\0x1F.vid", 1, 4, 1},
    });
  }

  // The later edition with the tree's types, the child and link types set.
  MAP_EDIT& StartedTree() {
    MAP_EDIT& edit = Started(Edition::Later);
    for (int n : {R_HOUSE, R_TREE, R_TANK, R_GROUND, R_TOWER, R_TURRET, R_GUNNER, R_SHED, R_HEX})
      EXPECT_TRUE(edit.IsVidLoaded(n)) << n;
    EXPECT_FALSE(edit.IsVidLoaded(kNotLoaded));
    return edit;
  }

  // The maps folder: the current map written by the map, maps of version 15
  // and of the oldest layout, an unreadable file, a map without sprites and
  // a map whose records stop without their end mark.
  void WriteMaps(MAP_EDIT& edit) {
    fs::create_directories(dir_.path() + "/maps");
    for (int n : {R_HOUSE, R_GROUND, R_HEX}) Place(n, VECTOR3(100.0f + 40.0f * float(n), 200.0f, 0.0f));
    edit.Save("maps\\a.map");
    maptest::MapBytes version15(15);
    version15.Head(512, 512, 0, 0, 0);
    for (int id = 1; id <= 4; ++id)
      version15.Sprite(id, id == 1 ? R_TREE : kNotLoaded, VECTOR3(float(10 * id), 20.0f, 0.0f), 0, 0, GAMMA(),
                       VECTOR3(1.0f, 1.0f, 1.0f));
    version15.EndSprites();
    version15.Write(dir_.path() + "/maps/b_old.map");
    maptest::OldestMapBytes oldest;
    oldest.Head(512, 512, 0, 0, 0, 3);
    oldest.Sprite(1, R_TOWER, 10, 20, 0, 0);
    oldest.Sprite(2, kNotLoadedOldest, 30, 20, 0, 0);
    oldest.End();
    oldest.Write(dir_.path() + "/maps/c_oldest.map");
    dir_.Write("maps/d_broken.map", "not a map at all");
    maptest::MapBytes noSprites(20);
    noSprites.Head(512, 512, 0, 0, 0);
    noSprites.skip = FourCC("SPR ");
    noSprites.Write(dir_.path() + "/maps/e_no_sprites.map");
    maptest::MapBytes damaged(20);
    damaged.Head(512, 512, 0, 0, 0);
    damaged.Sprite(1, R_SHED, VECTOR3(10.0f, 20.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));
    damaged.Write(dir_.path() + "/maps/f_damaged.map");
  }

  // The child and link types, set after the map is written so that no
  // sprite of them is made.
  void LinkTypes(MAP_EDIT& edit) {
    edit.GetVid(R_HOUSE)->ChildVidPtr[ANI_DEATH] = edit.GetVid(R_TURRET);
    edit.GetVid(R_TURRET)->LinkVidPtr = edit.GetVid(R_GUNNER);
  }
};

TEST_F(UnusedVidTest, TheReportOverTheTreeIsTheGoldenText) {
  MAP_EDIT& edit = StartedTree();
  WriteMaps(edit);
  LinkTypes(edit);
  const std::string report = BuildUnusedVidReport(edit).c_str();
  EXPECT_EQ(report,
            // 12_3.vid is type 12's and 3.vid type 11's (type 3 has another
            // file); 0x1F.vid is type 31's; the folder named like a file is
            // no file.
            "Unused vids in vid folder: 12_4.vid alpha.vid Zeta.vid PIC.BMP shade.tga grass.jpg \r\n"
            // The child and the link type count as placed with their parent;
            // the region and the menu type are not looked for.
            "Unused in maps vid: 6 \r\n"
            // Once per record, in the order of the maps.
            "Used in maps, but not exist: 5 5 5 99 \r\n"
            "Unused in men menu vid: ");
  Finish();
  const std::string log = FixedLog();
  EXPECT_NE(log.find("!!!ERROR!!!LOAD: Invalid map file maps\\d_broken.map"), std::string::npos) << log;
  EXPECT_NE(log.find("!!!ERROR!!!LOAD: Sprite records of map file maps\\f_damaged.map cut short at byte 48 of 48"),
            std::string::npos)
      << log;
}

TEST_F(UnusedVidTest, WithoutAMapsFolderOnlyTheFilesAreListed) {
  MAP_EDIT& edit = StartedTree();
  fs::remove_all(dir_.path() + "/maps");
  EXPECT_EQ(std::string(BuildUnusedVidReport(edit).c_str()),
            "Unused vids in vid folder: 12_4.vid alpha.vid Zeta.vid PIC.BMP shade.tga grass.jpg \r\n"
            "Unused in maps vid: \r\nUsed in maps, but not exist: \r\nUnused in men menu vid: ");
}

// Each map on its own: what it marks and what it finds missing.
TEST_F(UnusedVidTest, EachMapIsReadWithTheRecordsOfItsVersion) {
  MAP_EDIT& edit = StartedTree();
  WriteMaps(edit);
  struct CASE {
    const char* file;
    MAP_SCAN scan;
    std::vector<int> marked;
    std::vector<int> missing;
  };
  const CASE cases[] = {
      {"maps\\a.map", MAP_SCAN::READ, {R_HOUSE, R_GROUND, R_HEX}, {}},
      {"maps\\b_old.map", MAP_SCAN::READ, {R_TREE}, {kNotLoaded, kNotLoaded, kNotLoaded}},
      {"maps\\c_oldest.map", MAP_SCAN::READ, {R_TOWER}, {kNotLoadedOldest}},
      {"maps\\d_broken.map", MAP_SCAN::INVALID, {}, {}},
      {"maps\\e_no_sprites.map", MAP_SCAN::NO_SPRITES, {}, {}},
      {"maps\\f_damaged.map", MAP_SCAN::DAMAGED, {R_SHED}, {}},
      {"maps\\none.map", MAP_SCAN::INVALID, {}, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    VID_MARKS marks = NewVidMarks();
    std::vector<int> missing;
    EXPECT_EQ(ScanMapForVids(edit, c.file, marks, missing), c.scan);
    std::vector<int> marked;
    for (int n = 0; n < int(marks.size()); ++n)
      if (marks[size_t(n)]) marked.push_back(n);
    std::vector<int> expected = c.marked;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(missing, c.missing);
  }
}

TEST_F(UnusedVidTest, MarkingFollowsLinkAndChildTypesAndStopsAtATypeMarkedBefore) {
  VID a, b, c, d;
  a.Number = 40, b.Number = 41, c.Number = 42, d.Number = 43;
  a.LinkVidPtr = &b;
  b.ChildVidPtr[ANI_COUNT - 1] = &c;
  c.LinkVidPtr = &a;  // a ring back to the start
  VID_MARKS marks = NewVidMarks();
  MarkVidUsed(&a, marks);
  MarkVidUsed(nullptr, marks);
  MarkVidUsed(&EmptyVid, marks);  // a type without a number marks nothing
  std::vector<int> marked;
  for (int n = 0; n < int(marks.size()); ++n)
    if (marks[size_t(n)]) marked.push_back(n);
  EXPECT_EQ(marked, (std::vector<int>{40, 41, 42}));
  // A type already marked is not followed: d hangs below a marked type.
  a.ChildVidPtr[0] = &d;
  MarkVidUsed(&a, marks);
  EXPECT_FALSE(marks[43]);
}

TEST_F(UnusedVidTest, MoreFilesThanTypeNumbersAreAllListedInNameOrder) {
  MAP_EDIT& edit = StartedTree();
  constexpr int kFiles = 4100;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/vid/T%04d.tga", kFiles - 1 - i);
    std::ofstream(dir_.path() + name).put('x');
  }
  const std::vector<std::string> listed = ListFilesSorted("vid\\*.TGA");
  ASSERT_EQ(listed.size(), size_t(kFiles) + 1);  // and shade.tga
  EXPECT_EQ(listed.front(), "shade.tga");
  EXPECT_EQ(listed[1], "T0000.tga");
  EXPECT_EQ(listed.back(), "T4099.tga");
  const std::string report = BuildUnusedVidReport(edit).c_str();
  EXPECT_NE(report.find("PIC.BMP shade.tga T0000.tga T0001.tga "), std::string::npos);
  EXPECT_NE(report.find("T4098.tga T4099.tga grass.jpg \r\n"), std::string::npos);
}

TEST_F(UnusedVidTest, FindUnusedVidShowsTheReportInTheLaterEditionOnly) {
  MAP_EDIT& edit = StartedTree();
  WriteMaps(edit);
  const std::string expected = BuildUnusedVidReport(edit).c_str();
  Answer([&](HWND dialog) {
    EXPECT_EQ(plat::GetWindowTextString(dialog), "Unused in all maps vids");
    EXPECT_EQ(plat::GetWindowTextString(plat::GetDlgItem(dialog, kReport)), expected);
    EXPECT_FALSE(plat::IsWindowVisible(plat::GetDlgItem(dialog, IDOK)));
    plat::SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(OpenByCommand(CMD_UNUSED_VIDS));
  Finish();
  Started(Edition::First);
  Answer([](HWND dialog) { plat::EndDialog(dialog, 0); });
  EXPECT_FALSE(OpenByCommand(CMD_UNUSED_VIDS)) << "the first edition has no such command";
  plat::headless::Reset();
}

}  // namespace unused_vid_test
}  // namespace editortest
