// Menu frames, the menu's item list and text sprites: placement, the action
// codes, the typewriter, the text kinds and their markers, and drawing
// through font types and glyph types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/world/menu.h"
#include "engine/world/stext.h"
#include "tests/fonts/font_fixture.h"
#include "tests/support/golden_image.h"

namespace {

// What the text kinds ask of the map: the game's text ini and the script's
// string variables.
class TextWorld : public gwtest::TestWorld {
 public:
  std::map<std::string, std::string> menuTexts;
  std::map<std::string, std::string> scriptStrings;
  // The maps are keyed by the key alone, so the section is checked here. Another section or an
  // unlisted key gives defaultText back, which is how the "nokey" cases below end up without an
  // entry.
  STRING GetGameText(const STRING& section, const STRING& key, const STRING& defaultText) override {
    auto it = menuTexts.find(std::string(key.c_str()));
    return section == "menu" && it != menuTexts.end() ? STRING(it->second.c_str()) : defaultText;
  }
  // A name the test has not set gives an empty STRING, not an error.
  STRING GetScriptString(const STRING& name) override {
    auto it = scriptStrings.find(std::string(name.c_str()));
    return it != scriptStrings.end() ? STRING(it->second.c_str()) : STRING();
  }
};

// A glyph type: one view per character code; each draw is recorded and, on
// the device, shows a small block whose shade follows the code.
class GlyphType : public VID {
 public:
  struct Call {
    float x, y;
    int frame;
    const VID* type;
  };
  // Not owned: the vector is a local of the test and has to outlive the last Draw of each type
  // that logs into it.
  std::vector<Call>* calls = nullptr;
  explicit GlyphType(std::vector<Call>* log, float w, float h) : calls(log) {
    NoDir = 256;
    SpriteClass = B_TEXT;
    SizeXYZ = VECTOR3(w, h, 1.0f);
    Format = 0x40;
  }
  // The call is logged before the device is looked for, so a test can check positions and frames
  // without Begin; only the picture test needs the device.
  void Draw(SPRITE* s) override {
    calls->push_back({s->coor.x, s->coor.y, s->frame, this});
    if (!GlobalGraph) return;
    const VECTOR2 p = s->GetScreenCoor();
    const int c = s->frame;
    // Each channel is 80 plus a remainder below 176, so it stays within 80 to 255 and shows
    // against a dark ground. Code 97 ('a') gives 80 + 69, 80 + 27 and 80 + 37, that is (149, 107,
    // 117).
    const COLOR colour(80 + (c * 37) % 176, 80 + (c * 91) % 176, 80 + (c * 53) % 176);
    GlobalGraph->FillRect(p + VECTOR2(1, 1), p + VECTOR2(SizeXYZ.x - 1, SizeXYZ.y - 1), colour);
    // The dark notch near the top left corner marks where each block starts, so a shifted glyph
    // shows even next to one of the same shade.
    GlobalGraph->FillRect(p + VECTOR2(2, 2), p + VECTOR2(4, 4), COLOR(20, 20, 20));
  }
};

class TextSpriteTest : public fonttest::FontTest {
 protected:
  // The base fixture is set up first, then both globals are turned to text_. They have to change
  // together: sprites are made in text_ and its index has to be the collector in force.
  void SetUp() override {
    fonttest::FontTest::SetUp();
    GlobalMap = &text_;
    GlobalSpriteCollector = &text_.Index();
  }
  // The reverse of SetUp. Sprites go before the types they point to, while the globals still name
  // text_; the globals return to world_ before the base fixture takes itself down.
  void TearDown() override {
    text_.Index().DeleteAll();
    text_.DeleteAllVids();
    GlobalMap = &world_;
    GlobalSpriteCollector = &world_.Index();
    fonttest::FontTest::TearDown();
  }
  // Builds a font type of 8 by 10 and registers it in text_ under the given number, so a test can
  // fetch it again with GetVid or name it in a Font tag. The tests do not delete it; TearDown
  // clears the types.
  VID_FONT* TextFont(int number, uint32_t spriteType = 0, uint32_t property = 0) {
    VID head;
    head.Number = number;
    head.SpriteClass = B_TEXT;
    head.SpriteType = spriteType;
    head.SizeXYZ = VECTOR3(8.0f, 10.0f, 0.0f);
    head.Property = property;
    auto* f = new VID_FONT(head, "Courier");
    text_.SetVid(number, f);
    return f;
  }
  // Makes a text sprite and gives it a behaviour, then a source. The behaviour goes first because
  // its kind decides how the source is read: as plain text, a menu key, a file name or a script
  // variable.
  STEXT* Text(VID* type, const char* source, int behave, VECTOR3 at = VECTOR3(20.0f, 20.0f, 0.0f)) {
    auto* s = static_cast<STEXT*>(text_.CreateSprite(type, at, 0, nullptr));
    EXPECT_NE(s, nullptr);
    s->Action(ACT_SET_BEHAVE, behave, 0, 0);
    STRING src(source);
    // The handle stands for the local src, so it is used only while src and arg are alive.
    ACTION_ARG arg(&src);
    s->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
    return s;
  }

  TextWorld text_;
};

TEST_F(TextSpriteTest, MenuFrameStandsOnTheScreenAndLeavesTheMenu) {
  VID* menuType = text_.AddVid(30, [](VID& t) {
    t.SpriteClass = B_FRAME;
    t.SpriteType = U_MENU;
  });
  *text_.GetViewOrigin() = VECTOR2(1000, 2000);
  // The given place counts from the view origin: 1000 + 100 and 2000 + 50 give 1100 and 2050,
  // while the height 3 is kept.
  SPRITE* s = text_.CreateSprite(menuType, VECTOR3(100.0f, 50.0f, 3.0f), 0, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetCoor(), VECTOR3(1100.0f, 2050.0f, 3.0f));
  ASSERT_EQ(text_.menu.Count(), 1);
  EXPECT_EQ(text_.menu[0], s);
  // The frame is made current before it is deleted, so that the checks after the delete show both
  // the list and the current item being cleared.
  text_.menu.SetCurrentItem(s);
  EXPECT_EQ(text_.menu.GetSelectedVidNumber(), 30);
  delete s;
  EXPECT_EQ(text_.menu.Count(), 0);
  EXPECT_EQ(text_.menu.GetCurrentItem(), nullptr);
  EXPECT_EQ(text_.menu.GetSelectedVidNumber(), 0);

  // A frame of a plain type stays on the map and out of the menu.
  VID* plain = text_.AddVid(31, [](VID& t) { t.SpriteClass = B_FRAME; });
  // The view origin is still (1000, 2000) here, so an unchanged (100, 50) shows that it is not
  // added for this type.
  SPRITE* p = text_.CreateSprite(plain, VECTOR3(100.0f, 50.0f, 0.0f), 0, nullptr);
  EXPECT_EQ(p->GetCoor(), VECTOR3(100.0f, 50.0f, 0.0f));
  EXPECT_EQ(text_.menu.Count(), 0);
  delete p;
}

TEST_F(TextSpriteTest, MenuRemoveItemKeepsOtherCurrentItems) {
  VID* menuType = text_.AddVid(30, [](VID& t) {
    t.SpriteClass = B_FRAME;
    t.SpriteType = U_MENU;
  });
  SPRITE* a = text_.CreateSprite(menuType, VECTOR3(), 0, nullptr);
  SPRITE* b = text_.CreateSprite(menuType, VECTOR3(), 0, nullptr);
  text_.menu.SetCurrentItem(a);
  // RemoveItem answers 0 when it took the item out and 1 when the item was not listed. Deleting b
  // at the end therefore also covers a menu frame that has already left the list.
  EXPECT_EQ(text_.menu.RemoveItem(b), 0);
  EXPECT_EQ(text_.menu.GetCurrentItem(), a);
  EXPECT_EQ(text_.menu.RemoveItem(b), 1) << "no longer listed";
  EXPECT_EQ(text_.menu.GetFlags(), 0);
  delete a;
  delete b;
}

TEST_F(TextSpriteTest, FrameLeavesItsBirthAnimationOnStep) {
  VID* t = text_.AddVid(30, [](VID& v) { v.SpriteClass = B_FRAME; });
  auto* f = static_cast<FRAME*>(text_.CreateSprite(t, VECTOR3(), 0, nullptr));
  // The animation is set directly so that the step starts from birth, whatever state the sprite
  // was created in.
  f->animation = ANI_BIRTH;
  EXPECT_EQ(f->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0), 0);
  EXPECT_EQ(f->GetAnimation(), ANI_STAND);
  delete f;
}

// One action code both sets and asks. A value from 0 up sets the visible length, cut to the length
// of the text (1000 becomes 10); -1 changes nothing and answers whether the whole text is shown: 0
// at 4 of 10, 1 at 10 of 10.
TEST_F(TextSpriteTest, TypedLengthIsClampedAndAsked) {
  STEXT* s = Text(TextFont(2), "0123456789", 0);
  EXPECT_EQ(s->Action(STEXT::ACT_TYPED, 4, 0, 0), 0);
  EXPECT_EQ(s->GetVisibleLength(), 4);
  EXPECT_EQ(s->Action(STEXT::ACT_TYPED, -1, 0, 0), 0);
  EXPECT_EQ(s->Action(STEXT::ACT_TYPED, 1000, 0, 0), 0);
  EXPECT_EQ(s->GetVisibleLength(), 10);
  EXPECT_EQ(s->Action(STEXT::ACT_TYPED, -1, 0, 0), 1);
}

TEST_F(TextSpriteTest, TypewriterPassesSpacesAndPausesAtLineFeeds) {
  // Ten characters: blanks at indices 2, 3 and 6, the line feed at 7. The visible length goes 2,
  // 5, 6, 8, 9, 10 through the steps below.
  STEXT* s = Text(TextFont(2), "ab  cd \nef", 0);
  s->Action(STEXT::ACT_TYPED, 2, 0, 0);
  // Set by hand so that the step can be seen to clear it when a new character appears.
  s->flags |= SF_SOUNDPLAYED;
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  EXPECT_EQ(s->GetVisibleLength(), 5) << "both spaces and the c";
  EXPECT_EQ(s->GetAnimation(), 1);
  EXPECT_EQ(s->flags & SF_SOUNDPLAYED, 0u);
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  EXPECT_EQ(s->GetVisibleLength(), 6);
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  // The space, then the line feed is met: stop before it and wait.
  EXPECT_EQ(s->GetVisibleLength(), 8);
  EXPECT_EQ(s->GetTimer(), STEXT::kTypewriterPauseMs);
  EXPECT_EQ(s->GetAnimation(), 2);
  // While the timer is not zero a step leaves the length alone. The test sets it to zero itself
  // instead of waiting for the pause to pass.
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  EXPECT_EQ(s->GetVisibleLength(), 8) << "the timer holds it";
  s->SetTimer(0);
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  EXPECT_EQ(s->GetVisibleLength(), 9);
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  EXPECT_EQ(s->GetVisibleLength(), 10);
  // The length is already 10, so this extra step has nothing to type and only ends the typing
  // animation.
  s->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  EXPECT_EQ(s->GetAnimation(), ANI_STAND) << "done: back to idle";
}

TEST_F(TextSpriteTest, SourcesByKind) {
  text_.menuTexts["greet"] = "Hello";
  // The value "greet" is itself a menu key. This lets the script kinds be told apart: KIND_SCRIPT
  // shows "greet" as it is, while KIND_SCRIPT_MENU looks it up once more and shows "Hello".
  text_.scriptStrings["who"] = "greet";
  text_.scriptStrings["file"] = "texts/note.txt";
  dir_.Write("texts/note.txt", "line one\nline two");
  VID_FONT* f = TextFont(2);
  const struct {
    int kind;
    const char* source;
    const char* text;
  } cases[] = {{STEXT::KIND_SOURCE, "plain", "plain"},     {STEXT::KIND_MENU_TEXT, "greet", "Hello"},
               {STEXT::KIND_MENU_TEXT, "nokey", "nokey"},  {STEXT::KIND_FILE, "texts/note.txt", "line one\nline two"},
               {STEXT::KIND_SCRIPT, "who", "greet"},       {STEXT::KIND_SCRIPT_FILE, "file", "line one\nline two"},
               {STEXT::KIND_SCRIPT_MENU, "who", "Hello"},  {STEXT::KIND_SCRIPT_LIVE, "who", "greet"},
               {STEXT::KIND_SCRIPT_ALT, "who", "greet"}};
  for (const auto& c : cases) {
    STEXT* s = Text(f, c.source, c.kind);
    EXPECT_EQ(std::string(s->GetText().c_str()), c.text) << c.kind;
    // Without ACT_TYPED a new text is shown in full, so the typewriter has to be started on
    // purpose.
    EXPECT_EQ(s->GetVisibleLength(), s->GetText().Length());
    delete s;
  }
  // Kind 0x60 fetches the string again at every draw.
  STEXT* live = Text(f, "who", STEXT::KIND_SCRIPT_LIVE);
  // Changed after the sprite took its source, so only a fetch made during Draw can bring the new
  // value. The second line moves the last line to 1, which shows that the layout is redone too.
  text_.scriptStrings["who"] = "changed\ntwice";
  Begin();
  live->Draw();
  End();
  EXPECT_EQ(std::string(live->GetText().c_str()), "changed\ntwice");
  EXPECT_EQ(live->GetLastLine(), 1);
  delete live;
}

TEST_F(TextSpriteTest, FilesOutsideTheDataTreeAreRefused) {
  VID_FONT* f = TextFont(2);
  // An absolute path, a path that climbs at once, and one that goes down one folder and then up
  // two, which ends above the start although it begins inside.
  for (const char* name : {"/etc/passwd", "../outside.txt", "texts/../../outside.txt"}) {
    STEXT* s = Text(f, name, STEXT::KIND_FILE);
    EXPECT_TRUE(s->GetText().IsEmpty()) << name;
    STRING file(name);
    ACTION_ARG arg(&file);
    // The same name is tried through the second way in, the load action, which has to refuse it as
    // the file kind does.
    s->Action(STEXT::ACT_LOAD_TEXT_FILE, arg.Handle(), 0, 0);
    EXPECT_TRUE(s->GetText().IsEmpty()) << name;
    delete s;
  }
  EXPECT_TRUE(log_.Contains("text file outside the data tree: /etc/passwd")) << log_.Text();
}

TEST_F(TextSpriteTest, TextFromAFileIsLaidOutAgain) {
  dir_.Write("long.txt", "1\n2\n3\n4\n5\n6");
  STEXT* s = Text(TextFont(2), "one line", 0);
  EXPECT_EQ(s->GetLastLine(), 0);
  STRING name("long.txt");
  ACTION_ARG arg(&name);
  EXPECT_EQ(s->Action(STEXT::ACT_LOAD_TEXT_FILE, arg.Handle(), 0, 0), 0);
  // Six digits and five line feeds make 11 characters; the lines count from zero, so six lines
  // give a last line of 5 and six offsets.
  EXPECT_EQ(s->GetVisibleLength(), 11);
  EXPECT_EQ(s->GetLastLine(), 5);
  EXPECT_EQ(s->GetLineOffsets().Count(), 6);
  // Nothing is compared here: the draw only has to get through the new layout, which is longer
  // than the one the sprite began with.
  Begin();
  s->Draw();
  End();
  EXPECT_EQ(s->Action(STEXT::ACT_SET_LINES, 2, 3, 0), 0);
  EXPECT_EQ(s->GetFirstLine(), 2);
  EXPECT_EQ(s->GetLastLine(), 3);
}

TEST_F(TextSpriteTest, HandlesAnswerWithSourceAndText) {
  text_.menuTexts["k"] = "shown";
  STEXT* s = Text(TextFont(2), "k", STEXT::KIND_MENU_TEXT);
  EXPECT_EQ(*ACTION_ARG::Text(s->Action(STEXT::ACT_GET_SOURCE, 0, 0, 0)), STRING("k"));
  EXPECT_EQ(*ACTION_ARG::Text(s->Action(STEXT::ACT_GET_TEXT, 0, 0, 0)), STRING("shown"));
  // Taken while the sprite lives and resolved after it is gone, so the handle has to be checked
  // when it is used, not only when it is given out.
  const int32_t stale = s->Action(STEXT::ACT_GET_TEXT, 0, 0, 0);
  delete s;
  EXPECT_EQ(ACTION_ARG::Text(stale), nullptr) << "a deleted sprite's handle resolves to nothing";
  EXPECT_EQ(ACTION_ARG::Stream(stale), nullptr);
  EXPECT_EQ(ACTION_ARG::Text(12345), nullptr);
}

TEST_F(TextSpriteTest, SaveAndLoadCarryTheSource) {
  text_.menuTexts["k"] = "shown";
  STEXT* s = Text(TextFont(2), "k", STEXT::KIND_MENU_TEXT | STEXT::TEXT_CENTRE);
  gwtest::ByteStream out;
  {
    ACTION_ARG arg(&out);
    EXPECT_EQ(s->Action(STEXT::ACT_SAVE_DATA, arg.Handle(), 0, 0), 0);
  }
  ASSERT_GE(out.bytes.size(), 2u);
  EXPECT_EQ(out.bytes.back(), 0) << "the source ends with its zero";
  // A second sprite of the same type, made without a source or behaviour, so what is compared
  // below has come in through ACT_LOAD_DATA.
  STEXT* t = static_cast<STEXT*>(text_.CreateSprite(s->GetVid(), VECTOR3(), 0, nullptr));
  gwtest::ByteStream in(out.bytes);
  {
    ACTION_ARG arg(&in);
    EXPECT_EQ(t->Action(STEXT::ACT_LOAD_DATA, arg.Handle(), 19, 0), 0);
  }
  EXPECT_EQ(t->GetSource(), STRING("k"));
  EXPECT_EQ(t->GetBehave(), s->GetBehave());
  EXPECT_EQ(t->GetText(), STRING("shown"));
  // A handle that names no stream is refused.
  EXPECT_EQ(t->Action(STEXT::ACT_SAVE_DATA, 777, 0, 0), 0);
  EXPECT_TRUE(log_.Contains("stream in STEXT::Action"));
  delete s;
  delete t;
}

// ---- drawing ---------------------------------------------------------------------------

TEST_F(TextSpriteTest, MissingMenuEntryShowsARedMarker) {
  text_.menuTexts["found"] = "Hi";
  STEXT* missing = Text(TextFont(2), "nokey", STEXT::KIND_MENU_TEXT, VECTOR3(20.0f, 30.0f, 0.0f));
  Begin();
  missing->Draw();
  // Span gives the first and last matching column; with no match they stay at 1 << 30 and -1. So a
  // first below 1 << 30 means the colour is present, and a second of -1 means it is absent.
  EXPECT_LT(Span(IsRed).first, 1 << 30) << "a red [s]";
  EXPECT_EQ(Span(IsGreen).second, -1);
  End();
  STEXT* found = Text(text_.GetVid(2), "found", STEXT::KIND_MENU_TEXT, VECTOR3(20.0f, 30.0f, 0.0f));
  found->SetGamma(GAMMA(0, 0, 255));  // blue text, so the marker's green stands out
  Begin();
  found->Draw();
  EXPECT_EQ(Span(IsRed).second, -1);
  EXPECT_LT(Span(IsGreen).first, 1 << 30) << "a green [s]";
  End();
}

TEST_F(TextSpriteTest, EmptyFontTextShowsTheSample) {
  STEXT* s = Text(TextFont(2), "", 0, VECTOR3(40.0f, 30.0f, 0.0f));
  Begin();
  s->Draw();
  const auto lit = Span(IsLit);
  End();
  EXPECT_GE(lit.first, 40);
  VID_FONT* f = static_cast<VID_FONT*>(text_.GetVid(2));
  EXPECT_LE(lit.second, 40 + Width(f, "abcABC"));
  // The right edge lies beyond the width of "abcAB" and within that of "abcABC", so the last
  // letter of the sample is drawn too.
  EXPECT_GT(lit.second, 40 + Width(f, "abcAB"));
}

// Lines and tab stops a script sets to the top of int lay out and draw:
// the places wrap as 32-bit numbers, and every line up to the last one set
// is drawn.
TEST_F(TextSpriteTest, LinesAndTabStopsAtTheTopOfInt) {
  VID_FONT* f = TextFont(2);
  ASSERT_GT(f->FrameWidth, 0);
  // The tab stop lands within a cell of the largest int; the word after it
  // goes past it.
  const int cells = INT32_MAX / f->FrameWidth;
  const std::string text = "one\ntwo\n<Align=" + std::to_string(cells) + ">Wood";
  STEXT* s = Text(f, text.c_str(), 0, VECTOR3(40.0f, 30.0f, 0.0f));
  // The sum is done in uint32_t because signed overflow is undefined. Converted back it is
  // negative, so the max below picks the widest of the plain lines.
  const int wrapped = int(uint32_t(cells) * uint32_t(f->FrameWidth) + uint32_t(Width(f, "Wood")));
  EXPECT_EQ(s->GetTextSize().x, float(std::max({wrapped, Width(f, "one"), Width(f, "two")})));
  EXPECT_EQ(s->Action(STEXT::ACT_SET_LINES, 0, INT32_MAX, 0), 0);
  Begin();
  s->Draw();
  const auto lit = Span(IsLit);
  End();
  EXPECT_GE(lit.first, 40);
  EXPECT_LE(lit.second, 40 + std::max(Width(f, "one"), Width(f, "two")));
}

TEST_F(TextSpriteTest, TaggedTextWithBoxAndCursor) {
  VID_FONT* f = TextFont(2, U_MENU, P_Crush);
  VID_FONT* big = TextFont(3, U_MENU);
  big->Gamma = GAMMA(255, 200, 0);
  STEXT* s = Text(f, "Gold: <Color=0xFFD000>120<Color=0>\n<Align=2>Wood <Font=3>45", STEXT::TEXT_CURSOR,
                  VECTOR3(30.0f, 20.0f, 0.0f));
  s->SetGamma(GAMMA(0, 200, 255));
  // GameClock is global, so it is fixed before the draw, as the picture depends on it, and set
  // back to 0 at the end for the tests that follow.
  GameClock = 0x200;  // the cursor's half of its blink
  Begin();
  // A backdrop of bands, so that the box behind the text shows.
  for (int i = 0; i < 8; ++i)
    graph_->FillRect(VECTOR2(32 * i, 0), VECTOR2(32 * i + 32, kH), COLOR(60 + 20 * i, 90, 140 - 10 * i));
  s->Draw();
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("text_tagged_box_cursor", graph_->GetBackBuffer(), {3, 40}));
  End();
  GameClock = 0;
}

TEST_F(TextSpriteTest, GlyphPathWalksTagsEscapesAndTabs) {
  std::vector<GlyphType::Call> calls;
  auto* sheet = new GlyphType(&calls, 10, 12);
  text_.SetVid(5, sheet);
  auto* other = new GlyphType(&calls, 6, 8);
  text_.SetVid(65, other);  // 'A'
  auto* third = new GlyphType(&calls, 4, 4);
  text_.SetVid(7, third);

  // The literal is split after \x1b because 'A' and 'c' are hexadecimal digits and would otherwise
  // be read as part of the escape.
  STEXT* s = Text(sheet, "a\tb\x1b" "Ac\nd", 0, VECTOR3(100.0f, 50.0f, 0.0f));
  calls.clear();
  s->Draw();
  ASSERT_EQ(calls.size(), 4u);
  // a at the position; the tab moves 8 cells in all; ESC A switches to type 65.
  EXPECT_EQ(calls[0].x, 100.0f);
  EXPECT_EQ(calls[0].frame, 'a');
  // One glyph of 10 and a tab of 8 cells of 10 put b at 190. The c follows at 200: the escape
  // changes the type but not the place.
  EXPECT_EQ(calls[1].x, 100.0f + 10 + 8 * 10);
  EXPECT_EQ(calls[1].frame, 'b');
  EXPECT_EQ(calls[2].type, other);
  EXPECT_EQ(calls[2].frame, 'c');
  EXPECT_EQ(calls[2].x, 100.0f + 10 + 8 * 10 + 10 + 6 - 6);
  // The line feed goes down one glyph of the current type and back to the start.
  EXPECT_EQ(calls[3].y, 50.0f + 8);
  EXPECT_EQ(calls[3].x, 90.0f + 6);
  EXPECT_EQ(s->GetCoor(), VECTOR3(100.0f, 50.0f, 0.0f)) << "the sprite is put back";
  delete s;

  STEXT* tagged = Text(sheet, "<Font=7/>xy", 0, VECTOR3(100.0f, 50.0f, 0.0f));
  calls.clear();
  tagged->Draw();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].type, third);
  EXPECT_EQ(calls[0].frame, 'x');
  // A tag before the first glyph leaves the start at 100; the next glyph follows after the 4 units
  // of type 7.
  EXPECT_EQ(calls[0].x, 100.0f);
  EXPECT_EQ(calls[1].x, 104.0f);
  delete tagged;

  // The typed length limits the glyphs.
  STEXT* typed = Text(sheet, "abcdef", 0);
  typed->Action(STEXT::ACT_TYPED, 2, 0, 0);
  calls.clear();
  typed->Draw();
  EXPECT_EQ(calls.size(), 2u);
  delete typed;
}

TEST_F(TextSpriteTest, GlyphSheetPicture) {
  std::vector<GlyphType::Call> calls;
  auto* sheet = new GlyphType(&calls, 12, 14);
  text_.SetVid(5, sheet);
  text_.SetVid(6, new GlyphType(&calls, 8, 10));
  // The byte after the escape is the number of the type, here 6. No split is needed, as 's' is not
  // a hexadecimal digit.
  STEXT* s = Text(sheet, "GRID\twright\n\x1b\x06small\tend", 0, VECTOR3(12.0f, 12.0f, 0.0f));
  Begin();
  s->Draw();
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("text_glyph_sheet", graph_->GetBackBuffer()));
  End();
  delete s;
}

}  // namespace
