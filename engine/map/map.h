// MAP: the map that owns the table of sprite types and the weapon table, and
// answers the questions sprite types ask of it (is a number loaded, is this a
// network game, the current frame's time stamp). The one map of the program
// is GlobalMap.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/map/weapon.h"
#include "engine/render/fast_load.h"

class VID;

constexpr int MAX_VID = 4096;

class MAP {
 public:
  MAP();
  virtual ~MAP();
  MAP(const MAP&) = delete;
  MAP& operator=(const MAP&) = delete;

  // The type of a number, never null: EmptyVid for numbers without a type.
  VID* GetVid(int number) const;
  bool IsVidLoaded(int number) const;
  // Puts a type into the table under its number, which the map then owns; a
  // type already there is deleted. False (and the type deleted) for a number
  // outside 0 to MAX_VID - 1.
  bool SetVid(int number, VID* vid);
  // Deletes every type of the table.
  void DeleteAllVids();
  int GetVidCount() const;

  int IsNetworkGame() const { return 0; }

  // The real-time stamp of the current frame.
  uint32_t GetFrameTime() const { return frameTime_; }
  void SetFrameTime(uint32_t t) { frameTime_ = t; }

  // The read-only views of the fast-load pair, null when it is not mapped.
  const FAST_LOAD_VIEW* GetFastLoadHead() const { return fastLoad_.GetHead(); }
  const FAST_LOAD_VIEW* GetFastLoadData() const { return fastLoad_.GetData(); }
  FAST_LOAD_PAIR& GetFastLoadPair() { return fastLoad_; }
  // "createfastload": writes the pair over every loaded type of the table.
  bool CreateFastLoad();

  // The weapon table.
  std::vector<WEAPON>& GetWeapons() { return weapons_; }
  int GetWeaponCount() const { return int(weapons_.size()); }
  // Points the type at its weapon: the entry NWeapon, or the first entry
  // (reported) when the table is shorter; none while the table is empty.
  void AssignWeapon(VID& vid);
  // The weapon of number n, or null past the table.
  WEAPON* GetWeapon(int n);

 private:
  std::vector<VID*> vids_;
  std::vector<WEAPON> weapons_;
  uint32_t frameTime_ = 0;
  // Declared last: destroyed after the types that point into its data view.
  FAST_LOAD_PAIR fastLoad_;
};

extern MAP* GlobalMap;
