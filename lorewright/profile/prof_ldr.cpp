/*
 * Moves player profiles between two stores: folders under "Saves", which last, and the registry,
 * where names, settings and level counters are changed at run time. Load empties the profiles'
 * registry keys and refills them from the folders, and Save goes the other way, so Load has to
 * come first and Save refuses to run without it. A slot is in use when its name is not empty, and
 * MakeFolder, which stands behind the options and save file paths, refuses an unused slot. The
 * level functions read counters from a profile's registry key and turn them into save file names.
 */
#include "lorewright/profile/prof_ldr.h"

#include <string>

#include "engine/foundation/registry.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/file_utils.h"
#include "lorewright/utils/log_console.h"
#include "platform/base/paths.h"

namespace lw {

qProfLdr* g_pProfLdr = nullptr;

namespace {

const char kProfileRange[] = "_iProfileNum >= 0 && _iProfileNum < MAX_PROF_NUM";
const int kSaveLevels = 50;

// Picks one of four registry value names: the highest or the current level, each for survival or
// campaign.
const char* LevelValueName(bool _bSurvive, bool _bMax) {
  if (_bMax) return _bSurvive ? "giMaxLevSurv" : "giMaxLevCmpgn";
  return _bSurvive ? "giCurLevSurv" : "giCurLevCmpgn";
}

STRING NameFile(int _iProfileNum) { return qProfLdr::GetProfileFolder(_iProfileNum) + "\\_profilename.txt"; }

// The first line of a text file, without its line end; empty when there is
// no file. The profiles lie in the data tree: only a regular file there is
// read, never a device, a FIFO or a file a link leads outside to.
STRING ReadFirstLine(const STRING& _sPath) {
  std::string bytes;
  if (!plat::ReadDataFile(_sPath.c_str(), bytes)) return STRING();
  // Without a line end find gives npos, and substr then takes the whole text, so a one-line file
  // with no final newline still yields its name.
  size_t end = bytes.find('\n');
  std::string line = bytes.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return STRING(line.c_str());
}

}  // namespace

qProfLdr::qProfLdr() = default;

qProfLdr::~qProfLdr() {
  // An object that never loaded has nothing to write, and Save would report an error for it.
  if (m_bLoaded) Save(true);
}

void* qProfLdr::CastTo(int _iId) {
  LW_ANSWER(qProfLdrIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qProfLdr::Destroy() { delete this; }

STRING qProfLdr::GetProfileKeyName(int _iProfileNum) { return Format("Profile%d", _iProfileNum); }

STRING qProfLdr::GetProfileFolder(int _iProfileNum) { return "Saves\\" + GetProfileKeyName(_iProfileNum); }

bool qProfLdr::CheckProfileNum(int _iProfileNum) {
  return LW_VERIFY(_iProfileNum >= 0 && _iProfileNum < MAX_PROF_NUM, LT_ERR, kProfileRange);
}

bool qProfLdr::IsChanged(int _iProfileNum) const {
  // Unlike CheckProfileNum this reports nothing: a number out of range simply counts as not
  // changed.
  return _iProfileNum >= 0 && _iProfileNum < MAX_PROF_NUM && m_abChanged[_iProfileNum];
}

const char* qProfLdr::GetProfileName(int _iProfileNum) {
  if (!CheckProfileNum(_iProfileNum)) return "";
  // The pointer leads into the stored name, so copy the text before any call that may change the
  // names.
  return m_aProfs[_iProfileNum].c_str();
}

const char* qProfLdr::SettingsPath() {
  if (!LW_VERIFY(SettingsRegistry, LT_ERR, "SettingsRegistry")) return nullptr;
  return SettingsRegistry->GetPath().c_str();
}

bool qProfLdr::MakeFolder(int _iProfileNum) {
  if (!CheckProfileNum(_iProfileNum)) return false;
  // The name must be set before the folder is asked for; this keeps unused slots from getting
  // folders.
  if (!LW_VERIFY(m_aProfs[_iProfileNum].Length() > 0, LT_ERR, "m_aProfs[_iProfileNum].Length() > 0")) return false;
  // "Saves" itself is made too, so that the first profile finds a place.
  const STRING folder = GetProfileFolder(_iProfileNum);
  const bool ok = plat::CreateDirectory("Saves") && plat::CreateDirectory(folder.c_str());
  return LW_VERIFY(ok, LT_ERR, "ret == 0");
}

STRING qProfLdr::GetOptionsFile(int _iProfileNum) {
  if (!MakeFolder(_iProfileNum)) return STRING();
  return GetProfileFolder(_iProfileNum) + "\\ProfileOptions";
}

STRING qProfLdr::GetSaveFileName(int _iProfileNum, int _eSType, int _iLevNum) {
  // A negative level is only reported here, and the path is still built. Input files carry no
  // level, so any number will do for them.
  LW_VERIFY(_iLevNum >= 0 || _eSType == ST_INPUT, LT_ERR, "_iLevNum >= 0 || _eSType == ST_INPUT");
  if (!MakeFolder(_iProfileNum)) return STRING();
  const STRING folder = GetProfileFolder(_iProfileNum);
  switch (_eSType) {
    case ST_NORMAL:
      // "%.2d" pads to two digits: level 7 gives "07.cfg" and level 12 gives "12.cfg".
      return folder + Format("\\%.2d.cfg", _iLevNum);
    case ST_SURVIVE:
      return folder + Format("\\%.2d_surv.cfg", _iLevNum);
    case ST_QUEST:
      return folder + Format("\\%.2d_quest.cfg", _iLevNum);
    case ST_LOG:
      return folder + Format("\\%.2d_log.cfg", _iLevNum);
    case ST_INPUT:
      return folder + "\\input.cfg";
    default:
      LW_REPORT(LT_ERR, "0");
      return STRING();
  }
}

void qProfLdr::LoadNamesFromFiles() {
  for (int i = 0; i < MAX_PROF_NUM; ++i) m_aProfs[i] = ReadFirstLine(NameFile(i));
}

void qProfLdr::SaveNamesToRegistry() {
  const char* p = SettingsPath();
  if (!p) return;
  REGISTRY names(STRING(p) + "\\Profiles");
  // Unused slots are written too, as empty names, so that an old name in the registry does not
  // outlive its profile.
  for (int i = 0; i < MAX_PROF_NUM; ++i) names.SetString(GetProfileKeyName(i), m_aProfs[i]);
}

void qProfLdr::LoadNamesFromRegistry() {
  const char* p = SettingsPath();
  if (!p) return;
  REGISTRY names(STRING(p) + "\\Profiles");
  for (int i = 0; i < MAX_PROF_NUM; ++i) {
    // The name held in memory is the default, so a value missing from the registry does not count
    // as a change.
    STRING name = names.GetString(GetProfileKeyName(i), m_aProfs[i]);
    if (name != m_aProfs[i]) {
      m_aProfs[i] = name;
      m_abChanged[i] = true;
    }
  }
}

bool qProfLdr::SaveNamesToFiles() {
  bool ok = true;
  for (int i = 0; i < MAX_PROF_NUM; ++i) {
    if (!m_abChanged[i]) continue;
    const STRING file = NameFile(i);
    // An emptied name means the slot was given up: its name file is put aside, and no folder is
    // made for it.
    if (m_aProfs[i].IsEmpty()) {
      BackupFile(file);
      continue;
    }
    if (!MakeFolder(i)) {
      // One failed slot does not stop the others; the failure only shows in the final result.
      ok = false;
      continue;
    }
    const std::string line = std::string(m_aProfs[i].c_str()) + "\r\n";
    if (!plat::WriteFileAtomic(file.c_str(), line)) {
      LogPrint(LT_ERR, "Can't write file %s", file.c_str());
      ok = false;
    }
  }
  return ok;
}

bool qProfLdr::Load(bool _bWithOptions) {
  if (m_bLoaded) return true;
  if (const char* p = SettingsPath()) {
    REGISTRY settings{STRING(p)};
    // The keys go first, so that values left from an earlier run do not mix with those restored
    // from the options files.
    for (int i = 0; i < MAX_PROF_NUM; ++i) settings.DeleteKey(GetProfileKeyName(i));
  }
  LoadNamesFromFiles();
  // The registry must match the names just read, or the next Save would take its old names for
  // changes and write them to the files.
  SaveNamesToRegistry();
  m_bLoaded = true;
  if (_bWithOptions) {
    for (int i = 0; i < MAX_PROF_NUM; ++i)
      if (!m_aProfs[i].IsEmpty()) LoadOptions(i);
  }
  return true;
}

bool qProfLdr::Save(bool _bWithOptions) {
  if (!LW_VERIFY(m_bLoaded, LT_ERR, "m_bLoaded")) return false;
  // Names come in from the registry before anything is written, since a slot named there has to be
  // in m_aProfs before MakeFolder accepts it.
  LoadNamesFromRegistry();
  bool ok = SaveNamesToFiles();
  // SaveOptions stands on the left of && so that it runs even when a name file failed.
  if (_bWithOptions && m_iCurProf != -1) ok = SaveOptions(m_iCurProf) && ok;
  return ok;
}

int qProfLdr::SetCurrentProfile(int _iCurProf) {
  if (!LW_VERIFY((_iCurProf >= 0 && _iCurProf < MAX_PROF_NUM) || _iCurProf == -1, LT_ERR,
                 "_iCurProf >= 0 && _iCurProf < MAX_PROF_NUM || _iCurProf == -1"))
    return m_iCurProf;
  // The profile being left is saved while m_iCurProf still names it, because Save writes the
  // options of the current profile only.
  if (m_iCurProf != -1) Save(true);
  m_iCurProf = _iCurProf;
  return m_iCurProf;
}

bool qProfLdr::SaveOptions(int _iProfileNum) { return TransferOptions(_iProfileNum, true); }

bool qProfLdr::LoadOptions(int _iProfileNum) { return TransferOptions(_iProfileNum, false); }

bool qProfLdr::TransferOptions(int _iProfileNum, bool _bSave) {
  const char* p = SettingsPath();
  // Asking for the file name also makes the folder, for a load as well as for a save.
  const STRING file = GetOptionsFile(_iProfileNum);
  if (!p || file.IsEmpty()) return false;
  const STRING key = GetProfileKeyName(_iProfileNum);
  REGISTRY settings{STRING(p)};
  if (_bSave) {
    LogPrint(LT_INFO, "qx_options: SaveOptions %s %s", key.c_str(), file.c_str());
    const bool ok = settings.SaveToFile(key, file);
    LogPrint(LT_INFO, "qx_options: end save");
    return ok;
  } else {
    LogPrint(LT_INFO, "qx_options: LoadOptions %s %s", key.c_str(), file.c_str());
    settings.RestoreFromFile(key, file);
  }
  return true;
}

bool qProfLdr::RemoveProfile(int _iProfileNum) {
  if (!CheckProfileNum(_iProfileNum)) return false;
  // An unused slot is quietly refused here; DeleteProfile would report it as an error.
  if (m_aProfs[_iProfileNum].IsEmpty()) return false;
  return DeleteProfile(_iProfileNum);
}

bool qProfLdr::DeleteProfile(int _iProfileNum) {
  if (!CheckProfileNum(_iProfileNum)) return false;
  if (!LW_VERIFY(m_aProfs[_iProfileNum].Length() > 0, LT_ERR, "m_aProfs[_iProfileNum].Length() > 0")) return false;
  const STRING key = GetProfileKeyName(_iProfileNum);
  LogPrint(LT_NOTICE, "Deleting profile %s", key.c_str());
  // Nothing is erased: every file, and the registry key, survive as ".bak".
  const STRING options = GetOptionsFile(_iProfileNum);
  if (!options.IsEmpty()) {
    BackupFile(options);
    if (const char* p = SettingsPath()) {
      REGISTRY settings{STRING(p)};
      // The key has to be written out before it is deleted, as it holds the live settings and
      // level counters.
      settings.SaveToFile(key, options + ".bak");
      settings.DeleteKey(key);
    }
  }
  static const int kLevelKinds[] = {ST_NORMAL, ST_QUEST, ST_LOG, ST_SURVIVE};
  // The name must still be set during this loop, because GetSaveFileName goes through MakeFolder.
  // Levels 0 to 49 are covered.
  for (int level = 0; level < kSaveLevels; ++level)
    for (int kind : kLevelKinds) BackupFile(GetSaveFileName(_iProfileNum, kind, level));
  // There is one input file for the whole profile, so it stays out of the loop over levels.
  BackupFile(GetSaveFileName(_iProfileNum, ST_INPUT, 0));
  // Set directly, since SetCurrentProfile would first save the options of the profile being
  // deleted.
  if (m_iCurProf == _iProfileNum) m_iCurProf = -1;
  m_aProfs[_iProfileNum] = STRING();
  BackupFile(NameFile(_iProfileNum));
  // Were the old name left in the registry, the next Save would read it back as a change and bring
  // the profile back.
  SaveNamesToRegistry();
  return true;
}

STRING qProfLdr::GetCurrentSaveFile(int _eSType) {
  if (m_iCurProf == -1) return STRING();
  const int level = GetCurLevel(m_iCurProf, _eSType == ST_SURVIVE);
  // A missing current level reads as -1 and gives no file, except for input, whose name does not
  // use the level.
  if (level < 0 && _eSType != ST_INPUT) return STRING();
  return GetSaveFileName(m_iCurProf, _eSType, level);
}

STRING qProfLdr::GetMaxSaveFile(int _eSType) {
  LW_VERIFY(_eSType == ST_NORMAL || _eSType == ST_SURVIVE, LT_ERR, "_eSType == ST_NORMAL || _eSType == ST_SURVIVE");
  if (m_iCurProf == -1) return STRING();
  const int level = GetMaxLevel(m_iCurProf, _eSType == ST_SURVIVE);
  if (level < 0) return STRING();
  return GetSaveFileName(m_iCurProf, _eSType, level);
}

int qProfLdr::GetCurLevel(int _iProfNum, bool _bSurvive) {
  if (m_iCurProf == -1) return 0;
  const char* p = SettingsPath();
  if (!p) return -1;
  return REGISTRY(STRING(p) + "\\" + GetProfileKeyName(_iProfNum)).GetInt(LevelValueName(_bSurvive, false), -1);
}

int qProfLdr::GetMaxLevel(int _iProfNum, bool _bSurvive) {
  if (_iProfNum == -1) return 0;
  if (!LW_VERIFY(_iProfNum >= 0 && _iProfNum < MAX_PROF_NUM, LT_ERR, "_iProfNum >= 0 && _iProfNum < MAX_PROF_NUM"))
    return 0;
  const char* p = SettingsPath();
  if (!p) return 0;
  return REGISTRY(STRING(p) + "\\" + GetProfileKeyName(_iProfNum)).GetInt(LevelValueName(_bSurvive, true), 0);
}

void qProfLdr::UpdateMaxLevel(bool _bSurvive) {
  if (m_iCurProf == -1) return;
  const char* p = SettingsPath();
  if (!p) return;
  REGISTRY profile(STRING(p) + "\\" + GetProfileKeyName(m_iCurProf));
  const int cur = profile.GetInt(LevelValueName(_bSurvive, false), -1);
  const int max = profile.GetInt(LevelValueName(_bSurvive, true), 0);
  // Starting again from the first level resets the highest level.
  const int first = _bSurvive ? 0 : 1;
  // With a highest level of 12, a current level of 13 raises it to 13, 5 leaves it alone, and 1 in
  // the campaign sets it back to 1. A missing current level is -1 and changes nothing.
  if (cur > max || cur == first) profile.SetString(LevelValueName(_bSurvive, true), IntToString(cur));
}

}  // namespace lw
