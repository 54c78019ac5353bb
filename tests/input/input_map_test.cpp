// The key bindings: adding and finding, sharing and conflicts, the key wait,
// and the file "input.cfg" read and written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input/input_map.h"
#include "platform/base/paths.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class InputMapTest : public ::testing::Test {
 protected:
  void SetUp() override { qInputMap::Clear(); }
  void TearDown() override { qInputMap::Clear(); }

  // The actions FindFirstAction/FindNextAction list.
  static std::vector<int> Actions(int event, int key) {
    std::vector<int> out;
    for (int a = InputMap.FindFirstAction(event, key); a != IA_NONE; a = InputMap.FindNextAction()) out.push_back(a);
    return out;
  }
  static std::vector<INPUT_MAPPING> Slots(int action) {
    std::vector<INPUT_MAPPING> out;
    for (int s = 0; s < MAX_MAPPNG_CNT; ++s) out.push_back(qInputMap::GetMapping(action, s));
    return out;
  }
  // Loads one file's text; the file must open.
  void LoadText(const std::string& text) {
    dir_.Write("input.cfg", text);
    ASSERT_TRUE(InputMap.Load("input.cfg"));
  }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
};

const INPUT_MAPPING kEmpty{IM_NONE, 0};

TEST_F(InputMapTest, AddingSkipsEmptyAndEqualBindingsAndFillsTheFirstFreeSlot) {
  EXPECT_FALSE(InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 0));  // key 0 on a key event is empty
  EXPECT_FALSE(InputMap.AddMapping(IA_FLASH, IM_NONE, 70));
  EXPECT_TRUE(InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F'));
  EXPECT_FALSE(InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F'));
  EXPECT_TRUE(InputMap.AddMapping(IA_FLASH, IM_LBUTTONDOWN, 0));
  EXPECT_EQ(Slots(IA_FLASH),
            (std::vector<INPUT_MAPPING>{{IM_KEYDOWN, 'F'}, {IM_LBUTTONDOWN, 0}, kEmpty, kEmpty}));
  EXPECT_TRUE(InputMap.AddMapping(IA_FLASH, IM_RBUTTONDOWN, 0));
  EXPECT_TRUE(InputMap.AddMapping(IA_FLASH, IM_MBUTTONDOWN, 0));
  // A fifth binding is refused with a logged line; the table keeps its four.
  EXPECT_FALSE(InputMap.AddMapping(IA_FLASH, IM_SPACE, 0));
  EXPECT_TRUE(log_.Contains("already has 4 bindings"));
  EXPECT_EQ(Slots(IA_FLASH)[3], (INPUT_MAPPING{IM_MBUTTONDOWN, 0}));
  EXPECT_FALSE(InputMap.AddMapping(32, IM_SPACE, 0));
  EXPECT_FALSE(InputMap.AddMapping(0xFFFF, IM_SPACE, 0));
  EXPECT_FALSE(InputMap.AddMapping(-1, IM_SPACE, 0));
}

TEST_F(InputMapTest, FindListsActionsInActionAndSlotOrder) {
  InputMap.AddMapping(IA_SHOW_LOG, IM_KEYDOWN, 'L');
  InputMap.AddMapping(IA_MOVE_UP, IM_KEYDOWN, 'L');
  InputMap.AddMapping(IA_SKIP_DIALOG, IM_JOYBUTTON00, 0);
  InputMap.AddMapping(IA_SKIP_DIALOG, IM_KEYDOWN, 'L');
  EXPECT_EQ(Actions(IM_KEYDOWN, 'L'), (std::vector<int>{IA_MOVE_UP, IA_SKIP_DIALOG, IA_SHOW_LOG}));
  EXPECT_EQ(Actions(IM_KEYDOWN, 'M'), std::vector<int>{});
  EXPECT_EQ(InputMap.FindNextAction(), IA_NONE);  // stays at the end
  EXPECT_EQ(Actions(IM_JOYBUTTON00, 0), std::vector<int>{IA_SKIP_DIALOG});
}

TEST_F(InputMapTest, SharingRules) {
  struct Case {
    int a, b;
    bool share;
  } cases[] = {
      {22, 5, true},  {5, 22, true},  {22, 22, true}, {16, 17, true}, {18, 16, true}, {16, 19, true},
      {16, 20, false}, {17, 18, false}, {16, 16, false}, {5, 5, false}, {15, 16, false}, {19, 17, false},
  };
  for (const Case& c : cases) EXPECT_EQ(qInputMap::CanShare(c.a, c.b), c.share) << c.a << " " << c.b;
}

TEST_F(InputMapTest, AssigningAWaitingKeyClearsTheBindingsThatMayNotShareIt) {
  InputMap.AddMapping(IA_SHOW_DEBUG_CONSOLE, IM_KEYDOWN, 'Q');
  InputMap.AddMapping(IA_RELOAD_WPN, IM_KEYDOWN, 'R');
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'Q');
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'R');

  // The debug console shares with anything.
  InputMap.SetKeyWait(IA_BOSS, 0);
  EXPECT_TRUE(InputMap.IsWaitingForKey());
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'Q');
  EXPECT_FALSE(InputMap.IsWaitingForKey());
  EXPECT_EQ(Actions(IM_KEYDOWN, 'Q'), (std::vector<int>{IA_SHOW_DEBUG_CONSOLE, IA_BOSS}));

  // The car escape shares with reloading; the flash does not: it loses R.
  InputMap.SetKeyWait(IA_CAR_ESCAPE, 2);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'R');
  EXPECT_EQ(Actions(IM_KEYDOWN, 'R'), (std::vector<int>{IA_CAR_ESCAPE, IA_RELOAD_WPN}));
  EXPECT_EQ(qInputMap::GetMapping(IA_CAR_ESCAPE, 2), (INPUT_MAPPING{IM_KEYDOWN, 'R'}));
  // A cleared slot keeps its key, with no event.
  EXPECT_EQ(qInputMap::GetMapping(IA_FLASH, 1), (INPUT_MAPPING{IM_NONE, 'R'}));

  // Inventory does not share with reloading.
  InputMap.SetKeyWait(IA_SHOW_INVENTORY, 0);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'R');
  EXPECT_EQ(Actions(IM_KEYDOWN, 'R'), (std::vector<int>{IA_CAR_ESCAPE, IA_SHOW_INVENTORY}));

  // The waiting slot is replaced, and the action's own equal binding goes.
  InputMap.SetKeyWait(IA_SHOW_INVENTORY, 1);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'R');
  EXPECT_EQ(Slots(IA_SHOW_INVENTORY), (std::vector<INPUT_MAPPING>{{IM_NONE, 'R'}, {IM_KEYDOWN, 'R'}, kEmpty, kEmpty}));
  EXPECT_EQ(Actions(IM_KEYDOWN, 'R'), (std::vector<int>{IA_CAR_ESCAPE, IA_SHOW_INVENTORY}));
}

TEST_F(InputMapTest, EscapeEndsTheWaitWithoutChange) {
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F');
  InputMap.AddMapping(IA_SKIP_DIALOG, IM_KEYDOWN, 27);
  InputMap.SetKeyWait(IA_FLASH, 0);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 27);
  EXPECT_FALSE(InputMap.IsWaitingForKey());
  EXPECT_EQ(Slots(IA_FLASH)[0], (INPUT_MAPPING{IM_KEYDOWN, 'F'}));
  EXPECT_EQ(Actions(IM_KEYDOWN, 27), std::vector<int>{IA_SKIP_DIALOG});
}

TEST_F(InputMapTest, KeyWaitOutsideTheTableIsRefused) {
  for (auto [action, slot] : {std::pair{32, 0}, {-1, 0}, {0xFFFF, 0}, {5, 4}, {5, -1}}) {
    InputMap.SetKeyWait(action, slot);
    EXPECT_FALSE(InputMap.IsWaitingForKey()) << action << " " << slot;
  }
  EXPECT_EQ(log_.Count("to wait for"), 5);
}

TEST_F(InputMapTest, KeyTexts) {
  struct Case {
    const char* text;
    int key;
  } cases[] = {
      {"'f'", 70},  {"F", 70},       {"f", 70},       {"[192]", 192}, {"[192]\t", 192}, {"0", 0},
      {"UP", 38},   {"up", 38},      {"F12", 123},    {"SPACE", 32},  {"alt  ", 18},    {"'''", 39},
      {"X1", 'X'},  {"[12", '['},    {"[-5]", -5},    {"00", '0'},    {"'ab", '\''},    {"\xE0", 0xC0},
      {"LBUTTON", 1}, {"BACKSPACE", 8},
  };
  for (const Case& c : cases) {
    int key = -99;
    ASSERT_TRUE(KeyFromText(c.text, &key)) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
  }
  int key = -99;
  EXPECT_FALSE(KeyFromText("", &key));
  EXPECT_FALSE(KeyFromText(" \t", &key));

  struct Back {
    int key;
    const char* text;
  } back[] = {{38, "UP"}, {0, "0"}, {70, "'F'"}, {127, "'\x7F'"}, {192, "[192]\t;\xC0"}, {300, "[300]\t;,"}, {112, "F1"}};
  for (const Back& b : back) EXPECT_EQ(std::string(KeyToText(b.key).c_str()), b.text) << b.key;
}

TEST_F(InputMapTest, LoadReadsLinesAsTheFileWritesThem) {
  LoadText(
      "; a comment line\n"
      "IA_FLASH,\t\t\tIM_KEYDOWN,\t\t\t'f'\r\n"
      "IA_FLASH, IM_KEYDOWN, 'f'\n"                 // the same binding again
      "IA_MOVE_UP,IM_KEYDOWN,UP ; the arrow\n"
      "IA_ATTACK_COORD,\t\t\tIM_LBUTTONDOWN,\t\t\t0\n"
      "IA_SCREENSHOT,IM_KEYDOWN,[192]\t;`\n"
      "IA_WPN_0,IM_KEYDOWN,0\n"                      // empty binding: nothing
      "IA_SHOW_LOG,IA_MOUSEWHEEL,0\n"
      "IA_WPN_NEXT,IM_MOUSEWHEELUP,0\n"
      "no commas here\n"
      "IA_BOSS, only one comma\n"
      "\n"
      ";IA_BOSS,IM_KEYDOWN,B\n");
  EXPECT_EQ(Slots(IA_FLASH), (std::vector<INPUT_MAPPING>{{IM_KEYDOWN, 70}, kEmpty, kEmpty, kEmpty}));
  EXPECT_EQ(Slots(IA_MOVE_UP)[0], (INPUT_MAPPING{IM_KEYDOWN, 38}));
  EXPECT_EQ(Slots(IA_ATTACK_COORD)[0], (INPUT_MAPPING{IM_LBUTTONDOWN, 0}));
  EXPECT_EQ(Slots(IA_SCREENSHOT)[0], (INPUT_MAPPING{IM_KEYDOWN, 192}));
  EXPECT_TRUE(Slots(IA_WPN_0)[0].IsEmpty());
  EXPECT_EQ(Slots(IA_SHOW_LOG)[0], (INPUT_MAPPING{IA_MOUSEWHEEL, 0}));
  EXPECT_EQ(Slots(IA_WPN_NEXT)[0], (INPUT_MAPPING{IM_MOUSEWHEELUP, 0}));
  EXPECT_TRUE(Slots(IA_BOSS)[0].IsEmpty());
  // Lines without two commas are skipped silently.
  EXPECT_FALSE(log_.Contains("INPUT_MAP"));
}

TEST_F(InputMapTest, LoadSkipsLinesWithoutAKnownActionEventOrKeyWithALoggedLine) {
  LoadText(
      ",IM_KEYDOWN,A\n"               // empty action
      "IA_FLASH,,A\n"                 // empty event
      "IA_FLASH,IM_KEYDOWN,\n"        // empty key
      "IA_FLASH,IM_KEYDOWN, \t\n"     // blank key
      "IA_NOTHING,IM_KEYDOWN,A\n"     // unknown action
      "ia_flash,IM_KEYDOWN,A\n"       // names are case-sensitive
      " IA_FLASH,IM_KEYDOWN,A\n"      // the action is taken as written
      "IA_FLASH,IM_KEYPRESS,A\n"      // unknown event
      "IA_FLASH,IM_KEYDOWN ,A\n"      // the event's trailing blank stays
      "IA_FLASH,IM_LBUTTONDBLCLICK,0\n"  // the double click has no name
      "IA_FLASH,IM_KEYDOWN,B\n"
      "IA_FLASH,IM_KEYDOWN,C\n"
      "IA_FLASH,IM_KEYDOWN,D\n"
      "IA_FLASH,IM_KEYDOWN,E\n"
      "IA_FLASH,IM_KEYDOWN,F\n");     // a fifth binding
  EXPECT_EQ(Slots(IA_FLASH),
            (std::vector<INPUT_MAPPING>{{IM_KEYDOWN, 'B'}, {IM_KEYDOWN, 'C'}, {IM_KEYDOWN, 'D'}, {IM_KEYDOWN, 'E'}}));
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) {
    if (a == IA_FLASH) continue;
    EXPECT_TRUE(Slots(a)[0].IsEmpty()) << a;
  }
  EXPECT_EQ(log_.Count("unknown action"), 4);
  EXPECT_EQ(log_.Count("unknown event"), 4);
  EXPECT_EQ(log_.Count("no key"), 2);
  EXPECT_EQ(log_.Count("already has 4 bindings"), 1);
  EXPECT_TRUE(log_.Contains("'input.cfg' line 2: unknown event ''"));
}

TEST_F(InputMapTest, LoadOfAMissingFileKeepsTheTable) {
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F');
  EXPECT_FALSE(InputMap.Load("no such file.cfg"));
  EXPECT_EQ(Slots(IA_FLASH)[0], (INPUT_MAPPING{IM_KEYDOWN, 'F'}));
  EXPECT_FALSE(log_.Contains("INPUT_MAP"));
  // A file that opens replaces every binding.
  LoadText("IA_BOSS,IM_KEYDOWN,B\n");
  EXPECT_TRUE(Slots(IA_FLASH)[0].IsEmpty());
}

// "input.cfg" is read at start-up and by a map's script: a FIFO there, a link
// to an endless device or to a file outside the data tree, or a sparse file
// of 8 GB is refused at once, and the bindings stay as they were.
TEST_F(InputMapTest, LoadRefusesFilesThatAreNoBindingsOfTheTree) {
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F');
  gwtest::ExpectRefusesFilesOutsideTheTree(".cfg", "IA_BOSS,IM_KEYDOWN,B\r\n",
                                           [](const std::string& name) { return InputMap.Load(name.c_str()); });
  const int fd = open("sparse.cfg", O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 8ll << 30), 0);
  close(fd);
  EXPECT_FALSE(InputMap.Load("sparse.cfg"));
  EXPECT_EQ(Slots(IA_FLASH)[0], (INPUT_MAPPING{IM_KEYDOWN, 'F'}));
  EXPECT_TRUE(Slots(IA_BOSS)[0].IsEmpty()) << "a binding of the file outside was read";
  EXPECT_FALSE(log_.Contains("IA_BOSS"));
}

// The file Save writes for the bindings below, made by hand.
const char kWritten[] =
    ";input configuration file\r\n"
    "IA_MOVE_UP,\t\t\tIM_KEYDOWN,\t\t\tUP\r\n"
    "IA_MOVE_UP,\t\t\tIM_JOYBUTTON07,\t\t\t0\r\n"
    "IA_ATTACK_COORD,\t\t\tIM_LBUTTONDOWN,\t\t\t0\r\n"
    "IA_FLASH,\t\t\tIM_KEYDOWN,\t\t\t'F'\r\n"
    "IA_SCREENSHOT,\t\t\tIM_KEYDOWN,\t\t\t[192]\t;\xC0\r\n"
    "IA_SHOW_LOG,\t\t\tIA_MOUSEWHEEL,\t\t\t0\r\n";

void AddWrittenBindings() {
  InputMap.AddMapping(IA_MOVE_UP, IM_KEYDOWN, 38);
  InputMap.AddMapping(IA_MOVE_UP, IM_JOYBUTTON00 + 7, 0);
  InputMap.AddMapping(IA_ATTACK_COORD, IM_LBUTTONDOWN, 0);
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F');
  InputMap.AddMapping(IA_SCREENSHOT, IM_KEYDOWN, 192);
  InputMap.AddMapping(IA_SHOW_LOG, IA_MOUSEWHEEL, 0);
}

// Saving through a link at the name, or into a folder link, that leads out of
// the data tree writes nothing there.
TEST_F(InputMapTest, SaveWritesNothingThroughLinksOutOfTheTree) {
  gwtest::TempDir outside;  // becomes the working folder: come back
  outside.Write("secret.cfg", "outside");
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/secret.cfg").c_str(), "keys.cfg"), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), "out"), 0);
  AddWrittenBindings();
  EXPECT_FALSE(InputMap.Save("keys.cfg"));
  EXPECT_FALSE(InputMap.Save("out\\new.cfg"));
  EXPECT_FALSE(InputMap.Save("out\\secret.cfg"));
  EXPECT_EQ(outside.Read("secret.cfg"), "outside");
  EXPECT_FALSE(outside.Exists("new.cfg"));
  ASSERT_EQ(chdir(outside.path().c_str()), 0);
}

TEST_F(InputMapTest, SaveWritesTheFileByteForByte) {
  AddWrittenBindings();
  ASSERT_TRUE(InputMap.Save("input.cfg"));
  EXPECT_EQ(dir_.Read("input.cfg"), std::string(kWritten));
}

TEST_F(InputMapTest, SaveThenLoadKeepsEachActionsBindingsInOrder) {
  AddWrittenBindings();
  InputMap.AddMapping(IA_MOVE_UP, IM_KEYDOWN, 'W');
  InputMap.AddMapping(IA_MOVE_UP, IM_SPACE, 0);
  InputMap.AddMapping(IA_WPN_0 + 5, IM_KEYDOWN, 112);
  // A cleared first slot: written without the gap.
  InputMap.SetKeyWait(IA_SKIP_DIALOG, 3);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'W');
  ASSERT_EQ(Slots(IA_MOVE_UP)[2], (INPUT_MAPPING{IM_NONE, 'W'}));
  std::vector<std::vector<INPUT_MAPPING>> before;
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) {
    std::vector<INPUT_MAPPING> kept;
    for (const INPUT_MAPPING& m : Slots(a))
      if (!m.IsEmpty()) kept.push_back(m);
    while (kept.size() < MAX_MAPPNG_CNT) kept.push_back(kEmpty);
    before.push_back(kept);
  }
  ASSERT_TRUE(InputMap.Save("input.cfg"));
  ASSERT_TRUE(InputMap.Load("input.cfg"));
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) EXPECT_EQ(Slots(a), before[a]) << a;
  EXPECT_FALSE(log_.Contains("INPUT_MAP"));
}

TEST_F(InputMapTest, BindingsWithoutANameAreNotWritten) {
  // Only a key wait binds action 0 or 25, or an event without a name.
  InputMap.SetKeyWait(0, 0);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'A');
  InputMap.SetKeyWait(IA_ANY_KEY, 0);
  InputMap.AssignWaitingKey(IM_KEYDOWN, 'B');
  InputMap.SetKeyWait(IA_FLASH, 0);
  InputMap.AssignWaitingKey(7, 0);
  ASSERT_TRUE(InputMap.Save("input.cfg"));
  EXPECT_EQ(dir_.Read("input.cfg"), ";input configuration file\r\n");
}

TEST_F(InputMapTest, DemoBindingsNameEveryActionAndSurviveASave) {
  const char* root = std::getenv("GW_SOURCE_DIR");
  const std::string demo = std::string(root ? root : "..") + "/data/demo/input.cfg";
  // Read from the data tree, as the program reads it: a copy in the working
  // folder.
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(demo, bytes)) << demo;
  dir_.Write("demo.cfg", bytes);
  ASSERT_TRUE(InputMap.Load("demo.cfg"));
  EXPECT_FALSE(log_.Contains("INPUT_MAP"));
  std::vector<std::vector<INPUT_MAPPING>> loaded;
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) loaded.push_back(Slots(a));
  for (const INPUT_ACTION_NAME& a : InputActionNames) {
    if (!*a.name) continue;
    EXPECT_FALSE(loaded[a.number][0].IsEmpty()) << a.name;
  }
  // The key of the move-up action is the up arrow, the debug console's the key left of 1.
  EXPECT_EQ(loaded[IA_MOVE_UP][0], (INPUT_MAPPING{IM_KEYDOWN, 38}));
  EXPECT_EQ(loaded[IA_SHOW_DEBUG_CONSOLE][0], (INPUT_MAPPING{IM_KEYDOWN, 192}));
  ASSERT_TRUE(InputMap.Save("input.cfg"));
  ASSERT_TRUE(InputMap.Load("input.cfg"));
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) EXPECT_EQ(Slots(a), loaded[a]) << a;
}

TEST_F(InputMapTest, SaveToAFolderThatCannotTakeTheFileFails) {
  EXPECT_FALSE(InputMap.Save("no such folder\\input.cfg"));
  EXPECT_FALSE(InputMap.Save(""));
}

}  // namespace
