// Copy, cut and paste of placed sprites in tactic mode, and outside it the
// cursor's position to the clipboard and the view to the clipboard's point.
//
// The copy buffer's stream holds, in selection order, the record of every
// copied sprite, the -1 that ends the records, and then each sprite's extra
// data (its action 80) as a 32-bit byte count followed by the bytes. A record
// that makes no sprite on paste (its type is gone, the factory refused it)
// still has its data skipped by the count, so every later sprite reads its
// own names, stacks and numbers.
#include <cmath>
#include <cstdio>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "engine/render/vid.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"

namespace {

// The extra data's actions and the record format the copy buffer uses.
constexpr int kActionSaveData = 80;
constexpr int kActionLoadData = 81;
constexpr int kCopyVersion = 19;
// Goal ids that the map's id table does not hold name the live sprite of
// that id: a copy keeps pointing at the goals of the original.
constexpr int kKeepLiveGoals = 999;
constexpr int32_t kRecordsEnd = -1;

void CopyError(const char* text, int number) {
  if (ErrorLog) ErrorLog->Error("MAP_EDIT", ERR_LOAD, text, number);
}

// The sprite's extra data as bytes.
std::vector<unsigned char> ExtraDataOf(SPRITE* sprite) {
  STRING_STREAM data;
  {
    ACTION_ARG arg(&data);
    sprite->Action(kActionSaveData, arg.Handle(), 0, 0);
  }
  std::vector<unsigned char> bytes(size_t(data.Remaining()));
  if (!bytes.empty()) data.Read(bytes.data(), int(bytes.size()));
  return bytes;
}

// Reads one length-prefixed block of extra data; false when the stream does
// not hold it whole.
bool ReadExtraData(STREAM& stream, std::vector<unsigned char>& bytes) {
  int32_t length = 0;
  if (!stream.ReadInt32(length) || length < 0 || length > stream.Remaining()) return false;
  bytes.resize(size_t(length));
  return length == 0 || stream.Read(bytes.data(), length) == 0;
}

// Truncates a coordinate for the clipboard text, inside int's range.
int Truncated(float v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483520.0f) return 2147483520;
  if (v <= -2147483520.0f) return -2147483520;
  return int(v);
}

}  // namespace

void MAP_EDIT::CopySelection(bool cut) {
  SPRITE* cursor = MouseCursorSprite;
  if (!IsTacticMode() || selection_.Count() == 0) {
    const VECTOR3 at = cursor ? cursor->GetCoor() : VECTOR3();
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i", Truncated(at.x), Truncated(at.y), Truncated(at.z));
    STRING(text).ToClipboard(GetWindow());
    return;
  }
  // 1. Hidden sprites (deleted, kept for undo) write no record: they are
  // left out of the copy altogether.
  std::vector<SPRITE*> copied;
  for (int i = 0; i < selection_.Count(); ++i)
    if (SPRITE* s = selection_[i]; s && !s->IsNoSave()) copied.push_back(s);
  if (copied.empty()) return;
  GetSpriteIdTable().Clear();
  copy_.count = int(copied.size());
  copy_.stream.Clear();
  copy_.centre = VECTOR3();
  // 2.
  for (SPRITE* s : copied) s->Save(copy_.stream);
  copy_.stream.WriteInt32(kRecordsEnd);
  // 3.
  for (SPRITE* s : copied) {
    const std::vector<unsigned char> data = ExtraDataOf(s);
    copy_.stream.WriteInt32(int32_t(data.size()));
    if (!data.empty()) copy_.stream.Write(data.data(), int(data.size()));
    copy_.centre = copy_.centre + s->GetCoor();
    if (s->GetVid()->TestSpriteType(U_MENU)) {
      copy_.screenSize = GetScreenSize();
      copy_.topLeft = ScreenToMapSimple(VECTOR2(0.0f, 0.0f));
    }
  }
  // 4.
  copy_.centre = copy_.centre * (1.0f / float(copy_.count));
  if (!cut) return;
  // 5. A cut is a deletion that Undo brings back.
  undo_.BeginStep();
  for (SPRITE* s : copied) undo_.AddDeleted(s);
  undo_.EndStep();
  selection_.Clear();
}

void MAP_EDIT::PasteCopy() {
  SPRITE* cursor = MouseCursorSprite;
  if (!IsTacticMode() || copy_.count <= 0) {
    // 4. The view goes to the clipboard's point; anything but two numbers
    // (or numbers that are no place) leaves it.
    STRING text;
    if (text.FromClipboard(GetWindow()) != 0) return;
    float x = 0.0f, y = 0.0f;
    if (std::sscanf(text.c_str(), "%f,%f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) return;
    LookAt(VECTOR2(x, y), LOOK_AT_PAN);
    return;
  }
  // 1. The records, up to their end; a null entry stands for a record that
  // made no sprite. Ids, not pointers: a sprite made later may take an
  // earlier one with it.
  std::vector<int32_t> pasted;
  copy_.stream.Rewind();
  bool end = false;
  while (int(pasted.size()) < copy_.count) {
    SPRITE* s = LoadSprite(copy_.stream, kCopyVersion, &end);
    if (end) break;
    pasted.push_back(s ? s->GetId() : 0);
  }
  // The -1 after the last record; a stream without it is out of step and
  // its extra data is not read.
  bool inStep = end;
  if (!end) {
    int32_t marker = 0;
    inStep = copy_.stream.ReadInt32(marker) && marker == kRecordsEnd;
  }
  if (!inStep || int(pasted.size()) != copy_.count) CopyError("copy buffer out of step", int(pasted.size()));
  // 2.
  const VECTOR3 at = cursor ? cursor->GetCoor() : VECTOR3();
  VECTOR3 centre = copy_.centre;
  SPRITE* first = pasted.empty() ? nullptr : SpriteFromId(pasted[0]);
  if (copy_.count > 1 || (first && first->GetVid()->TestSpriteType(U_MENU))) centre.z = at.z;
  const VECTOR3 shift = at - centre;
  // 3.
  selection_.Clear();
  std::vector<unsigned char> data;
  const VECTOR2 screen = GetScreenSize();
  for (int32_t id : pasted) {
    const bool hasData = inStep && ReadExtraData(copy_.stream, data);
    if (inStep && !hasData) {
      CopyError("copy buffer's extra data cut short", id);
      inStep = false;
    }
    SPRITE* s = SpriteFromId(id);
    if (!s) continue;
    if (hasData) {
      STRING_STREAM block;
      if (!data.empty()) block.Write(data.data(), int(data.size()));
      ACTION_ARG arg(&block);
      s->Action(kActionLoadData, arg.Handle(), kCopyVersion, kKeepLiveGoals);
      // Reading the data may have ended the sprite.
      if (!(s = SpriteFromId(id))) continue;
    }
    s->SetCoor(shift + s->GetCoor());
    if (s->GetVid()->TestSpriteType(U_MENU)) {
      // A menu item keeps its place on the screen, whatever the screen's
      // size now.
      const VECTOR3 c = s->GetCoor();
      const VECTOR2 place = VECTOR2(c.x, c.y) - copy_.topLeft - copy_.screenSize * 0.5f + screen * 0.5f +
                            VECTOR2(0.0f, c.z);
      s->SetCoor(VECTOR3(place.x, place.y, c.z));
    }
    if (TestEditFlag(EDIT_SHIFT_STACKS)) ShiftStackCoordinates(s, shift);
    selection_.Add(s);
  }
}
