// MAP: the map that owns the table of sprite types and the weapon table, and
// answers the questions sprite types ask of it (is a number loaded, is this a
// network game, the current frame's time stamp). The one map of the program
// is GlobalMap.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/vectors.h"
#include "engine/map/weapon.h"

class VID;
class MENU;
class PLAYER;
class SPRITE;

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

  // ---- What the input record asks of the running map ----
  // Non-zero while the game time is paused.
  virtual int IsTimePaused() const { return 0; }
  // The map's menu screen, the current side's player and that player's unit;
  // none until the sprite world and the players exist.
  virtual MENU* GetMenu() { return nullptr; }
  virtual PLAYER* GetCurrentPlayer() { return nullptr; }
  virtual SPRITE* GetCurrentPlayerUnit() { return nullptr; }
  // A screen point as a map point: the point plus the view origin (the
  // origin stays at 0, 0 until the camera exists).
  virtual VECTOR2 ScreenToMapSimple(const VECTOR2& point) const { return point; }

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
};

extern MAP* GlobalMap;
