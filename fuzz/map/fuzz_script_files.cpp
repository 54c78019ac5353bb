// The text files of map scripts and the texts a demo keeps for them, with
// arbitrary input. The first part of an input is the body of a demo's "DEMO"
// element, whose texts are then played back until they run out; the rest is
// a series of file operations by two scripts on handles that were given out,
// handles of closed files, handles of the other script, and made-up numbers,
// with scripts cleared in between. Nothing may crash, leak a file or read
// outside its buffers.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/map/builtins/script_files.h"
#include "engine/map/demo.h"
#include "engine/script/script.h"
#include "fuzz/foundation/fuzz_files.h"

namespace {

// More texts than this are not worth playing back: each costs the same.
constexpr int kMaxTexts = 64;
constexpr int kMaxOperations = 256;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* Take(size_t n, size_t* got) {
    *got = n < size_ - at_ ? n : size_ - at_;
    const uint8_t* p = data_ + at_;
    at_ += *got;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void PlayBackTexts(Input& in) {
  size_t size = 0;
  const uint8_t* body = in.Take(size_t(in.Byte()) * 2, &size);
  {
    RESOURCE demo;
    if (demo.Create("t.dem", kDemoType) != 0 || demo.BeginElement(kDemoTag) != 0) std::abort();
    demo.Write(body, int(size));
    demo.EndElement();
    demo.Close();
  }
  RESOURCE play;
  STRING mapName;
  if (!OpenDemoPlayback(play, "t.dem", mapName)) return;
  int64_t last = play.Tell();
  for (int i = 0; i < kMaxTexts; ++i) {
    const STRING text = ReadDemoText(play);
    // Past the texts the position stays; before, every text moves it on.
    if (play.Tell() < last) std::abort();
    last = play.Tell();
    if (text.IsEmpty() && play.ElementBytesLeft() <= 0) break;
  }
}

STRING NameOf(uint8_t pick) {
  static const char* const kNames[] = {"a.txt", "B.TXT", "sub\\c.txt", "missing\\d.txt", "", "a.txt"};
  return kNames[pick % (sizeof kNames / sizeof kNames[0])];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    FuzzFolder();
    return mkdir("sub", 0700) == 0;
  }();
  (void)ready;
  Input in(data, size);
  PlayBackTexts(in);

  SCRIPT scripts[2];
  SCRIPT_FILES& files = ScriptFiles();
  std::vector<int32_t> handles = {0, 1, -1, INT32_MAX, SCRIPT_FILES::kMaxFiles + 1};
  for (int n = 0; n < kMaxOperations && !in.Done(); ++n) {
    const uint8_t op = in.Byte();
    SCRIPT& script = scripts[op >> 7];
    const int32_t handle = handles[in.Byte() % handles.size()];
    STRING line;
    switch (op & 7) {
      case 0: handles.push_back(files.OpenWrite(script, NameOf(in.Byte()))); break;
      case 1: handles.push_back(files.OpenRead(script, NameOf(in.Byte()))); break;
      case 2: {
        size_t got = 0;
        const uint8_t* text = in.Take(in.Byte() % 16, &got);
        files.WriteLine(script, handle, STRING(reinterpret_cast<const char*>(text), int(got)));
        break;
      }
      case 3: files.ReadLine(script, handle, line); break;
      case 4: files.IsEof(script, handle); break;
      case 5: files.Close(script, handle); break;
      case 6: script.Clear(); break;
      default: handles.push_back(int32_t(uint32_t(handle) + SCRIPT_FILES::kMaxFiles)); break;
    }
  }
  for (SCRIPT& s : scripts) s.Clear();
  if (files.OpenCount() != 0) std::abort();
  return 0;
}
