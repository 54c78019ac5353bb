/*
 * Keeps dialogs by number together with one set of defaults, loads and saves them as text, and
 * finds them by key, by position or by pointer. Load empties the store and runs a reader whose
 * callbacks create each entry and then add its phrases. Access by position goes through a flat
 * copy of the dialog map, which is rebuilt when generation_ has moved on. Entries point back to
 * their server for the defaults, so they must not be used after it is gone.
 */
#include "lorewright/dialog/dialog_server.h"

#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"

namespace lw {

qDlgSrv* g_pDlgSrv = nullptr;

void DIALOG_ENTRY::AddPhrase(const STRING& _sText, int _iPauseType, const STRING& _sSpeech, int _iSFX,
                             int _iPauseDuration) {
  // PHRASE is filled by position and takes both strings first, whereas the parameters have the
  // pause type between them.
  AddTrimmed(PHRASE{_sText, _sSpeech, _iPauseType, _iSFX, _iPauseDuration});
}

const DIALOG_ENTRY& DIALOG_ENTRY::Defaults() const {
  // An entry without a server is compared with this blank one, which is built on first use and
  // shared.
  static const DIALOG_ENTRY s_New;
  return server_ ? server_->GetDefaults() : s_New;
}

const STRING& DIALOG_ENTRY::GetTagText(bool _bCRLF) {
  // The result is a reference to this member, which the next call overwrites, so a caller that
  // needs the text longer must copy it.
  textForm_ = STRING();
  if (!IsValid()) return textForm_;
  const char* e = _bCRLF ? "\r\n" : "\n";
  AppendLookTags(textForm_, Defaults(), e, false);
  for (int i = 0; i < GetCount(); ++i) {
    const PHRASE& p = phrases_[i];
    if (i > 0) textForm_ += Format("%s<pause>%s", e, e);
    if (p.pauseDuration != 0) textForm_ += Format("<PauseDuration=%d>%s", p.pauseDuration, e);
    AppendSfxAndText(textForm_, p, e, true);
  }
  textForm_ += e;
  return textForm_;
}

STRING DIALOG_ENTRY::GetFileText() const {
  const char* e = "\r\n";
  STRING out;
  AppendFileLookTags(out, Defaults(), e);
  for (int i = 0; i < GetCount(); ++i) {
    const PHRASE& p = phrases_[i];
    if (!p.speech.IsEmpty()) out += DialogValueTag("<Speech=", p.speech, e);
    if (p.pauseDuration != 0) out += Format("<PauseDuration=%d>%s", p.pauseDuration, e);
    AppendFilePhrase(out, p, e);
  }
  return out;
}

// Fills the library's server from a dialog text file.
class qDlgFileLoader : public DIALOG_READER {
 public:
  explicit qDlgFileLoader(qDlgSrv& _Server) : DIALOG_READER("<Speech=", true), m_Server(_Server) {}

 protected:
  // The defaults hold nothing besides their look.
  void BeginRead() override {}
  void AddComment(const STRING& _sText, int _iNumber) override {
    m_Server.comments_.Add(DIALOG_COMMENT{_sText, _iNumber});
  }
  int MakeNumber(int _a, int _b) override { return qDlgSrv::MakeDlgNum(_a, _b); }
  void BeginDialog(int _iNumber) override {
    DIALOG_ENTRY* pEntry = new DIALOG_ENTRY(&m_Server);
    // This runs as the dialog is opened, so the entry starts from the defaults as read up to that
    // point.
    pEntry->CopyLook(m_Server.m_Defaults);
    m_Server.Store(_iNumber, pEntry);
  }
  DIALOG_LOOK& LookOf(int _iNumber) override { return Entry(_iNumber); }
  void AddPhrase(int _iNumber, const DIALOG_READ_PHRASE& _Phrase) override {
    DIALOG_ENTRY& entry = Entry(_iNumber);
    // A pause type of 0 means none was given. The count before adding is the index the new phrase
    // will get, so the entry is asked for the type at that place.
    const int type = _Phrase.pauseType != 0 ? _Phrase.pauseType : entry.GetPauseType(entry.GetCount());
    entry.AddPhrase(_Phrase.text, type, _Phrase.sound, _Phrase.sfx, _Phrase.pauseDuration);
  }
  void SetPauseDuration(int _iNumber, int _iMs, int* _piPhrasePause) override {
    if (_iNumber != 0)
      *_piPhrasePause = _iMs;
    else
      LogPrint(LT_WARN, "default <PauseDuration> not used any more");
  }

 private:
  // The open dialog, or the defaults for 0 (the reader opens every other
  // number with a header first).
  DIALOG_ENTRY& Entry(int _iNumber) { return _iNumber != 0 ? *m_Server.Find(_iNumber) : m_Server.m_Defaults; }

  qDlgSrv& m_Server;
};

qDlgSrv::qDlgSrv() : m_Defaults(this) {
  // A console that already exists is kept and shared.
  if (!g_pLogConsole) CreateLogConsole(&g_pLogConsole);
}

qDlgSrv::~qDlgSrv() = default;

bool qDlgSrv::Load(const STRING& _sPath) {
  // The store is emptied before the file is read, so a failed load does not leave the earlier
  // dialogs in place.
  ClearAll();
  qDlgFileLoader loader(*this);
  return loader.Read(_sPath);
}

bool qDlgSrv::Save(const STRING& _sPath) const {
  STRING defaults;
  m_Defaults.AppendDefaultTags(defaults, "\r\n");
  return WriteDialogFile(_sPath, DialogFileText(dialogs_, comments_, defaults));
}

DIALOG_ENTRY* qDlgSrv::GetDialog(int _iDlgKey) {
  DIALOG_ENTRY* pEntry = Find(_iDlgKey);
  // An unknown key is reported and gives null, which the caller must check for. Find does the same
  // lookup without these reports.
  if (!pEntry) {
    LW_REPORT(LT_ERR, "IsDlgNumValid(_iDlgKey)");
    LogPrint(LT_ERR, "invalid dialog %d in GetDialog", _iDlgKey);
  }
  return pEntry;
}

int qDlgSrv::MakeDlgNum(int _a, int _var2) {
  LW_VERIFY(_var2 < 1000, LT_ERR, "var2 < 1000");
  return DialogKey(_a, _var2);
}

const std::vector<std::pair<int, DIALOG_ENTRY*>>& qDlgSrv::Index() {
  // The flag covers the first call, when there is no copy yet to compare generations with.
  // Positions follow the order of dialogs_ and hold only until generation_ changes.
  if (!m_bIndexValid || m_uIndexGeneration != generation_) {
    m_Index.assign(dialogs_.begin(), dialogs_.end());
    m_uIndexGeneration = generation_;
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
  // The returned pointer belongs to _sName, so it lasts only while the caller keeps that string
  // unchanged. A bad position gives an empty name.
  _sName = CheckIndex(_i) ? DialogName(Index()[static_cast<size_t>(_i)].first) : STRING();
  return _sName.c_str();
}

// Compares addresses, not contents, in a linear search. A null or unknown entry is reported and
// gives -1.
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
    // A phrase without a duration of its own is timed by its line count: two line breaks make 3
    // lines and read slot 2. Texts longer than MAX_PAUSE_LINES share the last slot.
    const int lines = _pDlg->GetText(_i).CountChar('\n') + 1;
    ms = m_aiLinesPause[(lines < MAX_PAUSE_LINES ? lines : MAX_PAUSE_LINES) - 1];
  }
  // The percentage scales both kinds of pause: 2000 ms at 150 gives 3000. The product is unsigned
  // because signed overflow would be undefined.
  return static_cast<int>(static_cast<uint32_t>(ms) * static_cast<uint32_t>(pausePercent_) / 100u);
}

void qDlgSrv::SetLinesPause(int _iLines, int _iMs) {
  if (!LW_VERIFY(_iLines >= 1 && _iLines <= MAX_PAUSE_LINES, LT_ERR, "_iLines >= 1 && _iLines <= MAX_PAUSE_LINES"))
    return;
  m_aiLinesPause[_iLines - 1] = _iMs;
}

// A line count out of range gives 0 without a report, unlike in SetLinesPause.
int qDlgSrv::GetLinesPause(int _iLines) const {
  return _iLines >= 1 && _iLines <= MAX_PAUSE_LINES ? m_aiLinesPause[_iLines - 1] : 0;
}

}  // namespace lw
