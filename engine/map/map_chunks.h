// The type of a map file and the tags of its chunks, in the order the
// writer puts them (the layout of each is written above MAP::Load in
// map_file.cpp). The loader, the check before a load and the editor's
// digest of a written map read them.
#pragma once

#include <cstdint>

#include "engine/foundation/resource.h"

namespace map_chunks {

constexpr uint32_t kMapType = FourCC("MAP ");
constexpr uint32_t kTagWeap = FourCC("WEAP");
constexpr uint32_t kTagObj = FourCC("OBJ ");
constexpr uint32_t kTagGrph = FourCC("GRPH");
constexpr uint32_t kTagHead = FourCC("HEAD");
constexpr uint32_t kTagGrid = FourCC("GRID");
constexpr uint32_t kTagSpr = FourCC("SPR ");
constexpr uint32_t kTagSprd = FourCC("SPRD");
constexpr uint32_t kTagPlay = FourCC("PLAY");
constexpr uint32_t kTagGrou = FourCC("GROU");

}  // namespace map_chunks
