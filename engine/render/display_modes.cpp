// The display adapters and modes the renderer offers, the start dialog's
// lists, and the texture-stage text of the log.
#include <cstdio>
#include <cstring>

#include "engine/foundation/dlg_item.h"
#include "engine/foundation/error_log.h"
#include "engine/render/format_names.h"
#include "engine/render/graph.h"
#include "platform/win/window.h"

namespace {

// Upper limit on how much of the driver's description goes into the adapter's name.
constexpr int kAdapterNameChars = 80;
// A mode item's data: height in the high word, width below, and this bit for
// a 32-bit mode.
constexpr LPARAM kModeData32 = 0x8000;
// The width has 15 bits, so it must stay below 32768 or it would run into the colour bit. 1024 x
// 768 in 32 bits packs as 0x03008400.
constexpr LPARAM kModeWidthMask = 0x7FFF;

bool Has32Bits(D3DFORMAT format) { return FormatBitsPerPixel(format) == 32; }

}  // namespace

// Both lists end at the first zero or at their fixed size. An empty depth list or an empty size
// list therefore refuses every mode. Width and height are matched as a pair at the same index,
// never separately.
bool GRAPH_PARAMS::IsModeAllowed(int width, int height, int bits) const {
  bool depth = false;
  for (int i = 0; i < kMaxDepths && allowedDepths[i] != 0; ++i)
    if (allowedDepths[i] == bits) depth = true;
  if (!depth) return false;
  for (int i = 0; i < kMaxSizes && allowedWidths[i] != 0; ++i)
    if (allowedWidths[i] == width && allowedHeights[i] == height) return true;
  return false;
}

// Rebuilds the adapter's entry from Direct3D. The parallel mode arrays are filled up to modeCount,
// which grows only once a mode's values are all stored, because FindMode searches the same arrays
// while the loop runs.
void ADAPTER_INFO::Fill(int index, IDirect3D9* d3d, const GRAPH_PARAMS& params) {
  D3DADAPTER_IDENTIFIER9 id;
  D3DDISPLAYMODE desktop{};
  d3d->GetAdapterIdentifier(UINT(index), 0, &id);
  d3d->GetAdapterDisplayMode(UINT(index), &desktop);
  // The copy below brings no terminator with it, so these zeros end a description shorter than the
  // limit.
  std::memset(name, 0, sizeof name);
  std::memcpy(name, id.Description, strnlen(id.Description, kAdapterNameChars));
  if (ErrorLog) ErrorLog->Log(" %s", name);
  desktopFormat = desktop.Format;
  modeCount = 0;

  const int count = int(d3d->GetAdapterModeCount(UINT(index), D3DFMT_X8R8G8B8));
  // Runs from the last enumerated mode to the first, so the adapter's last mode lands at index 0,
  // the one FillDisplayModes falls back on.
  for (int number = count - 1; number >= 0; --number) {
    D3DDISPLAYMODE m{};
    if (FAILED(d3d->EnumAdapterModes(UINT(index), D3DFMT_X8R8G8B8, UINT(number), &m))) continue;
    const int w = int(m.Width), h = int(m.Height);
    if ((m.Format == D3DFMT_X8R8G8B8 || m.Format == D3DFMT_A8R8G8B8) && !params.IsModeAllowed(w, h, 32)) continue;
    // Of several entries with equal size and depth, the one met first in this backward walk stays.
    if (FindMode(w, h, FormatBitsPerPixel(m.Format)) >= 0) continue;  // another refresh rate
    if (modeCount == kMaxModes) {
      if (ErrorLog) ErrorLog->Log("   More than %i display modes: the rest are left out", kMaxModes);
      break;
    }
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    // The first depth format that matches wins, so D16 is preferred to the deeper ones. A mode
    // without a match is still listed, with D3DFMT_UNKNOWN.
    for (D3DFORMAT d : {D3DFMT_D16, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8})
      if (SUCCEEDED(d3d->CheckDepthStencilMatch(UINT(index), D3DDEVTYPE_HAL, m.Format, m.Format, d))) {
        depth = d;
        break;
      }
    modeWidth[modeCount] = w;
    modeHeight[modeCount] = h;
    modeFormat[modeCount] = m.Format;
    modeDepthFormat[modeCount] = depth;
    ++modeCount;
    if (ErrorLog)
      ErrorLog->Log("   Enum display modes %ix%i %s %s", w, h, FormatName(m.Format).c_str(), FormatName(depth).c_str());
  }
  D3DCAPS9 caps;
  d3d->GetDeviceCaps(UINT(index), D3DDEVTYPE_HAL, &caps);
  // The low four flag bits are rebuilt at each Fill; the higher ones keep their values.
  flags = (flags & ~0xFu) | FLAG_WINDOWED;
}

// Formats are compared by depth alone, so X8R8G8B8 and A8R8G8B8 of one size count as the same
// mode. Returns -1 when nothing matches.
int ADAPTER_INFO::FindMode(int width, int height, int bits) const {
  for (int i = 0; i < modeCount; ++i)
    if (modeWidth[i] == width && modeHeight[i] == height && FormatBitsPerPixel(modeFormat[i]) == bits) return i;
  return -1;
}

// The depth is added only if the adapter's formats differ: "1024 x 768" when all are alike,
// otherwise "1024 x 768 x 32bpp". The index is not checked and must be below modeCount.
STRING ADAPTER_INFO::GetModeText(int index) const {
  bool oneFormat = true;
  for (int i = 1; i < modeCount; ++i)
    if (modeFormat[i] != modeFormat[0]) oneFormat = false;
  char text[64];
  if (oneFormat)
    std::snprintf(text, sizeof text, "%i x %i", modeWidth[index], modeHeight[index]);
  else
    std::snprintf(text, sizeof text, "%i x %i x %ibpp", modeWidth[index], modeHeight[index],
                  FormatBitsPerPixel(modeFormat[index]));
  return STRING(text);
}

// Serves both the first filling and each later change. A combo that already has items is read as
// the user's choice, an empty one is only filled. The steps depend on their order: the adapter
// decides which modes exist, the mode decides whether a window is possible, and the list is
// rebuilt last from the settled values.
void GRAPH::FillDisplayModes(DLG_COMBO* adapterCombo, DLG_COMBO* modeCombo, DLG_CHECK* fullScreenCheck) {
  // 1. The adapter: the combo's choice, or the list filled for the first time.
  if (adapterCombo->GetCount() > 0) {
    LPARAM chosen = adapterCombo->GetCurData();
    // Any other value keeps the earlier adapter, since the number indexes adapters_ below.
    if (chosen >= 0 && chosen < adapterCount_) selectedAdapter_ = int(chosen);
  } else {
    // Only the first filling copies the renderer's state into the box; afterwards step 4 takes the
    // state from the box.
    if (fullScreenCheck) fullScreenCheck->SetCheck(IsFullScreen());
    adapterCombo->Reset();
    for (int i = 0; i < adapterCount_; ++i) adapterCombo->AddItem(adapters_[i].name, i);
    adapterCombo->SetCurSel(adapterCombo->FindData(selectedAdapter_));
  }
  const ADAPTER_INFO& adapter = adapters_[selectedAdapter_];

  // 2. The mode the combo has chosen.
  if (modeCombo->GetCount() > 0) {
    LPARAM data = modeCombo->GetCurData();
    if (data >= 0) {
      // Undoes the packing: 0x03008400 gives width 0x400 = 1024, height 0x300 = 768 and the 32-bit
      // flag.
      screenSize_ = VECTOR2(int(data & kModeWidthMask), int(data >> 16));
      status_ = (data & kModeData32) ? status_ | STATUS_COLOR32 : status_ & ~STATUS_COLOR32;
    }
  }

  // 3. A mode the adapter lacks becomes its first one; an adapter without an
  // allowed mode keeps the size and lists nothing.
  const bool color32 = (status_ & STATUS_COLOR32) != 0;
  if (adapter.FindMode(int(screenSize_.x), int(screenSize_.y), color32 ? 32 : 16) < 0 && adapter.modeCount > 0) {
    screenSize_ = VECTOR2(adapter.modeWidth[0], adapter.modeHeight[0]);
    status_ = Has32Bits(adapter.modeFormat[0]) ? status_ | STATUS_COLOR32 : status_ & ~STATUS_COLOR32;
  }

  // 4. A window is possible only on a desktop as deep as the mode and large enough.
  if (fullScreenCheck) {
    const bool windowed = (adapter.flags & ADAPTER_INFO::FLAG_WINDOWED) &&
                          ((status_ & STATUS_COLOR32) != 0) == Has32Bits(adapter.desktopFormat) &&
                          plat::GetSystemMetrics(SM_CXSCREEN) >= int(screenSize_.x) &&
                          plat::GetSystemMetrics(SM_CYSCREEN) >= int(screenSize_.y);
    if (windowed) {
      fullScreenCheck->Enable(true);
    } else {
      // Ticked and locked, so the user cannot ask for a window that the desktop cannot hold.
      fullScreenCheck->SetCheck(true);
      fullScreenCheck->Enable(false);
    }
    // Read back from the box after the forced tick, so that the status follows it too.
    status_ = fullScreenCheck->IsChecked() ? status_ | STATUS_FULL_SCREEN : status_ & ~STATUS_FULL_SCREEN;
  }

  // 5. The adapter's modes, the current one selected.
  modeCombo->Reset();
  // Taken afresh, because step 3 may have changed the depth since color32 was read.
  const bool want32 = (status_ & STATUS_COLOR32) != 0;
  for (int i = 0; i < adapter.modeCount; ++i) {
    const bool is32 = Has32Bits(adapter.modeFormat[i]);
    LPARAM data = LPARAM(adapter.modeHeight[i]) << 16 | adapter.modeWidth[i] | (is32 ? kModeData32 : 0);
    int item = modeCombo->AddItem(adapter.GetModeText(i), data);
    if (adapter.modeWidth[i] == int(screenSize_.x) && adapter.modeHeight[i] == int(screenSize_.y) && is32 == want32)
      modeCombo->SetCurSel(item);
  }
}

// The modifier flags become prefixes and the masked low bits the source, so a complemented diffuse
// argument reads "inv - dif". A source without a case adds nothing after the prefixes.
STRING TextureArgName(DWORD argument) {
  STRING text;
  if (argument & D3DTA_ALPHAREPLICATE) text += "alp - ";
  if (argument & D3DTA_COMPLEMENT) text += "inv - ";
  switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      text += "dif";
      break;
    case D3DTA_CURRENT:
      text += "cur";
      break;
    case D3DTA_TEXTURE:
      text += "tex";
      break;
    case D3DTA_TFACTOR:
      text += "tfac";
      break;
    case D3DTA_SPECULAR:
      text += "spec";
      break;
    default:
      break;
  }
  return text;
}

namespace {

// Operations without a case here all read "unknown" in the log.
const char* TextureOpName(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE:
      return "dis";
    case D3DTOP_SELECTARG1:
      return "sel1";
    case D3DTOP_SELECTARG2:
      return "sel2";
    case D3DTOP_MODULATE:
      return "mod";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "tex_alpha";
    default:
      return "unknown";
  }
}

}  // namespace

// Describes stage 0 only. The order of states fixes which v goes where in the text: colour in 0 to
// 2, alpha in 3 to 5. Without a device the zeros remain, which read as "unknown" for the
// operations and "dif" for the arguments.
STRING TextureStageText(IDirect3DDevice9* device) {
  DWORD v[6] = {};
  const D3DTEXTURESTAGESTATETYPE states[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                              D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
  if (device)
    for (int i = 0; i < 6; ++i) device->GetTextureStageState(0, states[i], &v[i]);
  return STRING("Op = ") + TextureOpName(v[0]) + " Arg1 = " + TextureArgName(v[1]) + " Arg2 = " +
         TextureArgName(v[2]) + " AOp = " + TextureOpName(v[3]) + " Arg1 = " + TextureArgName(v[4]) +
         " Arg2 = " + TextureArgName(v[5]);
}
