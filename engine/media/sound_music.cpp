// SOUND's music: the main music with its queue, fades, repeat and ducking,
// the second music, and CD audio.
#include <algorithm>
#include <cstdio>

#include "engine/foundation/random.h"
#include "engine/media/music.h"
#include "engine/media/sound.h"
#include "engine/media/sound_clock.h"
#include "platform/audio/mci.h"

// Turns MCI's error code into 0 for success and 1 for failure. The window is where MCI posts its
// message when a "notify" command ends.
int SOUND::McI(const char* command) {
  return plat::MciSendString(command, nullptr, 0, window) == 0 ? 0 : 1;
}

int SOUND::StartMusic(const STRING& name, int repeatFlag) {
  if (name.IsEmpty() || !IsAllowedSoundFile(name)) return 1;
  const STRING wanted = name;  // the queued name may be the argument itself
  repeat = repeatFlag;
  fadeStart = 0;
  // Repeating works through the queue: UpdateMusic finds the name there when the track has ended
  // and starts it again. At volume 0 no player is made, but the queued name lets SetMusicVolume
  // start it later.
  queuedMusic = repeatFlag ? wanted : STRING();
  PlayInSlot(music, wanted, musicVolume);
  return 0;
}

void SOUND::PlayInSlot(MUSIC*& slot, const STRING& name, int setting) {
  if (!slot || slot->name != name) {
    delete slot;
    slot = nullptr;
    if (setting == 0) return;  // silent: nothing is made
    slot = MakeMusicPlayer(this, name);
  }
  if (setting > 0) slot->SetVolume(VolumeToDb(setting));
  slot->Play();
}

// With no player the music starts at once. Otherwise the current one fades first and UpdateMusic
// makes the switch; an empty name therefore fades to a stop.
void SOUND::PlayMusic(const STRING& name, int repeatFlag, int fadeMs) {
  if (!name.IsEmpty() && !IsAllowedSoundFile(name)) return;
  if (!music) {
    StartMusic(name, repeatFlag);
    return;
  }
  queuedMusic = name;
  repeat = repeatFlag;
  fadeDuration = fadeMs;
  fadeStart = SoundFrameRealTime();
}

int SOUND::StopMusic(int fadeMs) {
  // During a fade the player runs on. The queue is emptied below, so UpdateMusic calls
  // StopMusic(0) when the fade is over.
  if (music && fadeMs != 0) {
    fadeDuration = fadeMs;
    fadeStart = SoundFrameRealTime();
  } else {
    fadeStart = 0;
    if (music) music->Stop();
  }
  queuedMusic = STRING();
  repeat = 0;
  cdPlaylist[0] = -1;
  if (cdOpen) {
    McI("stop GWMUSIC");
    if (McI("close GWMUSIC") != 0) return 1;
    // Cleared only after a successful close, so a later call tries again.
    cdOpen = 0;
  }
  return 0;
}

// The queued name and repeat flag stay, so music silenced by SetMusicVolume(0) can return when the
// volume is raised.
void SOUND::CloseMusic() {
  delete music;
  music = nullptr;
  if (cdOpen) {
    McI("stop GWMUSIC");
    if (McI("close GWMUSIC") == 0) cdOpen = 0;
  }
  cdTrack = 0;
  fadeStart = 0;
}

void SOUND::SetMusicVolume(int v) {
  v = std::clamp(v, 0, 100);
  if (v == 0 && music) CloseMusic();
  // Must be set before StartMusic, which reads it for the new player.
  musicVolume = v;
  if (!music) {
    if (v != 0) StartMusic(queuedMusic, repeat);
  } else {
    music->SetVolume(VolumeToDb(v));
  }
}

// A queued or repeating track counts as active even while nothing plays, for instance at volume 0.
bool SOUND::IsMusicActive() {
  return (music && music->IsPlaying()) || repeat != 0 || !queuedMusic.IsEmpty();
}

void SOUND::PauseMusic() {
  if (music) music->Pause();
  if (cdOpen) McI("stop GWMUSIC");
}

void SOUND::ResumeMusic() {
  if (music) music->Resume();
  if (cdOpen) {
    if (cdPlaylist[0] >= 0) {
      char command[64];
      std::snprintf(command, sizeof command, "play GWMUSIC to %i notify", cdTrack + 1);
      McI(command);
    } else {
      McI("play GWMUSIC notify");
    }
  }
}

void SOUND::UpdateMusic() {
  if (!music) return;
  music->Update();
  if (fadeStart != 0) {
    // The unsigned difference stays right when the millisecond timer wraps.
    const int elapsed = static_cast<int>(SoundFrameRealTime() - fadeStart);
    if (elapsed >= fadeDuration) {
      fadeStart = 0;
      if (!queuedMusic.IsEmpty()) {
        StartMusic(queuedMusic, repeat);
      } else {
        StopMusic(0);
      }
    } else {
      // Falls by 3000 over the fade: after 500 of 2000 ms at setting 80 the volume is -750 - 640 =
      // -1390. A duration of 0 ends in the branch above, so it never divides here.
      music->SetVolume(static_cast<int>(int64_t{elapsed} * -3000 / fadeDuration) + VolumeToDb(musicVolume));
    }
    return;
  }
  // The end of a track is looked for only on frames where the draw gives 0, so the follow-up can
  // start a few frames late.
  if (Random(15) == 0 && !music->IsPlaying()) {
    if (!queuedMusic.IsEmpty()) {
      StartMusic(queuedMusic, repeat);
    } else {
      StopMusic(0);
    }
    return;
  }
  // Ducking under the second music, 20 hundredths of a decibel a frame.
  const int v = music->volume;
  // At setting 100 the target is -1000, reached from 0 in 50 steps of 20. A volume already below
  // the target, or less than a step above it, is set straight to it.
  if (IsSecondMusicPlaying()) {
    const int target = VolumeToDb(musicVolume) - 1000;
    if (v >= target + 20) {
      music->SetVolume(v - 20);
    } else if (v != target) {
      music->SetVolume(target);
    }
  } else {
    const int target = VolumeToDb(musicVolume);
    if (v <= target - 20) {
      music->SetVolume(v + 20);
    } else if (v != target) {
      music->SetVolume(target);
    }
  }
}

int SOUND::PlaySecondMusic(const STRING& name) {
  if (name.IsEmpty() || !IsAllowedSoundFile(name)) return 1;
  PlayInSlot(secondMusic, name, secondMusicVolume);
  return 0;
}

void SOUND::SetSecondMusicVolume(int v) {
  v = std::clamp(v, 0, 100);
  if (v == 0) DeleteSecondMusic();
  secondMusicVolume = v;
  if (secondMusic) secondMusic->SetVolume(VolumeToDb(v));
}

void SOUND::PauseSecondMusic() {
  if (secondMusic) secondMusic->Pause();
}

void SOUND::ResumeSecondMusic() {
  if (secondMusic) secondMusic->Resume();
}

void SOUND::StopSecondMusic() {
  if (secondMusic) secondMusic->Stop();
}

void SOUND::DeleteSecondMusic() {
  delete secondMusic;
  secondMusic = nullptr;
}

bool SOUND::IsSecondMusicPlaying() { return secondMusic && secondMusic->IsPlaying(); }

int SOUND::PlayCD(int t0, int t1, int t2, int t3) {
  if (t0 < 0) return 1;
  if (cdOpen && cdPlaylist[0] == t0 && cdPlaylist[1] == t1 && cdPlaylist[2] == t2 && cdPlaylist[3] == t3) {
    return 0;
  }
  // Comes before the playlist is filled because it clears the first entry and closes an open CD.
  StopMusic(0);
  cdPlaylist[0] = t0;
  cdPlaylist[1] = t1 < 0 ? t0 : t1;
  cdPlaylist[2] = t2 < 0 ? t0 : t2;
  cdPlaylist[3] = t3 < 0 ? t0 : t3;
  if (McI("open cdaudio alias GWMUSIC shareable") != 0) return 1;
  // In this format plain numbers are tracks, so "from 3 to 4" plays track 3 alone.
  McI("set GWMUSIC time format tmsf");
  cdTrack = t0;
  char command[64];
  std::snprintf(command, sizeof command, "play GWMUSIC from %i to %i notify", t0, t0 + 1);
  McI(command);
  cdOpen = 1;
  return 0;
}

// Moves to the entry after the first one matching the current track. A playlist of 2, 5, 7, 9 runs
// 2, 5, 7, 9 and back to 2.
int SOUND::RepeatCD() {
  if (!cdOpen || cdPlaylist[0] < 0) return 1;
  int next = cdPlaylist[0];
  if (cdTrack == cdPlaylist[0]) {
    next = cdPlaylist[1];
  } else if (cdTrack == cdPlaylist[1]) {
    next = cdPlaylist[2];
  } else if (cdTrack == cdPlaylist[2]) {
    next = cdPlaylist[3];
  }
  cdTrack = next;
  char command[64];
  std::snprintf(command, sizeof command, "play GWMUSIC from %i to %i notify", cdTrack, cdTrack + 1);
  return McI(command);
}
