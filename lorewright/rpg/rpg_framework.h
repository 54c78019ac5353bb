// qRPGFrameWork: owns the role-playing objects of one data set. It makes them
// by type (through the classes registered in rpg_object_factory.h), numbers
// them, keeps them sorted by number, finds base objects by name, clones and
// destroys them; and it keeps the texts the typed text files bring: the ranks
// and hero-skills lists, the hero texts, object descriptions, sprite-type
// folders and mouse tips, the files read with their versions, and a player
// name. Requests for script formulas and game texts go to the game's script
// host when one is attached (never in the editor).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lorewright/iniparser/item_info.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/qstring.h"

namespace lw {

class qRPGFrameWork : public qRPGFrameWorkIface, public qRPGDataIface {
 public:
  static constexpr int MAX_LOADED_FILES = 50;
  // The longest description line SetDescription keeps: the longest line the
  // typed text reader reads back.
  static constexpr size_t MAX_DESCRIPTION_LINE = 999;

  // List modes: where the lines being read go.
  enum : int {
    LIST_NONE = 0,
    LIST_HERO_TEXTS = 1,
    LIST_DESCRIPTIONS = 2,
    LIST_RANKS_MODE = 3,
    LIST_HERO_SKILLS_MODE = 4,
    LIST_VID_DIRS = 5,
    LIST_MOUSE_TIPS = 6,
  };

  // Flags of BeginFind.
  enum : int {
    FIND_BASE = 1,
    FIND_CLONE = 2,
    FIND_VID = 4,
    FIND_VIDPARAM = 8,
    FIND_KIND = 16,
    FIND_TYPE = 32,
  };

  qRPGFrameWork();
  qRPGFrameWork(const qRPGFrameWork&) = delete;
  qRPGFrameWork& operator=(const qRPGFrameWork&) = delete;
  ~qRPGFrameWork() override;

  // Answers 23 and 28.
  void* CastTo(int _iId) override;
  void Destroy() override;

  // qRPGFrameWorkIface
  qRPGBaseObject* CreateObject(int _iType, bool _bFinished) override;
  qRPGBaseObject* FindObject(const char* _sName, bool _bLog) override;
  qRPGBaseObject* FindBaseObjectByVid(int _iVid, int _iVidParam) override;
  qRPGBaseObject* CloneByName(const char* _sName, bool _bLog) override;
  qRPGBaseObject* CloneObject(qRPGBaseObject* _pObject) override;
  int GetSkillById(int _iId, int _iParam) override;
  int GetObjectSkill(qRPGBaseObject* _pObject, int _iParam) override;
  const char* const* GetTextById(int _iId) override;
  const char* GetTitle(qRPGBaseObject* _pObject) override;
  qRPGBaseObject* BeginFind(int _iFlags, int _iValueA, int _iValueB) override;
  qRPGBaseObject* FindNext() override;
  void SetHeroesBonusParam(int _iParam) override;
  bool DestroyObject(qRPGBaseObject* _pObject) override;
  qRPGBaseObject* FindById(int _iId) override;
  qRPGDataIface* GetDataIface() override { return this; }
  void SetTriple(int _iA, int _iB, int _iC) override;
  void GetTriple(int* _piA, int* _piB, int* _piC) override;
  void NotifyHost(int _iValue) override;
  void ResetScriptCaches() override;
  const char* GetTypeName(int _iType) override;
  void SetScriptHost(qScriptHost* _pHost) override { m_pScriptHost = _pHost; }
  int CallScriptFunction(int _iFunc, const char* _sArgFormat, int _iArg1 = 0, int _iArg2 = 0,
                         int _iArg3 = 0) override;
  int FindScriptFunction(const char* _sName) override;
  void SetPlayerName(const char* _sName) override { m_sPlayerName.Assign(_sName); }
  const char* GetPlayerName() override { return m_sPlayerName.c_str(); }
  int GetHostValue() override;
  int GetObjectsCount() override { return static_cast<int>(m_apItems.size()); }
  void HostUpdate() override;
  int HostQuery(int _iA, int _iB) override;
  void CheckHashes() override;
  void RegisterName(const char* _sName, qRPGBaseObject* _pObject) override;

  // qRPGDataIface
  const char* GetListEntry(int _iSelector, int _iNum) override;
  bool ParseListCommand(const char* _sName) override;
  bool BeginDescription(const char* _sName) override;
  void AddListLine(const char* _sLine) override;
  void EndFile() override {}
  const char* const* GetVidDirLines(int _iKind, const char* _sName) override;
  const char* const* GetVidDirLinesFor(int _iKind, int _iA, int _iB) override;
  const char* GetVidDirFirstLine(int _iA, int _iB) override;
  const char* GetObjectText(const char* _sName) override;
  const char* GetItemDescription(qRPGBaseObject* _pItem, bool _bTemplates) override;
  void SetDescription(const char* _sName, const char* _sText) override;
  void SetItemDescription(qRPGBaseObject* _pItem, const char* _sText) override;
  const char* JoinLines(const char* const* _asLines, int _iCount) override;
  const char* FormatHeroParam(qRPGBaseObject* _pHero, int _iParam) override;
  bool SaveTexts(const char* _sFileName) override;
  const char* GetText(const char* _sSection, const char* _sKey) override;
  void AddLoadedFile(const char* _sName, int _iVersion) override;
  int GetFileVersion(const char* _sName) override;
  int GetLastFileVersion() override;

  static uint32_t HashName(const char* _sName);

  // The object at a position of the id-sorted array, or null.
  qRPGBaseObject* GetObjectAt(int _iPos) const;
  int GetListMode() const { return m_iListMode; }
  qItemInfo& GetRanks() { return m_Ranks; }
  qItemInfo& GetHeroSkills() { return m_HeroSkills; }
  qItemInfoTable& GetHeroTexts() { return m_HeroTexts; }
  qItemInfoTable& GetDescriptions() { return m_Descriptions; }
  qItemInfoTable& GetVidDirs() { return m_VidDirs; }
  qItemInfoTable& GetMouseTips() { return m_MouseTips; }
  int GetLoadedFilesCount() const { return static_cast<int>(m_aLoadedFiles.size()); }
  const char* GetLoadedFileName(int _iIndex) const;
  // The names registered for look-up, in hash order, with their objects.
  std::vector<std::pair<std::string, qRPGBaseObject*>> GetRegisteredNames() const;

 private:
  struct NameEntry {
    std::string m_sName;
    qRPGBaseObject* m_pObject;
  };
  struct LoadedFile {
    qString m_sName;
    int m_iVersion;
  };

  // The position of the object with the id in the sorted array, or -1.
  int FindPosById(int _iId) const;
  // Removes the name entries that point at the object; how many there were.
  int UnregisterObject(qRPGBaseObject* _pObject);
  bool Passes(qRPGBaseObject* _pObject) const;
  const char* Scratch(const std::string& _Text);

  std::vector<qRPGBaseObject*> m_apItems;  // owned, ascending ids
  // Name hash to base object; the stored name decides among equal hashes.
  std::multimap<uint32_t, NameEntry> m_NamesMap;
  qString m_sScratch;
  int m_iListMode = LIST_NONE;
  qItemInfo m_Ranks;
  qItemInfo m_HeroSkills;
  qItemInfoTable m_HeroTexts;
  qItemInfoTable m_Descriptions;
  qItemInfoTable m_VidDirs;
  qItemInfoTable m_MouseTips;
  int m_iFindPos = -1;
  int m_iFindFlags = 0;
  int m_iFindValueA = 0;
  int m_iFindValueB = 0;
  int m_aiTriple[3] = {0, 0, 0};
  qString m_sPlayerName;
  std::vector<LoadedFile> m_aLoadedFiles;
  qScriptHost* m_pScriptHost = nullptr;
};

// Set while a framework destroys its objects.
extern bool g_bFrameWorkDestroying;

void CreateRPGFrameWork(qRPGFrameWorkIface** _ppFrameWork);

}  // namespace lw
