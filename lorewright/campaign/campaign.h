// qCampaign: the random bonuses of a campaign map (section "CampaignMap" of
// campaign.cfg). For each of up to 40 sprite types it keeps a list of bonus
// objects with a weight each, and draws one of them by weight.
//
//   CampaignMap=Forest
//   Bonuses_17=Medkit Empty Grenade
//   Random=1 0 3
#pragma once

#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/utils/object.h"

namespace lw {

class qRPGFrameWorkIface;

class qCampaignIface : public qObject {
 public:
  // The object id of a bonus drawn by weight for the sprite type, or 0.
  virtual int GetRandomBonus(int _iVid) = 0;
};
LW_DECLARE_IID(qCampaignIface, IID_qCampaignIface);

constexpr int MAX_CAMPAIGN_VIDS = 40;
constexpr int MAX_CAMPAIGN_BONUSES = 99;

class qCampaign : public qRPGBaseObject, public qCampaignIface {
 public:
  // A fixed-size list of numbers, as each entry keeps its bonuses and weights.
  struct qValueList {
    int m_iCount = 0;
    int m_aiValues[MAX_CAMPAIGN_BONUSES] = {};
  };

  qCampaign(int _eType, qRPGFrameWorkIface* _pCreatorFW);
  ~qCampaign() override;

  // Answers 39 with the qCampaignIface part; the rest goes to the base.
  void* CastTo(int _iId) override;
  void Destroy() override;
  int GetRandomBonus(int _iVid) override;

  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  // "Bonuses_<vid>" (names) and "Random" (weights), after the base's keys.
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  void InitParamFlagArrays() override;
  void SetupParamFlags() override {}

  int GetEntryCount() const { return m_iVidCount; }
  int GetEntryVid(int _iEntry) const { return m_aVids[_iEntry]; }
  const qValueList& GetBonuses(int _iEntry) const { return m_aBonuses[_iEntry]; }
  const qValueList& GetWeights(int _iEntry) const { return m_aWeights[_iEntry]; }
  qRPGFrameWorkIface* GetCreatorFW() const { return m_pCreatorFW; }

 private:
  // Adds a value to an entry's list; a value past the list's room is dropped
  // and reported.
  void AddToList(qValueList& _List, int _iValue, const char* _sWhat);

  int m_aVids[MAX_CAMPAIGN_VIDS] = {};
  int m_iVidCount = 0;
  qValueList m_aBonuses[MAX_CAMPAIGN_VIDS];
  qValueList m_aWeights[MAX_CAMPAIGN_VIDS];
  qRPGFrameWorkIface* m_pCreatorFW = nullptr;
  // An entry beyond the 40th is dropped whole: while this is set, the lines
  // of the dropped entry (its sprite type is m_iDroppedVid) and its "Random"
  // lines go nowhere.
  bool m_bDroppingEntry = false;
  int m_iDroppedVid = 0;
};

}  // namespace lw
