/*
 * Turns Direct3D formats into log names and into bits per pixel. The two functions are
 * independent: names come from a table, depths from a switch, so a new format has to be added to
 * both.
 */
#include "engine/render/format_names.h"

namespace {

struct NamedFormat {
  D3DFORMAT format;
  const char* name;
};

constexpr NamedFormat kFormatNames[] = {
    {D3DFMT_R8G8B8, "R8G8B8"},     {D3DFMT_A8R8G8B8, "A8R8G8B8"},         {D3DFMT_X8R8G8B8, "X8R8G8B8"},
    {D3DFMT_R5G6B5, "R5G6B5"},     {D3DFMT_X1R5G5B5, "X1R5G5B5"},         {D3DFMT_A1R5G5B5, "A1R5G5B5"},
    {D3DFMT_A4R4G4B4, "A4R4G4B4"}, {D3DFMT_A8, "A8"},                     {D3DFMT_A8P8, "A8P8"},
    {D3DFMT_P8, "P8"},             {D3DFMT_L8, "L8"},                     {D3DFMT_A8L8, "A8L8"},
    {D3DFMT_A4L4, "A4L4"},         {D3DFMT_V8U8, "V8U8"},                 {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE"},
    {D3DFMT_D32, "D32"},           {D3DFMT_D15S1, "D15S1"},               {D3DFMT_D24S8, "D24S8"},
    {D3DFMT_D24X8, "D24X8"},       {D3DFMT_D16, "D16"},                   {D3DFMT_VERTEXDATA, "VERTEXDATA"},
    {D3DFMT_INDEX16, "INDEX16"},   {D3DFMT_INDEX32, "INDEX32"},           {D3DFMT_DXT1, "DXT1"},
    {D3DFMT_DXT2, "DXT2"},         {D3DFMT_DXT3, "DXT3"},                 {D3DFMT_DXT4, "DXT4"},
    {D3DFMT_DXT5, "DXT5"},
};

}  // namespace

STRING FormatName(D3DFORMAT format) {
  // The first match in the table wins; a format not listed gives "Unknown".
  for (const NamedFormat& f : kFormatNames)
    if (f.format == format) return STRING(f.name);
  return STRING("Unknown");
}

// Formats without a case, depth formats among them, give 0, so a caller comparing with 32 or 16
// finds no match.
int FormatBitsPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      return 16;
    case D3DFMT_P8:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
      return 8;
    // A 4 x 4 block takes 8 bytes here, 64 / 16 = 4 bits a pixel; DXT3 and DXT5 blocks take 16
    // bytes, hence 8.
    case D3DFMT_DXT1:
      return 4;
    default:
      return 0;
  }
}
