// Texture formats, image files, surface loads, BMP screenshots, fonts, the
// sphere mesh, and the test controls (lost device, injected failures, caps).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/base/paths.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/font_match.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/pixel_format.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/support/temp_dir.h"

namespace gfxtest {
namespace {

using Resources = DeviceTest;

// Draws a 4 x 4 texture at (0,0) and reads the back buffer there.
std::vector<uint32_t> DrawTexture(DeviceTest& t, IDirect3DDevice9* device, IDirect3DTexture9* tex,
                                  IDirect3DSurface9* back) {
  // Depth testing is off and culling is off, so neither the quad's depth of 0.5 nor the winding of
  // its fan can keep it from the back buffer.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, tex);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device->BeginScene();
  // Direct3D 9 puts pixel centres at whole coordinates, so the texture coordinates are shifted by
  // half a texel, 0.5 / 4 = 0.125. Pixel 0 then samples 0.125, the centre of texel 0, and pixel 3
  // samples 0.125 + 3 / 4 = 0.875, the centre of texel 3. Without the shift the samples would fall
  // on texel borders.
  TintVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.125f, 0.125f}, {4, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1.125f, 0.125f},
                     {4, 4, 0.5f, 1, 0xFFFFFFFF, 0, 1.125f, 1.125f}, {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0.125f, 1.125f}};
  device->SetFVF(kTintFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TintVertex));
  device->EndScene();
  // A bound texture keeps a reference from its stage. Unbinding here drops it, so a caller that
  // expects its own Release to answer 0 gets that.
  device->SetTexture(0, nullptr);
  std::vector<uint32_t> p;
  int w = 0, h = 0;
  plat::gfx::ReadSurfacePixels(back, p, w, h);
  // The surface is read whole, with w pixels to a row, while the result is packed as 16 texels.
  // Texel (x, y) is therefore out[4 * y + x] for the callers.
  std::vector<uint32_t> out;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) out.push_back(p[size_t(y * w + x)]);
  (void)t;
  return out;
}

// Each format is checked along two paths: the texels are drawn and read from the back buffer, and
// the level is read directly. A wrong upload shows in the first, a wrong conversion back to ARGB
// in the second.
TEST_F(Resources, EveryTextureFormatUploadsAndReadsBack) {
  // Colours every format holds exactly (alpha where it has alpha).
  const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8}) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, f, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK) << f;
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    uint32_t src[16];
    // L8 holds brightness alone, so it gets a grey ramp in place of the colours: texel 5 is 5 * 16
    // = 0x50, giving 0xFF505050, and the last is 0xF0, still within a byte. The other formats
    // repeat the four colours along each row.
    for (int i = 0; i < 16; ++i) src[i] = f == D3DFMT_L8 ? 0xFF000000u | uint32_t(i * 16) * 0x010101u : colours[i % 4];
    // Rows are placed by the pitch the lock returned, since a locked row may be longer than its
    // four packed texels.
    for (int y = 0; y < 4; ++y)
      plat::gfx::ArgbToRow(f, src + 4 * y, 4, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, nullptr);
    ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
    std::vector<uint32_t> drawn = DrawTexture(*this, device_, tex, backBuffer_);
    IDirect3DSurface9* level = nullptr;
    tex->GetSurfaceLevel(0, &level);
    std::vector<uint32_t> read = Pixels(level);
    level->Release();
    for (int i = 0; i < 16; ++i) {
      // The drawn texel's alpha is forced to 0xFF, so this line compares colour alone. The direct
      // read below compares alpha too, which means a format without alpha has to read back as
      // opaque.
      EXPECT_TRUE(Near(drawn[size_t(i)] | 0xFF000000u, src[i], 1)) << "format " << f << " texel " << i;
      EXPECT_TRUE(Near(read[size_t(i)], src[i], 1)) << "format " << f << " texel " << i;
    }
    EXPECT_EQ(tex->Release(), 0u);
  }
}

TEST_F(Resources, PalettedTexturesDrawThroughTheCurrentPalette) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  // Each row is filled with its own number as the palette index, so the first pixel of row y, p[4
  // * y], shows palette entry y.
  for (int y = 0; y < 4; ++y) std::memset(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, y, 4);
  tex->UnlockRect(0);
  PALETTEENTRY a[256] = {}, b[256] = {};
  a[0] = {255, 0, 0, 255};
  a[1] = {0, 255, 0, 255};
  a[2] = {0, 0, 255, 255};
  a[3] = {255, 255, 0, 255};
  // The second palette gives its first four entries one colour, 10, 20, 30, which is 0x0A, 0x14,
  // 0x1E and so 0xFF0A141E when drawn.
  for (int i = 0; i < 4; ++i) b[i] = {10, 20, 30, 255};
  device_->SetPaletteEntries(0, a);
  device_->SetPaletteEntries(1, b);
  device_->SetCurrentTexturePalette(0);
  std::vector<uint32_t> p = DrawTexture(*this, device_, tex, backBuffer_);
  EXPECT_EQ(p[0], 0xFFFF0000u);
  EXPECT_EQ(p[4], 0xFF00FF00u);
  EXPECT_EQ(p[8], 0xFF0000FFu);
  EXPECT_EQ(p[12], 0xFFFFFF00u);
  // The texture is not locked or filled again between the two draws. Its indices therefore have to
  // be looked up in the palette current at the draw, not in the one that was current at upload or
  // at an earlier draw.
  device_->SetCurrentTexturePalette(1);
  p = DrawTexture(*this, device_, tex, backBuffer_);
  EXPECT_EQ(p[0], 0xFF0A141Eu);
  EXPECT_EQ(device_->SetCurrentTexturePalette(7), D3DERR_INVALIDCALL);
  tex->Release();
}

TEST_F(Resources, DxtTexturesDecodeHandMadeBlocks) {
  // DXT1: colour 0 red, colour 1 blue; index rows 0, 1, 2, 3.
  const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
  // DXT3: explicit alpha 0xF on the first row, 0x0 elsewhere; white.
  const uint8_t dxt3[16] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  // DXT5: alpha end points 255 and 0, every index 1 (alpha 0) but the first texel (0: alpha 255); black.
  const uint8_t dxt5[16] = {255, 0, 0x48, 0x92, 0x24, 0x49, 0x92, 0x24, 0, 0, 0, 0, 0, 0, 0, 0};
  // In the DXT1 block 0xF800 (red) is greater than 0x001F (blue), which selects the four-colour
  // mode. Index 2 is two thirds red and one third blue, 170, 0, 85 or 0xFFAA0055, and index 3 is
  // the reverse, 0xFF5500AA. The indices change from row to row, so the first texel of each row is
  // enough to tell the rows apart.
  struct Case {
    D3DFORMAT format;
    const uint8_t* block;
    size_t size;
    uint32_t expect[4];  // texels 0, 4, 8, 12
  } cases[] = {
      {D3DFMT_DXT1, dxt1, 8, {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
      {D3DFMT_DXT3, dxt3, 16, {0xFFFFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}},
      {D3DFMT_DXT5, dxt5, 16, {0xFF000000, 0x00000000, 0x00000000, 0x00000000}},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // For block formats the pitch is the size of a row of blocks. A 4 x 4 level is a single block,
    // 8 or 16 bytes, so the one copy below fills the whole level.
    EXPECT_EQ(size_t(lr.Pitch), c.size);
    std::memcpy(lr.pBits, c.block, c.size);
    tex->UnlockRect(0);
    IDirect3DSurface9* level = nullptr;
    tex->GetSurfaceLevel(0, &level);
    std::vector<uint32_t> read = Pixels(level);
    level->Release();
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(read[size_t(4 * k)], c.expect[k], 1)) << c.format << " row " << k;
    std::vector<uint32_t> drawn = DrawTexture(*this, device_, tex, backBuffer_);
    // The back buffer's alpha is masked off, leaving the colour of the first texel, which is
    // opaque in each of the three cases.
    EXPECT_TRUE(Near(drawn[0] & 0xFFFFFF, c.expect[0] & 0xFFFFFF, 1)) << c.format;
    tex->Release();
  }
}

TEST_F(Resources, DefaultPoolTexturesCannotBeLockedButUpdateFromSystemMemory) {
  IDirect3DTexture9 *video = nullptr, *system = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(video->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  RECT r{2, 2, 4, 4};
  // With a rectangle given, pBits points at its corner, so element 0 written below is texel (2, 2)
  // of the level. 0xF800 is full red in five-six-five bits.
  ASSERT_EQ(system->LockRect(0, &lr, &r, 0), D3D_OK);
  EXPECT_EQ(system->LockRect(0, &lr, &r, 0), D3DERR_INVALIDCALL);  // already locked
  reinterpret_cast<uint16_t*>(lr.pBits)[0] = 0xF800;
  system->UnlockRect(0);
  IDirect3DSurface9 *src = nullptr, *dst = nullptr;
  system->GetSurfaceLevel(0, &src);
  video->GetSurfaceLevel(0, &dst);
  // The source corner (2, 2) lands on (5, 6), and the 2 x 2 block covers columns 5 to 6 and rows 6
  // to 7, inside the 8 x 8 level. The red texel is thus found at (5, 6), while (0, 0) lies outside
  // the copy.
  RECT sr{2, 2, 4, 4};
  POINT at{5, 6};
  ASSERT_EQ(device_->UpdateSurface(src, &sr, dst, &at), D3D_OK);
  EXPECT_EQ(Pixel(dst, 5, 6), 0xFFFF0000u);
  EXPECT_EQ(Pixel(dst, 0, 0), 0xFF000000u);
  src->Release();
  dst->Release();
  video->Release();
  system->Release();
}

TEST_F(Resources, GetRenderTargetDataAndStretchRectCopyPixels) {
  IDirect3DSurface9* system = nullptr;
  // GetRenderTargetData neither scales nor converts: its destination has to be a system-memory
  // surface of the render target's own size and format.
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
  RECT r{0, 0, 4, 4};
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
  ASSERT_EQ(device_->GetRenderTargetData(backBuffer_, system), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(system->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 0xFF00FF00u);
  system->UnlockRect();
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
  RECT dest{0, 0, 16, 16};
  // The 4 x 4 green corner is stretched four times each way, so destination pixel (15, 15) comes
  // from source pixel (3, 3), the last green one. The pixels around the source rectangle are
  // black, and reading beyond it would show here.
  ASSERT_EQ(device_->StretchRect(backBuffer_, &r, target, &dest, D3DTEXF_NONE), D3D_OK);
  EXPECT_EQ(Pixel(target, 15, 15), 0xFF00FF00u);
  target->Release();
  system->Release();
}

TEST_F(Resources, SurfaceLoadsConvertAndApplyTheColourKey) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  uint8_t rgb[4 * 4 * 3] = {};
  // R8G8B8 is stored as blue, green, red in memory, so byte 3 * i + 2 is the red of pixel i.
  // Pixels 0 to 7 make the two red rows and 8 to 15 the two black ones.
  for (int i = 0; i < 16; ++i) rgb[3 * i + 2] = i < 8 ? 0xFF : 0;  // red, then black
  RECT src{0, 0, 4, 4};
  // The source pitch is 12, four pixels of three bytes. The key includes alpha: pixels from a
  // format without alpha count as opaque, so black matches 0xFF000000.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, rgb, D3DFMT_R8G8B8, 12, nullptr, &src, D3DX_FILTER_NONE,
                                      0xFF000000),
            D3D_OK);
  EXPECT_EQ(Pixel(level, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(level, 0, 3) >> 24, 0u);  // the key made black transparent
  // Surface to surface, into DXT1 and back.
  IDirect3DTexture9* dxt = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &dxt, nullptr), D3D_OK);
  IDirect3DSurface9* dxtLevel = nullptr;
  dxt->GetSurfaceLevel(0, &dxtLevel);
  // The key is 0 here, which turns keying off. The transparent lower rows have to come from the
  // source's own alpha and survive in the one-bit alpha DXT1 offers.
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dxtLevel, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  EXPECT_TRUE(Near(Pixel(dxtLevel, 0, 0), 0xFFFF0000u, 4));
  EXPECT_EQ(Pixel(dxtLevel, 0, 3) >> 24, 0u);
  dxtLevel->Release();
  dxt->Release();
  level->Release();
  tex->Release();
}

// Small image files made by Python's imaging library, in every kind read.
class ImageFiles : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dir_ = std::make_unique<gwtest::TempDir>();
    // The six pixels run row by row: 0 red, 1 green, 2 blue, then 3 black, 4 white, 5 brown. The
    // tests rely on this numbering. The JPEG is saved at full quality without chroma subsampling,
    // so that neighbouring colours mix as little as possible.
    std::string script =
        "from PIL import Image\n"
        "im = Image.new('RGB', (3, 2))\n"
        "px = [(255,0,0),(0,255,0),(0,0,255),(0,0,0),(255,255,255),(128,64,32)]\n"
        "im.putdata(px)\n"
        "for ext in ['png','bmp','tga','tif','gif']:\n"
        "    im.save('pic.' + ext)\n"
        "im.save('pic.jpg', quality=100, subsampling=0)\n"
        "a = Image.new('RGBA', (2, 1)); a.putdata([(255,0,0,128),(0,0,0,0)]); a.save('alpha.png'); a.save('alpha.tga')\n";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the script before Python is started on it.
    std::ofstream("make.py") << script;
    // A fatal failure in SetUp keeps the test body from running, so a missing interpreter or
    // imaging library shows up here and not as a series of failed loads.
    ASSERT_EQ(std::system("/usr/bin/python3 make.py"), 0);
  }
  std::unique_ptr<gwtest::TempDir> dir_;
};

TEST_F(ImageFiles, EveryKindLoadsWithAndWithoutAColourKey) {
  for (const char* name : {"pic.png", "pic.bmp", "pic.tga", "pic.tif", "pic.gif", "pic.jpg"}) {
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileA(name, &info), D3D_OK) << name;
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    for (D3DCOLOR key : {D3DCOLOR(0), D3DCOLOR(0xFF000000)}) {
      IDirect3DTexture9* tex = nullptr;
      // D3DX_DEFAULT_NONPOW2 keeps the image's size of 3 x 2. Rounding up to powers of two would
      // make rows of four texels, and p[3] would no longer be the black pixel that begins the
      // second row.
      ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, name, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, key,
                                             &info, nullptr, &tex),
                D3D_OK)
          << name;
      IDirect3DSurface9* level = nullptr;
      tex->GetSurfaceLevel(0, &level);
      std::vector<uint32_t> p = Pixels(level);
      // JPEG is lossy, so its colours may be off by up to 24, while the other kinds have to match
      // to within 1.
      int tolerance = std::string(name) == "pic.jpg" ? 24 : 1;
      EXPECT_TRUE(Near(p[0] | 0xFF000000u, 0xFFFF0000u, tolerance)) << name;
      EXPECT_TRUE(Near(p[2] | 0xFF000000u, 0xFF0000FFu, tolerance)) << name;
      EXPECT_TRUE(Near(p[4] | 0xFF000000u, 0xFFFFFFFFu, tolerance)) << name;
      // The key matches an exact colour. A JPEG's black may come back slightly off and so miss the
      // key, which is why that file is left out of this check.
      if (key != 0 && std::string(name) != "pic.jpg") {
        EXPECT_EQ(p[3] >> 24, 0u) << name;    // black became transparent
        EXPECT_EQ(p[0] >> 24, 255u) << name;  // red stayed
      }
      level->Release();
      tex->Release();
    }
  }
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileA("alpha.png", &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXGetImageInfoFromFileA("alpha.tga", &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
}

TEST_F(ImageFiles, BrokenFilesFailCleanly) {
  std::string png;
  ASSERT_TRUE(plat::ReadWholeFile("pic.png", png));
  // Eight bytes are the PNG signature alone. Thirty end inside the header chunk, which reaches to
  // 8 + 25 = 33 bytes. The last cut depends on the size of the file Python wrote.
  for (size_t cut : {size_t(8), size_t(30), png.size() / 2}) {
    ASSERT_TRUE(plat::WriteFileAtomic("cut.png", png.substr(0, cut)));
    D3DXIMAGE_INFO info;
    EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA("cut.png", &info))) << cut;
  }
  // An 18-byte header (run-length true colour, 16 x 16, 24 bits) and one run
  // packet whose pixel is cut short. Built as one literal: GCC 12 at -O2 warns
  // falsely about appending to a string made from a literal of given length.
  const std::string tga("\0\0\x0A\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0"
                        "\xFF\x01\x02",
                        21);
  // The packet byte 0xFF asks for 0x7F + 1 = 128 copies of a three-byte pixel, and two bytes
  // follow it. The explicit length of 21, 18 for the header and 3 for the packet, is needed
  // because the literal holds zero bytes that would otherwise end the string.
  ASSERT_TRUE(plat::WriteFileAtomic("run.tga", tga));  // a run past the data
  D3DXIMAGE_INFO info;
  EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA("run.tga", &info)));
  ASSERT_TRUE(plat::WriteFileAtomic("junk.bmp", "BM junk"));
  EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA("junk.bmp", &info)));
  EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA("missing.png", &info)));
}

// Images are data-tree files: a link out of the tree (to an image that would
// load from inside), a device and a FIFO load nothing by any of the calls.
TEST_F(ImageFiles, FilesThatLeadOutsideTheDataTreeAreNotLoaded) {
  std::string png;
  ASSERT_TRUE(plat::ReadWholeFile("pic.png", png));
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(3, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &target, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  // The load from an ordinary file has to succeed first. It shows that the surface and the
  // arguments are good, so that the refusals that follow can be put down to where the files lead.
  ASSERT_EQ(D3DXLoadSurfaceFromFileA(level, nullptr, nullptr, "pic.png", nullptr, D3DX_FILTER_NONE, 0, nullptr),
            D3D_OK);
  gwtest::ExpectRefusesFilesOutsideTheTree(".png", png, [&](const std::string& name) {
    D3DXIMAGE_INFO info;
    bool read = SUCCEEDED(D3DXGetImageInfoFromFileA(name.c_str(), &info));
    // The call stands to the left of || on purpose: with read first, an earlier success would
    // short-circuit the expression and this loader would not be tried. The texture load below is
    // written the same way.
    read = SUCCEEDED(D3DXLoadSurfaceFromFileA(level, nullptr, nullptr, name.c_str(), nullptr, D3DX_FILTER_NONE, 0,
                                              nullptr)) ||
           read;
    IDirect3DTexture9* tex = nullptr;
    read = SUCCEEDED(D3DXCreateTextureFromFileA(device_, name.c_str(), &tex)) || read;
    if (tex) tex->Release();
    return read;
  });
  level->Release();
  target->Release();
  // A tool reads an image its user names wherever it lies.
  gwtest::OutsideLink named("named.png", png);
  plat::gfx::Image image;
  std::string error;
  EXPECT_TRUE(plat::gfx::ReadImageFile("named.png", image, error)) << error;
  EXPECT_EQ(image.width, 3);
}

// Hand-made headers whose fields disagree with the pixels they describe.
std::string Le(uint32_t v, int bytes) {
  // The lowest byte comes first, as BMP and TGA store their numbers: Le(4096, 2) is 0x1000,
  // written as the bytes 0x00, 0x10.
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}

std::string BmpFile(int width, int height, int bpp, uint32_t compression, const std::string& masks,
                    size_t pixelBytes) {
  // The fields add up to the 40 bytes that the first one declares. pixelBytes is a separate
  // argument, not worked out from width, height and bpp, so a caller can describe more pixels than
  // the file holds.
  std::string info = Le(40, 4) + Le(uint32_t(width), 4) + Le(uint32_t(height), 4) + Le(1, 2) + Le(uint32_t(bpp), 2) +
                     Le(compression, 4) + Le(0, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4);
  // The pixels start after the 14-byte file header, the info header and any masks: 14 + 40 = 54
  // without masks, 14 + 40 + 12 = 66 with three of them.
  uint32_t offset = uint32_t(14 + info.size() + masks.size());
  return "BM" + Le(offset + uint32_t(pixelBytes), 4) + Le(0, 4) + Le(offset, 4) + info + masks +
         std::string(pixelBytes, '\x55');
}

TEST(ImageDecoders, HeadersThatDisagreeWithThePixelsFail) {
  std::string rgbMasks = Le(0xFF0000, 4) + Le(0xFF00, 4) + Le(0xFF, 4);
  // Each case has a plausible header and too little or unsuitable data. Sixteen 24-bit pixels take
  // 48 bytes, where 32-bit reads would want 64. The cut bitmap needs 16 * 2 * 4 = 128 bytes and
  // has 64. In the last case a 32-bit run packet takes 5 bytes for 128 pixels, so 100 bytes give
  // 2560 of the 16,777,216 pixels declared.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      // Bit fields describe 16- or 32-bit pixels only; 24-bit rows are narrower than 32-bit reads.
      {"24-bit bit fields", BmpFile(16, 1, 24, 3, rgbMasks, 48)},
      {"8-bit bit fields", BmpFile(4, 1, 8, 3, rgbMasks, 4)},
      {"pixels cut short", BmpFile(16, 2, 32, 0, "", 16 * 4)},
      // A TGA header of 4096 x 4096 pixels with no pixels behind it, plain and run-length coded.
      {"TGA without pixels", std::string("\0\0\x02", 3) + std::string(9, '\0') + Le(4096, 2) + Le(4096, 2) + "\x20\x08"},
      {"TGA runs cut short",
       std::string("\0\0\x0A", 3) + std::string(9, '\0') + Le(4096, 2) + Le(4096, 2) + "\x20\x08" +
           std::string(100, '\xFF')},
  };
  for (const Case& c : cases) {
    plat::gfx::Image img;
    std::string error;
    // A failed decode also has to leave a message in error, which the next line checks.
    EXPECT_FALSE(plat::gfx::DecodeImage(c.bytes, img, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // The same layouts with the fields in agreement decode.
  for (const std::string& good : {BmpFile(16, 1, 32, 3, rgbMasks, 64), BmpFile(16, 2, 24, 0, "", 96)}) {
    // Here the sizes agree: 16 * 4 = 64 bytes for the row of 32-bit pixels, and 2 * 48 = 96 for
    // the 24-bit rows, whose 48 bytes are already a multiple of four and need no padding.
    plat::gfx::Image img;
    std::string error;
    EXPECT_TRUE(plat::gfx::DecodeImage(good, img, error)) << error;
    EXPECT_EQ(img.width, 16);
  }
}

TEST_F(ImageFiles, ScreenshotBmpReadsBackWithAnotherDecoder) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.f, 0);
  // The right and bottom edges are exclusive, so the block covers columns 1 and 2 of row 2 alone.
  // Its place shows mistakes in row order: upside down, the block would lie in row 1 of the four.
  // Its unequal red and blue would also show swapped channels.
  RECT r{1, 2, 3, 3};
  device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFFC08040, 1.f, 0);
  RECT shot{0, 0, 5, 4};
  ASSERT_EQ(D3DXSaveSurfaceToFileA("shot.bmp", D3DXIFF_BMP, backBuffer_, nullptr, &shot), D3D_OK);
  std::ofstream("check.py") << "from PIL import Image\nim = Image.open('shot.bmp').convert('RGB')\n"
                               "print(im.size[0], im.size[1])\n"
                               "for y in range(im.size[1]):\n  print(' '.join('%02x%02x%02x' % im.getpixel((x, y)) "
                               "for x in range(im.size[0])))\n";
  ASSERT_EQ(std::system("/usr/bin/python3 check.py > out.txt"), 0);
  std::ifstream in("out.txt");
  int w = 0, h = 0;
  in >> w >> h;
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 4);
  std::vector<std::string> pixels;
  // After the size come 5 * 4 = 20 words in reading order, so pixel (x, y) of the screenshot is
  // pixels[y * 5 + x].
  for (std::string s; in >> s;) pixels.push_back(s);
  ASSERT_EQ(pixels.size(), 20u);
  EXPECT_EQ(pixels[0], "102030");
  EXPECT_EQ(pixels[2 * 5 + 1], "c08040");
  EXPECT_EQ(pixels[2 * 5 + 2], "c08040");
  EXPECT_EQ(pixels[2 * 5 + 3], "102030");
  EXPECT_EQ(pixels[3 * 5 + 1], "102030");
}

TEST_F(Resources, FontsResolveAndDrawInsideTheirMeasuredRectangle) {
  for (const char* face : {"Arial", "Courier"}) {
    plat::gfx::FontMatch m = plat::gfx::MatchFont(face, false, false);
    EXPECT_FALSE(m.file.empty()) << face;
    EXPECT_TRUE(plat::FileExists(m.file)) << face;
  }
  LOGFONTA lf;
  // A negative height asks for a character height of 14 pixels, where a positive one would be the
  // height of the whole line cell.
  lf.lfHeight = -14;
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strcpy(lf.lfFaceName, "Arial");
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirect(device_, &lf, &font), D3D_OK);
  // The rectangle starts as a single pixel. DT_CALCRECT draws nothing and widens it to the size of
  // the text, and the pixel check further down uses the result as its bounds.
  RECT rect{10, 20, 11, 21};
  const char* text = "Hello \xCF\xF0\xE8";  // Latin and code page 1251 Cyrillic
  int height = font->DrawTextA(text, -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_GT(height, 10);
  EXPECT_GT(rect.right - rect.left, 40);
  EXPECT_EQ(rect.bottom - rect.top, height);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->BeginScene();
  // Drawing starts from the one-pixel rectangle again, with DT_NOCLIP letting the text run past
  // it. The text is thus placed by its top left corner, and any disagreement between measuring and
  // drawing is not hidden by clipping.
  RECT at{10, 20, 11, 21};
  EXPECT_EQ(font->DrawTextA(text, -1, &at, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX, 0xFFFFFFFF), height);
  device_->EndScene();
  int w = 0;
  std::vector<uint32_t> p = Pixels(backBuffer_, &w);
  // The text is white on black, so the blue channel alone tells how bright a pixel is, and the
  // threshold of 0x20 skips the faintest smoothed edges. The lit count guards the other one: with
  // nothing drawn, outside would be 0 as well.
  int lit = 0, outside = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((p[size_t(y * w + x)] & 0xFF) > 0x20) {
        ++lit;
        if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) ++outside;
      }
  EXPECT_GT(lit, 30);
  EXPECT_EQ(outside, 0);
  // Courier at the debug font's size measures a fixed width per character.
  LOGFONTA debug;
  debug.lfHeight = -11;
  debug.lfWidth = -9;
  debug.lfPitchAndFamily = FIXED_PITCH;
  std::strcpy(debug.lfFaceName, "Courier");
  ID3DXFont* mono = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirect(device_, &debug, &mono), D3D_OK);
  RECT a{0, 0, 1, 1}, b{0, 0, 1, 1};
  mono->DrawTextA("iii", -1, &a, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
  mono->DrawTextA("WWW", -1, &b, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
  // Both rectangles start at 0, so right is the measured width. Narrow and wide letters have to
  // measure alike, and a width of 27 for three characters would be exactly the 9 asked for through
  // lfWidth, with 1.5 either way allowed.
  EXPECT_EQ(a.right, b.right);
  EXPECT_NEAR(double(a.right) / 3, 9.0, 1.5);
  mono->Release();
  font->Release();
}

TEST_F(Resources, AQuadAfterTextDrawsWhereItsVerticesSay) {
  // The text sets up its own vertex layout; a quad of the same kind as the
  // one drawn before the text must not be read through the text's layout.
  LOGFONTA lf{};
  lf.lfHeight = -14;
  lf.lfWeight = FW_NORMAL;
  std::strcpy(lf.lfFaceName, "Arial");
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirect(device_, &lf, &font), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->BeginScene();
  Plain2D();
  // The order of quad, text, quad within one scene is what is being tested. The second quad asks
  // for the same layout as the first, so a device that remembers the layout last set must notice
  // that the text changed it in between.
  Quad(0, 0, 4, 4, 0xFF00FF00);
  RECT at{2, 40, 3, 41};
  font->DrawTextA("Text", -1, &at, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX, 0xFFFFFFFF);
  Quad(20, 10, 50, 30, 0xFF0000FF);
  device_->EndScene();
  // This point is the middle of the second quad, which spans 20 to 50 by 10 to 30. The text begins
  // at row 40 and does not reach it.
  EXPECT_EQ(BackPixel(35, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(BackPixel(2, 2) & 0xFFFFFF, 0x00FF00u);
  font->Release();
}

TEST_F(Resources, SphereMeshHasItsCountsAndDraws) {
  ID3DXMesh* mesh = nullptr;
  // More vertices than 16-bit indices reach are refused before any is made:
  // 256 x 256 + 2 just too many, and ten thousand million.
  for (UINT n : {UINT(256), UINT(100000)}) {
    // With n slices and n + 1 stacks the sphere has n * n + 2 vertices: two poles and n rings of
    // n. For 256 that is 65,538, and sixteen bits reach 65,536. For 100,000 the count does not
    // even fit in 32 bits.
    EXPECT_EQ(D3DXCreateSphere(device_, 1.f, n, n + 1, &mesh, nullptr), D3DERR_INVALIDCALL) << n;
    EXPECT_EQ(mesh, nullptr);
  }
  ASSERT_EQ(D3DXCreateSphere(device_, 1.f, 12, 10, &mesh, nullptr), D3D_OK);
  // Twelve slices and ten stacks give nine rings of 12 vertices and two poles, 110 in all. The
  // faces are two caps of 12 triangles and eight bands of 24, together 216.
  EXPECT_EQ(mesh->GetNumVertices(), 12u * 9 + 2);
  EXPECT_EQ(mesh->GetNumFaces(), 2u * 12 * 9);
  void* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  // A vertex is six floats, the position followed by the normal, hence the step of 6. For radius 1
  // the squares of the position's coordinates add up to 1.
  const float* v = static_cast<const float*>(data);
  for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
    EXPECT_NEAR(v[6 * i] * v[6 * i] + v[6 * i + 1] * v[6 * i + 1] + v[6 * i + 2] * v[6 * i + 2], 1.0, 1e-4);
  mesh->UnlockVertexBuffer();
  Plain2D();
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // The matrix has no perspective. It halves x and y, so the unit sphere becomes a disc half as
  // wide as the view, and it maps z from -1..1 to 0.25..0.75, inside the depth range, so that
  // nothing is clipped.
  D3DMATRIX proj{};
  proj._11 = 0.5f;
  proj._22 = 0.5f;
  proj._33 = 0.25f;
  proj._43 = 0.5f;
  proj._44 = 1;
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The colour comes from the constant texture factor, so the disc is plain white whatever the
  // lighting or texture state, and the centre can be compared exactly.
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->BeginScene();
  EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(BackPixel(32, 32), 0xFFFFFFFFu);  // the disc's centre
  EXPECT_EQ(BackPixel(2, 2), 0xFF000000u);
  EXPECT_EQ(mesh->Release(), 0u);
}

// ---- test controls

class SmallDevice : public DeviceTest {
 protected:
  // The tests of this fixture read these values back through the device and the Direct3D object.
  // The order of the depth formats matters: D16 stands first and is the one an automatic depth
  // buffer of unknown format receives.
  void Configure(plat::gfx::DeviceConfig& c) override {
    c.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    c.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    c.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
    c.adapters[0].description = "Test adapter";
    c.adapters[0].modes = {D3DDISPLAYMODE{800, 600, 60, D3DFMT_X8R8G8B8}, D3DDISPLAYMODE{800, 600, 75, D3DFMT_X8R8G8B8}};
  }
};

TEST_F(SmallDevice, ReportsTheConfiguredAdaptersCapsAndDepthFormats) {
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER9 id;
  d3d_->GetAdapterIdentifier(0, 0, &id);
  EXPECT_STREQ(id.Description, "Test adapter");
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
  // Mode indices count from 0, so index 1 is the second configured mode, the one at 75 Hz.
  EXPECT_EQ(mode.RefreshRate, 75u);
  D3DCAPS9 caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  // D3DPS_VERSION(1, 4) is 0xFFFF0104. The mask drops the upper half, which marks a pixel shader,
  // and leaves the major and minor numbers.
  EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x104u);
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D16), D3D_OK);
  // D24X8 is not in the configured list. Having D24S8, of the same depth, does not make it
  // available.
  EXPECT_TRUE(FAILED(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24X8)));
  IDirect3DTexture9* tex = nullptr;
  // The configuration sets the power-of-two capability, and neither 3 nor 300 is a power of two.
  EXPECT_EQ(device_->CreateTexture(3, 300, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3DERR_INVALIDCALL);
}

// An automatic depth buffer of unknown format takes the device's first depth
// format, or none when the device has none; a format the device lacks is refused.
TEST_F(SmallDevice, AnAutomaticDepthBufferOfUnknownFormatTakesTheDevicesFirst) {
  D3DPRESENT_PARAMETERS p = params_;
  p.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  IDirect3DDevice9* second = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &second), D3D_OK);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(second->GetDepthStencilSurface(&depth), D3D_OK);
  D3DSURFACE_DESC desc;
  depth->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_D16);
  EXPECT_EQ(desc.Width, params_.BackBufferWidth);
  depth->Release();
  DWORD z = 0;
  second->GetRenderState(D3DRS_ZENABLE, &z);
  // A device's depth test starts switched on when it was made with an automatic depth buffer and
  // off when it was not. DepthlessDevice checks the other half of this rule.
  EXPECT_EQ(z, DWORD(D3DZB_TRUE));
  EXPECT_EQ(second->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.f, 0), D3D_OK);
  p.AutoDepthStencilFormat = D3DFMT_D24X8;
  EXPECT_EQ(second->Reset(&p), D3DERR_INVALIDCALL);
  p.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  // A Reset refused for its format must not spoil the device: the same device accepts the next one
  // with valid parameters.
  EXPECT_EQ(second->Reset(&p), D3D_OK);
  EXPECT_EQ(second->Release(), 0u);
  // The same unsupported format gets a different answer from each call: Reset reports
  // D3DERR_INVALIDCALL, CreateDevice D3DERR_NOTAVAILABLE.
  p.AutoDepthStencilFormat = D3DFMT_D24X8;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &second),
            D3DERR_NOTAVAILABLE);
}

class DepthlessDevice : public DeviceTest {
 protected:
  void Configure(plat::gfx::DeviceConfig& c) override {
    c.depthFormats = {};
    autoDepthFormat_ = D3DFMT_UNKNOWN;  // the only one a device without depth formats takes
  }
};

TEST_F(DepthlessDevice, MakesNoDepthBufferForAnUnknownFormat) {
  IDirect3DSurface9* depth = nullptr;
  EXPECT_EQ(device_->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  // The value starts at 1, unlike the expected D3DZB_FALSE, so a GetRenderState that wrote nothing
  // would be caught.
  DWORD z = 1;
  device_->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, DWORD(D3DZB_FALSE));
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 0.f, 0), D3D_OK);
  // Clearing a depth buffer that does not exist is an error, and the refused call leaves the
  // colour of the clear before it in place.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(BackPixel(5, 5), 0xFF336699u);
}

TEST_F(Resources, InjectedFailuresAnswerAsDirect3DWould) {
  // The last argument is how many calls fail. The first two creations answer with the injected
  // code, whatever their pool, and the third succeeds, which shows that the count runs out.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 2);
  IDirect3DTexture9* tex = nullptr;
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3DERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  tex->Release();
  // Hardware vertex processing refused once: software is still possible.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateDeviceHardware, D3DERR_NOTAVAILABLE, 1);
  IDirect3DDevice9* second = nullptr;
  D3DPRESENT_PARAMETERS p = params_;
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &second),
            D3DERR_NOTAVAILABLE);
  // The injected failure applies to hardware vertex processing, so a program that falls back to
  // software, as here, still gets its device.
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &second), D3D_OK);
  second->Release();
  plat::gfx::InjectFailure(plat::gfx::GfxCall::BeginScene, D3DERR_INVALIDCALL, 1);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  // This succeeds because the failed call did not open a scene; a second BeginScene inside an open
  // scene would be refused.
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  device_->EndScene();
}

TEST_F(Resources, LostDeviceNeedsAResetWithoutVideoMemoryResources) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  // This texture is held through both the refused resets and the successful one, showing that the
  // managed pool does not block a reset.
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  // The device goes through three states, seen through TestCooperativeLevel: lost, then waiting
  // for a reset once LetDeviceReset is called, then working after Reset succeeds. While it is
  // lost, Reset itself answers D3DERR_DEVICELOST.
  plat::gfx::MakeDeviceLost(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Reset(&params_), D3DERR_DEVICELOST);
  // Drawing while lost does nothing and does not fail.
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  PlainVertex v[3] = {};
  device_->SetFVF(kPlainFvf);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(PlainVertex)), D3D_OK);
  device_->EndScene();
  plat::gfx::LetDeviceReset(device_);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Video-memory resources and references to the back buffer block the reset.
  EXPECT_EQ(device_->Reset(&params_), D3DERR_INVALIDCALL);
  target->Release();
  // The render target is gone, but the fixture's back buffer reference remains and is enough on
  // its own to block the reset. It has to be released and fetched again afterwards, because the
  // reset replaces the buffer.
  EXPECT_EQ(device_->Reset(&params_), D3DERR_INVALIDCALL);
  backBuffer_->Release();
  backBuffer_ = nullptr;
  // A new width makes the reset visible: the back buffer fetched afterwards has to be 32 wide, so
  // the new parameters were really applied.
  D3DPRESENT_PARAMETERS bigger = params_;
  bigger.BackBufferWidth = 32;
  ASSERT_EQ(device_->Reset(&bigger), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_), D3D_OK);
  D3DSURFACE_DESC desc;
  backBuffer_->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  // Managed textures live through it with their pixels.
  D3DLOCKED_RECT lr;
  EXPECT_EQ(managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  managed->UnlockRect(0);
  managed->Release();
}

TEST_F(Resources, ReleaseCountsFollowReferences) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  device_->SetTexture(1, tex);
  // Creation, the level and the stage's binding make three references, and releasing the program's
  // own leaves two. The texture stays alive without tex being held, until the level is released
  // and the stage is cleared.
  EXPECT_EQ(tex->Release(), 2u);  // the level and the binding hold it
  level->Release();
  device_->SetTexture(1, nullptr);  // the last reference goes
}

}  // namespace
}  // namespace gfxtest
