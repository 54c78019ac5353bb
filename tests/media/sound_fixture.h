// A sound system on the null audio backend in a fresh folder: the objects
// file and the sound files are made by the test, the clock is manual and the
// error log is captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/random.h"
#include "engine/foundation/resource.h"
#include "engine/media/sound.h"
#include "platform/audio/null/null_audio.h"
#include "platform/audio/vorbis_file.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/support/temp_dir.h"

namespace gwtest {

struct SfxEntry {
  SfxEntry(uint32_t flags, uint8_t priority, std::vector<std::string> names, int32_t volumeOffset = 0,
           std::vector<std::string> further = {})
      : flags(flags), priority(priority), names(std::move(names)), volumeOffset(volumeOffset),
        further(std::move(further)) {}
  uint32_t flags;
  uint8_t priority;
  std::vector<std::string> names;  // the variants
  int32_t volumeOffset;            // written only for the later edition
  std::vector<std::string> further;
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAudioBackend("null");
    plat::nullaudio::Reset();
    logFile_ = std::tmpfile();
    log_ = new MYERROR(logFile_);
    oldLog_ = ErrorLog;
    ErrorLog = log_;
    SetRandomState(1);
  }
  void TearDown() override {
    sound.reset();
    res_.reset();
    ErrorLog = oldLog_;
    delete log_;  // closes the file
    plat::nullaudio::Reset();
    plat::VorbisFile::SetReadFault(0);
    SetEdition(Edition::First);
  }

  // Writes "objects.res" with one "SFX " chunk per group of entries (a
  // different chunk between the groups keeps them apart).
  void WriteObjects(const std::vector<std::vector<SfxEntry>>& groups) {
    RESOURCE out;
    ASSERT_EQ(out.Create("objects.res", FourCC("DATA")), 0);
    bool first = true;
    for (const auto& group : groups) {
      if (!first) {
        ASSERT_EQ(out.BeginElement(FourCC("OBJ ")), 0);
        out.Write("x", 1);
        out.EndElement();
      }
      first = false;
      for (const SfxEntry& e : group) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((e.flags >> (8 * i)) & 0xFF);
        bytes += static_cast<char>(e.priority);
        if (IsLaterEdition()) {
          for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(e.volumeOffset) >> (8 * i)) & 0xFF);
        }
        for (int i = 0; i < 8; ++i) bytes += (i < static_cast<int>(e.names.size()) ? e.names[i] : std::string()) + '\0';
        for (int i = 0; i < 8; ++i) bytes += (i < static_cast<int>(e.further.size()) ? e.further[i] : std::string()) + '\n';
        ASSERT_EQ(out.BeginElement(FourCC("SFX ")), 0);
        out.Write(bytes.data(), static_cast<int>(bytes.size()));
        out.EndElement();
      }
    }
    out.Close();
  }

  // Opens the objects file and makes the sound system on it.
  void MakeSound(int highQuality = 1) {
    res_ = std::make_unique<RESOURCE>();
    res_->OpenRead("objects.res", FourCC("DATA"));
    sound = std::make_unique<SOUND>(nullptr, res_.get(), highQuality);
  }

  // One effect per entry, all in one chunk.
  void MakeSound(const std::vector<SfxEntry>& entries, int highQuality = 1) {
    WriteObjects({entries});
    MakeSound(highQuality);
  }

  // A WAVE of `ms` milliseconds of a tone, mono 16-bit 22050 Hz.
  void WriteTone(const std::string& name, int ms, int amplitude = 10000) {
    dir.Write(name, MakeWave(1, 22050, Tone(1, 22050, 22050 * ms / 1000, 440, amplitude)));
  }

  std::string LogText() {
    std::fflush(logFile_);
    std::string text;
    std::rewind(logFile_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, logFile_)) > 0) text.append(buf, n);
    std::fseek(logFile_, 0, SEEK_END);
    return text;
  }
  bool Logged(const std::string& text) { return LogText().find(text) != std::string::npos; }

  // Queues and plays one frame's requests after `ms` of game time.
  void Frame(unsigned ms = 20) {
    clock.Advance(ms);
    sound->Update();
  }

  int ChannelsOf(int sfx) {
    int n = 0;
    for (const SFXBUFFER& c : sound->channels) n += (c.sfx == sfx && c.playing) ? 1 : 0;
    return n;
  }
  int QueuedCount() {
    int n = 0;
    for (const SOUND_REQUEST& r : sound->requests) n += r.sfx != -1 ? 1 : 0;
    return n;
  }

  TempDir dir;
  ManualClock clock{10000};
  std::unique_ptr<SOUND> sound;

 private:
  std::unique_ptr<RESOURCE> res_;
  FILE* logFile_ = nullptr;
  MYERROR* log_ = nullptr;
  MYERROR* oldLog_ = nullptr;
};

}  // namespace gwtest
