/*
 * Stores which item covers each cell and keeps that grid in step with the item list of qInventory.
 * A drop goes from a screen point through PointToCell to CanPlaceRect, which notes the item
 * beneath the rectangle in m_pItemUnder; PlaceItem reads that field to merge or swap, and
 * AddItemAt then updates the list. An add without a chosen cell starts with the list, then looks
 * for a free spot and falls back on Relayout. Validate removes what grid and list do not agree on,
 * except in unlimited mode, where an item may have no cell.
 */
#include "lorewright/inventory/inventory_3d.h"

#include <algorithm>

#include "lorewright/rpg/item_taker.h"
#include "lorewright/utils/assert.h"

namespace lw {

qInventory3D::qInventory3D(int _iInvNum) : qInventory2D(_iInvNum) {}

qInventory3D::~qInventory3D() = default;

void* qInventory3D::CastTo(int _iId) {
  LW_ANSWER(qInventory3DIface);
  LW_ANSWER(qInventory3D);
  return qInventory2D::CastTo(_iId);
}

void qInventory3D::Destroy() { delete this; }

// Scans the whole grid, since an item may cover several cells. Only pointers are compared, so this
// also works for an item whose destructor is extracting it.
void qInventory3D::ClearCellsOf(const qInventoryItem* _pItem) {
  for (qInventoryItem*& p : m_Items) {
    if (p == _pItem) p = nullptr;
  }
}

void qInventory3D::ClearCells() { std::fill(m_Items.begin(), m_Items.end(), nullptr); }

bool qInventory3D::SetSizeInCells(int _iW, int _iH) {
  if (_iW == m_iWidth && _iH == m_iHeight) return false;
  if (!LW_VERIFY(_iW >= 0 && _iH >= 0, LT_ERR, "_iW >= 0 && _iH >= 0")) return false;
  m_Items.clear();
  m_SavedItems.clear();
  m_pItemUnder = nullptr;
  qInventory2D::SetSizeInCells(0, 0);
  qInventory2D::SetSizeInCells(_iW, _iH);
  const size_t cells = static_cast<size_t>(_iW) * static_cast<size_t>(_iH);
  m_Items.assign(cells, nullptr);
  m_SavedItems.assign(cells, nullptr);
  m_bChanged = true;
  // Packing comes after the new storage is in place, because CanPlaceItemAt refuses everything
  // without it.
  if (!m_apItems.empty()) Relayout(true);
  return true;
}

bool qInventory3D::IsCellFree(int _iX, int _iY) {
  if (!LW_VERIFY(_iX >= 0 && _iX < m_iWidth && _iY >= 0 && _iY < m_iHeight, LT_CRIT,
                 "_iCellX >=0 && _iCellX < width && _iCellY >= 0 && _iCellY < height"))
    return false;
  return Cell(_iX, _iY) == nullptr;
}

bool qInventory3D::CanPlaceRect(int _iW, int _iH, int _iX, int _iY) {
  // Cleared first so that no item from an earlier test survives. After a refusal the field may
  // still name the item in the way.
  m_pItemUnder = nullptr;
  if (_iX < 0 || _iY < 0 || _iX >= m_iWidth || _iY >= m_iHeight) return false;
  if (m_bWholeSlot) {
    _iX = _iY = 0;
    m_pItemUnder = Cell(0, 0);
    if (m_bAllowSwap) return true;
  }
  if (static_cast<long long>(_iX) + _iW > m_iWidth || static_cast<long long>(_iY) + _iH > m_iHeight) return false;

  // The rectangle must be empty, or covered exactly by one item of its size
  // whose top left cell is the rectangle's (a swap).
  qInventoryItem* pMet = nullptr;
  for (int i = _iX; i < _iX + _iW; ++i) {
    for (int j = _iY; j < _iY + _iH; ++j) {
      if (!IsCellActive(i, j)) return false;
      qInventoryItem* pCell = Cell(i, j);
      if (!pCell) {
        if (pMet) return false;
        continue;
      }
      m_pItemUnder = pCell;
      if (pMet) {
        if (pCell != pMet) return false;
        continue;
      }
      // An item may first be met only in the corner cell. A 2 by 2 item over another at the same
      // corner passes; if the other lies one column further right, the corner is empty and the
      // meeting in the second column fails here.
      if (!m_bAllowSwap || i != _iX || j != _iY) return false;
      int w = 0, h = 0;
      pCell->GetSizeInCellsIn(&w, &h, this);
      if (w != _iW || h != _iH) return false;
      pMet = pCell;
    }
  }
  return true;
}

bool qInventory3D::CanPlaceItemAt(qInventoryItemIface* _pItem, int _iX, int _iY) {
  if (!LW_VERIFY(HasStorage() && _pItem, LT_CRIT, "m_Items && item")) return false;
  // The place check stays off here: with it on, CanAdd could call FindFreeSpot, which calls this
  // method again without end.
  if (CanAdd(_pItem, false) == ITEM_ADDEDNOT) return false;
  int w = 0, h = 0;
  _pItem->GetSizeInCellsIn(&w, &h, this);
  return CanPlaceRect(w, h, _iX, _iY);
}

// Swapping is off during each test, so an occupied rectangle does not count as free, and the
// former setting is put back before the result is used. The tests overwrite m_pItemUnder.
bool qInventory3D::FindFreeSpot(qInventoryItemIface* _pItem, int* _piX, int* _piY) {
  for (int y = 0; y < m_iHeight; ++y) {
    for (int x = 0; x < m_iWidth; ++x) {
      const bool bAllowSwap = m_bAllowSwap;
      m_bAllowSwap = false;
      const bool bFits = CanPlaceItemAt(_pItem, x, y);
      m_bAllowSwap = bAllowSwap;
      if (bFits) {
        if (_piX) *_piX = x;
        if (_piY) *_piY = y;
        return true;
      }
    }
  }
  return false;
}

bool qInventory3D::PlaceAnywhere(qInventoryItemIface* _pItem) {
  int x = 0, y = 0;
  if (!FindFreeSpot(_pItem, &x, &y)) return false;
  return (PlaceItem(_pItem, x, y) & ITEM_ADDEDFULL) != 0;
}

int qInventory3D::PlaceItem(qInventoryItemIface* _pItem, int _iX, int _iY) {
  if (!CanPlaceItemAt(_pItem, _iX, _iY)) return ITEM_ADDEDNOT;
  qInventoryItem* pItem = cast_to<qInventoryItem>(_pItem);
  if (!pItem) return ITEM_ADDEDNOT;
  int w = 0, h = 0;
  pItem->GetSizeInCellsIn(&w, &h, this);
  const long long lastI = static_cast<long long>(_iX) + w;
  const long long lastJ = static_cast<long long>(_iY) + h;
  // A rectangle past the far edge (a whole slot asked for a cell other than
  // its first) is refused before anything changes: no cell outside the grid
  // is ever written.
  const bool bInsideW = LW_VERIFY(lastI <= m_iWidth, LT_CRIT, "last_i <= this->GetWidthInCells()");
  const bool bInsideH = LW_VERIFY(lastJ <= m_iHeight, LT_CRIT, "last_j <= this->GetHeightInCells()");
  if (!bInsideW || !bInsideH || _iX < 0 || _iY < 0) return ITEM_ADDEDNOT;

  qInventoryItem* pUnder = m_pItemUnder;
  if (pUnder) {
    // Merging goes before swapping. With a limit of 30, outside unlimited mode, a stack of 20
    // takes 10 of a dropped 15; the result says merged in part, and the other 5 stay with the
    // dropped item, which gets no cell.
    const int merged = pUnder->MergeStack(pItem, true);
    if (merged != ITEM_ADDEDNOT) return merged;
    // The swap: the item under leaves, and stays known through GetItemUnder.
    RemoveItem(pUnder);
    m_pItemUnder = pUnder;
  }
  for (int i = _iX; i < lastI; ++i) {
    for (int j = _iY; j < lastJ; ++j) {
      qInventoryItem*& cell = Cell(i, j);
      LW_VERIFY(cell == nullptr, LT_ERR, "m_Items[ i ][ j ] == NULL");
      cell = pItem;
    }
  }
  return ITEM_ADDEDFULL;
}

int qInventory3D::AddItemAt(qInventoryItemIface* _pItem, int _iX, int _iY) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return ITEM_ADDEDNOT;
  qInventoryItemIface* pItem = _pItem;
  if (!LW_VERIFY(!_pItem->IsBaseObject(), LT_CRIT, "!_pItem->IsBaseObject()")) {
    pItem = _pItem->CreateClone();
    if (!pItem) return ITEM_ADDEDNOT;
  }
  if (!CanPlaceItemAt(pItem, _iX, _iY)) return ITEM_ADDEDNOT;
  const int result = PlaceItem(pItem, _iX, _iY);
  // Only an item that took cells joins the list; a merged one gave its pieces to the stack
  // beneath.
  if ((result & ITEM_ADDEDFULL) && !(result & ITEM_MERGED)) {
    qInventoryItem* pUnder = m_pItemUnder;
    const int buf = AddItem(pItem, false, false, nullptr);
    LW_VERIFY(buf & ITEM_ADDEDFULL, LT_ERR, "buf & ITEM_ADDEDFULL");
    m_pItemUnder = pUnder;
  }
  // Must follow AddItem: until then the new item has cells but no list entry, and Validate would
  // empty them.
  Validate();
  return result;
}

int qInventory3D::AddItemDefault(qInventoryItemIface* _pItem, qInventoryItem** _ppNewItem) {
  return AddItemPlaced(_pItem, _ppNewItem);
}

int qInventory3D::AddItemPlaced(qInventoryItemIface* _pItem, qInventoryItem** _ppNewItem) {
  const bool bWasChanged = TakeChanged();
  qInventoryItem* pNew = nullptr;
  // The qualified call goes to the list's own version; an unqualified one would come straight back
  // here.
  int result = qInventory::AddItemDefault(_pItem, &pNew);
  if (pNew && _ppNewItem) *_ppNewItem = pNew;
  if (result == ITEM_ADDEDNOT) {
    // Nothing happened: a change still to be taken stays to be taken.
    m_bChanged = bWasChanged;
    return result;
  }
  if (!(result & ITEM_ADDEDFULL)) {
    LW_REPORT(LT_ERR, "0");
    return result;
  }
  qInventoryItem* pItem = pNew ? pNew : cast_to<qInventoryItem>(_pItem);
  // An item merged whole needs no cell, but the rest of one merged in part does.
  if (pItem && !((result & ITEM_MERGED) && !(result & ITEM_ADDEDPART))) {
    LW_VERIFY(!pItem->IsBaseObject(), LT_ERR, "!pItem->IsBaseObject()");
    // The grid is saved before the item gets a cell, so restoring it brings back the old
    // arrangement without the new item.
    m_SavedItems = m_Items;
    // Relayout(false) also fails when another item loses its place, even if the new one found
    // room. It keeps misfits in the list, so a failed try costs no other item its entry.
    if (!PlaceAnywhere(pItem) && !Relayout(false)) {
      if (!m_bUnlimited) {
        qInventoryItem* buf = RemoveItem(pItem);
        LW_VERIFY(buf, LT_ERR, "buf");
        result &= ~ITEM_ADDEDFULL;
      }
      m_Items = m_SavedItems;
      Validate();
    }
  }
  if (result == ITEM_ADDEDNOT) m_bChanged = bWasChanged;
  Validate();
  return result;
}

// The free spot is searched only after the list itself would take the item in full. The search
// overwrites m_pItemUnder, so even this question can change what GetItemUnder returns.
int qInventory3D::CanAdd(qInventoryItemIface* _pItem, bool _bCheckPlace) {
  int result = qInventory::CanAdd(_pItem, _bCheckPlace);
  if (result == ITEM_ADDEDFULL && _bCheckPlace && !m_bUnlimited && !FindFreeSpot(_pItem, nullptr, nullptr))
    result = CanMergeWhole(_pItem);
  return result;
}

bool qInventory3D::Relayout(bool _bDropMisfits) {
  ClearCells();
  bool bAll = true;
  for (int i = 0; i < GetItemsCnt();) {
    qInventoryItem* pItem = m_apItems[static_cast<size_t>(i)];
    if (PlaceAnywhere(pItem)) {
      ++i;
      continue;
    }
    bAll = false;
    if (!_bDropMisfits) {
      ++i;
      continue;
    }
    // The next item takes this one's index.
    if (!RemoveItem(pItem)) {
      ++i;
      continue;
    }
    if (m_pTaker) m_pTaker->OnItemDropped(pItem);
  }
  m_bChanged = true;
  // Without dropping, misfits are still in the list and Validate would remove them; AddItemPlaced
  // settles that case itself.
  if (_bDropMisfits) Validate();
  return bAll;
}

// The cells go with the item, so the grid keeps no pointer to an item that has left; the item's
// destructor relies on this.
qInventoryItem* qInventory3D::ExtractItem(int _iIndex) {
  qInventoryItem* pItem = qInventory::ExtractItem(_iIndex);
  if (pItem) ClearCellsOf(pItem);
  return pItem;
}

void qInventory3D::RemoveAll() {
  qInventory::RemoveAll();
  for (qInventoryItem*& p : m_Items) {
    LW_VERIFY(p == nullptr, LT_ERR, "m_Items[ i ][ j ] == NULL");
    p = nullptr;
  }
}

// Columns are scanned from the top, so the first match is the top left cell. The item must not be
// null, as an empty cell would match it. When nothing matches, the outputs are 0 and the result is
// false.
bool qInventory3D::FindItemCell(const qInventoryItemIface* _pItem, int* _piX, int* _piY) {
  for (int i = 0; i < m_iWidth; ++i) {
    for (int j = 0; j < m_iHeight; ++j) {
      if (static_cast<const qInventoryItemIface*>(Cell(i, j)) == _pItem) {
        if (_piX) *_piX = i;
        if (_piY) *_piY = j;
        return true;
      }
    }
  }
  LW_VERIFY(m_bUnlimited, LT_ERR, "IsUnlimited() || HaveNeededItem_for_debug");
  if (_piX) *_piX = 0;
  if (_piY) *_piY = 0;
  return false;
}

bool qInventory3D::GetItemScreenPos(qInventoryItemIface* _pItem, float* _pfX, float* _pfY, bool _bCentre) {
  int cx = 0, cy = 0;
  if (!FindItemCell(_pItem, &cx, &cy)) return false;
  float x, y;
  if (_bCentre) {
    int w = 0, h = 0;
    _pItem->GetSizeInCellsIn(&w, &h, this);
    // Cells of 40 pixels, column 3 and width 2 give 40 * (6 + 2) / 2 = 160, the middle of pixels
    // 120 to 200.
    x = static_cast<float>(m_iCellPixW * (2.0 * cx + w) / 2.0);
    y = static_cast<float>(m_iCellPixH * (2.0 * cy + h) / 2.0);
  } else {
    x = static_cast<float>(m_iCellPixW) * static_cast<float>(cx);
    y = static_cast<float>(m_iCellPixH) * static_cast<float>(cy);
  }
  if (_pfX) *_pfX = x + m_fPosX - m_fViewX;
  if (_pfY) *_pfY = y + m_fPosY - m_fViewY;
  return true;
}

void qInventory3D::SetPos(float _fX, float _fY) {
  if (_fX == m_fPosX && _fY == m_fPosY) return;
  m_fPosX = _fX;
  m_fPosY = _fY;
  m_bChanged = true;
}

void qInventory3D::SetView(float _fX, float _fY, float _fW, float _fH) {
  if (_fX == m_fViewX && _fY == m_fViewY && _fW == m_fViewW && _fH == m_fViewH) return;
  m_fViewX = _fX;
  m_fViewY = _fY;
  m_fViewW = _fW;
  m_fViewH = _fH;
  ClampView();
  m_bChanged = true;
}

void qInventory3D::GetView(float* _pfX, float* _pfY, float* _pfW, float* _pfH) const {
  if (_pfX) *_pfX = m_fViewX;
  if (_pfY) *_pfY = m_fViewY;
  if (_pfW) *_pfW = m_fViewW;
  if (_pfH) *_pfH = m_fViewH;
}

void qInventory3D::ClampView() {
  const float fTotalW = static_cast<float>(m_iCellPixW) * static_cast<float>(m_iWidth);
  const float fTotalH = static_cast<float>(m_iCellPixH) * static_cast<float>(m_iHeight);
  // The far limit comes before the zero limit: a window of 300 over a grid of 200 gives -100,
  // which then becomes 0.
  if (m_fViewX > fTotalW - m_fViewW) m_fViewX = fTotalW - m_fViewW;
  if (m_fViewY > fTotalH - m_fViewH) m_fViewY = fTotalH - m_fViewH;
  if (m_fViewX < 0 || m_fViewW == 0) m_fViewX = 0;
  if (m_fViewY < 0 || m_fViewH == 0) m_fViewY = 0;
  m_bChanged = true;
}

void qInventory3D::Scroll(float _fDx, float _fDy) {
  m_fViewX += _fDx;
  m_fViewY += _fDy;
  ClampView();
}

void qInventory3D::SetScrollY(int _iPos) {
  const float fTotalH = static_cast<float>(m_iCellPixH) * static_cast<float>(m_iHeight);
  // A grid of 800 pixels and a window of 300 leave a range of 500, so position 500 scrolls to 250;
  // ClampView holds positions outside 0 to 1000 at the ends.
  m_fViewY = (fTotalH - m_fViewH) * static_cast<float>(_iPos) / 1000.0f;
  ClampView();
}

void qInventory3D::GetOrigin(float* _pfX, float* _pfY) const {
  if (_pfX) *_pfX = m_fPosX - m_fViewX;
  if (_pfY) *_pfY = m_fPosY - m_fViewY;
}

// The reverse of GetOrigin: at position 100 and scroll 40, screen 150 is grid pixel 90.
int qInventory3D::LocalX(float _fScreenX) const { return TruncToInt(_fScreenX - m_fPosX + m_fViewX); }

int qInventory3D::LocalY(float _fScreenY) const { return TruncToInt(_fScreenY - m_fPosY + m_fViewY); }

bool qInventory3D::HitTest(bool _bClamp, float _fScreenX, float _fScreenY) {
  return PointToCell(_bClamp, LocalX(_fScreenX), LocalY(_fScreenY), 0, 0);
}

qInventoryItem* qInventory3D::GetItemAtPoint(float _fScreenX, float _fScreenY) {
  if (!PointToCell(false, LocalX(_fScreenX), LocalY(_fScreenY), 0, 0)) return nullptr;
  if (m_iLastCellX < 0 || m_iLastCellX >= m_iWidth || m_iLastCellY < 0 || m_iLastCellY >= m_iHeight ||
      !HasStorage())
    return nullptr;
  return Cell(m_iLastCellX, m_iLastCellY);
}

bool qInventory3D::CanDropAt(qInventoryItemIface* _pItem, float _fScreenX, float _fScreenY) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return false;
  int w = 0, h = 0;
  _pItem->GetSizeInCellsIn(&w, &h, this);
  if (!PointToCell(true, LocalX(_fScreenX), LocalY(_fScreenY), w, h)) return false;
  // PointToCell may return a blocked cell, so the place is tested again for this item.
  return CanPlaceItemAt(_pItem, m_iLastCellX, m_iLastCellY);
}

int qInventory3D::DropAt(qInventoryItemIface* _pItem, float _fScreenX, float _fScreenY) {
  if (!CanDropAt(_pItem, _fScreenX, _fScreenY)) return ITEM_ADDEDNOT;
  // Uses the last cell that CanDropAt left, so the item goes to the cell that was tested.
  return AddItemAt(_pItem, m_iLastCellX, m_iLastCellY);
}

void qInventory3D::Validate() {
  if (m_bUnlimited) return;
  for (qInventoryItem* pCell : m_Items) {
    if (pCell && GetItemNum(pCell) < 0) {
      LW_REPORT(LT_ERR, "0");
      ClearCellsOf(pCell);
    }
  }
  for (int i = 0; i < GetItemsCnt();) {
    qInventoryItem* pItem = m_apItems[static_cast<size_t>(i)];
    int x = 0, y = 0;
    if (FindItemCell(pItem, &x, &y)) {
      ++i;
      continue;
    }
    LW_REPORT(LT_ERR, "0");
    // The next item takes this one's index.
    if (!RemoveItem(pItem)) ++i;
  }
}

}  // namespace lw
