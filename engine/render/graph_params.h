// The renderer's start-up record and its display adapters: GRAPH_PARAMS, the
// block the map's start-up fills from the configuration and the settings,
// and ADAPTER_INFO, one display adapter with the display modes the block
// allows. With them the texture-stage description of the renderer's log.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"
#include "platform/gfx/d3d9.h"

// Bits of GRAPH_PARAMS::flags that the renderer reads (2 and 3 are the
// start-up's own).
constexpr unsigned GRAPH_PARAM_WINDOW_VIEWPORT = 0x1;   // the viewport follows the window's client area
constexpr unsigned GRAPH_PARAM_VSYNC = 0x2;             // present on the vertical retrace
constexpr unsigned GRAPH_PARAM_SOFTWARE_VERTEX = 0x10;  // software vertex processing

struct GRAPH_PARAMS {
  static constexpr int kMaxSizes = 32;
  static constexpr int kMaxDepths = 8;

  char title[256] = {};
  // Zero-terminated; a width and the height at the same index make one size.
  int32_t allowedWidths[kMaxSizes] = {640, 800, 1024, 1280};
  int32_t allowedHeights[kMaxSizes] = {480, 600, 768, 1024};
  int32_t allowedDepths[kMaxDepths] = {16, 32};  // bits per pixel, zero-terminated
  uint32_t flags = GRAPH_PARAM_WINDOW_VIEWPORT;
  int32_t adapter = 0;  // the stored "Device" value; the renderer does not read it
  int32_t screenWidth = 640;
  int32_t screenHeight = 480;
  int32_t bitsPerPixel = 16;
  int32_t fullScreen = 1;

  // Whether (width, height, bits) is one of the allowed display modes.
  bool IsModeAllowed(int width, int height, int bits) const;
};

class ADAPTER_INFO {
 public:
  static constexpr int kMaxModes = 16;
  static constexpr unsigned FLAG_WINDOWED = 0x1;  // windowed operation allowed

  ADAPTER_INFO() = default;

  // Fills the record for one adapter: its name, desktop format and the
  // allowed X8R8G8B8 modes, newest enumeration number first, each size once.
  void Fill(int index, IDirect3D9* d3d, const GRAPH_PARAMS& params);
  // The first mode of that size whose format has `bits` bits per pixel, or -1.
  int FindMode(int width, int height, int bits) const;
  STRING GetModeText(int index) const;

  char name[100] = {};
  int modeCount = 0;
  int modeWidth[kMaxModes] = {};
  int modeHeight[kMaxModes] = {};
  D3DFORMAT modeFormat[kMaxModes] = {};
  D3DFORMAT modeDepthFormat[kMaxModes] = {};
  D3DFORMAT desktopFormat = D3DFMT_UNKNOWN;
  unsigned flags = 0;
};

// Texture stage 0 of the device in words:
// "Op = mod Arg1 = tex Arg2 = dif AOp = ... Arg1 = ... Arg2 = ...".
STRING TextureStageText(IDirect3DDevice9* device);
// One texture argument: "alp - ", "inv - " and the selector's word.
STRING TextureArgName(DWORD argument);
