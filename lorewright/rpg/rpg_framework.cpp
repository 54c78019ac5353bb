/*
 * Keeps the role-playing objects of one framework in an array ordered by id, with a separate hash
 * map from names to objects and several text lists for titles, descriptions, ranks and tips.
 * CreateObject appends with a rising id, which the binary search behind FindById and DestroyObject
 * depends on. While text files are read, ParseListCommand or BeginDescription sets the list mode,
 * and AddListLine then files each line by that mode. Text built on demand leaves through one
 * scratch string, so such a result lasts only until the next one is built. Script calls go to an
 * optional host and fall back to neutral answers without it.
 */
#include "lorewright/rpg/rpg_framework.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/rpg/script_host.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/hash.h"

namespace lw {

// One flag for the whole program, not one per framework: while any framework is being destroyed,
// objects of the others read true as well.
bool g_bFrameWorkDestroying = false;

namespace {

// The section name of each object type, which also starts its objects in a
// typed text file.
const char* const kTypeNames[TYPE_CNT] = {
    "Character", "Character", "Weapon", "Ammo", "Armor",      "Implant",    "Equip",
    "Objects",   "Quest",     "Map",    "SurviveMap", "Interval", "CampaignMap",
};

// Quests and levels are treated apart in two places: GetTitle never falls back to their internal
// name, and DestroyObject accepts their base objects without a report.
bool IsQuestType(int _iType) { return _iType == TYPE_QUEST || _iType == TYPE_LEVEL; }

// The buffer is ample for the "%d_%d" keys built here: two ints of at most 11 characters each and
// the underscore make 23. Longer output would be cut, not overrun.
std::string Printf(const char* _sFormat, int _a, int _b) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), _sFormat, _a, _b);
  return buf;
}

}  // namespace

// The first 64 slots are taken at once; CreateObject later adds room in steps of 64.
qRPGFrameWork::qRPGFrameWork() { m_apItems.reserve(64); }

qRPGFrameWork::~qRPGFrameWork() {
  // Objects read this while they go (the hero base does).
  bool bWasDestroying = g_bFrameWorkDestroying;
  g_bFrameWorkDestroying = true;
  // Taken out of the array first, so that nothing an object does while it
  // goes can reach an object already destroyed through the array.
  std::vector<qRPGBaseObject*> items;
  items.swap(m_apItems);
  // The map holds bare pointers, so it is emptied before the first object goes; name lookups made
  // during the teardown find nothing.
  m_NamesMap.clear();
  for (qRPGBaseObject* p : items) {
    if (p) p->Destroy();
  }
  // The earlier value is put back rather than false, so a framework destroyed inside another's
  // teardown does not clear the flag too early.
  g_bFrameWorkDestroying = bWasDestroying;
}

void* qRPGFrameWork::CastTo(int _iId) {
  LW_ANSWER(qRPGFrameWorkIface);
  LW_ANSWER(qRPGDataIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

// The framework must have come from new, as in CreateRPGFrameWork, and must not be touched after
// this call.
void qRPGFrameWork::Destroy() { delete this; }

uint32_t qRPGFrameWork::HashName(const char* _sName) { return HashString(_sName); }

// Makes an object of the given type, owned by this framework from the moment it enters the array.
// A type without a creator, or a creator that returns null, is reported and gives null with the
// array unchanged. With _bFinished false the just-created mark is not cleared here, which is how
// CloneObject asks for its object.
qRPGBaseObject* qRPGFrameWork::CreateObject(int _iType, bool _bFinished) {
  qRPGObjectCreator pCreate = GetRPGObjectCreator(_iType);
  qRPGBaseObject* pObj = pCreate ? pCreate(_iType, this) : nullptr;
  if (!LW_VERIFY(pObj, LT_CRIT, "NewObject")) return nullptr;
  pObj->SetFW(this);
  pObj->Reset();
  // Above every id in the array, which keeps it sorted.
  pObj->SetId(m_apItems.empty() ? 1 : m_apItems.back()->GetId() + 1);
  // The name is only a placeholder and is not meant for the name map, so many new objects can
  // share it without a duplicate report.
  pObj->SetName("unnamed", false);
  if (m_apItems.size() == m_apItems.capacity()) m_apItems.reserve(m_apItems.capacity() + 64);
  m_apItems.push_back(pObj);
  if (_bFinished) pObj->SetJustCreated(false);
  return pObj;
}

// Walks only the entries whose hash matches. A null name gives null silently, and the name "Empty"
// is never logged as missing, even with _bLog set.
qRPGBaseObject* qRPGFrameWork::FindObject(const char* _sName, bool _bLog) {
  if (!_sName) return nullptr;
  auto range = m_NamesMap.equal_range(HashName(_sName));
  for (auto it = range.first; it != range.second; ++it) {
    // Names with equal hashes are told apart by the name itself.
    if (it->second.m_sName == _sName) return it->second.m_pObject;
  }
  if (_bLog && std::strcmp(_sName, "Empty") != 0) LogPrint(LT_NOTICE, "Object %s was not found!!!", _sName);
  return nullptr;
}

// Gives an object its one entry in the name map. If another object already holds the name, that
// one keeps it and the newcomer is left with no entry: when an object registered as "Axe" asks for
// a taken "Sword", "Axe" is gone and "Sword" still finds the first object.
void qRPGFrameWork::RegisterName(const char* _sName, qRPGBaseObject* _pObject) {
  if (!_sName || !_pObject) return;
  // A renamed object is found by its new name only.
  UnregisterObject(_pObject);
  const uint32_t h = HashName(_sName);
  auto range = m_NamesMap.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.m_sName == _sName) {
      LW_REPORT(LT_ERR, "0");
      LogPrint(LT_ERR, "Base object %s has duplicate names", _sName);
      return;
    }
  }
  m_NamesMap.insert({h, NameEntry{_sName, _pObject}});
}

// Searches the whole map by pointer instead of by name, so entries are found even when the
// object's name has changed since. The count returned lets DestroyObject notice a base object that
// had no entry.
int qRPGFrameWork::UnregisterObject(qRPGBaseObject* _pObject) {
  int n = 0;
  for (auto it = m_NamesMap.begin(); it != m_NamesMap.end();) {
    if (it->second.m_pObject == _pObject) {
      it = m_NamesMap.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

std::vector<std::pair<std::string, qRPGBaseObject*>> qRPGFrameWork::GetRegisteredNames() const {
  std::vector<std::pair<std::string, qRPGBaseObject*>> v;
  for (const auto& e : m_NamesMap) v.push_back({e.second.m_sName, e.second.m_pObject});
  return v;
}

// Checks base objects only and just reports; nothing is changed. A quest also enters its string
// parameter 2, so that text must not share a hash with any object name either. The first name seen
// for a hash stays in the map and is the one later clashes are reported against.
void qRPGFrameWork::CheckHashes() {
  std::map<uint32_t, std::string> seen;
  auto enter = [&seen](const char* _sName) {
    uint32_t h = HashName(_sName);
    auto it = seen.find(h);
    if (it == seen.end()) {
      seen[h] = _sName;
      return;
    }
    LW_REPORT(LT_ERR, "0");
    LogPrint(LT_ERR, "Objects %s and %s have equal hashes %d, %d", _sName, it->second.c_str(), static_cast<int>(h),
             static_cast<int>(h));
  };
  for (qRPGBaseObject* p : m_apItems) {
    if (!p->IsBaseObject()) continue;
    enter(p->GetName() ? p->GetName() : "");
    if (p->GetType() == TYPE_QUEST && NonEmpty(p->GetStrParam(2))) enter(p->GetStrParam(2));
  }
}

// Returns the match with the lowest id, as the array is in id order. A _iVidParam of -1 accepts
// any value on the object.
qRPGBaseObject* qRPGFrameWork::FindBaseObjectByVid(int _iVid, int _iVidParam) {
  for (qRPGBaseObject* p : m_apItems) {
    if (p->IsBaseObject() && p->GetVid(0) == _iVid && (_iVidParam == -1 || p->GetVidParam(0) == _iVidParam))
      return p;
  }
  return nullptr;
}

qRPGBaseObject* qRPGFrameWork::CloneByName(const char* _sName, bool _bLog) {
  qRPGBaseObject* p = FindObject(_sName, _bLog);
  return p ? CloneObject(p) : nullptr;
}

// The copy is a new object of the same type with its own id in this framework. CopyFrom runs after
// CreateObject, so the copied values replace those that Reset set.
qRPGBaseObject* qRPGFrameWork::CloneObject(qRPGBaseObject* _pObject) {
  if (!_pObject) return nullptr;
  qRPGBaseObject* p = CreateObject(_pObject->GetType(), false);
  if (p) p->CopyFrom(_pObject);
  return p;
}

int qRPGFrameWork::GetSkillById(int _iId, int _iParam) { return GetObjectSkill(FindById(_iId), _iParam); }

// A null object counts as 0, which lets GetSkillById pass on a failed lookup unchecked; a result
// of 0 therefore does not prove that the object exists.
int qRPGFrameWork::GetObjectSkill(qRPGBaseObject* _pObject, int _iParam) {
  return _pObject ? _pObject->GetSkillValue(_iParam) : 0;
}

const char* const* qRPGFrameWork::GetTextById(int _iId) {
  qRPGBaseObject* p = FindById(_iId);
  return p ? m_HeroTexts.GetLines(p->GetName()) : nullptr;
}

// Tries sources in order until one is not empty: the first text line under the object's name,
// string parameter 0, a shared hero text, and last the name itself. Quests and levels stop before
// the name and give null, so callers must be ready for null.
const char* qRPGFrameWork::GetTitle(qRPGBaseObject* _pObject) {
  if (!LW_VERIFY(_pObject, LT_CRIT, "_pObject")) return nullptr;
  const bool bHero = _pObject->GetType() == TYPE_HERO;
  const char* sName = _pObject->GetName();
  const char* s = sName ? (bHero ? m_HeroTexts : m_Descriptions).GetFirstLine(sName) : nullptr;
  if (NonEmpty(s)) return s;
  s = _pObject->GetStrParam(0);
  if (NonEmpty(s)) return s;
  // Only a hero name of exactly nine characters gets here, and its last character picks the shared
  // text: a name ending in 3 looks up "Char3".
  if (bHero && sName && std::strlen(sName) == 9) {
    std::string charName = std::string("Char") + sName[8];
    s = m_HeroTexts.GetFirstLine(charName.c_str());
    if (NonEmpty(s)) return s;
  }
  if (!IsQuestType(_pObject->GetType()) && NonEmpty(sName)) return sName;
  return nullptr;
}

// The filter and position live in the framework, so only one search can run at a time: a BeginFind
// inside a FindNext loop replaces the outer search.
qRPGBaseObject* qRPGFrameWork::BeginFind(int _iFlags, int _iValueA, int _iValueB) {
  m_iFindFlags = _iFlags;
  m_iFindValueA = _iValueA;
  m_iFindValueB = _iValueB;
  m_iFindPos = -1;
  return FindNext();
}

// At least one of FIND_BASE and FIND_CLONE must be set, or nothing passes. The remaining flags
// narrow the result together, and type, kind and vid are all compared with the same value A.
bool qRPGFrameWork::Passes(qRPGBaseObject* _pObject) const {
  const bool bBase = _pObject->IsBaseObject();
  if (!(((m_iFindFlags & FIND_BASE) && bBase) || ((m_iFindFlags & FIND_CLONE) && !bBase))) return false;
  if ((m_iFindFlags & FIND_TYPE) && _pObject->GetType() != m_iFindValueA) return false;
  if ((m_iFindFlags & FIND_KIND) && _pObject->GetItemKind() != m_iFindValueA) return false;
  if ((m_iFindFlags & FIND_VID) && _pObject->GetVid(0) != m_iFindValueA) return false;
  // Here -1 on the object means it fits any wanted value, the reverse of FindBaseObjectByVid,
  // where -1 in the request does. With value B at 5, objects holding 5 or -1 pass.
  if (m_iFindFlags & FIND_VIDPARAM) {
    int v = _pObject->GetVidParam(0);
    if (v != -1 && v != m_iFindValueB) return false;
  }
  return true;
}

// Steps by index, so removing an object at or before the current position shifts the rest down and
// the next call passes over one of them.
qRPGBaseObject* qRPGFrameWork::FindNext() {
  while (++m_iFindPos < GetObjectsCount()) {
    qRPGBaseObject* p = m_apItems[static_cast<size_t>(m_iFindPos)];
    if (Passes(p)) return p;
  }
  // Parked at the end, so that further calls keep returning null and the position cannot creep
  // upward.
  m_iFindPos = GetObjectsCount();
  return nullptr;
}

void qRPGFrameWork::SetHeroesBonusParam(int _iParam) {
  for (qRPGBaseObject* p : m_apItems)
    if (p->GetType() == TYPE_HERO) p->SetBonusParam(_iParam);
}

// Binary search that relies on the array being sorted by id. With ids 1, 3 and 7, asking for 3
// gives position 1, while asking for 4 lands on 7, which does not match, and gives -1. Ids start
// at 1, so zero and below are refused at once.
int qRPGFrameWork::FindPosById(int _iId) const {
  if (_iId <= 0) return -1;
  auto it = std::lower_bound(m_apItems.begin(), m_apItems.end(), _iId,
                             [](qRPGBaseObject* p, int id) { return p->GetId() < id; });
  if (it == m_apItems.end() || (*it)->GetId() != _iId) return -1;
  return static_cast<int>(it - m_apItems.begin());
}

// An unknown id becomes position -1, which GetObjectAt turns into null.
qRPGBaseObject* qRPGFrameWork::FindById(int _iId) { return GetObjectAt(FindPosById(_iId)); }

qRPGBaseObject* qRPGFrameWork::GetObjectAt(int _iPos) const {
  return (_iPos >= 0 && _iPos < static_cast<int>(m_apItems.size())) ? m_apItems[static_cast<size_t>(_iPos)] : nullptr;
}

// Removes and destroys an object of this framework. False means nothing was destroyed. The pointer
// must still be valid, since its id is read before it is checked against the array.
bool qRPGFrameWork::DestroyObject(qRPGBaseObject* _pObject) {
  if (!LW_VERIFY(_pObject, LT_CRIT, "_pObject")) return false;
  int pos = FindPosById(_pObject->GetId());
  // The object at that id must be this very object, not another with its number.
  if (pos >= 0 && m_apItems[static_cast<size_t>(pos)] != _pObject) pos = -1;
  if (!LW_VERIFY(pos >= 0, LT_CRIT, "pos >= 0")) return false;
  if (_pObject->IsBaseObject()) {
    // Only a report: a base object of another type is still unregistered and destroyed.
    LW_VERIFY(IsQuestType(_pObject->GetType()), LT_CRIT, "!m_apItems[ _iNum ]->IsBaseObject() || bIsQuest");
    // Only the entries of this object go, never another's with an equal hash.
    if (UnregisterObject(_pObject) == 0) LW_REPORT(LT_ERR, "0");
  }
  // Erased before Destroy, so that lookups by id made while the object goes cannot find it.
  // Erasing keeps the order by id.
  m_apItems.erase(m_apItems.begin() + pos);
  _pObject->Destroy();
  return true;
}

void qRPGFrameWork::SetTriple(int _iA, int _iB, int _iC) {
  m_aiTriple[0] = _iA;
  m_aiTriple[1] = _iB;
  m_aiTriple[2] = _iC;
}

void qRPGFrameWork::GetTriple(int* _piA, int* _piB, int* _piC) {
  if (_piA) *_piA = m_aiTriple[0];
  if (_piB) *_piB = m_aiTriple[1];
  if (_piC) *_piC = m_aiTriple[2];
}

void qRPGFrameWork::NotifyHost(int _iValue) {
  if (m_pScriptHost) m_pScriptHost->Notify(_iValue, 0);
}

// The formula numbers are static in qRPGBaseObject, so this reaches the objects of every
// framework, not just this one.
void qRPGFrameWork::ResetScriptCaches() {
  qRPGBaseObject::ResetFormulaCache();
  ResetRegisteredScriptCaches();
}

const char* qRPGFrameWork::GetTypeName(int _iType) {
  if (!LW_VERIFY(_iType >= 0 && _iType < TYPE_CNT, LT_CRIT, "0")) return "";
  return kTypeNames[_iType];
}

int qRPGFrameWork::CallScriptFunction(int _iFunc, const char* _sArgFormat, int _iArg1, int _iArg2, int _iArg3) {
  return m_pScriptHost ? m_pScriptHost->CallScriptFunction(_iFunc, _sArgFormat, _iArg1, _iArg2, _iArg3) : 0;
}

// Without a host the answer is -1, not the 0 that the other numeric host calls give.
int qRPGFrameWork::FindScriptFunction(const char* _sName) {
  return m_pScriptHost ? m_pScriptHost->FindScriptFunction(_sName) : -1;
}

int qRPGFrameWork::GetHostValue() { return m_pScriptHost ? m_pScriptHost->GetValue() : 0; }

void qRPGFrameWork::HostUpdate() {
  if (m_pScriptHost) m_pScriptHost->Update();
}

int qRPGFrameWork::HostQuery(int _iA, int _iB) { return m_pScriptHost ? m_pScriptHost->Query(_iA, _iB) : 0; }

// Gives null for an unknown selector, a negative number or an empty list. With three entries,
// number 7 becomes min(7, 2) and returns the third.
const char* qRPGFrameWork::GetListEntry(int _iSelector, int _iNum) {
  qItemInfo* pList = _iSelector == LIST_RANKS ? &m_Ranks : _iSelector == LIST_HERO_SKILLS ? &m_HeroSkills : nullptr;
  if (!pList || _iNum < 0 || pList->GetCount() == 0) return nullptr;
  // A number beyond the list gives its last entry.
  return pList->GetLine(std::min(_iNum, pList->GetCount() - 1));
}

// Exact, case-sensitive match. The mode set here stays in force for the following lines until
// another list command or a description section changes it; false leaves it as it was.
bool qRPGFrameWork::ParseListCommand(const char* _sName) {
  if (!_sName) return false;
  static const struct {
    const char* name;
    int mode;
  } kLists[] = {{"ListOfRanks", LIST_RANKS_MODE},
                {"ListOfHeroSkills", LIST_HERO_SKILLS_MODE},
                {"MouseTips", LIST_MOUSE_TIPS},
                {"VidDirs", LIST_VID_DIRS}};
  for (const auto& l : kLists) {
    if (!std::strcmp(_sName, l.name)) {
      m_iListMode = l.mode;
      return true;
    }
  }
  return false;
}

// Opens the section that the next AddListLine calls fill. Known objects come first, whatever the
// mode: heroes go to the hero texts, others to the descriptions. Only names that match neither an
// object nor the two marker words fall through to the current mode.
bool qRPGFrameWork::BeginDescription(const char* _sName) {
  if (!_sName) return false;
  qRPGBaseObject* p = FindObject(_sName, false);
  if (p && p->GetType() == TYPE_HERO) {
    m_HeroTexts.Add(_sName);
    m_iListMode = LIST_HERO_TEXTS;
    return true;
  }
  if (p || std::strstr(_sName, "Coment2") || std::strstr(_sName, "Description")) {
    m_Descriptions.Add(_sName);
    m_iListMode = LIST_DESCRIPTIONS;
    return true;
  }
  // The mode is left alone here, so one "VidDirs" command serves a run of sections. An object's
  // section in between switches the mode, and the command is then needed again.
  if (m_iListMode == LIST_VID_DIRS) {
    m_VidDirs.Add(_sName);
    return true;
  }
  if (m_iListMode == LIST_MOUSE_TIPS) {
    m_MouseTips.Add(_sName);
    return true;
  }
  return false;
}

void qRPGFrameWork::AddListLine(const char* _sLine) {
  switch (m_iListMode) {
    case LIST_HERO_TEXTS: m_HeroTexts.AddLine(_sLine); break;
    case LIST_DESCRIPTIONS: m_Descriptions.AddLine(_sLine); break;
    case LIST_RANKS_MODE: m_Ranks.AddString(_sLine); break;
    case LIST_HERO_SKILLS_MODE: m_HeroSkills.AddString(_sLine); break;
    case LIST_VID_DIRS: m_VidDirs.AddLine(_sLine); break;
    case LIST_MOUSE_TIPS: m_MouseTips.AddLine(_sLine); break;
    default: LW_REPORT(LT_ERR, "0"); break;
  }
}

const char* const* qRPGFrameWork::GetVidDirLines(int _iKind, const char* _sName) {
  if (_iKind == 0) return m_VidDirs.GetLines(_sName);
  if (_iKind == 1) return m_MouseTips.GetLines(_sName);
  LW_REPORT(LT_ERR, "0");
  return nullptr;
}

// Sections are keyed by both numbers: 3 and 1 look up "3_1".
const char* const* qRPGFrameWork::GetVidDirLinesFor(int _iKind, int _iA, int _iB) {
  return GetVidDirLines(_iKind, Printf("%d_%d", _iA, _iB).c_str());
}

const char* qRPGFrameWork::GetVidDirFirstLine(int _iA, int _iB) {
  return m_VidDirs.GetFirstLine(Printf("%d_%d", _iA, _iB).c_str());
}

const char* qRPGFrameWork::GetObjectText(const char* _sName) {
  return JoinLines(_sName ? m_Descriptions.GetLines(_sName) : nullptr, -1);
}

// Every caller shares this one string, so a result must be used or copied before the next call
// that formats text.
const char* qRPGFrameWork::Scratch(const std::string& _Text) {
  m_sScratch.Assign(_Text.c_str());
  return m_sScratch.safe_str();
}

// Joins the lines of the item's description into one text, either raw or with templates expanded.
// An item without a section, or with an empty one, gives an empty text rather than null.
const char* qRPGFrameWork::GetItemDescription(qRPGBaseObject* _pItem, bool _bTemplates) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "item")) {
    LW_REPORT(LT_CRIT, "obj");
    return Scratch("");
  }
  const char* sName = _pItem->GetName();
  qItemInfo* pSection = sName ? m_Descriptions.Find(sName) : nullptr;
  if (!pSection || pSection->GetCount() == 0) return Scratch("");
  // The lines are kept whole, however long: no fixed buffers cut them.
  std::vector<std::string> lines;
  if (!_bTemplates) {
    for (int i = 0; i < pSection->GetCount(); ++i) lines.push_back(pSection->GetLine(i));
  } else {
    std::string title = NonEmpty(GetTitle(_pItem)) ? GetTitle(_pItem) : "";
    const char* sTitleLine = m_Descriptions.GetFirstLine(sName);
    qIniParser parser;
    parser.SetMainFramework(this);
    parser.SetTargetFramework(nullptr);
    static const char kTemplate[] = "<Template>";
    for (int i = 0; i < pSection->GetCount(); ++i) {
      const char* sLine = pSection->GetLine(i);
      std::string out;
      if (!std::strncmp(sLine, kTemplate, sizeof(kTemplate) - 1)) {
        // A "<Template>" line is repeated once per info parameter with the marker cut off: three
        // parameters give three lines, none gives no line at all.
        for (int e = 0; e < _pItem->GetInfoParamsCount(); ++e) {
          out.clear();
          parser.ExpandTemplate(sLine + sizeof(kTemplate) - 1, _pItem, out, e);
          lines.push_back(out);
        }
        continue;
      }
      // Pointers are compared, not text, so a later line with the same words as the title line is
      // not replaced. Entry -1 marks an expansion that belongs to no info parameter.
      parser.ExpandTemplate(sLine == sTitleLine ? title.c_str() : sLine, _pItem, out, -1);
      lines.push_back(out);
    }
  }
  // Pointers are taken only once all lines are stored, because a growing vector moves its strings
  // and would leave earlier pointers dangling. The closing null ends the list for JoinLines.
  std::vector<const char*> ptrs;
  for (const std::string& l : lines) ptrs.push_back(l.c_str());
  ptrs.push_back(nullptr);
  return JoinLines(ptrs.data(), static_cast<int>(lines.size()));
}

// Replaces the whole section. A null text just removes it, while an empty text leaves a section
// without lines. "A\r\n\r\nB" is stored as the two lines A and B.
void qRPGFrameWork::SetDescription(const char* _sName, const char* _sText) {
  if (!LW_VERIFY(_sName, LT_CRIT, "_sItemName")) return;
  m_Descriptions.Remove(_sName);
  if (!_sText) return;
  m_Descriptions.Add(_sName);
  // Lines end at runs of CR and LF (so empty lines vanish); a line longer than
  // the reader takes is cut there.
  const char* p = _sText;
  while (*p) {
    while (*p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    const char* e = p;
    while (*e && *e != '\r' && *e != '\n') ++e;
    std::string line(p, static_cast<size_t>(e - p));
    if (line.size() > MAX_DESCRIPTION_LINE) line.resize(MAX_DESCRIPTION_LINE);
    m_Descriptions.AddLine(line.c_str());
    p = e;
  }
}

void qRPGFrameWork::SetItemDescription(qRPGBaseObject* _pItem, const char* _sText) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "item")) return;
  SetDescription(_pItem->GetName(), _sText);
}

// Joins up to _iCount lines, or up to the null entry when it is -1; a null entry ends the list in
// both cases. Breaks are held back until a line with text follows, so trailing empty lines vanish
// while inner ones stay: "A", "", "B", "" gives "A\r\n\r\nB".
const char* qRPGFrameWork::JoinLines(const char* const* _asLines, int _iCount) {
  std::string out;
  int pending = 0;
  if (_asLines) {
    for (int i = 0; (_iCount == -1 || i < _iCount) && _asLines[i]; ++i) {
      if (i > 0) ++pending;
      if (_asLines[i][0]) {
        for (; pending > 0; --pending) out += "\r\n";
        out += _asLines[i];
      }
    }
  }
  return Scratch(out);
}

// Formats the current value, not the stored one. Parameter 15 is shown with 38 as its limit, so 40
// and 100 give "40/100"; 17 is shown as a rank name, and 14 gives an empty text. An object that is
// no hero is reported but still formatted.
const char* qRPGFrameWork::FormatHeroParam(qRPGBaseObject* _pHero, int _iParam) {
  if (!LW_VERIFY(_pHero, LT_CRIT, "_pObj")) return Scratch("");
  LW_VERIFY(_pHero->GetType() == TYPE_HERO, LT_CRIT, "_pObj->GetType() == TYPE_HERO");
  int v = _pHero->GetSkillValue(_iParam);
  char buf[64];
  switch (_iParam) {
    case 14: return Scratch("");
    case 15: std::snprintf(buf, sizeof(buf), "%d/%d", v, _pHero->GetSkillValue(38)); break;
    case 17: {
      const char* s = GetListEntry(LIST_RANKS, v);
      return Scratch(s ? s : "");
    }
    case 18: std::snprintf(buf, sizeof(buf), "$%d", v); break;
    default: std::snprintf(buf, sizeof(buf), "%d", v); break;
  }
  return Scratch(buf);
}

// Writes the descriptions only; hero texts, ranks, skills, tips and vid lines are not part of the
// file.
bool qRPGFrameWork::SaveTexts(const char* _sFileName) {
  if (!LW_VERIFY(_sFileName, LT_ERR, "_sFileName")) return false;
  return m_Descriptions.Save(_sFileName);
}

const char* qRPGFrameWork::GetText(const char* _sSection, const char* _sKey) {
  return m_pScriptHost ? m_pScriptHost->GetText(_sSection, _sKey) : nullptr;
}

// A name already listed only gets its new version and keeps its place, which works even when the
// list is full. A new name beyond MAX_LOADED_FILES is reported and dropped.
void qRPGFrameWork::AddLoadedFile(const char* _sName, int _iVersion) {
  if (!_sName) return;
  for (LoadedFile& f : m_aLoadedFiles) {
    if (!std::strcmp(f.m_sName.safe_str(), _sName)) {
      f.m_iVersion = _iVersion;
      return;
    }
  }
  if (!LW_VERIFY(GetLoadedFilesCount() < MAX_LOADED_FILES, LT_CRIT, "m_iIniFilesCnt < MAX_LOADED_FILES")) return;
  m_aLoadedFiles.push_back({qString(_sName), _iVersion});
}

// A result of 0 also stands for a null or unlisted name.
int qRPGFrameWork::GetFileVersion(const char* _sName) {
  if (!_sName) return 0;
  for (LoadedFile& f : m_aLoadedFiles)
    if (!std::strcmp(f.m_sName.safe_str(), _sName)) return f.m_iVersion;
  return 0;
}

// Answers for the last name added to the list; loading an earlier file again does not move it to
// the end.
int qRPGFrameWork::GetLastFileVersion() {
  if (!LW_VERIFY(!m_aLoadedFiles.empty(), LT_CRIT, "m_iIniFilesCnt > 0")) return 0;
  return m_aLoadedFiles.back().m_iVersion;
}

const char* qRPGFrameWork::GetLoadedFileName(int _iIndex) const {
  return (_iIndex >= 0 && _iIndex < GetLoadedFilesCount()) ? m_aLoadedFiles[static_cast<size_t>(_iIndex)].m_sName.c_str()
                                                           : nullptr;
}

// If memory for the object cannot be had, null is written to _ppFrameWork, so the caller must
// check it. The caller owns the result and ends it with Destroy.
void CreateRPGFrameWork(qRPGFrameWorkIface** _ppFrameWork) {
  qRPGFrameWork* p = new (std::nothrow) qRPGFrameWork();
  if (_ppFrameWork) *_ppFrameWork = p;
}

}  // namespace lw
