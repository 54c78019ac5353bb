// SFX: one sound effect of the table read from "objects.res": up to eight
// variants, each decoded once into a static sound buffer.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"
#include "platform/audio/dsound.h"

class SOUND;

constexpr int SFX_VARIANTS = 8;

// Effect flags.
constexpr uint32_t SFX_LOOPED = 0x1;
constexpr uint32_t SFX_NO_ATTENUATION = 0x2;  // not quieter with distance
constexpr uint32_t SFX_NO_PAN = 0x4;
constexpr uint32_t SFX_IMPORTANT = 0x8;       // always plays at the effect volume, no instance limit

// One "SFX " element as read from the file.
struct SFX_RECORD {
  uint32_t flags = 0;
  uint8_t priority = 0;
  int32_t volumeOffset = 0;       // later edition only; as stored (tenths of the unit)
  STRING names[SFX_VARIANTS];     // the variants' files
  STRING further[SFX_VARIANTS];   // kept, never played
};

// Whether a variant name means "no sound".
bool IsNullSfxName(const STRING& name);
// Whether a file name is played as Ogg Vorbis (".ogg" in any of its usual spellings).
bool IsOggName(const STRING& name);

class SFX {
 public:
  SFX() = default;
  ~SFX() { Release(); }
  SFX(const SFX&) = delete;
  SFX& operator=(const SFX&) = delete;

  // Releases the old buffers, takes the record's names, flags and priority,
  // and decodes every variant. A variant that cannot be decoded stays silent.
  void Load(SOUND* sound, const SFX_RECORD& record);
  // Decodes every variant again from its own names.
  void Reload(SOUND* sound);
  void Release();

  bool IsLoaded() const { return variantCount > 0; }
  bool IsLooped() const { return (flags & SFX_LOOPED) != 0; }
  bool IsImportant() const { return (flags & SFX_IMPORTANT) != 0; }

  STRING names[SFX_VARIANTS];
  STRING further[SFX_VARIANTS];
  uint32_t flags = 0;
  uint8_t priority = 0;
  int32_t volumeOffset = 0;  // added to every request's volume (already multiplied by 10)
  plat::SoundBuffer* buffers[SFX_VARIANTS] = {};
  int variantCount = 0;

 private:
  plat::SoundBuffer* LoadOgg(SOUND* sound, const STRING& name);
  plat::SoundBuffer* LoadWav(SOUND* sound, const STRING& name);
};
