// The effect format and the demo effect files: compile, look-ups by name,
// parameters reaching the shaders, pass states saved and restored, compiler
// messages.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/effect_file.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/support/temp_dir.h"

namespace gfxtest {
namespace {

// The demo's effect files, named as the game names them inside its data tree
// (the fixture's working folder).
std::string DemoFile(const char* name) { return std::string("vid\\") + name; }

// Adds the demo data folder and two compile helpers to DeviceTest. Load expects success and hands
// the effect to the caller; CompileError expects failure and hands back the compiler's text. An
// effect got from Load must be released before TearDown, because DeviceTest::TearDown expects the
// device's reference count to fall to 0.
class EffectTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    demo_ = std::make_unique<gwtest::WorkingFolder>(gwtest::DataDir() + "/../../data/demo");
  }
  // Undoes SetUp in reverse: the working folder goes first, then the device.
  void TearDown() override {
    demo_.reset();
    DeviceTest::TearDown();
  }
  // Returns a reference the caller must release, or null on failure. The checks here are non-fatal
  // because gtest's ASSERT macros need a void function, so callers assert on the pointer
  // themselves before using it.
  ID3DXEffect* Load(const std::string& file) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device_, file.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors);
    // A message buffer counts as a failure even when an effect came back, so a demo file that
    // compiles with mere warnings fails too.
    if (errors) {
      ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    EXPECT_EQ(hr, D3D_OK);
    return effect;
  }
  // Compiles from memory, so no file is involved. If the compiler fails without a message the
  // result is an empty string, and the callers' searches for words in it then fail.
  std::string CompileError(const std::string& text) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(device_, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect, &errors);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(effect, nullptr);
    // The text is copied into the string before the buffer that owns it is released.
    std::string message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    return message;
  }
  std::unique_ptr<gwtest::WorkingFolder> demo_;
};

TEST_F(EffectTest, DemoEffectHasTheRenderersNames) {
  for (const char* file : {"pseudo3d.fx", "pseudo3dnew.fx"}) {
    ID3DXEffect* e = Load(DemoFile(file));
    ASSERT_NE(e, nullptr) << file;
    for (const char* t : {"DrawLight10", "DrawLight20", "DrawBackWithZ", "DrawVolumeFog", "DrawObjectWithoutShader",
                          "DrawObject", "DrawObjectWithZ"})
      EXPECT_NE(e->GetTechniqueByName(t), nullptr) << file << " " << t;
    for (const char* p : {"RenderTargetTexture", "LightColor", "ZCoeff", "TexShift", "TexSize", "Diffuse", "Specular",
                          "mWorldView", "mView", "mProjection"})
      EXPECT_NE(e->GetParameterByName(nullptr, p), nullptr) << file << " " << p;
    // Unknown names must give null; otherwise the non-null checks above would prove nothing.
    EXPECT_EQ(e->GetTechniqueByName("NoSuchTechnique"), nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "NoSuchParameter"), nullptr);
    e->Release();
  }
  // These names are asked of pseudo3dnew.fx alone; the loop above holds the ones that both files
  // must have.
  ID3DXEffect* later = Load(DemoFile("pseudo3dnew.fx"));
  ASSERT_NE(later, nullptr);
  EXPECT_NE(later->GetTechniqueByName("DrawDistortion"), nullptr);
  for (const char* p : {"TargetSize", "TargetMul", "TargetShift"}) EXPECT_NE(later->GetParameterByName(nullptr, p), nullptr);
  later->Release();
}

// Draws with a technique over the whole back buffer and returns the centre pixel.
class DemoTechniques : public EffectTest {
 protected:
  // Leaves each test a loaded effect, a texture of one flat colour and an opaque black target. As
  // all 16 texels are 0xFF804020, the expected pixel does not depend on the filter or the exact
  // texel hit, and a draw that covers nothing stays black and is noticed.
  void SetUp() override {
    EffectTest::SetUp();
    effect_ = Load(DemoFile("pseudo3d.fx"));
    ASSERT_NE(effect_, nullptr);
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    texture_->LockRect(0, &lr, nullptr, 0);
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(lr.pBits)[i] = 0xFF804020;
    texture_->UnlockRect(0);
    Plain2D();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  }
  // gtest runs this even after a fatal failure in SetUp, hence the null checks. The texture is
  // unbound and both objects released before the base class checks the device's last reference.
  void TearDown() override {
    device_->SetTexture(0, nullptr);
    if (effect_) effect_->Release();
    if (texture_) texture_->Release();
    EffectTest::TearDown();
  }
  // Draws the same vertices once in each pass of the technique. `count` is the number of
  // primitives, not of vertices: a fan of 4 vertices has 2. The ASSERTs leave only this function,
  // so a test goes on to its pixel checks after one fails.
  void Run(const char* technique, const void* vertices, UINT stride, DWORD fvf, UINT count, D3DPRIMITIVETYPE type) {
    ASSERT_EQ(effect_->SetTechnique(effect_->GetTechniqueByName(technique)), D3D_OK);
    UINT passes = 0;
    device_->BeginScene();
    // Flags of 0 ask the effect to save the device state here and to put it back in End;
    // BackAndFogTechniquesDraw relies on that.
    ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
    ASSERT_GE(passes, 1u);
    for (UINT p = 0; p < passes; ++p) {
      effect_->BeginPass(p);
      // Set after BeginPass, so that the draw uses this vertex layout whatever the pass itself has
      // set.
      device_->SetFVF(fvf);
      EXPECT_EQ(device_->DrawPrimitiveUP(type, count, vertices, stride), D3D_OK);
      effect_->EndPass();
    }
    effect_->End();
    device_->EndScene();
  }
  ID3DXEffect* effect_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
};

// A mesh quad of 64 x 64 frame pixels with identity transforms but for the
// projection, which maps the screen centre to the origin.
struct Xyz {
  float x, y, z;
};

// Sets the projection and the vectors that the object techniques read. mWorldView is left as it
// is, so a test that needs a height sets it afterwards.
void ObjectSetup(ID3DXEffect* e) {
  D3DMATRIX proj{};
  // With w fixed at 1 the projection is orthographic: x = 32 gives 32 * 2 / 64 = 1, the right
  // edge. The minus in _22 turns y round, since frame rows run down and clip space runs up: y =
  // -32 gives +1, the top.
  proj._11 = 2.f / 64;
  proj._22 = -2.f / 64;
  proj._33 = 1.f / 8192;
  proj._44 = 1;
  e->SetMatrix(e->GetParameterByName(nullptr, "mProjection"), &proj);
  D3DXVECTOR4 shift{32.5f, 32.5f, 1, 1}, size{4, 4, 1, 1}, diffuse{1, 1, 1, 1}, specular{0, 0, 0, 0};
  e->SetVector(e->GetParameterByName(nullptr, "TexShift"), &shift);
  e->SetVector(e->GetParameterByName(nullptr, "TexSize"), &size);
  e->SetVector(e->GetParameterByName(nullptr, "Diffuse"), &diffuse);
  e->SetVector(e->GetParameterByName(nullptr, "Specular"), &specular);
}

TEST_F(DemoTechniques, DrawObjectDrawsTheFrameTexture) {
  ObjectSetup(effect_);
  device_->SetTexture(0, texture_);
  // The y values reach 32 / 0.7070602 = 45.26, which makes the quad taller than it is wide by the
  // same factor that the light test uses for its t coordinates.
  Xyz quad[4] = {{-32, -32 / 0.7070602f, 0}, {32, -32 / 0.7070602f, 0}, {32, 32 / 0.7070602f, 0}, {-32, 32 / 0.7070602f, 0}};
  Run("DrawObject", quad, sizeof(Xyz), D3DFVF_XYZ, 2, D3DPT_TRIANGLEFAN);
  EXPECT_TRUE(Near(BackPixel(32, 32), 0xFF804020));
  // The specular colour adds, the diffuse colour multiplies.
  D3DXVECTOR4 diffuse{0.5f, 1, 1, 1}, specular{0, 0, 0.5f, 0};
  effect_->SetVector("Diffuse", &diffuse);
  effect_->SetVector("Specular", &specular);
  Run("DrawObject", quad, sizeof(Xyz), D3DFVF_XYZ, 2, D3DPT_TRIANGLEFAN);
  // Red is 0x80 * 0.5 = 0x40, green stays 0x40, and blue is 0x20 + 0.5 * 255, about 0xA0. The
  // tolerance of 2 covers the rounding of both steps.
  EXPECT_TRUE(Near(BackPixel(32, 32), 0xFF4040A0, 2));
}

TEST_F(DemoTechniques, DrawObjectWithZWritesHalfTheHeightInAlpha) {
  ObjectSetup(effect_);
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1;
  // Direct3D matrices act on row vectors, so the fourth row holds the translation and _43 moves
  // the quad along z. In depth that is only 300 / 8192 = 0.037, well within the clip range.
  world._43 = 300;  // 300 units up
  effect_->SetMatrix("mWorldView", &world);
  device_->SetTexture(0, texture_);
  Xyz quad[4] = {{-32, -32 / 0.7070602f, 0}, {32, -32 / 0.7070602f, 0}, {32, 32 / 0.7070602f, 0}, {-32, 32 / 0.7070602f, 0}};
  Run("DrawObjectWithZ", quad, sizeof(Xyz), D3DFVF_XYZ, 2, D3DPT_TRIANGLEFAN);
  // 300 / 2 = 150 fits the 8-bit alpha channel; a height above 510 would not.
  EXPECT_EQ(BackPixel(32, 32) >> 24, 150u);
}

TEST_F(DemoTechniques, DrawObjectWithoutShaderUsesTheFixedStages) {
  device_->SetTexture(0, texture_);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // The second argument is the constant factor and not the vertex colour, so the white diffuse in
  // the vertices has no part in the result.
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF7F7F7F);
  // The texture coordinates run between the centres of the outer texels of the 4-texel texture:
  // 0.5 / 4 = 0.125 and 3.5 / 4 = 0.875.
  TintVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.125f, 0.125f}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.875f, 0.125f},
                     {64, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0.875f, 0.875f}, {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0.125f, 0.875f}};
  Run("DrawObjectWithoutShader", v, sizeof(TintVertex), kTintFvf, 2, D3DPT_TRIANGLEFAN);
  // Each channel is halved by 0x7F / 255: 0x80 becomes 0x40, 0x40 becomes 0x20 and 0x20 becomes
  // 0x10. Alpha is masked off because only the colour operation is under test.
  EXPECT_TRUE(Near(BackPixel(32, 32) & 0xFFFFFF, 0x402010, 2));
}

// The second texture set has four floats, so the FVF must carry D3DFVF_TEXCOORDSIZE4(1); with the
// default of two floats the vertex size would not match this 40-byte struct.
struct LightVertex {  // XYZRHW | TEX2 | TEXCOORDSIZE4(1)
  float x, y, z, rhw;
  float u, v;
  float s, t, r, q;
};

TEST_F(DemoTechniques, LightTechniquesBrightenTheSceneAtTheCentreOnly) {
  // The scene: the frame target holds grey; the light adds to the back buffer.
  IDirect3DTexture9* scene = nullptr;
  ASSERT_EQ(device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &scene, nullptr),
            D3D_OK);
  IDirect3DSurface9* s = nullptr;
  scene->GetSurfaceLevel(0, &s);
  device_->ColorFill(s, nullptr, 0x00808080);
  s->Release();
  effect_->SetTexture("RenderTargetTexture", scene);
  D3DXVECTOR4 color{0.2f, 0.2f, 0.2f, 0.2f}, z{0, 512.f / 32, -512.f / 32, 0};
  effect_->SetVector("LightColor", &color);
  effect_->SetVector("ZCoeff", &z);
  // One plus one blending over black leaves exactly the light's own output in the back buffer,
  // which is what the checks below measure.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  for (const char* technique : {"DrawLight10", "DrawLight20"}) {
    // Cleared for each technique, or the second light would add to the first and could pass on its
    // brightness.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    // Character 9 is the first digit of the name, '1' or '2'. The two techniques take different
    // light coordinates: DrawLight10 gets 0 to 1 in s and t, DrawLight20 gets -1 to 1 in s and
    // -1.414 to 1.414 in t, so the screen centre is (0.5, 0.5) in one and (0, 0) in the other.
    bool twenty = technique[9] == '2';
    float s0 = twenty ? -1.f : 0.f, t0 = twenty ? -1.f / 0.7070602f : 0.f, t1 = twenty ? 1.f / 0.7070602f : 1.f;
    float r = twenty ? 0.f : 0.5f;
    // The first texture set maps pixels one to one onto the 64-texel scene: Direct3D 9 puts pixel
    // centres at whole coordinates, so pixel 0 needs u = 0.5 / 64 to hit the centre of texel 0.
    LightVertex v[4] = {{0, 0, 0.5f, 1, 0.5f / 64, 0.5f / 64, s0, t0, r, 0.2f},
                        {64, 0, 0.5f, 1, 64.5f / 64, 0.5f / 64, 1, t0, r, 0.2f},
                        {64, 64, 0.5f, 1, 64.5f / 64, 64.5f / 64, 1, t1, r, 0.2f},
                        {0, 64, 0.5f, 1, 0.5f / 64, 64.5f / 64, s0, t1, r, 0.2f}};
    Run(technique, v, sizeof(LightVertex), D3DFVF_XYZRHW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE4(1), 2,
        D3DPT_TRIANGLEFAN);
    uint32_t centre = BackPixel(32, 32) & 0xFF, corner = BackPixel(1, 1) & 0xFF;
    EXPECT_GT(centre, 0x60u) << technique;
    EXPECT_LT(corner, 0x08u) << technique;
  }
  // Detaches the scene from the effect, which outlives this test body, before the local reference
  // is given up.
  effect_->SetTexture("RenderTargetTexture", nullptr);
  scene->Release();
}

TEST_F(DemoTechniques, BackAndFogTechniquesDraw) {
  device_->SetTexture(0, texture_);
  TintVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.125f, 0.125f}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.875f, 0.125f},
                     {64, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0.875f, 0.875f}, {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0.125f, 0.875f}};
  Run("DrawBackWithZ", v, sizeof(TintVertex), kTintFvf, 2, D3DPT_TRIANGLEFAN);
  EXPECT_TRUE(Near(BackPixel(32, 32), 0xFF804020));
  PlainVertex fog[4] = {{0, 0, 0.5f, 1, 0x80FFFFFF}, {64, 0, 0.5f, 1, 0x80FFFFFF}, {64, 64, 0.5f, 1, 0x80FFFFFF},
                        {0, 64, 0.5f, 1, 0x80FFFFFF}};
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  Run("DrawVolumeFog", fog, sizeof(PlainVertex), kPlainFvf, 2, D3DPT_TRIANGLEFAN);
  // White at alpha 0x80 over black gives 255 * 128 / 255 = 128, or 0x80, in each colour channel.
  EXPECT_TRUE(Near(BackPixel(32, 32) & 0xFFFFFF, 0x808080, 2));
  // The pass turned blending on; End gave the device its own state back.
  DWORD blend = 1;
  // `blend` starts at 1, so the 0 expected below can only have come from the device.
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
}

TEST_F(EffectTest, BrokenEffectsReportTheirFault) {
  std::string glsl = "effect 1\ncode vs\nvoid main() { gl_Position = vec4(0.0); }\nendcode\ncode ps\nvoid main() {\n"
                     "  gw_Output(vec4(undefinedThing));\n}\nendcode\ntechnique T\n pass P\n  vertexshader vs\n"
                     "  pixelshader ps\n endpass\nendtechnique\n";
  std::string message = CompileError(glsl);
  EXPECT_NE(message.find("technique 'T', pass 'P'"), std::string::npos) << message;
  EXPECT_NE(message.find("undefinedThing"), std::string::npos) << message;
  EXPECT_NE(message.find("0:7("), std::string::npos) << message;  // the file's own line number

  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      {"technique T\n", "must begin with"},
      {"effect 1\nparameter float9 X\n", "unknown parameter type"},
      {"effect 1\ntechnique T\n pass P\n  state NOSUCHSTATE 1\n endpass\nendtechnique\n", "unknown render state"},
      {"effect 1\ntechnique T\n pass P\n  state ZFUNC SIDEWAYS\n endpass\nendtechnique\n", "bad value"},
      {"effect 1\ntechnique T\n pass P\n  vertexshader nothing\n  pixelshader nothing\n endpass\nendtechnique\n",
       "no code named"},
      {"effect 1\ncode open\nvoid main() {}\n", "has no endcode"},
      {"effect 1\ntechnique T\n", "has no endtechnique"},
      {"effect 1\nsampler S 0 texture Missing\n", "names no texture parameter"},
  };
  // Each text is searched for a fragment of its message, so the wording around that fragment may
  // change freely.
  for (const Case& c : cases) {
    std::string m = CompileError(c.text);
    EXPECT_NE(m.find(c.words), std::string::npos) << c.text << " -> " << m;
  }
}

TEST_F(EffectTest, MissingFileFailsWithAMessage) {
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  EXPECT_TRUE(FAILED(D3DXCreateEffectFromFileA(device_, "vid\\no_such.fx", nullptr, nullptr, 0, nullptr, &effect, &errors)));
  // A file that cannot be opened must still fill the message buffer, as a compile error does.
  ASSERT_NE(errors, nullptr);
  errors->Release();
}

// The effect file is a data-tree file: a link out of the tree (to an effect
// that compiles from inside), a device and a FIFO give no effect.
TEST_F(EffectTest, FilesThatLeadOutsideTheDataTreeAreNotCompiled) {
  std::string text;
  // Read first, while the demo folder is still the working folder; the TempDir below takes its
  // place.
  ASSERT_TRUE(plat::ReadWholeFile(DemoFile("pseudo3d.fx"), text));
  gwtest::TempDir dir;
  dir.Write("inside.fx", text);
  // The control case: the same text compiles under a plain name, so a refusal below is due to
  // where the name leads and not to the contents.
  ID3DXEffect* inside = Load("inside.fx");
  ASSERT_NE(inside, nullptr);
  inside->Release();
  // The callback reports whether a name yielded an effect. It releases whatever came back in
  // either case, so no reference is left for the device check in TearDown.
  gwtest::ExpectRefusesFilesOutsideTheTree(".fx", text, [&](const std::string& name) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device_, name.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors);
    if (effect) effect->Release();
    if (errors) errors->Release();
    return SUCCEEDED(hr);
  });
}

}  // namespace
}  // namespace gfxtest
