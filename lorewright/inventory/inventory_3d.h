// qInventory3D: a cell inventory with its cell storage. Every item of the list
// covers a rectangle of cells (its size in cells, or the whole grid in
// whole-slot mode); placement, swapping, merging on drop, re-packing and the
// screen position and scrolling of the grid live here. Every grid inventory of
// the inventory server is one.
#pragma once

#include <vector>

#include "lorewright/inventory/inventory_2d.h"

namespace lw {

class qInventory3D : public qInventory2D, public qInventory3DIface {
 public:
  // A 0 by 0 grid without storage; the owner then calls SetSizeInCells.
  explicit qInventory3D(int _iInvNum);

  // Answers 18 (its third face) and 48, then what qInventory2D answers.
  void* CastTo(int _iId) override;
  void Destroy() override;
  ~qInventory3D() override;

  // Adds the item and gives it a free place (AddItemPlaced).
  int AddItemDefault(qInventoryItemIface* _pItem, qInventoryItem** _ppNewItem) override;
  void RemoveAll() override;
  // The list's answer; with _bCheckPlace, outside unlimited mode, an item
  // with no free place is accepted only when existing stacks take it whole.
  int CanAdd(qInventoryItemIface* _pItem, bool _bCheckPlace) override;
  // The list's extraction; the item's cells are emptied too.
  qInventoryItem* ExtractItem(int _iIndex) override;
  bool Relayout(bool _bDropMisfits) override;
  bool CanPlaceRect(int _iW, int _iH, int _iX, int _iY) override;
  // Frees the storage and makes a new, empty grid; the items held are packed
  // again and those that no longer fit are dropped to the listener.
  bool SetSizeInCells(int _iW, int _iH) override;

  // Adds the item to the list (merging per the merge-on-add flag) and places
  // it anywhere, re-packing if it has to; when it cannot be placed it leaves
  // the list again (outside unlimited mode) and the grid is as it was.
  int AddItemPlaced(qInventoryItemIface* _pItem, qInventoryItem** _ppNewItem);

  void SetPos(float _fX, float _fY);
  void SetView(float _fX, float _fY, float _fW, float _fH);
  void GetView(float* _pfX, float* _pfY, float* _pfW, float* _pfH) const;
  void ClampView();
  void Scroll(float _fDx, float _fDy);
  // Scrolls to _iPos thousandths of the scroll range.
  void SetScrollY(int _iPos);
  // The screen position of the grid's pixel (0, 0): position minus scroll.
  void GetOrigin(float* _pfX, float* _pfY) const;
  int LocalX(float _fScreenX) const;
  int LocalY(float _fScreenY) const;
  bool HitTest(bool _bClamp, float _fScreenX, float _fScreenY);
  qInventoryItem* GetItemAtPoint(float _fScreenX, float _fScreenY);

  bool CanDropAt(qInventoryItemIface* _pItem, float _fScreenX, float _fScreenY);
  int DropAt(qInventoryItemIface* _pItem, float _fScreenX, float _fScreenY);

  bool CanPlaceItemAt(qInventoryItemIface* _pItem, int _iX, int _iY);
  // Puts the item on the grid (the caller adds it to the list): merged into
  // the item under the rectangle when that one takes it, else replacing it.
  int PlaceItem(qInventoryItemIface* _pItem, int _iX, int _iY);
  int AddItemAt(qInventoryItemIface* _pItem, int _iX, int _iY);
  // The first cell, row by row from the top, where the item fits without a
  // swap.
  bool FindFreeSpot(qInventoryItemIface* _pItem, int* _piX, int* _piY);
  bool PlaceAnywhere(qInventoryItemIface* _pItem);

  // The item's top left cell.
  bool FindItemCell(const qInventoryItemIface* _pItem, int* _piX, int* _piY);
  bool GetItemScreenPos(qInventoryItemIface* _pItem, float* _pfX, float* _pfY, bool _bCentre);
  bool IsCellFree(int _iX, int _iY);

  // The single item found under the last tested rectangle (after a drop: the
  // item the dropped one replaced or merged into).
  qInventoryItem* GetItemUnder() const { return m_pItemUnder; }
  void SetAllowSwap(bool _bAllowSwap) { m_bAllowSwap = _bAllowSwap; }
  bool GetAllowSwap() const { return m_bAllowSwap; }
  void SetPickable(bool _bPickable) { m_bPickable = _bPickable; }
  bool IsPickable() const { return m_bPickable; }

  // Repairs the grid and the list against each other: cells of items that
  // are not in the list are emptied, items without a cell leave the list.
  void Validate();

 private:
  bool HasStorage() const { return !m_Items.empty(); }
  qInventoryItem*& Cell(int _iX, int _iY) {
    return m_Items[static_cast<size_t>(_iX) * static_cast<size_t>(m_iHeight) + static_cast<size_t>(_iY)];
  }
  void ClearCellsOf(const qInventoryItem* _pItem);
  void ClearCells();

  // m_iWidth columns of m_iHeight cells, column by column.
  std::vector<qInventoryItem*> m_Items;
  std::vector<qInventoryItem*> m_SavedItems;
  float m_fPosX = 0;
  float m_fPosY = 0;
  qInventoryItem* m_pItemUnder = nullptr;
  bool m_bAllowSwap = true;
  bool m_bPickable = true;
};
LW_DECLARE_IID(qInventory3D, IID_qInventory3D);

}  // namespace lw
