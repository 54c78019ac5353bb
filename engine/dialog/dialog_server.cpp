/*
 * Holds the dialogs of a text file in memory and turns them back into text. Load empties the
 * server, then runs a reader whose hooks fill the server's own defaults, comments and dialogs.
 * Each header copies the defaults as they stand at that moment, so a dialog keeps its own look and
 * pause afterwards. Save goes the other way, writing only what differs from those defaults.
 */
#include "engine/dialog/dialog_server.h"

#include "engine/foundation/error_log.h"

qDlgSrv* DialogServer = nullptr;

namespace {

void ReportCheck(const char* what, int value) {
  if (ErrorLog) ErrorLog->Error("DIALOG", ERR_INVALID, what, value);
}

}  // namespace

int DIALOG_ENTRY::GetPauseDuration() const {
  // Without a server the percent is 100. The division drops the remainder: a pause of 15 at 50
  // percent gives 750 / 100 = 7.
  const uint32_t percent = static_cast<uint32_t>(server_ ? server_->GetPausePercent() : 100);
  return static_cast<int>(static_cast<uint32_t>(pauseDuration_) * percent / 100u);
}

void DIALOG_ENTRY::AddPhrase(const STRING& text, int pauseType, const STRING& file, int sfx) {
  AddTrimmed(PHRASE{text, file, pauseType, sfx});
}

const DIALOG_ENTRY& DIALOG_ENTRY::Defaults() const {
  static const DIALOG_ENTRY kNew;
  return server_ ? server_->GetDefaults() : kNew;
}

const STRING& DIALOG_ENTRY::GetTagText(bool crlf) {
  // The returned reference is to this member, so the next call on the same entry overwrites the
  // text.
  textForm_ = STRING();
  if (!IsValid()) return textForm_;
  const char* e = crlf ? "\r\n" : "\n";
  const DIALOG_ENTRY& defaults = Defaults();
  AppendLookTags(textForm_, defaults, e, true);
  if (GetPauseDuration() != defaults.GetPauseDuration())
    textForm_ += Format("<PauseDuration=%d>%s", GetPauseDuration(), e);
  for (int i = 0; i < GetCount(); ++i) {
    // The tag only separates phrases, so the last one is left unclosed.
    if (i > 0) textForm_ += Format("%s<pause>%s", e, e);
    AppendSfxAndText(textForm_, phrases_[i], e, !crlf);
  }
  textForm_ += e;
  return textForm_;
}

STRING DIALOG_ENTRY::GetFileText() const {
  const char* e = "\r\n";
  const DIALOG_ENTRY& defaults = Defaults();
  STRING out;
  AppendFileLookTags(out, defaults, e);
  // A new dialog starts with the defaults' pause as it reads, scaled.
  if (pauseDuration_ != defaults.GetPauseDuration()) out += Format("<PauseDuration=%d>%s", pauseDuration_, e);
  STRING file;
  for (int i = 0; i < GetCount(); ++i) {
    const PHRASE& p = phrases_[i];
    // A sound holds for the phrases after it, so the tag is written only on a change: sounds a, a,
    // b give two tags.
    if (p.file != file) out += DialogValueTag("<File=", p.file, e);
    file = p.file;
    AppendFilePhrase(out, p, e);
  }
  return out;
}

// Fills a server from a dialog text file.
class DIALOG_FILE_LOADER : public DIALOG_READER {
 public:
  explicit DIALOG_FILE_LOADER(qDlgSrv& server) : DIALOG_READER("<File=", false), server_(server) {}

 protected:
  void BeginRead() override { server_.defaults_.SetPauseDuration(0); }
  void AddComment(const STRING& text, int number) override { server_.comments_.Add(DIALOG_COMMENT{text, number}); }
  int MakeNumber(int a, int b) override { return qDlgSrv::MakeDlgNum(a, b); }
  void BeginDialog(int number) override {
    DIALOG_ENTRY* entry = new DIALOG_ENTRY(&server_);
    entry->CopyLook(server_.defaults_);
    // This stores the scaled pause as the dialog's own; GetFileText compares against the same
    // value, so the two must change together.
    entry->SetPauseDuration(server_.defaults_.GetPauseDuration());
    server_.Store(number, entry);
  }
  DIALOG_LOOK& LookOf(int number) override { return Entry(number); }
  void AddPhrase(int number, const DIALOG_READ_PHRASE& p) override {
    DIALOG_ENTRY& entry = Entry(number);
    // An unclosed last phrase takes the type of the phrase before it, or 1 when it is the only
    // one, because the index passed lies past the end.
    entry.AddPhrase(p.text, p.pauseType != 0 ? p.pauseType : entry.GetPauseType(entry.GetCount()), p.sound, p.sfx);
  }
  void SetPauseDuration(int number, int ms, int*) override { Entry(number).SetPauseDuration(ms); }

 private:
  // The open dialog, or the defaults for 0 (the reader opens every other
  // number with a header first).
  DIALOG_ENTRY& Entry(int number) { return number != 0 ? *server_.Find(number) : server_.defaults_; }

  qDlgSrv& server_;
};

qDlgSrv::qDlgSrv() : defaults_(this) {}

qDlgSrv::~qDlgSrv() = default;

bool qDlgSrv::Load(const STRING& path) {
  ClearAll();
  DIALOG_FILE_LOADER loader(*this);
  return loader.Read(path);
}

DIALOG_ENTRY* qDlgSrv::GetDialog(int n) {
  DIALOG_ENTRY* entry = Find(n);
  if (!entry) ReportCheck("dialog in GetDialog", n);
  return entry;
}

int qDlgSrv::MakeDlgNum(int a, int var2) {
  // The number is still made: 5 and 1200 give 6200, the same key as 6 and 200.
  if (var2 >= 1000) ReportCheck("second number in MakeDlgNum", var2);
  return DialogKey(a, var2);
}

bool qDlgSrv::Save(const STRING& path) const {
  STRING defaults;
  defaults_.AppendDefaultTags(defaults, "\r\n");
  // The unscaled pause is written, since reading stores the tag's value unscaled.
  defaults += Format("<PauseDuration=%d>\r\n", defaults_.pauseDuration_);
  return WriteDialogFile(path, DialogFileText(dialogs_, comments_, defaults));
}
