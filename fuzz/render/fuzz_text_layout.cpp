// Lays out and draws arbitrary texts (tags cut anywhere, any bytes) through
// font types, with line windows, typed lengths and the offset lists of other
// texts, and walks them through a text sprite's typewriter. The fonts are
// measuring fonts of a fixed advance that read every character they are
// given, so a run that reaches outside the text shows. Nothing may crash or
// read outside the text or the offsets.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/map/map.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/stext.h"
#include "engine/world/vid_font.h"

namespace {

// Every character is `advance` wide and the line `height` high.
class MeasuringFont : public ID3DXFont {
 public:
  MeasuringFont(int advance, int height) : advance_(advance), height_(height) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    *device = nullptr;
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetLogFont(LOGFONTA* font) override {
    *font = LOGFONTA{};
    return D3D_OK;
  }
  INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR) override {
    int n = 0;
    unsigned sum = 0;
    while (count < 0 ? text[n] != 0 : n < count) sum += uint8_t(text[n++]);
    touched_ += sum;
    if (format & DT_CALCRECT) {
      rect->right = rect->left + n * advance_;
      rect->bottom = rect->top + height_;
    }
    return height_;
  }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

 private:
  int advance_, height_;
  ULONG refs_ = 1;
  unsigned touched_ = 0;
};

struct Setup {
  VID_FONT* font = nullptr;
  STEXT* sprite = nullptr;
};

VID_FONT* AddFont(MAP& map, int number, int advance, int height) {
  VID head;
  head.Number = number;
  head.SpriteClass = B_TEXT;
  auto* f = new VID_FONT(head, "Courier", new MeasuringFont(advance, height));
  map.SetVid(number, f);
  return f;
}

Setup& Once() {
  static Setup s = [] {
    Setup made;
    auto* map = new MAP;
    GlobalMap = map;
    GlobalSpriteCollector = new SPRITE_COLLECTOR(map->GetSize());
    made.font = AddFont(*map, 2, 7, 12);
    AddFont(*map, 3, 11, 18);
    made.sprite = new STEXT(made.font, VECTOR3(10.0f, 10.0f, 0.0f), 0, nullptr);
    return made;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = Once();
  if (size < 4) return 0;
  const int flags = data[0], firstLine = int8_t(data[1]), lastLine = int8_t(data[2]);
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  const STRING text(bytes.c_str());
  const int length = int(data[3]) * text.Length() / 255;

  int width = 0, height = 0, lines = 0;
  LIST<int> offsets, other;
  s.font->CalcText(text, width, height, lines, offsets, flags);
  // The offsets of a shorter text: lines past its list take no offset.
  s.font->CalcText(STRING(bytes.substr(0, bytes.size() / 3).c_str()), width, height, lines, other, flags);
  s.font->DrawText(int(int8_t(data[0])) * 4, 5, text, length, firstLine, lastLine, COLOR(0u), offsets);
  s.font->DrawText(-30, 5, text, text.Length(), 0, 100, COLOR(0xFF00FFu), other);
  s.font->DrawText(0, 0, text, text.Length() + 50, 0, 1000, COLOR(0u), LIST<int>());

  // The text sprite: a source of this text, its typewriter to the end.
  s.sprite->SetBehave(flags & 0x10F);
  STRING source(text);
  ACTION_ARG arg(&source);
  s.sprite->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
  s.sprite->Action(STEXT::ACT_TYPED, 0, 0, 0);
  for (int i = 0; i <= text.Length() && s.sprite->Action(STEXT::ACT_TYPED, -1, 0, 0) == 0; ++i) {
    s.sprite->SetTimer(0);
    s.sprite->Action(STEXT::ACT_TYPE_STEP, 0, 0, 0);
  }
  return 0;
}
