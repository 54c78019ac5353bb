// Arbitrary payloads into the network object's handler: on the socket-free
// peer a host, the local player and a third player are in the session; the
// input is a series of events (received messages from any of them or from a
// stranger, players coming and going, enumeration answers), each followed by
// the object's readers. Nothing may crash, a map load is asked for only with
// a contained name, and the ring's indices stay inside it.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/media/net.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

namespace {

void RequestLoad(const STRING& name) {
  if (name.IsEmpty() || !plat::IsContainedPath(name.c_str())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    plat::SetNetBackend("local");
    plat::UseManualClock(1000);
    NET::Map.requestLoad = RequestLoad;
    return true;
  }();
  (void)ready;
  NET net(nullptr, "fuzz");
  if (net.Init() != 0) std::abort();
  net.Reset();
  plat::IDirectPlay8Peer* peer = net.Peer();
  const plat::DPNID ids[] = {900, 600, 700, 12345};
  plat::nettest::AddPlayer(peer, 900, L"Host", plat::DPNPLAYER_HOST);
  plat::nettest::AddPlayer(peer, 600, L"Mine", plat::DPNPLAYER_LOCAL);
  plat::nettest::AddPlayer(peer, 700, L"Other", 0);
  net.flags |= NET_CONNECTED;
  net.DoWork();

  size_t at = 0;
  while (at + 3 <= size) {
    uint8_t what = data[at];
    uint8_t who = data[at + 1];
    size_t n = data[at + 2] * 8u;
    at += 3;
    if (n > size - at) n = size - at;
    const uint8_t* bytes = data + at;
    at += n;
    plat::DPNID sender = ids[who % 4];
    switch (what % 6) {
      case 0:
      case 1: {
        plat::DPNMSG_RECEIVE m;
        m.dpnidSender = sender;
        m.pReceiveData = n ? bytes : nullptr;
        m.dwReceiveDataSize = static_cast<DWORD>(n);
        plat::nettest::InjectEvent(peer, plat::DPN_MSGID_RECEIVE, &m);
        break;
      }
      case 2:
        plat::nettest::AddPlayer(peer, 100 + who * 7u, L"New", 0);
        break;
      case 3:
        plat::nettest::RemovePlayer(peer, sender, who % 5);
        break;
      case 4: {
        plat::DPN_APPLICATION_DESC desc;
        desc.guidInstance.Data1 = who;
        std::vector<wchar_t> name(bytes, bytes + std::min<size_t>(n, 40));
        name.push_back(0);
        desc.pwszSessionName = name.data();
        plat::IDirectPlay8Address* address = nullptr;
        plat::DirectPlay8AddressCreate(&address);
        address->AddComponentText(plat::DPNA_KEY_HOSTNAME, std::string(reinterpret_cast<const char*>(bytes), std::min<size_t>(n, 20)));
        plat::DPNMSG_ENUM_HOSTS_RESPONSE m;
        m.pApplicationDescription = &desc;
        m.pAddressSender = address;
        m.pvResponseData = n ? bytes : nullptr;
        m.dwResponseDataSize = static_cast<DWORD>(n);
        plat::nettest::InjectEvent(peer, plat::DPN_MSGID_ENUM_HOSTS_RESPONSE, &m);
        address->Release();
        break;
      }
      default: {
        plat::DPNMSG_ENUM_HOSTS_QUERY q;
        plat::nettest::InjectEvent(peer, plat::DPN_MSGID_ENUM_HOSTS_QUERY, &q);
        break;
      }
    }
    net.DoWork();
    uint8_t buffer[NET_MESSAGE_SIZE];
    net.Receive(buffer, static_cast<int>(who) * 4, who % 3 == 0 ? -1 : who % 8);
    net.GetString(who % NET_STRING_TYPES, who & 1 ? -1 : who % 8);
    net.GetChatText(who);
    net.GetPlayerName(who % 10 - 1);
    net.GetGameDescription(who % 17);
    net.FreeLeftPlayers();
    if (net.msg_read < 0 || net.msg_read >= NET_RING_SIZE || net.msg_write < 0 || net.msg_write >= NET_RING_SIZE)
      std::abort();
    plat::AdvanceClock(100);
  }
  net.GameDisconnect();
  return 0;
}
