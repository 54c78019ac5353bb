// Media control strings for CD audio. This machine has no CD drive: opening
// "cdaudio" fails, and every command to a device that is not open fails too.
#pragma once

#include <string_view>

#include "platform/base/wintypes.h"

using MCIERROR = DWORD;
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;

constexpr UINT MM_MCINOTIFY = 0x3B9;

namespace plat {

// Runs one command ("open cdaudio alias X shareable", "play X notify", ...);
// 0 on success. Notifications would go to the window; none are sent here.
MCIERROR MciSendString(std::string_view command, char* returnText, UINT returnSize, HWND callback);

}  // namespace plat
