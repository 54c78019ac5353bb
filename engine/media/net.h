// NET: the engine's multiplayer session on the peer layer (platform/net): up
// to 8 player slots (slot 0 the host, the others packed into slots 3 to 7 in
// ascending player id), a list of up to 16 sessions found by host
// enumeration, a ring of 64 received messages, a chat history of 256 lines
// and typed string messages for the scripts.
//
// Every message on the wire is one type byte and its payload: 0 game data,
// 134 game start (the map name and a zero), 135 game end, 136 a chat line,
// 137 a typed string ('0' + type, the text, a zero). All are sent guaranteed.
//
// The peer has no thread: NET lets it work (and so runs the message handler)
// in its own operations and in NET::DoWork, which the game thread calls once
// per frame, so the handler's clock resume and map load request happen on the
// game thread.
//
// The later edition keeps the object's shell: its three virtual operations
// refuse while the initialised flag is clear.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"
#include "platform/base/wintypes.h"
#include "platform/net/dplay8.h"

constexpr int NET_MAX_PLAYERS = 8;
constexpr int NET_RING_SIZE = 64;
constexpr int NET_MESSAGE_SIZE = 1024;
constexpr int NET_CHAT_LINES = 256;
constexpr int NET_MAX_GAMES = 16;
constexpr int NET_STRING_TYPES = 20;
constexpr DWORD NET_PORT = plat::DPNSVR_PORT_DEFAULT;
// The longest text of an enumeration response (after its 4-byte checksum).
constexpr int NET_ENUM_TEXT = 4090;
// A send carries at most this many payload bytes after its type byte.
constexpr int NET_MAX_SEND = 4095;
// The chat colour of lines whose sender's slot is free.
constexpr int NET_FREE_SENDER_COLOR = static_cast<int>(0xFF606060u);

enum NetFlag : uint32_t {
  NET_INITIALISED = 0x01,
  NET_HOST = 0x02,
  NET_LOBBY = 0x04,
  NET_CONNECTED = 0x08,
  NET_GAME_RUNNING = 0x10,
  NET_READY = 0x20,
  NET_GAME_STARTED = 0x40,
  NET_RING_BUSY = 0x80,
};

enum NetMessageType : uint8_t {
  NET_MSG_DATA = 0,
  NET_MSG_GAME_START = 134,
  NET_MSG_GAME_END = 135,
  NET_MSG_CHAT = 136,
  NET_MSG_STRING = 137,
};

struct NET_PLAYER {
  uint32_t dpnid = 0;  // 0: a free slot
  STRING name;
  int color = 0;      // the chat colour of the player's lines; 0 none
  int left_time = 0;  // when the slot was freed (multimedia timer); 0 never
  int left = 0;       // left while the game ran, with messages still unread
  int ping = 0;
};

struct NET_GAME {
  plat::DPN_APPLICATION_DESC desc;  // its string and data pointers cleared
  plat::IDirectPlay8Address* host_address = nullptr;
  STRING session_name;
  int ping = 0;
  STRING player_names;
  uint32_t checksum = 0;
};

extern NET_GAME GameList[NET_MAX_GAMES];
extern int GameListCount;

class NET;
extern NET* NetInstance;

// The application's identity in every copy of the program.
extern const plat::DPNGUID NetApplicationGuid;

class NET final {
 public:
  NET(HINSTANCE instance, const char* title);
  ~NET();
  NET(const NET&) = delete;
  NET& operator=(const NET&) = delete;

  // ---- The three virtual operations
  virtual int SendTo(const void* data, int length, int type, int slot);
  virtual int SendToAll(const void* data, int length, int type);
  virtual int Receive(void* buffer, int length, int slot);

  // ---- Starting
  HRESULT Init();
  HRESULT LobbyLaunch();
  HRESULT CreateDeviceAddress();
  HRESULT CreateHostAddress(const char* hostName);
  void Reset();
  void Close();

  // ---- Sessions
  HRESULT GetGameList(const char* hostName);
  void CancelEnumHosts();
  int GetGameCount();
  STRING GetGameName(int i) const;
  STRING GetGameDescription(int i) const;
  HRESULT GameCreate(const char* sessionName);
  HRESULT GameJoinByName(const char* name);
  HRESULT GameJoin(int i);
  HRESULT GameDisconnect();
  HRESULT SetPlayerName(const char* name);
  int IsConnected() const { return (flags & NET_CONNECTED) != 0; }
  int IsGameInProgress() const { return (flags & NET_GAME_STARTED) != 0; }
  int IsGameRunning() const { return (flags & NET_GAME_RUNNING) != 0; }
  int GetPlayerCount() const { return player_count; }

  // ---- Messages
  void SendGameStart(const char* mapName);
  void SendGameEnd();
  void SendChat(const char* text);
  void SendString(int type, const char* text);
  STRING GetString(int type, int slot);
  int HasPendingMessage(int slot);
  void FreeLeftPlayers();
  STRING GetChatText(int n) const;

  // ---- Players
  void SetPlayerValue(int slot, int value);
  STRING GetPlayerName(int slot);
  int GetPing(int slot);
  HRESULT DestroyPlayer(int slot);

  // Lets the peer work: the game thread's frame step calls it.
  void DoWork();
  void Error(unsigned kind, const char* text, int value) const;

  static HRESULT DirectPlayMessageHandler(void* context, DWORD messageId, void* message);
  static HRESULT LobbyMessageHandler(void* context, DWORD messageId, void* message);

  // The port sessions are hosted on and looked for (NET_PORT; a test sets 0
  // to host on any free port and then the port the host got).
  static DWORD Port;
  // The peer the object runs on (null before Init).
  plat::IDirectPlay8Peer* Peer() const { return peer_; }
  // The port the hosted session's socket has; 0 when not hosting.
  DWORD GetHostPort();
  // The map operations a game start needs; the map installs them (a test
  // installs its own). Without them a game start only sets the flags.
  struct MapHooks {
    void (*resumeTime)() = nullptr;
    void (*requestLoad)(const STRING& name) = nullptr;
  };
  static MapHooks Map;

  // ---- State (fields named as the rest of the engine reads them)
  uint32_t flags = 0;
  struct Entry {
    int msg_sender = 0;
    int msg_length = 0;
    uint8_t msg_data[NET_MESSAGE_SIZE] = {};
    uint8_t msg_type = 0;
  };
  Entry ring[NET_RING_SIZE];
  int msg_read = 0;
  int msg_write = 0;
  uint32_t data_checksum = 0;
  int player_count = 0;
  int local_slot = 0;
  NET_PLAYER players[NET_MAX_PLAYERS];
  STRING session_name;
  uint8_t chat_sender[NET_CHAT_LINES] = {};
  STRING chat_lines[NET_CHAT_LINES];
  int chat_write = 0;

 private:
  HRESULT Handle(DWORD messageId, void* message);
  void OnCreatePlayer(plat::DPNID id);
  void OnDestroyPlayer(const plat::DPNMSG_DESTROY_PLAYER& m);
  HRESULT OnEnumQuery(plat::DPNMSG_ENUM_HOSTS_QUERY& m);
  void OnEnumResponse(const plat::DPNMSG_ENUM_HOSTS_RESPONSE& m);
  HRESULT OnIndicateConnect();
  void OnReceive(const plat::DPNMSG_RECEIVE& m);
  void OnGameStart(plat::DPNID sender, const uint8_t* payload, int length);
  void Store(plat::DPNID sender, uint8_t type, const uint8_t* payload, int length);
  void RemoveEntry(int k);
  int FindEntry(uint8_t type, int slot) const;
  int SlotOf(plat::DPNID id) const;
  // Reads a player's name and flags from the peer.
  HRESULT GetPeerName(plat::DPNID id, STRING* name, DWORD* playerFlags, const char* failFirst,
                      const char* failSecond);
  // Closes up the free slots among 3 to 7; chat senders and local_slot follow.
  void CloseUpSlots();
  // Moves chat senders and local_slot from one slot to another.
  void FollowSlot(int from, int to);
  void ClearSlots();
  void ClearGameList();

  plat::IDirectPlay8Peer* peer_ = nullptr;
  plat::IDirectPlay8LobbiedApplication* lobby_ = nullptr;
  plat::IDirectPlay8Address* deviceAddress_ = nullptr;
  plat::IDirectPlay8Address* hostAddress_ = nullptr;
  plat::DPNHANDLE lobbyConnection_ = 0;
  plat::DPNHANDLE enumHandle_ = 0;
  plat::DPNID localId_ = 0;
  plat::DPNID hostId_ = 0;
  uint8_t enumResponse_[4 + NET_ENUM_TEXT] = {};
  STRING title_;
};
