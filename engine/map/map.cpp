#include "engine/map/map.h"

#include <algorithm>

#include "engine/foundation/error_log.h"
#include "engine/render/vid.h"

MAP* GlobalMap = nullptr;

MAP::MAP() : vids_(MAX_VID, nullptr) { CreateGridZ(); }

MAP::~MAP() {
  DeleteAllVids();
  // The empty type outlives every map: it must not keep a weapon of this one.
  if (!weapons_.empty() && EmptyVid.Weapon >= weapons_.data() && EmptyVid.Weapon < weapons_.data() + weapons_.size())
    EmptyVid.Weapon = nullptr;
}

VID* MAP::GetVid(int number) const {
  if (number < 0 || number >= MAX_VID || !vids_[number]) return &EmptyVid;
  return vids_[number];
}

bool MAP::IsVidLoaded(int number) const { return number >= 0 && number < MAX_VID && vids_[number] != nullptr; }

bool MAP::SetVid(int number, VID* vid) {
  if (number < 0 || number >= MAX_VID) {
    delete vid;
    return false;
  }
  delete vids_[number];
  vids_[number] = vid;
  if (vid) vidCount_ = std::max(vidCount_, number + 1);
  return true;
}

void MAP::DeleteAllVids() {
  for (VID*& v : vids_) {
    delete v;
    v = nullptr;
  }
  vidCount_ = 0;
}

bool MAP::CreateFastLoad() {
  std::vector<VID*> types;
  for (VID* v : vids_)
    if (v) types.push_back(v);
  return WriteFastLoadPair(types);
}

WEAPON* MAP::GetWeapon(int n) {
  if (n < 0 || n >= int(weapons_.size())) return nullptr;
  return &weapons_[n];
}
