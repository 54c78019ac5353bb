// qInputMap: the key bindings. For each of the 32 game actions up to four
// bindings {event, key} turn a key, a mouse button, the wheel or a joystick
// button into that action; the input record asks which actions an event
// selects. The bindings are read from and written to "input.cfg", and a
// script can let the player bind an action's slot to the next key pressed.
// The table and the key wait are one for the whole program; the one global
// InputMap holds the result list of the last lookup.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"

constexpr int MAX_MAPPNG_CNT = 4;
constexpr int INPUT_ACTION_COUNT = 32;
// No action, no event.
constexpr int IA_NONE = 0xFFFF;
constexpr int IM_NONE = 0xFFFF;

// Input codes of the input record that the bindings name.
enum : int {
  IA_MOVE_UP = 1,
  IA_MOVE_DOWN = 2,
  IA_MOVE_LEFT = 3,
  IA_MOVE_RIGHT = 4,
  IA_ATTACK_COORD = 5,
  IA_MOVE_TO_COORD = 6,
  IA_WPN_PREV = 7,
  IA_WPN_NEXT = 8,
  IA_WPN_0 = 9,
  IA_FLASH = 15,
  IA_CAR_ESCAPE = 16,
  IA_RELOAD_WPN = 17,
  IA_SHOW_INVENTORY = 18,
  IA_SHOW_CHARSCREEN = 19,
  IA_SHOW_STATEBAR = 20,
  IA_SCREENSHOT = 21,
  IA_SHOW_DEBUG_CONSOLE = 22,
  IA_SKIP_DIALOG = 23,
  IA_BOSS = 24,
  IA_ANY_KEY = 25,
  IA_SHOW_LOG = 26,
  IM_ALT = 32,
  IM_CTRL = 33,
  IM_SHIFT = 34,
  IM_LBUTTONDOWN = 35,
  IM_MBUTTONDOWN = 36,
  IM_RBUTTONDOWN = 37,
  IM_JOYBUTTON00 = 38,
  IM_JOYBUTTON15 = 53,
  IM_SPACE = 54,
  IM_LBUTTONUP = 55,
  IM_LBUTTONCLICK = 56,
  IM_LBUTTONDBLCLICK = 57,
  IM_MBUTTONUP = 58,
  IM_MBUTTONCLICK = 59,
  IM_RBUTTONUP = 60,
  IM_RBUTTONCLICK = 61,
  IM_MOUSEWHEELUP = 62,
  IM_MOUSEWHEELDOWN = 63,
  IM_MOUSE_MAP_X = 64,
  IM_MOUSE_MAP_Y = 65,
  IM_MOUSE_X = 66,
  IM_MOUSE_Y = 67,
  IM_JOY_X = 68,
  IM_JOY_Y = 69,
  IM_JOY_RZ = 70,
  IM_JOY_SLIDER = 71,
  IM_KEYDOWN = 72,
  IA_MOUSEWHEEL = 73,
};

// One binding: an input code and, for IM_KEYDOWN, the virtual key.
struct INPUT_MAPPING {
  int32_t event = IM_NONE;
  int32_t key = 0;

  bool IsEmpty() const { return event == IM_NONE || (event == IM_KEYDOWN && key == 0); }
  bool operator==(const INPUT_MAPPING& o) const { return event == o.event && key == o.key; }
};

// The name tables of "input.cfg".
struct INPUT_ACTION_NAME {
  int number;
  int held;  // the action keeps its bit from frame to frame
  const char* name;
};
struct INPUT_CODE_NAME {
  int code;
  const char* name;
};
extern const INPUT_ACTION_NAME InputActionNames[27];
extern const INPUT_CODE_NAME InputEventNames[34];
extern const INPUT_CODE_NAME InputKeyNames[31];

class qInputMap {
 public:
  qInputMap() = default;
  virtual ~qInputMap() = default;
  qInputMap(const qInputMap&) = delete;
  qInputMap& operator=(const qInputMap&) = delete;

  // Adds a binding to the action's first empty slot, unless it is empty or
  // the action already has it. False when nothing was added; an action
  // outside 0 to 31, or one whose four slots are taken, is refused with a
  // logged line.
  bool AddMapping(int action, int event, int key);
  // Every action with a binding equal to (event, key), in action and slot
  // order; IA_NONE after the last.
  int FindFirstAction(int event, int key);
  int FindNextAction();

  // The next key or button pressed goes to binding `slot` of `action`. An
  // action outside 0 to 31 or a slot outside 0 to 3 is refused with a logged
  // line and starts no wait.
  void SetKeyWait(int action, int slot);
  bool IsWaitingForKey() const;
  // Escape ends the wait and binds nothing; any other press takes the slot,
  // after its binding has left every action that may not share it.
  void AssignWaitingKey(int event, int key);

  static bool CanShare(int a, int b);
  void ClearConflicts(const INPUT_MAPPING& binding, int action);

  // "input.cfg": false when the file cannot be opened (the table then stays
  // as it was). Lines that name no known action or event, or have no key,
  // are skipped with a logged line.
  bool Load(const STRING& fileName);
  bool Save(const STRING& fileName);

  // Called by the input record's update and reset.
  void Update() {}
  void Reset() {}

  // A binding of the table (an empty one outside it).
  static INPUT_MAPPING GetMapping(int action, int slot);
  // Empties every binding and ends a key wait.
  static void Clear();

 private:
  static INPUT_MAPPING table_[INPUT_ACTION_COUNT][MAX_MAPPNG_CNT];
  static int keyWaitAction_;
  static int m_iKeyWaitNum;

  // Every slot may match once.
  int results_[INPUT_ACTION_COUNT * MAX_MAPPNG_CNT + 1] = {IA_NONE};
  int readPos_ = 0;
};

extern qInputMap InputMap;

// The text "input.cfg" writes for a key, and the key a text names (false for
// an empty text).
STRING KeyToText(int key);
bool KeyFromText(const char* text, int* key);
