#include "fuzz/foundation/fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/base/hooks.h"

namespace {

// The folder made, kept apart from FuzzFolder's own so that it outlives the
// removal at exit.
std::string& MadeFolder() {
  static std::string folder;
  return folder;
}

// At the end of a run (libFuzzer's exit), the folder goes with what the
// inputs left in it; a link in it goes, not what it leads to.
void RemoveMadeFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(MadeFolder(), ignored);
}

}  // namespace

const std::string& FuzzFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gwfuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()) || chdir(buf.data()) != 0) std::abort();
    MadeFolder() = buf.data();
    std::atexit(RemoveMadeFolder);
    // Message boxes answer at once and quietly.
    plat::SetMessageBoxHandler([](HWND, std::string_view, std::string_view, UINT type) {
      return plat::DefaultMessageBoxAnswer(type);
    });
    return std::string(buf.data());
  }();
  return folder;
}

void FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
  FuzzFolder();
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}
