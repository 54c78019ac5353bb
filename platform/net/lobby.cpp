// The lobbied application. No lobby program exists on this platform, so no
// lobby ever launches the game: Initialize gives no connection handle and
// there are never connection settings to read.
#include "platform/net/dplay8.h"

namespace plat {
namespace {

class LobbiedApplication final : public IDirectPlay8LobbiedApplication {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Initialize(void* context, PFNDPNMESSAGEHANDLER handler, DPNHANDLE* connection, DWORD) override {
    if (!handler) return DPNERR_INVALIDPARAM;
    if (initialized_) return DPNERR_ALREADYINITIALIZED;
    initialized_ = true;
    context_ = context;
    handler_ = handler;
    if (connection) *connection = 0;
    return DPN_OK;
  }
  HRESULT GetConnectionSettings(DPNHANDLE, void*, DWORD* size, DWORD) override {
    if (!initialized_) return DPNERR_UNINITIALIZED;
    if (size) *size = 0;
    return DPNERR_INVALIDHANDLE;
  }
  HRESULT Close(DWORD) override {
    if (!initialized_) return DPNERR_UNINITIALIZED;
    initialized_ = false;
    handler_ = nullptr;
    context_ = nullptr;
    return DPN_OK;
  }

 private:
  ULONG refs_ = 1;
  bool initialized_ = false;
  void* context_ = nullptr;
  PFNDPNMESSAGEHANDLER handler_ = nullptr;
};

}  // namespace

HRESULT DirectPlay8LobbiedApplicationCreate(IDirectPlay8LobbiedApplication** out) {
  if (!out) return DPNERR_INVALIDPARAM;
  *out = new LobbiedApplication();
  return DPN_OK;
}

}  // namespace plat
