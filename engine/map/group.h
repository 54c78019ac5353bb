// GROUP: a set of sprites that the designer forms in the editor and that the
// arcade player walks to hand one command to every member at once. The
// groups of a map form one circular ring hanging at a head that the map
// owns: the head has no members, and its next points to itself while the
// ring is empty. The ring is saved in the map file's "GROU" chunk as the
// members' saved ids, each group ended by -1 and the ring by one more -1.
#pragma once

#include "engine/foundation/vectors.h"
#include "engine/world/sprite_list.h"

class STREAM;

class GROUP : public SPRITE_LIST {
 public:
  // An empty group linked into the ring right behind `after`, or a ring of
  // its own without it; `first` (when given) becomes its first member.
  explicit GROUP(GROUP* after = nullptr, SPRITE* first = nullptr);
  // The head of a ring (the map's member).
  enum HeadTag { HEAD };
  explicit GROUP(HeadTag) : isHead_(true) {}
  // Leaves the ring (the group before takes over its next) and releases its
  // members; the head deletes its ring's groups first.
  ~GROUP() override;
  GROUP(const GROUP&) = delete;
  GROUP& operator=(const GROUP&) = delete;

  // A new group behind the head.
  static GROUP* Create(GROUP* head, SPRITE* sprite);

  // Appends a member; the centre becomes its position for the first member,
  // else the point half-way between the old centre and it. Null is ignored.
  void AddSprite(SPRITE* sprite);
  // The octagonal estimate of the sprite's distance from the centre.
  float DistanceTo(const SPRITE* sprite) const;
  VECTOR2 GetCentre() const { return centre_; }
  GROUP* GetNext() const { return next_; }

  // ---- The ring, called on the head ----
  // The first group, null for an empty ring; the group after g, null after
  // the last one (or for a null g).
  GROUP* First() const;
  GROUP* Next(const GROUP* g) const;
  GROUP* FirstGroup() const { return First(); }
  GROUP* NextGroup(const GROUP* g) const { return Next(g); }
  int CountGroups() const;
  // Adds the sprite to the nearest group within 300 units (the earlier of
  // two as near), else to a new group behind the head.
  void AddToNearest(SPRITE* sprite);
  // Every group lets go of the sprite; a group that loses its last member
  // this way is deleted (one that was empty before stays).
  void OnSpriteDelete(SPRITE* sprite);
  // Deletes every group of the ring.
  void DeleteRing();
  // The "GROU" element: groups without members are not written. False when
  // a write failed.
  bool SaveAll(STREAM& stream) const;
  // Reads the element; each group goes in behind the head, so the ring comes
  // back in the reverse order of the file. Unresolved ids are skipped. False
  // (reported) when the element ends before its last -1.
  bool LoadAll(STREAM& stream);
  // The editor's overlay: the groups' member numbers, from 0 in ring order.
  void DrawNumbers() const;

  // ---- A group of the ring ----
  // One place toward the head or away from it; at the ring's end the group
  // wraps to the other end. Nothing with fewer than two groups.
  void MoveUp();
  void MoveDown();
  // White lines from the centre to each member, and the number n at each
  // member's screen place.
  void DrawLinks() const;
  void DrawNumber(int n) const;

 private:
  // The ring member whose next is this group.
  GROUP* Previous() const;
  // The ring's head, found by walking the ring from this group; null for a
  // ring without one.
  GROUP* Head() const;

  VECTOR2 centre_;
  GROUP* next_ = this;
  bool isHead_ = false;

 public:
  bool IsHead() const { return isHead_; }
};
