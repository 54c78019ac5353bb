// The shared library as the editor loads it, from the programs' folder: every
// symbol it needs resolves at load time, and none of its own code is visible
// from outside.
#include <gtest/gtest.h>

#include "platform/base/dynamic_library.h"

TEST(SharedLibrary, LoadsWithEveryReferenceResolvedAndExportsNoInternals) {
  HMODULE h = plat::LoadLibrary("liblorewright.so");
  ASSERT_NE(h, nullptr) << plat::GetLibraryError();
  for (const char* name : {"_ZN2lw10HashStringEPKc", "_ZN2lw12AssertFailedEiPKcS1_i", "HashString",
                           "_ZN2lw10g_pMainWndE"})
    EXPECT_EQ(plat::GetProcAddress(h, name), nullptr) << name;
  // The five entry points the map editor looks up by name.
  for (const char* name : {"CreateNew_qLorewrightMainWnd", "Delete_qLorewrightMainWnd", "GetCustomData",
                           "SetGetQuestMode", "SetTopMost"})
    EXPECT_NE(plat::GetProcAddress(h, name), nullptr) << name;
  EXPECT_TRUE(plat::FreeLibrary(h));
}
