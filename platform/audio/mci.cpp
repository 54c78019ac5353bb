/*
 * Answers media control strings with no device behind them: the first word picks the error, for
 * open together with the second, and no command succeeds.
 */
#include "platform/audio/mci.h"

#include <sstream>
#include <string>

#include "platform/base/codepage.h"

namespace plat {

MCIERROR MciSendString(std::string_view command, char* returnText, UINT returnSize, HWND) {
  // Leaves an empty string for callers that read the text despite the error; a null or zero-sized
  // buffer is not touched.
  if (returnText && returnSize > 0) returnText[0] = '\0';
  std::istringstream words{std::string(command)};
  std::string verb, device;
  words >> verb >> device;
  static const char* const kVerbs[] = {"open", "close", "play", "stop", "pause", "resume", "seek", "set", "status"};
  bool known = false;
  for (const char* v : kVerbs) known = known || EqualsNoCase(verb, v);
  if (!known) return MCIERR_UNRECOGNIZED_COMMAND;
  // No drive, so no device ever opens and no alias ever names one.
  if (EqualsNoCase(verb, "open")) return EqualsNoCase(device, "cdaudio") ? MCIERR_CANNOT_LOAD_DRIVER : MCIERR_INVALID_DEVICE_NAME;
  return MCIERR_INVALID_DEVICE_NAME;
}

}  // namespace plat
