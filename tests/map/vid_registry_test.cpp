// The table of sprite types: "objects.res" made by the engine's writers and
// by hand, the load list, clones, fonts, weapons, the editor's walks and
// pickers, and the release of the types a map brought.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "engine/world/vid_software.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/window.h"
#include "platform/win/winuser_defs.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/vid_build/vid_writer.h"

namespace {

using gwtest::LogCapture;
using gwtest::TempDir;

// One "OBJ " element to be written. The defaults let a test give only number, name and file when
// the kind and weapon do not matter.
struct ENTRY {
  int32_t number;
  std::string name;
  std::string file;
  uint32_t spriteType = U_OBJECT;
  int32_t weapon = 0;
};

class VidRegistryTest : public ::testing::Test {
 protected:
  // Makes the fixture's map the running one for the length of a test and remembers the previous
  // one.
  VidRegistryTest() : log_(dir_) {
    old_ = GlobalMap;
    GlobalMap = &map_;
  }
  // The types are deleted while map_ is still the running map; only then does the previous map
  // return.
  ~VidRegistryTest() override {
    map_.DeleteAllVids();
    GlobalMap = old_;
  }

  // "objects.res" with the weapons (each a 640-byte element whose first value
  // is its index) and the entries.
  void WriteObjects(const std::vector<ENTRY>& entries, int weapons = 2) {
    RESOURCE res;
    ASSERT_EQ(res.Create("objects.res", FourCC("DATA")), 0);
    for (int w = 0; w < weapons; ++w) {
      std::vector<uint8_t> element(640, 0);
      // The first byte is one more than the index: weapon 0 starts with 1 and weapon 1 with 2.
      // That tells them apart, and also from an all-zero record.
      element[0] = uint8_t(w + 1);
      ASSERT_EQ(res.BeginElement(FourCC("WEAP")), 0);
      res.Write(element.data(), int(element.size()));
      res.EndElement();
    }
    for (const ENTRY& e : entries) {
      // A failed ASSERT returns from this helper only; the calling test carries on and fails later
      // on its own checks.
      ASSERT_EQ(res.BeginElement(FourCC("OBJ ")), 0);
      res.WriteInt32(e.number);
      res.Write(e.name.c_str(), int(e.name.size()) + 1);
      VID_HEAD_RECORD head;
      head.spriteType = e.spriteType;
      head.nWeapon = e.weapon;
      ASSERT_TRUE(head.Write(res));
      res.Write(e.file.c_str(), int(e.file.size()) + 1);
      res.EndElement();
    }
    ASSERT_EQ(res.Close(), 0);
  }
  // A palette type of one 2 x 2 frame.
  void WriteVidFile(const std::string& name) {
    // The pieces must agree: a 2 x 2 frame needs four indices, and the head repeats the frame
    // count and size.
    PALETTE_VID vid;
    PALETTE_FRAME frame;
    frame.width = frame.height = 2;
    frame.index = {1, 2, 3, 4};
    vid.frames.push_back(frame);
    vid.head.frames = 1;
    vid.head.width = vid.head.height = 2;
    std::string error;
    // The leading :: is needed because this member function hides the writer's function of the
    // same name.
    ASSERT_TRUE(::WriteVidFile(name, [&vid](RESOURCE& r) { return WritePaletteVid(r, vid); }, error)) << error;
  }
  void Load() {
    RESOURCE res;
    ASSERT_EQ(res.OpenRead("objects.res", FourCC("DATA")), 0);
    map_.LoadVid(res);
  }
  // Tries the numbers from 0 up, so the result is in ascending order whatever the order in the
  // file; expected lists must be written ascending.
  std::vector<int> Loaded() const {
    std::vector<int> numbers;
    for (int n = 0; n < MAX_VID; ++n)
      if (map_.IsVidLoaded(n)) numbers.push_back(n);
    return numbers;
  }

  // Declared before log_, whose constructor takes it: members are built in declaration order and
  // destroyed in reverse.
  TempDir dir_;
  LogCapture log_;
  MAP map_;
  MAP* old_ = nullptr;
};

TEST_F(VidRegistryTest, TheLoadListDisablesEnablesIncludesAndStopsARecursiveInclude) {
  std::vector<ENTRY> entries;
  // The numbers sit on both sides of the range limits, 99 and 100 as well as 199 and 200, so a
  // limit off by one would show.
  for (int n : {5, 50, 99, 100, 150, 199, 200, 4000}) entries.push_back({n, "Font", "Arial"});
  WriteObjects(entries);
  // A plain number or range switches types off and a leading + switches them on again, with later
  // lines overriding earlier ones. In the first case all go off, then 100 to 199 return. In the
  // second, +12 adds nothing because the file has no type 12. In the third, text after the
  // included name is ignored, so 5 stays off. In the fourth, the range ends at 20, so 5 goes but
  // 50 stays.
  struct Case {
    std::string list, included;
    std::vector<int> want;
  } cases[] = {
      {"[0-4095]\r\n+[100-199]\r\n", "", {100, 150, 199}},
      {"; every type\n\n150 ; one off\n+12\n", "", {5, 50, 99, 100, 199, 200, 4000}},
      {"[0-4095]\n<more.txt> +5 ignored\n", "+50\n+[4000-9999]\n", {50, 4000}},
      // The last number follows the first "-": here the one of -20.
      {"[-20-60]\n", "", {50, 99, 100, 150, 199, 200, 4000}},
      {"[0-4095]\n<objects_load_list.txt>\n", "", {}},
  };
  // Both lists are rewritten and the types deleted for each case, so nothing carries over from the
  // one before.
  for (const Case& c : cases) {
    dir_.Write("objects_load_list.txt", c.list);
    dir_.Write("more.txt", c.included);
    map_.DeleteAllVids();
    Load();
    EXPECT_EQ(Loaded(), c.want) << c.list;
  }
  // The list that includes itself is refused at once, with the cycle named.
  EXPECT_EQ(log_.Count("load list objects_load_list.txt > objects_load_list.txt: it includes a list that is being "
                       "read; not read again"),
            1)
      << log_.Text();
  EXPECT_FALSE(log_.Contains("nested too deep"));
}

TEST_F(VidRegistryTest, NumbersOutOfRangeAreRefusedAndDuplicatesReplaced) {
  // The two bad numbers lie just outside 0 to 4095. The log prints numbers in hexadecimal, so -1
  // appears as 0xFFFFFFFF and 4096 as 0x1000.
  WriteObjects({{-1, "Low", "Arial"}, {4096, "High", "Arial"}, {7, "First", "Arial"}, {7, "Second", "Arial"}});
  Load();
  EXPECT_EQ(Loaded(), std::vector<int>{7});
  EXPECT_STREQ(map_.GetVid(7)->Name.c_str(), "Second");
  EXPECT_EQ(log_.Count("0xFFFFFFFF Invalid nvid > MAX_VID"), 1) << log_.Text();
  EXPECT_EQ(log_.Count("0x1000 Invalid nvid > MAX_VID"), 1);
  EXPECT_EQ(log_.Count("0x7 Load this VID already loaded"), 1);
  // The count is the highest loaded number plus one, not the number of types: one type with number
  // 7 gives 8.
  EXPECT_EQ(map_.GetVidCount(), 8);
  // A number outside the table yields the shared empty type rather than null.
  EXPECT_EQ(map_.GetVid(8), &EmptyVid);
  EXPECT_EQ(map_.GetVid(-1), &EmptyVid);
  EXPECT_TRUE(log_.Contains("LoadVid::No   =8 "));
}

TEST_F(VidRegistryTest, FileNamesChooseTheClassAndTheSameFileMakesAClone) {
  WriteVidFile("tank.vid");
  // Types 1 and 2 spell the same file with different case, and the names are lowered before they
  // are compared, so the second becomes a clone. Types 5 and 6 name files that do not exist here
  // and stay unloaded.
  WriteObjects({{1, "Units:Tank", "Tank.VID"},
                {2, "Units:Tank2", "tank.vid"},
                {3, "Font", "Arial"},
                {4, "Font2", "Arial"},
                {5, "Face", "big.ttf"},
                {6, "Gone", "missing.vid"}});
  Load();
  EXPECT_EQ(Loaded(), (std::vector<int>{1, 2, 3, 4}));
  VID* tank = map_.GetVid(1);
  VID* clone = map_.GetVid(2);
  ASSERT_TRUE(dynamic_cast<VID_SOFTWARE*>(tank));
  ASSERT_TRUE(dynamic_cast<VID_SOFTWARE*>(clone));
  EXPECT_STREQ(tank->FileName.c_str(), "tank.vid");
  // Types sharing pictures are linked in a ring through NextSharer. The two fonts with the same
  // file name each stay alone in theirs.
  EXPECT_EQ(tank->NextSharer, clone) << "the clone shares the pictures";
  EXPECT_EQ(clone->Number, 2);
  EXPECT_STREQ(clone->Name.c_str(), "Units:Tank2");
  EXPECT_TRUE(map_.GetVid(3)->IsFont());
  EXPECT_TRUE(map_.GetVid(4)->IsAloneInRing()) << "fonts are never shared";
  EXPECT_TRUE(log_.Contains("LOAD::Can't open file missing.vid"));
  EXPECT_TRUE(log_.Contains("0001 Units:Tank 2, 2, 9 optActive="));
  EXPECT_TRUE(log_.Contains("vid[3].sync = 0"));
}

TEST_F(VidRegistryTest, WeaponNumbersAreCheckedAndReloadingRelinksEveryType) {
  // With two weapons the valid numbers are 0 and 1. Type 1 keeps its own, while 9 and -4 both fall
  // back to weapon 0.
  WriteObjects({{1, "Armed", "Arial", U_OBJECT, 1}, {2, "Far", "Arial", U_OBJECT, 9}, {3, "Neg", "Arial", U_OBJECT, -4}});
  Load();
  ASSERT_EQ(map_.GetWeaponCount(), 2);
  EXPECT_TRUE(log_.Contains("LoadWeapon::No=2                 sizeof(WEAPON)=572 "));
  EXPECT_EQ(map_.GetVid(1)->Weapon, map_.GetWeapon(1));
  EXPECT_EQ(map_.GetVid(2)->Weapon, map_.GetWeapon(0));
  EXPECT_EQ(map_.GetVid(3)->Weapon, map_.GetWeapon(0));
  EXPECT_TRUE(log_.Contains("0x9 nWeapon > noWeapon") || log_.Contains("9 nWeapon > noWeapon")) << log_.Text();
  EXPECT_EQ(EmptyVid.Weapon, map_.GetWeapon(0));
  // A type the reload does not re-read still points into the new table.
  map_.GetVid(3)->SetStoredInMap();
  map_.GetVid(3)->CopiedFrom = map_.GetVid(1);
  map_.ReloadVid();
  EXPECT_EQ(map_.GetVid(3)->Weapon, map_.GetWeapon(0));
  EXPECT_EQ(map_.GetVid(1)->Weapon, map_.GetWeapon(1));
  // Reads 2 because the second weapon's element begins with byte 2 followed by zeros; weapon 0
  // would give 1.
  EXPECT_EQ(map_.GetVid(1)->Weapon->GetInt(0), 2);
}

TEST_F(VidRegistryTest, WithoutWeaponsEveryTypeGetsAnAllZeroRecord) {
  // Asks for weapon 3 from a file with no weapons. The pointer must still be set, so that code
  // reading a weapon through a type needs no null check.
  WriteObjects({{1, "Armed", "Arial", U_OBJECT, 3}}, 0);
  Load();
  ASSERT_TRUE(map_.GetVid(1)->Weapon);
  EXPECT_EQ(map_.GetVid(1)->Weapon->GetInt(0), 0);
  EXPECT_EQ(map_.GetVid(1)->Weapon->GetFloat(7), 0.0f);
}

TEST_F(VidRegistryTest, HandMadeElementsCutShortLoadNothing) {
  RESOURCE res;
  ASSERT_EQ(res.Create("objects.res", FourCC("DATA")), 0);
  // The three elements end at different places: after the number, three bytes into the head (4 for
  // the number, 2 for the name "A", 3 more), and in the middle of the number.
  const uint8_t numberOnly[] = {3, 0, 0, 0};
  const uint8_t shortHead[] = {4, 0, 0, 0, 'A', 0, 1, 2, 3};
  const uint8_t cutNumber[] = {5, 0};
  // The arrays decay to pointers inside the pairs, which loses their lengths, so each size is
  // written out beside its array.
  for (auto [bytes, size] : {std::pair{numberOnly, 4}, std::pair{shortHead, 9}, std::pair{cutNumber, 2}}) {
    res.BeginElement(FourCC("OBJ "));
    res.Write(bytes, size);
    res.EndElement();
  }
  ASSERT_EQ(res.Close(), 0);
  Load();
  EXPECT_TRUE(Loaded().empty());
  // Zero shows that a cut element does not raise the count either, even when its number could be
  // read.
  EXPECT_EQ(map_.GetVidCount(), 0);
}

TEST_F(VidRegistryTest, WalksByKindWrapAndEndWhenNothingElseMatches) {
  // Units at 1 and 6 with an object at 3 between them, so a walk has to skip a loaded type of
  // another kind as well as empty slots.
  WriteObjects({{1, "A", "Arial", U_UNIT}, {3, "B", "Arial", U_OBJECT}, {6, "C", "Arial", U_UNIT}});
  Load();
  // The search begins beside the start and wraps round: forward from 6 comes to 1, and backward
  // from 1 comes to 6. The start itself is not an answer, so 3, the only object, gives -1.
  EXPECT_EQ(map_.NextVidOfKind(1, U_UNIT), 6);
  EXPECT_EQ(map_.NextVidOfKind(6, U_UNIT), 1);
  EXPECT_EQ(map_.PrevVidOfKind(1, U_UNIT), 6);
  EXPECT_EQ(map_.NextVidOfKind(-5, U_OBJECT), 3);
  EXPECT_EQ(map_.NextVidOfKind(3, U_OBJECT), -1) << "only the start matches";
  EXPECT_EQ(map_.PrevVidOfKind(3, U_OBJECT), -1);
  // The directions differ past the end: going forward from 500 finds nothing, while going backward
  // comes down to 6.
  EXPECT_EQ(map_.NextVidOfKind(500, U_MENU), -1) << "a start beyond the count ends";
  EXPECT_EQ(map_.PrevVidOfKind(500, U_UNIT), 6);
}

TEST_F(VidRegistryTest, TypesSavedByNumberAndReleasedWithTheMap) {
  WriteObjects({{2, "A", "Arial"}, {5, "B", "Arial"}});
  Load();
  STRING_STREAM s;
  map_.SaveVidRef(s, map_.GetVid(5));
  map_.SaveVidRef(s, nullptr);
  // Adds a bare number after the two saved references, which shows that a reference is read back
  // as one 32-bit number. The fourth read below then finds the stream empty.
  s.WriteInt32(3);
  EXPECT_EQ(map_.LoadVidRef(s), map_.GetVid(5));
  EXPECT_EQ(map_.LoadVidRef(s), nullptr);
  EXPECT_EQ(map_.LoadVidRef(s), nullptr) << "3 is not loaded";
  EXPECT_EQ(map_.LoadVidRef(s), nullptr) << "the stream ran dry";
  // Only types marked as stored in the map are released. With 5 gone the highest number left is 2,
  // so the count falls from 6 to 3; once 2 is marked and released as well, it is 0.
  map_.GetVid(5)->SetStoredInMap();
  map_.ReleaseMapVids();
  EXPECT_EQ(map_.GetVidCount(), 3);
  map_.GetVid(2)->SetStoredInMap();
  map_.ReleaseMapVids();
  EXPECT_EQ(map_.GetVidCount(), 0);
  EXPECT_TRUE(Loaded().empty());
}

TEST_F(VidRegistryTest, RestoringTheDeviceKeepsTheViewOnTheMap) {
  map_.SetSize(VECTOR2(1000, 800));
  *map_.GetViewOrigin() = VECTOR2(100.0f, 50.0f);
  map_.RestoreVidDevice();
  EXPECT_EQ(*map_.GetViewOrigin(), VECTOR2(100.0f, 50.0f));
  // An origin left past the map's edge (a smaller map, a larger screen)
  // comes back inside.
  *map_.GetViewOrigin() = VECTOR2(5000.0f, -30.0f);
  map_.RestoreVidDevice();
  // Each axis is limited separately: 5000 comes down to the map's width of 1000, and -30 comes up
  // to 0.
  EXPECT_EQ(*map_.GetViewOrigin(), VECTOR2(1000.0f, 0.0f));
}

TEST_F(VidRegistryTest, SwappedTypesExchangeSlotsReferencesAndNumbers) {
  WriteObjects({{1, "A", "Arial"}, {2, "B", "Arial"}, {3, "User", "Arial"}});
  Load();
  VID* a = map_.GetVid(1);
  VID* b = map_.GetVid(2);
  VID* user = map_.GetVid(3);
  // Gives a third type one reference to each of the pair, a single link and a slot of the child
  // array, so both kinds of reference are checked after the swap.
  user->LinkVidPtr = a;
  user->ChildVidPtr[4] = b;
  a->ScriptFunction[0] = 11;
  map_.SwapVidRefs(a, b);
  EXPECT_EQ(map_.GetVid(1), b);
  EXPECT_EQ(map_.GetVid(2), a);
  EXPECT_EQ(a->Number, 2);
  // The script function stays with the number, not the object: it was set on a as type 1, and b
  // holds it now that b is type 1.
  EXPECT_EQ(b->ScriptFunction[0], 11);
  EXPECT_EQ(user->LinkVidPtr, b);
  EXPECT_EQ(user->ChildVidPtr[4], a);
  EXPECT_EQ(a->Self, b);
  // Swapping with the shared empty type is refused, so a keeps slot 2.
  map_.SwapVidRefs(a, &EmptyVid);
  EXPECT_EQ(map_.GetVid(2), a);
  map_.CopyVid(a, b);
  EXPECT_TRUE(log_.Contains("Can't copy vid to vid")) << "font types have no pictures to copy";
}

// Adds a headless window system and a parent window, so that the pickers fill real controls
// without a display.
class VidPickerTest : public VidRegistryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    WNDCLASSA wc;
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "PickerParent";
    plat::RegisterClass(wc);
    parent_ = plat::CreateWindowEx(0, "PickerParent", "p", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                                   nullptr, nullptr);
  }
  // Runs before the base fixture's destructor, so the controls are gone by the time the types are
  // deleted.
  void TearDown() override { plat::StopWindowSystem(); }
  HWND Make(const char* cls, DWORD style) {
    return plat::CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, parent_, nullptr,
                                nullptr, nullptr);
  }
  // Fetches text and attached value in one message. The control writes into the local buffer,
  // which is copied into the returned string; data may be null when only the text is wanted.
  std::string ItemText(HWND tree, HTREEITEM item, LPARAM* data = nullptr) {
    char buffer[128] = {};
    TVITEMA it;
    it.mask = TVIF_TEXT | TVIF_PARAM;
    it.hItem = item;
    it.pszText = buffer;
    it.cchTextMax = sizeof buffer;
    plat::SendMessage(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    if (data) *data = it.lParam;
    return buffer;
  }
  // The code picks the relation to follow. For the root and the selected item there is no starting
  // item, so callers pass null.
  HTREEITEM Next(HWND t, UINT code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(plat::SendMessage(t, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HWND parent_ = nullptr;
};

TEST_F(VidPickerTest, TheTreeFoldsNamesAtColonsAndSortsTheTopLevel) {
  // Written out of number order, so the order in the tree cannot simply come from the file.
  WriteObjects({{12, "Units:Tanks:Heavy", "Arial", U_UNIT},
                {3, "Units:Jeep", "Arial", U_UNIT},
                {7, "Trees:Oak", "Arial", U_UNIT},
                {9, "Units:Tanks:Light", "Arial", U_UNIT},
                {5, "Rock", "Arial", U_OBJECT}});
  Load();
  HWND tree = Make(WC_TREEVIEWA, TVS_HASBUTTONS);
  // Each part of a name before a colon becomes a folder, and the last part becomes an item with
  // its four-digit number in front. Type 9 is to be selected.
  map_.FillVidTree(tree, U_UNIT, 9, false);
  HTREEITEM trees = Next(tree, TVGN_ROOT, nullptr);
  ASSERT_EQ(ItemText(tree, trees), "Trees");
  HTREEITEM units = Next(tree, TVGN_NEXT, trees);
  ASSERT_EQ(ItemText(tree, units), "Units");
  EXPECT_EQ(Next(tree, TVGN_NEXT, units), nullptr) << "Rock is of another kind";
  // Below the top level the order follows the numbers: Jeep is 3, and the Tanks folder comes after
  // it because its first type is 9. Inside it, 9 comes before 12.
  HTREEITEM jeep = Next(tree, TVGN_CHILD, units);
  EXPECT_EQ(ItemText(tree, jeep), "0003 Jeep");
  HTREEITEM tanks = Next(tree, TVGN_NEXT, jeep);
  EXPECT_EQ(ItemText(tree, tanks), "Tanks");
  LPARAM data = 0;
  HTREEITEM light = Next(tree, TVGN_CHILD, tanks);
  EXPECT_EQ(ItemText(tree, light, &data), "0009 Light");
  EXPECT_EQ(data, 9);
  EXPECT_EQ(ItemText(tree, Next(tree, TVGN_NEXT, light)), "0012 Heavy");
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), light);
  EXPECT_EQ(map_.GetVid(9)->TreeItem, reinterpret_cast<uintptr_t>(light));
  EXPECT_EQ(map_.GetVid(5)->TreeItem, 0u);
  // Three folders (Trees, Units, Tanks) and four types (Oak, Jeep, Light, Heavy) make 7.
  EXPECT_EQ(plat::SendMessage(tree, TVM_GETCOUNT, 0, 0), 7);
}

TEST_F(VidPickerTest, ListsSortByNameWithoutCaseAndComboKeepsNumberOrder) {
  WriteObjects({{4, "beta", "Arial"}, {2, "Gamma", "Arial"}, {8, "Alpha", "Arial"}});
  Load();
  // The list box is made without a sorting style, so the order seen below comes from the filling
  // code.
  HWND list = Make(WC_LISTBOXA, 0);
  map_.FillVidList(list, U_OBJECT, 2, true);
  ASSERT_EQ(plat::SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  char text[64];
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    plat::SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  // Sorting uses the name and not the number in front, which would put 0002 first. Ignoring case
  // places beta before Gamma; by character code the capital G would come first.
  EXPECT_EQ(names, (std::vector<std::string>{"0008 Alpha", "0004 beta", "0002 Gamma"}));
  // The attached number must move with its row: row 1 is beta, type 4. The selection is likewise
  // checked after sorting, with type 2 in the last row.
  EXPECT_EQ(plat::SendMessage(list, LB_GETITEMDATA, 1, 0), 4);
  EXPECT_EQ(plat::SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST);
  map_.FillVidCombo(combo, U_OBJECT, 8);
  plat::SendMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "0002 Gamma");
  // In number order the rows are 2, 4 and 8, so the requested type 8 is selected at row 2.
  EXPECT_EQ(plat::SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(plat::SendMessage(combo, CB_GETITEMDATA, 2, 0), 8);
}

}  // namespace
