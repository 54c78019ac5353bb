// qInventory2D: the geometry of a cell inventory (a list inventory whose items
// also lie on a grid, as in a backpack screen): the grid size, the cell size
// in pixels, the share of usable cells, whole-slot mode, the visible window
// over the grid and the conversion of a point to a cell. The cell storage and
// placement are qInventory3D's; this class is never made on its own.
#pragma once

#include "lorewright/inventory/inventory.h"

namespace lw {

class qInventory2D : public qInventory, public qInventory2DIface {
 public:
  explicit qInventory2D(int _iInvNum);

  // Answers 17 (the cell face) and 47, then what the list answers.
  void* CastTo(int _iId) override;
  void Destroy() override;
  // Switching it on makes every cell usable; switching it off packs the items
  // again and drops those that no longer fit. Logged either way.
  void SetUnlimited(bool _bUnlimited) override;
  ~qInventory2D() override;

  // Re-packs every item in list order; with _bDropMisfits an item that finds
  // no room is removed and handed to the listener's OnItemDropped. True when
  // every item was placed.
  virtual bool Relayout(bool _bDropMisfits) = 0;
  // Whether a w by h rectangle may be put with its top left cell at (x, y).
  virtual bool CanPlaceRect(int _iW, int _iH, int _iX, int _iY) = 0;

  // The cell face. SetSizeInCells stores the size; true when it changed.
  bool SetSizeInCells(int _iW, int _iH) override;
  void GetSizeInCells(int* _piW, int* _piH) override;
  int GetCellPixW() override { return m_iCellPixW; }
  int GetCellPixH() override { return m_iCellPixH; }
  bool IsWholeSlot() override { return m_bWholeSlot; }

  int GetWidthInCells() const { return m_iWidth; }
  int GetHeightInCells() const { return m_iHeight; }
  // Stores a new cell size; items held are packed again for it.
  void SetCellPixelSize(int _iW, int _iH);
  // The share (0..100) of usable cells; a lower share with items held packs
  // them again and gives that result.
  bool SetActiveCellsCnt(int _iActiveCellsCnt);
  int GetActiveCellsCnt() const { return m_iActiveCellsCnt; }
  bool IsCellActive(int _iX, int _iY) const;
  void SetWholeSlot(bool _bWholeSlot);

  // The cell a point in grid pixels falls on, for an item of w by h cells (0
  // and 0 for a bare point: otherwise the point is the item's centre). With
  // _bClamp a point just outside the visible window is pulled in by half a
  // cell; a blocked cell may give way to a free neighbour. The cell found is
  // kept as the last cell; IsAdjusted tells whether the point was moved.
  bool PointToCell(bool _bClamp, int _iX, int _iY, int _iW, int _iH);
  void GetLastCell(int* _piX, int* _piY) const;
  bool IsAdjusted() const { return m_bAdjusted; }

 protected:
  int m_iCellPixW = 0;
  int m_iCellPixH = 0;
  int m_iWidth = 0;
  int m_iHeight = 0;
  int m_iActiveCellsCnt = 0;
  bool m_bWholeSlot = false;
  bool m_bAdjusted = false;
  int m_iLastCellX = 0;
  int m_iLastCellY = 0;
  float m_fViewX = 0;
  float m_fViewY = 0;
  float m_fViewW = 0;
  float m_fViewH = 0;
};
LW_DECLARE_IID(qInventory2D, IID_qInventory2D);

// A float truncated towards zero to an int, limited to the int range (NaN
// gives 0), for pixel positions that come from the screen.
int TruncToInt(float _f);

}  // namespace lw
