#include "lorewright/dialog/dialog_server.h"

#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"

namespace lw {

qDlgSrv* g_pDlgSrv = nullptr;

namespace {
const char kTrimSet[] = " \t\r\n";
}  // namespace

STRING DIALOG_ENTRY::GetText(int _i) const { return _i >= 0 && _i < GetCount() ? m_Phrases[_i].text : STRING(); }

const char* DIALOG_ENTRY::GetSpeech(int _i) const {
  return _i >= 0 && _i < GetCount() ? m_Phrases[_i].speech.c_str() : "";
}

int DIALOG_ENTRY::GetSFX(int _i) const { return _i >= 0 && _i < GetCount() ? m_Phrases[_i].sfx : 0; }

int DIALOG_ENTRY::GetPhrasePauseDuration(int _i) const {
  return _i >= 0 && _i < GetCount() ? m_Phrases[_i].pauseDuration : 0;
}

int DIALOG_ENTRY::GetPauseType(int _i) const {
  if (GetCount() == 0) return 1;
  if (_i < 0 || _i >= GetCount()) _i = GetCount() - 1;
  return m_Phrases[_i].pauseType;
}

void DIALOG_ENTRY::AddPhrase(const STRING& _sText, int _iPauseType, const STRING& _sSpeech, int _iSFX,
                             int _iPauseDuration) {
  PHRASE p;
  p.text = _sText;
  p.text.TrimRight(kTrimSet);
  p.speech = _sSpeech;
  p.pauseType = _iPauseType;
  p.sfx = _iSFX;
  p.pauseDuration = _iPauseDuration;
  m_Phrases.Add(p);
}

const DIALOG_ENTRY& DIALOG_ENTRY::Defaults() const {
  static const DIALOG_ENTRY s_New;
  return m_pServer ? m_pServer->GetDefaults() : s_New;
}

const STRING& DIALOG_ENTRY::GetTagText(bool _bCRLF) {
  m_sTextForm = STRING();
  if (!IsValid()) return m_sTextForm;
  const char* e = _bCRLF ? "\r\n" : "\n";
  AppendLookTags(m_sTextForm, Defaults(), e, false);
  for (int i = 0; i < GetCount(); ++i) {
    const PHRASE& p = m_Phrases[i];
    if (i > 0) m_sTextForm += Format("%s<pause>%s", e, e);
    if (p.pauseDuration != 0) m_sTextForm += Format("<PauseDuration=%d>%s", p.pauseDuration, e);
    if (p.sfx != 0) m_sTextForm += Format("<SFX=%d>%s", p.sfx, e);
    m_sTextForm += DialogTextWithoutCR(p.text);
  }
  m_sTextForm += e;
  return m_sTextForm;
}

STRING DIALOG_ENTRY::GetFileText() const {
  const char* e = "\r\n";
  STRING out;
  AppendFileLookTags(out, Defaults(), e);
  for (int i = 0; i < GetCount(); ++i) {
    const PHRASE& p = m_Phrases[i];
    if (!p.speech.IsEmpty()) out += Format("<Speech=%s>%s", p.speech.c_str(), e);
    if (p.pauseDuration != 0) out += Format("<PauseDuration=%d>%s", p.pauseDuration, e);
    if (p.sfx != 0) out += Format("<SFX=%d>%s", p.sfx, e);
    out += p.text;
    out += Format("%s%s%s", e, p.pauseType == 2 ? "<click or pause>" : "<pause>", e);
  }
  return out;
}

// Fills the library's server from a dialog text file.
class qDlgFileLoader : public DIALOG_READER {
 public:
  explicit qDlgFileLoader(qDlgSrv& _Server) : DIALOG_READER("<Speech=", true), m_Server(_Server) {}

 protected:
  void BeginRead() override {
    DIALOG_ENTRY& d = m_Server.m_Defaults;
    d.SetCoor(0.0f, 0.0f, 0.0f);
    d.SetIcon(0, 0);
    d.SetFont(0, 2);
  }
  void AddComment(const STRING& _sText, int _iNumber) override {
    m_Server.m_Comments.Add(DIALOG_COMMENT{_sText, _iNumber});
  }
  int MakeNumber(int _a, int _b) override { return qDlgSrv::MakeDlgNum(_a, _b); }
  void BeginDialog(int _iNumber) override {
    DIALOG_ENTRY* pEntry = new DIALOG_ENTRY(&m_Server);
    pEntry->CopyLook(m_Server.m_Defaults);
    DIALOG_ENTRY*& pSlot = m_Server.m_Dialogs[_iNumber];
    delete pSlot;
    pSlot = pEntry;
    m_Server.m_bIndexValid = false;
  }
  DIALOG_LOOK& LookOf(int _iNumber) override {
    return _iNumber != 0 ? static_cast<DIALOG_LOOK&>(*m_Server.m_Dialogs.at(_iNumber)) : m_Server.m_Defaults;
  }
  void AddPhrase(int _iNumber, const DIALOG_READ_PHRASE& _Phrase) override {
    DIALOG_ENTRY* pEntry = m_Server.m_Dialogs.at(_iNumber);
    const int type = _Phrase.pauseType != 0 ? _Phrase.pauseType : pEntry->GetPauseType(pEntry->GetCount());
    pEntry->AddPhrase(_Phrase.text, type, _Phrase.sound, _Phrase.sfx, _Phrase.pauseDuration);
  }
  void SetPauseDuration(int _iNumber, int _iMs, int* _piPhrasePause) override {
    if (_iNumber != 0)
      *_piPhrasePause = _iMs;
    else
      LogPrint(LT_WARN, "default <PauseDuration> not used any more");
  }

 private:
  qDlgSrv& m_Server;
};

qDlgSrv::qDlgSrv() : m_Defaults(this) {
  if (!g_pLogConsole) CreateLogConsole(&g_pLogConsole);
}

qDlgSrv::~qDlgSrv() { Clear(); }

void qDlgSrv::Clear() {
  for (auto& [key, pEntry] : m_Dialogs) delete pEntry;
  m_Dialogs.clear();
  m_bIndexValid = false;
}

bool qDlgSrv::Load(const STRING& _sPath) {
  Clear();
  m_Comments.Clear();
  qDlgFileLoader loader(*this);
  return loader.Read(_sPath);
}

bool qDlgSrv::Save(const STRING& _sPath) const {
  STRING defaults;
  m_Defaults.AppendDefaultTags(defaults, "\r\n");
  return WriteDialogFile(_sPath, DialogFileText(m_Dialogs, m_Comments, defaults));
}

DIALOG_ENTRY* qDlgSrv::GetDialog(int _iDlgKey) {
  auto it = m_Dialogs.find(_iDlgKey);
  if (it == m_Dialogs.end()) {
    LW_REPORT(LT_ERR, "IsDlgNumValid(_iDlgKey)");
    LogPrint(LT_ERR, "invalid dialog %d in GetDialog", _iDlgKey);
    return nullptr;
  }
  return it->second;
}

int qDlgSrv::MakeDlgNum(int _a, int _var2) {
  LW_VERIFY(_var2 < 1000, LT_ERR, "var2 < 1000");
  return DialogKey(_a, _var2);
}

const std::vector<std::pair<int, DIALOG_ENTRY*>>& qDlgSrv::Index() {
  if (!m_bIndexValid) {
    m_Index.assign(m_Dialogs.begin(), m_Dialogs.end());
    m_bIndexValid = true;
  }
  return m_Index;
}

bool qDlgSrv::CheckIndex(int _i) {
  return LW_VERIFY(_i >= 0 && _i < GetDialogsCount(), LT_ERR, "_iIndex >= 0 && _iIndex < GetDialogsCount()");
}

DIALOG_ENTRY* qDlgSrv::GetDialogByIndex(int _i) {
  return CheckIndex(_i) ? Index()[static_cast<size_t>(_i)].second : nullptr;
}

int qDlgSrv::GetDialogKeyByIndex(int _i) { return CheckIndex(_i) ? Index()[static_cast<size_t>(_i)].first : 0; }

const char* qDlgSrv::GetDialogNameByIndex(int _i, STRING& _sName) {
  _sName = CheckIndex(_i) ? DialogName(Index()[static_cast<size_t>(_i)].first) : STRING();
  return _sName.c_str();
}

int qDlgSrv::GetDialogIndex(const DIALOG_ENTRY* _pDlg) {
  if (!LW_VERIFY(_pDlg, LT_ERR, "_pDlg")) return -1;
  const auto& index = Index();
  for (size_t i = 0; i < index.size(); ++i)
    if (index[i].second == _pDlg) return static_cast<int>(i);
  LW_REPORT(LT_ERR, "0");
  return -1;
}

int qDlgSrv::GetPhrasePause(const DIALOG_ENTRY* _pDlg, int _i) const {
  if (!_pDlg || _i < 0 || _i >= _pDlg->GetCount()) return 0;
  int ms = _pDlg->GetPhrasePauseDuration(_i);
  if (ms == 0) {
    const int lines = _pDlg->GetText(_i).CountChar('\n') + 1;
    ms = m_aiLinesPause[(lines < MAX_PAUSE_LINES ? lines : MAX_PAUSE_LINES) - 1];
  }
  return static_cast<int>(static_cast<uint32_t>(ms) * static_cast<uint32_t>(m_iPausePercent) / 100u);
}

void qDlgSrv::SetLinesPause(int _iLines, int _iMs) {
  if (!LW_VERIFY(_iLines >= 1 && _iLines <= MAX_PAUSE_LINES, LT_ERR, "_iLines >= 1 && _iLines <= MAX_PAUSE_LINES"))
    return;
  m_aiLinesPause[_iLines - 1] = _iMs;
}

int qDlgSrv::GetLinesPause(int _iLines) const {
  return _iLines >= 1 && _iLines <= MAX_PAUSE_LINES ? m_aiLinesPause[_iLines - 1] : 0;
}

}  // namespace lw
