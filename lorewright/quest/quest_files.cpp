// The quest files: the keys of a quest or level section of levels.cfg, the
// levels.cfg writer, and reading levels.cfg and the mission texts into the
// quest server.
//
// levels.cfg versions: FileVer 0 keeps NextQuests as a subquest number of the
// quest's own number and Coment2 as the text itself; FileVer 1 keeps
// NextQuests as a quest key; FileVer 2 (written) keeps both as keys.
#include <cstring>
#include <string>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/items/param_keys.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/file_utils.h"

namespace lw {

namespace {

// The reader chooses how to take NextQuests and Coment2 by this number, so it must match the forms
// WriteLevelsCfg writes. With 0 here, a NextQuests of 3002 in quest 3 would be read back as 3 *
// 1000 + 3002 = 6002.
constexpr int LEVELS_FILE_VERSION = 2;

// The integer-parameter keys in the order a key is tried against them.
const struct {
  // The spelling is shared: GetParamIndex matches keys against it and KeyOf hands it to the
  // writer. Order counts where two keys start alike, as the MAIN and ALTERNATIVE pairs do.
  const char* m_sKey;
  int m_iParam;
} kIntKeys[] = {
    {"AddMoneyMAIN", QP_ADD_MONEY_MAIN},
    {"AddMoneyALTERNATIVE", QP_ADD_MONEY_ALTERNATIVE},
    {"AddExperienceMAIN", QP_ADD_EXPERIENCE_MAIN},
    {"AddExperienceALTERNATIVE", QP_ADD_EXPERIENCE_ALTERNATIVE},
    {"DialogNumMAIN", QP_DIALOG_NUM_MAIN},
    {"DialogNumALTERNATIVE", QP_DIALOG_NUM_ALTERNATIVE},
    {"StartingQuests", QP_STARTING_QUESTS},
    {"EndQuests", QP_END_QUESTS},
    {"Unneeded", QP_UNNEEDED},
    {"SndBegun", QP_SND_BEGUN},
    {"SndComplete", QP_SND_COMPLETE},
    {"SetInfoQuest", QP_SET_INFO_QUEST},
    {"Accomplished", QP_ACCOMPLISHED},
    {"WinOnBegin", QP_WIN_ON_BEGIN},
};

// Looks the table up backwards for the writer. A parameter without an entry, such as
// QP_EXT_INFO_QUEST, gives "", so a parameter newly passed to paramIfPositive needs an entry in
// kIntKeys first.
const char* KeyOf(int _iParam) {
  for (const auto& k : kIntKeys)
    if (k.m_iParam == _iParam) return k.m_sKey;
  return "";
}

std::string JoinValues(int _iCount, const char* const* _asValues) {
  std::string s;
  for (int i = 0; i < _iCount; ++i) {
    if (i > 0) s += ' ';
    s += _asValues[i];
  }
  return s;
}

// One "key=value" line. A line break inside the value becomes a blank: the
// rest of the value would otherwise be read as a line of its own (a new
// quest, a key of another one).
void AppendLine(std::string& _Out, const char* _sKey, const std::string& _sValue) {
  _Out += _sKey;
  _Out += '=';
  for (size_t i = 0; i < _sValue.size(); ++i) {
    const char c = _sValue[i];
    // A run of line breaks gives one blank, because a break right after another break adds
    // nothing: a CR LF pair between "a" and "b" is written as "a b".
    if (c != '\r' && c != '\n') {
      _Out += c;
    } else if (i == 0 || (_sValue[i - 1] != '\r' && _sValue[i - 1] != '\n')) {
      _Out += ' ';
    }
  }
  _Out += "\r\n";
}

}  // namespace

// --- Reading ---------------------------------------------------------------

bool qRPGQuest::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  // A key selects the first known key that it begins; an empty key none.
  for (const auto& k : kIntKeys) {
    // "AddMoney" begins both money keys and selects QP_ADD_MONEY_MAIN, whose entry comes first.
    // Both output pointers may be null.
    if (KeyBegins(_sKey, _iKeyLen, k.m_sKey)) {
      if (_piCount) *_piCount = 1;
      if (_piIndices) _piIndices[0] = k.m_iParam;
      return true;
    }
  }
  return false;
}

// Gives the version of the file read last, which decides the form of NextQuests and Coment2.
// Without a framework or its data the answer is 0, so values are then taken in the oldest form.
int qRPGQuest::GetFileVersion() {
  qRPGFrameWorkIface* pFW = GetFW();
  qRPGDataIface* pData = pFW ? pFW->GetDataIface() : nullptr;
  if (!LW_VERIFY(pData, LT_CRIT, "m_iIniFilesCnt > 0")) return 0;
  return pData->GetLastFileVersion();
}

bool qRPGQuest::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                   qRPGFrameWorkIface* _pFW) {
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  return ParseQuestCommand(_sKey, _iCount, _asValues, _pFW);
}

// Compares whole keys, unlike the prefix match of GetParamIndex. False means an unknown key, a
// wrong number of values, or an unknown state or condition name; the quest is then unchanged,
// because each branch checks before it stores.
bool qRPGQuest::ParseQuestCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                  qRPGFrameWorkIface* _pFW) {
  if (!_sKey || _iCount < 0 || (_iCount > 0 && !_asValues)) return false;
  const std::string key = _sKey;
  const int v0 = _iCount > 0 ? TextToInt(_asValues[0]) : 0;
  // Keys of one number take the first value and need one.
  auto number = [&](int* _piTarget) {
    if (_iCount < 1) return false;
    *_piTarget = v0;
    MarkChanged();
    return true;
  };
  if (key == "LevelNum") return number(&m_iLevelNum);
  if (key == "TimeLine") return number(&m_iTimeLine);
  if (key == "CurTime") return number(&m_iCurTime);
  // Goes straight into the member and not through SetState, so reading a saved state is not
  // handled as a change of state in play.
  if (key == "State") return number(&m_iQuestState);
  if (key == "NextQuests") {
    if (_iCount < 1) return false;
    // In version 0 the value is a subquest of this quest: 2 in quest 3 becomes key 3002.
    // m_iQuestNum must therefore be set before this key is read.
    int target = v0;
    if (GetFileVersion() < 1)
      target = static_cast<int>(static_cast<uint32_t>(m_iQuestNum) * 1000u + static_cast<uint32_t>(v0));
    // Kept as a key, since the target may stand further down in the file and not exist yet.
    SetJumpKey(JT_NEXT, target);
    return true;
  }
  if (key == "LineQuests") {
    if (_iCount != 2) return false;
    LW_VERIFY(v0 > 0 && v0 < JT_COUNT, LT_CRIT, "atoi( _Params[ 0 ] ) > 0 && atoi( _Params[ 0 ] ) < JT_COUNT");
    // Type 0 names the NextQuests link; anything but 0 and 1 has no link to
    // go to and is left out.
    if (v0 >= 0 && v0 < JT_COUNT) SetJumpKey(v0, TextToInt(_asValues[1]));
    return true;
  }
  if (key == "AddItemMAIN" || key == "RemItem") {
    const int list = key == "AddItemMAIN" ? 0 : 1;
    for (int i = 0; i < _iCount; ++i) {
      // Names are turned into object ids here, and the writer turns them back. A name that is not
      // found is left out without failing the line.
      qRPGBaseObject* pObj = _pFW ? _pFW->FindObject(_asValues[i], true) : nullptr;
      if (pObj) AddItem(list, pObj->GetId());
    }
    return true;
  }
  if (key == "ChangeStateItem") {
    if (_iCount != 3) return false;
    const int row = FindStateRow(_asValues[0]);
    const int cond = FindCondition(_asValues[1]);
    if (row < 0 || cond < 0) return false;
    const char* sItem = _asValues[2];
    int vid = TextToInt(sItem);
    if (vid != 0) {
      // The mark lets CheckStateItemVid through for this type; without it, events of the type
      // would be dropped before a quest is asked. The range is the size of the mark table.
      if (vid >= 0 && vid < qQuestServer::MAX_VID_USED) {
        if (qQuestServer* pServer = GetServer()) pServer->MarkVid(vid);
      } else {
        // No sprite type has that number: the text is kept, the number is not.
        LogPrint(LT_INPTERR, "Sprite type %d of ChangeStateItem in %s is out of range", vid,
                 GetName() ? GetName() : "");
        vid = 0;
      }
    }
    // "m" and one digit name a monster: "m7" sets id 7, while "m12" is three characters long and
    // stays a plain name. A quest holds one such id, so a later one replaces it.
    if (std::strlen(sItem) == 2 && sItem[0] == 'm' && sItem[1] >= '0' && sItem[1] <= '9') {
      LW_VERIFY(cond == CSI_DEATH, LT_ERR, "ItemAction == CSI_DEATH");
      m_iNamedMonsterId = sItem[1] - '0';
    }
    SetChangeStateItemWithVid(row, cond, sItem, vid);
    return true;
  }
  if (key == "SetFlagmanCoord") {
    if (_iCount != 5) return false;
    const int row = FindStateRow(_asValues[0]);
    if (row < 0) return false;
    SetFlagmanCoord(row, TextToInt(_asValues[1]), TextToInt(_asValues[2]), TextToInt(_asValues[3]),
                    TextToInt(_asValues[4]));
    return true;
  }
  if (key == "Comment") {
    SetStrParam(QSP_COMMENT, JoinValues(_iCount, _asValues).c_str());
    return true;
  }
  if (key == "Description") {
    SetStrParam(QSP_DESCRIPTION, JoinValues(_iCount, _asValues).c_str());
    return true;
  }
  if (key == "Coment2") {
    // From version 2 on, the value is the key of the text, so the first value is enough. Before
    // that it is the text itself, whose words are joined and handed to SetMainInfo.
    if (GetFileVersion() >= 2)
      SetStrParam(QSP_MAIN_INFO, _iCount > 0 ? _asValues[0] : "");
    else
      SetMainInfo(JoinValues(_iCount, _asValues).c_str(), false);
    return true;
  }
  if (key == "ExtInfoQuest") {
    if (_iCount < 1) return false;
    SetParam(QP_EXT_INFO_QUEST, v0);
    return true;
  }
  if (key == "BeginNext" || key == "UnactualNext") {
    if (_iCount < 1) return false;
    if (v0 != 0) (key == "BeginNext" ? m_bBeginNext : m_bUnactualNext) = true;
    MarkChanged();
    return true;
  }
  return false;
}

// --- Writing ---------------------------------------------------------------

void qRPGQuest::WriteLevelsCfg(std::string& _Out, qRPGFrameWorkIface* _pMainFW) {
  // The quest's own framework is preferred for the type name. The item names further down are
  // looked up in _pMainFW instead, since the quest server's framework is not where the items are
  // held.
  qRPGFrameWorkIface* pFW = GetFW() ? GetFW() : _pMainFW;
  _Out += ";************\r\n";
  // "type=name" opens the section, and the lines after it are read as keys of this object, so it
  // has to come before them.
  AppendLine(_Out, pFW ? pFW->GetTypeName(GetType()) : "", GetName() ? GetName() : "");
  auto intLine = [&](const char* _sKey, int _iValue) { AppendLine(_Out, _sKey, std::to_string(_iValue)); };
  auto paramIfPositive = [&](int _iParam) {
    int v = GetSkillValue(_iParam);
    if (v > 0) intLine(KeyOf(_iParam), v);
  };
  if (m_iLevelNum > 0) intLine("LevelNum", m_iLevelNum);
  intLine("TimeLine", m_iTimeLine);
  for (int p : {QP_ADD_MONEY_MAIN, QP_ADD_MONEY_ALTERNATIVE, QP_ADD_EXPERIENCE_MAIN, QP_ADD_EXPERIENCE_ALTERNATIVE})
    paramIfPositive(p);
  for (int list = 0; list < 2; ++list) {
    if (m_aItems[list].empty()) continue;
    std::string names;
    for (size_t i = 0; i < m_aItems[list].size(); ++i) {
      if (i > 0) names += ' ';
      qRPGBaseObject* pObj = _pMainFW ? _pMainFW->FindById(m_aItems[list][i]) : nullptr;
      if (pObj && pObj->GetName()) names += pObj->GetName();
    }
    AppendLine(_Out, list == 0 ? "AddItemMAIN" : "RemItem", names);
  }
  paramIfPositive(QP_DIALOG_NUM_MAIN);
  paramIfPositive(QP_DIALOG_NUM_ALTERNATIVE);
  if (!m_aStartingQuests.empty()) {
    std::string values;
    for (size_t i = 0; i < m_aStartingQuests.size(); ++i) {
      if (i > 0) values += ' ';
      values += std::to_string(m_aStartingQuests[i]);
    }
    AppendLine(_Out, "StartingQuests", values);
  }
  // Must build the same key as qQuestServer::MakeQuestKey, for the server takes keys apart by
  // 1000: quest 3, subquest 2 gives 3002.
  auto keyOf = [&](qQuestIface* _pQuest) {
    return static_cast<int>(static_cast<uint32_t>(_pQuest->GetQuestNum()) * 1000u +
                            static_cast<uint32_t>(_pQuest->GetSubQuestNum()));
  };
  if (qQuestIface* pNext = GetJump(JT_NEXT)) intLine("NextQuests", keyOf(pNext));
  // The leading 1 is JT_LINE, the type the reader expects as the first of two values: a link to
  // quest 2, subquest 1 is written as "1 2001".
  if (qQuestIface* pLine = GetJump(JT_LINE)) AppendLine(_Out, "LineQuests", "1 " + std::to_string(keyOf(pLine)));
  for (int r = 0; r < QUEST_STATE_ROWS; ++r) {
    for (int c = 0; c < CSI_CNT; ++c) {
      const char* s = m_aStateItemName[r][c].c_str();
      if (!NonEmpty(s)) continue;
      // Row 3 has the name "" and rows 5 to 7 have none, so the reader could not find the row
      // again; the entry is logged and left out.
      if (!NonEmpty(StateRowName(r))) {
        LogPrint(LT_WARN, "ChangeStateItem %s of %s in state %d cannot be written", s, GetName() ? GetName() : "", r);
        continue;
      }
      // The sprite type number gets no value of its own: the reader works it out from the same
      // text.
      AppendLine(_Out, "ChangeStateItem", std::string(StateRowName(r)) + " " + ConditionName(c) + " " + s);
    }
  }
  for (int r = 0; r < QUEST_STATE_ROWS; ++r) {
    int x, y, z, radius;
    if (!GetFlagmanCoord(r, &x, &y, &z, &radius)) continue;
    if (!NonEmpty(StateRowName(r))) {
      LogPrint(LT_WARN, "SetFlagmanCoord of %s in state %d cannot be written", GetName() ? GetName() : "", r);
      continue;
    }
    AppendLine(_Out, "SetFlagmanCoord",
               std::string(StateRowName(r)) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(z) + " " + std::to_string(radius));
  }
  for (int p : {QP_UNNEEDED, QP_ACCOMPLISHED, QP_WIN_ON_BEGIN}) paramIfPositive(p);
  if (m_bBeginNext) intLine("BeginNext", 1);
  if (m_bUnactualNext) intLine("UnactualNext", 1);
  for (int p : {QP_SND_BEGUN, QP_SND_COMPLETE, QP_SET_INFO_QUEST}) paramIfPositive(p);
  if (NonEmpty(GetStrParam(QSP_COMMENT))) AppendLine(_Out, "Comment", GetStrParam(QSP_COMMENT));
  if (NonEmpty(GetStrParam(QSP_MAIN_INFO))) AppendLine(_Out, "Coment2", GetStrParam(QSP_MAIN_INFO));
}

void qQuestServer::SaveObjectsOfType(std::string& _Out, qRPGFrameWorkIface* _pMainFramework, int _iType) {
  for (qRPGQuest* pQuest : Walk(_iType)) pQuest->WriteLevelsCfg(_Out, _pMainFramework);
}

std::string qQuestServer::FormatLevelsCfg(qRPGFrameWorkIface* _pMainFramework) {
  // The version has to stand first, because the NextQuests and Coment2 lines after it are read by
  // it.
  std::string out = "FileVer=" + std::to_string(LEVELS_FILE_VERSION) + "\r\n";
  SaveObjectsOfType(out, _pMainFramework, TYPE_LEVEL);
  SaveObjectsOfType(out, _pMainFramework, TYPE_QUEST);
  return out;
}

bool qQuestServer::Save(const char* _sFileName, qRPGFrameWorkIface* _pMainFramework) {
  if (!LW_VERIFY(_sFileName, LT_CRIT, "_sFileName")) return false;
  // Without the game framework the item lists could not be named: writing
  // the file then would lose them.
  if (!LW_VERIFY(_pMainFramework, LT_CRIT, "_pMainFramework")) return false;
  // The old file stays in place until the new one is complete; it is kept as
  // the ".bak" file.
  if (!SaveWithBackup(_sFileName, FormatLevelsCfg(_pMainFramework))) {
    LogPrint(LT_WARN, "Can't write to file %s", _sFileName);
    return false;
  }
  return true;
}

// One parser reads both files into this server, while the game framework, if there is one, serves
// as the main framework. The result tells about the levels file alone: a mission file that cannot
// be read is logged, and the call can still succeed.
bool qQuestServer::Load(qRPGFrameWorkIface* _pMainFramework, const char* _sLevelsFile, const char* _sMissionFile) {
  qIniParser parser;
  parser.SetMainFramework(_pMainFramework ? _pMainFramework : this);
  parser.SetTargetFramework(this);
  bool bLevels = parser.LoadFile(_sLevelsFile);
  if (!bLevels) LogPrint(LT_WARN, "Can't read file %s", _sLevelsFile ? _sLevelsFile : "");
  if (!parser.LoadFile(_sMissionFile)) LogPrint(LT_WARN, "Can't read file %s", _sMissionFile ? _sMissionFile : "");
  return bLevels;
}

bool qQuestServer::SaveMissionTexts(const char* _sFileName) { return SaveTexts(_sFileName); }

}  // namespace lw
