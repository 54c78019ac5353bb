// A headless window system for each test, and a window class whose procedure
// records the messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

namespace wintest {

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A top-level window of the recording class.
  HWND MakeWindow(const char* title = "main", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND owner = nullptr);
  std::vector<UINT> MessagesOf(HWND hwnd) const;
  size_t Count(HWND hwnd, UINT msg) const;


 public:
  static std::vector<Logged>& Log();
  // Called for each message before the default handling; returns true to stop it.
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& Hook();
};

// The WM_COMMAND messages a dialog's parent saw, as (id, code).
std::vector<std::pair<int, int>> Commands(const std::vector<Logged>& log, HWND to);

}  // namespace wintest
