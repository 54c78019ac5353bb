// Adapters, display modes and the start dialog's lists, driven through a
// headless dialog with the start dialog's controls; format names and sizes.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/dlg_item.h"
#include "engine/render/format_names.h"
#include "engine/render/graph.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/resources.h"
#include "tests/render/graph_fixture.h"

namespace {

// The ids 1057 (adapters), 1058 (modes) and 2001 (full screen) are repeated in the fixture and the
// tests, so a change here must be made there too.
const char* kStartDialog = R"(
dialog START_DIALOG 0 0 200 80
  caption "Start"
  control combobox 1057 "" 8 8 120 80
  control combobox 1058 "" 8 24 120 80
  control autocheckbox 2001 "Full screen" 8 40 80 10
  control defbutton 1 "OK" 140 60 50 14
end
)";

// Handles nothing but the initial message. Choosing an item or clicking the box therefore has no
// effect on the renderer until a test calls Fill.
INT_PTR Modeless(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

D3DDISPLAYMODE Mode(UINT w, UINT h, UINT hz, D3DFORMAT f = D3DFMT_X8R8G8B8) { return D3DDISPLAYMODE{w, h, hz, f}; }

// Tests change config_ and params_ first, then call Make, then OpenDialog: the renderer takes its
// adapters and sizes from the first two, and filling the dialog needs graph_ to exist.
class DisplayModesTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    // A fatal assertion in the base class returns from its own SetUp alone, so the failure has to
    // be looked for here.
    if (HasFatalFailure()) return;
    plat::ResourceSet set;
    std::string error;
    ASSERT_TRUE(plat::ParseResourceScript(kStartDialog, "start.rc", &set, &error)) << error;
    // Must come before CreateDialogParam, which finds START_DIALOG among these resources.
    plat::SetResources(nullptr, std::move(set));
    // In Direct3D's enumeration order, with refresh-rate twins and a size the
    // start-up block does not allow.
    config_.adapters[0].modes = {Mode(640, 480, 60),   Mode(640, 480, 75),  Mode(800, 600, 60),
                                 Mode(1024, 768, 60),  Mode(1024, 768, 75), Mode(1280, 1024, 60),
                                 Mode(1600, 1200, 60), Mode(640, 480, 60, D3DFMT_R5G6B5)};
  }
  void TearDown() override {
    // The window goes first, while the headless platform and the renderer still exist. Tests that
    // open no dialog leave the handle null.
    if (dialog_) plat::DestroyWindow(dialog_);
    plat::headless::Reset();
    rendertest::GraphTest::TearDown();
  }

  // The dialog's three controls, filled as the start dialog does at its start.
  void OpenDialog() {
    dialog_ = plat::CreateDialogParam(nullptr, "START_DIALOG", nullptr, Modeless, 0);
    // On failure this returns from the helper, so Fill is not run on a null window.
    ASSERT_NE(dialog_, nullptr);
    Fill();
  }
  // Works in both directions: FillDisplayModes takes over the choice and the check now in the
  // controls, then writes the lists and the box's state back. Calling it again stands in for the
  // dialog's reaction to a user action.
  void Fill() {
    DLG_COMBO adapters(dialog_, 1057), modes(dialog_, 1058);
    DLG_CHECK full(dialog_, 2001);
    graph_->FillDisplayModes(&adapters, &modes, &full);
  }
  // The index counts from the largest mode, as in ADAPTER_INFO: 0 is 1280 x 1024 and 3 is 640 x
  // 480.
  void Choose(int modeIndex) {
    ASSERT_TRUE(plat::headless::SelectComboItem(dialog_, 1058, modeIndex));
    Fill();
  }
  DLG_COMBO ModeCombo() const { return DLG_COMBO(dialog_, 1058); }
  DLG_CHECK FullScreenBox() const { return DLG_CHECK(dialog_, 2001); }

  HWND dialog_ = nullptr;
};

TEST_F(DisplayModesTest, ModesAreListedOnceInReverseOrder) {
  GRAPH& g = Make();
  const ADAPTER_INFO& a = g.GetAdapter(0);
  // Eight configured modes come down to four: the two 75 Hz twins, 1600 x 1200 and the R5G6B5
  // entry add none of their own.
  ASSERT_EQ(a.modeCount, 4);
  EXPECT_EQ(a.modeWidth[0], 1280);
  EXPECT_EQ(a.modeWidth[1], 1024);
  EXPECT_EQ(a.modeWidth[2], 800);
  EXPECT_EQ(a.modeWidth[3], 640);
  EXPECT_EQ(a.desktopFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(std::string(a.name), "Mesa llvmpipe (OpenGL 3.3)");
  EXPECT_TRUE(log_.Contains("   Enum display modes 1024x768 X8R8G8B8 D16\r\n")) << log_.Text();
  EXPECT_EQ(a.FindMode(800, 600, 32), 2);
  // The size is listed, but at 32 bits; depth is part of the match, and -1 means not found.
  EXPECT_EQ(a.FindMode(800, 600, 16), -1);
}

TEST_F(DisplayModesTest, TheDialogListsAdaptersAndModesWithTheirData) {
  Make();
  OpenDialog();
  DLG_COMBO adapters(dialog_, 1057);
  ASSERT_EQ(adapters.GetCount(), 1);
  EXPECT_EQ(adapters.GetCurText(), "Mesa llvmpipe (OpenGL 3.3)");
  DLG_COMBO modes = ModeCombo();
  ASSERT_EQ(modes.GetCount(), 4);
  EXPECT_EQ(modes.GetCurText(), "640 x 480");
  // 768 is 0x300 in the upper half and 1024 is 0x400 in the lower, which leaves 0x8000 for the
  // depth.
  EXPECT_EQ(modes.GetItemData(1), 0x03008400);  // 1024 x 768, 32 bits
  EXPECT_TRUE(FullScreenBox().IsChecked() == false);
  EXPECT_TRUE(plat::IsWindowEnabled(plat::GetDlgItem(dialog_, 2001)));
}

TEST_F(DisplayModesTest, AModeLargerThanTheDesktopForcesFullScreen) {
  GRAPH& g = Make();
  OpenDialog();
  Choose(0);  // 1280 x 1024 on a 1024 x 768 desktop
  EXPECT_EQ(g.GetScreenX(), 1280);
  EXPECT_TRUE(FullScreenBox().IsChecked());
  // The box is disabled as well as checked, so the user cannot ask for a window larger than the
  // desktop.
  EXPECT_FALSE(plat::IsWindowEnabled(plat::GetDlgItem(dialog_, 2001)));
  EXPECT_TRUE(g.IsFullScreen());
  EXPECT_EQ(ModeCombo().GetCurText(), "1280 x 1024");
  Choose(2);  // 800 x 600 fits: the box is free again and keeps its check
  EXPECT_EQ(g.GetScreenX(), 800);
  EXPECT_TRUE(plat::IsWindowEnabled(plat::GetDlgItem(dialog_, 2001)));
  // The box is still checked from the forced mode, so this click clears it, and the Fill after it
  // passes that on to the renderer.
  ASSERT_TRUE(plat::headless::Click(dialog_, 2001));
  Fill();
  EXPECT_FALSE(g.IsFullScreen());
}

TEST_F(DisplayModesTest, ADesktopOfAnotherDepthForcesFullScreen) {
  // Set before Make. The listed modes stay X8R8G8B8, so even a size that fits the desktop cannot
  // run in a window.
  config_.adapters[0].desktop.Format = D3DFMT_R5G6B5;
  GRAPH& g = Make();
  OpenDialog();
  EXPECT_TRUE(FullScreenBox().IsChecked());
  EXPECT_FALSE(plat::IsWindowEnabled(plat::GetDlgItem(dialog_, 2001)));
  EXPECT_TRUE(g.IsFullScreen());
}

TEST_F(DisplayModesTest, AnAdapterWithoutAllowedModesKeepsTheSizeAndListsNothing) {
  params_.allowedDepths[1] = 0;  // 16 bits only: no X8R8G8B8 mode is allowed
  // No configured mode is 700 wide, so finding this width afterwards shows that filling an empty
  // list left the size alone.
  params_.screenWidth = 700;
  GRAPH& g = Make();
  EXPECT_EQ(g.GetAdapter(0).modeCount, 0);
  OpenDialog();
  EXPECT_EQ(ModeCombo().GetCount(), 0);
  EXPECT_EQ(g.GetScreenX(), 700);
}

TEST_F(DisplayModesTest, ModeAndAdapterListsStopAtTheirSize) {
  // Twenty distinct sizes, 400 to 590 wide, are all allowed, so the limit of 16 is the one thing
  // that can shorten the list. The loop writes entries 0 to 19 of both allowed lists, which need
  // room for them.
  config_.adapters[0].modes.clear();
  for (int i = 0; i < 20; ++i) {
    params_.allowedWidths[i] = 400 + 10 * i;
    params_.allowedHeights[i] = 300;
    config_.adapters[0].modes.push_back(Mode(UINT(400 + 10 * i), 300, 60));
  }
  // Copied after the modes are filled in, so every added adapter brings the same twenty. Nine
  // adapters are one more than the list takes.
  plat::gfx::AdapterConfig second = config_.adapters[0];
  while (config_.adapters.size() < 9) config_.adapters.push_back(second);
  GRAPH& g = Make();
  EXPECT_EQ(g.GetAdapterCount(), 8);
  EXPECT_EQ(g.GetAdapter(0).modeCount, 16);
  // What does not fit is dropped with a line in the log, and the renderer is still made.
  EXPECT_TRUE(log_.Contains("More than 8 display adapters")) << log_.Text();
  EXPECT_TRUE(log_.Contains("More than 16 display modes"));
}

TEST(ModeTexts, NameTheDepthOnlyWhenFormatsDiffer) {
  ADAPTER_INFO a;
  a.modeCount = 2;
  a.modeWidth[0] = a.modeWidth[1] = 800;
  a.modeHeight[0] = a.modeHeight[1] = 600;
  a.modeFormat[0] = a.modeFormat[1] = D3DFMT_X8R8G8B8;
  EXPECT_EQ(a.GetModeText(1), "800 x 600");
  // Changing entry 1 also changes the text of entry 0, because the depth is shown as soon as the
  // formats in the list differ.
  a.modeFormat[1] = D3DFMT_R5G6B5;
  EXPECT_EQ(a.GetModeText(1), "800 x 600 x 16bpp");
  EXPECT_EQ(a.GetModeText(0), "800 x 600 x 32bpp");
}

TEST(FormatNames, NamesAndSizes) {
  struct Case {
    D3DFORMAT format;
    const char* name;
    int bits;
  };
  // A size of 0 means that no size is given, not that the format is empty: A8L8, D16 and DXT4 have
  // names but return 0. A8B8G8R8 is a real Direct3D format that shares the name for unknown ones.
  for (Case c : {Case{D3DFMT_R8G8B8, "R8G8B8", 24}, Case{D3DFMT_A8R8G8B8, "A8R8G8B8", 32},
                 Case{D3DFMT_X1R5G5B5, "X1R5G5B5", 16}, Case{D3DFMT_P8, "P8", 8}, Case{D3DFMT_A8L8, "A8L8", 0},
                 Case{D3DFMT_D16, "D16", 0}, Case{D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 0},
                 Case{D3DFMT_INDEX32, "INDEX32", 0}, Case{D3DFMT_DXT1, "DXT1", 4}, Case{D3DFMT_DXT4, "DXT4", 0},
                 Case{D3DFMT_DXT5, "DXT5", 8}, Case{D3DFMT_UNKNOWN, "Unknown", 0}, Case{D3DFMT_A8B8G8R8, "Unknown", 0}}) {
    EXPECT_EQ(FormatName(c.format), c.name);
    EXPECT_EQ(FormatBitsPerPixel(c.format), c.bits) << c.name;
  }
}

TEST(TextureArgs, NameModifiersAndSelectors) {
  EXPECT_EQ(TextureArgName(D3DTA_TEXTURE), "tex");
  EXPECT_EQ(TextureArgName(D3DTA_CURRENT | D3DTA_COMPLEMENT), "inv - cur");
  // The modifiers are flag bits added to the selector. Their prefixes come in a fixed order, alp
  // before inv, whatever the order in the expression.
  EXPECT_EQ(TextureArgName(D3DTA_SPECULAR | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE), "alp - inv - spec");
  EXPECT_EQ(TextureArgName(D3DTA_TFACTOR), "tfac");
  // A selector without a name gives empty text rather than an error.
  EXPECT_EQ(TextureArgName(D3DTA_TEMP), "");
}

TEST_F(DisplayModesTest, TheStageTextReadsTheDevice) {
  // Open rather than Make, because the text is read back from a live device.
  GRAPH& g = Open();
  g.GetDevice()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  g.GetDevice()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BLENDTEXTUREALPHA);
  // Only three states are set here; the other arguments in the expected text, such as Arg2 = dif,
  // are what stage 0 already holds once the renderer is open.
  g.GetDevice()->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
  EXPECT_EQ(TextureStageText(g.GetDevice()),
            "Op = sel2 Arg1 = tex Arg2 = dif AOp = tex_alpha Arg1 = tex Arg2 = inv - tfac");
}

}  // namespace
