// Test sound made here: RIFF WAVE files with every shape of "fmt " chunk the
// readers must cope with, and Ogg Vorbis files encoded with vorbisenc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gwtest {

// Interleaved 16-bit samples: a sine of `hz` at `amplitude`, the same on every
// channel; hz 0 gives a constant `amplitude`.
std::vector<int16_t> Tone(int channels, int rate, int frames, double hz, int amplitude);

struct WaveSpec {
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  std::vector<uint8_t> data;  // the "data" chunk's bytes
  int fmtSize = 16;           // bytes of the "fmt " chunk (16 or 18; others to test the reader)
  bool withFmt = true;
  bool withData = true;
  bool dataBeforeFmt = false;
};
std::string MakeWave(const WaveSpec& spec);
// A 16-bit WAVE of the samples.
std::string MakeWave(int channels, int rate, const std::vector<int16_t>& samples);
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples);

// An Ogg Vorbis file of the samples (interleaved), encoded at quality 0.1.
std::string EncodeOgg(int channels, int rate, const std::vector<int16_t>& samples);
// The same file with the last page claiming another sample position (its
// checksum made right again), so that the stream's length lies about what it holds.
std::string WithLastGranule(std::string ogg, int64_t granule);

}  // namespace gwtest
