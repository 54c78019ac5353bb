// Demo files: a recording of one played map in a resource file of type
// "DEMO". Its one "DEMO" element holds the map's file name (text and a zero
// byte), the seed of the runtime random generator and the game clock the load
// began with, then a 51-byte record per frame (clock, frames per second, the
// map's 39-byte input record, a check number drawn from the runtime
// generator) and the int32 -1 at the end.
//
// The map's script arms a recording by naming a file (MAP::RecordDemo); the
// next map load begins it and the release of that map ends it. Loading a demo
// file plays it back: the map it names is loaded with the recorded seed and
// clock, and the per-frame step (MAP::DemoTact) reads one frame at a time,
// paced to real time. The map keeps the open file; these helpers read and
// write its parts.
#pragma once

#include <cstdint>

#include "engine/foundation/resource.h"
#include "engine/foundation/text_string.h"
#include "engine/input/input.h"

constexpr uint32_t kDemoType = FourCC("DEMO");
constexpr uint32_t kDemoTag = FourCC("DEMO");
constexpr int32_t kDemoEndMark = -1;
// The check number of a frame: the runtime generator's next draw, 0..50000.
constexpr int kDemoCheckRange = 50000;
// A frame waits at most this much recorded time past the pacing mark.
constexpr int32_t kDemoMaxFrameGap = 71;
// The map a playback that knows no map name ends with.
constexpr const char* kDemoFallbackMap = "maps\\logo.map";
// What the per-frame step answers when the playback has just ended.
constexpr int kDemoPlaybackEnded = 999999;
constexpr int kDemoFrameSize = 4 + 4 + INPUT::kRecordSize + 4;

// The pacing marks: the demo clock of the last paced frame and the
// multimedia timer's value then.
extern int32_t DemoClockMark;
extern uint32_t DemoTickMark;

struct DEMO_FRAME {
  int32_t clock = 0;
  int32_t fps = 0;
  INPUT input;
  int32_t check = 0;
};

// Whether a file of the data tree is a demo: a resource of type "DEMO". Read
// quietly, so that a map load does not log a failed demo open for every map.
bool IsDemoFile(const STRING& fileName);
// Opens a demo for playback: finds its "DEMO" element and reads the map name
// (to a zero byte or a line feed; carriage returns dropped). False, with the
// resource closed, when it is no demo.
bool OpenDemoPlayback(RESOURCE& demo, const STRING& fileName, STRING& mapName);
// The header's seed and clock, read after the map name. False (reported) when
// the file ends first.
bool ReadDemoSeed(RESOURCE& demo, uint32_t& seed);
bool ReadDemoClock(RESOURCE& demo, int32_t& clock);
// Begins the "DEMO" element of an armed file and writes the header.
bool BeginDemoElement(RESOURCE& demo, const STRING& mapName, uint32_t seed, int32_t clock);
// One frame. ReadDemoFrame gives false at the end mark (*endMark set) and
// when the file ends or a frame is cut short (reported).
bool ReadDemoFrame(RESOURCE& demo, DEMO_FRAME& frame, bool* endMark);
bool WriteDemoFrame(RESOURCE& demo, const DEMO_FRAME& frame);

// ---- Texts a map's script reads while a demo records or plays ----
// While a demo records, each text a script reads from a file or the settings
// goes into the demo's element: its bytes and a zero byte. A playback gives
// the script the recorded texts in turn instead.
bool WriteDemoText(RESOURCE& demo, const STRING& text);
// The next recorded text: bytes up to a zero byte or a line feed, carriage
// returns dropped, never past the element. Once the texts are used up (only
// the end mark or nothing is left) the empty text, and nothing is consumed.
STRING ReadDemoText(RESOURCE& demo);

// Waits until the real time since the last paced frame has caught up with the
// recorded time of a frame at `clock`, at most kDemoMaxFrameGap ms, then sets
// the marks to this frame. A clock below the mark (a damaged file) waits
// nothing and is reported.
void PaceDemoFrame(int32_t clock);
