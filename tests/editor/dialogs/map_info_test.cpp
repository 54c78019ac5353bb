// The map info report: the key lists in numeric order without duplicates,
// the script variables one line per first number, the headings in order and
// the count of gotos past their stack's end; shown read-only by key I and
// through the dialog table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/map_info_report.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::PressKey;

constexpr int kReport = 1007;

TEST(AddSortedKeyTest, KeysStandInNumericOrderOnce) {
  // Each case feeds its keys one by one into an empty list, so the expected text shows where every
  // insertion landed. Duplicates are judged by text and order by number: 7 and 7_0 compare equal,
  // yet both stay, in the order they came, while a second 3_1 is dropped.
  struct Case {
    const char* what;
    std::vector<const char*> keys;
    const char* list;
  };
  // h0x10 counts 16, which puts it between h3 and h20; compared as text, h0x10 would come before
  // h3, and m100 before m3.
  const Case cases[] = {
      {"by the first number, then the second", {"5_2", "3_1", "5_1", "3_1"}, "[3_1]  [5_1]  [5_2]  "},
      {"numbers, not letters, decide", {"12_0", "3_0", "-1_7", "3_10", "3_9"}, "[-1_7]  [3_0]  [3_9]  [3_10]  [12_0]  "},
      {"a key without a second number counts it 0", {"7_2", "7", "7_0"}, "[7]  [7_0]  [7_2]  "},
      {"m names by the number after the m", {"m12", "m3", "m12", "m100"}, "[m3]  [m12]  [m100]  "},
      {"h names with a hexadecimal number", {"h20", "h0x10", "h3"}, "[h3]  [h0x10]  [h20]  "},
      {"an equal number keeps the order of arrival", {"m3", "m03"}, "[m3]  [m03]  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    STRING list;
    for (const char* key : c.keys) AddSortedKey(list, key);
    EXPECT_STREQ(list.c_str(), c.list);
  }
}

class MapInfoTest : public DialogTest, public ::testing::WithParamInterface<Edition> {
 protected:
  // A unit (an acting sprite) with the name and stacks.
  SPRITE* Unit(const char* name, const std::vector<std::vector<ACT>>& stacks = {}) {
    // placed_ moves every further unit 40 to the right (100, 140, 180), so no two stand at one
    // point.
    SPRITE* s = Place(VID_UNIT, VECTOR3(100.0f + 40.0f * float(placed_++), 200.0f, 0.0f));
    EXPECT_TRUE(s);
    // A function that returns a value cannot use ASSERT, so a failed placement is reported above
    // and leaves here before s is used.
    if (!s) return nullptr;
    if (*name) s->SetName(name);
    // The outer index is the stack number, so an empty inner list skips a stack: {{}, {}, {},
    // {...}} fills stack 3 alone.
    for (size_t i = 0; i < stacks.size(); ++i)
      for (const ACT& a : stacks[i]) s->PushActBottom(int(i), a.code, a.var1, a.var2, a.var3);
    return s;
  }
  // The report as the dialog shows it, opened through the dialog table.
  std::string Shown() {
    std::string text;
    // The answer has to be queued before Open, which returns after the dialog has ended; by then
    // the lambda has filled text, the local it holds by reference.
    Answer([&text](HWND dialog) {
      text = plat::GetWindowTextString(plat::GetDlgItem(dialog, kReport));
      PressKey(VK_RETURN);
    });
    EXPECT_EQ(Open("MAP_INFO"), 1);
    return text;
  }
  int placed_ = 0;
};

// What a map without a matching key gives. The first heading has no line breaks before it, and the
// goto line is left out altogether while its count is 0.
constexpr const char* kEmptyReport =
    "   SCRIPT_VAR\r\n"
    "\r\n\r\n   WHILE_NOT_SCRIPT_VAR\r\n"
    "\r\n\r\n   SET_QUEST\r\n"
    "\r\n\r\n   WHILE_NOT_QUEST\r\n"
    "\r\n\r\n   SET_DIALOG\r\n"
    "\r\n\r\n   mN name use\r\n"
    "\r\n\r\n   hN name use\r\n";

TEST_P(MapInfoTest, TheReportListsEachKeyOnceUnderItsHeadingAndCountsGotosPastTheEnd) {
  Started(GetParam());
  // 3_1 is set here with a third value of 1 and on the next unit with 0; the report lists it once,
  // since a key is made of the first two values.
  Unit("m12 guard", {{ACT(ACT_SCRIPT_VAR, 5, 2, 0), ACT(ACT_SCRIPT_VAR, 3, 1, 1)},
                     {ACT(ACT_SCRIPT_VAR, 5, 1, 0), ACT(ACT_WHILE_NOT_SCRIPT_VAR, 7, 1, 0)}});
  Unit("m3", {{}, {}, {}, {ACT(ACT_SCRIPT_VAR, 3, 1, 0), ACT(ACT_SET_QUEST, 20, 1, 2)}});
  Unit("m12", {{ACT(ACT_WHILE_NOT_QUEST, 20, 1, 2), ACT(ACT_SET_DIALOG, 12, 3, 0), ACT(ACT_SET_FLAGMAN_DIALOG, 12, 0, 0)}});
  // Names that must stay out of the lists: mx has no number after its letter, and H8 begins with a
  // capital.
  Unit("mx");
  Unit("h7 post");
  Unit("H8");
  // Two stacks of three lines: a goto to line 3 leaves its stack, one to 2 does not.
  Unit("", {{ACT(ACT_MOVE, 1, 2, 0), ACT(ACT_GOTO_STACK, 3, 0, 0), ACT(ACT_PAUSE, 100, 0, 0)},
            {ACT(ACT_MOVE, 1, 2, 0), ACT(ACT_PAUSE, 100, 0, 0), ACT(ACT_GOTO_STACK, 2, 0, 0)}});
  EXPECT_EQ(Shown(),
            "   SCRIPT_VAR\r\n[3_1]  \r\n[5_1]  [5_2]  "
            "\r\n\r\n   WHILE_NOT_SCRIPT_VAR\r\n[7_1]  "
            "\r\n\r\n   SET_QUEST\r\n[20_1]  "
            "\r\n\r\n   WHILE_NOT_QUEST\r\n[20_1]  "
            "\r\n\r\n   SET_DIALOG\r\n[12_0]  [12_3]  "
            "\r\n\r\n   mN name use\r\n[m3]  [m12]  "
            "\r\n\r\n   hN name use\r\n[h7]  "
            "\r\n\r\n   Invalidate ACT_GOTO_STACK 1");
}

TEST_P(MapInfoTest, KeyIShowsTheSevenEmptyHeadingsReadOnlyAndEscapeEndsIt) {
  Started(GetParam());
  Unit("guard", {{ACT(ACT_MOVE, 1, 2, 0), ACT(ACT_GOTO_STACK, 0, 0, 0)}});
  HACCEL accelerators = plat::LoadAccelerators(nullptr, "APPACCEL");
  ASSERT_NE(accelerators, nullptr);
  std::string text;
  // Starts true so that a script that never ran fails the check below.
  bool typed = true;
  Answer([&](HWND dialog) {
    text = plat::GetWindowTextString(plat::GetDlgItem(dialog, kReport));
    typed = plat::headless::TypeText(dialog, kReport, "x");
    EXPECT_EQ(plat::GetWindowTextString(plat::GetDlgItem(dialog, kReport)), text);
    PressKey(VK_ESCAPE);
  });
  PressKey('I');
  // The pump hands the queued key to the accelerator table, which opens the dialog; the answer
  // runs inside this call, so text and typed are set once it returns.
  plat::headless::PumpMessages(Edit().GetWindow(), accelerators);
  EXPECT_EQ(plat::headless::PendingDialogScripts(), 0u) << "key I opens the report";
  EXPECT_EQ(text, kEmptyReport);
  EXPECT_FALSE(typed) << "the report is read-only";
  EXPECT_FALSE(plat::headless::ActiveModalDialog());
  // Escape ends it with 0 when opened through the table too.
  Answer([](HWND) { PressKey(VK_ESCAPE); });
  EXPECT_EQ(Open("MAP_INFO"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, MapInfoTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const auto& info) { return info.param == Edition::First ? "First" : "Later"; });

}  // namespace
}  // namespace editortest
