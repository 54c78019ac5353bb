// The readers of the editor's start-up data on their own: the item lines of
// "weapon.cfg", a stored hidden-type value, and a drawing override's "HEAD".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/startup_readers.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the text reader into a fresh list and copies the names out as std::string, so that a case
// compares whole vectors, order included, and a mismatch prints both.
std::vector<std::string> Items(std::string_view text) {
  LIST<STRING> names;
  ReadItemNamesText(text, names);
  std::vector<std::string> out;
  for (int i = 0; i < names.Count(); ++i) out.push_back(names[i].c_str());
  return out;
}

TEST(ItemNamesTest, LinesGiveTheTextAfterTheirPrefix) {
  // "Weapon=" and this name fill the reader's 1023 bytes exactly.
  const std::string longName(1016, 'x');
  // Each text goes through the reader as it stands. In "Weapon= ;x" the cut at ";" leaves "Weapon=
  // " and trimming leaves "Weapon=", so there is no name to add, while "Weapon= Gun" has its blank
  // inside the line and keeps it.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"each prefix", "Weapon=A\nAmmo=B\nArmor=C\nImplant=D\nEquip=E\nObjects=F\n", {"A", "B", "C", "D", "E", "F"}},
      {"comment cut, blanks trimmed, CR LF", " \tWeapon=Gun  ; note\r\n;Ammo=No\r\n", {"Gun"}},
      {"blanks after the prefix stay", "Weapon= Gun\n", {" Gun"}},
      {"empty text and other lines ignored", "Weapon=\nWeapon= ;x\nName=Other\nweapon=lower\nWeaponX=1\n", {}},
      {"the first prefix that fits wins", "Ammo=Weapon=X\n", {"Weapon=X"}},
      {"the last line needs no line end", "Equip=Kit", {"Kit"}},
      // A line longer than the reader's buffer goes on as a line of its own.
      {"a long line is read in pieces", "Weapon=" + longName + "Ammo=Tail\n",
       {longName, "Tail"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.text), c.names) << c.what;
}

TEST(ItemNamesTest, MissingFileGivesNoNames) {
  gwtest::TempDir dir;
  LIST<STRING> names;
  // The directory is new and empty here, so the read must fail and leave the list empty; the same
  // list then takes the names of the good read below.
  EXPECT_FALSE(ReadItemNamesFile((dir.path() + "/weapon.cfg").c_str(), names));
  EXPECT_EQ(names.Count(), 0);
  // The length is given because a plain literal would stop at the zero byte and the second line
  // would never reach the file. The 20 bytes are the 19 written out and the literal's own
  // terminator.
  dir.Write("weapon.cfg", std::string("Weapon=A\n\0Weapon=B\n", 20));
  EXPECT_TRUE(ReadItemNamesFile((dir.path() + "/weapon.cfg").c_str(), names));
  ASSERT_EQ(names.Count(), 1) << "the text ends at a zero byte";
  EXPECT_STREQ(names[0].c_str(), "A");
}

TEST(HiddenVidsTest, CountIsClampedToTheValueAndTheTable) {
  std::vector<int32_t> many(5000, 7);
  // The first number past the limit differs from the rest, so reading one too many would show as a
  // 9 at the end.
  many[4096] = 9;
  const struct {
    const char* what;
    int count;
    std::vector<int32_t> stored;
    // Kept apart from the numbers so that a case can cut one: 11 bytes hold two whole 4-byte
    // numbers and three bytes of the third, which is dropped.
    size_t bytes;  // of the stored value given to the reader
    std::vector<int> read;
  } cases[] = {
      {"all", 3, {1, 2, 3}, 12, {1, 2, 3}},
      {"fewer than stored", 2, {1, 2, 3}, 12, {1, 2}},
      {"more than stored", 5000, {1, 2}, 8, {1, 2}},
      {"a cut number is not read", 3, {1, 2, 3}, 11, {1, 2}},
      {"outside 0-4095 skipped", 4, {-1, 4096, 4095, 0}, 16, {4095, 0}},
      {"no count", 0, {1}, 4, {}},
      {"a negative count", -3, {1}, 4, {}},
      {"at most 4096 numbers", 5000, many, 20000, std::vector<int>(4096, 7)},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> b = editortest::Int32Bytes(c.stored);
    EXPECT_EQ(ReadHiddenVids(c.count, b.data(), c.bytes), c.read) << c.what;
  }
  // With no stored value at all, a count of 3 must not make the reader touch the null pointer.
  EXPECT_TRUE(ReadHiddenVids(3, nullptr, 0).empty());
}

TEST(DrawingHeadTest, ReadsTheFiveValuesOrRefusesAShortOrMissingHead) {
  gwtest::TempDir dir;
  const std::string name = dir.path() + "/o.vid";
  // Writes the chunks in the given order under the one file name that the cases share. An ASSERT
  // in here leaves only the lambda, not the test.
  auto write = [&name](const std::vector<std::pair<const char*, std::string>>& chunks) {
    RESOURCE res;
    ASSERT_EQ(res.Create(name.c_str(), FourCC("VID ")), 0);
    for (const auto& [tag, bytes] : chunks) {
      ASSERT_EQ(res.BeginElement(FourCC(tag)), 0);
      res.Write(bytes.data(), int(bytes.size()));
      ASSERT_EQ(res.EndElement(), 0);
    }
    ASSERT_EQ(res.Close(), 0);
  };
  // format 0x41, speed 71, 3 frames, 32 x -2 (a signed value).
  const std::string head("\x41\x00\x47\x00\x03\x00\x20\x00\xFE\xFF", 10);
  // The header is five 16-bit values, low byte first, ten bytes in all. Bytes after them are
  // ignored, as "more" shows, but nine bytes cut the height in half and the whole header is
  // refused.
  const struct {
    const char* what;
    std::vector<std::pair<const char*, std::string>> chunks;
    bool read;
  } cases[] = {
      {"HEAD first", {{"HEAD", head}}, true},
      {"HEAD after another chunk", {{"PAL ", "xxxx"}, {"HEAD", head + "more"}}, true},
      {"HEAD cut short", {{"HEAD", head.substr(0, 9)}}, false},
      {"no HEAD", {{"DATA", head}}, false},
  };
  for (const auto& c : cases) {
    write(c.chunks);
    RESOURCE res;
    ASSERT_EQ(res.OpenRead(name.c_str(), FourCC("VID ")), 0) << c.what;
    DRAWING_HEAD h;
    // A value no case stores, so a refused read that still wrote the format would be seen.
    h.format = 0xAAAA;
    EXPECT_EQ(ReadDrawingHead(res, &h), c.read) << c.what;
    if (!c.read) {
      EXPECT_EQ(h.format, 0xAAAA) << c.what << ": nothing taken";
      continue;
    }
    EXPECT_EQ(h.format, 0x41);
    EXPECT_EQ(h.frameSpeed, 71);
    EXPECT_EQ(h.frames, 3);
    EXPECT_EQ(h.width, 32);
    // The bytes FE FF give -2 only when read as signed; unsigned they would be 65534.
    EXPECT_EQ(h.height, -2);
  }
}

}  // namespace
