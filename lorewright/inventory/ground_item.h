// qGroundItem: an item with the sprite types under which it is shown on the
// ground, in menus and in the big inventory view. Every role-playing object is
// one.
#pragma once

#include "lorewright/inventory/inventory_item.h"

namespace lw {

// Picture types.
enum qGroundVidType : int {
  GVT_GRND = 0,    // key "VidGRND"
  GVT_MENU = 1,    // key "VidMENU"
  GVT_MENU2 = 2,   // no key: reads picture 1
  GVT_INVBIG = 3,  // key "VidINVBig"
  GVT_CNT = 4,
};

class qGroundItem : public qInventoryItem {
 public:
  explicit qGroundItem(int _iType);

  // Answers 33, then the item's ids.
  void* CastTo(int _iId) override;
  void Destroy() override;

  int GetVid(int _iVidType) override;
  int GetVidParam(int _iVidType) override;
  int GetGroundParam() override { return m_iGroundParam; }
  void SetGroundParam(int _iValue) override { m_iGroundParam = _iValue; }
  void SetGroundParam2(int _iValue) override { m_iGroundParam2 = _iValue; }
  int GetGroundParam2() override { return m_iGroundParam2; }

  // The ground keys "VidGRND", "VidINVBig" and "VidMENU"; false for others.
  bool ParseVidCommand(const char* _sKey, int _iCount, const int* _aiValues);
  void SetVid(int _iVidType, int _iVid);
  void SetVidParam(int _iVidType, int _iParam);
  // Becomes a clone of _pBase with its pictures and first ground number.
  void CopyGroundItemFrom(qGroundItem* _pBase);

 private:
  // The picture type actually stored for _iVidType (type 2 reads type 1), or
  // -1 (reported) outside the types.
  static int StoredVidType(int _iVidType);

  int m_aiVid[GVT_CNT] = {0, 0, 0, 0};
  int m_aiVidParam[GVT_CNT] = {-1, 0, 0, 0};
  int m_iGroundParam = 0;
  int m_iGroundParam2 = 0;
};
LW_DECLARE_IID(qGroundItem, IID_qGroundItem);

}  // namespace lw
