// Built-ins on the screen: effects, environment, detail level, gamma, wind,
// movies and the screen size. Without a renderer they do nothing and their
// results are 0.
#include <cstdint>

#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/render/color.h"
#include "engine/render/graph.h"

namespace screen_builtins {

// All four arguments are popped before the renderer is tested, so a run without one leaves the
// stack balanced.
void SetEffect(MAP& map) {
  const int duration = map.PopInt();
  const int value2 = map.PopInt();
  const int value1 = map.PopInt();
  const int effect = map.PopInt();
  if (GlobalGraph) GlobalGraph->SetEffect(effect, value1, value2, duration);
}

void SetEnvironment(MAP& map) {
  const int flags = map.PopInt();
  if (GlobalGraph) GlobalGraph->SetEnvironment(flags);
}

void SetGraphDetail(MAP& map) {
  const int level = map.PopInt();
  // A negative level reaches the renderer as a large unsigned number, -1 as 4294967295. The pushed
  // result is whatever the renderer's call returns.
  map.PushInt(GlobalGraph ? GlobalGraph->SetGraphDetail(unsigned(level)) : 0);
}

void SetScreenGamma(MAP& map) {
  // The cast keeps all 32 bits, so a packed value with its top bit set, negative to the script,
  // passes unchanged.
  const uint32_t packed = uint32_t(map.PopInt());
  if (GlobalGraph) GlobalGraph->SetGamma(GAMMA::FromPacked(packed));
}

void SetWind(MAP& map) {
  const int direction = map.PopInt();
  const int speed = map.PopInt();
  if (GlobalGraph) GlobalGraph->SetWind(speed, DIRECTION(direction));
}

// The script names the movie: a file of the data tree only.
void PlayMovie(MAP& map) {
  STRING file;
  // The name is popped before the renderer is tested, so it leaves the stack either way. A refused
  // name ends the call before anything is charged.
  if (!PopScriptFile(map, "PlayMovie", &file) || !GlobalGraph) return;
  script_work::FileCalls(1);
  GlobalGraph->PlayMovie(file);
}

void IsMoviePlaying(MAP& map) { map.PushInt(GlobalGraph ? GlobalGraph->IsMoviePlaying() : 0); }

// It takes no arguments and gives no result, but the map parameter stays because the table's
// handlers share one signature.
void StopMovie(MAP&) {
  if (GlobalGraph) GlobalGraph->StopMovie();
}

// Each of the three low bytes of a and b counts 128 and above as the byte
// less 254 and moves from a towards b by k / 255; the top byte is 0.
int32_t BlendGamma(int32_t a, int32_t b, int32_t k) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int64_t va = (uint32_t(a) >> shift) & 0xFF;
    int64_t vb = (uint32_t(b) >> shift) & 0xFF;
    // So 127 stays 127, 128 becomes -126, 254 becomes 0 and 255 becomes 1.
    if (va >= 128) va -= 254;
    if (vb >= 128) vb -= 254;
    // The product is taken in 64 bits because k is any int the script passes, not held to 0-255.
    // The division drops the fraction towards zero: from 10 to 250 (counted as -4) with k 128, -14
    // * 128 / 255 gives -7, so the byte is 3.
    const int64_t blended = va + int64_t(k) * (vb - va) / 255;
    // The mask keeps the low eight bits, so a negative or large value cannot spill into the
    // neighbouring bytes.
    result |= (uint32_t(uint64_t(blended)) & 0xFF) << shift;
  }
  return int32_t(result);
}

// The script's order is a, b, k. This wrapper handles the stack so that BlendGamma works on plain
// numbers.
void BlendGammaBuiltin(MAP& map) {
  const int32_t k = map.PopInt();
  const int32_t b = map.PopInt();
  const int32_t a = map.PopInt();
  map.PushInt(BlendGamma(a, b, k));
}

// The cast to a signed int is undone by the one in SetScreenGamma, so a script can read the value,
// pass it through BlendGamma and set it again.
void GetScreenGamma(MAP& map) { map.PushInt(GlobalGraph ? int32_t(GlobalGraph->GetGamma().ToPacked()) : 0); }

void GetEffectProgress(MAP& map) {
  const int effect = map.PopInt();
  map.PushInt(GlobalGraph ? GlobalGraph->GetEffectProgress(effect) : 0);
}

void GetScreenX(MAP& map) { map.PushInt(GlobalGraph ? TruncToInt(GlobalGraph->GetScreenX()) : 0); }

void GetScreenY(MAP& map) { map.PushInt(GlobalGraph ? TruncToInt(GlobalGraph->GetScreenY()) : 0); }

// The script gives width, then height, so height is on top and is popped first.
void SetScreenSize(MAP& map) {
  const int height = map.PopInt();
  const int width = map.PopInt();
  if (GlobalGraph) GlobalGraph->SetScreenSize(width, height);
}

void GetGraphDetail(MAP& map) { map.PushInt(GlobalGraph ? int(GlobalGraph->GetGraphDetail()) : 0); }

}  // namespace screen_builtins

// A row marked BR_INT needs a handler that pushes one number on every path, which is why those
// handlers push 0 when there is no renderer.
extern const BUILTIN_ROW kScreenBuiltins[] = {
    {147, "SetEffect", "iiii", BR_NONE, nullptr, screen_builtins::SetEffect},
    {148, "SetEnvironment", "i", BR_NONE, nullptr, screen_builtins::SetEnvironment},
    {149, "SetGraphDetail", "i", BR_INT, nullptr, screen_builtins::SetGraphDetail},
    {150, "SetScreenGamma", "i", BR_NONE, nullptr, screen_builtins::SetScreenGamma},
    {151, "SetWind", "ii", BR_NONE, nullptr, screen_builtins::SetWind},
    {152, "PlayMovie", "s", BR_NONE, nullptr, screen_builtins::PlayMovie},
    {153, "IsMoviePlaying", "", BR_INT, nullptr, screen_builtins::IsMoviePlaying},
    {154, "StopMovie", "", BR_NONE, nullptr, screen_builtins::StopMovie},
    {156, "BlendGamma", "iii", BR_INT, nullptr, screen_builtins::BlendGammaBuiltin},
    {157, "GetScreenGamma", "", BR_INT, nullptr, screen_builtins::GetScreenGamma},
    {158, "GetEffectProgress", "i", BR_INT, nullptr, screen_builtins::GetEffectProgress},
    {159, "GetScreenX", "", BR_INT, nullptr, screen_builtins::GetScreenX},
    {160, "GetScreenY", "", BR_INT, nullptr, screen_builtins::GetScreenY},
    {161, "SetScreenSize", "ii", BR_NONE, nullptr, screen_builtins::SetScreenSize},
    {162, "GetGraphDetail", "", BR_INT, nullptr, screen_builtins::GetGraphDetail},
    {}};
