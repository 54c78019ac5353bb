// An offscreen device (tests/gfx) that the textures use, with the error log
// captured in a fresh folder.
#pragma once

#include <memory>

#include "engine/render/texture.h"
#include "tests/foundation/log_capture.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/support/temp_dir.h"

namespace rendertest {

class TextureTest : public gfxtest::DeviceTest {
 protected:
  void SetUp() override {
    gfxtest::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    TEXTURE::InitCaps(device_);
    baseBytes_ = TEXTURE::GetTotalBytes();
  }
  void TearDown() override {
    TEXTURE::ForgetDevice();
    gfxtest::DeviceTest::TearDown();
  }

  // The bytes of textures made since the test began.
  int64_t Bytes() const { return TEXTURE::GetTotalBytes() - baseBytes_; }

  int64_t baseBytes_ = 0;
  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
};

}  // namespace rendertest
