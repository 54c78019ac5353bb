/*
 * Exercises the effect side of SOUND from the table in the objects file to the buffers that end up
 * playing. A test first writes its sound files, and sets the edition if it matters, because
 * MakeSound builds the table and decodes the effects at once. PlaySfx and PlaySfxAt then only fill
 * sound->requests, and Frame moves the manual clock and calls Update, which turns requests into
 * channels. Results are read from the public fields, from the null backend's view of each buffer
 * and from the captured log, which keeps growing until the test ends.
 */
#include <cstdlib>
#include <cstring>

#include "tests/media/sound_fixture.h"

namespace {

using gwtest::SfxEntry;
using gwtest::SoundTest;

TEST(SoundVolume, VolumeToDbTable) {
  // The expected values lie on a straight line of 32 units per step below 100: 50 gives (50 - 100)
  // * 32 = -1600, and 1 gives -3168. Volume 0 ends at -3200, which is already below the -3000 at
  // which requests are dropped.
  const int cases[][2] = {{100, 0}, {0, -3200}, {50, -1600}, {90, -320}, {1, -3168}};
  for (const auto& c : cases) EXPECT_EQ(SOUND::VolumeToDb(c[0]), c[1]) << c[0];
}

// ---- Loading the table

TEST_F(SoundTest, LoadsEveryEffectOfEverySfxChunk) {
  // The file names on disk and in the table differ on purpose: Step1.wav is asked for as
  // wav\step1.WAV, so loading has to accept backslashes and ignore case.
  WriteTone("wav/shot.wav", 100);
  WriteTone("wav/Step1.wav", 50);
  dir.Write("wav/boom.ogg", gwtest::EncodeOgg(2, 22050, gwtest::Tone(2, 22050, 11025, 220, 9000)));
  // Two groups give two "SFX " chunks with an "OBJ " chunk between them. Numbering runs on across
  // the chunks, so the second group holds effects 2 and 3 and the count is 4.
  WriteObjects({{{SFX_LOOPED, 5, {"wav\\shot.wav"}}, {0, 0, {"wav\\step1.WAV", "null", "wav\\missing.wav"}}},
                {{SFX_IMPORTANT, 200, {"wav\\boom.ogg"}, 0, {"unused.wav"}}, {0, 0, {}}}});
  MakeSound();
  ASSERT_EQ(sound->state, SOUND_READY);
  ASSERT_EQ(sound->count, 4);
  EXPECT_TRUE(sound->IsSfxValid(0));
  EXPECT_TRUE(sound->IsSfxLooped(0));
  EXPECT_FALSE(sound->IsSfxLooped(1));
  EXPECT_EQ(sound->table[1].variantCount, 3);
  EXPECT_NE(sound->table[1].buffers[0], nullptr);
  EXPECT_EQ(sound->table[1].buffers[1], nullptr);  // "null": a variant without sound
  EXPECT_EQ(sound->table[1].buffers[2], nullptr);  // missing: silent
  EXPECT_EQ(sound->table[2].priority, 200);
  EXPECT_EQ(sound->table[2].further[0], "unused.wav");
  EXPECT_FALSE(sound->IsSfxValid(3));  // no variants
  EXPECT_FALSE(sound->IsSfxValid(4));
  EXPECT_FALSE(sound->IsSfxValid(-1));
  EXPECT_FALSE(sound->IsSfxLooped(7));

  // The Ogg effect is decoded whole into a static buffer with volume control only.
  const auto info = plat::nullaudio::Info(sound->table[2].buffers[0]);
  // 11025 stereo samples of 16 bits take 4 bytes each. The mono wave below is 100 ms at 22050 Hz,
  // which is 2205 samples of 2 bytes.
  EXPECT_EQ(info.bytes, 11025u * 4);
  EXPECT_EQ(info.format.nChannels, 2);
  EXPECT_EQ(info.flags & (DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY), 0u);
  EXPECT_TRUE(info.flags & DSBCAPS_STATIC);
  const auto wav = plat::nullaudio::Info(sound->table[0].buffers[0]);
  EXPECT_EQ(wav.bytes, 2205u * 2);
  EXPECT_TRUE(wav.flags & DSBCAPS_CTRLPAN);
  EXPECT_TRUE(Logged("LoadSFX::No   =4                 sizeof(SFX)   ="));
  EXPECT_TRUE(Logged("Quality        =1"));
}

TEST_F(SoundTest, MissingTableOrFileIsReported) {
  {
    // The inner block closes and destroys the writer before MakeSound opens the same file for
    // reading. The file is valid but has just an "OBJ " chunk, so the search for the effect table
    // comes up empty.
    RESOURCE out;
    ASSERT_EQ(out.Create("objects.res", FourCC("DATA")), 0);
    out.BeginElement(FourCC("OBJ "));
    out.Write("x", 1);
    out.EndElement();
    out.Close();
  }
  MakeSound();
  EXPECT_EQ(sound->count, 0);
  EXPECT_TRUE(Logged("Section can't found (SFX )"));
  sound->LoadSFX(nullptr);
  EXPECT_TRUE(Logged("Couldn't open 'res'"));
}

TEST_F(SoundTest, ACountWordTheFileCannotHoldIsNotBelieved) {
  WriteObjects({{{0, 0, {"null"}}}});
  // The chunk's count word (after its type, size, flags and extra) claims
  // a hundred thousand effects in a file of one.
  std::string image = dir.Read("objects.res");
  // The patch below writes bytes 28 to 31, so the file must be longer than 32 bytes for the count
  // word to lie inside it.
  ASSERT_GT(image.size(), 32u);
  const uint32_t claimed = 100000;
  // Stores the count low byte first: 100000 is 0x000186A0, so the bytes become A0, 86, 01, 00.
  for (int i = 0; i < 4; ++i) image[28 + i] = static_cast<char>(claimed >> (8 * i));
  dir.Write("objects.res", image);
  MakeSound();
  ASSERT_EQ(sound->state, SOUND_READY);
  EXPECT_EQ(sound->count, 1) << "no more effects than the file holds";
  EXPECT_TRUE(sound->IsSfxValid(0));
}

TEST_F(SoundTest, EffectFilesOutsideTheDataTreeAreNotOpened) {
  WriteTone("wav/shot.wav", 100);
  // One name climbs out with "..", one is plain and one is absolute. The plain one sits in the
  // middle to show that a refused name leaves its slot null without shifting or stopping the
  // variants after it.
  MakeSound({{0, 0, {"..\\wav\\shot.wav", "wav\\shot.wav", "/tmp/shot.wav"}}});
  ASSERT_EQ(sound->count, 1);
  EXPECT_EQ(sound->table[0].variantCount, 3);
  EXPECT_EQ(sound->table[0].buffers[0], nullptr);
  EXPECT_NE(sound->table[0].buffers[1], nullptr);
  EXPECT_EQ(sound->table[0].buffers[2], nullptr);
  EXPECT_TRUE(Logged("Invalid ..\\wav\\shot.wav"));
  EXPECT_TRUE(Logged("Invalid /tmp/shot.wav"));
}

TEST_F(SoundTest, EffectLinksThatLeadOutsideTheTreeAreNotOpened) {
  WriteTone("wav/shot.wav", 100);
  const std::string wave = dir.Read("wav/shot.wav");
  dir.Write("ogg/ok.ogg", gwtest::EncodeOgg(1, 22050, gwtest::Tone(1, 22050, 2205, 300, 8000)));
  const std::string ogg = dir.Read("ogg/ok.ogg");
  for (const char* name : {"wav/away.wav", "ogg/away.ogg"}) {
    gwtest::OutsideLink link(name, std::string(name).find(".ogg") != std::string::npos ? ogg : wave);
    std::string dataName = name;
    // Turns the slash into the table's backslash. Index 3 is right because both folder names, wav
    // and ogg, have three letters; a case with a longer folder name needs another index.
    dataName[3] = '\\';
    MakeSound({{0, 0, {dataName, "wav\\shot.wav", "ogg\\ok.ogg"}}});
    ASSERT_EQ(sound->count, 1) << name;
    EXPECT_EQ(sound->table[0].buffers[0], nullptr) << name;
    EXPECT_NE(sound->table[0].buffers[1], nullptr) << name;
    EXPECT_NE(sound->table[0].buffers[2], nullptr) << name;
    EXPECT_TRUE(link.Refused()) << name;
    // Destroys the sound system before the next MakeSound, which replaces the RESOURCE first and
    // would otherwise pull it from under a SOUND that still points to it. It also comes before the
    // link goes out of scope at the end of the round.
    sound.reset();
  }
}

TEST_F(SoundTest, LaterEditionAddsTheVolumeOffset) {
  // Must come before MakeSound, because WriteObjects stores the offset field only in the later
  // edition and the loader has to expect the same layout. TearDown puts the first edition back.
  SetEdition(Edition::Later);
  WriteTone("a.wav", 100);
  MakeSound({{0, 0, {"a.wav"}, -50}, {SFX_IMPORTANT, 0, {"a.wav"}, 20}});
  // The file's offset counts in tens: -50 becomes -500, and the request at -100 is queued at -600.
  // The important effect ignores its own -2000 and gets 0 for full effect volume plus 20 * 10 =
  // 200.
  EXPECT_EQ(sound->table[0].volumeOffset, -500);
  sound->PlaySfx(0, 0, -100, 1.0f);
  sound->PlaySfx(1, 0, -2000, 1.0f);
  EXPECT_EQ(sound->requests[0].volume, -600);
  EXPECT_EQ(sound->requests[1].volume, 200);  // important: the effect volume plus the offset
}

TEST_F(SoundTest, LaterEditionHoldsADamagedVolumeOffsetToTheVolumeRange) {
  // Bytes of a name read where the offset stands ("null") overflowed the
  // multiplication by ten and the volume's sums.
  SetEdition(Edition::Later);
  WriteTone("a.wav", 100);
  MakeSound({{0, 0, {"a.wav"}, 0x6C6C756E}, {0, 0, {"a.wav"}, INT32_MIN}});
  // Both offsets are held to 10000 either way, so the sum with the request's -100 stays small:
  // 9900 for the first effect. The second request is made just to run the sum at the negative end.
  EXPECT_EQ(sound->table[0].volumeOffset, 10000);
  EXPECT_EQ(sound->table[1].volumeOffset, -10000);
  sound->PlaySfx(0, 0, -100, 1.0f);
  sound->PlaySfx(1, 0, -100, 1.0f);
  ASSERT_EQ(sound->requests[0].volume, 9900);
}

// One row of the wave file test. The text in logged is null for files that load, and what labels a
// failed check.
struct WaveCase {
  const char* what;
  gwtest::WaveSpec spec;
  bool loads;
  const char* logged;
};

TEST_F(SoundTest, WaveFilesOfEveryShape) {
  // A constant byte makes the check of the last position, 399, enough to show that the data was
  // copied to its end.
  const std::vector<uint8_t> pcm(400, 0x11);
  auto spec = [&](int fmtSize, bool withFmt, bool withData, bool dataFirst) {
    gwtest::WaveSpec s;
    s.data = pcm;
    s.fmtSize = fmtSize;
    s.withFmt = withFmt;
    s.withData = withData;
    s.dataBeforeFmt = dataFirst;
    return s;
  };
  const WaveCase cases[] = {
      {"fmt of 16 bytes", spec(16, true, true, false), true, nullptr},
      {"fmt of 18 bytes", spec(18, true, true, false), true, nullptr},
      // A 16-byte format that ends the file is read as what it is, not as 18 bytes.
      {"data before fmt", spec(16, true, true, true), true, nullptr},
      // 14 bytes hold no sample size: the rest reads as zero and no buffer takes it.
      {"fmt of 14 bytes", spec(14, true, true, false), false, "Couldn't create the SoundBuffer"},
      {"fmt of 13 bytes", spec(13, true, true, false), false, "!!!ERROR!!!SFX:'w.wav' incorrect size 13"},
      {"no fmt", spec(16, false, true, false), false, "!!!ERROR!!!SFX:'w.wav' 'fmt ' not found"},
      {"no data", spec(16, true, false, false), false, "!!!ERROR!!!SFX:'w.wav' 'data' not found"},
  };
  // The log is not cleared between rows, so each refused shape is matched by a message that no
  // other row expects.
  for (const WaveCase& c : cases) {
    dir.Write("w.wav", gwtest::MakeWave(c.spec));
    MakeSound({{0, 0, {"w.wav"}}});
    ASSERT_EQ(sound->count, 1) << c.what;
    EXPECT_EQ(sound->table[0].buffers[0] != nullptr, c.loads) << c.what;
    if (c.loads) {
      void *p1, *p2;
      DWORD n1, n2;
      // DSBLOCK_ENTIREBUFFER makes Lock ignore the byte count of 0 and return the whole buffer, so
      // n1 is the buffer's size.
      ASSERT_EQ(sound->table[0].buffers[0]->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
      EXPECT_EQ(n1, 400u) << c.what;
      EXPECT_EQ(static_cast<uint8_t*>(p1)[399], 0x11) << c.what;
      sound->table[0].buffers[0]->Unlock(p1, n1, p2, n2);
    }
    if (c.logged) {
      EXPECT_TRUE(Logged(c.logged)) << c.what;
    }
    sound.reset();
  }
}

TEST_F(SoundTest, OggWithoutSamplesIsRefused) {
  dir.Write("empty.ogg", gwtest::EncodeOgg(1, 22050, {}));
  MakeSound({{0, 0, {"empty.ogg"}}});
  EXPECT_EQ(sound->table[0].buffers[0], nullptr);
  EXPECT_TRUE(Logged("Invalid empty.ogg"));
  // The refusal must leave no half-made buffer behind. The primary buffer does not appear in this
  // list, so empty is the right expectation even with high quality on.
  EXPECT_TRUE(plat::nullaudio::Buffers().empty());
}

TEST_F(SoundTest, OggLongerThanItsLengthStopsAtTheBufferEnd) {
  // The stream says 11025 samples but holds nearly twice as many.
  const auto samples = gwtest::Tone(1, 22050, 22050, 300, 8000);
  dir.Write("liar.ogg", gwtest::WithLastGranule(gwtest::EncodeOgg(1, 22050, samples), 11025));
  MakeSound({{0, 0, {"liar.ogg"}}});
  plat::SoundBuffer* b = sound->table[0].buffers[0];
  ASSERT_NE(b, nullptr);
  // The size follows the length the stream states, 11025 samples of 2 bytes, and not the 22050
  // samples it holds. Decoding has to stop there or it would write past the buffer.
  EXPECT_EQ(plat::nullaudio::Info(b).bytes, 11025u * 2);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  int loud = 0;  // the buffer is full of the tone to its last bytes
  // Looks at the last 400 bytes, which are 200 samples, joining each low and high byte into a
  // signed value. Vorbis is lossy, so the samples are not compared exactly; a tail left silent
  // would count 0 and fail.
  for (DWORD i = n1 - 400; i < n1; i += 2) loud += std::abs(static_cast<int16_t>(static_cast<uint8_t*>(p1)[i] | (static_cast<uint8_t*>(p1)[i + 1] << 8))) > 1000;
  EXPECT_GT(loud, 50);
  b->Unlock(p1, n1, p2, n2);
}

TEST_F(SoundTest, OggThatKeepsFailingIsCutShort) {
  dir.Write("bad.ogg", gwtest::EncodeOgg(1, 22050, gwtest::Tone(1, 22050, 22050, 300, 8000)));
  // Set before MakeSound because the decoding happens while the table loads. It is cleared right
  // after, so that later reads work again.
  plat::VorbisFile::SetReadFault(-3);  // every block fails, for ever
  MakeSound({{0, 0, {"bad.ogg"}}});
  plat::VorbisFile::SetReadFault(0);
  ASSERT_NE(sound->table[0].buffers[0], nullptr);  // made, but silent
  const std::string log = LogText();
  size_t failures = 0;
  // Each failed block logs one "decode ogg" text, so counting the matches counts the attempts.
  // Without the limit the loader would never return, since the fault does not go away.
  for (size_t at = log.find("decode ogg"); at != std::string::npos; at = log.find("decode ogg", at + 1)) ++failures;
  EXPECT_EQ(failures, static_cast<size_t>(SOUND_MAX_DECODE_FAILURES));
}

// ---- Queuing

TEST_F(SoundTest, QuietRequestsAreDroppedAfterTheEffectVolume) {
  WriteTone("a.wav", 100);
  MakeSound({{0, 0, {"a.wav"}}, {SFX_IMPORTANT, 0, {"a.wav"}}});
  struct Case {
    int effectVolume, sfx, volume;
    bool queued;
    int queuedVolume;
  };
  // The limit of -3000 applies after the effect volume is added: at 90 the request at -2900
  // becomes -2900 - 320 = -3220 and is dropped. Exactly -3000 still passes and -3001 does not.
  // Important effects are queued at the effect volume alone, so -2000 at 90 becomes -320.
  const Case cases[] = {
      {100, 0, -2900, true, -2900}, {90, 0, -2900, false, 0},   {100, 0, -3000, true, -3000},
      {100, 0, -3001, false, 0},    {90, 1, -2000, true, -320}, {100, 1, -2999, true, 0},
  };
  for (const Case& c : cases) {
    sound->SetSfxVolume(c.effectVolume);
    // Empties the queue so that the next request lands in slot 0, where the check below looks. No
    // Frame runs here, so nothing else would clear it.
    for (SOUND_REQUEST& r : sound->requests) r = SOUND_REQUEST();
    sound->PlaySfx(c.sfx, 0, c.volume, 1.0f);
    EXPECT_EQ(QueuedCount(), c.queued ? 1 : 0) << c.effectVolume << " " << c.volume;
    if (c.queued) {
      EXPECT_EQ(sound->requests[0].volume, c.queuedVolume);
    }
  }
}

TEST_F(SoundTest, PlayingFromAPointPansAndAttenuatesByTheFlags) {
  WriteTone("a.wav", 100);
  MakeSound({{0, 0, {"a.wav"}},
             {SFX_NO_ATTENUATION, 0, {"a.wav"}},
             {SFX_NO_PAN, 0, {"a.wav"}},
             {SFX_NO_ATTENUATION | SFX_NO_PAN, 0, {"a.wav"}}});
  struct Case {
    int sfx;
    float x, y, scale;
    bool queued;
    int pan, volume;
    float queuedScale;
  };
  // The expected values use whole coordinates, cut toward zero: the pan is 4 * x, and the volume
  // is -2 times the larger distance of the two axes. So (100.7, -300.2) gives 400 and -600, and y
  // = 1501 gives -3002, just past the limit of -3000. With both flags set the scale is dropped
  // too, and 1.0 is queued in place of 0.5.
  const Case cases[] = {
      {0, 100.7f, -300.2f, 0.5f, true, 400, -600, 0.5f},
      {1, 100.7f, -300.2f, 0.5f, true, 400, 0, 0.5f},
      {2, 100.7f, -300.2f, 0.5f, true, 0, -600, 0.5f},
      {3, 100.7f, -300.2f, 0.5f, true, 0, 0, 1.0f},
      {0, -1500.9f, 0, 1, true, -6000, -3000, 1.0f},  // the edge of hearing
      {0, 0, 1501, 1, false, 0, 0, 1.0f},
      {1, 3000, 9000, 1, true, 10000, 0, 1.0f},       // the pan is clamped
  };
  for (const Case& c : cases) {
    for (SOUND_REQUEST& r : sound->requests) r = SOUND_REQUEST();
    sound->PlaySfxAt(c.sfx, VECTOR2(c.x, c.y), c.scale);
    ASSERT_EQ(QueuedCount(), c.queued ? 1 : 0) << c.sfx << " " << c.x;
    if (!c.queued) continue;
    EXPECT_EQ(sound->requests[0].pan, c.pan) << c.sfx << " " << c.x;
    EXPECT_EQ(sound->requests[0].volume, c.volume) << c.sfx << " " << c.x;
    EXPECT_EQ(sound->requests[0].scale, c.queuedScale);
  }
  sound->PlaySfxAt(9, VECTOR2(0, 0), 1);
  EXPECT_TRUE(Logged("Invalid nsfx"));
}

TEST_F(SoundTest, AFullQueueGivesTheLowestPriorityPlaceAway) {
  WriteTone("a.wav", 100);
  MakeSound({{0, 50, {"a.wav"}}, {0, 10, {"a.wav"}}, {0, 1, {"a.wav"}}, {0, 50, {"a.wav"}}});
  // Fills the queue with priority 50 except for slot 20, which holds effect 1 with priority 10 and
  // so is the one place to give away.
  for (int i = 0; i < SOUND_REQUESTS; ++i) sound->PlaySfx(i == 20 ? 1 : 0, 0, 0, 1.0f);
  // The 65th replaces the lowest priority (slot 20), even with a lower priority of its own.
  sound->PlaySfx(2, 0, -5, 1.0f);
  EXPECT_EQ(sound->requests[20].sfx, 2);
  EXPECT_EQ(sound->requests[20].volume, -5);
  EXPECT_EQ(QueuedCount(), SOUND_REQUESTS);

  // With equal priorities slot 0 is the lowest: an effect already queued
  // elsewhere is dropped, another one takes slot 0.
  for (SOUND_REQUEST& r : sound->requests) r = SOUND_REQUEST();
  for (int i = 0; i < SOUND_REQUESTS; ++i) sound->PlaySfx(0, 0, 0, 1.0f);
  // Effect 0 is already queued, so this request is dropped and slot 0 keeps volume 0. Effect 3 has
  // the same priority but is not in the queue, so it takes the slot.
  sound->PlaySfx(0, 0, -7, 1.0f);
  EXPECT_EQ(sound->requests[0].volume, 0);
  sound->PlaySfx(3, 0, -7, 1.0f);
  EXPECT_EQ(sound->requests[0].sfx, 3);
}

// ---- Channels

TEST_F(SoundTest, InstanceLimitsFollowThePriority) {
  WriteTone("long.wav", 2000);
  struct Case {
    uint32_t flags;
    uint8_t priority;
    int instances;  // how many start from 6 requests, 50 ms apart
  };
  // Priorities 0 and 9 allow two instances and 10 allows three. In the last two rows 6 is simply
  // the number of requests made, so those rows show that no limit was reached, not where it lies.
  const Case cases[] = {{0, 0, 2}, {0, 9, 2}, {0, 10, 3}, {0, 255, 6}, {SFX_IMPORTANT, 0, 6}};
  for (const Case& c : cases) {
    MakeSound({{c.flags, c.priority, {"long.wav"}}});
    for (int i = 0; i < 6; ++i) {
      sound->PlaySfx(0, 0, 0, 1.0f);
      // Steps of 50 ms stay clear of the 40 ms rule for repeated effects, and six of them end well
      // before the 2000 ms tone does, so only the instance limit can hold a request back.
      Frame(50);
    }
    EXPECT_EQ(ChannelsOf(0), c.instances) << int(c.priority);
    EXPECT_EQ(sound->GetPlayingCount(), c.instances);
    sound.reset();
  }
}

TEST_F(SoundTest, TheSameEffectWithin40msIsRefused) {
  WriteTone("long.wav", 2000);
  const unsigned gaps[] = {30, 40, 41};
  for (unsigned gap : gaps) {
    // Priority 10 allows three instances, so a refusal here can come only from the time gap. The
    // gap runs from the Update that started the first sound to the one that handles the second,
    // and it must be more than 40 ms.
    MakeSound({{0, 10, {"long.wav"}}});
    sound->PlaySfx(0, 0, 0, 1.0f);
    Frame();
    sound->PlaySfx(0, 0, 0, 1.0f);
    Frame(gap);
    EXPECT_EQ(ChannelsOf(0), gap > 40 ? 2 : 1) << gap;
    sound.reset();
  }
}

TEST_F(SoundTest, LoopedEffectFollowsItsRequestsAndStopsWithoutThem) {
  WriteTone("engine.wav", 300);
  MakeSound({{SFX_LOOPED, 0, {"engine.wav"}}});
  int pan = 0, volume = -100;
  for (int i = 0; i < 10; ++i) {
    sound->PlaySfx(0, pan, volume, 1.0f);
    Frame();
    pan += 499;  // each step less than 500 from the last
    volume -= 30;
  }
  EXPECT_EQ(ChannelsOf(0), 1);
  const SFXBUFFER& c = sound->channels[0];
  // The last request was made with i = 9, before the final step of the loop, hence 9 * 499 = 4491.
  // One channel followed it all the way, because nearness is judged against the last request and
  // not the first.
  EXPECT_EQ(c.pan, 9 * 499);
  EXPECT_EQ(plat::nullaudio::Info(c.buffer).pan, 9 * 499);
  EXPECT_TRUE(plat::nullaudio::Info(c.buffer).looping);
  // Without requests it lasts 200 ms more.
  Frame(100);
  Frame(100);
  EXPECT_EQ(ChannelsOf(0), 1);
  // The two frames before add up to exactly 200 ms and the loop still plays; the 201st millisecond
  // ends it. Splitting the wait also shows that updates without a request do not renew the time.
  Frame(1);
  EXPECT_EQ(ChannelsOf(0), 0);
  EXPECT_FALSE(plat::nullaudio::Info(sound->channels[0].buffer).playing);
}

TEST_F(SoundTest, ABigJumpDoesNotContinueTheLoop) {
  WriteTone("engine.wav", 300);
  MakeSound({{SFX_LOOPED, 10, {"engine.wav"}}});
  sound->PlaySfx(0, 0, -100, 1.0f);
  Frame(50);
  // A pan step of exactly 500 is already too far to continue the loop, where 499 was not. The
  // frame of 50 ms passes the 40 ms rule and priority 10 leaves room for a second instance, so a
  // new channel starts.
  sound->PlaySfx(0, 500, -100, 1.0f);
  Frame(50);
  EXPECT_EQ(ChannelsOf(0), 2);
  EXPECT_EQ(sound->channels[0].pan, 0);
  EXPECT_EQ(sound->channels[1].pan, 500);
}

TEST_F(SoundTest, BusyVariantIsDuplicatedAndAFinishedOneReused) {
  WriteTone("long.wav", 2000);
  MakeSound({{0, 10, {"long.wav"}}});
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame(50);
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame(50);
  ASSERT_EQ(ChannelsOf(0), 2);
  EXPECT_EQ(sound->channels[0].buffer, sound->table[0].buffers[0]);
  // The effect's own buffer is busy in channel 0, so the second instance needs a duplicate to
  // sound at the same time. That makes two buffers in the backend for a single loaded file.
  EXPECT_TRUE(sound->channels[1].buffer->IsDuplicate());
  EXPECT_EQ(plat::nullaudio::Buffers().size(), 2u);

  // A single-variant effect whose channel has finished plays again on it.
  plat::nullaudio::FinishBuffer(sound->channels[0].buffer);
  plat::nullaudio::FinishBuffer(sound->channels[1].buffer);
  plat::SoundBuffer* kept = sound->channels[0].buffer;
  // An update without requests lets the channels notice that their buffers have finished before
  // the next request asks for a place.
  Frame(50);
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame(50);
  EXPECT_EQ(sound->channels[0].buffer, kept);
  EXPECT_TRUE(sound->channels[0].playing);
  EXPECT_EQ(ChannelsOf(0), 1);
}

TEST_F(SoundTest, VariantsAreChosenAtRandomAndNullPlaysNothing) {
  WriteTone("v1.wav", 500);
  WriteTone("v2.wav", 600);
  MakeSound({{0, 255, {"v1.wav", "v2.wav", "null"}}, {0, 0, {"wav\\null.wav"}}});
  // Counts the choices of v1, v2 and "null". SetUp seeds the random state with 1, so the 30 draws
  // are the same on each run.
  int seen[3] = {};
  for (int i = 0; i < 30; ++i) {
    sound->PlaySfx(0, 0, 0, 1.0f);
    Frame(50);
    const SFXBUFFER* c = nullptr;
    for (const SFXBUFFER& ch : sound->channels) {
      if (ch.sfx == 0) c = &ch;  // the one channel of this frame's request
    }
    if (!c) continue;
    if (!c->buffer) {
      ++seen[2];
    } else {
      // The variants are told apart by size: 500 ms is 11025 samples or 22050 bytes, while 600 ms
      // is 26460 bytes. A duplicate has the same size, so this works whichever buffer the channel
      // got.
      ++seen[plat::nullaudio::Info(c->buffer).bytes == 22050u ? 0 : 1];
    }
    // Frees the channel so that the search in the next round cannot find an older instance of
    // effect 0.
    sound->StopSfx(0);
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);

  // An effect of null names is valid and takes a channel, but makes no sound.
  EXPECT_TRUE(sound->IsSfxValid(1));
  sound->PlaySfx(1, 0, 0, 1.0f);
  Frame(50);
  // Counted by effect number here because ChannelsOf also requires the playing flag, which a
  // channel without a buffer does not have.
  int holding = 0;
  for (const SFXBUFFER& ch : sound->channels) holding += ch.sfx == 1 ? 1 : 0;
  EXPECT_EQ(holding, 1);
  EXPECT_EQ(ChannelsOf(1), 0);
}

TEST_F(SoundTest, FrequencyScaleDividesTheBufferRate) {
  WriteTone("a.wav", 500);
  MakeSound({{0, 0, {"a.wav"}}});
  sound->PlaySfx(0, 0, 0, 2.0f);
  Frame();
  // A scale of 2 halves the rate, 22050 / 2 = 11025, while baseFrequency keeps the file's own rate
  // to divide from.
  EXPECT_EQ(plat::nullaudio::Info(sound->channels[0].buffer).frequency, 11025u);
  EXPECT_EQ(sound->channels[0].baseFrequency, 22050u);
  // A new attachment resets the rate.
  sound->StopSfx(0);
  sound->PlaySfx(0, 0, 0, 0.0f);  // no scale at all keeps the rate
  Frame(50);
  EXPECT_EQ(plat::nullaudio::Info(sound->channels[0].buffer).frequency, 22050u);
}

TEST_F(SoundTest, FullChannelsMakeRoomForImportantEffects) {
  WriteTone("long.wav", 2000);
  // Distinct effects share one file, so neither the instance limit nor the 40 ms rule interferes
  // while the channels fill. Effects 29 to 31 have to stay unused for the later steps, so this
  // setup holds for at most 29 channels.
  std::vector<SfxEntry> entries(32, SfxEntry{0, 0, {"long.wav"}});
  entries[31].flags = SFX_IMPORTANT;
  MakeSound(entries);
  for (int i = 0; i < SOUND_CHANNELS; ++i) sound->PlaySfx(i, 0, -100 - i, 1.0f);
  Frame();
  ASSERT_EQ(sound->GetPlayingCount(), SOUND_CHANNELS);
  sound->PlaySfx(30, 0, -50, 1.0f);  // unimportant, louder than most: still dropped first
  sound->PlaySfx(31, 0, -2000, 1.0f);
  Frame();
  EXPECT_EQ(ChannelsOf(30), 0);
  EXPECT_EQ(ChannelsOf(31), 1);
  EXPECT_EQ(sound->channels[0].sfx, 31);  // the first unimportant channel gave way
  EXPECT_EQ(sound->GetPlayingCount(), SOUND_CHANNELS);

  // Two unimportant requests for one idle channel: the quieter one goes.
  sound->StopSfx(5);
  sound->PlaySfx(30, 0, -100, 1.0f);
  sound->PlaySfx(29, 0, -900, 1.0f);
  Frame(50);
  EXPECT_EQ(ChannelsOf(30), 1);
}

TEST_F(SoundTest, StopPauseAndResume) {
  WriteTone("long.wav", 2000);
  dir.Write("second.mp3", "scripted");
  MakeSound({{0, 255, {"long.wav"}}, {0, 255, {"long.wav"}}});
  sound->PlaySfx(0, 0, 0, 1.0f);
  sound->PlaySfx(1, 0, 0, 1.0f);
  Frame();
  sound->PlaySecondMusic("second.mp3");
  // The second music plays through a graph of its own and is not counted among the effect
  // channels.
  ASSERT_EQ(sound->GetPlayingCount(), 2);
  sound->Pause();
  EXPECT_FALSE(plat::nullaudio::Info(sound->channels[0].buffer).playing);
  EXPECT_EQ(sound->GetPlayingCount(), 2);  // paused channels keep their flag
  EXPECT_EQ(plat::nullaudio::Graphs().at(0).state, State_Paused);
  sound->Resume();
  EXPECT_TRUE(plat::nullaudio::Info(sound->channels[0].buffer).playing);
  EXPECT_EQ(plat::nullaudio::Graphs().at(0).state, State_Running);
  sound->StopSfx(1);
  EXPECT_EQ(sound->channels[1].sfx, -1);
  EXPECT_EQ(sound->GetPlayingCount(), 1);
  // An effect number of -1 stops the remaining effects and the second music as well, as the
  // graph's state shows.
  sound->StopSfx(-1);
  EXPECT_EQ(sound->GetPlayingCount(), 0);
  EXPECT_EQ(plat::nullaudio::Graphs().at(0).state, State_Stopped);
}

// ---- Device states

TEST_F(SoundTest, SetUpFailuresLeaveTheProgramSilent) {
  WriteTone("a.wav", 100);
  // Written once for all rows: MakeSound with a number opens the existing file instead of writing
  // a new one.
  WriteObjects({{{0, 0, {"a.wav"}}}});
  struct Case {
    const char* what;
    plat::nullaudio::Faults faults;
    int highQuality;
    int state;
    bool highQualityKept;
    const char* logged;
  };
  auto faults = [](bool noDevice, bool refusePriority, bool refuseNormal) {
    plat::nullaudio::Faults f;
    f.noDevice = noDevice;
    f.refusePriority = refusePriority;
    f.refuseNormal = refuseNormal;
    return f;
  };
  // A refused priority level is survivable: set-up falls back to the normal level, drops the high
  // quality flag and ends ready. With the normal level refused as well there is nothing left to
  // fall back to.
  const Case cases[] = {
      {"no device", faults(true, false, false), 1, SOUND_CREATE_FAILED, true, "Couldn't create the DirectSound"},
      {"normal refused", faults(false, false, true), 0, SOUND_LEVEL_REFUSED, false, "Couldn't set the CooperativeLevel"},
      {"priority refused", faults(false, true, false), 1, SOUND_READY, false, "Couldn't set the PriorityLevel"},
      {"both refused", faults(false, true, true), 1, SOUND_LEVEL_REFUSED, false, "Couldn't set the CooperativeLevel"},
  };
  for (const Case& c : cases) {
    plat::nullaudio::SetFaults(c.faults);
    MakeSound(c.highQuality);
    EXPECT_EQ(sound->state, c.state) << c.what;
    EXPECT_EQ((sound->flags & SOUND_HIGH_QUALITY) != 0, c.highQualityKept) << c.what;
    EXPECT_TRUE(Logged(c.logged)) << c.what;
    if (c.state != SOUND_READY) {
      EXPECT_EQ(sound->count, 0) << c.what;
      // Without a working device the play calls return 1 and queue nothing, and the other calls
      // must cope with an empty table. No device may stay behind either, even when one was created
      // and then refused its level.
      EXPECT_EQ(sound->PlaySfx(0, 0, 0, 1.0f), 1);
      EXPECT_EQ(sound->PlaySfxAt(0, VECTOR2(0, 0), 1.0f), 1);
      EXPECT_EQ(QueuedCount(), 0);
      Frame();
      EXPECT_EQ(sound->GetPlayingCount(), 0);
      EXPECT_FALSE(sound->IsSfxValid(0));
      EXPECT_EQ(sound->GetChannel(0), -1);
      EXPECT_EQ(plat::nullaudio::DeviceCount(), 0);
    }
    sound.reset();
    // Comes after the sound system is gone, since that still holds objects of the backend until it
    // is destroyed.
    plat::nullaudio::Reset();
  }
}

TEST_F(SoundTest, HighQualitySetsThePrimaryFormat) {
  WriteTone("a.wav", 100);
  WriteObjects({{{0, 0, {"a.wav"}}}});
  MakeSound(1);
  EXPECT_EQ(plat::nullaudio::CooperativeLevel(), DSSCL_PRIORITY);
  EXPECT_EQ(plat::nullaudio::PrimaryFormat().nSamplesPerSec, 44100u);
  EXPECT_EQ(plat::nullaudio::PrimaryFormat().wBitsPerSample, 16);
  EXPECT_TRUE(plat::nullaudio::PrimaryPlaying());
  sound.reset();
  plat::nullaudio::Faults f;
  f.refuseFormat = true;
  plat::nullaudio::SetFaults(f);
  MakeSound(1);
  EXPECT_TRUE(Logged("Couldn't set the format primary buffer"));
  EXPECT_EQ(sound->state, SOUND_READY);
  sound.reset();
  // Starts from fresh faults so that the refused format of the step before does not carry over.
  // Neither fault on the primary buffer stops the effects: the state is ready both times.
  f = plat::nullaudio::Faults();
  f.noPrimary = true;
  plat::nullaudio::SetFaults(f);
  MakeSound(0);
  EXPECT_TRUE(Logged("Couldn't create the Primary sound buffer"));
  EXPECT_EQ(sound->state, SOUND_READY);
  EXPECT_EQ(plat::nullaudio::CooperativeLevel(), DSSCL_NORMAL);
}

TEST_F(SoundTest, LostBuffersAreDecodedAgain) {
  WriteTone("a.wav", 1000);
  MakeSound({{0, 0, {"a.wav"}}});
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame();
  plat::nullaudio::LoseAllBuffers();
  Frame(50);  // the lost buffer no longer plays
  // This request meets the lost buffer and sets off the new decoding from the file. The test makes
  // another request before it checks for a playing channel, so it does not depend on this one
  // being heard.
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame(50);
  EXPECT_TRUE(Logged("buffer is lost"));
  ASSERT_NE(sound->table[0].buffers[0], nullptr);
  // Goes through the backend's whole list and not just the table, so a lost duplicate left over in
  // a channel would fail too.
  for (const auto& b : plat::nullaudio::Buffers()) EXPECT_FALSE(b.lost);
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame(50);
  EXPECT_EQ(ChannelsOf(0), 1);

  // Lost while paused: resuming decodes again too.
  sound->Pause();
  plat::nullaudio::LoseAllBuffers();
  sound->Resume();
  EXPECT_TRUE(Logged("!!!ERROR!!! SFXBUFFER::buffer is lost"));
  EXPECT_FALSE(plat::nullaudio::Info(sound->table[0].buffers[0]).lost);
}

TEST_F(SoundTest, ReleaseAndRestoreTheDevice) {
  WriteTone("a.wav", 1000);
  MakeSound({{0, 0, {"a.wav"}}});
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame();
  // Release gives up the device and the buffers but keeps the SOUND object, and Restore brings
  // both back on it. The table's buffer must be looked up again afterwards, since the old pointers
  // died with the device.
  sound->Release();
  EXPECT_EQ(sound->state, SOUND_NOT_SET_UP);
  EXPECT_EQ(sound->device, nullptr);
  EXPECT_TRUE(plat::nullaudio::Buffers().empty());
  EXPECT_EQ(sound->GetPlayingCount(), 0);
  sound->Restore();
  EXPECT_EQ(sound->state, SOUND_READY);
  EXPECT_NE(sound->table[0].buffers[0], nullptr);
  sound->PlaySfx(0, 0, 0, 1.0f);
  Frame();
  EXPECT_EQ(ChannelsOf(0), 1);
}

}  // namespace
