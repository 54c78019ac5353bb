#include "tools/demo_sounds/demo_sounds_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/paths.h"

namespace {

const char kUsage[] =
    "usage: demo-sounds FOLDER\n"
    "Writes the demo's sound effects into FOLDER as WAVE files (16-bit mono PCM\n"
    "at 22050 Hz): shot.wav and shot2.wav (a gun's two variants), blast.wav (a\n"
    "shell's burst), cannon.wav (the turret's gun) and click.wav (the\n"
    "interface). The sounds are made from noise and tones here; the same run\n"
    "always writes the same bytes. Each file replaces an older one only when it\n"
    "was written whole.\n"
    "options:\n"
    "  -h, --help       show this text\n";

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A fixed noise source, so that every build makes the same files.
struct Noise {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

// A one-pole low-pass filter: k near 0 keeps only the low notes.
struct LowPass {
  double k, y = 0.0;
  double Step(double x) { return y += k * (x - y); }
};

using Samples = std::vector<double>;

Samples Silence(double seconds) { return Samples(size_t(seconds * kRate), 0.0); }

double Envelope(double t, double attack, double decay) {
  return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// A gun's crack: bright noise with a short tail; pitch lowers the noise.
Samples Shot(uint32_t seed, double brightness) {
  Samples s = Silence(0.22);
  Noise n{seed};
  LowPass lp{brightness};
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    s[i] = lp.Step(n.Next()) * Envelope(t, 0.002, 0.035) * 1.6;
  }
  return s;
}

// A burst: a low thump under a long rumble of dark noise.
Samples Blast() {
  Samples s = Silence(0.9);
  Noise n{7};
  LowPass dark{0.06}, body{0.02};
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double thump = std::sin(2 * kPi * (55.0 - 20.0 * t) * t) * Envelope(t, 0.004, 0.12);
    const double rumble = (dark.Step(n.Next()) * 3.0 + body.Step(n.Next()) * 6.0) * Envelope(t, 0.01, 0.25);
    s[i] = 0.7 * thump + rumble;
  }
  return s;
}

// The cannon: a falling tone with a burst of noise at its start.
Samples Cannon() {
  Samples s = Silence(0.5);
  Noise n{11};
  LowPass lp{0.15};
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    phase += 2 * kPi * (170.0 * std::exp(-t * 4.0) + 45.0) / kRate;
    s[i] = 0.8 * std::sin(phase) * Envelope(t, 0.003, 0.14) + lp.Step(n.Next()) * Envelope(t, 0.001, 0.05) * 1.5;
  }
  return s;
}

// A click: a short high tick.
Samples Click() {
  Samples s = Silence(0.04);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    s[i] = 0.6 * std::sin(2 * kPi * 1800.0 * t) * Envelope(t, 0.0005, 0.006);
  }
  return s;
}

void PutU32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

// The RIFF WAVE bytes: "fmt " (PCM, one channel, 16 bits) and "data", the
// samples scaled so that the loudest reaches 90% of full scale.
std::string Wave(const Samples& s) {
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  const double scale = peak > 0.0 ? 0.9 * 32767.0 / peak : 0.0;
  const uint32_t dataBytes = uint32_t(s.size() * 2);
  std::string b = "RIFF";
  PutU32(b, 4 + 8 + 16 + 8 + dataBytes);
  b += "WAVEfmt ";
  PutU32(b, 16);
  PutU16(b, 1);  // PCM
  PutU16(b, 1);  // mono
  PutU32(b, kRate);
  PutU32(b, kRate * 2);
  PutU16(b, 2);
  PutU16(b, 16);
  b += "data";
  PutU32(b, dataBytes);
  for (double v : s) PutU16(b, uint16_t(int16_t(std::lround(std::clamp(v * scale, -32768.0, 32767.0)))));
  return b;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::remove(temp.c_str());
    return false;
  }
  if (!plat::RenameReplace(temp, path)) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

const char* const kDemoSoundNames[] = {"shot.wav", "shot2.wav", "blast.wav", "cannon.wav", "click.wav"};
const int kDemoSoundCount = int(sizeof kDemoSoundNames / sizeof kDemoSoundNames[0]);

int RunDemoSounds(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (a.empty() || a[0] == '-' || !folder.empty()) {
      std::fprintf(err, "demo-sounds: unexpected argument '%s'\n%s", a.c_str(), kUsage);
      return 1;
    }
    folder = a;
  }
  if (folder.empty()) {
    std::fprintf(err, "demo-sounds: a folder is needed\n%s", kUsage);
    return 1;
  }
  const Samples sounds[] = {Shot(3, 0.55), Shot(5, 0.3), Blast(), Cannon(), Click()};
  for (int i = 0; i < kDemoSoundCount; ++i) {
    const std::string path = folder + "/" + kDemoSoundNames[i];
    if (!WriteWhole(path, Wave(sounds[i]))) {
      std::fprintf(err, "demo-sounds: cannot write '%s'\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
