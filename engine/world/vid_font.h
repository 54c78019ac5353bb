// VID_FONT: the sprite type of a font. It wraps one device font made from a
// face name and a point size, and lays out and draws texts with inline tags
// for tab stops ("<Align=N>"), fonts ("<Font=N>") and colours ("<Color=N>").
// Text sprites and the loading screen draw through it; its own sprites show
// a sample.
#pragma once

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/render/color.h"
#include "engine/world/vid.h"
#include "platform/gfx/d3dx9.h"

class VID_FONT : public VID {
 public:
  // CalcText's alignment flags (a text sprite's behave word); the vertical
  // ones only matter to the caller.
  static constexpr int ALIGN_CENTRE = 0x1;
  static constexpr int ALIGN_RIGHT = 0x2;
  static constexpr int ALIGN_BOTTOM = 0x4;
  static constexpr int ALIGN_MIDDLE = 0x8;
  static constexpr uint16_t FORMAT_FONT = 0x4000;
  static constexpr int kFaceNameMax = LF_FACESIZE - 1;

  // Takes the head's values and makes the font of the face name.
  VID_FONT(const VID& head, const STRING& faceName);
  // The same with a font made elsewhere, which the type then owns (a
  // measuring font of a fuzz target or a tool without a device).
  VID_FONT(const VID& head, const STRING& faceName, ID3DXFont* font);
  ~VID_FONT() override;

  VID* Clone() override;
  // The sample text "abcABC" at the sprite.
  void Draw(SPRITE* sprite) override;
  void ReleaseDeviceObjects() override;
  void RestoreDeviceObjects() override;
  bool Load(RESOURCE& file) override;
  void ChooseLayer() override { Layer = 9; }

  // Measures a text: its widest line, its height, its lines and per line the
  // x shift of the alignment. A type without a font reports and leaves the
  // outputs as they were.
  void CalcText(const STRING& text, int& width, int& height, int& lineCount, LIST<int>& lineOffsets, int flags);
  // Draws the first `length` characters of a text measured by CalcText with
  // its top-left at (x, y), the lines firstLine to lastLine + 1.
  void DrawText(int x, int y, const STRING& text, int length, int firstLine, int lastLine, COLOR colour,
                const LIST<int>& lineOffsets);

  ID3DXFont* GetFont() const { return font_; }
  bool IsBoldFont() const { return IsBlur(); }
  bool IsItalicFont() const { return Property & P_RandZSpeed; }
  bool IsTextAligned() const { return IsCrush(); }

 private:
  VID_FONT() = default;
  void TakeHead(const STRING& faceName);
  void MakeFont();
  void MeasureX();

  ID3DXFont* font_ = nullptr;
};

// The font type of a number when it has a font, else null.
VID_FONT* GetUsableFont(int number);
