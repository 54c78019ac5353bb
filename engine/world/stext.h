// STEXT: the sprite of class B_TEXT, a frame that shows a text through a
// font sprite type (aligned, with an optional dark box, a blinking cursor,
// a typewriter and an editor marker) or through a glyph type that holds one
// view per character code. Its behave word chooses the alignment, the kind
// of text and the cursor.
#pragma once

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/world/action_arg.h"
#include "engine/world/frame.h"

class VID_FONT;

class STEXT : public FRAME {
 public:
  // Behave bits.
  static constexpr int TEXT_CENTRE = 0x1;
  static constexpr int TEXT_RIGHT = 0x2;
  static constexpr int TEXT_BOTTOM = 0x4;
  static constexpr int TEXT_MIDDLE = 0x8;
  static constexpr int TEXT_KIND_MASK = 0x70;
  static constexpr int TEXT_CURSOR = 0x100;
  // Text kinds: what the source names.
  enum TextKind : int {
    KIND_SOURCE = 0x00,         // the source itself
    KIND_MENU_TEXT = 0x10,      // the "menu" entry of the game's text ini
    KIND_FILE = 0x20,           // the contents of a file of the data tree
    KIND_SCRIPT = 0x30,         // a script string variable
    KIND_SCRIPT_FILE = 0x40,    // the file a script string names
    KIND_SCRIPT_MENU = 0x50,    // the "menu" entry a script string names
    KIND_SCRIPT_LIVE = 0x60,    // a script string, fetched at every draw
    KIND_SCRIPT_ALT = 0x70,     // as KIND_SCRIPT
  };
  // Action codes.
  static constexpr int ACT_SAVE_DATA = 80;
  static constexpr int ACT_LOAD_DATA = 81;
  static constexpr int ACT_SET_SOURCE = 120;
  static constexpr int ACT_GET_SOURCE = 121;
  static constexpr int ACT_TYPED = 122;
  static constexpr int ACT_LOAD_TEXT_FILE = 123;
  static constexpr int ACT_GET_TEXT = 124;
  static constexpr int ACT_SET_LINES = 125;
  static constexpr int ACT_TYPE_STEP = 130;
  static constexpr int kTypewriterPauseMs = 150;
  static constexpr int kBehaveInRecordVersion = 19;  // older records keep behave beside the source

  STEXT(VID* vid, VECTOR3 position, DIRECTION dir, SPRITE* parent);
  ~STEXT() override;

  int Action(int code, int var1, int var2, int var3) override;
  void Draw() override;

  // Measures the text with the type's font and the behave word's alignment.
  void Layout();
  VECTOR2 GetTextSize() const { return VECTOR2(float(width_), float(height_)); }
  const STRING& GetText() const { return text_; }
  const STRING& GetSource() const { return source_; }
  int GetVisibleLength() const { return visibleLength_; }
  int GetFirstLine() const { return firstLine_; }
  int GetLastLine() const { return lastLine_; }
  const LIST<int>& GetLineOffsets() const { return lineOffsets_; }

 private:
  int Kind() const { return behave & TEXT_KIND_MASK; }
  void SetSource(const STRING* source);
  void LoadTextFile(const STRING& name, STRING& into) const;
  void TypeStep();
  void DrawWithFont(VID_FONT* font, int dy);
  void DrawGlyphs(int dy);

  STRING text_;
  STRING source_;
  int32_t visibleLength_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t firstLine_ = 0;
  int32_t lastLine_ = 0;
  int32_t lineCount_ = 0;
  LIST<int> lineOffsets_;
  // The handles that codes 121 and 124 answer with.
  ACTION_ARG sourceHandle_{&source_};
  ACTION_ARG textHandle_{&text_};
};
