// What the script tests share: a captured error log, compiling a source text
// from a fresh working folder, byte-code builders and a host that stands for
// the built-in dispatcher.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/script/script.h"
#include "tests/support/temp_dir.h"

namespace scripttest {

// Routes the error log into a temporary file for the lifetime of the object.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() const;
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
  int Count(const std::string& part) const;
  void Clear();

 private:
  FILE* file_;
  MYERROR* log_;
  MYERROR* old_;
};

// Byte code written out by hand: Op(36, 5) is opcode 36 with the int operand 5.
class Code {
 public:
  Code& Op(int op) {
    bytes.push_back(static_cast<uint8_t>(op));
    return *this;
  }
  Code& Op(int op, int32_t v) {
    Op(op);
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  Code& Text(const std::string& text) {
    Op(2);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> CodeOf(const SCRIPT& script);
std::string Hex(const std::vector<uint8_t>& bytes);

// A fresh working folder with a log and a script object.
class ScriptFixture {
 public:
  // Writes the source as "t.lgc" and compiles it; the result of LoadScript.
  int Compile(const std::string& source, const char* name = "t.lgc");
  // The code of one function, from its start to the end of the code.
  std::vector<uint8_t> FunctionCode(const char* name);

  gwtest::TempDir dir;
  LogCapture log;
  SCRIPT script;
};

// Stands for the built-in dispatcher: records every call, and for each code
// pops what its declaration says and pushes the chosen result.
class TestHost : public ScriptHost {
 public:
  struct Builtin {
    Builtin(int p = 0, bool push = true, int32_t r = 0, std::string t = "", bool s = false,
            std::function<void(SCRIPT&)> a = nullptr)
        : pops(p), pushes(push), result(r), text(std::move(t)), sprite(s), action(std::move(a)) {}
    int pops = 0;            // values taken from the stack
    bool pushes = true;      // whether a result is pushed
    int32_t result = 0;      // the integer result
    std::string text;        // a text result when not empty
    bool sprite = false;     // push the result as a sprite
    std::function<void(SCRIPT&)> action;  // runs after the pops, before the push
  };
  int ExternFunction(SCRIPT& script, int code) override;
  bool IsLiveSprite(SpriteHandle handle) override { return liveSprites.count(handle) > 0; }
  SpriteReader ReaderOf(int code) override {
    const auto it = readers.find(code);
    return it == readers.end() ? nullptr : it->second;
  }

  std::map<int, Builtin> builtins;
  std::map<SpriteHandle, bool> liveSprites;
  std::map<int, SpriteReader> readers;  // the built-ins the machine may run in place
  // Plain built-ins: the machine runs them in place, the host's call through
  // the stack operations.
  const PlainBuiltin* PlainOf(int code) override {
    const auto it = plains.find(code);
    return it == plains.end() ? nullptr : it->second;
  }
  void UsePlain(int code, const PlainBuiltin& plain) {
    plains[code] = &plain;
    builtins[code] = Builtin(0, false);
    builtins[code].action = [&plain](SCRIPT& script) { script.CallPlain(plain); };
  }
  std::map<int, const PlainBuiltin*> plains;
  std::vector<int> calls;
  std::vector<std::vector<std::string>> arguments;  // popped values, as texts, last argument first
};

}  // namespace scripttest
