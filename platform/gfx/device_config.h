// What the Direct3D object reports and accepts: adapters with their display
// modes, the device caps, the formats of textures, targets and depth buffers,
// and the texture memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/d3d9.h"

namespace plat::gfx {

struct AdapterConfig {
  std::string description;
  std::string driver;
  D3DDISPLAYMODE desktop;
  std::vector<D3DDISPLAYMODE> modes;  // in Direct3D's enumeration order
};

struct DeviceConfig {
  std::vector<AdapterConfig> adapters;
  D3DCAPS9 caps;
  // Depth-stencil formats CheckDepthStencilMatch, CheckDeviceFormat and the
  // depth surfaces accept.
  std::vector<D3DFORMAT> depthFormats;
  // Formats textures can have (CheckDeviceFormat with D3DRTYPE_TEXTURE, CreateTexture).
  std::vector<D3DFORMAT> textureFormats;
  // Formats render targets can have.
  std::vector<D3DFORMAT> renderTargetFormats;
  // (source, target) pairs CheckDeviceFormatConversion accepts.
  std::vector<std::pair<D3DFORMAT, D3DFORMAT>> conversions;
  UINT textureMemory = 256u << 20;  // bytes; GetAvailableTextureMem subtracts what is in use
  // Size of the offscreen window; 0 follows the device window's client area
  // when the window layer knows the window, else the back buffer of device
  // creation.
  int windowWidth = 0;
  int windowHeight = 0;
};

// The format of the automatic depth-stencil buffer that presentation
// parameters ask for. A buffer of unknown format (D3DFMT_UNKNOWN) is one in no
// particular format, for a program that found none of its own choice
// accepted: it gets the device's first depth format, and none when the device
// has no depth format at all. D3DFMT_UNKNOWN when no buffer is made (none
// asked, or none to give); false when the asked format is not the device's.
bool AutoDepthFormat(const DeviceConfig& config, const D3DPRESENT_PARAMETERS& params, D3DFORMAT& format);

// What the device offers on Mesa's llvmpipe, the offscreen backend's OpenGL
// 3.3: shaders 3.0, non-power-of-two textures, dynamic textures, two-sided
// stencil, COLORWRITEENABLE, all texture ops. The window backend starts from
// it and takes the limits of its own OpenGL context in place of llvmpipe's.
DeviceConfig DefaultDeviceConfig();

// The configuration Direct3D objects start from; one applies to the objects
// created after it is set (tests change what the device reports through it).
void SetDeviceConfig(const DeviceConfig& config);
const DeviceConfig& GetDeviceConfig();
void ResetDeviceConfig();

}  // namespace plat::gfx
