// What the SDL backend offers beyond the window layer: a copy of the next
// frame it shows, for screenshots and the test that runs it under a virtual
// X server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sdl {

// Draws a frame now and copies it: width x height pixels 0x00RRGGBB, rows top
// to bottom. False when the SDL backend does not run.
bool CaptureFrame(std::vector<uint32_t>* pixels, int* width, int* height);
// How many frames the backend has shown.
int FramesShown();
// The display mode of the window's display now.
bool DisplayModeNow(int* width, int* height);
// SDL's video driver the window runs on ("x11", "wayland"); empty when the
// SDL backend does not run.
std::string VideoDriver();

}  // namespace plat::sdl
