// Keys typed while the machine is busy: the editor on the demo map in a real
// SDL window under a virtual X server, its keys typed through the X server's
// test extension in bursts, each key 0 to 12 ms after the one before, while
// busy loops share the program's core. The program is kept to one core and
// the busy loops to that same core (the rest of a test run on the machine
// goes on at its pace); each burst is typed while the program is inside a
// step of the script, so that it reads the whole burst at once, as a busy
// program reads what was typed while it could not. One run of the editor per
// case:
// - each edition, the Map property dialog: in each of its size and wind
//   boxes End, BackSpace and a digit (the last digit replaced), then Ctrl+A
//   and two digits (the box's text replaced); every box of the dialog keeps
//   what was typed into it and nothing else;
// - the quest editor's property window: in each of its flagman trigger and
//   item boxes, clicked into, Ctrl+A and then "abc" (digits in the number
//   boxes) leave just that text, the caret after it;
// - each edition, the control panel's favourite slots: a double click with
//   the X server's button, 50 to 250 ms between its clicks while the
//   program goes on reading and drawing, stores the type current before it
//   in an empty slot and in a set one: the slot shows the type's list name
//   and the settings store keeps its number under "CustomVid" and the
//   slot's number.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/registry.h"
#include "engine/render/graph.h"
#include "engine/world/vid.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/script_steps.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/x_pointer.h"

namespace {

namespace hl = plat::headless;

constexpr int kLeft = 1;
// The Map property dialog's size and wind boxes.
const int kMapPropertyBoxes[] = {1008, 1009, 1010, 1011};
// The quest property window's flagman trigger boxes (digits only) and its
// item boxes.
const int kQuestNumberBoxes[] = {666, 667, 668, 669};
const int kQuestTextBoxes[] = {680, 681, 682, 927};
// The property window's caption for the demo's quest 1_1_0, in code page
// 1251: "Редактирование квеста 1_0".
const char* const kPropCaption =
    "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5 \xEA\xE2\xE5\xF1\xF2\xE0 1_0";
// The gaps between the keys of a burst, one burst after the other.
const int kGapsMs[] = {0, 4, 8, 12};
// How many busy loops share the program's core: a load of five on it, as a
// load average of 40 gives each of 8 cores.
constexpr int kBusyLoops = 4;

// ---- Busy loops on the program's core ----

// Keeps the program (the calling thread and every thread it starts from
// then on) to the core it runs on, and runs busy loops on that same core
// while asked to.
class BUSY_CORE {
 public:
  BUSY_CORE() = default;
  BUSY_CORE(const BUSY_CORE&) = delete;
  BUSY_CORE& operator=(const BUSY_CORE&) = delete;
  ~BUSY_CORE() {
    Stop();
    if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
  }

  bool Pin() {
    if (sched_getaffinity(0, sizeof before_, &before_) != 0) return false;
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &before_)) return false;
    CPU_ZERO(&core_);
    CPU_SET(cpu, &core_);
    if (sched_setaffinity(0, sizeof core_, &core_) != 0) return false;
    pinned_ = true;
    return true;
  }

  void Start(int loops) {
    stop_ = false;
    for (int i = 0; i < loops; ++i)
      threads_.emplace_back([this] {
        pthread_setaffinity_np(pthread_self(), sizeof core_, &core_);
        while (!stop_.load(std::memory_order_relaxed)) spins_.fetch_add(1, std::memory_order_relaxed);
      });
  }

  void Stop() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  bool Running() const { return !threads_.empty() && spins_.load() > 0; }

 private:
  cpu_set_t before_{};
  cpu_set_t core_{};
  bool pinned_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> spins_{0};
  std::vector<std::thread> threads_;
};

BUSY_CORE* g_busy = nullptr;

// ---- One run of the editor, one step at a time ----

editortest::STEP_SCRIPT& g_script = editortest::TheScript();

MAP_EDIT* Editor() { return editortest::STEP_SCRIPT::Editor(); }
using namespace editortest::steps;

// A key of a burst: pressed and let go, or held (down only) or let go (up
// only), as X names it.
struct KEY {
  std::string name;
  enum { Tap, Down, Up } how = Tap;
};

// The keys typed one after the other, `gapMs` between each and the next,
// while the program waits in this step: it reads them all at once, after
// the step. They are at the program's door when the step ends.
void Burst(const std::vector<KEY>& keys, int gapMs) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    if (keys[i].how != KEY::Up) editortest::PressXKey(keys[i].name.c_str(), true);
    if (keys[i].how != KEY::Down) editortest::PressXKey(keys[i].name.c_str(), false);
  }
  editortest::SyncXServer();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Ctrl+A, then the text's keys (digits and small letters, which X names by
// themselves).
std::vector<KEY> CtrlAThen(const std::string& text) {
  std::vector<KEY> keys = {{"Control_L", KEY::Down}, {"a"}, {"Control_L", KEY::Up}};
  for (char c : text) keys.push_back({std::string(1, c)});
  return keys;
}

std::string Text(HWND control) { return plat::GetWindowTextString(control); }

// The edit boxes of a window and their texts.
std::map<int, std::string> EditTexts(HWND window) {
  std::map<int, std::string> texts;
  for (HWND c = plat::GetWindow(window, GW_CHILD); c; c = plat::GetWindow(c, GW_HWNDNEXT)) {
    std::string kind = plat::GetClassNameString(c);
    for (char& ch : kind) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (kind == "edit" && plat::GetDlgCtrlID(c) > 0) texts[plat::GetDlgCtrlID(c)] = Text(c);
  }
  return texts;
}

// The box shows `*want` with the caret at its end and nothing selected,
// within a few ticks; else the step fails with what it shows.
void Typed(const std::string& what, std::function<HWND()> box, std::shared_ptr<std::string> want) {
  auto ticks = std::make_shared<int>(0);
  Until(what, [box, want, ticks, what] {
    DWORD a = 99, b = 99;
    HWND control = box();
    plat::SendMessage(control, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    const std::string text = Text(control);
    const DWORD end = DWORD(want->size());
    if (text == *want && a == end && b == end) return true;
    if (++*ticks < 20) return false;
    Fail(what + ": \"" + text + "\", selected " + std::to_string(a) + " to " + std::to_string(b) + ", not \"" +
         *want + "\" with the caret at its end");
    return true;
  });
}

// The window's edit boxes show the texts last typed into them, and the
// others what they showed before.
void EveryBoxKept(std::shared_ptr<HWND> window, std::shared_ptr<std::map<int, std::string>> texts) {
  Do("every box keeps what was typed into it", [window, texts] {
    const std::map<int, std::string> now = EditTexts(*window);
    for (const auto& [id, text] : *texts) {
      auto it = now.find(id);
      if (it == now.end() || it->second != text)
        Fail("box " + std::to_string(id) + ": \"" + (it == now.end() ? std::string("(gone)") : it->second) +
             "\", not \"" + text + "\"");
    }
  });
}

void StartBusyLoops() {
  Do("busy loops on the program's core", [] { g_busy->Start(kBusyLoops); });
  Until("the busy loops run", [] { return g_busy->Running(); }, 20);
}

void StopBusyLoops() {
  Do("the busy loops stop", [] { g_busy->Stop(); });
}

// ---- The Map property dialog ----

using editortest::MapPropertyButton;
using editortest::TopDialog;

void MapPropertyBursts() {
  auto dialog = std::make_shared<HWND>(nullptr);
  auto texts = std::make_shared<std::map<int, std::string>>();
  Do("point at the toolbar's Map property", [] {
    const POINT p = MapPropertyButton();
    editortest::MoveXPointer(int(p.x), int(p.y));
  });
  Frames(3);
  Do("click on it", [] {
    editortest::PressXButton(kLeft, true);
    editortest::PressXButton(kLeft, false);
  });
  Until("the Map property dialog", [dialog] { return (*dialog = TopDialog("Map property")) != nullptr; }, 50);
  Frames(3);
  Do("its boxes' texts", [dialog, texts] {
    *texts = EditTexts(*dialog);
    for (int id : kMapPropertyBoxes)
      if (!texts->count(id)) Fail("the dialog has no box " + std::to_string(id));
  });
  StartBusyLoops();
  int burst = 0;
  for (int id : kMapPropertyBoxes) {
    auto box = [dialog, id] { return plat::GetDlgItem(*dialog, id); };
    const std::string name = "box " + std::to_string(id);
    Do("the focus to " + name, [dialog, box] {
      plat::SendMessage(*dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box()), TRUE);
    });
    Until(name + " has the focus", [box] { return plat::GetFocus() == box(); }, 20);
    // Its last digit replaced: End, BackSpace and a digit.
    for (int round = 0; round < 2; ++round, ++burst) {
      const int gap = kGapsMs[burst % std::size(kGapsMs)];
      const std::string digit(1, char('1' + burst % 9));
      auto want = std::make_shared<std::string>();
      Do("End, BackSpace, " + digit + " " + std::to_string(gap) + " ms apart in " + name,
         [box, digit, gap, want, texts, id] {
           const std::string before = Text(box());
           *want = before.empty() ? digit : before.substr(0, before.size() - 1) + digit;
           (*texts)[id] = *want;
           Burst({{"End"}, {"BackSpace"}, {digit}}, gap);
         });
      Typed(name + " after End, BackSpace, " + digit, box, want);
    }
    // Its whole text replaced: Ctrl+A and two digits.
    {
      const int gap = kGapsMs[burst++ % std::size(kGapsMs)];
      const std::string digits = std::to_string(10 + (burst * 7) % 90);
      auto want = std::make_shared<std::string>(digits);
      Do("Ctrl+A, " + digits + " " + std::to_string(gap) + " ms apart in " + name, [digits, gap, texts, id] {
        (*texts)[id] = digits;
        Burst(CtrlAThen(digits), gap);
      });
      Typed(name + " after Ctrl+A, " + digits, box, want);
    }
  }
  StopBusyLoops();
  EveryBoxKept(dialog, texts);
  Do("Escape", [] {
    editortest::PressXKey("Escape", true);
    editortest::PressXKey("Escape", false);
  });
  Until("Escape closed the dialog", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
}

// ---- The quest editor's property window ----

void QuestPropertyBursts() {
  auto quest = std::make_shared<HWND>(nullptr);
  auto prop = std::make_shared<HWND>(nullptr);
  auto texts = std::make_shared<std::map<int, std::string>>();
  Do("the quest editor", [] { plat::PostMessage(Editor()->GetWindow(), WM_COMMAND, CMD_QUEST_EDITOR, 0); });
  QuestEditorShown(quest);
  DoubleClickTheFirstQuest(quest);
  Until("the property window", [prop] {
    *prop = plat::FindWindow(nullptr, kPropCaption);
    return *prop && plat::IsWindowVisible(*prop);
  }, 50);
  Frames(3);
  Do("its boxes' texts", [prop, texts] {
    *texts = EditTexts(*prop);
    for (const int* ids : {kQuestNumberBoxes, kQuestTextBoxes})
      for (int i = 0; i < 4; ++i)
        if (!texts->count(ids[i])) Fail("the property window has no box " + std::to_string(ids[i]));
  });
  StartBusyLoops();
  int burst = 0;
  for (const int* ids : {kQuestNumberBoxes, kQuestTextBoxes}) {
    const bool digits = ids == kQuestNumberBoxes;
    for (int i = 0; i < 4; ++i, ++burst) {
      const int id = ids[i];
      auto box = [prop, id] { return plat::GetDlgItem(*prop, id); };
      const std::string name = "box " + std::to_string(id);
      const int gap = kGapsMs[burst % std::size(kGapsMs)];
      const std::string typed = digits ? std::to_string(100 + burst * 37) : "abc";
      auto want = std::make_shared<std::string>(typed);
      // Every other box is typed into at once after the click, in the same
      // burst: the keys go where the click put the focus.
      const bool atOnce = i % 2 == 1;
      if (!atOnce) {
        Do("click into " + name, [box] { editortest::ClickAt(editortest::CentreOf(box())); });
        Until(name + " has the focus", [box] { return plat::GetFocus() == box(); }, 30);
      }
      Do(std::string(atOnce ? "a click into " + name + " and at once " : "") + "Ctrl+A, " + typed + " " +
             std::to_string(gap) + " ms apart in " + name,
         [box, atOnce, typed, gap, texts, id] {
           (*texts)[id] = typed;
           if (atOnce) editortest::ClickAt(editortest::CentreOf(box()));
           Burst(CtrlAThen(typed), gap);
         });
      Typed(name + " after Ctrl+A, " + typed, box, want);
    }
  }
  StopBusyLoops();
  EveryBoxKept(prop, texts);
  Do("the property window's Cancel", [prop] { editortest::ClickAt(editortest::CentreOf(plat::GetDlgItem(*prop, 903))); });
  Until("the property window hidden", [prop] { return !plat::IsWindowVisible(*prop); }, 30);
  Do("the quest editor's Cancel", [quest] { editortest::ClickAt(editortest::CentreOf(plat::GetDlgItem(*quest, 667))); });
  Until("the quest editor gone", [quest] { return !plat::IsWindowVisible(*quest) && !GlobalGraph->IsGDIMode(); }, 30);
}

// ---- The control panel's favourite slots, double-clicked ----

// The demo's oak and railway, and the panel's first slot.
constexpr int kOak = 26;
constexpr int kRailway = 32;
constexpr int kFirstSlot = 1092;
// The gaps between the two clicks of a double click, one slot each.
const int kDoubleClickGapsMs[] = {50, 150, 250};

// A double click of the X server's left button where the pointer is, `gapMs`
// between its clicks, made by a thread of its own while the program goes
// on (it reads the first click before the second comes, as a busy program
// does); the step ends when both clicks are made.
void DoubleClickAside(const std::string& what, int gapMs) {
  auto made = std::make_shared<std::atomic<bool>>(false);
  auto hand = std::make_shared<std::thread>();
  Do(what, [made, hand, gapMs] {
    *hand = std::thread([made, gapMs] {
      for (int click = 0; click < 2; ++click) {
        if (click > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        editortest::PressXButton(kLeft, true);
        editortest::PressXButton(kLeft, false);
        editortest::SyncXServer();
      }
      *made = true;
    });
  });
  Until(what + " made", [made, hand] {
    if (!*made) return false;
    hand->join();
    return true;
  }, 30);
}

void FavouriteSlotsByDoubleClicks() {
  auto panel = std::make_shared<HWND>(nullptr);
  // The control panel's key, a character accelerator.
  Do("`", [] {
    editortest::PressXKey("grave", true);
    editortest::PressXKey("grave", false);
  });
  Until("the control panel", [panel] {
    *panel = Editor()->GetControlPanel();
    return *panel && plat::IsWindowVisible(*panel);
  }, 30);
  Frames(3);
  StartBusyLoops();
  // Each slot empty at first, then set.
  for (int type : {kOak, kRailway}) {
    for (size_t i = 0; i < std::size(kDoubleClickGapsMs); ++i) {
      const int slot = int(i), gap = kDoubleClickGapsMs[i];
      const std::string name = "slot " + std::to_string(slot) + " (" + std::to_string(gap) + " ms)";
      auto button = [panel, slot] { return plat::GetDlgItem(*panel, kFirstSlot + slot); };
      Do("type " + std::to_string(type) + " current for " + name, [type] {
        VID* vid = Editor()->GetVid(type);
        Editor()->SetCurrentVid(vid, int(vid->SpriteType));
      });
      Do("point at " + name, [button] {
        RECT r{};
        plat::GetWindowRect(button(), &r);
        editortest::MoveXPointer(int(r.left + r.right) / 2, int(r.top + r.bottom) / 2);
      });
      Frames(3);
      DoubleClickAside("a double click on " + name, gap);
      Until(name + " holds type " + std::to_string(type), [button, type, slot] {
        STRING listName;
        Editor()->GetVid(type)->GetListName(listName);
        const std::string setting = "CustomVid" + std::to_string(slot);
        return plat::GetWindowTextString(button()) == listName.c_str() && SettingsRegistry &&
               SettingsRegistry->GetInt(setting.c_str(), -1) == type;
      }, 50);
    }
  }
  StopBusyLoops();
}

// ---- The script ----

void StartScript() {
  g_script = editortest::STEP_SCRIPT();
  g_script.StartOnTheDemoMap();
}

void CloseEditor() { g_script.CloseTheEditor(); }

class KeysUnderLoad : public editortest::UnderXPointer<> {
 protected:
  void SetUp() override {
    editortest::UnderXPointer<>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(busy_.Pin()) << "the program kept to its core";
    g_busy = &busy_;
  }
  void TearDown() override {
    busy_.Stop();
    g_busy = nullptr;
    editortest::UnderXPointer<>::TearDown();
  }

  void Run(Edition edition) {
    EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, edition, Tick), 0);
    EXPECT_TRUE(g_script.Done()) << "the script stopped at: " << g_script.Stopped();
    for (const std::string& f : g_script.failures) ADD_FAILURE() << f;
  }

  BUSY_CORE busy_;
};

TEST_F(KeysUnderLoad, MapPropertyBoxesFirstEdition) {
  StartScript();
  MapPropertyBursts();
  CloseEditor();
  Run(Edition::First);
}

TEST_F(KeysUnderLoad, MapPropertyBoxesLaterEdition) {
  StartScript();
  MapPropertyBursts();
  CloseEditor();
  Run(Edition::Later);
}

TEST_F(KeysUnderLoad, FavouriteSlotsFirstEdition) {
  StartScript();
  FavouriteSlotsByDoubleClicks();
  CloseEditor();
  Run(Edition::First);
}

TEST_F(KeysUnderLoad, FavouriteSlotsLaterEdition) {
  StartScript();
  FavouriteSlotsByDoubleClicks();
  CloseEditor();
  Run(Edition::Later);
}

TEST_F(KeysUnderLoad, QuestPropertyBoxes) {
  StartScript();
  QuestPropertyBursts();
  CloseEditor();
  Run(Edition::First);
}

}  // namespace
