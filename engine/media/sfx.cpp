/*
 * Turns an effect's record into static sound buffers, one per variant, each decoded in full at
 * load time. Load copies the record and leaves the decoding to Reload, which works from the stored
 * names alone and can therefore rebuild the buffers later without the record. A variant that is
 * null, not allowed or fails to load keeps a null buffer but still counts in variantCount, so
 * users of buffers must check the pointer.
 */
#include "engine/media/sfx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/media/sound.h"

bool IsNullSfxName(const STRING& name) {
  return name == "null" || name == "null.wav" || name == "wav\\null.wav";
}

bool IsOggName(const STRING& name) {
  return name.Contains(".ogg") || name.Contains(".OGG") || name.Contains(".Ogg");
}

void SFX::Release() {
  for (plat::SoundBuffer*& b : buffers) {
    if (b) b->Release();
    b = nullptr;
  }
}

void SFX::Load(SOUND* sound, const SFX_RECORD& record) {
  Release();
  for (int i = 0; i < SFX_VARIANTS; ++i) {
    names[i] = record.names[i];
    further[i] = record.further[i];
  }
  flags = record.flags;
  priority = record.priority;
  // The offset moves a volume within the buffers' whole range at most; a
  // damaged record's offset is held there rather than overflowing the sums.
  constexpr int64_t kOffsetLimit = int64_t(DSBVOLUME_MAX) - DSBVOLUME_MIN;
  // A stored -50 becomes -500, while 2000 would give 20000 and is held at 10000. The product is
  // formed in 64 bits, so it cannot overflow before the clamp.
  volumeOffset =
      IsLaterEdition() ? int32_t(std::clamp<int64_t>(int64_t(record.volumeOffset) * 10, -kOffsetLimit, kOffsetLimit)) : 0;
  Reload(sound);
}

void SFX::Reload(SOUND* sound) {
  Release();
  // Counting ends at the first empty name: "a.wav", "", "b.wav" make one variant, and the third is
  // never loaded.
  variantCount = 0;
  while (variantCount < SFX_VARIANTS && !names[variantCount].IsEmpty()) ++variantCount;
  for (int i = 0; i < variantCount; ++i) {
    if (IsNullSfxName(names[i]) || !sound->IsAllowedSoundFile(names[i])) continue;
    buffers[i] = IsOggName(names[i]) ? LoadOgg(sound, names[i]) : LoadWav(sound, names[i]);
  }
}

plat::SoundBuffer* SFX::LoadOgg(SOUND* sound, const STRING& name) {
  plat::VorbisFile stream;
  plat::SoundBuffer* buffer = sound->CreateOggBuffer(name, 0, stream);
  if (!buffer) return nullptr;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  HRESULT hr = buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
  if (FAILED(hr)) {
    if (ErrorLog) ErrorLog->Error("SFX", ERR_LOCK, "SoundBuffer", hr);
    buffer->Release();
    return nullptr;
  }
  // The stream's length is only what its header says: the copy stops at the
  // buffer's end whatever the stream goes on to give, and a stream that keeps
  // failing is cut short.
  static char block[4096];
  auto out = static_cast<char*>(part1);
  DWORD offset = 0;
  int failures = 0;
  // Locking the entire buffer from offset 0 cannot wrap, so the first part is all there is to
  // fill.
  while (offset < bytes1) {
    const long n = stream.Read(block, static_cast<int>(sizeof block), nullptr);
    if (n == 0) break;
    if (n < 0) {
      if (ErrorLog) ErrorLog->Error("SFX", ERR_GENERAL, "decode ogg", static_cast<int>(n));
      if (++failures >= SOUND_MAX_DECODE_FAILURES) break;
      continue;
    }
    // Only failures in a row count towards the limit; a good block starts the count afresh.
    failures = 0;
    // With 1000 bytes of room left and 4096 decoded, 1000 are copied and the loop ends.
    const DWORD take = std::min<DWORD>(static_cast<DWORD>(n), bytes1 - offset);
    std::memcpy(out + offset, block, take);
    offset += take;
  }
  buffer->Unlock(part1, bytes1, part2, bytes2);
  stream.Clear();
  return buffer;
}

plat::SoundBuffer* SFX::LoadWav(SOUND* sound, const STRING& name) {
  RESOURCE file;
  plat::SoundBuffer* buffer = sound->CreateWavBuffer(name, file);
  if (!buffer) return nullptr;
  DSBCAPS caps;
  buffer->GetCaps(&caps);
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  const HRESULT hr = buffer->Lock(0, caps.dwBufferBytes, &part1, &bytes1, &part2, &bytes2, 0);
  if (FAILED(hr)) {
    if (ErrorLog) ErrorLog->Error("SFX", ERR_LOCK, "SoundBuffer", hr);
    buffer->Release();
    return nullptr;
  }
  // Reading goes on from where CreateWavBuffer left the file, so nothing may move its position in
  // between.
  file.Read(part1, static_cast<int>(bytes1));
  if (part2 && bytes2) file.Read(part2, static_cast<int>(bytes2));
  buffer->Unlock(part1, bytes1, part2, bytes2);
  file.Close();
  return buffer;
}
