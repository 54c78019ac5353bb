// The seam between a script and the engine around it. The script reaches the
// engine only through its host: the built-in functions (the map's dispatcher)
// and the check whether a sprite value still names a sprite. The map implements
// this interface; tests implement it with a recording fake.
#pragma once

#include <cstdint>

class SCRIPT;
class SCRIPTSTACK;

// A sprite as a script value holds it: the sprite's 32-bit handle (the sprite
// factory's id), never a pointer. 0 is no sprite.
using SpriteHandle = int32_t;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // Carries out built-in `code`: pops its arguments from the script's value
  // stack (the last argument is on top) and pushes at most one result. The
  // machine ignores the returned value and checks the stack afterwards.
  virtual int ExternFunction(SCRIPT& script, int code) = 0;

  // Whether the handle names a sprite that exists now. Values that claim to be
  // sprites are checked with this on every use: a stale or unknown handle is
  // no sprite.
  virtual bool IsLiveSprite(SpriteHandle handle) = 0;

  // A built-in that takes one sprite, reads one int of it and does nothing
  // else, as a plain function: for the handle of a live sprite it stores the
  // value and gives true; for anything else it gives false and touches
  // nothing. The machine runs such a built-in on the value in place when its
  // argument is a live sprite, and through ExternFunction otherwise (which
  // reports what is wrong), so both ways give the same result.
  using SpriteReader = bool (*)(SpriteHandle handle, int32_t* value);
  // The reader of built-in `code`, or null when the built-in is not one.
  virtual SpriteReader ReaderOf(int code) {
    (void)code;
    return nullptr;
  }

  // A built-in on ints and texts that gives one int or text and does nothing
  // else (beyond work on texts, which it charges as texts do), as a plain
  // function on the values where they lie: `run` reads its arguments from
  // values[0] on, in the order of the declaration, each of the kind its
  // letter in `arguments` gives ('i' a value that is no text, 's' a text),
  // and writes its result over values[0] (see SetPlainInt and
  // SetPlainText). The machine runs it there when the script declares it
  // with that many parameters and the arguments are of those kinds, and
  // through ExternFunction otherwise, where the dispatcher pops them as
  // PopInt and PopString do (converting and reporting what is not of its
  // kind) and runs the same function on what they give (SCRIPT::CallPlain):
  // both ways give the same result, charges and reports.
  struct PlainBuiltin {
    void (*run)(SCRIPTSTACK* values);
    const char* arguments;  // at least one, at most kPlainArguments
  };
  static constexpr int kPlainArguments = 4;
  // The plain form of built-in `code`, or null when it has none.
  virtual const PlainBuiltin* PlainOf(int code) {
    (void)code;
    return nullptr;
  }
};

// The machine's call of a built-in: forwards to the script's host. Without a
// host the code is an unknown built-in (logged; the stack is left as it is).
int CallExternFunction(SCRIPT& script, int code);
