// Feeds arbitrary bytes to the dialog text reader, builds every dialog's text
// forms, writes the file back and reads it again: nothing may crash or read
// outside its buffers, and the written file must read back to what it was
// written from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dialog/dialog_server.h"
#include "fuzz/foundation/fuzz_files.h"
#include "platform/base/paths.h"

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
  for (int n : HeaderKeys(data, size))
    if (server.IsDlgNumValid(n)) Exercise(server.GetDialog(n));
  // A written file reads back to the dialogs it was written from: written
  // again, it is the same file.
  if (!server.Save("saved.txt")) std::abort();
  qDlgSrv again;
  if (!again.Load("saved.txt") || !again.Save("saved2.txt")) std::abort();
  std::string first, second;
  if (!plat::ReadWholeFile("saved.txt", first) || !plat::ReadWholeFile("saved2.txt", second)) std::abort();
  if (first != second) std::abort();
  return 0;
}
