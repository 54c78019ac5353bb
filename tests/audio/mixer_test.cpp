// The software mixer, heard through the null output's capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio/dsound.h"
#include "platform/audio/null/null_audio.h"
#include "tests/support/temp_dir.h"

namespace {

// The primary buffer is fixed at 44100 Hz, 16-bit stereo, so a place in the captured output can be
// turned into time: 44.1 frames a millisecond, two samples a frame. A test fills a buffer with
// Filled, starts it, and pulls the result with Listen.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAudioBackend("null");
    plat::nullaudio::Reset();
    ASSERT_EQ(plat::DirectSoundCreate8(&device), DS_OK);
    // The priority level has to come before SetFormat below, which is refused at the normal level.
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    ASSERT_EQ(device->CreateSoundBuffer(&desc, &primary), DS_OK);
    WAVEFORMATEX f = Format(2, 44100, 16);
    ASSERT_EQ(primary->SetFormat(&f), DS_OK);
  }
  void TearDown() override {
    primary->Release();
    device->Release();
    plat::nullaudio::Reset();
  }

  // A frame takes channels * bits / 8 bytes: 4 for 16-bit stereo, 1 for 8-bit mono. Filled sizes
  // the buffer and steps through it by this value.
  static WAVEFORMATEX Format(int channels, int rate, int bits) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    return f;
  }

  // A buffer of `frames` frames, every one holding the given frame bytes.
  plat::SoundBuffer* Filled(const WAVEFORMATEX& f, DWORD frames, const std::vector<uint8_t>& frame) {
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = frames * f.nBlockAlign;
    desc.lpwfxFormat = &f;
    plat::SoundBuffer* b = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this method returns a
    // pointer.
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &b), DS_OK);
    void *p1, *p2;
    DWORD n1, n2;
    // Locking everything from offset 0 cannot wrap, so the first part is the whole buffer and the
    // loop can leave p2 alone.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    // `frame` must be exactly nBlockAlign bytes long: the step comes from the format, the copied
    // length from the vector.
    for (DWORD i = 0; i < n1; i += f.nBlockAlign) std::memcpy(static_cast<uint8_t*>(p1) + i, frame.data(), frame.size());
    b->Unlock(p1, n1, p2, n2);
    return b;
  }

  // Low byte first, as 16-bit PCM is stored: -1000 is 0xFC18 and becomes 0x18, 0xFC.
  static std::vector<uint8_t> S16(std::initializer_list<int16_t> values) {
    std::vector<uint8_t> out;
    for (int16_t v : values) {
      out.push_back(static_cast<uint8_t>(v & 0xFF));
      out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return out;
  }

  // Captures `ms` of output; returns the captured interleaved stereo samples.
  std::vector<int16_t> Listen(unsigned ms) {
    // Output is made as the clock moves, so capturing has to start first. Advance(20) then gives
    // 882 frames, or 1764 samples.
    plat::nullaudio::StartCapture();
    clock.Advance(ms);
    auto out = plat::nullaudio::TakeCapture();
    plat::nullaudio::StopCapture();
    return out;
  }

  gwtest::ManualClock clock{5000};
  plat::SoundDevice* device = nullptr;
  plat::SoundBuffer* primary = nullptr;
};

TEST_F(Mixer, VolumeAndPanScaleEachSide) {
  struct Case {
    LONG volume, pan;
    double left, right;  // expected factors of the source value
  };
  // Volume and pan are hundredths of a decibel, so the factor is 10^(value / 2000): -600 gives
  // 0.501 and -2000 gives 0.1. A positive pan weakens the left side, a negative one the right, and
  // it adds to the volume: -600 with pan 600 puts the left at -1200, or 0.251.
  const Case cases[] = {
      {0, 0, 1.0, 1.0},          {-600, 0, 0.501, 0.501}, {-2000, 0, 0.1, 0.1},  {-10000, 0, 0.0, 0.0},
      {0, 10000, 0.0, 1.0},      {0, -2000, 1.0, 0.1},    {-600, 600, 0.251, 0.501},
  };
  for (const Case& c : cases) {
    plat::SoundBuffer* b = Filled(Format(1, 44100, 16), 4410, S16({20000}));
    b->SetVolume(c.volume);
    b->SetPan(c.pan);
    b->Play(0, 0, DSBPLAY_LOOPING);
    auto out = Listen(20);
    ASSERT_EQ(out.size(), 882u * 2);
    // Samples 100 and 101 are the two sides of frame 50. The tolerance of 20 covers the factors'
    // rounding to three digits.
    EXPECT_NEAR(out[100], 20000 * c.left, 20) << c.volume << "/" << c.pan;
    EXPECT_NEAR(out[101], 20000 * c.right, 20) << c.volume << "/" << c.pan;
    b->Release();
  }
}

TEST_F(Mixer, SourceFormatsAreConverted) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    std::vector<uint8_t> frame;
    int left, right;
  };
  // 8-bit samples are unsigned around 0x80 and widen as (value - 128) * 256: 0xC0 gives 64 * 256 =
  // 16384 and 0xFF gives 127 * 256 = 32512. Mono goes to both sides unchanged. The 22050 Hz case
  // is resampled too, which leaves a constant signal as it is.
  const Case cases[] = {
      {"8-bit mono", Format(1, 44100, 8), {0xC0}, 16384, 16384},
      {"8-bit silence", Format(1, 44100, 8), {0x80}, 0, 0},
      {"16-bit stereo", Format(2, 44100, 16), S16({1000, -1000}), 1000, -1000},
      {"8-bit stereo", Format(2, 22050, 8), {0x00, 0xFF}, -32768, 32512},
  };
  for (const Case& c : cases) {
    plat::SoundBuffer* b = Filled(c.format, 2000, c.frame);
    b->Play(0, 0, DSBPLAY_LOOPING);
    auto out = Listen(10);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[20], c.left) << c.what;
    EXPECT_EQ(out[21], c.right) << c.what;
    b->Release();
  }
}

TEST_F(Mixer, VoicesAddUpAndClip) {
  plat::SoundBuffer* a = Filled(Format(1, 44100, 16), 4410, S16({20000}));
  plat::SoundBuffer* b = Filled(Format(1, 44100, 16), 4410, S16({-5000}));
  a->Play(0, 0, DSBPLAY_LOOPING);
  b->Play(0, 0, DSBPLAY_LOOPING);
  EXPECT_EQ(Listen(5)[10], 15000);
  // This mutes b, so the next sum is a and c alone: 20000 + 20000 = 40000, held at the 16-bit
  // limit of 32767.
  b->SetVolume(-10000);
  plat::SoundBuffer* c = Filled(Format(1, 44100, 16), 4410, S16({20000}));
  c->Play(0, 0, DSBPLAY_LOOPING);
  EXPECT_EQ(Listen(5)[10], 32767);
  a->Release();
  b->Release();
  c->Release();
}

TEST_F(Mixer, MasterVolumeOfThePrimaryBuffer) {
  plat::SoundBuffer* b = Filled(Format(1, 44100, 16), 4410, S16({10000}));
  b->Play(0, 0, DSBPLAY_LOOPING);
  // The primary's volume scales the finished mix: -2000 is a factor of 0.1, though b itself stays
  // at full volume.
  primary->SetVolume(-2000);
  EXPECT_NEAR(Listen(5)[10], 1000, 2);
  b->Release();
}

TEST_F(Mixer, ResampledSoundLastsItsTime) {
  // 2205 frames at 11025 Hz last 200 ms at any output rate and any frequency step.
  plat::SoundBuffer* b = Filled(Format(1, 11025, 16), 2205, S16({8000}));
  b->Play(0, 0, 0);
  auto out = Listen(300);
  ASSERT_EQ(out.size(), 13230u * 2);
  size_t sounding = 0;
  // Counts the left samples that are not zero. The source is a constant 8000, so silence begins
  // where the sound ends: 200 ms * 44.1 = 8820 frames.
  for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0 ? 1 : 0;
  EXPECT_EQ(sounding, 8820u);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);

  b->SetFrequency(22050);  // twice as fast: half the time
  b->Play(0, 0, 0);
  out = Listen(300);
  sounding = 0;
  for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0 ? 1 : 0;
  EXPECT_EQ(sounding, 4410u);
  b->Release();
}

TEST_F(Mixer, InterpolatesBetweenFrames) {
  // A two-frame ramp played at a quarter of the output rate.
  WAVEFORMATEX f = Format(1, 11025, 16);
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  // Two mono 16-bit frames.
  desc.dwBufferBytes = 4;
  desc.lpwfxFormat = &f;
  plat::SoundBuffer* b = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&desc, &b), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  b->Lock(0, 4, &p1, &n1, &p2, &n2, 0);
  auto ramp = S16({0, 4000});
  std::memcpy(p1, ramp.data(), 4);
  b->Unlock(p1, n1, p2, n2);
  b->Play(0, 0, DSBPLAY_LOOPING);
  auto out = Listen(1);
  ASSERT_GE(out.size(), 16u);
  // One source frame spans four output frames, so each step is a quarter of 4000. After the second
  // frame the values fall again, because a looping buffer interpolates from its last frame towards
  // its first.
  const int expected[] = {0, 1000, 2000, 3000, 4000, 3000, 2000, 1000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 2], expected[i]) << i;
  b->Release();
}

}  // namespace
