// soundcheck: plays one sound effect and one piece of music through the
// sound system on the real output, for a person to listen to.
//
//   soundcheck [--seconds N] [effect.wav|effect.ogg] [music.ogg|music.mp3|...]
//
// Without files it makes its own: a falling tone as the effect and a short
// tune as the music (played through the media player). An Ogg music file is
// streamed through the sound system's own ring buffer instead.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/media/sound.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "tests/audio/audio_fixtures.h"

namespace {

std::vector<int16_t> Effect() {
  std::vector<int16_t> s;
  double phase = 0;
  for (int i = 0; i < 22050 / 2; ++i) {
    const double t = i / 22050.0;
    phase += 2 * M_PI * (1200 - 1600 * t) / 22050;
    s.push_back(static_cast<int16_t>(14000 * (1 - 2 * t) * std::sin(phase)));
  }
  return s;
}

std::vector<int16_t> Tune() {
  const double notes[] = {262, 330, 392, 523, 392, 330, 262, 196};
  std::vector<int16_t> s;
  for (double hz : notes) {
    for (int i = 0; i < 22050 / 3; ++i) {
      const double envelope = std::min(1.0, (22050 / 3 - i) / 2000.0);
      s.push_back(static_cast<int16_t>(9000 * envelope * std::sin(2 * M_PI * hz * i / 22050)));
    }
  }
  return s;
}

}  // namespace

// The files the user names on the command line are the tool's to read,
// wherever they lie.
int main(int argc, char** argv) {
  plat::AddDataFoldersOf(argc, argv);
  int seconds = 4;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf("usage: soundcheck [--seconds N] [effect.wav|effect.ogg] [music file]\n");
      return 0;
    }
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    files.push_back(argv[i]);
  }
  std::string effect = files.size() > 0 ? files[0] : "soundcheck-effect.wav";
  std::string music = files.size() > 1 ? files[1] : "soundcheck-tune.wav";
  if (files.empty() && !plat::WriteFileAtomic(effect, gwtest::MakeWave(1, 22050, Effect()))) {
    std::fprintf(stderr, "soundcheck: cannot write %s\n", effect.c_str());
    return 1;
  }
  if (files.size() < 2 && !plat::WriteFileAtomic(music, gwtest::MakeWave(1, 22050, Tune()))) {
    std::fprintf(stderr, "soundcheck: cannot write %s\n", music.c_str());
    return 1;
  }

  ErrorLog = new MYERROR(fdopen(dup(2), "w"));  // the log goes to the standard error
  const std::string table = "soundcheck-objects.res";
  {
    RESOURCE out;
    if (out.Create(table.c_str(), FourCC("DATA")) != 0) {
      std::fprintf(stderr, "soundcheck: cannot write %s\n", table.c_str());
      return 1;
    }
    std::string element(5, '\0');  // flags, priority
    element += effect;
    element.append(16, '\0');      // the end of the first name and the empty rest
    out.BeginElement(FourCC("SFX "));
    out.Write(element.data(), static_cast<int>(element.size()));
    out.EndElement();
    out.Close();
  }
  RESOURCE objects;
  objects.OpenRead(table.c_str(), FourCC("DATA"));
  SOUND* sound = new SOUND(nullptr, &objects, 1);
  objects.Close();
  plat::RemoveFile(table);
  int status = 0;
  if (sound->state != SOUND_READY || !sound->IsSfxValid(0)) {
    std::fprintf(stderr, "soundcheck: no sound device or the effect did not load (see the log above)\n");
    status = 1;
  } else {
    std::printf("soundcheck: music %s, effect %s every second, for %i s\n", music.c_str(), effect.c_str(), seconds);
    sound->StartMusic(music.c_str(), 1);
    const uint32_t start = plat::TimeGetTime();
    uint32_t nextEffect = start;
    while (plat::TimeGetTime() - start < static_cast<uint32_t>(seconds) * 1000) {
      if (plat::TimeGetTime() >= nextEffect) {
        sound->PlaySfx(0, 0, 0, 1.0f);
        nextEffect += 1000;
      }
      sound->Update();
      plat::SleepMs(20);
    }
  }
  delete sound;
  if (files.empty()) plat::RemoveFile(effect);
  if (files.size() < 2) plat::RemoveFile(music);
  delete ErrorLog;
  ErrorLog = nullptr;
  return status;
}
