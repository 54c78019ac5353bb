// What both script fuzz targets share: a private working folder, a silent
// log, and a host whose built-ins pop and push arbitrary amounts, so that the
// machine's checks of damaged stacks are exercised too.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/script/script.h"

class FuzzHost : public ScriptHost {
 public:
  int ExternFunction(SCRIPT& script, int code) override {
    for (int i = 0; i < code % 3; ++i) script.PopInt();
    if (code & 4) script.PushInt(code);
    if (code & 8) script.PushString("text");
    if (code & 16) script.PushSprite(7, "return");
    if (code == 84) script.ForgetSprite(7);
    if (code == 99) script.GetVariableActionInt(code);
    return 0;
  }
  bool IsLiveSprite(SpriteHandle handle) override { return handle == 7; }
};

// Works in a fresh folder and logs into a scratch file; returns the name of
// the file the input is written to.
inline const char* FuzzSetUp() {
  static bool done = false;
  if (!done) {
    char folder[] = "/tmp/gw-fuzz-script-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
    done = true;
  }
  return "input.lgc";
}

inline void FuzzWrite(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
