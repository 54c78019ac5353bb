// The scripted media graph of the null backend: renders files that exist,
// plays them at the platform clock, and knows of each file only what a test
// scripted (nullaudio::ScriptMedia).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "platform/audio/null/null_audio.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace plat {

namespace {

// Keyed by the lower-case code page 1251 name, so a script matches its file whatever the case of
// the letters. Being a static inside a function, the map is built on first use and can be reached
// from other files' start-up code.
std::map<std::string, nullaudio::MediaScript>& Scripts() {
  static std::map<std::string, nullaudio::MediaScript> scripts;
  return scripts;
}

std::function<void(const std::string&)>& RenderHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::string Narrow(const std::u16string& wide) {
  std::string name;
  for (char16_t c : wide) name += static_cast<char>(UnicodeToCp1251(c));
  return name;
}

class NullGraph;
// Raw pointers that own nothing: the constructor adds a graph and the destructor takes it out, so
// Graphs and FinishGraph meet no deleted graph.
std::vector<NullGraph*>& LiveGraphs() {
  static std::vector<NullGraph*> graphs;
  return graphs;
}

class NullGraph final : public FilterGraph {
 public:
  NullGraph() { LiveGraphs().push_back(this); }
  ~NullGraph() override {
    auto& g = LiveGraphs();
    g.erase(std::remove(g.begin(), g.end(), this), g.end());
  }

  HRESULT QueryInterface(MediaInterface which, FilterGraph** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const nullaudio::Faults& f = nullaudio::GetFaults();
    if ((which == MediaInterface::MediaControl && f.noMediaControl) ||
        (which == MediaInterface::MediaSeeking && f.noMediaSeeking) ||
        (which == MediaInterface::BasicAudio && f.noBasicAudio)) {
      return E_NOINTERFACE;
    }
    return FilterGraph::QueryInterface(which, out);
  }

  HRESULT RenderFile(const std::u16string& file) override {
    const std::string name = Narrow(file);
    // The hook runs before the existence check, so a file that it creates, replaces or deletes is
    // seen in its new state.
    if (RenderHook()) RenderHook()(name);
    if (!FileExists(name)) return VFW_E_NOT_FOUND;
    FILE* f = OpenFile(name, "rb");
    if (!f) return VFW_E_NOT_FOUND;
    const HRESULT hr = Render(name, fileno(f));
    std::fclose(f);
    return hr;
  }

  // Reads the contents from the caller's descriptor and uses the name just for the hook and the
  // script. The descriptor is not closed here, and only a regular file is accepted.
  HRESULT RenderOpenedFile(const std::u16string& file, int fd) override {
    const std::string name = Narrow(file);
    if (RenderHook()) RenderHook()(name);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return VFW_E_NOT_FOUND;
    return Render(name, fd);
  }

  // Knows the file by its name's script, and keeps the first bytes of what
  // the open file holds.
  HRESULT Render(const std::string& name, int fd) {
    char head[nullaudio::kHeadBytes];
    // pread leaves the descriptor's file offset alone, so a caller that goes on reading from it is
    // not disturbed.
    const ssize_t n = pread(fd, head, sizeof head, 0);
    nullaudio::MediaScript script;
    auto it = Scripts().find(LowerCp1251(name));
    if (it != Scripts().end()) script = it->second;
    // Refused before any field changes, so a graph that rendered a file earlier keeps it.
    if (!script.renderable) return VFW_E_UNSUPPORTED_STREAM;
    file_ = name;
    head_.assign(head, n > 0 ? size_t(n) : 0);
    script_ = script;
    rendered_ = true;
    stop_ = script.duration;
    return S_OK;
  }

  HRESULT Run() override {
    if (!rendered_) return S_FALSE;
    // Settles the clock under the old state first. For a graph paused at 1000 ms and run at 5000
    // ms, this sets last_ to 5000, and the 4 seconds between do not move the position.
    Advance();
    // Counts starts, not calls: Run on a running graph adds nothing.
    if (state_ != State_Running) ++runs_;
    state_ = State_Running;
    return S_OK;
  }
  HRESULT Pause() override {
    Advance();
    state_ = State_Paused;
    return S_OK;
  }
  // Keeps the position, so a caller that wants to play from the start must seek there.
  HRESULT Stop() override {
    Advance();
    state_ = State_Stopped;
    return S_OK;
  }
  HRESULT GetState(DWORD, OAFilterState* state) override {
    if (!state) return E_POINTER;
    Advance();
    *state = state_;
    return S_OK;
  }

  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    Advance();
    if (current && (currentFlags & 0x3) == AM_SEEKING_AbsolutePositioning) position_ = *current;
    if (current && (currentFlags & 0x3) == AM_SEEKING_RelativePositioning) position_ += *current;
    if (stop && (stopFlags & 0x3) == AM_SEEKING_AbsolutePositioning) stop_ = *stop;
    // Comes after the stop is set, so a lowered stop pulls the position back: position 50000000
    // with a new stop of 30000000 becomes 30000000.
    position_ = std::clamp<LONGLONG>(position_, 0, stop_);
    return S_OK;
  }
  HRESULT GetCurrentPosition(LONGLONG* position) override {
    if (!position) return E_POINTER;
    Advance();
    *position = position_;
    return S_OK;
  }
  HRESULT GetStopPosition(LONGLONG* position) override {
    if (!position) return E_POINTER;
    *position = stop_;
    return S_OK;
  }

  HRESULT get_Volume(LONG* volume) override {
    if (!volume) return E_POINTER;
    if (!rendered_ || !script_.hasAudio) return E_NOTIMPL;
    *volume = volume_;
    return S_OK;
  }
  HRESULT put_Volume(LONG volume) override {
    if (!rendered_ || !script_.hasAudio) return E_NOTIMPL;
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    volume_ = volume;
    return S_OK;
  }

  HRESULT WaitForCompletion(LONG timeoutMs, LONG* eventCode) override {
    if (!rendered_ || script_.completeOnPoll == 0) return FilterGraph::WaitForCompletion(timeoutMs, eventCode);
    if (!eventCode) return E_POINTER;
    // With completeOnPoll at 3, the first two polls give E_ABORT at once, without waiting for the
    // timeout, and the third and later ones report the end.
    if (++polls_ < script_.completeOnPoll) return E_ABORT;
    *eventCode = EC_COMPLETE;
    return S_OK;
  }

  nullaudio::GraphInfo Info() {
    Advance();
    nullaudio::GraphInfo info;
    info.graph = this;
    info.file = file_;
    info.head = head_;
    info.state = state_;
    info.position = position_;
    info.stop = stop_;
    info.volume = volume_;
    info.runs = runs_;
    return info;
  }
  // Moves the position but not the state: a running graph still reports running at its stop.
  void Finish() {
    Advance();
    position_ = stop_;
  }

 private:
  // Moves the position on by the clock time since the last look while running.
  void Advance() {
    const uint32_t now = TimeGetTime();
    if (state_ == State_Running) {
      // Unsigned subtraction stays right when the 32-bit millisecond clock wraps. A difference of
      // 0x80000000 or more means that the clock went back, and the position then stays. Otherwise
      // milliseconds become 100 ns units, so 250 ms adds 2500000, and the stop position is the
      // limit.
      const uint32_t elapsed = now - last_;
      if (elapsed < 0x80000000u) position_ = std::min<LONGLONG>(stop_, position_ + LONGLONG{elapsed} * 10000);
    }
    // Updated in every state, so time spent paused or stopped is not counted later.
    last_ = now;
  }

  std::string file_;
  std::string head_;
  nullaudio::MediaScript script_;
  bool rendered_ = false;
  OAFilterState state_ = State_Stopped;
  LONGLONG position_ = 0;
  LONGLONG stop_ = 0;
  LONG volume_ = 0;
  int runs_ = 0;
  int polls_ = 0;
  uint32_t last_ = TimeGetTime();
};

}  // namespace

FilterGraph* MakeNullGraph() {
  if (nullaudio::GetFaults().noGraph) return nullptr;
  return new NullGraph;
}

namespace nullaudio {

// Graphs already rendered hold their own copy of the script and are not changed.
void ResetMediaScripts() {
  Scripts().clear();
  RenderHook() = nullptr;
}

void OnRender(std::function<void(const std::string& file)> hook) { RenderHook() = std::move(hook); }

void ScriptMedia(std::string_view fileName, const MediaScript& script) {
  Scripts()[LowerCp1251(fileName)] = script;
}

std::vector<GraphInfo> Graphs() {
  std::vector<GraphInfo> out;
  for (NullGraph* g : LiveGraphs()) out.push_back(g->Info());
  return out;
}

// Compares addresses and does not look into the argument, so a null or unknown pointer does
// nothing.
void FinishGraph(FilterGraph* graph) {
  for (NullGraph* g : LiveGraphs()) {
    if (g == graph) g->Finish();
  }
}

}  // namespace nullaudio

}  // namespace plat
