// The session layer on loopback: enumeration, connecting with the host's
// consent, the mesh the host introduces, guaranteed in-order delivery over a
// lossy link, lost players, the host's leaving, and the socket-free backend.
#include <algorithm>

#include "tests/net/peer_harness.h"

namespace gwtest {
namespace {

using namespace plat;

// Join and Host give their result directly, while the other effects are read from the events a
// peer has recorded, so each group of calls is followed by a Run before its events are checked.
TEST_F(PeerTest, EnumerateConnectAndIntroduceTheMesh) {
  TestPeer a(L"Anna"), b(L"Boris"), c(L"Clara");
  ASSERT_EQ(a.Host(L"test game"), 0);
  uint16_t port = a.Port();
  ASSERT_NE(port, 0);

  // Enumeration: the host's session and its response data.
  DPN_APPLICATION_DESC desc;
  desc.guidApplication = kTestApp;
  IDirectPlay8Address* host = TestPeer::Address("127.0.0.1", port);
  DPNHANDLE handle = 0;
  // The call only starts the operation, hence the pending result; responses and the completion
  // arrive later as events.
  EXPECT_EQ(b.peer->EnumHosts(&desc, host, nullptr, nullptr, 0, 4, 500, 2000, nullptr, &handle, 0),
            DPNSUCCESS_PENDING);
  host->Release();
  Run({&a, &b}, 100);
  // ASSERT rather than EXPECT, because the next two lines index the first response and must not
  // run on an empty list.
  ASSERT_GE(b.Of(DPN_MSGID_ENUM_HOSTS_RESPONSE).size(), 1u);
  EXPECT_EQ(b.Of(DPN_MSGID_ENUM_HOSTS_RESPONSE)[0].data, "test game|players");
  EXPECT_EQ(b.Of(DPN_MSGID_ENUM_HOSTS_RESPONSE)[0].reason, 1u);
  EXPECT_GE(a.Of(DPN_MSGID_ENUM_HOSTS_QUERY).size(), 1u);
  // Four tries 500 ms apart, then the time-out ends the operation.
  Run({&a, &b}, 4000);
  // 4100 ms have now been run. The tries start at about 0, 500, 1000 and 1500 ms and the 2000 ms
  // time-out is over by 3500 ms at the latest, so a fifth try would have shown up here.
  EXPECT_EQ(a.Of(DPN_MSGID_ENUM_HOSTS_QUERY).size(), 4u);
  EXPECT_EQ(b.Of(DPN_MSGID_ASYNC_OP_COMPLETE).size(), 1u);

  ASSERT_EQ(b.Join(port), 0);
  ASSERT_EQ(c.Join(port), 0);
  Run({&a, &b, &c}, 200);
  // Each peer knows all three players, with their names.
  for (TestPeer* p : {&a, &b, &c}) {
    std::vector<std::string> names;
    for (const PeerEvent& e : p->Of(DPN_MSGID_CREATE_PLAYER)) names.push_back(e.data);
    // Sorted because the order in which a peer learns of the players may differ from peer to peer
    // and is not what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Boris", "Clara"}));
  }
  // One question for each joiner; the host's own player asks for no consent.
  EXPECT_EQ(a.Of(DPN_MSGID_INDICATE_CONNECT).size(), 2u);

  // A message to all reaches every player (the sender too); one to a player only that player.
  c.Send(DPNID_ALL_PLAYERS_GROUP, "to all");
  c.Send(b.LocalId(), "to Boris");
  Run({&a, &b, &c}, 100);
  // Keeps the order of arrival, so the comparisons below also require Boris to get "to all" before
  // "to Boris".
  auto texts = [](const TestPeer& p) {
    std::vector<std::string> out;
    for (const PeerEvent& e : p.Of(DPN_MSGID_RECEIVE)) out.push_back(e.data);
    return out;
  };
  EXPECT_EQ(texts(a), (std::vector<std::string>{"to all"}));
  EXPECT_EQ(texts(b), (std::vector<std::string>{"to all", "to Boris"}));
  EXPECT_EQ(texts(c), (std::vector<std::string>{"to all"}));
  // The id the host sees as the sender is the one Clara has for herself: player ids mean the same
  // on every peer.
  for (const PeerEvent& e : a.Of(DPN_MSGID_RECEIVE)) EXPECT_EQ(e.player, c.LocalId());

  // Player information and latency.
  DPN_CONNECTION_INFO info;
  // Boris and Clara both joined through Anna's port only, so a connection between them shows that
  // the mesh was made.
  EXPECT_EQ(b.peer->GetConnectionInfo(c.LocalId(), &info, 0), 0);
  // A peer has no connection to itself, so its own id is refused.
  EXPECT_EQ(b.peer->GetConnectionInfo(b.LocalId(), &info, 0), DPNERR_INVALIDPLAYER);
}

TEST_F(PeerTest, HostRefusesAConnect) {
  TestPeer a(L"Anna"), b(L"Boris");
  ASSERT_EQ(a.Host(L"full"), 0);
  a.refuse = true;
  // A refusal has its own error, distinct from the DPNERR_NOCONNECTION that silence gives at the
  // end of this test.
  EXPECT_EQ(b.Join(a.Port()), DPNERR_HOSTREJECTEDCONNECTION);
  EXPECT_TRUE(b.Of(DPN_MSGID_CREATE_PLAYER).empty());
  EXPECT_EQ(a.Of(DPN_MSGID_CREATE_PLAYER).size(), 1u);  // the host alone
  // Sending needs a session.
  EXPECT_EQ(b.peer->SendTo(0, "x", 1, 0, nullptr, nullptr, 0), DPNERR_NOCONNECTION);
  // Nobody answers on a port without a host: the connect times out.
  TestPeer c(L"Clara");
  // The port must not be the host's: 9 is used, or 10 if the host happens to sit on 9.
  EXPECT_EQ(c.Join(static_cast<uint16_t>(a.Port() == 9 ? 10 : 9)), DPNERR_NOCONNECTION);
}

TEST_F(PeerTest, GuaranteedInOrderWhenAFifthOfTheDatagramsIsLost) {
  TestPeer a(L"Anna"), b(L"Boris"), c(L"Clara");
  ASSERT_EQ(a.Host(L"lossy"), 0);
  ASSERT_EQ(b.Join(a.Port()), 0);
  ASSERT_EQ(c.Join(a.Port()), 0);
  Run({&a, &b, &c}, 100);
  int sent = 0, dropped = 0;
  // Installed only after the joins, so connecting is not exposed to the loss. One counter covers
  // all the datagrams the filter sees, so numbers 5, 10, 15 and so on are dropped, whoever sent
  // them; false means drop.
  nettest::SetDatagramFilter([&](const uint8_t*, size_t) {
    if (++sent % 5 == 0) {
      ++dropped;
      return false;
    }
    return true;
  });
  std::vector<std::string> fromB, fromC;
  // The texts are numbered, so a missing, doubled or swapped message makes the lists below differ.
  for (int i = 0; i < 150; ++i) {
    fromB.push_back("b" + std::to_string(i));
    fromC.push_back("c" + std::to_string(i));
    b.Send(DPNID_ALL_PLAYERS_GROUP, fromB.back());
    c.Send(a.LocalId(), fromC.back());
    // Runs at i = 0, 7, 14 up to 147, so up to seven rounds of messages pile up between runs and
    // several are under way at once.
    if (i % 7 == 0) Run({&a, &b, &c}, 10);
  }
  // Time for the lost datagrams to be sent again before the lists are compared.
  Run({&a, &b, &c}, 2000);
  // More than 50 drops need at least 51 * 5 = 255 datagrams; without this check the test could
  // pass on a link that lost hardly anything.
  EXPECT_GT(dropped, 50);
  std::vector<std::string> gotB, gotC, bAtC;
  // Split by sender, because order is only required within one sender's messages, not between
  // Boris's and Clara's.
  for (const PeerEvent& e : a.Of(DPN_MSGID_RECEIVE)) (e.player == b.LocalId() ? gotB : gotC).push_back(e.data);
  for (const PeerEvent& e : c.Of(DPN_MSGID_RECEIVE)) bAtC.push_back(e.data);
  EXPECT_EQ(gotB, fromB);
  EXPECT_EQ(gotC, fromC);
  EXPECT_EQ(bAtC, fromB);
  // Nobody was lost on the way.
  EXPECT_TRUE(a.Of(DPN_MSGID_DESTROY_PLAYER).empty());
}

TEST_F(PeerTest, LostPlayerReportedAfterTheKeepAliveTimeOut) {
  TestPeer a(L"Anna"), b(L"Boris"), c(L"Clara");
  ASSERT_EQ(a.Host(L"lost"), 0);
  ASSERT_EQ(b.Join(a.Port()), 0);
  ASSERT_EQ(c.Join(a.Port()), 0);
  Run({&a, &b, &c}, 100);
  // Clara falls silent by being left out of the runs below; her object stays alive, so she never
  // says that she leaves.
  DPNID gone = c.LocalId();
  // Clara stops answering.
  Run({&a, &b}, kNetLostAfterMs - 500);
  EXPECT_TRUE(a.Of(DPN_MSGID_DESTROY_PLAYER).empty());
  // Together with the run before, this ends 500 ms past the limit; the first run ended 500 ms
  // short of it.
  Run({&a, &b}, 1000);
  for (TestPeer* p : {&a, &b}) {
    auto destroyed = p->Of(DPN_MSGID_DESTROY_PLAYER);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].player, gone);
    EXPECT_EQ(destroyed[0].reason, DPNDESTROYPLAYERREASON_CONNECTIONLOST);
  }
  // Losing an ordinary player leaves the session standing; only the host's going ends it.
  EXPECT_TRUE(b.Of(DPN_MSGID_TERMINATE_SESSION).empty());
}

// The host's going, whether it leaves or falls silent, ends the session:
// its destroy event first, then the session's end.
TEST_F(PeerTest, SessionEndsWhenTheHostGoes) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "closed");
    // Held by pointer so that the closed round can destroy the host in the middle of the test. In
    // the silent round it lives on but is no longer run.
    auto a = std::make_unique<TestPeer>(L"Anna");
    TestPeer b(L"Boris"), c(L"Clara");
    ASSERT_EQ(a->Host(L"ends"), 0);
    ASSERT_EQ(b.Join(a->Port()), 0);
    ASSERT_EQ(c.Join(a->Port()), 0);
    Run({a.get(), &b, &c}, 100);
    // Read now, because in the closed round the host no longer exists when the events are checked.
    DPNID host = a->LocalId();
    if (!silent) a.reset();
    // After a proper leave 50 ms must be enough: the others are told and do not wait for the
    // keep-alive limit.
    Run({&b, &c}, silent ? kNetLostAfterMs + 500 : 50);
    for (TestPeer* p : {&b, &c}) {
      ASSERT_GE(p->events.size(), 2u);
      const PeerEvent& last = p->events.back();
      // The size check above keeps size() - 2 from wrapping round.
      const PeerEvent& before = p->events[p->events.size() - 2];
      EXPECT_EQ(before.id, DPN_MSGID_DESTROY_PLAYER);
      EXPECT_EQ(before.player, host);
      EXPECT_EQ(last.id, DPN_MSGID_TERMINATE_SESSION);
      EXPECT_EQ(p->peer->SendTo(0, "x", 1, 0, nullptr, nullptr, 0), DPNERR_NOCONNECTION);
    }
  }
}

TEST_F(PeerTest, HostDestroysAPlayer) {
  TestPeer a(L"Anna"), b(L"Boris"), c(L"Clara");
  ASSERT_EQ(a.Host(L"kick"), 0);
  ASSERT_EQ(b.Join(a.Port()), 0);
  ASSERT_EQ(c.Join(a.Port()), 0);
  Run({&a, &b, &c}, 100);
  // Only the host may remove a player. The refused call changes nothing, so the host's own call
  // next still finds Clara.
  EXPECT_EQ(b.peer->DestroyPeer(c.LocalId(), nullptr, 0, 0), DPNERR_NOTHOST);
  EXPECT_EQ(a.peer->DestroyPeer(c.LocalId(), nullptr, 0, 0), 0);
  Run({&a, &b, &c}, 100);
  EXPECT_EQ(a.Of(DPN_MSGID_DESTROY_PLAYER).at(0).reason, DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER);
  EXPECT_EQ(b.Of(DPN_MSGID_DESTROY_PLAYER).at(0).player, c.LocalId());
  EXPECT_EQ(c.Of(DPN_MSGID_DESTROY_PLAYER).at(0).reason, DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER);
  // For the removed player the session is over as well, and that is the last thing she hears.
  EXPECT_EQ(c.events.back().id, DPN_MSGID_TERMINATE_SESSION);
}

TEST_F(PeerTest, ForgedAndBrokenDatagramsAreIgnored) {
  TestPeer a(L"Anna"), b(L"Boris");
  ASSERT_EQ(a.Host(L"forged"), 0);
  ASSERT_EQ(b.Join(a.Port()), 0);
  Run({&a, &b}, 100);
  // Counted after the run, so the events of the join are already included.
  size_t before = a.events.size();
  // A reliable datagram naming Boris, but from another port; cut datagrams.
  std::vector<uint8_t> forged = {'G', 'N', 6};
  // 36 bytes in all: resize keeps the three bytes set above and fills the rest with zeros.
  forged.resize(3 + 16 + 12 + 1 + 4, 0);
  // Tries all 37 lengths, from the empty datagram to the whole one.
  for (size_t n = 0; n <= forged.size(); ++n) nettest::InjectDatagram(a.peer, forged.data(), n, 9);
  const uint8_t accept[] = {'G', 'N', 4, 1, 2};
  nettest::InjectDatagram(a.peer, accept, sizeof accept, 9);
  EXPECT_EQ(a.events.size(), before);
}

TEST_F(PeerTest, LocalBackendHostsAloneAndTakesInjectedEvents) {
  // The backend is chosen before the peer is made.
  SetNetBackend("local");
  TestPeer a(L"Solo");
  ASSERT_EQ(a.Host(L"single"), 0);
  a.peer->DoWork();
  ASSERT_EQ(a.Of(DPN_MSGID_CREATE_PLAYER).size(), 1u);
  EXPECT_EQ(a.Of(DPN_MSGID_CREATE_PLAYER)[0].data, "Solo");
  a.Send(DPNID_ALL_PLAYERS_GROUP, "echo");
  EXPECT_TRUE(a.Of(DPN_MSGID_RECEIVE).empty());  // the handler runs in DoWork only
  a.peer->DoWork();
  ASSERT_EQ(a.Of(DPN_MSGID_RECEIVE).size(), 1u);
  EXPECT_EQ(a.Of(DPN_MSGID_RECEIVE)[0].data, "echo");
  TestPeer b(L"Other");
  // Without sockets there is no host to reach, so joining fails as it does when nobody answers.
  EXPECT_EQ(b.Join(2588), DPNERR_NOCONNECTION);
  DPNMSG_HOST_MIGRATE migrate;
  migrate.dpnidNewHost = 77;
  // No DoWork follows, so the injected event has to reach the handler within this call.
  EXPECT_EQ(nettest::InjectEvent(a.peer, DPN_MSGID_HOST_MIGRATE, &migrate), 0);
  EXPECT_EQ(a.events.back().id, DPN_MSGID_HOST_MIGRATE);
}

}  // namespace
}  // namespace gwtest
