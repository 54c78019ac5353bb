// The names and help texts of the action codes, the codes the line editors
// offer, the behaviour line's two fields and the reading of pasted numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/dialogs/act_names.h"
#include "editor/dialogs/line_editors.h"
#include "platform/base/codepage.h"

namespace {

// The text is copied into a std::string before the statement ends, so the cases can keep it and
// compare contents rather than addresses.
std::string Name(int code) { return GetActName(code).c_str(); }
std::string Help(int code) { return GetActHelp(code).c_str(); }
// rfind with position 0 can match only at the start, so this is a prefix test: "UNKNOWN17" gives 0
// and counts as unnamed, "ACT_ATTACK" gives npos and counts as named.
bool Named(int code) { return Name(code).rfind("UNKNOWN", 0) != 0; }

// "неизвестное действие" in code page 1251.
const std::string kUnknownHelp = "\xED\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE\xE5 \xE4\xE5\xE9\xF1\xF2\xE2\xE8\xE5";

TEST(ActNames, FiftyThreeCodesAreNamedAndEveryOtherValueIsUnknownWithItsNumber) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {
      {0, "ANI_STAND"},           {1, "ANI_STOP_MOVE/ANI_BUILD"}, {11, "ANI_CLASH_VERT"},
      {12, "ANI_LAZY/ANI_CLASH"}, {16, "ANI_DEATH2"},             {17, "UNKNOWN17"},
      {31, "UNKNOWN31"},          {32, "ACT_ATTACK"},             {42, "UNKNOWN42"},
      {59, "UNKNOWN59"},          {95, "ACT_SET_BEHAVE"},         {136, "ACT_SCRIPT_EVENT"},
      {137, "UNKNOWN137"},        {-1, "UNKNOWN-1"},              {-999999, "UNKNOWN-999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.code), c.name) << c.code;
  std::vector<int> named;
  // The sweep runs well past both ends of the named codes, negative ones included. Codes 0 to 16
  // make up 17 of the 53, which leaves 36 among the higher values.
  for (int code = -300; code < 1000; ++code)
    if (Named(code)) named.push_back(code);
  EXPECT_EQ(named.size(), 53u);
}

TEST(ActNames, TheQuotedHelpTextsAreTheseBytes) {
  // The same texts written out in UTF-8 and converted, and the first word of
  // the pause's text as bytes.
  EXPECT_EQ(Help(ACT_PAUSE), plat::Utf8ToCp1251("ничего не делать var1 + Random(var2) ms, если var3=1, то пауза "
                                                "кончается вместе с диалогом произносимым юнитом"));
  // Six letters and a space, one byte each in code page 1251. These bytes do not pass through
  // Utf8ToCp1251, so a conversion fault common to both sides of the comparison above would still
  // show here.
  EXPECT_EQ(Help(ACT_PAUSE).substr(0, 7), "\xED\xE8\xF7\xE5\xE3\xEE ");
  EXPECT_EQ(Help(ACT_SCRIPT_VAR),
            plat::Utf8ToCp1251("устанавливает в скриптах переменную Action#var1 в значение var2, если var3 = 1, то "
                               "var2 прибавляется к предыдущему значению Action#var1"));
  EXPECT_EQ(Help(ACT_CHANGE_VID), plat::Utf8ToCp1251("изменить текущий vid для спрайта, var1- new vid, var2 - new "
                                                     "animation, if var2==-1 animation not changed"));
  for (int code : {ACT_MOVE, ACT_CHANGE_COOR}) EXPECT_EQ(Help(code), "var1-x,var2-y,var3-z") << code;
  EXPECT_EQ(Help(ACT_MOVE_TO), "var1-(SPRITE*)goal");
  // Ties the hand-written bytes to the readable text; the next case relies on them to recognise an
  // unnamed code.
  EXPECT_EQ(kUnknownHelp, plat::Utf8ToCp1251("неизвестное действие"));
}

TEST(ActNames, EveryNamedCodeHasItsOwnHelpAndEveryAnimationTextEndsAlike) {
  const std::string ending = plat::Utf8ToCp1251(
      ", если var1 не равно 0, то var1 - nvid уничтожаемого объекта, var2,var3 -координаты где уничтожить, "
      "если (0,0) то где угодно");
  // The shared ending is checked against its full text first, so the loop below can use the local
  // copy.
  EXPECT_EQ(kAnimationHelpEnding, ending);
  std::vector<std::string> seen;
  for (int code = -300; code < 1000; ++code) {
    const std::string help = Help(code);
    if (!Named(code)) {
      // Unnamed codes all carry this one text, so they are skipped before the uniqueness check and
      // never enter the list of seen texts.
      ASSERT_EQ(help, kUnknownHelp) << code;
      continue;
    }
    EXPECT_NE(help, kUnknownHelp) << code;
    const bool animation = code >= 0 && code <= 16;
    // The strict size test demands some text of the code's own before the ending, and keeps the
    // unsigned subtraction from wrapping round to a position that compare would reject by
    // throwing.
    const bool endsAlike = help.size() > ending.size() && help.compare(help.size() - ending.size(), ending.size(), ending) == 0;
    // Checked both ways: codes 0 to 16 must have the ending, and a named code outside that range
    // must not.
    EXPECT_EQ(endsAlike, animation) << code;
    // Only ACT_MOVE and ACT_CHANGE_COOR share a text.
    if (code != ACT_CHANGE_COOR) {
      // Codes rise, so each text is compared with those of lower codes only. Skipping
      // ACT_CHANGE_COOR therefore excuses the shared text only while its code is above ACT_MOVE's.
      for (const std::string& other : seen) EXPECT_NE(help, other) << code;
    }
    seen.push_back(help);
  }
}

TEST(ActNames, TheLineEditorsOfferFiftyCodesInTheirOrder) {
  // The order is part of the check, and 0 to 16 come last. Fifty of the 53 named codes are here,
  // so three have a name but are not offered.
  const std::vector<int> want{33,  44, 46, 32,  37,  45, 35,  134, 39,  38,  41, 40, 73,  71, 72, 79, 77,
                              78,  43, 131, 136, 115, 116, 95, 88, 113, 98, 104, 62, 85, 91, 63, 135, 0,
                              1,  2,  3,  4,   5,   6,  7,  8,   9,   10,  11, 12, 13, 14, 15, 16};
  const std::span<const int> offered = OfferedActCodes();
  // std::span has no operator==, hence the copy into a vector.
  EXPECT_EQ(std::vector<int>(offered.begin(), offered.end()), want);
  for (int code : offered) EXPECT_TRUE(Named(code)) << code;
}

// Bit 0 is the aggressive field and bit 1 the active one. Higher bits do not show: 7 reads as 1
// and 1, 4 as 0 and 0, and -1, with every bit set, as 1 and 1.
TEST(ActNames, ABehaviourLineShowsItsTwoBitsAndStoresThemIntoVar1) {
  struct Shown {
    int32_t var1;
    int aggressive, active;
  } shown[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {7, 1, 1}, {4, 0, 0}, {-1, 1, 1}};
  for (const Shown& c : shown) {
    EXPECT_EQ(BehaveFields(c.var1).aggressive, c.aggressive) << c.var1;
    EXPECT_EQ(BehaveFields(c.var1).active, c.active) << c.var1;
  }
  // Each field gives one bit at most, whatever its size: 5 and -3 store 1 + 2 = 3, and 0 and 7
  // store 2.
  struct Stored {
    int var1Field, var2Field;
    int32_t var1;
  } stored[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {5, -3, 3}, {0, 7, 2}};
  for (const Stored& c : stored) EXPECT_EQ(BehaveVar1(c.var1Field, c.var2Field), c.var1) << c.var1Field << c.var2Field;
}

// Reading stops at the first thing that is not a number followed directly by a comma, and the
// fields read before it stay: "100.5,200" gives 100 alone, and "7 ,8" stops at the space. Prefixes
// choose the base, so 0x10 is 16 and 010 is 8, and numbers too large for 32 bits are clamped to
// the nearest limit.
TEST(ActNames, PastedNumbersFillOnlyTheFieldsTheTextHolds) {
  struct Case {
    const char* text;
    int count;
    int read;
    std::vector<int32_t> values;  // from {-7, -7, -7}
  } cases[] = {
      {"120,340,0", 3, 3, {120, 340, 0}},
      {"120", 3, 1, {120, -7, -7}},
      {"120,340", 3, 2, {120, 340, -7}},
      {"120,", 3, 1, {120, -7, -7}},
      {"", 3, 0, {-7, -7, -7}},
      {"x,5", 3, 0, {-7, -7, -7}},
      {" 7, -8,+9", 3, 3, {7, -8, 9}},
      {"7 ,8", 3, 1, {7, -7, -7}},
      {"0x10,010,3", 3, 3, {16, 8, 3}},
      {"1,2,3,4", 3, 3, {1, 2, 3}},
      {"5,6,7", 2, 2, {5, 6, -7}},
      {"99999999999,-99999999999", 3, 2, {INT32_MAX, INT32_MIN, -7}},
      {"100.5,200", 3, 1, {100, -7, -7}},
  };
  for (const Case& c : cases) {
    // The -7 marks a field as unwritten, which a zero could not do, since "120,340,0" really
    // stores one.
    int32_t values[3] = {-7, -7, -7};
    EXPECT_EQ(ScanIntFields(c.text, values, c.count), c.read) << c.text;
    EXPECT_EQ(std::vector<int32_t>(values, values + 3), c.values) << c.text;
  }
  int32_t untouched = 4;
  // A null text reads as no fields and leaves the caller's value alone.
  EXPECT_EQ(ScanIntFields(nullptr, &untouched, 1), 0);
  EXPECT_EQ(untouched, 4);
}

}  // namespace
