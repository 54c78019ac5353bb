// A renderer on the offscreen device in a headless window: the test sets up
// what the device reports (plat::gfx::SetDeviceConfig) and the start-up
// block, makes the GRAPH and opens it. The working folder is fresh, holds
// the demo's effect files under "vid", and the log and the settings store
// are the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/registry.h"
#include "engine/render/graph.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/window.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

namespace rendertest {

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    plat::gfx::ClearInjectedFailures();
    plat::gfx::ResetDeviceConfig();
    config_ = plat::gfx::DefaultDeviceConfig();
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    plat::SetScreenSize(1024, 768);
    WNDCLASSA wc{};
    if (!plat::GetClassInfo(nullptr, "RenderView", &wc)) {
      wc.lpfnWndProc = plat::DefWindowProc;
      wc.lpszClassName = "RenderView";
      plat::RegisterClass(wc);
    }
    window_ = plat::CreateWindowEx(0, "RenderView", "view", WS_OVERLAPPEDWINDOW, 10, 10, 700, 560, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    for (const char* fx : {"pseudo3d.fx", "pseudo3dnew.fx"})
      dir_.Write(std::string("vid/") + fx, ReadSource(std::string("data/demo/vid/") + fx));
    oldRegistry_ = SettingsRegistry;
    SettingsRegistry = new REGISTRY("HKEY_CURRENT_USER\\Software\\RenderTest");
    params_.fullScreen = 0;
    params_.bitsPerPixel = 32;
  }

  void TearDown() override {
    graph_.reset();
    delete SettingsRegistry;
    SettingsRegistry = oldRegistry_;
    if (window_) plat::DestroyWindow(window_);
    plat::StopWindowSystem();
    plat::gfx::ClearInjectedFailures();
    plat::gfx::ResetDeviceConfig();
  }

  static std::string ReadSource(const std::string& name) {
    const char* root = std::getenv("GW_SOURCE_DIR");
    std::string path = std::string(root ? root : "..") + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (f) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      std::fclose(f);
    }
    return bytes;
  }

  // Makes the renderer on a device configured as config_ says.
  GRAPH& Make() {
    plat::gfx::SetDeviceConfig(config_);
    graph_ = std::make_unique<GRAPH>(params_);
    return *graph_;
  }
  // Makes and opens it; the test fails when Init does.
  GRAPH& Open() {
    Make();
    EXPECT_EQ(graph_->Init(window_), 0) << log_.Text();
    return *graph_;
  }

  std::vector<uint32_t> BackPixels(int* width = nullptr) {
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    EXPECT_TRUE(plat::gfx::ReadSurfacePixels(graph_->GetBackBuffer(), p, w, h));
    if (width) *width = w;
    return p;
  }

  plat::gfx::DeviceConfig config_;
  GRAPH_PARAMS params_;
  std::unique_ptr<GRAPH> graph_;
  HWND window_ = nullptr;
  gwtest::TempDir dir_;
  gwtest::TempRegistry registry_{dir_};
  gwtest::LogCapture log_{dir_};
  REGISTRY* oldRegistry_ = nullptr;
};

}  // namespace rendertest
