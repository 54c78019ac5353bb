// Arbitrary datagrams into the session layer: a host and a joined peer on
// 127.0.0.1 take raw datagrams from an unknown port and datagrams of every
// kind from each other's player (with the session's identity, so that the
// reliable channel, acknowledgements, keep-alives and leaving are reached).
// Nothing may crash, and the session's handler events stay well-formed.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/base/clock.h"
#include "platform/net/dplay8.h"

namespace {

const plat::DPNGUID kApp = {0x66757a7a, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// The host's handler keeps the ids of the players it creates: its own first.
HRESULT Handler(void* context, DWORD id, void* message) {
  if (!message) std::abort();
  if (id == plat::DPN_MSGID_CREATE_PLAYER && context)
    static_cast<std::vector<plat::DPNID>*>(context)->push_back(static_cast<plat::DPNMSG_CREATE_PLAYER*>(message)->dpnidPlayer);
  if (id == plat::DPN_MSGID_RECEIVE) {
    auto* m = static_cast<plat::DPNMSG_RECEIVE*>(message);
    if (m->dwReceiveDataSize && !m->pReceiveData) std::abort();
    volatile uint8_t sum = 0;
    for (DWORD i = 0; i < m->dwReceiveDataSize; ++i) sum = static_cast<uint8_t>(sum + m->pReceiveData[i]);
  }
  if (id == plat::DPN_MSGID_ENUM_HOSTS_QUERY) {
    static char answer[] = "answer";
    auto* m = static_cast<plat::DPNMSG_ENUM_HOSTS_QUERY*>(message);
    m->pvResponseData = answer;
    m->dwResponseDataSize = sizeof answer;
  }
  return 0;
}

plat::IDirectPlay8Address* Address(DWORD port) {
  plat::IDirectPlay8Address* a = nullptr;
  plat::DirectPlay8AddressCreate(&a);
  a->SetSP(plat::CLSID_DP8SP_TCPIP);
  a->AddComponentText(plat::DPNA_KEY_HOSTNAME, "127.0.0.1");
  a->AddComponentDword(plat::DPNA_KEY_PORT, port);
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    setenv("GW_NET_LOOPBACK", "1", 1);
    plat::SetNetBackend("udp");
    plat::UseManualClock(1000);
    return true;
  }();
  (void)ready;
  plat::IDirectPlay8Peer* host = nullptr;
  plat::IDirectPlay8Peer* member = nullptr;
  plat::DirectPlay8PeerCreate(&host);
  plat::DirectPlay8PeerCreate(&member);
  std::vector<plat::DPNID> ids;
  host->Initialize(&ids, Handler, 0);
  member->Initialize(nullptr, Handler, 0);
  plat::DPN_APPLICATION_DESC desc;
  desc.guidApplication = kApp;
  desc.dwMaxPlayers = 8;
  plat::IDirectPlay8Address* device = Address(0);
  if (host->Host(&desc, &device, 1, nullptr, 0) != 0) std::abort();
  plat::IDirectPlay8Address* where = nullptr;
  DWORD count = 1, port = 0;
  host->GetLocalHostAddresses(&where, &count, 0);
  where->GetComponentDword(plat::DPNA_KEY_PORT, &port);
  where->Release();
  plat::IDirectPlay8Address* target = Address(port);
  HRESULT joined = member->Connect(&desc, target, device, nullptr, 0, nullptr, plat::DPNCONNECT_SYNC);
  target->Release();
  device->Release();
  if (joined != 0) std::abort();

  size_t at = 0;
  while (at + 2 <= size) {
    uint8_t selector = data[at];
    size_t n = data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    const uint8_t* bytes = data + at;
    at += n;
    uint8_t kind = static_cast<uint8_t>(1 + (selector >> 2) % 10);
    switch (selector & 3) {
      case 0: plat::nettest::InjectDatagram(host, bytes, n, 9); break;
      case 1: plat::nettest::InjectDatagram(member, bytes, n, 9); break;
      case 2:
        if (ids.size() == 2) plat::nettest::InjectFromPlayer(member, ids[0], kind, bytes, n);
        break;
      default:
        if (ids.size() == 2) plat::nettest::InjectFromPlayer(host, ids[1], kind, bytes, n);
        break;
    }
    host->DoWork();
    member->DoWork();
    plat::AdvanceClock(selector & 0x80 ? 700 : 30);
  }
  host->Close(0);
  member->Close(0);
  host->Release();
  member->Release();
  return 0;
}
