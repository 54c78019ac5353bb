// Names and sizes of the device's pixel formats, as the renderer's log lines
// and the texture loads use them.
#pragma once

#include "engine/foundation/text_string.h"
#include "platform/gfx/d3d9_types.h"

// The format's name without the "D3DFMT_" prefix; "Unknown" for a format
// outside the list.
STRING FormatName(D3DFORMAT format);
// Bits per pixel of the colour and block formats the renderer loads: 24, 32,
// 16, 8 (P8, DXT3, DXT5) or 4 (DXT1); 0 for any other format.
int FormatBitsPerPixel(D3DFORMAT format);
