// The shared library as the editor loads it: every symbol it needs resolves at
// load time, and none of its own code is visible from outside.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(SharedLibrary, LoadsWithEveryReferenceResolvedAndExportsNoInternals) {
  void* h = dlopen(LW_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char* name : {"_ZN2lw10HashStringEPKc", "_ZN2lw12AssertFailedEiPKcS1_i", "HashString",
                           "_ZN2lw10g_pMainWndE"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  // The five entry points the map editor looks up by name.
  for (const char* name : {"CreateNew_qLorewrightMainWnd", "Delete_qLorewrightMainWnd", "GetCustomData",
                           "SetGetQuestMode", "SetTopMost"})
    EXPECT_NE(dlsym(h, name), nullptr) << name;
  EXPECT_EQ(dlclose(h), 0);
}
