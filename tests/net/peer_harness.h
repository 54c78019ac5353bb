// Peers of the session layer in one test program: each records its handler's
// events; the clock is manual and sockets stay on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/net/dplay8.h"

namespace gwtest {

inline constexpr plat::DPNGUID kTestApp = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// The meaning depends on id. For a created player, data is the name and reason the local flag; for
// a received message, data is the payload; for an enumeration response, data is session name, bar
// and reply, and reason the player count.
struct PeerEvent {
  DWORD id = 0;
  plat::DPNID player = 0;
  DWORD reason = 0;
  std::string data;
};

class TestPeer {
 public:
  explicit TestPeer(const wchar_t* name) {
    EXPECT_EQ(plat::DirectPlay8PeerCreate(&peer), 0);
    EXPECT_EQ(peer->Initialize(this, &TestPeer::Handler, 0), 0);
    plat::DPN_PLAYER_INFO info;
    info.dwInfoFlags = plat::DPNINFO_NAME;
    info.pwszName = const_cast<wchar_t*>(name);
    peer->SetPeerInfo(&info, nullptr, nullptr, plat::DPNSETPEERINFO_SYNC);
  }
  ~TestPeer() {
    // Close comes first, while events still exists for any callback it makes.
    peer->Close(0);
    peer->Release();
  }
  // The peer holds this object's address as its handler context, so a copy would not receive the
  // events.
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  HRESULT Host(const wchar_t* session) {
    plat::DPN_APPLICATION_DESC desc;
    desc.guidApplication = app;
    desc.dwMaxPlayers = 8;
    desc.pwszSessionName = session;
    plat::IDirectPlay8Address* device = Address("127.0.0.1", 0);
    HRESULT hr = peer->Host(&desc, &device, 1, nullptr, plat::DPNSESSION_NODPNSVR);
    device->Release();
    return hr;
  }
  // Needs a successful Host before it; the result is what other peers pass to Join.
  uint16_t Port() {
    plat::IDirectPlay8Address* a = nullptr;
    DWORD n = 1;
    EXPECT_EQ(peer->GetLocalHostAddresses(&a, &n, 0), 0);
    DWORD port = 0;
    a->GetComponentDword(plat::DPNA_KEY_PORT, &port);
    a->Release();
    return static_cast<uint16_t>(port);
  }
  HRESULT Join(uint16_t port) {
    plat::DPN_APPLICATION_DESC desc;
    desc.guidApplication = app;
    plat::IDirectPlay8Address* host = Address("127.0.0.1", port);
    plat::IDirectPlay8Address* device = Address("127.0.0.1", 0);
    // Synchronous, so the result is that of the whole connect and a test can assert on it
    // directly.
    HRESULT hr = peer->Connect(&desc, host, device, nullptr, 0, nullptr, plat::DPNCONNECT_SYNC);
    host->Release();
    device->Release();
    return hr;
  }
  // The caller owns the returned reference and must release it.
  static plat::IDirectPlay8Address* Address(const char* host, DWORD port) {
    plat::IDirectPlay8Address* a = nullptr;
    plat::DirectPlay8AddressCreate(&a);
    a->SetSP(plat::CLSID_DP8SP_TCPIP);
    a->AddComponentText(plat::DPNA_KEY_HOSTNAME, host);
    a->AddComponentDword(plat::DPNA_KEY_PORT, port);
    return a;
  }
  // Sends exactly text.size() bytes: zeros inside are kept and none is added, so a test that wants
  // a terminator appends it. A target of 0 addresses all players.
  void Send(plat::DPNID to, const std::string& text) {
    peer->SendTo(to, text.data(), static_cast<DWORD>(text.size()), 0, nullptr, nullptr, plat::DPNSEND_GUARANTEED);
  }
  std::vector<PeerEvent> Of(DWORD id) const {
    std::vector<PeerEvent> out;
    for (const PeerEvent& e : events)
      if (e.id == id) out.push_back(e);
    return out;
  }
  // Returns 0 until the peer's own create event has been recorded.
  plat::DPNID LocalId() const {
    for (const PeerEvent& e : events)
      if (e.id == plat::DPN_MSGID_CREATE_PLAYER && e.reason == plat::DPNPLAYER_LOCAL) return e.player;
    return 0;
  }

  plat::IDirectPlay8Peer* peer = nullptr;
  plat::DPNGUID app = kTestApp;
  std::vector<PeerEvent> events;
  // True makes the handler turn down connection requests.
  bool refuse = false;
  std::string enumResponse = "players";

 private:
  static HRESULT Handler(void* context, DWORD id, void* message) {
    TestPeer* self = static_cast<TestPeer*>(context);
    PeerEvent e;
    e.id = id;
    switch (id) {
      case plat::DPN_MSGID_CREATE_PLAYER: {
        e.player = static_cast<plat::DPNMSG_CREATE_PLAYER*>(message)->dpnidPlayer;
        // GetPeerInfo puts the name in the same buffer as the structure, so it is copied out
        // before the buffer goes. If 512 bytes are too few, the event is still recorded, without
        // name or flag.
        std::vector<uint8_t> buffer(512);
        DWORD size = static_cast<DWORD>(buffer.size());
        auto* info = reinterpret_cast<plat::DPN_PLAYER_INFO*>(buffer.data());
        if (self->peer->GetPeerInfo(e.player, info, &size, 0) == 0) {
          e.reason = info->dwPlayerFlags & plat::DPNPLAYER_LOCAL;
          for (const wchar_t* c = info->pwszName; *c; ++c) e.data += static_cast<char>(*c);
        }
        break;
      }
      case plat::DPN_MSGID_DESTROY_PLAYER: {
        auto* m = static_cast<plat::DPNMSG_DESTROY_PLAYER*>(message);
        e.player = m->dpnidPlayer;
        e.reason = m->dwReason;
        break;
      }
      case plat::DPN_MSGID_RECEIVE: {
        auto* m = static_cast<plat::DPNMSG_RECEIVE*>(message);
        e.player = m->dpnidSender;
        e.data.assign(reinterpret_cast<const char*>(m->pReceiveData), m->dwReceiveDataSize);
        break;
      }
      case plat::DPN_MSGID_ENUM_HOSTS_QUERY: {
        auto* m = static_cast<plat::DPNMSG_ENUM_HOSTS_QUERY*>(message);
        // Only a pointer is handed over, so enumResponse must stay unchanged while the answer is
        // in use.
        m->pvResponseData = self->enumResponse.data();
        m->dwResponseDataSize = static_cast<DWORD>(self->enumResponse.size());
        break;
      }
      case plat::DPN_MSGID_ENUM_HOSTS_RESPONSE: {
        auto* m = static_cast<plat::DPNMSG_ENUM_HOSTS_RESPONSE*>(message);
        for (const wchar_t* c = m->pApplicationDescription->pwszSessionName; *c; ++c)
          e.data += static_cast<char>(*c);
        e.data += "|" + std::string(static_cast<const char*>(m->pvResponseData), m->dwResponseDataSize);
        e.reason = m->pApplicationDescription->dwCurrentPlayers;
        break;
      }
      case plat::DPN_MSGID_INDICATE_CONNECT:
        // Recorded here because the return skips the shared push_back below; refused attempts are
        // therefore listed too.
        self->events.push_back(e);
        return self->refuse ? plat::DPNERR_NOTALLOWED : 0;
      default:
        break;
    }
    self->events.push_back(e);
    return 0;
  }
};

// Sockets on 127.0.0.1 only and the manual clock.
class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("GW_NET_LOOPBACK", "1", 1);
    plat::SetNetBackend("udp");
    plat::UseManualClock(100000);
  }
  void TearDown() override {
    // Undoes a filter or backend chosen by a test, so neither reaches the next one.
    plat::nettest::SetDatagramFilter(nullptr);
    plat::UseRealClock();
    plat::SetNetBackend("udp");
  }
  // Steps the clock in 10 ms steps, letting the given peers work.
  static void Run(std::initializer_list<TestPeer*> peers, uint32_t ms) {
    // Rounds up to whole steps: 25 ms takes three and moves the clock by 30.
    for (uint32_t t = 0; t < ms; t += 10) {
      for (TestPeer* p : peers) p->peer->DoWork();
      plat::AdvanceClock(10);
    }
    // Handles what fell due in the last clock step.
    for (TestPeer* p : peers) p->peer->DoWork();
  }
};

}  // namespace gwtest
