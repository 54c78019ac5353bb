#include "platform/win/cursor.h"

#include <algorithm>
#include <memory>

#include "platform/base/paths.h"
#include "platform/win/backend.h"
#include "platform/win/image_files.h"
#include "platform/win/window_impl.h"

namespace plat {

using namespace win;

namespace {

struct Slot {
  uint16_t generation = 0;
  bool used = false;
  CursorShape shape;
};

struct CursorState {
  std::vector<Slot> slots;
  HCURSOR current = nullptr;
  int showCount = 0;
  POINT pos;
};

CursorState& C() {
  static auto* s = new CursorState();
  return *s;
}

HCURSOR Add(CursorShape shape) {
  auto& slots = C().slots;
  size_t i = 0;
  while (i < slots.size() && slots[i].used) ++i;
  if (i == slots.size()) {
    if (i >= 0xFFFF) return nullptr;
    slots.emplace_back();
  }
  uint16_t gen = static_cast<uint16_t>(slots[i].generation + 1);
  if (gen == 0) gen = 1;
  slots[i].generation = gen;
  slots[i].used = true;
  slots[i].shape = std::move(shape);
  return reinterpret_cast<HCURSOR>((static_cast<uintptr_t>(gen) << 16) | (i + 1));
}

Slot* Lookup(HCURSOR h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || v > 0xFFFFFFFFu) return nullptr;
  size_t i = v & 0xFFFF;
  auto& slots = C().slots;
  if (i == 0 || i > slots.size()) return nullptr;
  Slot& s = slots[i - 1];
  if (!s.used || s.generation != static_cast<uint16_t>(v >> 16)) return nullptr;
  return &s;
}

uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

// A ".cur" or ".ico" file: the first image of its directory.
bool ReadIconFile(std::string_view b, CursorImage* out, std::string* error) {
  if (b.size() < 6 + 16) return Fail(error, "truncated cursor file");
  uint16_t type = U16(b, 2);
  uint16_t count = U16(b, 4);
  if (U16(b, 0) != 0 || (type != 1 && type != 2) || count == 0) return Fail(error, "not a cursor file");
  if (6 + static_cast<size_t>(count) * 16 > b.size()) return Fail(error, "truncated cursor directory");
  uint32_t size = U32(b, 6 + 8);
  uint32_t offset = U32(b, 6 + 12);
  if (offset > b.size() || size > b.size() - offset) return Fail(error, "cursor image out of the file");
  std::string_view dib = b.substr(offset, size);
  if (dib.size() >= 4 && dib.substr(0, 4) == "\x89PNG") return Fail(error, "compressed cursor images are not supported");
  Image img;
  if (!ReadIconDib(dib, &img, error)) return false;
  out->width = img.width;
  out->height = img.height;
  out->pixels = std::move(img.pixels);
  if (type == 2) {
    out->hotX = std::min<int>(U16(b, 6 + 4), img.width - 1);
    out->hotY = std::min<int>(U16(b, 6 + 6), img.height - 1);
  } else {
    out->hotX = img.width / 2;
    out->hotY = img.height / 2;
  }
  return true;
}

bool ReadAni(std::string_view b, CursorShape* out, std::string* error) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "ACON") return Fail(error, "not an animated cursor");
  size_t end = std::min<size_t>(b.size(), static_cast<size_t>(U32(b, 4)) + 8);
  uint32_t steps = 0, frames = 0, rate = 10;
  bool haveHeader = false;
  std::vector<uint32_t> rates, seq;
  size_t at = 12;
  while (at + 8 <= end) {
    std::string_view id = b.substr(at, 4);
    uint32_t size = U32(b, at + 4);
    size_t body = at + 8;
    if (size > end - body) return Fail(error, "chunk runs past the file");
    std::string_view chunk = b.substr(body, size);
    if (id == "anih") {
      if (size < 36) return Fail(error, "short animation header");
      frames = U32(chunk, 4);
      steps = U32(chunk, 8);
      rate = U32(chunk, 28);
      haveHeader = true;
      if (frames == 0 || frames > 4096 || steps > 65536) return Fail(error, "bad frame or step count");
    } else if (id == "rate" || id == "seq ") {
      if (!haveHeader || size < steps * 4ull) return Fail(error, "short rate or sequence table");
      auto& v = id == "rate" ? rates : seq;
      for (uint32_t i = 0; i < steps; ++i) v.push_back(U32(chunk, i * 4));
    } else if (id == "LIST" && size >= 4 && chunk.substr(0, 4) == "fram") {
      size_t f = 4;
      while (f + 8 <= chunk.size()) {
        uint32_t isize = U32(chunk, f + 4);
        if (isize > chunk.size() - (f + 8)) return Fail(error, "frame runs past its list");
        if (chunk.substr(f, 4) == "icon") {
          CursorImage img;
          if (!ReadIconFile(chunk.substr(f + 8, isize), &img, error)) return false;
          out->images.push_back(std::move(img));
        }
        f += 8 + isize + (isize & 1);
      }
    }
    at = body + size + (size & 1);
  }
  if (!haveHeader) return Fail(error, "no animation header");
  if (out->images.empty()) return Fail(error, "no frames");
  if (steps == 0) steps = static_cast<uint32_t>(out->images.size());
  for (uint32_t i = 0; i < steps; ++i) {
    uint32_t image = seq.empty() ? i : seq[i];
    if (image >= out->images.size()) return Fail(error, "sequence names a missing frame");
    out->sequence.push_back(static_cast<int>(image));
    uint32_t jiffies = rates.empty() ? rate : rates[i];
    out->durationsMs.push_back(std::max<uint32_t>(1, jiffies * 1000 / 60));
  }
  return true;
}

}  // namespace

bool ParseCursorFile(std::string_view bytes, CursorShape* out, std::string* error) {
  CursorShape shape;
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") {
    if (!ReadAni(bytes, &shape, error)) return false;
  } else {
    CursorImage img;
    if (!ReadIconFile(bytes, &img, error)) return false;
    shape.images.push_back(std::move(img));
    shape.sequence.push_back(0);
    shape.durationsMs.push_back(0);
  }
  if (out) *out = std::move(shape);
  return true;
}

const CursorShape* GetCursorShape(HCURSOR cursor) {
  Slot* s = Lookup(cursor);
  return s ? &s->shape : nullptr;
}

int CursorImageAt(const CursorShape& shape, uint32_t ms) {
  if (shape.sequence.empty()) return 0;
  uint64_t total = 0;
  for (uint32_t d : shape.durationsMs) total += d;
  if (total == 0) return shape.sequence[0];
  uint64_t t = ms % total;
  for (size_t i = 0; i < shape.sequence.size(); ++i) {
    if (t < shape.durationsMs[i]) return shape.sequence[i];
    t -= shape.durationsMs[i];
  }
  return shape.sequence.back();
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
  for (size_t i = 0; i < C().slots.size(); ++i)
    if (C().slots[i].used && C().slots[i].shape.systemId == id)
      return reinterpret_cast<HCURSOR>((static_cast<uintptr_t>(C().slots[i].generation) << 16) | (i + 1));
  CursorShape s;
  s.systemId = id;
  return Add(std::move(s));
}

HCURSOR LoadCursorFromFile(LPCSTR path) {
  if (!path) return nullptr;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return nullptr;
  CursorShape shape;
  std::string error;
  if (!ParseCursorFile(bytes, &shape, &error)) {
    Log("cursor file '%s': %s", path, error.c_str());
    return nullptr;
  }
  return Add(std::move(shape));
}

bool DestroyCursor(HCURSOR cursor) {
  Slot* s = Lookup(cursor);
  if (!s) return false;
  if (s->shape.systemId) return true;  // the standard shapes stay
  if (C().current == cursor) SetCursor(nullptr);
  uint16_t gen = s->generation;
  *s = Slot();
  s->generation = gen;
  return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = C().current;
  if (cursor && !Lookup(cursor)) cursor = nullptr;
  C().current = cursor;
  if (old != cursor && CurrentBackend()) CurrentBackend()->CursorChanged();
  return old;
}

HCURSOR GetCursor() { return C().current; }

int ShowCursor(bool show) {
  C().showCount += show ? 1 : -1;
  if (CurrentBackend()) CurrentBackend()->CursorChanged();
  return C().showCount;
}

bool IsCursorVisible() { return C().showCount >= 0 && C().current != nullptr; }

bool SetCursorPos(int x, int y) {
  C().pos.x = x;
  C().pos.y = y;
  if (CurrentBackend()) CurrentBackend()->WarpCursor(x, y);
  return true;
}

bool GetCursorPos(POINT* point) {
  if (!point) return false;
  *point = C().pos;
  return true;
}

namespace win {
void NoteCursorPos(POINT screen) { C().pos = screen; }
}  // namespace win

}  // namespace plat
