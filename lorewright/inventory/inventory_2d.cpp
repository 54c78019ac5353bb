/*
 * Keeps the geometry of a grid of cells and turns pixel points into cell coordinates. Lowering the
 * usable share or leaving unlimited mode calls the virtual Relayout, which packs the held items
 * anew. PointToCell limits a point to the visible window, converts it to a cell and may probe the
 * neighbours through the virtual CanPlaceRect. Its answer stays in the last-cell fields, so
 * GetLastCell belongs right after a successful call.
 */
#include "lorewright/inventory/inventory_2d.h"

#include <cmath>

#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"

namespace lw {

// The limits come before the cast because converting an out-of-range float to int is undefined in
// C++. As a float, 2147483647 rounds up to 2147483648, so the test needs >= to catch the first
// value that does not fit.
int TruncToInt(float _f) {
  if (std::isnan(_f)) return 0;
  if (_f >= 2147483647.0f) return 2147483647;
  if (_f <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(_f);
}

qInventory2D::qInventory2D(int _iInvNum) : qInventory(_iInvNum) {}

qInventory2D::~qInventory2D() = default;

void* qInventory2D::CastTo(int _iId) {
  LW_ANSWER(qInventory2DIface);
  LW_ANSWER(qInventory2D);
  return qInventory::CastTo(_iId);
}

void qInventory2D::Destroy() { delete this; }

bool qInventory2D::SetSizeInCells(int _iW, int _iH) {
  if (_iW == m_iWidth && _iH == m_iHeight) return false;
  m_iWidth = _iW;
  m_iHeight = _iH;
  return true;
}

void qInventory2D::GetSizeInCells(int* _piW, int* _piH) {
  if (_piW) *_piW = m_iWidth;
  if (_piH) *_piH = m_iHeight;
}

void qInventory2D::SetCellPixelSize(int _iW, int _iH) {
  if (_iW == m_iCellPixW && _iH == m_iCellPixH) return;
  m_iCellPixW = _iW;
  m_iCellPixH = _iH;
  if (!m_apItems.empty()) Relayout(true);
}

bool qInventory2D::SetActiveCellsCnt(int _iActiveCellsCnt) {
  LW_VERIFY(_iActiveCellsCnt >= 0 && _iActiveCellsCnt <= 100, LT_ERR,
            "_iActiveCellsCnt >= 0 && _iActiveCellsCnt <= 100");
  if (m_bUnlimited) _iActiveCellsCnt = 100;
  const bool bLowered = _iActiveCellsCnt < m_iActiveCellsCnt;
  m_iActiveCellsCnt = _iActiveCellsCnt;
  if (!m_apItems.empty() && bLowered) return Relayout(true);
  return true;
}

bool qInventory2D::IsCellActive(int _iX, int _iY) const {
  if (m_iActiveCellsCnt == 100) return true;
  // The usable area grows from a 2 by 3 block through the top three cells of
  // the third column and the fourth row of the first two columns, then column
  // by column; cells are counted column by column.
  const long long n = 6 + (static_cast<long long>(m_iWidth) * m_iHeight - 6) * m_iActiveCellsCnt / 100;
  const long long index = static_cast<long long>(_iX) * m_iHeight + _iY;
  if (n >= 3LL * m_iHeight) return index < n;
  if (_iX < 2 && _iY < 3) return true;
  if (_iX == 2 && _iY < 3 && index <= n + 1) return true;
  if (index == 3 && n >= 10) return true;
  if (index == 7 && n >= 11) return true;
  return false;
}

void qInventory2D::SetUnlimited(bool _bUnlimited) {
  if (_bUnlimited != m_bUnlimited) {
    // The flag changes before Relayout, because the Validate call made there does nothing in
    // unlimited mode. Switching off leaves the share at 100 until SetActiveCellsCnt lowers it.
    m_bUnlimited = _bUnlimited;
    if (!_bUnlimited)
      Relayout(true);
    else
      m_iActiveCellsCnt = 100;
  }
  LogPrint(LT_INFO, "qInventory2D::SetUnlimited %d", _bUnlimited ? 1 : 0);
}

void qInventory2D::SetWholeSlot(bool _bWholeSlot) {
  m_bWholeSlot = _bWholeSlot;
  m_bChanged = true;
}

bool qInventory2D::PointToCell(bool _bClamp, int _iX, int _iY, int _iW, int _iH) {
  m_bAdjusted = false;
  // After a refusal the last cell reads (0, 0), the same as a hit on the first cell, so only the
  // return value tells them apart.
  m_iLastCellX = 0;
  m_iLastCellY = 0;
  // A cell without a size holds no point.
  if (m_iCellPixW <= 0 || m_iCellPixH <= 0) return false;

  long long x = _iX, y = _iY;
  long long left = 0, top = 0;
  long long right = static_cast<long long>(m_iWidth) * m_iCellPixW;
  long long bottom = static_cast<long long>(m_iHeight) * m_iCellPixH;
  if (m_fViewW != 0) {
    if (0 < m_fViewX) left = TruncToInt(m_fViewX);
    if (m_fViewX + m_fViewW < static_cast<float>(right)) right = TruncToInt(m_fViewX + m_fViewW);
  }
  if (m_fViewH != 0) {
    if (0 < m_fViewY) top = TruncToInt(m_fViewY);
    // Measured from the top as limited above, not from the scroll offset.
    if (static_cast<float>(top) + m_fViewH < static_cast<float>(bottom))
      bottom = TruncToInt(static_cast<float>(top) + m_fViewH);
  }

  if (_iW != 0 && _iH != 0) {
    // The point is the item's centre: move it to the centre of its first cell.
    x -= (static_cast<long long>(_iW - 1) * m_iCellPixW) / 2;
    y -= (static_cast<long long>(_iH - 1) * m_iCellPixH) / 2;
  }

  // The pull is half a cell: with 40 pixel cells and a left edge of 0, -15 becomes 5 and passes,
  // while -30 becomes -10 and is refused below.
  if (_bClamp) {
    if (x < left) {
      x += m_iCellPixW / 2;
      m_bAdjusted = true;
    }
    if (y < top) {
      y += m_iCellPixH / 2;
      m_bAdjusted = true;
    }
    if (x >= right) {
      x -= m_iCellPixW / 2;
      m_bAdjusted = true;
    }
    if (y >= bottom) {
      y -= m_iCellPixH / 2;
      m_bAdjusted = true;
    }
  }

  const bool bSized = _iW > 0 && _iH > 0;
  // An item gets one pixel of slack, so its point may lie exactly on the far edge; the step back
  // below then moves the cell.
  const int e = bSized ? 1 : 0;
  if (!(x + e >= left && y + e >= top && x - e < right && y - e < bottom)) return false;

  // Values within the grid's pixel bounds, so the cells fit in an int.
  int cx = static_cast<int>(x / m_iCellPixW);
  int cy = static_cast<int>(y / m_iCellPixH);

  if (bSized) {
    bool bMovedX = false, bMovedY = false, bMovedBack = false, bMovedUp = false;
    if (cx < 0) {
      ++cx;
      bMovedX = true;
    }
    if (!bMovedX && cy < 0) {
      ++cy;
      bMovedY = true;
    }
    // One step only: at width 10 an item 2 wide at column 9 moves to 8, while one 3 wide still
    // overhangs and is left to the caller's placement test.
    if (static_cast<long long>(cx) + _iW > m_iWidth) {
      --cx;
      bMovedBack = true;
    }
    if (!bMovedX && !bMovedY && !bMovedBack && static_cast<long long>(cy) + _iH > m_iHeight) {
      --cy;
      bMovedUp = true;
    }
    // Neighbours are tried only if no edge step was taken. When none fits, the original cell is
    // still returned, so true does not promise a free place.
    if (!bMovedX && !bMovedY && !bMovedBack && !bMovedUp && !CanPlaceRect(_iW, _iH, cx, cy)) {
      // Try the neighbours: left, up, right, down.
      static const int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
      bool bFound = false;
      for (const auto& step : kSteps) {
        if (CanPlaceRect(_iW, _iH, cx + step[0], cy + step[1])) {
          cx += step[0];
          cy += step[1];
          bFound = true;
          break;
        }
      }
      m_bAdjusted = bFound;
    }
  }

  if (cx < 0 || cy < 0 || cx >= m_iWidth || cy >= m_iHeight) return false;
  if (m_bWholeSlot) cx = cy = 0;
  m_iLastCellX = cx;
  m_iLastCellY = cy;
  return true;
}

void qInventory2D::GetLastCell(int* _piX, int* _piY) const {
  if (_piX) *_piX = m_iLastCellX;
  if (_piY) *_piY = m_iLastCellY;
}

}  // namespace lw
