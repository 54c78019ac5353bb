#include "platform/win/backend.h"

namespace plat::win {

std::unique_ptr<Backend> MakeSdlBackend() { return nullptr; }
bool SdlDisplayAvailable() { return false; }

}  // namespace plat::win
