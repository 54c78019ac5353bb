#include "engine/map/map.h"

#include "engine/foundation/error_log.h"
#include "engine/render/vid.h"

MAP* GlobalMap = nullptr;

MAP::MAP() : vids_(MAX_VID, nullptr) { CreateGridZ(); }

MAP::~MAP() { DeleteAllVids(); }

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
  return true;
}

void MAP::DeleteAllVids() {
  for (VID*& v : vids_) {
    delete v;
    v = nullptr;
  }
}

bool MAP::CreateFastLoad() {
  std::vector<VID*> types;
  for (VID* v : vids_)
    if (v) types.push_back(v);
  return WriteFastLoadPair(types);
}

int MAP::GetVidCount() const {
  int n = 0;
  for (VID* v : vids_) n += v != nullptr;
  return n;
}

WEAPON* MAP::GetWeapon(int n) {
  if (n < 0 || n >= int(weapons_.size())) return nullptr;
  return &weapons_[n];
}

void MAP::AssignWeapon(VID& vid) {
  if (weapons_.empty()) {
    vid.Weapon = nullptr;
    return;
  }
  if (vid.NWeapon >= 0 && vid.NWeapon < int(weapons_.size())) {
    vid.Weapon = &weapons_[vid.NWeapon];
    return;
  }
  if (ErrorLog) ErrorLog->Log("nWeapon > noWeapon");
  vid.Weapon = &weapons_[0];
}
