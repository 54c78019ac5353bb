// The shared library as the editor loads it: every symbol it needs resolves at
// load time, and none of its own code is visible from outside.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(SharedLibrary, LoadsWithEveryReferenceResolvedAndExportsNoInternals) {
  void* h = dlopen(LW_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const char* name : {"_ZN2lw10HashStringEPKc", "_ZN2lw12AssertFailedEiPKcS1_i", "HashString"})
    EXPECT_EQ(dlsym(h, name), nullptr) << name;
  EXPECT_EQ(dlclose(h), 0);
}
