// The network object against peers of the session layer: slots, the receive
// ring, typed strings, chat, the session list and game start.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/media/net.h"
#include "tests/net/peer_harness.h"

namespace gwtest {
namespace {

using namespace plat;

std::vector<std::string> loads;
int resumes = 0;

class NetTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    logFile_ = std::tmpfile();
    log_ = new MYERROR(logFile_);
    oldLog_ = ErrorLog;
    ErrorLog = log_;
    NET::Port = 0;
    NET::Map.resumeTime = [] { ++resumes; };
    NET::Map.requestLoad = [](const STRING& name) { loads.push_back(name.c_str()); };
    loads.clear();
    resumes = 0;
    net = std::make_unique<NET>(nullptr, "test");
  }
  void TearDown() override {
    net.reset();
    ErrorLog = oldLog_;
    delete log_;
    NET::Port = NET_PORT;
    NET::Map = NET::MapHooks{};
    SetEdition(Edition::First);
    PeerTest::TearDown();
  }
  std::string Log() const {
    std::fflush(logFile_);
    std::rewind(logFile_);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, logFile_)) > 0) text.append(buffer, n);
    return text;
  }
  // NET hosts "game" as Anna; the test peers join it.
  void HostWith(std::initializer_list<TestPeer*> peers) {
    ASSERT_EQ(net->Init(), 0);
    net->Reset();
    ASSERT_EQ(net->SetPlayerName("Anna"), 0);
    ASSERT_EQ(net->GameCreate("game"), 0);
    uint16_t port = static_cast<uint16_t>(net->GetHostPort());
    for (TestPeer* p : peers) {
      p->app = NetApplicationGuid;
      ASSERT_EQ(p->Join(port), 0);
    }
    Pump(peers, 100);
  }
  void Pump(std::initializer_list<TestPeer*> peers, uint32_t ms) {
    for (uint32_t t = 0; t <= ms; t += 10) {
      net->DoWork();
      for (TestPeer* p : peers) p->peer->DoWork();
      AdvanceClock(10);
    }
  }
  static void SendTyped(TestPeer& p, DPNID to, uint8_t type, const std::string& payload) {
    p.Send(to, std::string(1, static_cast<char>(type)) + payload);
  }

  std::unique_ptr<NET> net;
  FILE* logFile_ = nullptr;
  MYERROR* log_ = nullptr;
  MYERROR* oldLog_ = nullptr;
};

TEST_F(NetTest, WithoutASessionNothingIsSentOrReceived) {
  net->SendString(3, "hello");
  EXPECT_EQ(net->GetString(3, -1), "");
  EXPECT_EQ(net->GetPlayerCount(), 0);
  EXPECT_FALSE(net->IsGameRunning());
  net->SendString(20, "x");
  EXPECT_NE(Log().find("type in SendString"), std::string::npos);
  char buffer[4];
  EXPECT_EQ(net->Receive(buffer, 4, -1), 1);
  EXPECT_EQ(NetInstance, net.get());
  // The later edition's shell refuses while it is not initialised.
  SetEdition(Edition::Later);
  EXPECT_EQ(net->SendTo("x", 1, 0, -1), E_FAIL);
  EXPECT_EQ(net->SendToAll("x", 1, 0), E_FAIL);
  EXPECT_EQ(net->Receive(buffer, 4, -1), 1);
}

TEST_F(NetTest, HostedSessionTakesPeersIntoPackedSlots) {
  TestPeer b(L"Boris"), c(L"Clara");
  HostWith({&b, &c});
  EXPECT_EQ(net->GetPlayerCount(), 3);
  EXPECT_EQ(net->local_slot, 0);
  EXPECT_EQ(net->GetPlayerName(0), "Anna");
  EXPECT_EQ(net->GetPlayerName(3), "Boris");
  EXPECT_EQ(net->GetPlayerName(4), "Clara");
  EXPECT_EQ(net->GetPlayerName(1), "");
  // Sentinels of GetPing and GetPlayerName.
  struct Case {
    int slot;
    int ping;
  } cases[] = {{-1, 999}, {8, 999}, {0, 0}, {1, 0}, {5, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(net->GetPing(k.slot), k.ping) << k.slot;
    if (k.slot < 0 || k.slot > 7) {
      EXPECT_EQ(net->GetPlayerName(k.slot), "") << k.slot;
    }
  }
  int ping = net->GetPing(3);
  EXPECT_GE(ping, 0);
  EXPECT_LT(ping, 998);
  // A peer's name change reaches the slot.
  DPN_PLAYER_INFO info;
  info.dwInfoFlags = DPNINFO_NAME;
  info.pwszName = const_cast<wchar_t*>(L"Bob");
  b.peer->SetPeerInfo(&info, nullptr, nullptr, DPNSETPEERINFO_SYNC);
  Pump({&b, &c}, 50);
  EXPECT_EQ(net->players[3].name, "Bob");
  // Clara leaves: her slot is closed up and freed.
  b.peer->Close(0);
  Pump({&c}, 50);
  EXPECT_EQ(net->GetPlayerCount(), 2);
  EXPECT_EQ(net->GetPlayerName(3), "Clara");
  EXPECT_EQ(net->players[4].dpnid, 0u);
}

TEST_F(NetTest, RingKeepsOrderAndStringsWaitBehindGameData) {
  TestPeer b(L"Boris");
  HostWith({&b});
  DPNID host = net->players[0].dpnid;
  SendTyped(b, host, NET_MSG_STRING, std::string("1first") + '\0');
  SendTyped(b, host, NET_MSG_DATA, "AAAA");
  SendTyped(b, host, NET_MSG_STRING, std::string("2second") + '\0');
  SendTyped(b, host, NET_MSG_DATA, "BBBBBB");
  SendTyped(b, host, NET_MSG_STRING, "3no zero");  // ends at the payload's end
  Pump({&b}, 50);
  EXPECT_EQ(net->GetString(1, 3), "first");
  EXPECT_EQ(net->GetString(2, 3), "");  // behind game data
  EXPECT_TRUE(net->HasPendingMessage(3));
  EXPECT_FALSE(net->HasPendingMessage(4));
  char buffer[8] = {};
  // A length that does not match drops the entry after its log line.
  // "AAAA" goes, and with it the block on the string behind it.
  EXPECT_EQ(net->Receive(buffer, 6, 3), 1);
  EXPECT_NE(Log().find("Incorrect order message"), std::string::npos);
  EXPECT_EQ(net->GetString(2, -1), "second");
  EXPECT_EQ(net->GetString(3, -1), "");  // behind "BBBBBB"
  EXPECT_EQ(net->Receive(buffer, 6, 3), 0);
  EXPECT_EQ(std::string(buffer, 6), "BBBBBB");
  EXPECT_EQ(net->GetString(3, -1), "no zero");
  EXPECT_EQ(net->msg_read, net->msg_write);

  // The 65th message overwrites the oldest.
  for (int i = 0; i < 65; ++i) SendTyped(b, host, NET_MSG_DATA, std::string(1, static_cast<char>(i)));
  Pump({&b}, 100);
  EXPECT_NE(Log().find("Received messages stack is full"), std::string::npos);
  for (int i = 2; i < 65; ++i) {
    ASSERT_EQ(net->Receive(buffer, 1, -1), 0);
    EXPECT_EQ(buffer[0], static_cast<char>(i));
  }
  EXPECT_EQ(net->Receive(buffer, 1, -1), 1);

  // Order after removing from the middle.
  for (std::string s : {std::string("9x") + '\0', std::string("8y") + '\0', std::string("9z") + '\0'})
    SendTyped(b, host, NET_MSG_STRING, s);
  Pump({&b}, 50);
  EXPECT_EQ(net->GetString(8, -1), "y");
  EXPECT_EQ(net->GetString(9, -1), "x");
  EXPECT_EQ(net->GetString(9, -1), "z");
  // Oversized game data is dropped.
  SendTyped(b, host, NET_MSG_DATA, std::string(NET_MESSAGE_SIZE + 1, 'q'));
  Pump({&b}, 50);
  EXPECT_FALSE(net->HasPendingMessage(-1));
}

TEST_F(NetTest, StringsAndChatGoToEveryone) {
  TestPeer b(L"Boris");
  HostWith({&b});
  net->SendString(5, "typed");
  net->SendChat("hi there \r\n\t");
  net->SendChat("  \n");
  Pump({&b}, 50);
  auto got = b.Of(DPN_MSGID_RECEIVE);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, std::string("\x89") + "5typed" + '\0');
  EXPECT_EQ(got[1].data, std::string("\x88") + "hi there" + '\0');
  // The host's own messages loop back: its string in its ring, its line in its chat.
  EXPECT_EQ(net->GetString(5, 0), "typed");
  SendTyped(b, 0, NET_MSG_CHAT, "no zero at the end");
  Pump({&b}, 50);
  net->SetPlayerValue(0, 255);
  EXPECT_EQ(net->GetChatText(2), "<Color=255>Anna> <Color=0>hi there\r\nBori> no zero at the end\r\n");
  // Boris leaves: his slot is closed up, his lines go to sender 7 and show
  // in the free sender's colour without a name.
  b.peer->Close(0);
  Pump({}, 20);
  EXPECT_EQ(net->GetChatText(1), "<Color=-10461088>> <Color=0>no zero at the end\r\n");
  EXPECT_EQ(net->GetChatText(0), "");
}

TEST_F(NetTest, FindsJoinsAndStartsOnlyOnTheHostsWord) {
  TestPeer host(L"Hugo"), other(L"Olga");
  host.app = other.app = NetApplicationGuid;
  ASSERT_EQ(host.Host(L"their game"), 0);
  ASSERT_EQ(net->Init(), 0);
  net->Reset();
  ASSERT_EQ(net->SetPlayerName("Anna"), 0);
  NET::Port = host.Port();
  // A response whose checksum differs: listed with " err" and not joinable.
  host.enumResponse = std::string("\x01\x02\x03\x04", 4) + "Hugo\n\r";
  ASSERT_EQ(net->GetGameList("127.0.0.1"), 0);
  Pump({&host}, 100);
  ASSERT_EQ(net->GetGameCount(), 1);
  EXPECT_EQ(net->GetGameName(0), "their game");
  EXPECT_EQ(GameList[0].player_names, "Hugo\n\r");
  std::string description = net->GetGameDescription(0).c_str();
  EXPECT_EQ(description.rfind("127.0.0.1/their game  ", 0), 0u) << description;
  EXPECT_NE(description.find("ms 1/6 err"), std::string::npos) << description;
  EXPECT_EQ(net->GameJoin(0), E_FAIL);
  EXPECT_EQ(net->GameJoin(1), E_FAIL);
  EXPECT_EQ(net->GetGameName(1), "");
  EXPECT_EQ(net->GetGameDescription(-1), "");

  // A short response is no session; a matching one is joined.
  uint32_t sum = net->data_checksum;
  std::string matching;
  for (int i = 0; i < 4; ++i) matching += static_cast<char>(sum >> (8 * i));
  for (const std::string& response : {std::string("\x01\x02", 2), matching + "Hugo"}) {
    host.enumResponse = response;
    ASSERT_EQ(net->GetGameList("127.0.0.1"), 0);
    Pump({&host}, 100);
  }
  EXPECT_NE(Log().find("short enumeration response"), std::string::npos);
  ASSERT_EQ(net->GetGameCount(), 1);
  EXPECT_EQ(net->GetGameDescription(0).c_str(), description.substr(0, description.find("ms")) + "ms 1/6");
  ASSERT_EQ(net->GameJoinByName("their game"), 0);
  EXPECT_EQ(net->GameJoinByName("nobody's"), E_FAIL);
  ASSERT_EQ(other.Join(static_cast<uint16_t>(NET::Port)), 0);
  Pump({&host, &other}, 100);
  EXPECT_TRUE(net->IsConnected());
  EXPECT_EQ(net->GetPlayerCount(), 3);
  EXPECT_EQ(net->local_slot, 3);
  EXPECT_EQ(net->GetPlayerName(0), "Hugo");
  EXPECT_EQ(net->GetPlayerName(4), "Olga");

  // Game start: from another player, without a zero or outside the tree it is ignored.
  SendTyped(other, 0, NET_MSG_GAME_START, std::string("maps\\evil.map") + '\0');
  SendTyped(host, 0, NET_MSG_GAME_START, "maps\\nozero.map");
  SendTyped(host, 0, NET_MSG_GAME_START, std::string("..\\..\\x.map") + '\0');
  Pump({&host, &other}, 50);
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(net->IsGameRunning());
  SendTyped(host, 0, NET_MSG_GAME_START, std::string("maps\\one.map") + '\0');
  Pump({&host, &other}, 50);
  EXPECT_EQ(loads, std::vector<std::string>{"maps\\one.map"});
  EXPECT_EQ(resumes, 1);
  EXPECT_TRUE(net->IsGameRunning());
  EXPECT_TRUE(net->IsGameInProgress());
  // While the game runs a leaving player keeps its slot until its data is read.
  SendTyped(other, 0, NET_MSG_DATA, "last");
  Pump({&host, &other}, 50);
  other.peer->Close(0);
  Pump({&host}, 50);
  EXPECT_EQ(net->players[4].left, 1);
  net->FreeLeftPlayers();
  EXPECT_NE(net->players[4].dpnid, 0u);
  char buffer[4];
  EXPECT_EQ(net->Receive(buffer, 4, 4), 0);
  net->FreeLeftPlayers();
  EXPECT_EQ(net->players[4].dpnid, 0u);
  EXPECT_NE(Log().find("DPN_Real_Destroy_Player[4]"), std::string::npos);

  // The host goes: its destroy event sends game end to all, then the session ends.
  host.peer->Close(0);
  Pump({}, 50);
  EXPECT_FALSE(net->IsGameRunning());
  EXPECT_EQ(net->GetPlayerCount(), 0);
  EXPECT_NE(Log().find("DPN_MSGID_TERMINATE_SESSION"), std::string::npos);
}

// Slots with injected players on the socket-free backend: a lower id takes
// slot 3 and the others, their chat lines and the local slot move up.
TEST_F(NetTest, LowerIdTakesSlotThreeAndTheRestFollow) {
  SetNetBackend("local");
  ASSERT_EQ(net->Init(), 0);
  net->Reset();
  IDirectPlay8Peer* peer = net->Peer();
  auto add = [&](DPNID id, const wchar_t* name, DWORD flags) {
    nettest::AddPlayer(peer, id, name, flags);
    net->DoWork();
  };
  auto chat = [&](DPNID from, const std::string& text) {
    std::string bytes = std::string("\x88") + text + '\0';
    DPNMSG_RECEIVE m;
    m.dpnidSender = from;
    m.pReceiveData = reinterpret_cast<const BYTE*>(bytes.data());
    m.dwReceiveDataSize = static_cast<DWORD>(bytes.size());
    return nettest::InjectEvent(peer, DPN_MSGID_RECEIVE, &m);
  };
  add(900, L"Host", DPNPLAYER_HOST);
  add(600, L"Mine", DPNPLAYER_LOCAL);
  add(700, L"Late", 0);
  EXPECT_EQ(net->local_slot, 3);
  chat(600, "one");
  chat(700, "two");
  add(500, L"Low", 0);
  EXPECT_EQ(net->players[3].dpnid, 500u);
  EXPECT_EQ(net->players[4].dpnid, 600u);
  EXPECT_EQ(net->players[5].dpnid, 700u);
  EXPECT_EQ(net->local_slot, 4);
  EXPECT_EQ(net->GetChatText(2), "Mine> one\r\nLate> two\r\n");
  EXPECT_EQ(net->GetPlayerCount(), 4);

  // A player leaving before the game: the slots close up behind it.
  nettest::RemovePlayer(peer, 500, DPNDESTROYPLAYERREASON_NORMAL);
  net->DoWork();
  EXPECT_EQ(net->players[3].dpnid, 600u);
  EXPECT_EQ(net->players[4].dpnid, 700u);
  EXPECT_EQ(net->local_slot, 3);
  EXPECT_EQ(net->GetChatText(2), "Mine> one\r\nLate> two\r\n");

  // The host refuses a connect while a slot freed less than 5 s ago is the only one left,
  // and while the game runs.
  add(800, L"Six", 0);
  add(810, L"Seven", 0);
  DPNMSG_INDICATE_CONNECT indicate;
  EXPECT_EQ(nettest::InjectEvent(peer, DPN_MSGID_INDICATE_CONNECT, &indicate), 0);
  add(820, L"Eight", 0);
  EXPECT_EQ(nettest::InjectEvent(peer, DPN_MSGID_INDICATE_CONNECT, &indicate), DPNERR_NOTALLOWED);
  add(400, L"None", 0);  // no place left
  EXPECT_NE(Log().find("n_player"), std::string::npos);
  EXPECT_EQ(net->players[3].dpnid, 600u);
  nettest::RemovePlayer(peer, 820, DPNDESTROYPLAYERREASON_CONNECTIONLOST);
  net->DoWork();
  EXPECT_NE(Log().find("Connection lost:DirectPlayMessageHandler"), std::string::npos);
  EXPECT_EQ(nettest::InjectEvent(peer, DPN_MSGID_INDICATE_CONNECT, &indicate), DPNERR_NOTALLOWED);
  AdvanceClock(5100);
  EXPECT_EQ(nettest::InjectEvent(peer, DPN_MSGID_INDICATE_CONNECT, &indicate), 0);
  net->flags |= NET_GAME_RUNNING;
  EXPECT_EQ(nettest::InjectEvent(peer, DPN_MSGID_INDICATE_CONNECT, &indicate), DPNERR_NOTALLOWED);
  DPNMSG_ENUM_HOSTS_QUERY query;
  EXPECT_EQ(nettest::InjectEvent(peer, DPN_MSGID_ENUM_HOSTS_QUERY, &query), DPNERR_NOTALLOWED);

  // Migration is never offered, but a handler event of it stores the new host.
  DPNMSG_HOST_MIGRATE migrate;
  migrate.dpnidNewHost = 700;
  nettest::InjectEvent(peer, DPN_MSGID_HOST_MIGRATE, &migrate);
  EXPECT_NE(Log().find("DPN_MSGID_HOST_MIGRATE 700"), std::string::npos);
  // Unknown senders and ids are logged.
  chat(12345, "who");
  DPNMSG_PEER_INFO info;
  info.dpnidPeer = 4242;
  nettest::InjectEvent(peer, DPN_MSGID_PEER_INFO, &info);
  EXPECT_NE(Log().find("unknown sender"), std::string::npos);
  EXPECT_NE(Log().find("invalid id player"), std::string::npos);
}

// The enumeration answer: the checksum, then every occupied slot's name.
TEST_F(NetTest, EnumerationAnswerListsThePlayers) {
  SetNetBackend("local");
  ASSERT_EQ(net->Init(), 0);
  net->Reset();
  net->data_checksum = 0x04030201;
  nettest::AddPlayer(net->Peer(), 900, L"Host", DPNPLAYER_HOST | DPNPLAYER_LOCAL);
  nettest::AddPlayer(net->Peer(), 901, L"Guest", 0);
  net->DoWork();
  DPNMSG_ENUM_HOSTS_QUERY query;
  ASSERT_EQ(nettest::InjectEvent(net->Peer(), DPN_MSGID_ENUM_HOSTS_QUERY, &query), 0);
  std::string answer(static_cast<const char*>(query.pvResponseData), query.dwResponseDataSize);
  EXPECT_EQ(answer, std::string("\x01\x02\x03\x04", 4) + "Host\n\rGuest\n\r" + '\0');
}

}  // namespace
}  // namespace gwtest
