// The map script's built-ins with arbitrary values, on the small map of the
// built-in tests. An input is a series of calls: each picks a built-in of the
// table and the values of its arguments - ints near the interesting ones or
// raw, texts (file names among them), and sprite values that name live
// sprites, stale ones, forged handles or plain ints. Inputs with the first
// byte odd also compile the calls as a script (with `extern` declarations)
// and run it. Either edition, by the second byte. Bits of the first byte
// also give the map a renderer without a device, a sound system with a few
// effects and a network object with typed strings waiting in its ring, so
// that the screen, sound and network built-ins do their work.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/input/input_map.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/media/net.h"
#include "engine/script/script_stack.h"
#include "engine/units/engine.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "fuzz/foundation/fuzz_files.h"
#include "platform/input/dinput.h"
#include "platform/win/window.h"
#include "tests/builtins/builtin_world.h"

namespace {

using builtintest::BuiltinWorld;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return int32_t(v);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

const char* FolderSetUp() {
  static std::string folder;
  if (folder.empty()) {
    folder = FuzzFolder();
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
    plat::StartWindowSystem("headless");
    plat::SetInputBackend("headless");
  }
  return folder.c_str();
}

int32_t IntArgument(Input& in) {
  static const int32_t kInteresting[] = {0,    1,   -1,          3,          16,      17,     63,     64,
                                         121,  154, 255,         256,        257,     999000, 999064, 999999,
                                         1000, -999999, INT32_MIN, INT32_MAX, BuiltinWorld::kTank,
                                         BuiltinWorld::kButton, BuiltinWorld::kFlatButton, BuiltinWorld::kCar};
  const uint8_t pick = in.Byte();
  if (pick < sizeof kInteresting / sizeof kInteresting[0]) return kInteresting[pick];
  if (pick < 200) return pick - 100;
  return in.Int32();
}

std::string TextArgument(Input& in) {
  static const char* const kTexts[] = {"", "a.men", "maps\\m.map", "d.dem", "keys.cfg", "..\\x", "/tmp/x",
                                       "C:\\x", "\x01" "5\x02" "d1,2,3;", "419", "start", "%d", "%s", "%n",
                                       "%*d", "%-08.3X|%%", "%99999d", "%d%s", "%.5s", "m.avi", "music\\a.ogg"};
  const uint8_t pick = in.Byte();
  if (pick < sizeof kTexts / sizeof kTexts[0]) return kTexts[pick];
  std::string text;
  for (int n = pick % 12; n > 0; --n) text += char(in.Byte());
  return text;
}

// The ids of the map's sprites as it was built; some may be gone by the
// time a call names them.
struct WorldIds {
  explicit WorldIds(BuiltinWorld& w) {
    SPRITE* sprites[] = {w.tanks[0], w.tanks[1], w.scouts[0], w.scouts[1], w.buttons[0],
                         w.buttons[2], w.cars[0], w.cars[1], w.region, w.mouse};
    for (size_t i = 0; i < kCount; ++i) ids[i] = sprites[i] ? sprites[i]->GetId() : 0;
  }
  static constexpr size_t kCount = 10;
  int32_t ids[kCount] = {};
};

// A sprite value: a sprite of the map (live or gone: pushed as what the
// script's check makes of it), int 0, a plain int, or a value marked as a
// sprite whose handle is forged.
void PushSpriteArgument(SCRIPT& script, const WorldIds& world, Input& in) {
  const uint8_t pick = in.Byte();
  if (pick < WorldIds::kCount) return script.PushSprite(world.ids[pick], "fuzz");
  if (pick < 20) return script.PushInt(0);
  script.PushInt(pick < 40 ? IntArgument(in) : in.Int32());
  if (pick >= 40) script.StackSlot(script.StackCount() - 1).kind |= SK_SPRITE;  // forged
}

const BUILTIN_ROW* PickRow(Input& in) {
  const int count = BuiltinCount();
  for (int tries = 0; tries < 4; ++tries) {
    const BUILTIN_ROW* row = BuiltinAt(in.Byte() % count);
    if (row->handler) return row;
  }
  return FindBuiltin(83);
}

void RunCalls(BuiltinWorld& w, Input& in) {
  SCRIPT& script = w.GetScript();
  const WorldIds ids(w);
  for (int calls = 0; calls < 64 && !in.Done(); ++calls) {
    const BUILTIN_ROW* row = PickRow(in);
    // Sometimes a value too few or too many, as a wrong declaration gives.
    const uint8_t shape = in.Byte();
    const int base = script.StackCount();
    for (const char* a = row->arguments; *a; ++a) {
      if (shape == 1 && a[1] == 0) break;
      if (*a == 's') script.PushString(TextArgument(in).c_str());
      else if (*a == 'p') PushSpriteArgument(script, ids, in);
      else if (*a == 'a' && (shape & 2)) script.PushString(TextArgument(in).c_str());
      else script.PushInt(IntArgument(in));
    }
    if (shape == 2) script.PushInt(IntArgument(in));
    w.ExternFunction(script, row->code);
    while (script.StackCount() > base) script.PopInt();
  }
}

std::string ScriptOf(Input& in) {
  std::string declarations;
  std::string body;
  for (int i = 0; i < BuiltinCount(); ++i) {
    const BUILTIN_ROW* row = BuiltinAt(i);
    if (!row->handler) continue;
    std::string params;
    for (size_t k = 0; row->arguments[k]; ++k)
      params += std::string(k ? ", " : "") + (row->arguments[k] == 's' ? "string a" : "int a") + std::to_string(k);
    declarations += "extern B" + std::to_string(row->code) + "(" + params + ") " + std::to_string(row->code) + ";\n";
  }
  for (int calls = 0; calls < 16 && !in.Done(); ++calls) {
    const BUILTIN_ROW* row = PickRow(in);
    std::string values;
    for (size_t k = 0; row->arguments[k]; ++k) {
      values += k ? ", " : "";
      if (row->arguments[k] == 's')
        values += "\"" + std::to_string(in.Byte()) + ".men\"";
      else if (row->arguments[k] == 'p')
        values += (in.Byte() & 1) ? "s" : "(sprite)" + std::to_string(IntArgument(in));
      else
        values += std::to_string(IntArgument(in));
    }
    const std::string call = "B" + std::to_string(row->code) + "(" + values + ")";
    // A sprite result becomes the next calls' sprite.
    body += row->result == BR_SPRITE ? "  s = " + call + ";\n" : "  " + call + ";\n";
  }
  return declarations + "int s;\nmain() {\n" + body + "  return 1;\n}\n";
}

// Typed strings from the input's senders, in the network object's ring.
void PutStrings(NET& net, Input& in) {
  for (int n = in.Byte() % 4; n > 0; --n) {
    NET::Entry& e = net.ring[net.msg_write];
    e.msg_type = in.Byte() & 1 ? uint8_t(NET_MSG_STRING) : uint8_t(NET_MSG_DATA);
    e.msg_sender = in.Byte() % NET_MAX_PLAYERS;
    e.msg_length = in.Byte() % 8;
    for (int i = 0; i < e.msg_length; ++i) e.msg_data[i] = in.Byte();
    net.msg_write = (net.msg_write + 1) % NET_RING_SIZE;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* folder = FolderSetUp();
  Input in(data, size);
  const uint8_t mode = in.Byte();
  SetEdition(in.Byte() & 1 ? Edition::Later : Edition::First);
  GameClock = PreviousGameClock = 1000;
  BUILTIN_STATE& state = BuiltinState();
  state.unitCursor = 0;
  state.unitMask = 0;
  state.spriteCursor = 0;
  InputMap.Clear();
  {
    BuiltinWorld world(folder);
    world.GetScript().SetStepLimit(20000);
    if (mode & 2) world.UseScreen(640, 480);
    if (mode & 4) world.UseSound(8);
    if (mode & 8) PutStrings(world.UseNet(), in);
    if (mode & 1) {
      if (world.Compile(ScriptOf(in))) world.Run("main");
    } else {
      RunCalls(world, in);
    }
  }
  InputMap.Clear();
  SetEdition(Edition::First);
  return 0;
}
