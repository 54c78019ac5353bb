// Address objects: a service provider and named components, written as a
// URL "x-directplay:/provider=tcpip;hostname=...;port=...".
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/dplay8.h"

namespace plat {

bool operator==(const DPNGUID& a, const DPNGUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {

// isDword tells which of text and value counts; the other may still hold data from an earlier
// write.
struct Component {
  std::string name;
  bool isDword = false;
  std::string text;
  DWORD value = 0;
};

// Reference-counted: a new object starts with one reference and deletes itself when the last is
// released. Component names are unique, and their order of first addition is their order in the
// URL.
class Address final : public IDirectPlay8Address {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetSP(const DPNGUID& provider) override {
    // No other provider is accepted, which is why GetURLA can write a fixed provider name.
    if (!(provider == CLSID_DP8SP_TCPIP)) return DPNERR_INVALIDPARAM;
    provider_ = provider;
    hasProvider_ = true;
    return DPN_OK;
  }
  HRESULT GetSP(DPNGUID* provider) override {
    if (!provider) return DPNERR_INVALIDPARAM;
    if (!hasProvider_) return DPNERR_DOESNOTEXIST;
    *provider = provider_;
    return DPN_OK;
  }
  HRESULT AddComponentText(std::string_view name, std::string_view value) override {
    if (name.empty()) return DPNERR_INVALIDPARAM;
    // Setting a name again replaces its value, and its type if that differs, but keeps its
    // position.
    Component& c = Find(name);
    c.isDword = false;
    c.text = std::string(value);
    return DPN_OK;
  }
  HRESULT AddComponentDword(std::string_view name, DWORD value) override {
    if (name.empty()) return DPNERR_INVALIDPARAM;
    Component& c = Find(name);
    c.isDword = true;
    c.value = value;
    return DPN_OK;
  }
  HRESULT GetComponentText(std::string_view name, std::string* value) override {
    for (const Component& c : components_) {
      if (c.name != name) continue;
      // A component of the other type is an error, not converted, and the output stays untouched.
      if (c.isDword) return DPNERR_INVALIDPARAM;
      *value = c.text;
      return DPN_OK;
    }
    return DPNERR_DOESNOTEXIST;
  }
  HRESULT GetComponentDword(std::string_view name, DWORD* value) override {
    for (const Component& c : components_) {
      if (c.name != name) continue;
      if (!c.isDword) return DPNERR_INVALIDPARAM;
      *value = c.value;
      return DPN_OK;
    }
    return DPNERR_DOESNOTEXIST;
  }
  HRESULT GetURLA(char* buffer, DWORD* size) override {
    if (!size) return DPNERR_INVALIDPARAM;
    std::string url = "x-directplay:/";
    if (hasProvider_) url += "provider=tcpip";
    for (const Component& c : components_) {
      if (url.back() != '/') url += ';';
      url += c.name + "=" + (c.isDword ? std::to_string(c.value) : c.text);
    }
    // Counts the terminating null: with just the provider set, the URL has 28 characters and needs
    // 29 bytes. A null or short buffer gets this size back with the error, so a caller can ask
    // first and then call again.
    DWORD need = static_cast<DWORD>(url.size() + 1);
    if (!buffer || *size < need) {
      *size = need;
      return DPNERR_BUFFERTOOSMALL;
    }
    std::memcpy(buffer, url.c_str(), need);
    *size = need;
    return DPN_OK;
  }
  HRESULT Duplicate(IDirectPlay8Address** copy) override {
    if (!copy) return DPNERR_INVALIDPARAM;
    Address* a = new Address(*this);
    // The copy took over the source's reference count, but it has a single owner so far.
    a->refs_ = 1;
    *copy = a;
    return DPN_OK;
  }

 private:
  // Adds an empty component when the name is new, so the getters search for themselves instead.
  // The reference points into the vector and must be used before another component is added.
  Component& Find(std::string_view name) {
    for (Component& c : components_)
      if (c.name == name) return c;
    Component added;
    added.name = std::string(name);
    components_.push_back(added);
    return components_.back();
  }

  ULONG refs_ = 1;
  bool hasProvider_ = false;
  DPNGUID provider_;
  std::vector<Component> components_;
};

}  // namespace

// The caller receives the first reference and gives it up with Release.
HRESULT DirectPlay8AddressCreate(IDirectPlay8Address** out) {
  if (!out) return DPNERR_INVALIDPARAM;
  *out = new Address();
  return DPN_OK;
}

}  // namespace plat
