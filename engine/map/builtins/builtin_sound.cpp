// Built-ins on sound and music: the three volumes, sound effects (at a map
// point too), the music and the second music. Without the sound system they
// do nothing and report nothing playing.
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"

namespace sound_builtins {

// The argument is popped before GlobalSound is tested, here and in the handlers below, so a run
// without sound still takes its arguments off the script's stack.
void SetSecondMusicVolume(MAP& map) {
  const int volume = map.PopInt();
  if (GlobalSound) GlobalSound->SetSecondMusicVolume(volume);
}

void SetSfxVolume(MAP& map) {
  const int volume = map.PopInt();
  if (GlobalSound) GlobalSound->SetSfxVolume(volume);
}

void SetMusicVolume(MAP& map) {
  const int volume = map.PopInt();
  if (GlobalSound) GlobalSound->SetMusicVolume(volume);
}

void PlaySfx(MAP& map) {
  const int sfx = map.PopInt();
  if (GlobalSound) GlobalSound->PlaySfx(sfx, 0, 0, 1.0f);
}

// -1 stops every effect.
void StopSfx(MAP& map) {
  // The number is passed on unchanged; -1 gets no special case here.
  const int sfx = map.PopInt();
  if (GlobalSound) GlobalSound->StopSfx(sfx);
}

void StopMusic(MAP& map) {
  const int fade = map.PopInt();
  if (GlobalSound) GlobalSound->StopMusic(fade);
}

// The sound's place is the map point's screen position counted from the
// middle of the screen.
void PlaySfxAt(MAP& map) {
  // Arguments come off last first: y and x, then the effect number the script passed first.
  const VECTOR2 point = PopBuiltinPoint(map);
  const int sfx = map.PopInt();
  // This return must stay below both pops, or the three arguments would be left on the stack.
  if (!GlobalSound) return;
  VECTOR2 offset = map.MapToScreen(point);
  // On an 800 by 600 screen, a point drawn at (500, 300) gives the offset (100, 0). Without
  // GlobalGraph the screen position is used as it is.
  if (GlobalGraph) offset = offset - GlobalGraph->GetScreenSize() * 0.5f;
  GlobalSound->PlaySfxAt(sfx, offset, 1.0f);
}

void PlayMusic(MAP& map) {
  const int fade = map.PopInt();
  const int repeat = map.PopInt();
  const STRING file = map.PopString();
  // The file call is charged even when there is no sound system to open the file.
  script_work::FileCalls(1);
  if (GlobalSound) GlobalSound->PlayMusic(file, repeat, fade);
}

// One int is pushed in either case, as the row's BR_INT promises.
void IsMusicPlaying(MAP& map) { map.PushInt(GlobalSound && GlobalSound->IsMusicActive() ? 1 : 0); }

void PlaySecondMusic(MAP& map) {
  const STRING file = map.PopString();
  script_work::FileCalls(1);
  if (GlobalSound) GlobalSound->PlaySecondMusic(file);
}

void StopSecondMusic(MAP&) {
  if (GlobalSound) GlobalSound->StopSecondMusic();
}

}  // namespace sound_builtins

// The letters follow the declaration order, the reverse of the handler's pops. BuildTable reads
// rows up to the one with code 0, so new rows go above the empty one.
extern const BUILTIN_ROW kSoundBuiltins[] = {
    {139, "SetSecondMusicVolume", "i", BR_NONE, nullptr, sound_builtins::SetSecondMusicVolume},
    {140, "SetSfxVolume", "i", BR_NONE, nullptr, sound_builtins::SetSfxVolume},
    {141, "SetMusicVolume", "i", BR_NONE, nullptr, sound_builtins::SetMusicVolume},
    {142, "PlaySfx", "i", BR_NONE, nullptr, sound_builtins::PlaySfx},
    {143, "StopSfx", "i", BR_NONE, nullptr, sound_builtins::StopSfx},
    {144, "StopMusic", "i", BR_NONE, nullptr, sound_builtins::StopMusic},
    {145, "PlaySfxAt", "iii", BR_NONE, nullptr, sound_builtins::PlaySfxAt},
    {146, "PlayMusic", "sii", BR_NONE, nullptr, sound_builtins::PlayMusic},
    {155, "IsMusicPlaying", "", BR_INT, nullptr, sound_builtins::IsMusicPlaying},
    {163, "PlaySecondMusic", "s", BR_NONE, nullptr, sound_builtins::PlaySecondMusic},
    {164, "StopSecondMusic", "", BR_NONE, nullptr, sound_builtins::StopSecondMusic},
    {}};
