/*
 * Moves demo data between the open resource and the running map, and paces playback against the
 * real timer. The readers keep no position of their own: each goes on where the last one stopped,
 * so map name, seed, clock and frames must be read in the order BeginDemoElement and
 * WriteDemoFrame wrote them. MAP::DemoTact then handles one frame per call, either loading frame
 * rate and input from a record or storing them in one. Both directions draw one check number per
 * frame, so the random generator advances equally in each.
 */
#include "engine/map/demo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/input/input_map.h"
#include "engine/map/map.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

int32_t DemoClockMark = 0;
uint32_t DemoTickMark = 0;

namespace {

void DemoError(const RESOURCE& demo, unsigned kind, const char* text, int number) {
  if (ErrorLog) ErrorLog->Error("DEMO '%s'", kind, text, number, demo.GetFileName().c_str());
}

}  // namespace

bool IsDemoFile(const STRING& fileName) {
  if (fileName.IsEmpty()) return false;
  FILE* f = plat::OpenDataFile(fileName.c_str());
  if (!f) return false;
  uint8_t head[12] = {};
  const bool whole = std::fread(head, 1, sizeof(head), f) == sizeof(head);
  std::fclose(f);
  auto word = [&](int i) {
    // Lowest byte first, whatever the machine's own order: bytes 1, 2, 0, 0 give 513.
    return uint32_t(head[i]) | uint32_t(head[i + 1]) << 8 | uint32_t(head[i + 2]) << 16 | uint32_t(head[i + 3]) << 24;
  };
  return whole && word(0) == RES_SIGNATURE && word(8) == kDemoType;
}

bool OpenDemoPlayback(RESOURCE& demo, const STRING& fileName, STRING& mapName) {
  if (!IsDemoFile(fileName)) return false;
  if (demo.OpenRead(fileName, kDemoType) != 0 || demo.FindFirst(kDemoTag) != RES_FOUND) {
    demo.Close();
    return false;
  }
  mapName.ReadLine(demo);
  return true;
}

bool ReadDemoSeed(RESOURCE& demo, uint32_t& seed) {
  if (demo.ReadUInt32(seed)) return true;
  DemoError(demo, ERR_LOAD, "demo ends before its seed", 0);
  return false;
}

bool ReadDemoClock(RESOURCE& demo, int32_t& clock) {
  if (demo.ReadInt32(clock)) return true;
  DemoError(demo, ERR_LOAD, "demo ends before its clock", 0);
  return false;
}

bool BeginDemoElement(RESOURCE& demo, const STRING& mapName, uint32_t seed, int32_t clock) {
  // The extra byte is the zero that ends the name on reading. The chain stops at the first failed
  // write, and the element stays open for the frames.
  return demo.BeginElement(kDemoTag) == 0 && demo.Write(mapName.c_str(), mapName.Length() + 1) == 0 &&
         demo.WriteUInt32(seed) && demo.WriteInt32(clock);
}

bool ReadDemoFrame(RESOURCE& demo, DEMO_FRAME& frame, bool* endMark) {
  *endMark = false;
  if (!demo.ReadInt32(frame.clock)) {
    DemoError(demo, ERR_LOAD, "demo ends before its end mark", 0);
    return false;
  }
  // The mark stands where the next frame's clock would, so no frame can carry a clock of -1.
  if (frame.clock == kDemoEndMark) {
    *endMark = true;
    return false;
  }
  if (!demo.ReadInt32(frame.fps) || frame.input.Load(demo) != 0 || !demo.ReadInt32(frame.check)) {
    DemoError(demo, ERR_LOAD, "demo frame cut short", frame.clock);
    return false;
  }
  return true;
}

bool WriteDemoFrame(RESOURCE& demo, const DEMO_FRAME& frame) {
  return demo.WriteInt32(frame.clock) && demo.WriteInt32(frame.fps) && frame.input.Save(demo) == 0 &&
         demo.WriteInt32(frame.check);
}

bool WriteDemoText(RESOURCE& demo, const STRING& text) {
  // Measured to the first zero byte, where ReadDemoText also stops, so the next read starts at the
  // next record.
  return demo.Write(text.c_str(), int(std::strlen(text.c_str())) + 1) == 0;
}

STRING ReadDemoText(RESOURCE& demo) {
  const int left = demo.ElementBytesLeft();
  if (left <= 0) return STRING();
  if (left == 4) {
    // Four bytes may be the end mark of a finished recording: no text.
    const int at = demo.Tell();
    int32_t word = 0;
    const bool endMark = demo.ReadInt32(word) && word == kDemoEndMark;
    // Back to the start, since the four bytes may also be a real text, such as three letters and
    // their zero.
    demo.Seek(at);
    if (endMark) return STRING();
  }
  std::string text;
  for (int i = 0; i < left; ++i) {
    char c = 0;
    if (demo.Read(&c, 1) != 0 || c == '\n' || c == 0) break;
    if (c != '\r') text += c;
  }
  return STRING(text.data(), int(text.size()));
}

void PaceDemoFrame(int32_t clock) {
  if (clock < DemoClockMark) {
    // A clock running backwards would make the unsigned wait below last for
    // weeks: the frame is taken as due at once.
    if (ErrorLog) ErrorLog->Error("DEMO", ERR_INVALID, "frame clock before the previous frame", clock);
    DemoClockMark = clock;
  }
  // In 64 bits: a damaged file may give clocks a whole int range apart.
  if (int64_t(clock) - DemoClockMark > kDemoMaxFrameGap) DemoClockMark = clock - kDemoMaxFrameGap;
  // From 0 to 71 by now: with the mark at 1000, a clock of 1200 has moved the mark to 1129.
  const uint32_t due = uint32_t(int64_t(clock) - DemoClockMark);
  // The unsigned difference stays right when the timer wraps past zero. Looping covers a sleep
  // that returns early.
  for (uint32_t passed = plat::TimeGetTime() - DemoTickMark; due > passed;
       passed = plat::TimeGetTime() - DemoTickMark)
    plat::SleepMs(due - passed);
  DemoClockMark = clock;
  // Takes the actual time, so a late frame does not shorten the waits after it.
  DemoTickMark = plat::TimeGetTime();
}

// ---- The map's side of demos ----------------------------------------------------

bool MAP::RecordDemo(const STRING& fileName) {
  // Recording and playback share demo_, so a file already open refuses a new one.
  if (demo_.IsOpen() || fileName.IsEmpty()) return false;
  return demo_.Create(fileName, kDemoType) == 0;
}

void MAP::BeginDemoRecording(const STRING& mapName, uint32_t seed) {
  SetFlag(MAP_DEMO_RECORD, true);
  if (!BeginDemoElement(demo_, mapName, seed, GameClock)) Error(ERR_SAVE, "demo header", 0);
  input_.Reset();
}

void MAP::EndDemoPlayback() {
  STRING next = demoMapName_.IsEmpty() ? STRING(kDemoFallbackMap) : demoMapName_;
  demo_.Close();
  if (MapWorld.LoadCursors) MapWorld.LoadCursors();
  SetFlag(MAP_DEMO_PLAY, false);
  RequestLoad(next);
  input_.Update();
}

int MAP::DemoTact() {
  // The later edition records and recognises demos but steps no frames.
  if (IsLaterEdition()) return 1;
  if (TestFlag(MAP_DEMO_PLAY)) {
    DEMO_FRAME frame;
    bool endMark = false;
    const bool read = ReadDemoFrame(demo_, frame, &endMark);
    // The key test comes before the recorded input replaces input_, so this frame's own keys
    // cannot trigger it.
    if (!read || input_.Get(IA_ANY_KEY)) {
      EndDemoPlayback();
      return kDemoPlaybackEnded;
    }
    fps_ = frame.fps;
    input_ = frame.input;
    // A mismatch is flagged and reported, but playback goes on.
    if (frame.check != RandomCrt(kDemoCheckRange)) {
      SetFlag(MAP_DEMO_SYNC_LOST, true);
      Error(ERR_GENERAL, "Demo synchro error", GameClock);
    }
    PaceDemoFrame(frame.clock);
    GameClock = frame.clock;
  }
  if (TestFlag(MAP_DEMO_RECORD)) {
    DEMO_FRAME frame;
    frame.clock = GameClock;
    frame.fps = fps_;
    frame.input = input_;
    // This draw must stay even if unused, as playback makes the matching one.
    frame.check = RandomCrt(kDemoCheckRange);
    if (!WriteDemoFrame(demo_, frame)) Error(ERR_SAVE, "demo frame", GameClock);
  }
  return 1;
}
