// The null audio backend: no sound card. Buffers play at the platform clock
// (plat::TimeGetTime, so a test steps them with the manual clock), the mixed
// sound is thrown away unless a test captures it, and a test can look at every
// buffer, move or finish one, lose them all, make the device refuse a step, and
// script what the media graphs find in a file.
//
//   plat::SetAudioBackend("null");
//   plat::nullaudio::Reset();
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/audio/filter_graph.h"

namespace plat::nullaudio {

// Steps that the null device can be told to refuse.
struct Faults {
  bool noDevice = false;        // DirectSoundCreate8 gives DSERR_NODRIVER
  bool refusePriority = false;  // SetCooperativeLevel(DSSCL_PRIORITY) gives DSERR_ALLOCATED
  bool refuseNormal = false;    // SetCooperativeLevel(DSSCL_NORMAL) gives DSERR_ALLOCATED
  bool noPrimary = false;       // creating the primary buffer fails
  bool refuseFormat = false;    // the primary buffer refuses a format
  bool noSecondary = false;     // creating secondary buffers fails
  bool noDuplicate = false;     // DuplicateSoundBuffer fails
  bool noGraph = false;         // CreateFilterGraph finds no media framework
  bool noMediaControl = false;  // the graph refuses the media-control query
  bool noMediaSeeking = false;
  bool noBasicAudio = false;
};
void SetFaults(const Faults& faults);
const Faults& GetFaults();

// Clears faults, the capture and the media scripts.
void Reset();

// Every live secondary buffer of every device, in order of creation.
struct BufferInfo {
  SoundBuffer* buffer = nullptr;
  DWORD flags = 0;
  DWORD bytes = 0;
  WAVEFORMATEX format;
  bool duplicate = false;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  DWORD position = 0;  // play position in bytes
  LONG volume = 0;
  LONG pan = 0;
  DWORD frequency = 0;
};
std::vector<BufferInfo> Buffers();
BufferInfo Info(SoundBuffer* buffer);

// As if the buffer had played to its end: it stops and rewinds (a looping one too).
void FinishBuffer(SoundBuffer* buffer);
// Every buffer of every device is lost, as when another program takes the card.
void LoseAllBuffers();

// The devices alive, their cooperative level and the primary buffer's format.
int DeviceCount();
DWORD CooperativeLevel();
WAVEFORMATEX PrimaryFormat();
bool PrimaryPlaying();

// Keeps the mixed output (interleaved 16-bit, the primary format's channels)
// instead of throwing it away, up to a minute of sound.
void StartCapture();
std::vector<int16_t> TakeCapture();
void StopCapture();

// Media graphs: what a file holds. Unscripted files that exist render with
// sound and last ten seconds.
struct MediaScript {
  bool renderable = true;
  bool hasAudio = true;
  LONGLONG duration = 10 * 10000000LL;
  // When not 0, the media event reports the end (EC_COMPLETE) at this poll
  // of WaitForCompletion, whatever the position; else at the stop position.
  int completeOnPoll = 0;
};
void ScriptMedia(std::string_view fileName, const MediaScript& script);
// Runs at the start of every render, before the graph reads the file, with the
// file's name: a test changes the file there as another program could between
// a check of the file and its play. Reset clears it.
void OnRender(std::function<void(const std::string& file)> hook);
// How many of a rendered file's first bytes a graph keeps.
constexpr size_t kHeadBytes = 64;

struct GraphInfo {
  FilterGraph* graph = nullptr;
  std::string file;  // as rendered, code page 1251
  std::string head;  // the first bytes of what the graph read (kHeadBytes at most)
  OAFilterState state = State_Stopped;
  LONGLONG position = 0;
  LONGLONG stop = 0;
  LONG volume = 0;
  int runs = 0;
};
std::vector<GraphInfo> Graphs();
// Puts a graph at its stop position, as at the end of the file.
void FinishGraph(FilterGraph* graph);

}  // namespace plat::nullaudio
