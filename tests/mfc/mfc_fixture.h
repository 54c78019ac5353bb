// A headless window system for each test of the framework-shaped layer.
#pragma once

#include <gtest/gtest.h>

#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

namespace mfctest {

class MfcTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::StartWindowSystem("headless")); }
  void TearDown() override {
    plat::StopWindowSystem();
    plat::headless::Reset();
  }
};

}  // namespace mfctest
