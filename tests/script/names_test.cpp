// The name table: lookups give the entry of a name added last, truncating
// brings back the entries a name had before, and both hold for tables of
// many names whose index probes pass each other. The #define table finds
// only the names set.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/script/script_names.h"

namespace {

// The table against a plain list searched from the back, through random adds
// of a few hundred names (many repeated) and truncations.
TEST(ScriptNamesTest, LookupsAndTruncationsAgreeWithAPlainList) {
  std::mt19937 random(20261214);
  ScriptNames names;
  std::vector<std::string> model;
  auto check = [&](const std::string& what) {
    ASSERT_EQ(names.Count(), static_cast<int>(model.size())) << what;
    for (int probe = 0; probe < 400; ++probe) {
      const std::string name = "n" + std::to_string(probe);
      int expected = -1;
      for (int i = static_cast<int>(model.size()) - 1; i >= 0; --i)
        if (model[i] == name) {
          expected = i;
          break;
        }
      ASSERT_EQ(names.Find(name.c_str()), expected) << what << " " << name;
    }
  };
  for (int round = 0; round < 60; ++round) {
    const int adds = static_cast<int>(random() % 300);
    for (int k = 0; k < adds; ++k) {
      const std::string name = "n" + std::to_string(random() % 400);
      names.Add(name.c_str(), SCRIPTVAR(SV_VARIABLE, static_cast<int32_t>(model.size())));
      model.push_back(name);
    }
    check("after adds in round " + std::to_string(round));
    const int keep = model.empty() ? 0 : static_cast<int>(random() % (model.size() + 1));
    names.Truncate(keep);
    model.resize(static_cast<size_t>(keep));
    check("after truncating to " + std::to_string(keep));
  }
  for (int i = 0; i < names.Count(); ++i) {
    EXPECT_EQ(names[i].value, i);
    EXPECT_EQ(static_cast<const char*>(names.GetName(i)), model[i]);
  }
  EXPECT_EQ(names.GetName(-1), "");
  EXPECT_EQ(names.GetName(names.Count()), "");
  names.Clear();
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(names.Find("n1"), -1);
  // The cleared table keeps its room and is filled anew.
  names.Add("n2", SCRIPTVAR(SV_VARIABLE, 7));
  EXPECT_EQ(names.Find("n2"), 0);
  EXPECT_EQ(names.Find("n1"), -1);
}

// A #define name is found by its whole text only: names that share its first
// character or its length are no match, and neither are names removed or
// cleared.
TEST(ScriptDefinesTest, OnlyTheNamesSetAreFound) {
  ScriptDefines defines;
  EXPECT_EQ(defines.Find("LIMIT"), nullptr);
  defines.Set("LIMIT", "100");
  defines.Set("k", "7");
  defines.Set("A_VERY_LONG_NAME_OF_MORE_THAN_SIXTY_THREE_CHARACTERS_WHICH_SHARE_A_LENGTH", "1");
  struct Case {
    const char* name;
    const char* text;  // null: not found
  };
  const Case cases[] = {
      {"LIMIT", "100"}, {"LIMIX", nullptr}, {"LIMITS", nullptr}, {"k", "7"}, {"K", nullptr}, {"", nullptr},
      {"A_VERY_LONG_NAME_OF_MORE_THAN_SIXTY_THREE_CHARACTERS_WHICH_SHARE_A_LENGTH", "1"},
      {"A_VERY_LONG_NAME_OF_MORE_THAN_SIXTY_THREE_CHARACTERS_WHICH_SHARE_A_LENGTH_TOO", nullptr},
  };
  for (const Case& c : cases) {
    const STRING* found = defines.Find(c.name);
    EXPECT_STREQ(found ? static_cast<const char*>(*found) : nullptr, c.text) << c.name;
  }
  EXPECT_TRUE(defines.Remove("LIMIT"));
  EXPECT_EQ(defines.Find("LIMIT"), nullptr);
  EXPECT_NE(defines.Find("k"), nullptr);
  defines.Clear();
  EXPECT_EQ(defines.Find("k"), nullptr);
  defines.Set("LIMIT", "5");
  ASSERT_NE(defines.Find("LIMIT"), nullptr);
  EXPECT_STREQ(*defines.Find("LIMIT"), "5");
}

TEST(ScriptNamesTest, RoomMadeAheadKeepsEntriesAndLookups) {
  ScriptNames names;
  names.Add("a", SCRIPTVAR(SV_VARIABLE, 1));
  names.Add("", SCRIPTVAR(SV_LABEL, 2));
  names.SetCapacity(5000);
  names.Add("a", SCRIPTVAR(SV_VARIABLE, 3));
  EXPECT_EQ(names.Find("a"), 2);
  EXPECT_EQ(names.Find(""), 1);
  EXPECT_EQ(names.Find(nullptr), 1);
  names.Truncate(2);
  EXPECT_EQ(names.Find("a"), 0);
  EXPECT_EQ(names[0].value, 1);
}

}  // namespace
