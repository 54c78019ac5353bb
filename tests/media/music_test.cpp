/*
 * Drives the sound object's music side on a null audio platform, where a test can read each
 * graph's state, volume and position and move time on by frames. Most tests start a piece through
 * the sound object, advance frames, then compare the sound object's own fields with what the
 * platform reports. The first group covers graph-played pieces: fades, volume, repeats, refused
 * paths, the second piece and player failures. The OggRing group decodes pieces into a looping
 * buffer and sets the play position by hand, to check where data, silence and the end of the piece
 * fall.
 */
#include <cstring>
#include <filesystem>

#include "engine/media/direct_show_music.h"
#include "engine/media/ogg_music.h"
#include "tests/media/sound_fixture.h"

namespace {

using gwtest::SoundTest;

class MusicTest : public SoundTest {
 protected:
  // The base set-up has to run first, since the files are written into the folder it provides, and
  // a.wav must exist before MakeSound names it. The mp3 files hold only placeholder bytes; the
  // null platform does not decode them.
  void SetUp() override {
    SoundTest::SetUp();
    WriteTone("a.wav", 100);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "s.mp3"}) dir.Write(name, "scripted");
    MakeSound({{0, 0, {"a.wav"}}});
  }

  // Returns a copy of the first graph for this file, so a test must ask again after each frame to
  // see a change. An unknown file gives an empty record with a null graph.
  plat::nullaudio::GraphInfo GraphOf(const std::string& file) {
    for (const auto& g : plat::nullaudio::Graphs()) {
      if (g.file == file) return g;
    }
    return {};
  }
};

TEST_F(MusicTest, FadeFallsThirtyDecibelsAndStartsTheQueuedPiece) {
  ASSERT_EQ(sound->StartMusic("a.mp3", 1), 0);
  ASSERT_NE(sound->music, nullptr);
  EXPECT_EQ(GraphOf("a.mp3").state, State_Running);
  // The fade falls 3000 hundredths of a decibel over its 2000 ms: 1000 ms gives -1500, 1500 ms
  // gives -2250, and at 2000 ms the queued piece takes over at full volume.
  sound->PlayMusic("b.mp3", 1, 2000);
  Frame(1000);
  EXPECT_EQ(GraphOf("a.mp3").volume, -1500);
  EXPECT_EQ(sound->music->volume, -1500);
  Frame(500);
  EXPECT_EQ(GraphOf("a.mp3").volume, -2250);
  Frame(500);
  EXPECT_EQ(sound->music->name, "b.mp3");
  // One graph left means the old piece's graph was released, not just silenced.
  EXPECT_EQ(plat::nullaudio::Graphs().size(), 1u);
  EXPECT_EQ(GraphOf("b.mp3").state, State_Running);
  EXPECT_EQ(GraphOf("b.mp3").volume, 0);
  EXPECT_EQ(sound->fadeStart, 0u);
}

TEST_F(MusicTest, StopMusicCancelsAFadeOrFadesOut) {
  sound->StartMusic("a.mp3", 1);
  sound->PlayMusic("b.mp3", 1, 2000);
  Frame(500);
  EXPECT_EQ(sound->StopMusic(0), 0);
  EXPECT_EQ(sound->fadeStart, 0u);
  EXPECT_EQ(GraphOf("a.mp3").state, State_Stopped);
  EXPECT_TRUE(sound->queuedMusic.IsEmpty());
  EXPECT_FALSE(sound->IsMusicActive());
  // Longer than the cancelled fade's 2000 ms, so a queued piece that was still waiting would have
  // started by now.
  Frame(3000);
  EXPECT_EQ(sound->music->name, "a.mp3");  // the queued piece never comes

  sound->StartMusic("a.mp3", 0);
  // With a time given, the piece keeps running while it sinks: half of 1000 ms gives half of
  // -3000, and it stops at the end.
  EXPECT_EQ(sound->StopMusic(1000), 0);
  Frame(500);
  EXPECT_EQ(GraphOf("a.mp3").volume, -1500);
  EXPECT_EQ(GraphOf("a.mp3").state, State_Running);
  Frame(500);
  EXPECT_EQ(GraphOf("a.mp3").state, State_Stopped);
}

TEST_F(MusicTest, VolumeZeroDeletesThePlayerAndARepeatedPieceComesBack) {
  struct Case {
    int repeat;
    bool back;
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    sound->StartMusic("a.mp3", c.repeat);
    // Volume 0 removes the player altogether. Only a repeated piece is started anew when the
    // volume returns; a single one is lost.
    sound->SetMusicVolume(0);
    EXPECT_EQ(sound->music, nullptr);
    EXPECT_TRUE(plat::nullaudio::Graphs().empty());
    sound->SetMusicVolume(50);
    ASSERT_EQ(sound->music != nullptr, c.back) << c.repeat;
    if (c.back) {
      EXPECT_EQ(GraphOf("a.mp3").volume, -1600);
      EXPECT_EQ(GraphOf("a.mp3").state, State_Running);
    }
    // Volumes above 100 are held at 100.
    sound->SetMusicVolume(120);
    EXPECT_EQ(sound->musicVolume, 100);
    sound->CloseMusic();
  }
  // Started while silent: queued, and heard once the volume is up.
  sound->SetMusicVolume(0);
  EXPECT_EQ(sound->StartMusic("c.mp3", 1), 0);
  EXPECT_EQ(sound->music, nullptr);
  EXPECT_TRUE(sound->IsMusicActive());
  sound->SetMusicVolume(30);
  EXPECT_EQ(GraphOf("c.mp3").volume, SOUND::VolumeToDb(30));
  EXPECT_EQ(sound->StartMusic("", 1), 1);
}

TEST_F(MusicTest, MusicOutsideTheDataTreeIsRefused) {
  // The names climb out with either slash, climb out through a subfolder, or start at a root or a
  // drive. The main and the second music must both refuse them.
  const char* names[] = {"..\\a.mp3", "music/../../a.mp3", "/tmp/a.mp3", "\\a.mp3", "C:\\a.mp3"};
  for (const char* name : names) {
    EXPECT_EQ(sound->StartMusic(name, 1), 1) << name;
    EXPECT_EQ(sound->music, nullptr) << name;
    // Although it was asked to repeat, a refused piece is not kept for a later try, unlike a piece
    // whose player merely failed.
    EXPECT_FALSE(sound->IsMusicActive()) << name;
    EXPECT_EQ(sound->PlaySecondMusic(name), 1) << name;
    EXPECT_EQ(sound->secondMusic, nullptr) << name;
  }
  EXPECT_TRUE(plat::nullaudio::Graphs().empty());
  EXPECT_TRUE(Logged("Invalid ..\\a.mp3"));
  // A fade into such a piece is refused too, and the playing piece goes on.
  ASSERT_EQ(sound->StartMusic("a.mp3", 1), 0);
  sound->PlayMusic("../b.mp3", 1, 2000);
  // The refused name must not replace the playing piece's name, which a later restart would use.
  EXPECT_EQ(sound->queuedMusic, "a.mp3");
  EXPECT_EQ(sound->fadeStart, 0u);
  Frame(3000);
  EXPECT_EQ(sound->music->name, "a.mp3");
}

TEST_F(MusicTest, MusicLinksThatLeadOutsideTheTreeAreRefused) {
  gwtest::OutsideLink link("music/away.mp3", "scripted");
  // As for a missing file: a silent player, the piece never rendered.
  EXPECT_EQ(sound->StartMusic("music\\away.mp3", 1), 0);
  EXPECT_EQ(GraphOf("music\\away.mp3").graph, nullptr);
  EXPECT_TRUE(Logged("Couldn't open 'music\\away.mp3'"));
  EXPECT_TRUE(link.Refused());
  // An ordinary file in the same folder, named with the same backslash, does render, so neither
  // the folder nor the slash caused the refusal.
  dir.Write("music/in.mp3", "scripted");
  EXPECT_EQ(sound->StartMusic("music\\in.mp3", 1), 0);
  EXPECT_NE(GraphOf("music\\in.mp3").graph, nullptr);
}

// The piece is opened once: the graph plays the file that was checked, even
// when its name is made to lead outside the tree, or to another file, the
// moment after the check.
TEST_F(MusicTest, TheGraphPlaysTheCheckedFileNotTheNameOpenedAgain) {
  gwtest::OutsideLink away("away.mp3", "outside bytes");
  dir.Write("music/other.mp3", "other bytes");
  struct Swap {
    const char* name;  // of the piece, and what takes its place
    const char* from;
  } swaps[] = {{"music/link.mp3", "away.mp3"}, {"music/file.mp3", "music/other.mp3"}};
  for (const Swap& swap : swaps) {
    dir.Write(swap.name, "inside bytes");
    // The hook runs while the graph renders, after the piece has been opened, and renames another
    // file or link over its name.
    plat::nullaudio::OnRender([&](const std::string&) { std::filesystem::rename(swap.from, swap.name); });
    ASSERT_EQ(sound->StartMusic(swap.name, 1), 0) << swap.name;
    // The hook holds swap by reference, so it is removed once the piece has started.
    plat::nullaudio::OnRender(nullptr);
    // Shows that the swap really took place; without it the next check would prove nothing.
    EXPECT_EQ(dir.Read(swap.name), swap.from == std::string("away.mp3") ? "outside bytes" : "other bytes");
    EXPECT_EQ(GraphOf(swap.name).head, "inside bytes") << swap.name;
  }
}

TEST_F(MusicTest, StartingThePlayingPieceRestartsIt) {
  sound->StartMusic("a.mp3", 0);
  MUSIC* player = sound->music;
  plat::FilterGraph* graph = GraphOf("a.mp3").graph;
  Frame(1000);
  // Positions count in units of 100 ns, so 1000 ms is 10,000,000.
  EXPECT_EQ(GraphOf("a.mp3").position, 10000000);
  sound->StartMusic("a.mp3", 0);
  // The same player and the same graph are rewound, not replaced.
  EXPECT_EQ(sound->music, player);
  EXPECT_EQ(GraphOf("a.mp3").graph, graph);
  EXPECT_EQ(GraphOf("a.mp3").position, 0);
  EXPECT_EQ(plat::nullaudio::Graphs().size(), 1u);
}

TEST_F(MusicTest, AFinishedPieceRestartsWhenRepeated) {
  struct Case {
    int repeat;
    bool restarts;
  };
  for (const Case c : {Case{1, true}, Case{0, false}}) {
    sound->StartMusic("a.mp3", c.repeat);
    Frame(100);
    // The graph reaches its end but its state stays running until the sound object notices, which
    // is why the loop below watches both.
    plat::nullaudio::FinishGraph(GraphOf("a.mp3").graph);
    EXPECT_FALSE(sound->music->IsPlaying());
    int frames = 0;
    // Ends when the piece plays again or its graph has been stopped; the limit of 400 frames, 8
    // seconds, keeps a piece that does neither from hanging the test.
    while (frames < 400 && !sound->music->IsPlaying() && GraphOf("a.mp3").state == State_Running) {
      Frame(20);
      ++frames;
    }
    EXPECT_LT(frames, 400);
    EXPECT_GT(frames, 0);
    if (c.restarts) {
      EXPECT_LT(GraphOf("a.mp3").position, GraphOf("a.mp3").stop);
      EXPECT_TRUE(sound->IsMusicActive());
    } else {
      EXPECT_EQ(GraphOf("a.mp3").state, State_Stopped);
      EXPECT_FALSE(sound->IsMusicActive());
    }
    sound->CloseMusic();
  }
}

TEST_F(MusicTest, MainMusicSinksUnderTheSecondAndRisesAgain) {
  sound->StartMusic("a.mp3", 1);
  ASSERT_EQ(sound->PlaySecondMusic("s.mp3"), 0);
  EXPECT_TRUE(sound->IsSecondMusicPlaying());
  // The main music moves 20 hundredths of a decibel a frame: -20 after one, -1000 after fifty,
  // where it stays for as long as the second piece plays. It climbs back at the same pace.
  Frame();
  EXPECT_EQ(sound->music->volume, -20);
  for (int i = 0; i < 49; ++i) Frame();
  EXPECT_EQ(sound->music->volume, -1000);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(GraphOf("a.mp3").volume, -1000);
  plat::nullaudio::FinishGraph(GraphOf("s.mp3").graph);
  EXPECT_FALSE(sound->IsSecondMusicPlaying());
  Frame();
  EXPECT_EQ(sound->music->volume, -980);
  for (int i = 0; i < 49; ++i) Frame();
  EXPECT_EQ(sound->music->volume, 0);

  // A volume off the 20-steps lands on the target.
  sound->music->SetVolume(-10);
  // A full step from -10 would overshoot to 10, so the step is cut at 0.
  Frame();
  EXPECT_EQ(sound->music->volume, 0);
}

TEST_F(MusicTest, SecondMusicFollowsTheEffectVolume) {
  EXPECT_EQ(sound->PlaySecondMusic(""), 1);
  sound->PlaySecondMusic("s.mp3");
  MUSIC* second = sound->secondMusic;
  Frame(1000);
  sound->PlaySecondMusic("s.mp3");  // again: from the start, same player
  EXPECT_EQ(sound->secondMusic, second);
  EXPECT_EQ(GraphOf("s.mp3").position, 0);
  // The effect volume also sets the second music's volume; the main music has its own.
  sound->SetSfxVolume(40);
  EXPECT_EQ(sound->secondMusicVolume, 40);
  EXPECT_EQ(sound->sfxVolume, 40);
  EXPECT_EQ(GraphOf("s.mp3").volume, SOUND::VolumeToDb(40));
  sound->SetSfxVolume(0);
  EXPECT_EQ(sound->secondMusic, nullptr);
  // Asking for a piece at volume 0 is no error, but no player is made for it.
  EXPECT_EQ(sound->PlaySecondMusic("s.mp3"), 0);
  EXPECT_EQ(sound->secondMusic, nullptr);
  sound->SetSfxVolume(-5);
  EXPECT_EQ(sound->sfxVolume, 0);
}

// One way a media player can fail: the faults and file that cause it, a part of the log line
// expected, and whether the piece is heard all the same.
struct PlayerFailure {
  const char* what;
  plat::nullaudio::Faults faults;
  const char* file;
  bool renderable;
  const char* logged;
  bool plays;
};

TEST_F(MusicTest, MediaPlayerFailuresAreReportedAndSilent) {
  // Switches on a single fault by number; -1 matches none, for the cases where the file itself is
  // at fault.
  auto fault = [](int which) {
    plat::nullaudio::Faults f;
    f.noGraph = which == 0;
    f.noMediaControl = which == 1;
    f.noMediaSeeking = which == 2;
    f.noBasicAudio = which == 3;
    return f;
  };
  // Only the missing volume control leaves a playing piece: it runs, but its volume can't be set.
  const PlayerFailure cases[] = {
      {"no graph", fault(0), "a.mp3", true, "MUSIC 'a.mp3': 0x80040154 Couldn't create the GraphBuilder", false},
      {"no control", fault(1), "a.mp3", true, "Couldn't create the MediaControl", false},
      {"no seeking", fault(2), "a.mp3", true, "Couldn't create the MediaSeeking", false},
      {"no volume", fault(3), "a.mp3", true, "Couldn't get the BasicAudio", true},
      {"missing file", fault(-1), "none.mp3", true, "Couldn't open 'none.mp3'", false},
      {"not renderable", fault(-1), "b.mp3", false, "Invalid RenderFile", false},
  };
  for (const PlayerFailure& c : cases) {
    plat::nullaudio::SetFaults(c.faults);
    plat::nullaudio::MediaScript script;
    script.renderable = c.renderable;
    // The script must be in place before StartMusic, which renders the file at once.
    plat::nullaudio::ScriptMedia(c.file, script);
    sound->StartMusic(c.file, 1);
    EXPECT_TRUE(Logged(c.logged)) << c.what;
    EXPECT_EQ(sound->music->IsPlaying(), c.plays) << c.what;
    EXPECT_TRUE(sound->IsMusicActive()) << c.what;  // repeated: retried later
    sound->CloseMusic();
    plat::nullaudio::Reset();
  }
}

TEST_F(MusicTest, AFileWithoutSoundPlaysWithoutAnError) {
  dir.Write("movie.avi", "scripted");
  plat::nullaudio::MediaScript script;
  script.hasAudio = false;
  plat::nullaudio::ScriptMedia("movie.avi", script);
  sound->StartMusic("movie.avi", 0);
  EXPECT_TRUE(sound->music->IsPlaying());
  // Setting the volume is the step that could complain about the lacking sound, and it must stay
  // quiet.
  sound->SetMusicVolume(50);
  EXPECT_FALSE(Logged("MUSIC 'movie.avi'"));
}

TEST_F(MusicTest, CdAudioHasNoDrive) {
  EXPECT_EQ(sound->PlayCD(-1, 0, 0, 0), 1);
  EXPECT_EQ(sound->PlayCD(2, 3, -1, -1), 1);
  // The playlist is filled even though the call fails: tracks 2, 3, -1 become 2, 3, 2. StopMusic
  // below clears it, leaving -1 in the first slot.
  EXPECT_EQ(sound->cdOpen, 0);
  EXPECT_EQ(sound->cdPlaylist[1], 3);
  EXPECT_EQ(sound->cdPlaylist[2], 2);  // negative tracks repeat the first
  EXPECT_EQ(sound->RepeatCD(), 1);
  EXPECT_EQ(sound->StopMusic(0), 0);
  EXPECT_EQ(sound->cdPlaylist[0], -1);
}

// ---- The Ogg ring

class OggRing : public MusicTest {
 protected:
  // An Ogg piece of `bytes` bytes of mono 16-bit PCM, and those bytes as decoded.
  void WritePiece(const std::string& name, int bytes) {
    // A 16-bit mono sample takes two bytes, so `bytes` must be even. Vorbis is lossy, so the tone
    // can't serve as the reference; the file is decoded again and that result kept.
    dir.Write(name, gwtest::EncodeOgg(1, 22050, gwtest::Tone(1, 22050, bytes / 2, 330, 12000)));
    plat::VorbisFile vf;
    ASSERT_EQ(vf.Open(plat::OpenFile(name, "rb")), 0);
    char block[4096];
    long n;
    pcm.clear();
    while ((n = vf.Read(block, sizeof block, nullptr)) > 0) pcm.append(block, static_cast<size_t>(n));
    ASSERT_EQ(pcm.size(), static_cast<size_t>(bytes));
  }

  OGG_MUSIC* Start(const std::string& name) {
    sound->StartMusic(name.c_str(), 0);
    // Null when the sound object chose another kind of player, or none.
    return dynamic_cast<OGG_MUSIC*>(sound->music);
  }

  std::string Ring(OGG_MUSIC* m) {
    // The whole buffer is locked from offset 0, so the first part covers all of it and the second
    // stays empty.
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(m->buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::string out(static_cast<char*>(p1), n1);
    m->buffer->Unlock(p1, n1, p2, n2);
    return out;
  }

  // Sets the play position and updates once without moving the clock, so a test decides exactly
  // where the ring is refilled.
  void PlayAt(OGG_MUSIC* m, DWORD position) {
    ASSERT_EQ(m->buffer->SetCurrentPosition(position), DS_OK);
    sound->Update();
  }

  // The bytes decoded from the last piece written, against which the ring is compared.
  std::string pcm;
};

TEST_F(OggRing, FillsWrapsEndsBehindThePlayPositionAndStops) {
  WritePiece("long.ogg", 300000);
  OGG_MUSIC* m = Start("long.ogg");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->buffer, nullptr);
  const auto info = plat::nullaudio::Info(m->buffer);
  EXPECT_EQ(info.bytes, OGG_MUSIC_RING);
  EXPECT_TRUE(info.playing && info.looping);
  // The first fill stops less than a block short of the play position.
  EXPECT_EQ(m->endState, 0);
  EXPECT_GT(m->writePosition, OGG_MUSIC_RING - OGG_MUSIC_BLOCK);
  // Decoded data starts at ring byte 16, so byte k of the piece lies at 16 + k, modulo the ring
  // size once it wraps.
  EXPECT_EQ(Ring(m).substr(16, m->writePosition - 16), pcm.substr(0, m->writePosition - 16));

  // Halfway: the rest of the piece wraps round the end of the ring.
  PlayAt(m, 0x20000);
  EXPECT_EQ(m->endState, 2);  // the end lies behind the play position
  const DWORD end = (16 + 300000) % OGG_MUSIC_RING;
  EXPECT_EQ(m->writePosition, end);
  std::string ring = Ring(m);
  // Starts 1000 bytes before the seam and crosses it. The odd step of 997 lands on low and high
  // sample bytes by turns.
  for (DWORD k = OGG_MUSIC_RING - 16 - 1000; k < 300000; k += 997) {
    ASSERT_EQ(ring[(16 + k) % OGG_MUSIC_RING], pcm[k]) << k;
  }
  // Behind the end, silence up to the play position.
  EXPECT_EQ(ring.substr(end, 0x20000 - end), std::string(0x20000 - end, '\0'));

  // The play position has wrapped too and now lies before the end of the piece, so the state goes
  // from 2, end behind, to 1, end ahead.
  PlayAt(m, 0x10);
  EXPECT_EQ(m->endState, 1);
  ring = Ring(m);
  EXPECT_EQ(ring.substr(end, OGG_MUSIC_RING - end), std::string(OGG_MUSIC_RING - end, '\0'));
  EXPECT_TRUE(m->IsPlaying());
  // One sample short of the end it still plays; reaching the end stops both the player and the
  // looping buffer.
  PlayAt(m, end - 2);
  EXPECT_TRUE(m->IsPlaying());
  PlayAt(m, end);
  EXPECT_FALSE(m->IsPlaying());
  EXPECT_FALSE(plat::nullaudio::Info(m->buffer).playing);
  EXPECT_FALSE(sound->IsMusicActive());
}

TEST_F(OggRing, AShortPieceEndsAheadInTheFirstFill) {
  WritePiece("short.ogg", 40000);
  OGG_MUSIC* m = Start("short.ogg");
  ASSERT_NE(m, nullptr);
  // The whole piece fits: it ends at 16 + 40000 = 40016, ahead of the play position, and the rest
  // of the ring is silence.
  EXPECT_EQ(m->endState, 1);
  EXPECT_EQ(m->writePosition, 40016u);
  const std::string ring = Ring(m);
  EXPECT_EQ(ring.substr(16, 40000), pcm);
  EXPECT_EQ(ring.substr(40016), std::string(OGG_MUSIC_RING - 40016, '\0'));
  PlayAt(m, 39000);
  EXPECT_TRUE(m->playing);
  PlayAt(m, 40016);
  EXPECT_FALSE(m->playing);

  // Played again: from the start, the same player.
  sound->StartMusic("short.ogg", 0);
  EXPECT_EQ(sound->music, m);
  EXPECT_TRUE(m->playing);
  EXPECT_EQ(m->writePosition, 40016u);
}

TEST_F(OggRing, TheClockPlaysItThrough) {
  WritePiece("short.ogg", 40000);  // 20000 frames at 22050 Hz: 907 ms
  OGG_MUSIC* m = Start("short.ogg");
  for (int i = 0; i < 40 && m->playing; ++i) Frame(20);  // the primary plays at 44100 Hz
  EXPECT_TRUE(m->playing);  // 800 ms
  // Ten more frames make 1000 ms, past the 907 ms of the piece.
  for (int i = 0; i < 10 && m->playing; ++i) Frame(20);
  EXPECT_FALSE(m->playing);
}

TEST_F(OggRing, ADecoderThatKeepsFailingStopsThePlayer) {
  WritePiece("long.ogg", 300000);
  OGG_MUSIC* m = Start("long.ogg");
  // Set after the start, so the first fill succeeded and the failures are counted from the next
  // update.
  plat::VorbisFile::SetReadFault(-3);
  PlayAt(m, 0x20000);  // room to decode, but every block fails
  EXPECT_TRUE(m->playing);
  EXPECT_TRUE(Logged("MUSIC 'long.ogg': -3 decode"));
  // PlayAt caused the first failure and the loop adds the limit less 2, which leaves the player
  // one short of the limit; the next update reaches it.
  for (int i = 1; i < OGG_MUSIC_MAX_FAILURES - 1; ++i) sound->Update();
  EXPECT_TRUE(m->playing);
  sound->Update();
  EXPECT_FALSE(m->playing);
  EXPECT_FALSE(plat::nullaudio::Info(m->buffer).playing);
}

TEST_F(OggRing, VolumePauseAndResume) {
  WritePiece("short.ogg", 40000);
  OGG_MUSIC* m = Start("short.ogg");
  sound->SetMusicVolume(75);
  EXPECT_EQ(plat::nullaudio::Info(m->buffer).volume, SOUND::VolumeToDb(75));
  sound->PauseMusic();
  EXPECT_FALSE(plat::nullaudio::Info(m->buffer).playing);
  // A pause stops the buffer but leaves the player marked as playing, so a paused piece can be
  // told from an ended one.
  EXPECT_TRUE(m->playing);
  sound->ResumeMusic();
  EXPECT_TRUE(plat::nullaudio::Info(m->buffer).playing);
}

TEST_F(OggRing, AMissingFileLeavesASilentPlayer) {
  OGG_MUSIC* m = Start("gone.ogg");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->buffer, nullptr);
  EXPECT_TRUE(Logged("Couldn't open 'gone.ogg'"));
  EXPECT_TRUE(Logged("MUSIC 'gone.ogg': 0x0 Couldn't create the SoundBuffer"));
  EXPECT_FALSE(m->IsPlaying());
  // An update must cope with a player that has no buffer.
  sound->Update();
}

}  // namespace
