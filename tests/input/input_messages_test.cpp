// The input record from window messages, sent through the headless window
// layer as a user's keys and mouse would: the codes each message sets, their
// lifetimes, the pointer from the hit test, and the record's 39 bytes.
#include <cstring>
#include <functional>
#include <string>

#include "platform/win/cursor.h"
#include "tests/input/input_fixture.h"

namespace inputtest {
namespace {

namespace hl = plat::headless;

// A stream over bytes in memory.
class MemoryStream : public STREAM {
 public:
  std::string bytes;
  size_t at = 0;
  // Returns the number of bytes it could not deliver, so 0 is a full read: asking for 8 with 3
  // left copies 3 and returns 5. The position moves by what was copied and so stays within the
  // bytes.
  int Read(void* buffer, int length) override {
    const int n = int(std::min<size_t>(size_t(length), bytes.size() - at));
    std::memcpy(buffer, bytes.data() + at, size_t(n));
    at += size_t(n);
    return length - n;
  }
  int Write(const void* buffer, int length) override {
    bytes.append(static_cast<const char*>(buffer), size_t(length));
    return 0;
  }
};

using InputMessages = InputTest;

TEST_F(InputMessages, EachMessageSetsItsCodesKeyValueAndWheelSteps) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    std::vector<int> set;
    std::vector<int> clear;
    // The expected key value. A key message gives the key code shifted up by 8 bits, 116 << 8 =
    // 0x7400 for F5; a character message then replaces it, so pressing A ends at 'a'. Alt leaves
    // 0.
    int key;
    // Whole wheel steps of 120, cut towards zero: 240 gives 2, -360 gives -3, and -60 gives 0 with
    // neither wheel code set.
    int wheel;
  };
  const int F5 = 116;
  // The double click row expects the button-up code as well, because the first click's release
  // comes before the second press.
  const Case cases[] = {
      {"key down", [&](HWND) { hl::KeyDown(F5); }, {IA_ANY_KEY}, {IM_SHIFT, IM_SPACE}, F5 << 8, 0},
      {"character after key", [](HWND) { hl::PressKey('A'); }, {IA_ANY_KEY}, {}, 'a', 0},
      {"typed character only", [](HWND) { hl::TypeChars("\xC0"); }, {}, {IA_ANY_KEY}, 0xC0, 0},
      {"shift", [](HWND) { hl::KeyDown(VK_SHIFT); }, {IM_SHIFT}, {IA_ANY_KEY}, VK_SHIFT << 8, 0},
      {"control", [](HWND) { hl::KeyDown(VK_CONTROL); }, {IM_CTRL}, {IA_ANY_KEY}, VK_CONTROL << 8, 0},
      {"alt", [](HWND) { hl::KeyDown(VK_MENU); }, {IM_ALT}, {IA_ANY_KEY}, 0, 0},
      {"space", [](HWND) { hl::KeyDown(VK_SPACE); }, {IM_SPACE, IA_ANY_KEY}, {}, ' ', 0},
      {"print screen up", [](HWND) { hl::KeyUp(VK_SNAPSHOT); }, {IA_SCREENSHOT}, {IA_ANY_KEY}, 0, 0},
      {"left down", [](HWND w) { hl::MouseDown(w, 5, 5); }, {IM_LBUTTONCLICK, IM_LBUTTONDOWN, IA_ANY_KEY},
       {IM_LBUTTONDBLCLICK, IM_LBUTTONUP}, 0, 0},
      {"left double click", [](HWND w) { hl::MouseDoubleClick(w, 5, 5); },
       {IM_LBUTTONDBLCLICK, IM_LBUTTONCLICK, IM_LBUTTONDOWN, IM_LBUTTONUP, IA_ANY_KEY}, {}, 0, 0},
      {"left up", [](HWND w) { hl::MouseUp(w, 5, 5); }, {IM_LBUTTONUP}, {IM_LBUTTONCLICK, IA_ANY_KEY}, 0, 0},
      {"right down", [](HWND w) { hl::MouseDown(w, 5, 5, hl::Button::Right); },
       {IM_RBUTTONCLICK, IM_RBUTTONDOWN, IA_ANY_KEY}, {}, 0, 0},
      {"right up", [](HWND w) { hl::MouseUp(w, 5, 5, hl::Button::Right); }, {IM_RBUTTONUP}, {IA_ANY_KEY}, 0, 0},
      {"middle down", [](HWND w) { hl::MouseDown(w, 5, 5, hl::Button::Middle); }, {IM_MBUTTONCLICK, IM_MBUTTONDOWN},
       {IA_ANY_KEY}, 0, 0},
      {"middle up", [](HWND w) { hl::MouseUp(w, 5, 5, hl::Button::Middle); }, {IM_MBUTTONUP}, {IA_ANY_KEY}, 0, 0},
      {"wheel 240", [](HWND w) { hl::MouseWheel(w, 240); }, {IM_MOUSEWHEELUP}, {IM_MOUSEWHEELDOWN}, 0, 2},
      {"wheel -60", [](HWND w) { hl::MouseWheel(w, -60); }, {}, {IM_MOUSEWHEELUP, IM_MOUSEWHEELDOWN}, 0, 0},
      {"wheel -360", [](HWND w) { hl::MouseWheel(w, -360); }, {IM_MOUSEWHEELDOWN}, {IM_MOUSEWHEELUP}, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    input_.Reset();
    c.act(window_);
    Pump();
    for (int code : c.set) EXPECT_NE(input_.Get(code), 0) << "code " << code;
    for (int code : c.clear) EXPECT_EQ(input_.Get(code), 0) << "code " << code;
    EXPECT_EQ(input_.Get(IM_KEYDOWN), c.key);
    EXPECT_EQ(input_.Get(IA_MOUSEWHEEL), c.wheel);
    // Let go of what the case held, between cases.
    hl::KeyUp(VK_SHIFT);
    hl::KeyUp(VK_CONTROL);
    hl::KeyUp(VK_MENU);
    hl::KeyUp(VK_SPACE);
    hl::KeyUp(F5);
    // The releases must reach the record before the update, because a key still held keeps its
    // codes through it. The loop below reads codes 7 to 31 and then jumps to 55 to 63.
    Pump();
    input_.Update();
    // The one-frame codes and values are gone after the update.
    for (int code = 7; code < 64; code = code == 31 ? 55 : code + 1) EXPECT_EQ(input_.Get(code), 0) << code;
    EXPECT_EQ(input_.Get(IM_KEYDOWN), 0);
    EXPECT_EQ(input_.Get(IA_MOUSEWHEEL), 0);
  }
}

TEST_F(InputMessages, KeyTappedBetweenUpdatesIsSeenForExactlyOneFrame) {
  InputMap.AddMapping(IA_MOVE_UP, IM_KEYDOWN, VK_UP);
  InputMap.AddMapping(IA_FLASH, IM_LBUTTONDOWN, 0);
  // Press and release both arrive before anything reads the record. If the release cleared the
  // codes at once the tap would be lost, so they stay until the next Update.
  hl::PressKey(VK_UP);
  hl::MouseClick(window_, 10, 10);
  Pump();
  EXPECT_NE(input_.Get(IA_MOVE_UP), 0);
  EXPECT_NE(input_.Get(IM_LBUTTONDOWN), 0);
  EXPECT_NE(input_.Get(IA_FLASH), 0);
  input_.Update();
  EXPECT_EQ(input_.Get(IA_MOVE_UP), 0);
  EXPECT_EQ(input_.Get(IM_LBUTTONDOWN), 0);
  EXPECT_EQ(input_.Get(IA_FLASH), 0);

  // Held, it stays from frame to frame, and goes the frame after its release.
  hl::KeyDown(VK_UP);
  Pump();
  input_.Update();
  input_.Update();
  EXPECT_NE(input_.Get(IA_MOVE_UP), 0);
  hl::KeyUp(VK_UP);
  Pump();
  EXPECT_NE(input_.Get(IA_MOVE_UP), 0);
  input_.Update();
  EXPECT_EQ(input_.Get(IA_MOVE_UP), 0);
}

TEST_F(InputMessages, ModifiersAndSpaceAreReleasedAtOnce) {
  InputMap.AddMapping(IA_SHOW_LOG, IM_SHIFT, 0);
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_SPACE}) {
    const int code = vk == VK_SHIFT ? IM_SHIFT : vk == VK_CONTROL ? IM_CTRL : vk == VK_MENU ? IM_ALT : IM_SPACE;
    hl::KeyDown(vk);
    Pump();
    input_.Update();
    EXPECT_NE(input_.Get(code), 0) << vk;
    // Unlike other keys, these four go with the release message itself: no Update stands between
    // it and the check.
    hl::KeyUp(vk);
    Pump();
    EXPECT_EQ(input_.Get(code), 0) << vk;
  }
  // The bound action went with Shift.
  EXPECT_EQ(input_.Get(IA_SHOW_LOG), 0);
}

TEST_F(InputMessages, LeavingTheProgramOrOpeningAMenuLetsGoOfTheModifiers) {
  for (UINT message : {WM_ACTIVATEAPP, WM_INITMENU}) {
    hl::KeyDown(VK_SHIFT);
    hl::KeyDown(VK_CONTROL);
    Pump();
    ASSERT_NE(input_.Get(IM_SHIFT), 0);
    // SendMessage runs the window procedure directly, so no Pump is needed. The zero word
    // parameter means leaving for WM_ACTIVATEAPP. The key value is dropped along with the
    // modifiers.
    plat::SendMessage(window_, message, 0, 0);
    EXPECT_EQ(input_.Get(IM_SHIFT), 0);
    EXPECT_EQ(input_.Get(IM_CTRL), 0);
    EXPECT_EQ(input_.Get(IM_KEYDOWN), 0);
    hl::KeyUp(VK_SHIFT);
    hl::KeyUp(VK_CONTROL);
    Pump();
  }
  // Coming back changes nothing.
  hl::KeyDown(VK_SHIFT);
  Pump();
  plat::SendMessage(window_, WM_ACTIVATEAPP, 1, 0);
  EXPECT_NE(input_.Get(IM_SHIFT), 0);
  hl::KeyUp(VK_SHIFT);
  Pump();
}

TEST_F(InputMessages, ButtonPressedAgainBeforeTheUpdateStaysInTheLaterEdition) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    input_.Reset();
    // Down, up and down again within one frame, so the button is held when Update runs. The first
    // edition still carries out the release seen in between and drops the code; the later one
    // keeps it.
    hl::MouseDown(window_, 5, 5);
    hl::MouseUp(window_, 5, 5);
    hl::MouseDown(window_, 5, 5);
    Pump();
    input_.Update();
    EXPECT_EQ(input_.Get(IM_LBUTTONDOWN) != 0, edition == Edition::Later);
    hl::MouseUp(window_, 5, 5);
    Pump();
    input_.Update();
    EXPECT_EQ(input_.Get(IM_LBUTTONDOWN), 0);
  }
}

TEST_F(InputMessages, CodesOutsideTheTableReadZeroAndChangeNothing) {
  // Two codes are set first, so that a stray write, whether it sets or clears, shows up in the
  // saved bytes.
  input_.Press(IM_LBUTTONDOWN, 0);
  input_.Press(IA_MOVE_LEFT, 0);
  MemoryStream before, after;
  input_.Save(before);
  for (int code : {80, 64, 73, -1, 1000}) input_.Press(code, 5);
  for (int code : {80, -1, 1000}) input_.Release(code, 5);
  input_.Save(after);
  EXPECT_EQ(before.bytes, after.bytes);
  for (int code : {74, 75, 100, -1, -100}) EXPECT_EQ(input_.Get(code), 0) << code;
  // Consume takes a code and the actions bound to it.
  InputMap.AddMapping(IA_FLASH, IM_RBUTTONCLICK, 0);
  input_.Press(IM_RBUTTONCLICK, 0);
  ASSERT_NE(input_.Get(IA_FLASH), 0);
  input_.Consume(IM_RBUTTONCLICK);
  EXPECT_EQ(input_.Get(IM_RBUTTONCLICK), 0);
  EXPECT_EQ(input_.Get(IA_FLASH), 0);
  EXPECT_NE(input_.Get(IM_LBUTTONDOWN), 0);
}

TEST_F(InputMessages, KeyWaitTakesThePressInsteadOfSettingCodes) {
  InputMap.AddMapping(IA_SKIP_DIALOG, IM_KEYDOWN, VK_ESCAPE);
  InputMap.AddMapping(IA_FLASH, IM_KEYDOWN, 'F');
  // Escape ends the wait: nothing bound, and Escape's own action not set.
  InputMap.SetKeyWait(IA_FLASH, 1);
  // Escape is bound to an action here, so a press that slipped past the wait would set
  // IA_SKIP_DIALOG.
  hl::KeyDown(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(InputMap.IsWaitingForKey());
  EXPECT_EQ(input_.Get(IA_SKIP_DIALOG), 0);
  EXPECT_TRUE(qInputMap::GetMapping(IA_FLASH, 1).IsEmpty());
  hl::KeyUp(VK_ESCAPE);
  Pump();
  input_.Update();
  // A mouse button goes into the slot.
  InputMap.SetKeyWait(IA_FLASH, 1);
  input_.Press(IM_MBUTTONDOWN, 0);
  EXPECT_EQ(input_.Get(IM_MBUTTONDOWN), 0);
  EXPECT_FALSE(InputMap.IsWaitingForKey());
  EXPECT_EQ(qInputMap::GetMapping(IA_FLASH, 1), (INPUT_MAPPING{IM_MBUTTONDOWN, 0}));
  // A code the wait does not take is dropped.
  InputMap.SetKeyWait(IA_FLASH, 2);
  // A mouse press sets a click and a down code. The middle button's down code was taken above,
  // while a click leaves the wait open, so G below still lands in slot 2.
  input_.Press(IM_LBUTTONCLICK, 0);
  EXPECT_TRUE(InputMap.IsWaitingForKey());
  EXPECT_EQ(input_.Get(IM_LBUTTONCLICK), 0);
  hl::KeyDown('G');
  Pump();
  EXPECT_EQ(qInputMap::GetMapping(IA_FLASH, 2), (INPUT_MAPPING{IM_KEYDOWN, 'G'}));
  hl::KeyUp('G');
  Pump();
}

TEST_F(InputMessages, HitTestPlacesThePointerInWindowAndMapCoordinates) {
  // The zoom keeps the screen's centre in place: 320 - 320 / 2 = 160 and 240 - 240 / 2 = 120. A
  // window point therefore maps to its half plus that offset plus the origin.
  graph_->SetScale(VECTOR3(2, 2, 1));  // zoom offset (160, 120) on the 640 x 480 screen
  map_.origin = VECTOR2(1000, 2000);
  struct Case {
    int x, y;
    bool inside;
    // Whole numbers, as Get returns them: 599 / 2 + 160 + 1000 = 1459.5 reads 1459. The viewport's
    // far edge is outside, which is why x 600 is clamped to 599 and fails the hit test.
    int mapX, mapY;
  } cases[] = {
      {300, 200, true, 1310, 2220},   // (300 / 2 + 160, 200 / 2 + 120) + origin
      {620, 450, false, 1459, 2319},  // clamped to (599, 399) first
      {0, 0, false, 1170, 2125},      // clamped to (20, 10)
      {20, 10, true, 1170, 2125},
      {599, 399, true, 1459, 2319},
      {600, 100, false, 1459, 2170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    CursorMoves().clear();
    hl::MouseMove(window_, c.x, c.y);
    Pump();
    EXPECT_EQ(LastHitTest(), c.inside);
    // The window position is kept as it came, outside the viewport too; the map position comes
    // from the clamped point.
    EXPECT_EQ(input_.Get(IM_MOUSE_X), c.x);
    EXPECT_EQ(input_.Get(IM_MOUSE_Y), c.y);
    EXPECT_EQ(input_.Get(IM_MOUSE_MAP_X), c.mapX);
    EXPECT_EQ(input_.Get(IM_MOUSE_MAP_Y), c.mapY);
    ASSERT_EQ(CursorMoves().size(), 1u);
    EXPECT_EQ(int(CursorMoves()[0].x), c.mapX);
  }
  // The update follows the camera without moving the cursor sprite.
  CursorMoves().clear();
  // The pointer still rests at (600, 100) from the last case, so with the origin at zero its map x
  // is 599 / 2 + 160 = 459.5, read as 459. The update recomputes it without a mouse message.
  map_.origin = VECTOR2(0, 0);
  input_.Update();
  EXPECT_EQ(input_.Get(IM_MOUSE_MAP_X), 459);
  EXPECT_TRUE(CursorMoves().empty());
  // Without a map the map position stays.
  map_.hasMap = false;
  hl::MouseMove(window_, 300, 200);
  Pump();
  // The window position follows the mouse, while a recomputed map x would have been 310.
  EXPECT_EQ(input_.Get(IM_MOUSE_X), 300);
  EXPECT_EQ(input_.Get(IM_MOUSE_MAP_X), 459);
}

TEST_F(InputMessages, SetCursorClampsToTheScreenAndMovesTheSystemPointer) {
  plat::SendMessage(window_, WM_MOVE, 0, 0);
  struct Case {
    // Clamped to 0 to 639 and 0 to 479, the last pixels of the 640 by 480 screen. A fraction past
    // the last pixel is clamped too, so 639.5 becomes 639.
    VECTOR2 in, out;
  } cases[] = {{VECTOR2(10, 20), VECTOR2(10, 20)},
               {VECTOR2(-5, 700), VECTOR2(0, 479)},
               {VECTOR2(640, -1), VECTOR2(639, 0)},
               {VECTOR2(639.5f, 3.0f), VECTOR2(639, 3)}};
  for (const Case& c : cases) {
    const VECTOR2 got = input_.SetCursor(c.in);
    EXPECT_EQ(got, c.out);
    POINT p;
    ASSERT_TRUE(plat::GetCursorPos(&p));
    EXPECT_EQ(p.x, int(c.out.x) + kLeft);
    EXPECT_EQ(p.y, int(c.out.y) + kTop);
  }
  input_.SetMousePos(VECTOR2(7, 8));
  EXPECT_EQ(input_.GetMousePos(), VECTOR2(7, 8));
  // GetCursorPtr hands out the map position by reference, so the assignment writes into the
  // record, while SetMousePos sets the window position.
  input_.GetCursorPtr() = VECTOR2(70, 80);
  EXPECT_EQ(input_.Get(IM_MOUSE_MAP_Y), 80);
}

// The record as a demo file holds it, made by hand.
const unsigned char kRecord[39] = {
    0,    0,    0,                    // reserved
    0x00, 0x00, 0x48, 0x42,           // map x 50.0
    0x00, 0x00, 0xC8, 0xC2,           // map y -100.0
    0x00, 0x00, 0x20, 0x41,           // window x 10.0
    0x00, 0x80, 0x89, 0x43,           // window y 275.0
    0xE8, 0x03,                       // joystick x 1000
    0x18, 0xFC,                       // joystick y -1000
    0x65, 0x00,                       // z rotation 101
    0x9C, 0xFF,                       // slider -100
    0xFE, 0xFF,                       // wheel -2
    0x00, 0x74,                       // key value F5 << 8
    0x02, 0x80, 0x00, 0x00,           // codes 1 and 15
    0x0C, 0x00, 0x00, 0x80,           // codes 34, 35 and 63
};

TEST_F(InputMessages, RecordIsThirtyNineBytesFieldByField) {
  MemoryStream in;
  // The length is given because the bytes begin with zeros, which would end a plain C string at
  // once.
  in.bytes.assign(reinterpret_cast<const char*>(kRecord), sizeof kRecord);
  ASSERT_EQ(input_.Load(in), 0);
  EXPECT_EQ(input_.Get(IM_MOUSE_MAP_X), 50);
  EXPECT_EQ(input_.Get(IM_MOUSE_MAP_Y), -100);
  EXPECT_EQ(input_.Get(IM_MOUSE_X), 10);
  EXPECT_EQ(input_.Get(IM_MOUSE_Y), 275);
  EXPECT_EQ(input_.Get(IM_JOY_X), 1000);
  EXPECT_EQ(input_.Get(IM_JOY_Y), -1000);
  EXPECT_EQ(input_.Get(IM_JOY_RZ), 101);
  EXPECT_EQ(input_.Get(IM_JOY_SLIDER), -100);
  EXPECT_EQ(input_.Get(IA_MOUSEWHEEL), -2);
  EXPECT_EQ(input_.Get(IM_KEYDOWN), 0x7400);
  for (int code = 0; code < 64; ++code)
    EXPECT_EQ(input_.Get(code) != 0, code == 1 || code == 15 || code == 34 || code == 35 || code == 63) << code;
  // Saving what was loaded must give the same 39 bytes, the reserved ones included.
  MemoryStream out;
  ASSERT_EQ(input_.Save(out), 0);
  EXPECT_EQ(out.bytes, in.bytes);

  // A short record leaves the record as it was.
  MemoryStream shortIn;
  // Twenty bytes end inside the joystick x field, which starts after 3 reserved and 16 pointer
  // bytes. Load reports the failure and the record keeps its 1000.
  shortIn.bytes = in.bytes.substr(0, 20);
  EXPECT_NE(input_.Load(shortIn), 0);
  EXPECT_EQ(input_.Get(IM_JOY_X), 1000);

  // Reset clears the pointer and the joystick values along with the codes, so a fresh record saves
  // as 39 zero bytes.
  input_.Reset();
  MemoryStream zero;
  input_.Save(zero);
  EXPECT_EQ(zero.bytes, std::string(39, '\0'));
}

}  // namespace
}  // namespace inputtest
