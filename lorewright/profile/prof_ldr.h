// qProfLdr: the game's player profiles. Up to ten named profiles, each with a
// folder "Saves\Profile<n>" for its save files, its name file and its options,
// and a registry key "Profile<n>" below the settings store's key for its live
// settings and level counters. The registry is the working store the game
// reads and changes; the folders are the lasting store the registry is
// rebuilt from when the profiles are loaded.
//
// Registry, below the settings store's key P:
//   P\Profiles    "Profile0" .. "Profile9": the names
//   P\Profile<n>  "giCurLevCmpgn", "giCurLevSurv" (current levels, -1 when
//                 missing), "giMaxLevCmpgn", "giMaxLevSurv" (highest levels,
//                 0 when missing), and the game's own values
#pragma once

#include "engine/foundation/text_string.h"
#include "lorewright/utils/object.h"

namespace lw {

constexpr int MAX_PROF_NUM = 10;

// The kinds of save file.
enum qSaveType : int {
  ST_NORMAL = 0,   // "07.cfg"
  ST_SURVIVE = 1,  // "07_surv.cfg"
  ST_QUEST = 2,    // "07_quest.cfg"
  ST_INPUT = 3,    // "input.cfg", whatever the level
  ST_LOG = 4,      // "07_log.cfg"
};

class qProfLdrIface : public qObject {
 public:
  // Once per object: rebuilds the profiles' registry keys from their folders.
  virtual bool Load(bool _bWithOptions) = 0;
  // Writes names the game changed in the registry to their files, and with
  // options the current profile's key to its options file.
  virtual bool Save(bool _bWithOptions) = 0;
  // 0..9, or -1 for none; returns the current profile afterwards.
  virtual int SetCurrentProfile(int _iCurProf) = 0;
  virtual int GetCurrentProfile() = 0;
  virtual bool SaveOptions(int _iProfileNum) = 0;
  virtual bool LoadOptions(int _iProfileNum) = 0;
  virtual bool RemoveProfile(int _iProfileNum) = 0;
  virtual bool DeleteProfile(int _iProfileNum) = 0;
  virtual STRING GetSaveFileName(int _iProfileNum, int _eSType, int _iLevNum) = 0;
  virtual STRING GetCurrentSaveFile(int _eSType) = 0;
  virtual STRING GetMaxSaveFile(int _eSType) = 0;
  virtual int GetCurLevel(int _iProfNum, bool _bSurvive) = 0;
  virtual int GetMaxLevel(int _iProfNum, bool _bSurvive) = 0;
  virtual void UpdateMaxLevel(bool _bSurvive) = 0;
  virtual const char* GetProfileName(int _iProfileNum) = 0;
};
LW_DECLARE_IID(qProfLdrIface, IID_qProfLdrIface);

class qProfLdr : public qProfLdrIface {
 public:
  qProfLdr();
  // Saves first (with options), when the profiles were loaded.
  ~qProfLdr() override;
  qProfLdr(const qProfLdr&) = delete;
  qProfLdr& operator=(const qProfLdr&) = delete;

  // Answers 54 with itself; reports every other id.
  void* CastTo(int _iId) override;
  void Destroy() override;

  bool Load(bool _bWithOptions) override;
  bool Save(bool _bWithOptions) override;
  int SetCurrentProfile(int _iCurProf) override;
  int GetCurrentProfile() override { return m_iCurProf; }
  bool SaveOptions(int _iProfileNum) override;
  bool LoadOptions(int _iProfileNum) override;
  bool RemoveProfile(int _iProfileNum) override;
  bool DeleteProfile(int _iProfileNum) override;
  STRING GetSaveFileName(int _iProfileNum, int _eSType, int _iLevNum) override;
  STRING GetCurrentSaveFile(int _eSType) override;
  STRING GetMaxSaveFile(int _eSType) override;
  int GetCurLevel(int _iProfNum, bool _bSurvive) override;
  int GetMaxLevel(int _iProfNum, bool _bSurvive) override;
  void UpdateMaxLevel(bool _bSurvive) override;
  const char* GetProfileName(int _iProfileNum) override;

  bool IsLoaded() const { return m_bLoaded; }
  bool IsChanged(int _iProfileNum) const;

  // "Profile<n>": the name of a profile's folder and registry key.
  static STRING GetProfileKeyName(int _iProfileNum);
  // "Saves\Profile<n>".
  static STRING GetProfileFolder(int _iProfileNum);

 private:
  void LoadNamesFromFiles();
  bool SaveNamesToFiles();  // false when a name file could not be written
  void LoadNamesFromRegistry();
  void SaveNamesToRegistry();
  // The options file, after making the profile's folder; empty when the
  // folder cannot be made.
  STRING GetOptionsFile(int _iProfileNum);
  // Saves the profile's key to its options file, or restores it from there.
  bool TransferOptions(int _iProfileNum, bool _bSave);
  // Makes the profile's folder when it is missing; false (reported) for a
  // wrong number, an unused slot, or a folder that cannot be made.
  bool MakeFolder(int _iProfileNum);
  bool CheckProfileNum(int _iProfileNum);
  // The settings store's key path, or null (reported) without a store.
  const char* SettingsPath();

  STRING m_aProfs[MAX_PROF_NUM];
  bool m_bLoaded = false;
  bool m_abChanged[MAX_PROF_NUM] = {};
  int m_iCurProf = -1;
};

// The library's profile loader; nothing in the library makes one.
extern qProfLdr* g_pProfLdr;

}  // namespace lw
