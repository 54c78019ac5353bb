// Feeds arbitrary bytes to the platform layer's readers of outside files: the
// first byte picks the reader (cursor and icon files, image files, the window
// layer's bitmaps, resource scripts, effect files, ini files, the settings
// store), the rest is the file. Nothing may crash or read outside its buffers;
// a reader that accepts the bytes must give a result that holds together.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/foundation/fuzz_files.h"
#include "platform/gfx/effect_file.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/pixel_format.h"
#include "platform/settings/profile.h"
#include "platform/settings/registry.h"
#include "platform/win/cursor.h"
#include "platform/win/image_files.h"
#include "platform/win/resources.h"
#include "platform/win/winlog.h"

namespace {

// A refused file ends the run here. An accepted one must have an image, a duration for each step
// of the sequence, steps that index existing images, and one pixel for each point of an image.
void Cursor(std::string_view bytes) {
  plat::CursorShape shape;
  std::string error;
  if (!plat::ParseCursorFile(bytes, &shape, &error)) return;
  if (shape.images.empty() || shape.sequence.size() != shape.durationsMs.size()) std::abort();
  for (int image : shape.sequence)
    if (image < 0 || static_cast<size_t>(image) >= shape.images.size()) std::abort();
  for (const auto& img : shape.images)
    if (img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height)) std::abort();
  for (uint32_t ms : {0u, 1u, 999u, 123456u}) plat::CursorImageAt(shape, ms);
}

// The expected size follows from the format the decoder reports, as pixels need not take four
// bytes each. It is checked before the conversion, so a wrong size aborts here first.
void Image(std::string_view bytes) {
  plat::gfx::Image img;
  std::string error;
  if (!plat::gfx::DecodeImage(bytes, img, error)) return;
  if (img.pixels.size() != plat::gfx::SurfaceBytes(img.format, img.width, img.height)) std::abort();
  img.ToArgb();
}

// Both readers fill the same image type, one element for each pixel. The factors are widened
// before they are multiplied, so a large width and height cannot overflow an int.
void WindowBitmap(std::string_view bytes, bool icon) {
  plat::win::Image img;
  std::string error;
  bool ok = icon ? plat::win::ReadIconDib(bytes, &img, &error) : plat::win::ReadBmp(bytes, &img, &error);
  if (ok && img.pixels.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height)) std::abort();
}

// The result is dropped: refusing the text is as good an outcome as reading it.
void ResourceScript(std::string_view text) {
  plat::ResourceSet set;
  std::string error;
  plat::ParseResourceScript(text, "fuzz.rc", &set, &error);
}

void Effect(std::string_view text) {
  plat::gfx::EffectDescription effect;
  std::string error;
  plat::gfx::ParseEffect(text, "fuzz.fx", effect, error);
}

void Ini(const uint8_t* data, size_t size) {
  FuzzWriteFile("fuzz.ini", data, size);
  char buf[64];
  // Every buffer size, so that each list is cut at every place.
  for (DWORD n = 1; n <= sizeof buf; ++n) {
    // A null section asks for the names of the sections, a null key for the keys of "a".
    plat::GetPrivateProfileString(nullptr, nullptr, "", buf, n, "fuzz.ini");
    plat::GetPrivateProfileString("a", nullptr, "", buf, n, "fuzz.ini");
    plat::GetPrivateProfileSection("a", buf, n, "fuzz.ini");
    plat::GetPrivateProfileString("a", "b", "default", buf, n, "fuzz.ini");
  }
  plat::GetPrivateProfileInt("a", "b", 7, "fuzz.ini");
  // Sets one key, then removes the whole section through the null key, so the second write has a
  // section to remove.
  plat::WritePrivateProfileString("a", "b", "c", "fuzz.ini");
  plat::WritePrivateProfileString("a", nullptr, nullptr, "fuzz.ini");
}

void Registry(const uint8_t* data, size_t size) {
  FuzzWriteFile("fuzz.reg", data, size);
  plat::SetRegistryFile(FuzzFolder() + "/fuzz.reg");
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    char name[256];
    for (DWORD i = 0; i < 8; ++i) {
      // The length goes in as the buffer's size and comes back as the name's length, so it is set
      // again before each call.
      DWORD n = sizeof name;
      if (plat::RegEnumKey(root, i, name, &n) != ERROR_SUCCESS) break;
      HKEY key = nullptr;
      if (plat::RegOpenKey(root, name, &key) != ERROR_SUCCESS) continue;
      BYTE value[64];
      for (DWORD v = 0; v < 8; ++v) {
        DWORD nn = sizeof name, vn = sizeof value, type = 0;
        // Only the end of the list stops this loop: a value too long for the 64 bytes gives
        // another error, and the next index is tried.
        if (plat::RegEnumValue(key, v, name, &nn, &type, value, &vn) == ERROR_NO_MORE_ITEMS) break;
      }
      plat::RegCloseKey(key);
    }
  }
  DWORD one = 1;
  plat::RegSetValue(HKEY_CURRENT_USER, "fuzz", REG_DWORD, &one, 4);  // writes the whole store back
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    FuzzFolder();
    plat::SetWinLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  // Must come before the first byte is read; with an empty input, size - 1 below would also wrap
  // round.
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A first byte of 11 gives 11 % 8 = 3, the icon reader.
  switch (data[0] % 8) {
    case 0: Cursor(bytes); break;
    case 1: Image(bytes); break;
    case 2: WindowBitmap(bytes, false); break;
    case 3: WindowBitmap(bytes, true); break;
    case 4: ResourceScript(bytes); break;
    case 5: Effect(bytes); break;
    case 6: Ini(data + 1, size - 1); break;
    case 7: Registry(data + 1, size - 1); break;
  }
  return 0;
}
