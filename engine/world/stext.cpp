/*
 * Turns a source string into text and draws it at the sprite's place. SetSource resolves the
 * source into text_ by the kind bits of behave, Layout measures it, and Draw passes it to a font
 * or walks it through a glyph type. Layout also shows the whole text and every line again, so a
 * typed length or a line range has to be set after the text or behave changes. TypeStep then
 * lengthens the visible part step by step.
 */
#include "engine/world/stext.h"

#include <cstdlib>
#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/render/graph.h"
#include "engine/world/vid_font.h"
#include "engine/world/world_host.h"
#include "platform/base/paths.h"

namespace {

constexpr char kMenuSection[] = "menu";
constexpr char kFontTag[] = "<Font=";
// The characters of kFontTag without the closing zero: strncmp compares this many, and atoi starts
// reading the type number right after them.
constexpr int kFontTagLength = 6;
constexpr int kGlyphTypeViews = 126;  // a glyph type has a view per character code
constexpr int kTabCells = 7;
constexpr char kEscape = 27;
constexpr int ANI_TYPING = 1;
constexpr int ANI_LINE_PAUSE = 2;
constexpr uint32_t kCursorBlinkBit = 0x200;
constexpr int kBoxAlpha = 128;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

STRING ScriptString(const STRING& name) { return GlobalWorld ? GlobalWorld->GetScriptString(name) : STRING(); }

STRING MenuText(const STRING& key) {
  return GlobalWorld ? GlobalWorld->GetGameText(kMenuSection, key, key) : key;
}

}  // namespace

STEXT::STEXT(VID* vid, VECTOR3 position, DIRECTION dir, SPRITE* parent) : FRAME(vid, position, dir, parent) {}

STEXT::~STEXT() { lineOffsets_.Clear(); }

// A file that map data or a script names is read only from the data tree.
void STEXT::LoadTextFile(const STRING& name, STRING& into) const {
  // An empty name skips the check and reaches LoadFile without an error. A refused name leaves the
  // text empty.
  if (!name.IsEmpty() && !plat::IsContainedPath(name.c_str())) {
    Error(ERR_OPEN, (STRING("text file outside the data tree: ") + name).c_str(), 0);
    into = STRING();
    return;
  }
  into.LoadFile(name.c_str());
}

// A null source counts as an empty one. The kind is read here, so a later ACT_SET_BEHAVE lays out
// the existing text again but does not resolve the source anew.
void STEXT::SetSource(const STRING* source) {
  source_ = source ? *source : STRING();
  switch (Kind()) {
    case KIND_SOURCE:
      text_ = source_;
      break;
    case KIND_MENU_TEXT:
      text_ = MenuText(source_);
      break;
    case KIND_FILE:
      LoadTextFile(source_, text_);
      break;
    case KIND_SCRIPT_FILE:
      LoadTextFile(ScriptString(source_), text_);
      break;
    case KIND_SCRIPT_MENU:
      text_ = MenuText(ScriptString(source_));
      break;
    default:  // the three script-string kinds
      text_ = ScriptString(source_);
      break;
  }
  Layout();
}

void STEXT::Layout() {
  if (vid->IsFont()) {
    auto* font = static_cast<VID_FONT*>(vid);
    // A type whose font was not made reports and keeps the old measures.
    font->CalcText(text_, width_, height_, lineCount_, lineOffsets_, behave);
  }
  // Drops any typed length and line range. The last line is inclusive: three lines give 0 to 2.
  visibleLength_ = text_.Length();
  firstLine_ = 0;
  lastLine_ = lineCount_ - 1;
}

int STEXT::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_SAVE_DATA: {
      STREAM* s = ACTION_ARG::Stream(var1);
      if (!s) break;
      // Same order as ACT_LOAD_DATA reads. The text itself is not written, since loading rebuilds
      // it from the source.
      SaveExData(*s);
      source_.Write(*s);
      return 0;
    }
    case ACT_LOAD_DATA: {
      STREAM* s = ACTION_ARG::Stream(var1);
      if (!s) break;
      LoadExData(*s, var2, var3);
      // var2 is the record's version. In older records behave stands before the source, so it is
      // read first; it must also be set before SetSource, which picks the kind from it.
      if (var2 < kBehaveInRecordVersion) {
        int32_t b = 0;
        if (s->ReadInt32(b)) behave = b;
      }
      STRING source;
      source.ReadLine(*s);
      SetSource(&source);
      return 0;
    }
    case ACT_SET_BEHAVE:
      behave = var1;
      Layout();
      return 0;
    case ACT_SET_SOURCE:
      SetSource(ACTION_ARG::Text(var1));
      return 0;
    case ACT_GET_SOURCE:
      return sourceHandle_.Handle();
    case ACT_TYPED:
      // A negative var1 only asks whether all is shown. Otherwise the length is capped: 25 for a
      // text of 10 characters stores 10.
      if (var1 < 0) return visibleLength_ >= text_.Length() ? 1 : 0;
      visibleLength_ = var1 < text_.Length() ? var1 : text_.Length();
      return 0;
    case ACT_LOAD_TEXT_FILE: {
      const STRING* name = ACTION_ARG::Text(var1);
      // source_ stays as it was, so a save still writes the old source, not this file name.
      LoadTextFile(name ? *name : STRING(), text_);
      // The new text may have more lines than the old measures: lay it out.
      Layout();
      return 0;
    }
    case ACT_GET_TEXT:
      return textHandle_.Handle();
    case ACT_SET_LINES:
      firstLine_ = var1;
      lastLine_ = var2;
      return 0;
    case ACT_TYPE_STEP:
      TypeStep();
      return 0;
    default:
      return FRAME::Action(code, var1, var2, var3);
  }
  // A stream handle that resolves to nothing.
  Error(ERR_INVALID, "stream in STEXT::Action", code);
  return 0;
}

// One step shows the next word: it passes the white space after the
// visible part and the character after it, and stops short of a line feed
// to pause there.
void STEXT::TypeStep() {
  // While the timer of a line pause runs, steps do nothing.
  if (text_.IsEmpty() || timer != 0) return;
  const int length = int16_t(text_.Length());
  int n = visibleLength_;
  if (n >= length) {
    if (animation != ANI_STAND) ChangeAnimation(ANI_STAND);
    return;
  }
  const char* s = text_.c_str();
  bool lineBreak = false;
  // From 0, "Hi you" grows to 1, 2, 4, 5 and 6: the blank and the y come in one step.
  for (;;) {
    const char c = s[n++];
    if (!IsWhiteSpace(c) || n >= length) break;
    if (s[n] == '\n') lineBreak = true;
  }
  if (lineBreak) {
    // The loop has already passed the character after the white space. In "a\r\nbc" from 1 it ends
    // at 4, and stepping back to 3 keeps the b hidden until the pause is over.
    if (n < length) n -= 1;
    visibleLength_ = n;
    timer = kTypewriterPauseMs;
    ChangeAnimation(ANI_LINE_PAUSE);
    return;
  }
  visibleLength_ = n;
  ChangeAnimation(ANI_TYPING);
  flags &= ~SF_SOUNDPLAYED;
}

void STEXT::Draw() {
  if (!vid || vid == &EmptyVid) {
    if (GlobalGraph) GlobalGraph->DrawStringAt(GetScreenPosition(), text_, COLOR_WHITE);
    return;
  }
  if (Kind() == KIND_SCRIPT_LIVE) {
    // Must come before dy, which needs the new height.
    text_ = ScriptString(source_);
    Layout();
  }
  // With a height of 40 the text moves up 20 for middle and 40 for bottom; middle wins if both
  // bits are set.
  const int dy = (behave & TEXT_MIDDLE) ? -height_ / 2 : (behave & TEXT_BOTTOM) ? -height_ : 0;
  if (vid->IsFont())
    DrawWithFont(static_cast<VID_FONT*>(vid), dy);
  else if (vid->NoDir > kGlyphTypeViews && !text_.IsEmpty())
    DrawGlyphs(dy);
}

// Paints in layers: box, cursor, text, then the marker on top.
void STEXT::DrawWithFont(VID_FONT* font, int dy) {
  GRAPH* g = GlobalGraph;
  const COLOR colour(GetGamma().GetAddWord());
  const VECTOR2 p = !GlobalWorld                   ? coor.Project()
                    : vid->TestSpriteType(U_MENU) ? GlobalWorld->MapToScreen3(coor)
                                                  : GlobalWorld->MapToScreenScaled3(coor);
  const bool centre = behave & TEXT_CENTRE, right = behave & TEXT_RIGHT;
  const float w = float(width_), h = float(height_), top = float(dy);
  if (g && font->IsTextAligned()) {
    // A width of 100 starts at -50 centred, -100 right-aligned and 0 otherwise; the box then
    // reaches 4 further on both sides.
    const float bx = centre ? float(-width_ / 2) : right ? -w : 0.0f;
    const VECTOR2 a = p + VECTOR2(bx - 4, top);
    g->FillRect(a, a + VECTOR2(w + 8, h), COLOR(kBoxAlpha, 0, 0, 0));
  }
  if (g && (behave & TEXT_CURSOR) && (uint32_t(GameClock) & kCursorBlinkBit)) {
    const uint32_t rgb = colour.GetARGB() & 0x00FFFFFFu;
    // A black colour word gives a white cursor, any other its own colour made opaque.
    const COLOR cursor(rgb ? rgb | 0xFF000000u : 0xFFFFFFFFu);
    const float cx = centre ? float(width_ / 2) : right ? 0.0f : w;
    const VECTOR2 end = p + VECTOR2(float(font->FrameWidth), top) + VECTOR2(cx, h);
    // A frame of 8 by 16 gives a bar 7 wide and 3 high, from 1 to 8 past the text's right end, at
    // its bottom edge.
    g->FillRect(end - VECTOR2(float(font->FrameWidth - 1), float(font->FrameHeight / 8 + 1)), end, cursor);
  }
  if (!text_.IsEmpty())
    font->DrawText(TruncToInt(p.x), TruncToInt(p.y + top), text_, visibleLength_, firstLine_, lastLine_, colour,
                   lineOffsets_);
  if (g && (Kind() == KIND_MENU_TEXT || Kind() == KIND_FILE)) {
    const float mx = centre ? float(width_ / 2) : right ? 0.0f : w;
    const VECTOR2 at = p + VECTOR2(-4.0f, top - 8) + VECTOR2(mx, h);
    // MenuText without a world returns the key itself, so text equal to its source counts as
    // missing.
    const bool missing = Kind() == KIND_MENU_TEXT ? text_ == source_ : text_.IsEmpty();
    g->DrawTextAtPoint(at, Kind() == KIND_MENU_TEXT ? "[s]" : "[f]", missing ? COLOR_RED : COLOR_GREEN);
  }
  if (text_.IsEmpty()) vid->Draw(this);
}

// Character by character through the glyph type, which draws the sprite's
// current frame: the sprite is moved to each place and put back afterwards.
void STEXT::DrawGlyphs(int dy) {
  const VECTOR3 saved = coor;
  const int savedFrame = frame;
  VID* glyph = vid;
  coor.y += float(dy);
  // One cell left of the start, because the advance at the loop's end also runs after a line
  // break: from 100 with cells 8 wide, 92 becomes 100 again.
  const float lineStart = float(TruncToInt(coor.x - glyph->SizeXYZ.x));
  float x = coor.x, y = coor.y;
  const char* s = text_.c_str();
  const int length = visibleLength_ < text_.Length() ? visibleLength_ : text_.Length();
  const bool fontTag = std::strncmp(s, kFontTag, kFontTagLength) == 0;
  for (int i = 0; i < length; ++i) {
    // Unsigned, so codes from 128 up pass the test against 31 and give a frame that is not
    // negative.
    const uint8_t c = uint8_t(s[i]);
    if (c == '\n') {
      y += glyph->SizeXYZ.y;
      x = lineStart;
    } else if (c == '\r') {
      x = lineStart;
    } else if (c == '\t') {
      // With the common advance a tab takes 8 cells.
      x += kTabCells * glyph->SizeXYZ.x;
    } else if (c == '<' && fontTag) {
      if (GlobalWorld) glyph = GlobalWorld->GetVid(std::atoi(s + kFontTagLength));
      // Cancels the common advance, so a type change takes no room.
      x -= glyph->SizeXYZ.x;
      const char* end = std::strstr(s, "/>");
      // For "<Font=12/>Hi" i becomes 9, the closing bracket, and the loop goes on at H. Without an
      // end mark the rest is skipped.
      i += end ? int(end - s) + 1 : text_.Length();
    } else if (c == kEscape && i + 1 < length && GlobalWorld && GlobalWorld->IsVidLoaded(uint8_t(s[i + 1]))) {
      // The byte after the escape is a type number and is not drawn.
      ++i;
      glyph = GlobalWorld->GetVid(uint8_t(s[i]));
      x -= glyph->SizeXYZ.x;
    } else if (c > 31) {
      coor.x = x;
      coor.y = y;
      frame = c;
      glyph->Draw(this);
    }
    x += glyph->SizeXYZ.x;
  }
  coor = saved;
  frame = savedFrame;
}
