// Feeds arbitrary bytes to the dialog text reader, builds every dialog's text
// forms, writes the file back and reads it again: nothing may crash or read
// outside its buffers, and the written file must read back to the same
// dialogs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dialog/dialog_server.h"
#include "fuzz/foundation/fuzz_files.h"

namespace {

// The keys of the headers the input holds.
std::vector<int> HeaderKeys(const uint8_t* data, size_t size) {
  std::vector<int> keys;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!IsDialogHeader(line.c_str())) continue;
    int a = 0, b = 0;
    ParseDialogHeader(line.c_str(), &a, &b);
    keys.push_back(DialogKey(a, b));
  }
  return keys;
}

void Exercise(DIALOG_ENTRY* d) {
  d->GetTagText(true);
  d->GetTagText(false);
  for (int i = -1; i <= d->GetCount(); ++i) {
    d->GetText(i);
    d->GetFile(i);
    d->GetSFX(i);
    d->GetPauseType(i);
  }
  d->GetPauseDuration();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("dialogs.txt", data, size);
  qDlgSrv server;
  server.Load("dialogs.txt");
  if (!server.Save("saved.txt")) std::abort();
  qDlgSrv again;
  if (!again.Load("saved.txt")) std::abort();
  // Every dialog but 0 (which holds nothing and is not written) reads back.
  for (int n : HeaderKeys(data, size)) {
    if (n == 0 || !server.IsDlgNumValid(n)) continue;
    if (!again.IsDlgNumValid(n)) std::abort();
    Exercise(server.GetDialog(n));
    if (std::strcmp(server.GetDialog(n)->GetFileText(), again.GetDialog(n)->GetFileText()) != 0) std::abort();
  }
  return 0;
}
