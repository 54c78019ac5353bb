/*
 * Checks what TEXTURE makes of a request (sides, format, bytes counted) and how its locks, loads,
 * palettes and surface copies behave on an offscreen device. The parameterised fixtures override
 * Configure to change the caps or the format list that the device is made with, and the test
 * bodies then create textures and compare. Results come back through the log captured by the
 * fixture, through the byte total measured from the start of the test, and through TexturePixels,
 * which reads the texture back. Failures of the graphics layer are injected as a number of answers
 * for one kind of call, so their order and count matter in those tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/texture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/golden_image.h"

namespace {

using rendertest::TextureTest;

// Returns the texels row by row, so the texel at (x, y) is p[y * width + x]. The width is dropped
// here, and callers index with the texture's created width, which can be larger than the one they
// asked for.
std::vector<uint32_t> TexturePixels(TEXTURE& t) {
  std::vector<uint32_t> p;
  int w = 0, h = 0;
  EXPECT_TRUE(plat::gfx::ReadSurfacePixels(t.GetSurface(), p, w, h));
  return p;
}

// ---- sizes -------------------------------------------------------------------

struct SizeCase {
  const char* device;
  DWORD textureCaps;  // added to the default caps, which allow any size
  int width, height;
  // Both what the texture reports and what level 0 of the Direct3D texture really measures.
  int createdWidth, createdHeight;
};

class TextureSizes : public TextureTest, public ::testing::WithParamInterface<SizeCase> {
 protected:
  void Configure(plat::gfx::DeviceConfig& c) override {
    // The bits are added with OR, so a case can only add to the default caps, and a 0 leaves them
    // as they are.
    c.caps.TextureCaps |= GetParam().textureCaps;
    // Large enough for 300 to round up to 512 without meeting the size limit, which
    // SmallTextureDevice tests.
    c.caps.MaxTextureWidth = c.caps.MaxTextureHeight = 1024;
  }
};

TEST_P(TextureSizes, FollowTheDeviceRules) {
  const SizeCase& c = GetParam();
  TEXTURE t(c.width, c.height, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
  ASSERT_TRUE(t.IsCreated()) << c.device;
  EXPECT_EQ(t.GetWidth(), c.createdWidth) << c.device;
  EXPECT_EQ(t.GetHeight(), c.createdHeight) << c.device;
  D3DSURFACE_DESC desc{};
  t.GetTexture()->GetLevelDesc(0, &desc);
  EXPECT_EQ(int(desc.Width), c.createdWidth);
  EXPECT_EQ(int(desc.Height), c.createdHeight);
}

// Power-of-two devices round each side up, so 3 x 300 gives 4 x 512, and a square device then
// takes the larger side for both. The conditional cap lifts the rounding, so 5 x 6 stays. Sides
// below 4 become 4 even where any size is allowed: 3 x 300 gives 4 x 300 and 1 x 2 gives 4 x 4.
INSTANTIATE_TEST_SUITE_P(
    Devices, TextureSizes,
    ::testing::Values(SizeCase{"powers of two", D3DPTEXTURECAPS_POW2, 3, 300, 4, 512},
                      SizeCase{"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 3, 300, 512,
                               512},
                      SizeCase{"any size", 0, 3, 300, 4, 300},
                      SizeCase{"conditional powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL,
                               5, 6, 5, 6},
                      SizeCase{"square, any size", D3DPTEXTURECAPS_SQUAREONLY, 10, 20, 20, 20},
                      SizeCase{"tiny", 0, 1, 2, 4, 4}));

class SmallTextureDevice : public TextureTest {
 protected:
  void Configure(plat::gfx::DeviceConfig& c) override {
    c.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    c.caps.MaxTextureWidth = c.caps.MaxTextureHeight = 256;
  }
};

// The limit is compared with the side after rounding: 257 and 300 both become 512, which is the
// 0x200 in the log, and 512 is more than 256. The messages differ by axis, so each request is
// oversize in one direction only.
TEST_F(SmallTextureDevice, AnOversizeRequestReportsTheRoundedSide) {
  TEXTURE wide(257, 10, D3DFMT_A8R8G8B8, 0);
  EXPECT_FALSE(wide.IsCreated());
  EXPECT_TRUE(log_.Contains("TEXTURE: 0x200 Invalid initial sizeX")) << log_.Text();
  TEXTURE tall(10, 300, D3DFMT_A8R8G8B8, 0);
  EXPECT_FALSE(tall.IsCreated());
  EXPECT_TRUE(log_.Contains("TEXTURE: 0x200 Invalid initial sizeY")) << log_.Text();
  // Requests that fail must leave the byte total as it was.
  EXPECT_EQ(Bytes(), 0);
}

// The line is logged by TEXTURE::InitCaps during SetUp, so it is in the log before the body runs.
// The expected text stops before the memory figure, which is not checked.
TEST_F(SmallTextureDevice, TheCapsLineNamesTheProbedCaps) {
  EXPECT_TRUE(log_.Contains("TextureCaps=POWER2 DYNAMIC DXT1 DXT3 DXT5 MAXSIZE=256,256 MAXTEXTUREMEMORY = "))
      << log_.Text();
  EXPECT_FALSE(TEXTURE::GetCaps().condNonPow2);
}

// Without the power-of-two cap the line names both NOTPOWER2 and COND_NON_POW2, where the device
// limited to 256 names POWER2 alone.
TEST_F(TextureTest, TheCapsLineOfTheDefaultDevice) {
  EXPECT_TRUE(log_.Contains("TextureCaps=NOTPOWER2 COND_NON_POW2 DYNAMIC DXT1 DXT3 DXT5 MAXSIZE=4096,4096 "
                            "MAXTEXTUREMEMORY = "))
      << log_.Text();
}

// ---- formats -------------------------------------------------------------------

struct FormatCase {
  const char* what;
  std::vector<D3DFORMAT> refused;  // taken out of the device's texture formats
  D3DFORMAT requested;
  unsigned flags;
  D3DFORMAT created;
  // What HasAlpha must report, which is not the same as the created format having alpha bits: P8
  // with WANT_ALPHA is created as A1R5G5B5 and still reports false.
  bool hasAlpha;
};

class TextureFormats : public TextureTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  void Configure(plat::gfx::DeviceConfig& c) override {
    // A format taken out of this list is one the device refuses, which is what makes TEXTURE look
    // for a replacement.
    for (D3DFORMAT f : GetParam().refused) std::erase(c.textureFormats, f);
  }
};

TEST_P(TextureFormats, AdjustAndFallBack) {
  const FormatCase& c = GetParam();
  TEXTURE t(8, 8, c.requested, c.flags);
  ASSERT_TRUE(t.IsCreated()) << c.what;
  EXPECT_EQ(t.GetFormat(), c.created) << c.what;
  EXPECT_EQ(t.HasAlpha(), c.hasAlpha) << c.what;
  // Holds for the P8 requests too, since they are created in a format without a palette.
  EXPECT_FALSE(t.IsPaletted());
}

// The first rows change the format by request and flags alone, the later ones because the device
// refuses it. Replacements form a chain: R5G6B5 goes to X1R5G5B5, and to A1R5G5B5 when that is
// refused as well. The alpha answer follows the request, so L8 replaced by A8R8G8B8 reports none,
// while DXT3 replaced by A4R4G4B4 keeps it.
INSTANTIATE_TEST_SUITE_P(
    Requests, TextureFormats,
    ::testing::Values(
        FormatCase{"P8 becomes R5G6B5", {}, D3DFMT_P8, 0, D3DFMT_R5G6B5, false},
        FormatCase{"P8 keeping alpha becomes A8R8G8B8", {}, D3DFMT_P8, TEXTURE::HAS_ALPHA, D3DFMT_A8R8G8B8, true},
        FormatCase{"P8 wanting alpha becomes A1R5G5B5", {}, D3DFMT_P8, TEXTURE::WANT_ALPHA, D3DFMT_A1R5G5B5, false},
        FormatCase{"R5G6B5 wanting alpha", {}, D3DFMT_R5G6B5, TEXTURE::WANT_ALPHA, D3DFMT_A1R5G5B5, false},
        FormatCase{"R8G8B8 wanting alpha", {}, D3DFMT_R8G8B8, TEXTURE::WANT_ALPHA, D3DFMT_A8R8G8B8, false},
        FormatCase{"alpha formats say so", {}, D3DFMT_A4R4G4B4, 0, D3DFMT_A4R4G4B4, true},
        FormatCase{"R5G6B5 refused", {D3DFMT_R5G6B5}, D3DFMT_R5G6B5, 0, D3DFMT_X1R5G5B5, false},
        FormatCase{"R5G6B5 and X1R5G5B5 refused", {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, D3DFMT_R5G6B5, 0,
                   D3DFMT_A1R5G5B5, false},
        FormatCase{"DXT1 refused", {D3DFMT_DXT1}, D3DFMT_DXT1, 0, D3DFMT_R5G6B5, false},
        FormatCase{"DXT3 refused", {D3DFMT_DXT3}, D3DFMT_DXT3, 0, D3DFMT_A4R4G4B4, true},
        FormatCase{"L8 refused", {D3DFMT_L8}, D3DFMT_L8, 0, D3DFMT_A8R8G8B8, false},
        FormatCase{"R8G8B8 and X8R8G8B8 refused", {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}, D3DFMT_R8G8B8, 0,
                   D3DFMT_A8R8G8B8, false}));

class NoDxt5Device : public TextureTest {
 protected:
  void Configure(plat::gfx::DeviceConfig& c) override { std::erase(c.textureFormats, D3DFMT_DXT5); }
};

// DXT1 and DXT3 have replacements in the table above but DXT5 has none, so the texture stays
// uncreated and adds no bytes.
TEST_F(NoDxt5Device, AFormatWithoutFallBackFails) {
  TEXTURE t(8, 8, D3DFMT_DXT5, 0);
  EXPECT_FALSE(t.IsCreated());
  EXPECT_EQ(Bytes(), 0);
}

// ---- byte sizes ----------------------------------------------------------------

struct ByteCase {
  D3DFORMAT format;
  int64_t bytes;  // of 16 x 8 texels
};

class TextureBytes : public TextureTest, public ::testing::WithParamInterface<ByteCase> {};

// The inner scope destroys the texture before the last check, which shows that the destructor
// takes off exactly what creation added.
TEST_P(TextureBytes, CountInTheTotal) {
  const ByteCase& c = GetParam();
  {
    TEXTURE t(16, 8, c.format, 0);
    ASSERT_TRUE(t.IsCreated());
    EXPECT_EQ(t.GetByteSize(), c.bytes);
    EXPECT_EQ(Bytes(), c.bytes);
  }
  EXPECT_EQ(Bytes(), 0);
}

// The sizes cover the top level only. 16 x 8 is 128 texels, so L8 takes 128 bytes, R8G8B8 384 at
// three bytes a texel and A8R8G8B8 512. The DXT formats store blocks of 4 x 4 texels, here 4 x 2 =
// 8 blocks: 64 bytes at 8 each for DXT1, 128 at 16 each for DXT3 and DXT5.
INSTANTIATE_TEST_SUITE_P(Formats, TextureBytes,
                         ::testing::Values(ByteCase{D3DFMT_DXT1, 64}, ByteCase{D3DFMT_L8, 128},
                                           ByteCase{D3DFMT_DXT3, 128}, ByteCase{D3DFMT_DXT5, 128},
                                           ByteCase{D3DFMT_R8G8B8, 384}, ByteCase{D3DFMT_A8R8G8B8, 512},
                                           ByteCase{D3DFMT_X8R8G8B8, 512}, ByteCase{D3DFMT_R5G6B5, 256},
                                           ByteCase{D3DFMT_A4R4G4B4, 256}, ByteCase{D3DFMT_A8L8, 256}));

// ---- video memory ----------------------------------------------------------------

// A ring of frames of 400,000 bytes each.
class FakeRing : public FRAME_TEXTURE_RING {
 public:
  explicit FakeRing(int frames) : frames_(frames) {}
  bool IsEmpty() const override { return frames_ == 0; }
  // Falls by 400,000 with each UnloadOldest, and is widened before the multiplication so that the
  // product is 64-bit.
  int64_t GetBytes() const override { return int64_t(frames_) * 400000; }
  void UnloadOldest() override {
    --frames_;
    ++unloaded_;
  }
  int frames_;
  int unloaded_ = 0;
};

TEST_F(TextureTest, OutOfVideoMemoryWithAnEmptyRingFailsAtOnce) {
  // Two answers are queued to count the tries. If the first texture tried again it would use up
  // both, and the second one would be created.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 2);
  TEXTURE first(8, 8, D3DFMT_A8R8G8B8, 0);
  EXPECT_FALSE(first.IsCreated());
  // One try each: the second injected answer is still there for the next texture.
  TEXTURE second(8, 8, D3DFMT_A8R8G8B8, 0);
  EXPECT_FALSE(second.IsCreated());
  TEXTURE third(8, 8, D3DFMT_A8R8G8B8, 0);
  EXPECT_TRUE(third.IsCreated());
}

// One failure unloads frames until at least 1,000,000 bytes are free: 400,000 and 800,000 are too
// few, so a third frame goes, and the next try succeeds with two frames left.
TEST_F(TextureTest, OutOfVideoMemoryUnloadsAMillionBytesOfFramesPerTry) {
  FakeRing ring(5);
  SetFrameTextureRing(&ring);
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 1);
  TEXTURE t(8, 8, D3DFMT_A8R8G8B8, 0);
  EXPECT_TRUE(t.IsCreated());
  EXPECT_EQ(ring.unloaded_, 3);  // 1,200,000 bytes

  // Two failures: three frames, then the last two, then the ring is empty.
  FakeRing small(5);
  SetFrameTextureRing(&small);
  // The third failure meets an empty ring, and that ends the tries. With a fourth answer queued,
  // one would be left over for a later texture.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 3);
  TEXTURE u(8, 8, D3DFMT_A8R8G8B8, 0);
  EXPECT_FALSE(u.IsCreated());
  EXPECT_EQ(small.unloaded_, 5);
  // The rings are locals, so the pointer has to be cleared before they go out of scope, or later
  // textures would reach a destroyed ring.
  SetFrameTextureRing(nullptr);
}

// ---- locking -----------------------------------------------------------------------

TEST_F(TextureTest, AKindFourDepthTextureIsAPlainBuffer) {
  // This kind and format has no Direct3D texture behind it, so GetTexture is null and nothing is
  // added to the total. The pitch is 16 texels of two bytes, 32.
  TEXTURE t(16, 8, D3DFMT_D16, TEXTURE::KIND_SYSTEM);
  ASSERT_TRUE(t.IsCreated());
  EXPECT_EQ(t.GetTexture(), nullptr);
  EXPECT_EQ(Bytes(), 0);
  int pitch = 0;
  auto* whole = static_cast<uint16_t*>(t.Lock(pitch, nullptr));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(pitch, 32);
  RECT r{3, 2, 5, 4};
  auto* part = static_cast<uint16_t*>(t.Lock(pitch, &r));
  // The pointers count in texels of 16 bits, so two rows of 16 plus 3 gives 35, the index read
  // through the first pointer below. Both locks point into the same memory.
  EXPECT_EQ(part - whole, 2 * 16 + 3);
  part[0] = 0xBEEF;
  EXPECT_EQ(whole[35], 0xBEEF);
  t.Unlock();
}

TEST_F(TextureTest, AKindThreeLockLandsTheWrittenRectangle) {
  TEXTURE t(8, 8, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
  ASSERT_TRUE(t.IsCreated());
  int pitch = 0;
  uint8_t* bits = static_cast<uint8_t*>(t.Lock(pitch, nullptr));
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<uint32_t*>(bits + y * pitch)[x] = 0xFF000080u;
  t.Unlock();

  // The second lock covers 3 x 2 texels, and unlocking must write back only those: the rest has to
  // keep the blue from the first lock. The pitch is taken anew from each lock.
  RECT r{0, 0, 3, 2};
  bits = static_cast<uint8_t*>(t.Lock(pitch, &r));
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) reinterpret_cast<uint32_t*>(bits + y * pitch)[x] = 0xFFFF0000u;
  t.Unlock();

  std::vector<uint32_t> p = TexturePixels(t);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(p[size_t(y * 8 + x)], x < 3 && y < 2 ? 0xFFFF0000u : 0xFF000080u) << x << "," << y;
}

// Right and bottom are exclusive, so {4, 5, 6, 7} covers columns 4 and 5 of rows 5 and 6. The
// returned pointer is already at the corner of the rectangle, which is why the loops start at
// zero. The check of p[0] catches a copy that lands at the origin.
TEST_F(TextureTest, ARectangleAwayFromTheCornerLandsWhereItWasWritten) {
  TEXTURE t(8, 8, D3DFMT_A8R8G8B8, TEXTURE::KIND_RENDER_TARGET);
  ASSERT_TRUE(t.IsCreated());
  int pitch = 0;
  RECT r{4, 5, 6, 7};
  auto* bits = static_cast<uint8_t*>(t.Lock(pitch, &r));
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) reinterpret_cast<uint32_t*>(bits + y * pitch)[x] = 0xFF00FF00u;
  t.Unlock();
  std::vector<uint32_t> p = TexturePixels(t);
  EXPECT_EQ(p[5 * 8 + 4], 0xFF00FF00u);
  EXPECT_EQ(p[6 * 8 + 5], 0xFF00FF00u);
  EXPECT_NE(p[0], 0xFF00FF00u);
}

TEST_F(TextureTest, APowerOfTwoLockCopyGetsPowerOfTwoSides) {
  TEXTURE t(5, 3, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
  ASSERT_TRUE(t.IsCreated());
  int pitch = 0;
  // The left field carries a flag in place of a coordinate. A width of 5 then rounds up to 8
  // texels, and at four bytes each the pitch is 32.
  RECT r{TEXTURE::LOCK_POWER2_LEFT, 0, 5, 3};
  ASSERT_NE(t.Lock(pitch, &r), nullptr);
  EXPECT_EQ(pitch, 8 * 4);
  t.Unlock();
}

// Textures of this kind are locked through one copy that they share, so a lock on b must fail
// while a holds it. An Unlock on b without a lock must neither free the copy nor write a's texels
// into b.
TEST_F(TextureTest, ASecondLockThroughTheSharedCopyIsRefused) {
  TEXTURE a(4, 4, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
  TEXTURE b(4, 4, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
  int pitch = 0;
  auto* bits = static_cast<uint32_t*>(a.Lock(pitch, nullptr));
  ASSERT_NE(bits, nullptr);
  bits[0] = 0xFF112233u;
  EXPECT_EQ(b.Lock(pitch, nullptr), nullptr);
  EXPECT_TRUE(log_.Contains("TEXTURE: 0x0 Couldn't lock lock copy already in use")) << log_.Text();
  b.Unlock();  // b holds no lock: the copy stays a's
  a.Unlock();
  EXPECT_EQ(TexturePixels(a)[0], 0xFF112233u);
  EXPECT_NE(TexturePixels(b)[0], 0xFF112233u);
  // Free again once a unlocked.
  EXPECT_NE(b.Lock(pitch, nullptr), nullptr);
  b.Unlock();
}

TEST_F(TextureTest, AFailedLockCopyIsReported) {
  TEXTURE t(4, 4, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
  // Both ways of making the copy have to fail, first the plain surface and then the system-memory
  // texture. They are injected after t exists, so its own creation is not touched.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateSurface, E_OUTOFMEMORY, 1);
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateSystemMemoryTexture, E_OUTOFMEMORY, 1);
  int pitch = 0;
  EXPECT_EQ(t.Lock(pitch, nullptr), nullptr);
  EXPECT_TRUE(log_.Contains("Couldn't create the surface in system memory for lock surface in video memory"));
  // Only the plain surface failing: the copy is a system-memory texture's level.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateSurface, E_OUTOFMEMORY, 1);
  EXPECT_NE(t.Lock(pitch, nullptr), nullptr);
  t.Unlock();
}

TEST_F(TextureTest, ManagedAndDynamicTexturesLockDirectly) {
  for (unsigned kind : {TEXTURE::KIND_MANAGED, TEXTURE::KIND_DYNAMIC, TEXTURE::KIND_SYSTEM}) {
    TEXTURE t(4, 4, D3DFMT_A8R8G8B8, kind);
    ASSERT_TRUE(t.IsCreated());
    int pitch = 0;
    // A single texel at (1, 1), which is index 1 * 4 + 1 = 5 in the pixels read back.
    RECT r{1, 1, 2, 2};
    auto* bits = static_cast<uint32_t*>(t.Lock(pitch, &r));
    ASSERT_NE(bits, nullptr) << kind;
    bits[0] = 0xFFABCDEFu;
    t.Unlock();
    EXPECT_EQ(TexturePixels(t)[5], 0xFFABCDEFu) << kind;
  }
}

// ---- release, palettes, drawing errors --------------------------------------------------

TEST_F(TextureTest, AReferenceHeldElsewhereKeepsTheBytesInTheTotal) {
  auto t = std::make_unique<TEXTURE>(8, 8, D3DFMT_A8R8G8B8, 0);
  IDirect3DTexture9* held = t->GetTexture();
  held->AddRef();
  t.reset();
  EXPECT_TRUE(log_.Contains("TEXTURE: 1 Release count !=0")) << log_.Text();
  EXPECT_EQ(Bytes(), 256);
  EXPECT_EQ(held->Release(), 0u);
}

TEST_F(TextureTest, PalettesAreRefusedForTexturesWithout) {
  TEXTURE empty;
  PALETTEENTRY entries[256]{};
  empty.SetPalette(entries);
  EXPECT_TRUE(log_.Contains("Couldn't set the palette for non initialized texture"));
  // P8 is created as R5G6B5, so this texture exists but has no palette, which gives a different
  // message from the uncreated one.
  TEXTURE t(4, 4, D3DFMT_P8, 0);
  t.SetPalette(entries);
  EXPECT_TRUE(log_.Contains("Couldn't set the palette for non palette texture"));
}

TEST_F(TextureTest, DrawingAnUncreatedTextureFails) {
  TEXTURE t;
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(t.Draw(&r, nullptr, nullptr), E_FAIL);
  // The call has to fail before anything reaches the device, not merely return an error.
  EXPECT_EQ(plat::gfx::GetDeviceStats(device_).drawCalls, 0u);
}

// ---- files, data, surfaces ------------------------------------------------------------

TEST_F(TextureTest, AnImageFileLoadsWithItsColourKey) {
  // Two rows of three pixels. The file is written as Frame.png and opened as frame.png, so the
  // lookup must not depend on case.
  std::vector<uint32_t> argb = {0xFFFF00FFu, 0xFF102030u, 0xFF405060u, 0xFFFF00FFu, 0xFF000000u, 0xFFFFFFFFu};
  std::string error;
  ASSERT_TRUE(gwtest::WritePng(dir_.path() + "/Frame.png", argb, 3, 2, error)) << error;
  D3DXIMAGE_INFO info;
  auto t = TEXTURE::CreateFromFile("frame.png", 0xFFFF00FFu, &info);
  ASSERT_TRUE(t->IsCreated()) << log_.Text();
  EXPECT_EQ(t->GetFormat(), D3DFMT_A8R8G8B8);
  EXPECT_TRUE(t->HasAlpha());
  // The info holds the size of the image in the file, not the rounded size of the texture.
  EXPECT_EQ(info.Width, 3u);
  EXPECT_EQ(info.Height, 2u);
  // The loader rounds the sides up to powers of two.
  EXPECT_EQ(t->GetWidth(), 4);
  EXPECT_EQ(t->GetHeight(), 2);
  EXPECT_EQ(Bytes(), t->GetByteSize());
  std::vector<uint32_t> p = TexturePixels(*t);
  EXPECT_EQ(p[0] >> 24, 0u);  // keyed away
  EXPECT_EQ(p[1], 0xFF102030u);
  // The texture is 4 wide, so index 4 starts the second row and holds the image's fourth pixel,
  // again the key colour. Index 6 is the image's last pixel. The image is padded, not stretched.
  EXPECT_EQ(p[4] >> 24, 0u);
  EXPECT_EQ(p[6], 0xFFFFFFFFu);
}

TEST_F(TextureTest, AMissingImageFileIsReported) {
  auto t = TEXTURE::CreateFromFile("missing.png", 0, nullptr);
  // The call returns an object even when the file can't be read, so callers must ask IsCreated and
  // not test for null.
  EXPECT_FALSE(t->IsCreated());
  EXPECT_TRUE(log_.Contains("Couldn't create the texture from file 'missing.png'")) << log_.Text();
  EXPECT_EQ(t->GetWidth(), 4);
}

TEST_F(TextureTest, PixelsComeFromAStream) {
  STRING_STREAM s;
  // Texels are read row by row, so value 5 is the texel at (1, 1). 0xF800 sets the five red bits
  // and 0x001F the five blue ones. The tolerance of 8 below allows for widening them to eight
  // bits.
  for (int i = 0; i < 16; ++i) s.WriteUInt16(uint16_t(i == 5 ? 0xF800 : 0x001F));
  auto t = TEXTURE::CreateFromData(4, 4, D3DFMT_R5G6B5, 0, nullptr, s);
  ASSERT_TRUE(t->IsCreated());
  std::vector<uint32_t> p = TexturePixels(*t);
  EXPECT_TRUE(gfxtest::Near(p[5], 0xFFFF0000u, 8));
  EXPECT_TRUE(gfxtest::Near(p[6], 0xFF0000FFu, 8));
}

TEST_F(TextureTest, AShortStreamIsReportedAndLoadsNothing) {
  STRING_STREAM s;
  // Four bytes where 4 x 4 texels of two bytes need 32, the 0x20 in the log. The texture itself
  // stays created.
  s.WriteUInt32(0);
  auto t = TEXTURE::CreateFromData(4, 4, D3DFMT_R5G6B5, 0, nullptr, s);
  EXPECT_TRUE(t->IsCreated());
  EXPECT_TRUE(log_.Contains("TEXTURE: 0x20 Load texture data")) << log_.Text();
}

TEST_F(TextureTest, ARectangleOfASurfaceCopiesToAPoint) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  Quad(10, 10, 12, 12, 0xFF00FF00u);
  device_->EndScene();
  TEXTURE t(8, 8, D3DFMT_A8R8G8B8, TEXTURE::KIND_RENDER_TARGET);
  RECT from{10, 10, 12, 12};
  // The source corner (10, 10) lands on (3, 4), so the 2 x 2 square ends at (4, 5). These are the
  // two texels checked.
  POINT to{3, 4};
  EXPECT_EQ(t.CopyFromSurface(backBuffer_, &from, &to), D3D_OK);
  std::vector<uint32_t> p = TexturePixels(t);
  EXPECT_EQ(p[4 * 8 + 3], 0xFF00FF00u);
  EXPECT_EQ(p[5 * 8 + 4], 0xFF00FF00u);
  EXPECT_NE(p[0], 0xFF00FF00u);

  TEXTURE copy(4, 4, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
  IDirect3DSurface9* plain = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  plain->LockRect(&lr, nullptr, 0);
  static_cast<uint32_t*>(lr.pBits)[1] = 0xFF0A0B0Cu;
  plain->UnlockRect();
  // Both rectangles are 2 x 1, so nothing is scaled. The source texel at (1, 0) goes to (2, 2),
  // index 10 in a texture 4 wide.
  RECT sr{1, 0, 3, 1}, dr{2, 2, 4, 3};
  copy.CopyFromSameSurface(plain, &sr, &dr);
  EXPECT_EQ(TexturePixels(copy)[2 * 4 + 2], 0xFF0A0B0Cu);
  plain->Release();
}

}  // namespace
