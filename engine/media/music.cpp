/*
 * Logs player errors under the music's name and builds a player for a file; a DIRECT_SHOW_MUSIC
 * that could not open its file is still returned, never null.
 */
#include "engine/media/music.h"

#include "engine/foundation/error_log.h"
#include "engine/media/direct_show_music.h"
#include "engine/media/ogg_music.h"
#include "engine/media/sfx.h"

void MUSIC::Error(unsigned kind, const char* text, int number) {
  if (ErrorLog) ErrorLog->Error("MUSIC '%s'", kind, text, number, name.c_str());
}

MUSIC* MakeMusicPlayer(SOUND* sound, const STRING& name) {
  if (IsOggName(name)) return new OGG_MUSIC(sound, name);
  return new DIRECT_SHOW_MUSIC(name);
}
