// The X server's own pointer and buttons, moved and pressed through its
// test extension as a person's mouse would: the events reach the program's
// window through the server and SDL like any other. Kept apart from the
// program's headers, whose names the X headers' macros would clash with.
#pragma once

#include <cstdint>
#include <vector>

namespace editortest {

// Opens the connection to the server of DISPLAY; false when there is none or
// it has no test extension.
bool OpenXPointer();
void CloseXPointer();
// Moves the pointer to a point of the screen.
void MoveXPointer(int screenX, int screenY);
// Presses (down) or releases a button: 1 left, 2 middle, 3 right.
void PressXButton(int button, bool down);
// Presses or releases a key named as X names it ("Shift_L", "Escape").
void PressXKey(const char* name, bool down);
// Types a text of printable ASCII characters key by key, each pressed and let
// go, with Shift held for the characters that need it.
void TypeXText(const char* text);
// Returns once the server has handled everything sent so far: the events
// it made of them are on their way to the program, which then reads them
// all in one batch.
void SyncXServer();
// What the server shows in a rectangle of the screen, as a person sees it:
// width x height pixels 0x00RRGGBB, rows top to bottom.
bool GrabXScreen(int x, int y, int width, int height, std::vector<uint32_t>* pixels);

}  // namespace editortest
