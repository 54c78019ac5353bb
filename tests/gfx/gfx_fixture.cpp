#include "tests/gfx/gfx_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace gfxtest {

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance) {
  for (int s = 0; s < 32; s += 8) {
    int a = int((actual >> s) & 255), e = int((expected >> s) & 255);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08X is not 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace gfxtest

// The OpenGL driver and fontconfig keep a few allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:swrast_dri\nleak:libGLX_mesa\nleak:libLLVM\nleak:libglapi\nleak:libgallium\nleak:libfontconfig\n";
}
