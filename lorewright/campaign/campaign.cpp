/*
 * Builds a table of bonus lists from configuration lines and draws one bonus from it by weight.
 * ParseStringCommand takes one line per call and keeps its place between calls: a Bonuses_ line
 * opens or continues the last entry, and a Random line adds weights to that same entry, so the
 * order of the lines matters. Bonuses and weights are paired by position, and their counts are
 * compared only when GetRandomBonus draws.
 */
#include "lorewright/campaign/campaign.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/random.h"

namespace lw {

namespace {

// The flag arrays of every campaign map; nothing is marked in them.
uint8_t s_aCampaignAddonFlags[MAX_RPGPARAMSCOUNT];
uint8_t s_aCampaignRecalcAllFlags[MAX_RPGPARAMSCOUNT];
uint8_t s_aCampaignListFlags[MAX_RPGPARAMSCOUNT];

const char kBonusesKey[] = "Bonuses_";

}  // namespace

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_CAMPAIGN, [](int _iType, qRPGFrameWork* _pFW) -> qRPGBaseObject* {
  return new qCampaign(_iType, _pFW);
})

qCampaign::qCampaign(int _eType, qRPGFrameWorkIface* _pCreatorFW)
    : qRPGBaseObject(_eType, 0), m_pCreatorFW(_pCreatorFW) {
  LW_VERIFY(_eType == TYPE_CAMPAIGN, LT_CRIT, "_eType == TYPE_CAMPAIGN");
}

qCampaign::~qCampaign() = default;

void* qCampaign::CastTo(int _iId) {
  LW_ANSWER(qCampaignIface);
  return qRPGBaseObject::CastTo(_iId);
}

// The object frees itself, so it must have come from new, as the registered factory makes it, and
// no pointer to it may be used afterwards.
void qCampaign::Destroy() { delete this; }

bool qCampaign::GetParamIndex(const char*, int, int*, int*) { return false; }

void qCampaign::InitParamFlagArrays() { BindParamFlagArrays(s_aCampaignAddonFlags, s_aCampaignRecalcAllFlags, s_aCampaignListFlags); }

// Needs at least one entry in the table, because the report names the type of the last one. Both
// callers make sure of that first.
void qCampaign::AddToList(qValueList& _List, int _iValue, const char* _sWhat) {
  if (_List.m_iCount >= MAX_CAMPAIGN_BONUSES) {
    LogPrint(LT_INPTERR, "Error in campaign.cfg for vid %d - more than %d %s, value %d dropped!", m_aVids[m_iVidCount - 1],
             MAX_CAMPAIGN_BONUSES, _sWhat, _iValue);
    return;
  }
  _List.m_aiValues[_List.m_iCount++] = _iValue;
}

bool qCampaign::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                   qRPGFrameWorkIface* _pFW) {
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  if (!_sKey) return false;
  if (!std::strncmp(_sKey, kBonusesKey, sizeof(kBonusesKey) - 1)) {
    const char* c = std::strchr(_sKey, '_');
    if (!LW_VERIFY(c != nullptr, LT_INPTERR, "c && c + 1")) return true;
    const int vid = TextToInt(c + 1);
    // Only the last entry can be continued: two Bonuses_17 lines in a row fill one list, while 17,
    // 18, 17 opens a second entry for 17.
    const bool bSameEntry = m_bDroppingEntry ? vid == m_iDroppedVid
                                             : m_iVidCount > 0 && m_aVids[m_iVidCount - 1] == vid;
    if (!bSameEntry) {
      if (m_iVidCount >= MAX_CAMPAIGN_VIDS) {
        // No room for another entry: this one is dropped with its weights.
        if (!m_bDroppingEntry || vid != m_iDroppedVid)
          LogPrint(LT_INPTERR, "Error in campaign.cfg for vid %d - more than %d sprite types, dropped!", vid,
                   MAX_CAMPAIGN_VIDS);
        // Entries are never removed, so a full table stays full and this flag stays set. The line
        // still counts as handled.
        m_bDroppingEntry = true;
        m_iDroppedVid = vid;
        return true;
      }
      m_bDroppingEntry = false;
      m_aVids[m_iVidCount] = vid;
      m_aBonuses[m_iVidCount] = qValueList();
      m_aWeights[m_iVidCount] = qValueList();
      ++m_iVidCount;
    }
    if (m_bDroppingEntry) return true;
    qValueList& bonuses = m_aBonuses[m_iVidCount - 1];
    for (int i = 0; i < _iCount; ++i) {
      const char* sName = _asValues[i] ? _asValues[i] : "";
      // "Empty", a name that is not found and a missing framework all give id 0. The 0 is still
      // added, since leaving it out would shift the later bonuses against their weights.
      int id = 0;
      if (std::strcmp(sName, "Empty") != 0 && _pFW) {
        qRPGBaseObject* pObj = _pFW->FindObject(sName, false);
        id = pObj ? pObj->GetId() : 0;
      }
      AddToList(bonuses, id, "bonuses");
    }
    return true;
  }
  if (!std::strcmp(_sKey, "Random")) {
    // Without this check the weights of a dropped entry would be added to the last stored one and
    // upset its pairing.
    if (m_bDroppingEntry) return true;
    if (m_iVidCount == 0) {
      LogPrint(LT_INPTERR, "Error in campaign.cfg - Random before any Bonuses_ line, dropped!");
      return true;
    }
    qValueList& weights = m_aWeights[m_iVidCount - 1];
    for (int i = 0; i < _iCount; ++i) AddToList(weights, TextToInt(_asValues[i] ? _asValues[i] : ""), "weights");
    return true;
  }
  return false;
}

int qCampaign::GetRandomBonus(int _iVid) {
  int entry = -1;
  for (int i = 0; i < m_iVidCount; ++i) {
    if (m_aVids[i] == _iVid) {
      entry = i;
      break;
    }
  }
  if (entry < 0) return 0;
  const qValueList& bonuses = m_aBonuses[entry];
  const qValueList& weights = m_aWeights[entry];
  if (bonuses.m_iCount != weights.m_iCount) {
    LogPrint(LT_INPTERR, "Error in campaign.cfg for vid %d - different number of parameters!", _iVid);
    return 0;
  }
  // Summed wide: 99 weights from the file can exceed the range of int.
  int64_t total = 0;
  for (int k = 0; k < weights.m_iCount; ++k) total += weights.m_aiValues[k];
  if (total <= 0) return 0;
  // RandomCrt takes an int, so the wide sum is capped before the cast.
  if (total > INT_MAX) total = INT_MAX;
  int64_t r = RandomCrt(static_cast<int>(total - 1));
  // Each weight takes its share off r, and the bonus that brings r below 0 wins. With weights 1,
  // 0, 3 the total is 4: r = 0 picks the first, r = 1 goes to 0, 0, -3 and picks the third. A
  // weight of 0 leaves r as it was, so its bonus is not drawn.
  for (int k = 0; k < weights.m_iCount; ++k) {
    r -= weights.m_aiValues[k];
    if (r < 0) return bonuses.m_aiValues[k];
  }
  return 0;
}

}  // namespace lw
