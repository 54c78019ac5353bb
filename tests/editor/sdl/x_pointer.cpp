/*
 * Keeps one Xlib connection for the process and sends faked pointer, button and key events over it
 * through XTest. OpenXPointer has to succeed first: without a connection the input calls return
 * silently and GrabXScreen returns false. The input calls flush their requests but do not wait for
 * the server; SyncXServer does the waiting.
 */
#include "tests/editor/sdl/x_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace editortest {

namespace {
Display* g_display = nullptr;
}

bool OpenXPointer() {
  if (g_display) return true;
  g_display = XOpenDisplay(nullptr);
  if (!g_display) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  // Closing here sets the connection back to null, so later calls stay harmless and another open
  // starts afresh.
  if (!XTestQueryExtension(g_display, &event, &error, &major, &minor)) {
    CloseXPointer();
    return false;
  }
  return true;
}

void CloseXPointer() {
  if (g_display) XCloseDisplay(g_display);
  g_display = nullptr;
}

void MoveXPointer(int screenX, int screenY) {
  if (!g_display) return;
  XTestFakeMotionEvent(g_display, -1, screenX, screenY, CurrentTime);
  // Xlib buffers requests: without the flush the motion could stay in this process.
  XFlush(g_display);
}

void PressXButton(int button, bool down) {
  if (!g_display) return;
  XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XFlush(g_display);
}

void PressXKey(const char* name, bool down) {
  if (!g_display) return;
  const KeySym sym = XStringToKeysym(name);
  if (sym == NoSymbol) return;
  const KeyCode code = XKeysymToKeycode(g_display, sym);
  if (code == 0) return;
  XTestFakeKeyEvent(g_display, code, down ? True : False, CurrentTime);
  XFlush(g_display);
}

void TypeXText(const char* text) {
  if (!g_display) return;
  const KeyCode shift = XKeysymToKeycode(g_display, XK_Shift_L);
  for (const char* c = text; *c; ++c) {
    // The Latin-1 key symbols of the printable ASCII characters are their codes.
    const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(*c));
    const KeyCode code = XKeysymToKeycode(g_display, sym);
    if (code == 0) continue;
    // Shift is needed when the key's unshifted symbol differs from the wanted one: for "A" the key
    // gives "a", so Shift is held; for "a" it is not.
    const bool shifted = XkbKeycodeToKeysym(g_display, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(g_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(g_display, code, True, CurrentTime);
    XTestFakeKeyEvent(g_display, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(g_display, shift, False, CurrentTime);
  }
  XFlush(g_display);
}

void SyncXServer() {
  if (g_display) XSync(g_display, False);
}

bool GrabXScreen(int x, int y, int width, int height, std::vector<uint32_t>* pixels) {
  if (!g_display || width <= 0 || height <= 0) return false;
  // The rectangle must lie wholly on the screen, or the server answers with a BadMatch error
  // instead of an image.
  XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return false;
  pixels->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // Pixels are stored row by row: at width 4, row 2, column 1 goes to index 9.
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      (*pixels)[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
          static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu;
  XDestroyImage(image);
  return true;
}

}  // namespace editortest
