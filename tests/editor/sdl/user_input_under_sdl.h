// A user's mouse and keys for the editor in a real SDL window under a
// virtual X server: the X server's pointer is moved over the window, and
// the buttons, keys and typed text go into SDL's event queue, so that they
// take every step a user's input takes (SDL, the interface's widgets, the
// window layer's messages). Places are given on the window layer's screen.
#pragma once

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/win/window.h"

namespace editortest::sdluser {

// The SDL backend's window: its OpenGL context is current on this thread.
inline SDL_Window* Window() { return SDL_GL_GetCurrentWindow(); }

// Moves the pointer to the point of the screen.
inline void PointAt(POINT screen) {
  SDL_Window* window = Window();
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_WarpMouseInWindow(window, screen.x - x, screen.y - y);
}

// The left button goes down or up where the pointer is.
inline void LeftButton(bool down) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(Window());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  SDL_GetMouseState(&e.button.x, &e.button.y);
  SDL_PushEvent(&e);
}

// A key pressed or let go.
inline void Key(SDL_Keycode key, bool down) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(Window());
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

inline void PressKey(SDL_Keycode key) {
  Key(key, true);
  Key(key, false);
}

// Text typed into the widget that has the keyboard (UTF-8, a few letters).
inline void Type(const char* text) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(Window());
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

// The window's closing as the window manager asks for it.
inline void CloseWindow() {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

// The middle of a window (a control) on the screen.
inline POINT CentreOf(HWND window) {
  RECT r{};
  plat::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace editortest::sdluser
