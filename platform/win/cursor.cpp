/*
 * Turns cursor files and standard shape numbers into handles, and holds the one current cursor,
 * the display counter and the pointer position. A file's bytes go through ParseCursorFile, which
 * chooses the animated or the single-image reader by the leading RIFF tag; the finished shape is
 * then moved into a table slot whose value, cast to a pointer, is the handle. Every call works on
 * the one state object that C() returns. Changes to the cursor, the counter and a requested
 * position are passed on to the backend, when there is one.
 */
#include "platform/win/cursor.h"

#include <algorithm>
#include <memory>

#include "platform/base/paths.h"
#include "platform/win/backend.h"
#include "platform/win/handle_table.h"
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

// With current null at the start, IsCursorVisible is false until a first SetCursor, although the
// counter already stands at 0.
struct CursorState {
  HandleTable<Slot> table;
  HCURSOR current = nullptr;
  int showCount = 0;
  POINT pos;
};

// Made on first use and never deleted, so it stays usable by code that runs while static objects
// are being destroyed.
CursorState& C() {
  static auto* s = new CursorState();
  return *s;
}

HCURSOR Add(CursorShape shape) {
  uintptr_t h = C().table.Add();
  Slot* s = C().table.Get(h);
  if (!s) return nullptr;
  s->shape = std::move(shape);
  return reinterpret_cast<HCURSOR>(h);
}

// A null handle is a normal way to say "no cursor" and fails quietly; only a non-null handle the
// table does not know is logged.
Slot* Lookup(HCURSOR h) {
  Slot* s = C().table.Get(reinterpret_cast<uintptr_t>(h));
  if (!s && h) Log("stale or invalid cursor handle");
  return s;
}

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

// A ".cur" or ".ico" file: the first image of its directory.
bool ReadIconFile(std::string_view b, CursorImage* out, std::string* error) {
  // A 6-byte header and one 16-byte directory entry: the fixed offsets read below all lie within
  // these 22 bytes.
  if (b.size() < 6 + 16) return Fail(error, "truncated cursor file");
  uint16_t type = ReadU16Le(b, 2);
  uint16_t count = ReadU16Le(b, 4);
  if (ReadU16Le(b, 0) != 0 || (type != 1 && type != 2) || count == 0) return Fail(error, "not a cursor file");
  if (6 + static_cast<size_t>(count) * 16 > b.size()) return Fail(error, "truncated cursor directory");
  uint32_t size = ReadU32Le(b, 6 + 8);
  uint32_t offset = ReadU32Le(b, 6 + 12);
  // Compared in two steps because offset + size could wrap in 32 bits. In a 1000-byte file an
  // offset of 100 leaves room for a size of up to 900.
  if (offset > b.size() || size > b.size() - offset) return Fail(error, "cursor image out of the file");
  std::string_view dib = b.substr(offset, size);
  if (dib.size() >= 4 && dib.substr(0, 4) == "\x89PNG") return Fail(error, "compressed cursor images are not supported");
  Image img;
  if (!ReadIconDib(dib, &img, error)) return false;
  out->width = img.width;
  out->height = img.height;
  out->pixels = std::move(img.pixels);
  // Only a cursor's directory entry (type 2) holds a hot spot; an icon gets its centre. A hot spot
  // outside the image is pulled in: 40 in a 32-pixel-wide image becomes 31.
  if (type == 2) {
    out->hotX = std::min<int>(ReadU16Le(b, 6 + 4), img.width - 1);
    out->hotY = std::min<int>(ReadU16Le(b, 6 + 6), img.height - 1);
  } else {
    out->hotX = img.width / 2;
    out->hotY = img.height / 2;
  }
  return true;
}

// Collects the header, tables and frames in one walk over the chunks and builds the steps only
// afterwards, when all can be checked against each other. A failure can leave out partly filled,
// so ParseCursorFile passes a local shape.
bool ReadAni(std::string_view b, CursorShape* out, std::string* error) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "ACON") return Fail(error, "not an animated cursor");
  // The RIFF size does not count its own 8-byte tag and size. A size larger than the file is cut
  // to what is there.
  size_t end = std::min<size_t>(b.size(), static_cast<size_t>(ReadU32Le(b, 4)) + 8);
  uint32_t steps = 0, frames = 0, rate = 10;
  bool haveHeader = false;
  std::vector<uint32_t> rates, seq;
  size_t at = 12;
  while (at + 8 <= end) {
    std::string_view id = b.substr(at, 4);
    uint32_t size = ReadU32Le(b, at + 4);
    size_t body = at + 8;
    if (size > end - body) return Fail(error, "chunk runs past the file");
    std::string_view chunk = b.substr(body, size);
    if (id == "anih") {
      if (size < 36) return Fail(error, "short animation header");
      frames = ReadU32Le(chunk, 4);
      steps = ReadU32Le(chunk, 8);
      rate = ReadU32Le(chunk, 28);
      haveHeader = true;
      if (frames == 0 || frames > 4096 || steps > 65536) return Fail(error, "bad frame or step count");
    } else if (id == "rate" || id == "seq ") {
      // The header's step count sizes both tables, so the header must come first. The product is
      // taken in 64 bits so that it cannot wrap.
      if (!haveHeader || size < steps * 4ull) return Fail(error, "short rate or sequence table");
      auto& v = id == "rate" ? rates : seq;
      v.clear();
      for (uint32_t i = 0; i < steps; ++i) v.push_back(ReadU32Le(chunk, i * 4));
    } else if (id == "LIST" && size >= 4 && chunk.substr(0, 4) == "fram") {
      size_t f = 4;
      while (f + 8 <= chunk.size()) {
        uint32_t isize = ReadU32Le(chunk, f + 4);
        if (isize > chunk.size() - (f + 8)) return Fail(error, "frame runs past its list");
        if (chunk.substr(f, 4) == "icon") {
          CursorImage img;
          if (!ReadIconFile(chunk.substr(f + 8, isize), &img, error)) return false;
          out->images.push_back(std::move(img));
        }
        // RIFF chunks are padded to an even length: a 7-byte frame moves f on by 8 + 7 + 1 = 16.
        f += 8 + isize + (isize & 1);
      }
    }
    at = body + size + (size & 1);
  }
  if (!haveHeader) return Fail(error, "no animation header");
  if (out->images.empty()) return Fail(error, "no frames");
  // Without a step count each frame is shown once, in file order unless a sequence was given.
  if (steps == 0) steps = static_cast<uint32_t>(out->images.size());
  // A later header can change the step count after the tables were read.
  if ((!seq.empty() && seq.size() != steps) || (!rates.empty() && rates.size() != steps))
    return Fail(error, "rate or sequence table does not match the step count");
  for (uint32_t i = 0; i < steps; ++i) {
    uint32_t image = seq.empty() ? i : seq[i];
    if (image >= out->images.size()) return Fail(error, "sequence names a missing frame");
    out->sequence.push_back(static_cast<int>(image));
    uint32_t jiffies = rates.empty() ? rate : rates[i];
    // Rates count sixtieths of a second: 10 gives 166 ms. The floor of 1 keeps an animation's
    // total duration above zero, which CursorImageAt needs in order to step through it.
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
    // A total duration of 0 makes CursorImageAt return the first step whatever the time.
    shape.durationsMs.push_back(0);
  }
  if (out) *out = std::move(shape);
  return true;
}

const CursorShape* GetCursorShape(HCURSOR cursor) {
  Slot* s = Lookup(cursor);
  return s ? &s->shape : nullptr;
}

// Finds the step by taking durations off the time within one round. With durations 100, 50 and
// 100, ms 370 leaves 120 after the modulo, then 20 after the first step, so the second step's
// image is chosen.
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

namespace {

// A standard shape or icon; the numbers of the two kinds overlap.
HCURSOR StandardShape(LPCSTR name, bool icon) {
  // Only numbered names have a standard shape. The search before Add is what makes repeated loads
  // return the same handle.
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
  for (const Slot& s : C().table.Slots())
    if (s.used && s.shape.systemId == id && s.shape.icon == icon)
      return reinterpret_cast<HCURSOR>(C().table.HandleOf(&s));
  CursorShape s;
  s.systemId = id;
  s.icon = icon;
  return Add(std::move(s));
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) { return StandardShape(name, false); }

HICON LoadIcon(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(StandardShape(name, true)); }

HCURSOR LoadCursorFromFile(LPCSTR path) {
  if (!path) return nullptr;
  std::string bytes;
  if (!ReadDataFile(path, bytes)) return nullptr;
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
  // Cleared before the slot is freed, so current never names a freed slot and the backend hears of
  // the change.
  if (C().current == cursor) SetCursor(nullptr);
  C().table.Free(reinterpret_cast<uintptr_t>(cursor));
  return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = C().current;
  // A stale handle acts like null: the cursor is hidden instead of the bad handle being kept.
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
// Records a position without WarpCursor, unlike SetCursorPos, so noting where the pointer is does
// not move it.
void NoteCursorPos(POINT screen) { C().pos = screen; }
}  // namespace win

}  // namespace plat
