// RAIL: a rail piece. It owns the two end dots of its piece in the rail
// graph, links them to each other and to the facing end dots of the
// neighbouring pieces, marks them when its type changes on destruction, and
// is mended when a train passes a marked dot.
#pragma once

#include <utility>

#include "engine/units/rail_graph.h"
#include "engine/units/terrain.h"

class RAIL : public TERRAIN {
 public:
  // Lays itself (action 60) in its direction.
  RAIL(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  // Releases both end dots.
  ~RAIL() override;

  // 60 lays the rail in the direction var1; ACT_DAMAGE changes a dying
  // rail into its replacement type.
  int Action(int code, int var1, int var2, int var3) override;
  // A train has passed a marked dot near the rail.
  void OnTrainPass(R_DOT* dot);
  // Lays a piece of the type at the place, drawn in the direction index,
  // into a graph: its two end dots made (or found), each linked to the dot
  // of a piece one size further on when there is one, and to each other.
  // `facing1` and `facing2`, when given, receive the dots that each end
  // was linked to (none where no piece lies one size further on).
  static void LayInto(R_MAP& graph, const VID& type, const VECTOR3& at, int directionIndex, R_DOT*& dot1,
                      R_DOT*& dot2, R_DOT** facing1 = nullptr, R_DOT** facing2 = nullptr);

  R_DOT* GetDot1() const { return dot1; }
  R_DOT* GetDot2() const { return dot2; }

  static constexpr int ACT_LAY_RAIL = 60;
  static constexpr int ACT_HIDE = 132;
  static constexpr int ACT_SHOW = 133;

 private:
  // The links whose last laying piece was this one, by the handles of
  // their two dots: at most the three a piece lays.
  struct UNLAID {
    std::pair<R_DOT_HANDLE, R_DOT_HANDLE> links[3];
    int count = 0;
  };

  void Lay(int direction);
  // Lets go of the dots and of the links the piece lays; the links that no
  // piece lays any more are gathered in `unlaid`.
  void ReleaseDots(UNLAID& unlaid);
  // Removes the gathered links that still join their dots and that no piece
  // lays now: the cars on them leave the rails.
  static void RemoveUnlaid(const UNLAID& unlaid);
  // The piece's dots, and the links it lays, count it as hidden (kept for
  // undo) or not.
  void HoldDotsHidden(bool hidden);
  // Adds `delta` to the counts of the pieces that lay the links this piece
  // lays (its own, and each end's to the facing end of a neighbour), and
  // to those of them that are hidden. A link whose count falls to 0 is
  // added to `unlaid`.
  void CountLayers(int delta, int hiddenDelta, UNLAID* unlaid = nullptr);
  // The rail's type has a destruction record that changes it into another
  // type.
  bool HasReplacement() const;
  void ChangeIntoReplacement();

  R_DOT* dot1 = nullptr;
  R_DOT* dot2 = nullptr;
  bool dotsHidden_ = false;
  // The facing ends its ends were linked to when laid, by handle: a
  // neighbour's dot may go before this piece.
  R_DOT_HANDLE facing1_ = 0;
  R_DOT_HANDLE facing2_ = 0;
};
