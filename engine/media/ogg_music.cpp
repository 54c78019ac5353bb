/*
 * Plays an Ogg stream by decoding it in blocks into a looping sound buffer, ahead of the play
 * position. Play rewinds the stream and has Update fill the ring before the sound starts; after
 * that Update must be called regularly, or the buffer repeats old sound. When the stream ends,
 * silence is written behind its last block, and Update stops the music once the play position has
 * passed that point.
 */
#include "engine/media/ogg_music.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/media/sound.h"

OGG_MUSIC::OGG_MUSIC(SOUND* sound, const STRING& name) : MUSIC(name) {
  if (sound) buffer = sound->CreateOggBuffer(name, OGG_MUSIC_RING, stream_);
  if (!buffer) {
    stream_.Clear();
    Error(ERR_CREATE, "SoundBuffer", 0);
  }
}

OGG_MUSIC::~OGG_MUSIC() {
  Stop();
  if (buffer) {
    const ULONG left = buffer->Release();
    buffer = nullptr;
    if (left != 0) Error(ERR_GENERAL, "SoundBuffer release !=0", static_cast<int>(left));
  }
  stream_.Clear();
}

// With play at 1000 and writePosition at 5000, 4000 bytes are still unheard and 258144 are free;
// the other way round 4000 are free. Equal positions count as a full ring.
DWORD OGG_MUSIC::FreeSpace(DWORD play) const {
  return play < writePosition ? OGG_MUSIC_RING - (writePosition - play) : play - writePosition;
}

void OGG_MUSIC::WriteRing(const void* data, DWORD bytes, bool zeros) {
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  const HRESULT hr = buffer->Lock(writePosition, bytes, &part1, &bytes1, &part2, &bytes2, 0);
  if (FAILED(hr)) {
    Error(ERR_LOCK, "SoundBuffer", hr);
    return;
  }
  if (zeros) {
    std::memset(part1, 0, bytes1);
    if (part2) std::memset(part2, 0, bytes2);
  } else {
    std::memcpy(part1, data, bytes1);
    if (part2) std::memcpy(part2, static_cast<const char*>(data) + bytes1, bytes2);
  }
  buffer->Unlock(part1, bytes1, part2, bytes2);
}

void OGG_MUSIC::Play() {
  if (!buffer || !stream_.IsOpen()) return;
  buffer->Stop();
  stream_.RawSeek(0);
  // Starting level with the play position would read as a full ring, and the first Update would
  // decode nothing.
  writePosition = 16;
  endState = 0;
  failures_ = 0;
  buffer->SetCurrentPosition(0);
  playing = true;
  Update();
  buffer->Play(0, 0, DSBPLAY_LOOPING);
}

void OGG_MUSIC::Update() {
  if (!playing || !buffer) return;
  DWORD play = 0;
  buffer->GetCurrentPosition(&play, nullptr);
  DWORD free = FreeSpace(play);
  static char block[OGG_MUSIC_BLOCK];
  bool failed = false;
  while (endState == 0 && free >= OGG_MUSIC_BLOCK) {
    const long n = stream_.Read(block, OGG_MUSIC_BLOCK, nullptr);
    if (n == 0) {
      // In state 2 the play position must first wrap to the ring's start; until then it lies above
      // writePosition although the end is still unheard.
      endState = writePosition < play ? 2 : 1;
      break;
    }
    if (n < 0) {
      // Try again next frame rather than spin here; a stream that fails
      // frame after frame is stopped.
      Error(ERR_GENERAL, "decode", static_cast<int>(n));
      failed = true;
      break;
    }
    WriteRing(block, static_cast<DWORD>(n), false);
    writePosition = (writePosition + static_cast<DWORD>(n)) % OGG_MUSIC_RING;
    free = FreeSpace(play);
  }
  failures_ = failed ? failures_ + 1 : 0;
  if (failures_ >= OGG_MUSIC_MAX_FAILURES) {
    Stop();
    return;
  }
  // writePosition stays at the end of the music, so the silence is written again each frame as
  // more space comes free.
  if (endState != 0 && free >= OGG_MUSIC_BLOCK) WriteRing(nullptr, free, true);
  if (endState == 2 && play < writePosition) endState = 1;
  if (endState == 1 && play >= writePosition) Stop();
}

void OGG_MUSIC::Stop() {
  playing = false;
  if (buffer) buffer->Stop();
}

void OGG_MUSIC::Pause() {
  if (playing && buffer) buffer->Stop();
}

void OGG_MUSIC::Resume() {
  if (playing && buffer) buffer->Play(0, 0, DSBPLAY_LOOPING);
}

bool OGG_MUSIC::IsPlaying() {
  if (buffer && playing) {
    DWORD status = 0;
    buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) playing = false;
  }
  return playing;
}

void OGG_MUSIC::SetVolume(int v) {
  volume = v;
  if (buffer) buffer->SetVolume(v);
}
