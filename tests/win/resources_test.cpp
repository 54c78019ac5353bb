// The resource script reader.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/commctrl_defs.h"
#include "platform/win/resources.h"
#include "tests/support/temp_dir.h"

using namespace plat;

namespace {

// Feeds short resource scripts to the parser and checks what comes out: dialogs with their
// controls, strings, bitmaps and accelerators, or an error that names the script and the place.
// Most tests parse into a ResourceSet of their own, so they share nothing. The file test goes
// through LoadResourceScript and reads back with LoadString, since what it checks is which
// resources stay in force after a failed load.
TEST(ResourceScriptTest, ControlsTakeTheirKindsStylesAndTexts) {
  const char* text = R"(# comment
dialog UNIT_PROPERTY 0 0 300 200
  caption "Unit Propperty"
  font 8 "Fixedsys"
  control tabcontrol 1101 "" 0 0 20 100 TCS_VERTICAL
  control listbox 1014 "" 20 0 200 100 LBS_EXTENDEDSEL LBS_WANTKEYBOARDINPUT -LBS_NOTIFY
  control combobox 1058 "" 0 110 100 60 CBS_DROPDOWN   # an editable drop-down list
  control button 1083 "Cut" 0 130 30 12 BS_AUTOCHECKBOX BS_PUSHLIKE
  control static -1 "Army" 0 150 30 8 -WS_VISIBLE exstyle WS_EX_STATICEDGE
  control "msctls_updown32" 1090 "" 30 150 10 12 UDS_SETBUDDYINT
end
bitmap 115 "toolbar.bmp"
)";
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(text, "unit.rc", &set, &error)) << error;
  const DialogTemplate& d = set.dialogs.at("UNIT_PROPERTY");
  EXPECT_EQ(d.caption, "Unit Propperty");
  EXPECT_EQ(d.fontFace, "Fixedsys");
  ASSERT_EQ(d.items.size(), 6u);
  EXPECT_EQ(d.items[0].className, WC_TABCONTROLA);
  EXPECT_TRUE(d.items[0].style & TCS_VERTICAL);
  EXPECT_TRUE(d.items[1].style & LBS_EXTENDEDSEL);
  EXPECT_FALSE(d.items[1].style & LBS_NOTIFY);
  // The low two bits hold the combo box type as a number, not as flags: or-ing CBS_DROPDOWN (2)
  // onto a default of 1 or 3 would give 3, the drop-down list.
  EXPECT_EQ(d.items[2].style & 3, CBS_DROPDOWN);  // the type replaces the default
  EXPECT_EQ(d.items[3].style & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_TRUE(d.items[3].style & BS_PUSHLIKE);
  EXPECT_EQ(d.items[4].id, -1);
  EXPECT_FALSE(d.items[4].style & WS_VISIBLE);
  EXPECT_EQ(d.items[4].exStyle, WS_EX_STATICEDGE);
  EXPECT_EQ(d.items[5].className, "msctls_updown32");
  // Compared whole, not by bit: a class named in quotes gets only the child and visible bits
  // besides the styles written out.
  EXPECT_EQ(d.items[5].style, WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT);
  EXPECT_EQ(set.bitmaps.at("#115"), "toolbar.bmp");
  EXPECT_EQ(ResourceKey(MAKEINTRESOURCE(115)), "#115");
  EXPECT_EQ(ResourceKey("unit_property"), "UNIT_PROPERTY");
}

std::string NestedPopups(int depth) {
  std::string text = "menu M\n";
  for (int i = 0; i < depth; ++i) text += "popup \"p\"\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text + "end\n";
}

TEST(ResourceScriptTest, MalformedScriptsNameTheLineAndLoadNothing) {
  struct Case {
    std::string text;
    // A fragment the error must contain: the line number between colons, or the words for a block
    // still open when the text ends.
    const char* where;
  } cases[] = {
      {"dialog A 0 0 10\nend\n", ":1:"},
      {"dialog A 0 0 10 10\n  control nosuch 1 \"\" 0 0 1 1\nend\n", ":2:"},
      {"dialog A 0 0 10 10\n  control button 1 \"x\" 0 0 1 1 WS_NOSUCH\nend\n", ":2:"},
      {"menu M\n  item 5 \"open\n", ":2:"},
      {"menu M\n  item 5 \"x\"\n", "no end"},
      {"accelerators T\n  VK_F99 1\nend\n", ":2:"},
      {"strings\n  12 text\nend\n", ":2:"},
      {"widget X\n", ":1:"},
      {NestedPopups(200000), ":66:"},  // refused before the nest exhausts the stack
      {NestedPopups(65), ":66:"},      // pop-ups nest 64 deep at most
  };
  for (const Case& c : cases) {
    ResourceSet set;
    set.strings[1] = "kept";
    std::string error;
    // Only the start of the script is printed, as the deepest nest is 2.8 million characters long.
    EXPECT_FALSE(ParseResourceScript(c.text, "bad.rc", &set, &error)) << c.text.substr(0, 80);
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
    EXPECT_NE(error.find("bad.rc"), std::string::npos) << error;
    EXPECT_EQ(set.strings.at(1), "kept");  // the output is untouched
  }
  ResourceSet set;
  std::string error;
  EXPECT_TRUE(ParseResourceScript(NestedPopups(64), "deep.rc", &set, &error)) << error;
}

TEST(ResourceScriptTest, EveryBlankSeparatesWords) {
  // A vertical tab or a form feed between words is a blank like a space.
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript("strings\n\v12\f\"twelve\"\v\n\f13 \"thirteen\"\nend\f\n", "blanks.rc", &set, &error))
      << error;
  EXPECT_EQ(set.strings.at(12), "twelve");
  EXPECT_EQ(set.strings.at(13), "thirteen");
  // The error must quote the word alone: a vertical tab taken as part of it would give one longer
  // word and another message.
  EXPECT_FALSE(ParseResourceScript("widget\vX\n", "blanks.rc", &set, &error));
  EXPECT_NE(error.find("unknown resource 'widget'"), std::string::npos) << error;
}

TEST(ResourceScriptTest, LoadingAFileKeepsTheOldResourcesWhenItIsBad) {
  gwtest::TempDir dir;
  dir.Write("good.rc", "strings\n  7 \"seven\"\nend\n");
  dir.Write("bad.rc", "strings\n  7 seven\nend\n");
  HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x77));
  ASSERT_TRUE(LoadResourceScript(module, "good.rc"));
  EXPECT_FALSE(LoadResourceScript(module, "bad.rc"));
  EXPECT_FALSE(LoadResourceScript(module, "missing.rc"));
  char buf[16];
  // The count leaves out the terminating null. Both failed loads used this same module, so a
  // partial replacement would show here.
  EXPECT_EQ(LoadString(module, 7, buf, sizeof(buf)), 5);
  EXPECT_STREQ(buf, "seven");
}

TEST(ResourceScriptTest, AcceleratorKeysByCharacterLetterAndName) {
  const char* text = "accelerators T\n \"`\" 41107\n C 41106\n C 41105 shift\n VK_DELETE 41134 shift\n VK_F7 40082\n \"a\" 5 virtkey ctrl\nend\n";
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(text, "a.rc", &set, &error)) << error;
  const auto& t = set.accelerators.at("T");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].fVirt, 0);
  EXPECT_EQ(t[0].key, '`');
  EXPECT_EQ(t[1].fVirt, FVIRTKEY);
  EXPECT_EQ(t[1].key, 'C');
  EXPECT_EQ(t[2].fVirt, FVIRTKEY | FSHIFT);
  EXPECT_EQ(t[3].key, VK_DELETE);
  EXPECT_EQ(t[4].key, VK_F7);
  // Virtual-key codes of letters are those of the capitals; a lower-case 'a' (0x61) kept as it is
  // would mean VK_NUMPAD1.
  EXPECT_EQ(t[5].key, 'A');
  EXPECT_EQ(t[5].fVirt, FVIRTKEY | FCONTROL);
}

}  // namespace
