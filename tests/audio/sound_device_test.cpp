/*
 * Pins down how the sound device and its buffers answer: result codes, lock ranges, play
 * positions, lost buffers and reference counts. The NullDevice tests run on the null backend,
 * where a manual clock moves playback, so positions can be compared to the byte. Faults set on
 * that backend make it refuse a device, a cooperative level or a duplicate. Backend and faults are
 * shared by the whole process, so the fixture selects the backend and calls Reset before it opens
 * a device.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/dsound.h"
#include "platform/audio/null/null_audio.h"
#include "tests/support/temp_dir.h"

namespace {

WAVEFORMATEX Pcm(int channels, int rate, int bits) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  // Needs nBlockAlign from the line above: 16-bit stereo at 44100 Hz gives 44100 * 4 = 176400
  // bytes a second.
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// Opens a device at the priority level for each test and checks at the end that the test kept no
// further reference to it.
class NullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAudioBackend("null");
    plat::nullaudio::Reset();
    ASSERT_EQ(plat::DirectSoundCreate8(&device), DS_OK);
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override {
    // A test may release the device itself, provided it sets the pointer to null.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    plat::nullaudio::Reset();
  }

  // With the default format a second of sound is 88200 bytes, which the position tests build on.
  // The default flags allow volume, pan and frequency changes; a test passes fewer to see a
  // control refused. `format` is a local copy, so its address in the description is good for the
  // length of this call.
  plat::SoundBuffer* Make(DWORD bytes, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY,
                          WAVEFORMATEX format = Pcm(1, 44100, 16)) {
    DSBUFFERDESC desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    plat::SoundBuffer* b = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &b), DS_OK);
    return b;
  }

  gwtest::ManualClock clock{1000};
  plat::SoundDevice* device = nullptr;
};

TEST(SoundDeviceCreate, NullDeviceOpensAndCanBeRefused) {
  plat::SetAudioBackend("null");
  plat::nullaudio::Reset();
  plat::SoundDevice* d = nullptr;
  ASSERT_EQ(plat::DirectSoundCreate8(&d), DS_OK);
  EXPECT_EQ(plat::nullaudio::DeviceCount(), 1);
  EXPECT_EQ(d->Release(), 0u);
  EXPECT_EQ(plat::nullaudio::DeviceCount(), 0);

  plat::nullaudio::Faults f;
  f.noDevice = true;
  plat::nullaudio::SetFaults(f);
  EXPECT_EQ(plat::DirectSoundCreate8(&d), DSERR_NODRIVER);
  // `d` still held the released device's address before the call, so this shows that a failed
  // create sets the pointer to null.
  EXPECT_EQ(d, nullptr);
  plat::nullaudio::Reset();
}

TEST(SoundDeviceCreate, BackendNamesAreChecked) {
  EXPECT_FALSE(plat::SetAudioBackend("dsound"));
  EXPECT_TRUE(plat::SetAudioBackend("null"));
  EXPECT_EQ(plat::AudioBackend(), "null");
}

// SDL's own dummy driver stands in for a sound card: the real output opens,
// mixes on SDL's thread and closes without a deadlock.
TEST(SoundDeviceCreate, SdlOutputOpensOnTheDummyDriver) {
  // SDL reads this variable when its audio starts, so it has to be set before the device is
  // created.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::SetAudioBackend("sdl");
  plat::SoundDevice* d = nullptr;
  ASSERT_EQ(plat::DirectSoundCreate8(&d), DS_OK);
  ASSERT_EQ(d->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  WAVEFORMATEX f = Pcm(2, 44100, 16);
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = 44100;
  desc.lpwfxFormat = &f;
  plat::SoundBuffer* b = nullptr;
  ASSERT_EQ(d->CreateSoundBuffer(&desc, &b), DS_OK);
  // Looping keeps the buffer playing however long the test thread is delayed; 44100 bytes would
  // otherwise run out after 250 ms and make the status check depend on timing.
  EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  EXPECT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(d->Release(), 0u);
  // The backend choice outlives this test, so the null one is put back.
  plat::SetAudioBackend("null");
}

TEST_F(NullDevice, CooperativeLevelIsNeededAndCanBeRefused) {
  plat::SoundDevice* d = nullptr;
  // A second device is needed here because SetUp has already given the fixture's own device a
  // cooperative level.
  ASSERT_EQ(plat::DirectSoundCreate8(&d), DS_OK);
  WAVEFORMATEX f = Pcm(1, 22050, 8);
  DSBUFFERDESC desc;
  desc.dwBufferBytes = 100;
  desc.lpwfxFormat = &f;
  plat::SoundBuffer* b = nullptr;
  EXPECT_EQ(d->CreateSoundBuffer(&desc, &b), DSERR_PRIOLEVELNEEDED);

  plat::nullaudio::Faults faults;
  // Refusing priority leaves the normal level available, so a caller can fall back to it. With
  // refuseNormal added, neither level can be had.
  faults.refusePriority = true;
  plat::nullaudio::SetFaults(faults);
  EXPECT_EQ(d->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_ALLOCATED);
  EXPECT_EQ(d->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  faults.refuseNormal = true;
  plat::nullaudio::SetFaults(faults);
  EXPECT_EQ(d->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_ALLOCATED);
  // An unknown level is reported as a bad parameter even while both faults are set.
  EXPECT_EQ(d->SetCooperativeLevel(nullptr, 9), DSERR_INVALIDPARAM);
  EXPECT_EQ(d->Release(), 0u);
}

TEST_F(NullDevice, PrimaryBufferSetsTheOutputFormat) {
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  plat::SoundBuffer* primary = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&desc, &primary), DS_OK);
  plat::SoundBuffer* again = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer(&desc, &again), DS_OK);
  EXPECT_EQ(primary, again);  // one primary buffer per device
  // The second request added a reference to the same buffer, so one is left after this release.
  EXPECT_EQ(again->Release(), 1u);

  // The primary buffer plays only as a loop.
  EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_TRUE(plat::nullaudio::PrimaryPlaying());
  WAVEFORMATEX hq = Pcm(2, 44100, 16);
  EXPECT_EQ(primary->SetFormat(&hq), DS_OK);
  WAVEFORMATEX now;
  primary->GetFormat(&now);
  EXPECT_EQ(now.nSamplesPerSec, 44100u);
  EXPECT_EQ(now.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(now.nBlockAlign, 4);
  EXPECT_EQ(plat::nullaudio::PrimaryFormat().nSamplesPerSec, 44100u);

  // Going down to the normal level takes away the right to change the format or lock the primary
  // buffer, although both the device and the buffer stay usable.
  ASSERT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  WAVEFORMATEX low = Pcm(1, 11025, 8);
  EXPECT_EQ(primary->SetFormat(&low), DSERR_PRIOLEVELNEEDED);
  void* p1;
  DWORD n1;
  EXPECT_EQ(primary->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(primary->Release(), 0u);
}

TEST_F(NullDevice, SecondaryBufferDescriptionsAreChecked) {
  struct Case {
    const char* what;
    int channels, rate, bits;
    DWORD bytes;
    HRESULT expected;
  };
  // The bad-format cases use sizes that are whole frames, such as 1200 / 6 for three channels, so
  // the format alone is at fault. Two bytes are a whole mono 16-bit frame and still too small,
  // while 1001 is no multiple of the 4-byte stereo frame.
  const Case cases[] = {
      {"mono 16-bit", 1, 44100, 16, 1000, DS_OK},
      {"stereo 8-bit", 2, 8000, 8, 1000, DS_OK},
      {"three channels", 3, 44100, 16, 1200, DSERR_BADFORMAT},
      {"24-bit", 1, 44100, 24, 1200, DSERR_BADFORMAT},
      {"rate too low", 1, 50, 16, 1000, DSERR_BADFORMAT},
      {"too small", 1, 44100, 16, 2, DSERR_INVALIDPARAM},
      {"not whole frames", 2, 44100, 16, 1001, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX f = Pcm(c.channels, c.rate, c.bits);
    DSBUFFERDESC desc;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = &f;
    plat::SoundBuffer* b = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &b), c.expected) << c.what;
    // `b` stays null in the refused cases, so there is nothing to release.
    if (b) b->Release();
  }
  DSBUFFERDESC noFormat;
  noFormat.dwBufferBytes = 100;
  plat::SoundBuffer* b = nullptr;
  EXPECT_EQ(device->CreateSoundBuffer(&noFormat, &b), DSERR_INVALIDPARAM);
}

TEST_F(NullDevice, LockGivesTwoPartsWhenTheRangeWraps) {
  plat::SoundBuffer* b = Make(1000);
  struct Case {
    DWORD offset, bytes, flags;
    HRESULT result;
    DWORD first, second;
  };
  // The buffer has 1000 bytes. From 800, 300 bytes split into 200 up to the end and 100 from the
  // start. DSBLOCK_ENTIREBUFFER ignores the byte count but keeps the offset: from 123 it gives 877
  // and then 123. An offset at the very end, more bytes than the buffer holds, and zero bytes are
  // all refused.
  const Case cases[] = {
      {0, 1000, 0, DS_OK, 1000, 0},
      {200, 300, 0, DS_OK, 300, 0},
      {800, 300, 0, DS_OK, 200, 100},
      {999, 1000, 0, DS_OK, 1, 999},
      {123, 0, DSBLOCK_ENTIREBUFFER, DS_OK, 877, 123},
      {1000, 10, 0, DSERR_INVALIDPARAM, 0, 0},
      {0, 1001, 0, DSERR_INVALIDPARAM, 0, 0},
      {0, 0, 0, DSERR_INVALIDPARAM, 0, 0},
  };
  for (const Case& c : cases) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.result) << c.offset << "+" << c.bytes;
    EXPECT_EQ(n1, c.first);
    EXPECT_EQ(n2, c.second);
    if (c.result == DS_OK) {
      if (n2) {
        // The second part begins at the start of the buffer, which lies `offset` bytes before the
        // first part.
        EXPECT_EQ(static_cast<char*>(p2), static_cast<char*>(p1) - c.offset);
      }
      EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    }
  }
  // A wrapping range needs somewhere to put the second part.
  void* p1;
  DWORD n1;
  EXPECT_EQ(b->Lock(900, 200, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(NullDevice, PlayPositionFollowsTheClock) {
  plat::SoundBuffer* b = Make(88200);  // one second, mono 16-bit 44100 Hz
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  clock.Advance(100);
  DWORD play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  // 100 ms are 4410 frames of 2 bytes.
  EXPECT_EQ(play, 8820u);
  EXPECT_GT(write, play);
  // This brings the total to 999 ms, one short of the end, so the buffer must still be playing;
  // the next millisecond finishes it.
  clock.Advance(899);
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  clock.Advance(1);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);  // played to its end: stopped and rewound
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);

  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock.Advance(1200);  // the null output's default 22050 Hz makes whole frames every 20 ms
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  b->GetCurrentPosition(&play, nullptr);
  // 1200 ms are 105840 bytes; less one full pass of 88200 that leaves 17640.
  EXPECT_EQ(play, 17640u);

  // Stopping keeps the position; playing goes on from there.
  b->Stop();
  clock.Advance(500);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 17640u);
  // The last byte is 88199, so a position equal to the size is already outside.
  EXPECT_EQ(b->SetCurrentPosition(88200), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetCurrentPosition(1001), DS_OK);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 1000u);  // whole frames
  b->Release();
}

TEST_F(NullDevice, FrequencyChangesTheSpeed) {
  plat::SoundBuffer* b = Make(88200);
  ASSERT_EQ(b->SetFrequency(22050), DS_OK);
  DWORD hz = 0;
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
  b->Play(0, 0, 0);
  clock.Advance(100);
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  // At half the rate 100 ms use up 2205 frames, or 4410 bytes, half of what the normal speed
  // takes.
  EXPECT_EQ(play, 4410u);
  // This value stands for the rate in the buffer's format, here 44100, and not for the rate set
  // last.
  EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 44100u);
  // 99 and 200001 lie just outside the accepted range of 100 to 200000.
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(200001), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(NullDevice, ControlsNeedTheirFlagsAndRanges) {
  plat::SoundBuffer* onlyVolume = Make(1000, DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC);
  EXPECT_EQ(onlyVolume->SetVolume(-600), DS_OK);
  EXPECT_EQ(onlyVolume->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(onlyVolume->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
  // Volume runs from -10000 to 0, so it can only weaken a sound. The two refused values leave the
  // earlier -600 in place, as GetVolume shows below.
  EXPECT_EQ(onlyVolume->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(onlyVolume->SetVolume(-10001), DSERR_INVALIDPARAM);
  LONG v = 0;
  onlyVolume->GetVolume(&v);
  EXPECT_EQ(v, -600);
  DSBCAPS caps;
  onlyVolume->GetCaps(&caps);
  EXPECT_EQ(caps.dwBufferBytes, 1000u);
  EXPECT_TRUE(caps.dwFlags & DSBCAPS_STATIC);
  onlyVolume->Release();

  plat::SoundBuffer* all = Make(1000);
  // Pan runs from -10000 to 10000, with the lower end itself allowed.
  EXPECT_EQ(all->SetPan(-10000), DS_OK);
  EXPECT_EQ(all->SetPan(10001), DSERR_INVALIDPARAM);
  all->Release();
}

TEST_F(NullDevice, DuplicateHasItsOwnPositionAndStatus) {
  plat::SoundBuffer* b = Make(88200);
  b->SetVolume(-300);
  plat::SoundBuffer* d = nullptr;
  ASSERT_EQ(device->DuplicateSoundBuffer(b, &d), DS_OK);
  EXPECT_TRUE(d->IsDuplicate());
  LONG v = 0;
  d->GetVolume(&v);
  // The duplicate takes over the volume that was set before it was made.
  EXPECT_EQ(v, -300);
  b->Play(0, 0, 0);
  clock.Advance(100);
  d->Play(0, 0, 0);
  clock.Advance(100);
  DWORD pb = 0, pd = 0;
  b->GetCurrentPosition(&pb, nullptr);
  d->GetCurrentPosition(&pd, nullptr);
  // b has played for 200 ms and d, started 100 ms later, for 100 ms: 17640 and 8820 bytes.
  EXPECT_EQ(pb, 17640u);
  EXPECT_EQ(pd, 8820u);
  // Releasing the original leaves the duplicate playing its data.
  EXPECT_EQ(b->Release(), 0u);
  // d is now 200 ms into its second of sound, so it has to be playing still.
  clock.Advance(100);
  DWORD status = 0;
  d->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);

  plat::nullaudio::Faults f;
  f.noDuplicate = true;
  plat::nullaudio::SetFaults(f);
  plat::SoundBuffer* none = nullptr;
  EXPECT_EQ(device->DuplicateSoundBuffer(d, &none), DSERR_OUTOFMEMORY);
  EXPECT_EQ(none, nullptr);
  d->Release();
}

TEST_F(NullDevice, LostBuffersRefuseUntilRestored) {
  plat::SoundBuffer* b = Make(1000);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 1000, &p1, &n1, &p2, &n2, 0), DS_OK);
  std::memset(p1, 0x55, n1);
  b->Unlock(p1, n1, p2, n2);
  b->Play(0, 0, DSBPLAY_LOOPING);
  plat::nullaudio::LoseAllBuffers();
  DWORD status = 0;
  b->GetStatus(&status);
  // Losing the buffer also clears the playing and looping bits, so the status is this one flag.
  // Play and Lock are refused until Restore.
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  b->GetStatus(&status);
  // Restore brings back the memory but not the playback; the caller has to fill the buffer and
  // start it again.
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(b->Lock(0, 1000, &p1, &n1, &p2, &n2, 0), DS_OK);
  // Byte 500 was 0x55 before the loss.
  EXPECT_EQ(static_cast<unsigned char*>(p1)[500], 0);  // the contents are gone
  b->Unlock(p1, n1, p2, n2);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  b->Release();
}

TEST_F(NullDevice, TestBackendSeesAndFinishesBuffers) {
  plat::SoundBuffer* a = Make(88200, DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC);
  plat::SoundBuffer* b = Make(0x40000, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2);
  b->Play(0, 0, DSBPLAY_LOOPING);
  clock.Advance(20);
  auto list = plat::nullaudio::Buffers();
  ASSERT_EQ(list.size(), 2u);
  // The list follows the order of creation, so a comes first.
  EXPECT_EQ(list[0].buffer, a);
  EXPECT_FALSE(list[0].playing);
  EXPECT_EQ(list[1].bytes, 0x40000u);
  EXPECT_TRUE(list[1].looping);
  // 20 ms at 88200 bytes a second.
  EXPECT_EQ(list[1].position, 1764u);
  // Finishing stops even a looping buffer, which would never reach an end by itself, and rewinds
  // it as a normal end does.
  plat::nullaudio::FinishBuffer(b);
  EXPECT_FALSE(plat::nullaudio::Info(b).playing);
  EXPECT_EQ(plat::nullaudio::Info(b).position, 0u);
  a->Release();
  b->Release();
  EXPECT_TRUE(plat::nullaudio::Buffers().empty());
}

TEST_F(NullDevice, BuffersOutliveTheDeviceSilently) {
  plat::SoundBuffer* b = Make(1000);
  EXPECT_EQ(device->Release(), 0u);
  // Keeps TearDown from releasing the device a second time.
  device = nullptr;
  // A buffer whose device is gone still accepts Play, and its own reference count still ends at
  // zero.
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(b->Release(), 0u);
}

}  // namespace
