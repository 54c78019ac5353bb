// Where the window layer reports errors: a stale handle, a malformed resource
// script, a file dialog's failure. The program routes these lines into its own
// log; until it does, they go to the standard error.
#pragma once

#include <functional>
#include <string_view>

namespace plat {

using WinLogSink = std::function<void(std::string_view line)>;
// Returns the previous sink; an empty sink restores the standard error.
WinLogSink SetWinLogSink(WinLogSink sink);

}  // namespace plat
