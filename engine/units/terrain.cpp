#include "engine/units/terrain.h"

#include <cstdint>

#include "engine/foundation/stream.h"
#include "engine/units/host_listener.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"

HOST_LISTENER* HostListener = nullptr;

namespace {

// Records of format 8 and later carry two bytes past the sprite part that
// this class does not use; older ones one.
constexpr int kTwoSpareBytesVersion = 8;

}  // namespace

TERRAIN::TERRAIN(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : SPRITE(vid, coor, dir, parent) {
  if (HostListener) HostListener->OnSpriteAdded(this);
}

TERRAIN::~TERRAIN() {
  // When the whole map goes at once the host drops its view of it in one go.
  bool deletingAll = GlobalSpriteCollector && GlobalSpriteCollector->IsDeleting();
  if (HostListener && !deletingAll) HostListener->OnSpriteRemoved(this);
}

int TERRAIN::Action(int code, int var1, int var2, int var3) {
  // The sprite's own data through a lent stream: 80 writes it, 81 (var2 the
  // format version, var3 the id rule) reads it back; 1 when it cannot be
  // read.
  if (code == ACT_SAVE_DATA || code == ACT_LOAD_DATA) {
    STREAM* stream = ACTION_ARG::Stream(var1);
    if (!stream) return 1;
    if (code == ACT_SAVE_DATA) {
      SaveExData(*stream);
      return 0;
    }
    return LoadExData(*stream, var2, var3) ? 0 : 1;
  }
  int result = SPRITE::Action(code, var1, var2, var3);
  if (code != ACT_LOAD_OLD_RECORD) return result;
  if (STREAM* stream = ACTION_ARG::Stream(var1)) ReadOldSpareBytes(*stream, var2);
  return 0;
}

void TERRAIN::ReadOldSpareBytes(STREAM& s, int version) {
  uint8_t spare = 0;
  const int count = version < kTwoSpareBytesVersion ? 1 : 2;
  for (int i = 0; i < count; ++i)
    if (!s.ReadUInt8(spare)) break;
}
