// A test movie made here with GStreamer's own elements: 32 x 24 pixels of
// raw 32-bit video in an AVI file at 25 frames a second, no sound. Its first
// two frames are green; the three after them red over the top half and blue
// over the bottom half.
#pragma once

#include <cstdint>
#include <string>

namespace gwtest {

constexpr int kMovieWidth = 32;
constexpr int kMovieHeight = 24;
constexpr int kMovieFrames = 5;
constexpr uint32_t kMovieGreen = 0xFF00FF00u;
constexpr uint32_t kMovieRed = 0xFFFF0000u;
constexpr uint32_t kMovieBlue = 0xFF0000FFu;

// Writes the movie to `path` (relative to the working folder or absolute);
// false with the reason in `error` when GStreamer cannot make it.
bool MakeTestMovie(const std::string& path, std::string& error);

}  // namespace gwtest
