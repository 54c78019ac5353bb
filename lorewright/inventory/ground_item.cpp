/*
 * Keeps a picture number and a picture parameter for each picture type of an item. ParseVidCommand
 * fills them from text keys, and CopyGroundItemFrom takes them over from a base item. Reads go
 * through StoredVidType, which sends GVT_MENU2 to the entry of GVT_MENU, while the setters write
 * the entry they are given.
 */
#include "lorewright/inventory/ground_item.h"

#include <cstring>

#include "lorewright/utils/assert.h"

namespace lw {

qGroundItem::qGroundItem(int _iType) : qInventoryItem(_iType) {}

void* qGroundItem::CastTo(int _iId) {
  LW_ANSWER(qGroundItem);
  return qInventoryItem::CastTo(_iId);
}

void qGroundItem::Destroy() { delete this; }

int qGroundItem::StoredVidType(int _iVidType) {
  if (!LW_VERIFY(_iVidType >= 0 && _iVidType < GVT_CNT, LT_CRIT, "_iVidType >= 0 && _iVidType < GVT_CNT")) return -1;
  return _iVidType == GVT_MENU2 ? GVT_MENU : _iVidType;
}

int qGroundItem::GetVid(int _iVidType) {
  int t = StoredVidType(_iVidType);
  // A type outside the range has been reported by now and reads as 0.
  return t < 0 ? 0 : m_aiVid[t];
}

int qGroundItem::GetVidParam(int _iVidType) {
  int t = StoredVidType(_iVidType);
  return t < 0 ? 0 : m_aiVidParam[t];
}

void qGroundItem::SetVid(int _iVidType, int _iVid) {
  if (!LW_VERIFY(_iVidType >= 0 && _iVidType < GVT_CNT, LT_CRIT, "_iVidType >= 0 && _iVidType < GVT_CNT")) return;
  m_aiVid[_iVidType] = _iVid;
}

void qGroundItem::SetVidParam(int _iVidType, int _iParam) {
  if (!LW_VERIFY(_iVidType >= 0 && _iVidType < GVT_CNT, LT_CRIT, "_iVidType >= 0 && _iVidType < GVT_CNT")) return;
  m_aiVidParam[_iVidType] = _iParam;
}

// "VidMENU" with the values 120 and 3 sets picture 120 and parameter 3 for GVT_MENU. _aiValues
// must hold at least _iCount numbers.
bool qGroundItem::ParseVidCommand(const char* _sKey, int _iCount, const int* _aiValues) {
  if (!_sKey || _iCount < 1) return false;
  int type;
  if (!std::strcmp(_sKey, "VidGRND"))
    type = GVT_GRND;
  else if (!std::strcmp(_sKey, "VidINVBig"))
    type = GVT_INVBIG;
  else if (!std::strcmp(_sKey, "VidMENU"))
    type = GVT_MENU;
  else
    return false;
  SetVid(type, _aiValues[0]);
  // A picture number that the line does not give stays as it is.
  if (_iCount >= 2) SetVidParam(type, _aiValues[1]);
  return true;
}

void qGroundItem::CopyGroundItemFrom(qGroundItem* _pBase) {
  if (!_pBase) return;
  SetBaseItem(_pBase);
  // Passing the item itself still sets the base link; just the copying is skipped.
  if (_pBase == this) return;
  for (int t = 0; t < GVT_CNT; ++t) {
    m_aiVid[t] = _pBase->GetVid(t);
    m_aiVidParam[t] = _pBase->GetVidParam(t);
  }
  m_iGroundParam = _pBase->GetGroundParam();
}

}  // namespace lw
