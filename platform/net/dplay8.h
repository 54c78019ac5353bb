// The peer session the network object runs on, shaped as the engine expects
// a DirectPlay 8 peer: address objects with "hostname" and "port"
// components, a peer that hosts a session, finds hosts by enumeration,
// connects to one, sends guaranteed messages to one player or to all, reads
// player information and connection latency, destroys a player and closes,
// and a lobbied application (no lobby ever launches this program, so it never
// has a connection).
//
// There is no thread: the peer works only inside DoWork, which the game
// thread calls, so the message handler runs on the game thread. A handler
// event that an operation causes outside DoWork waits for the next DoWork.
//
// Backends: "udp" (datagrams with acknowledgements, resends and in-order
// delivery per player, keep-alives that report a lost player, and a full mesh
// that the host introduces; the host's leaving ends the session, there is no
// host migration) and "local" (no socket: a session only this program is in,
// for single-player runs; tests inject any handler event into it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

namespace plat {

using DPNID = uint32_t;
using DPNHANDLE = uint32_t;
using WCHAR = wchar_t;

// A 128-bit identifier (applications and session instances).
struct DPNGUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
};
bool operator==(const DPNGUID& a, const DPNGUID& b);

// The port a session is hosted on when an address names none.
constexpr DWORD DPNSVR_PORT_DEFAULT = 2588;
// The largest message payload a peer sends.
constexpr DWORD DPN_MAX_PAYLOAD = 4096;

// Result codes.
constexpr HRESULT DPN_OK = 0;
constexpr HRESULT DPNSUCCESS_PENDING = static_cast<HRESULT>(0x0015800Eu);
constexpr HRESULT DPNERR_GENERIC = E_FAIL;
constexpr HRESULT DPNERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DPNERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DPNERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x80158050u);
constexpr HRESULT DPNERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80158060u);
constexpr HRESULT DPNERR_CONNECTING = static_cast<HRESULT>(0x801580B0u);
constexpr HRESULT DPNERR_DOESNOTEXIST = static_cast<HRESULT>(0x80158100u);
constexpr HRESULT DPNERR_HOSTREJECTEDCONNECTION = static_cast<HRESULT>(0x80158170u);
constexpr HRESULT DPNERR_INVALIDADDRESSFORMAT = static_cast<HRESULT>(0x80158210u);
constexpr HRESULT DPNERR_INVALIDHANDLE = static_cast<HRESULT>(0x80158280u);
constexpr HRESULT DPNERR_INVALIDPLAYER = static_cast<HRESULT>(0x80158300u);
constexpr HRESULT DPNERR_NOCONNECTION = static_cast<HRESULT>(0x80158360u);
constexpr HRESULT DPNERR_NOTALLOWED = static_cast<HRESULT>(0x801583C0u);
constexpr HRESULT DPNERR_NOTHOST = static_cast<HRESULT>(0x801583E0u);
constexpr HRESULT DPNERR_NOTREADY = static_cast<HRESULT>(0x801583F0u);
constexpr HRESULT DPNERR_UNINITIALIZED = static_cast<HRESULT>(0x80158460u);
constexpr HRESULT DPNERR_USERCANCEL = static_cast<HRESULT>(0x80158470u);

// Handler message ids.
constexpr DWORD DPN_MSGID_ASYNC_OP_COMPLETE = 0xFFFF0001;
constexpr DWORD DPN_MSGID_CONNECT_COMPLETE = 0xFFFF0005;
constexpr DWORD DPN_MSGID_CREATE_PLAYER = 0xFFFF0007;
constexpr DWORD DPN_MSGID_DESTROY_PLAYER = 0xFFFF0009;
constexpr DWORD DPN_MSGID_ENUM_HOSTS_QUERY = 0xFFFF000B;
constexpr DWORD DPN_MSGID_ENUM_HOSTS_RESPONSE = 0xFFFF000C;
constexpr DWORD DPN_MSGID_HOST_MIGRATE = 0xFFFF000E;
constexpr DWORD DPN_MSGID_INDICATE_CONNECT = 0xFFFF000F;
constexpr DWORD DPN_MSGID_PEER_INFO = 0xFFFF0012;
constexpr DWORD DPN_MSGID_RECEIVE = 0xFFFF0013;
constexpr DWORD DPN_MSGID_TERMINATE_SESSION = 0xFFFF0016;
// The lobbied application's one message.
constexpr DWORD DPL_MSGID_CONNECT = 0x00000004;

// Why a player was destroyed.
constexpr DWORD DPNDESTROYPLAYERREASON_NORMAL = 1;
constexpr DWORD DPNDESTROYPLAYERREASON_CONNECTIONLOST = 2;
constexpr DWORD DPNDESTROYPLAYERREASON_SESSIONTERMINATED = 3;
constexpr DWORD DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER = 4;

// Send, connect, enumerate and session flags.
constexpr DWORD DPNSEND_SYNC = 0x80000000;
constexpr DWORD DPNSEND_GUARANTEED = 0x0008;
constexpr DWORD DPNSEND_NOLOOPBACK = 0x0010;
constexpr DWORD DPNCONNECT_SYNC = 0x80000000;
constexpr DWORD DPNSETPEERINFO_SYNC = 0x80000000;
constexpr DWORD DPNENUMHOSTS_SYNC = 0x80000000;
constexpr DWORD DPNSESSION_MIGRATE_HOST = 0x0004;
constexpr DWORD DPNSESSION_NODPNSVR = 0x0040;
constexpr DWORD DPNCANCEL_ALL_OPERATIONS = 0x8000;
constexpr DWORD DPNINFO_NAME = 0x0001;
constexpr DPNID DPNID_ALL_PLAYERS_GROUP = 0;
// The player flags of a player's information.
constexpr DWORD DPNPLAYER_LOCAL = 0x0002;
constexpr DWORD DPNPLAYER_HOST = 0x0004;

// Service providers; only TCP/IP exists.
inline constexpr DPNGUID CLSID_DP8SP_TCPIP = {0x6777'4e01, 0x4e45, 0x5450, {'t', 'c', 'p', 'i', 'p', 0, 0, 1}};
// Address component names.
inline constexpr const char* DPNA_KEY_HOSTNAME = "hostname";
inline constexpr const char* DPNA_KEY_PORT = "port";

struct DPN_APPLICATION_DESC {
  DWORD dwSize = sizeof(DPN_APPLICATION_DESC);
  DWORD dwFlags = 0;
  DPNGUID guidInstance;
  DPNGUID guidApplication;
  DWORD dwMaxPlayers = 0;
  DWORD dwCurrentPlayers = 0;
  const WCHAR* pwszSessionName = nullptr;
  const WCHAR* pwszPassword = nullptr;
  void* pvReservedData = nullptr;
  DWORD dwReservedDataSize = 0;
  void* pvApplicationReservedData = nullptr;
  DWORD dwApplicationReservedDataSize = 0;
};

struct DPN_PLAYER_INFO {
  DWORD dwSize = sizeof(DPN_PLAYER_INFO);
  DWORD dwInfoFlags = 0;
  WCHAR* pwszName = nullptr;
  void* pvData = nullptr;
  DWORD dwDataSize = 0;
  DWORD dwPlayerFlags = 0;
};

struct DPN_CONNECTION_INFO {
  DWORD dwSize = sizeof(DPN_CONNECTION_INFO);
  DWORD dwRoundTripLatencyMS = 0;
  DWORD dwMessagesTransmittedGuaranteed = 0;
  DWORD dwMessagesReceived = 0;
  DWORD dwMessagesRetried = 0;
};

struct DPN_SERVICE_PROVIDER_INFO {
  DWORD dwFlags = 0;
  DPNGUID guid;
  const WCHAR* pwszName = nullptr;
  void* pvReserved = nullptr;
  DWORD dwReserved = 0;
};

class IDirectPlay8Address;

struct DPNMSG_CREATE_PLAYER {
  DWORD dwSize = sizeof(DPNMSG_CREATE_PLAYER);
  DPNID dpnidPlayer = 0;
  void* pvPlayerContext = nullptr;
};
struct DPNMSG_DESTROY_PLAYER {
  DWORD dwSize = sizeof(DPNMSG_DESTROY_PLAYER);
  DPNID dpnidPlayer = 0;
  void* pvPlayerContext = nullptr;
  DWORD dwReason = 0;
};
struct DPNMSG_ENUM_HOSTS_QUERY {
  DWORD dwSize = sizeof(DPNMSG_ENUM_HOSTS_QUERY);
  IDirectPlay8Address* pAddressSender = nullptr;
  IDirectPlay8Address* pAddressDevice = nullptr;
  const void* pvReceivedData = nullptr;
  DWORD dwReceivedDataSize = 0;
  DWORD dwMaxResponseDataSize = 0;
  // The handler sets the response; it stays the handler's and must live
  // until the handler's next call.
  void* pvResponseData = nullptr;
  DWORD dwResponseDataSize = 0;
  void* pvResponseContext = nullptr;
};
struct DPNMSG_ENUM_HOSTS_RESPONSE {
  DWORD dwSize = sizeof(DPNMSG_ENUM_HOSTS_RESPONSE);
  const DPN_APPLICATION_DESC* pApplicationDescription = nullptr;
  IDirectPlay8Address* pAddressSender = nullptr;
  IDirectPlay8Address* pAddressDevice = nullptr;
  const void* pvResponseData = nullptr;
  DWORD dwResponseDataSize = 0;
  void* pvUserContext = nullptr;
  DWORD dwRoundTripLatencyMS = 0;
};
struct DPNMSG_HOST_MIGRATE {
  DWORD dwSize = sizeof(DPNMSG_HOST_MIGRATE);
  DPNID dpnidNewHost = 0;
  void* pvPlayerContext = nullptr;
};
struct DPNMSG_INDICATE_CONNECT {
  DWORD dwSize = sizeof(DPNMSG_INDICATE_CONNECT);
  const void* pvUserConnectData = nullptr;
  DWORD dwUserConnectDataSize = 0;
  void* pvReplyData = nullptr;
  DWORD dwReplyDataSize = 0;
  void* pvReplyContext = nullptr;
  void* pvPlayerContext = nullptr;
  IDirectPlay8Address* pAddressPlayer = nullptr;
  IDirectPlay8Address* pAddressDevice = nullptr;
};
struct DPNMSG_PEER_INFO {
  DWORD dwSize = sizeof(DPNMSG_PEER_INFO);
  DPNID dpnidPeer = 0;
  void* pvPlayerContext = nullptr;
};
struct DPNMSG_RECEIVE {
  DWORD dwSize = sizeof(DPNMSG_RECEIVE);
  DPNID dpnidSender = 0;
  void* pvPlayerContext = nullptr;
  const BYTE* pReceiveData = nullptr;
  DWORD dwReceiveDataSize = 0;
  DPNHANDLE hBufferHandle = 0;
};
struct DPNMSG_TERMINATE_SESSION {
  DWORD dwSize = sizeof(DPNMSG_TERMINATE_SESSION);
  HRESULT hResultCode = 0;
  const void* pvTerminateData = nullptr;
  DWORD dwTerminateDataSize = 0;
};
struct DPNMSG_ASYNC_OP_COMPLETE {
  DWORD dwSize = sizeof(DPNMSG_ASYNC_OP_COMPLETE);
  DPNHANDLE hAsyncOp = 0;
  void* pvUserContext = nullptr;
  HRESULT hResultCode = 0;
};
struct DPL_MESSAGE_CONNECT {
  DWORD dwSize = sizeof(DPL_MESSAGE_CONNECT);
  DPNHANDLE hConnectId = 0;
};

// The handler the peer calls with a message id and its record.
using PFNDPNMESSAGEHANDLER = HRESULT (*)(void* context, DWORD messageId, void* message);

// An address: a service provider and named components ("hostname" text,
// "port" number). Reference counted; created with one reference.
class IDirectPlay8Address {
 public:
  virtual ~IDirectPlay8Address() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT SetSP(const DPNGUID& provider) = 0;
  virtual HRESULT GetSP(DPNGUID* provider) = 0;
  virtual HRESULT AddComponentText(std::string_view name, std::string_view value) = 0;
  virtual HRESULT AddComponentDword(std::string_view name, DWORD value) = 0;
  // DPNERR_DOESNOTEXIST when the address has no such component.
  virtual HRESULT GetComponentText(std::string_view name, std::string* value) = 0;
  virtual HRESULT GetComponentDword(std::string_view name, DWORD* value) = 0;
  // "x-directplay:/provider=...;hostname=...;port=..."; with a buffer too
  // small (or none) *size becomes the size needed and the result
  // DPNERR_BUFFERTOOSMALL.
  virtual HRESULT GetURLA(char* buffer, DWORD* size) = 0;
  virtual HRESULT Duplicate(IDirectPlay8Address** copy) = 0;
};

// The peer. Reference counted; created with one reference.
class IDirectPlay8Peer {
 public:
  virtual ~IDirectPlay8Peer() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Initialize(void* context, PFNDPNMESSAGEHANDLER handler, DWORD flags) = 0;
  // With a null buffer or one too small: *size the bytes needed, *count the
  // number of providers and DPNERR_BUFFERTOOSMALL.
  virtual HRESULT EnumServiceProviders(const DPNGUID* provider, const DPNGUID* application,
                                       DPN_SERVICE_PROVIDER_INFO* buffer, DWORD* size, DWORD* count,
                                       DWORD flags) = 0;
  virtual HRESULT Host(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* const* devices, DWORD deviceCount,
                       void* playerContext, DWORD flags) = 0;
  // Asynchronous unless DPNCONNECT_SYNC: a pending connect completes inside
  // DoWork; a synchronous one does the work of every peer of the process
  // while it waits.
  virtual HRESULT Connect(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                          const void* userData, DWORD userDataSize, void* playerContext, DWORD flags) = 0;
  // Sends count queries (0: 4) retryMs apart (0: 500) and takes responses
  // until timeoutMs (0: 2000) after the last; DPNSUCCESS_PENDING with the
  // operation's handle.
  virtual HRESULT EnumHosts(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host,
                            IDirectPlay8Address* device, const void* userData, DWORD userDataSize, DWORD count,
                            DWORD retryMs, DWORD timeoutMs, void* userContext, DPNHANDLE* handle, DWORD flags) = 0;
  virtual HRESULT CancelAsyncOperation(DPNHANDLE handle, DWORD flags) = 0;
  // To one player or, with DPNID_ALL_PLAYERS_GROUP, to every player the
  // local one included (unless DPNSEND_NOLOOPBACK).
  virtual HRESULT SendTo(DPNID to, const void* data, DWORD size, DWORD timeoutMs, void* context, DPNHANDLE* handle,
                         DWORD flags) = 0;
  // With a buffer too small: *size the bytes needed, DPNERR_BUFFERTOOSMALL.
  // The name follows the record inside the buffer.
  virtual HRESULT GetPeerInfo(DPNID id, DPN_PLAYER_INFO* info, DWORD* size, DWORD flags) = 0;
  virtual HRESULT SetPeerInfo(const DPN_PLAYER_INFO* info, void* context, DPNHANDLE* handle, DWORD flags) = 0;
  virtual HRESULT GetConnectionInfo(DPNID id, DPN_CONNECTION_INFO* info, DWORD flags) = 0;
  // The host only.
  virtual HRESULT DestroyPeer(DPNID id, const void* data, DWORD size, DWORD flags) = 0;
  // The addresses the session is hosted on (with the port the socket got).
  virtual HRESULT GetLocalHostAddresses(IDirectPlay8Address** addresses, DWORD* count, DWORD flags) = 0;
  virtual HRESULT RegisterLobby(DPNHANDLE connection, void* lobbiedApplication, DWORD flags) = 0;
  // Leaves the session (telling the others) and forgets the handler.
  virtual HRESULT Close(DWORD flags) = 0;
  // Reads the socket, resends, keeps alive and calls the handler.
  virtual void DoWork() = 0;
};

// The lobbied application: no lobby launches this program, so Initialize
// gives no connection and there are no connection settings.
class IDirectPlay8LobbiedApplication {
 public:
  virtual ~IDirectPlay8LobbiedApplication() = default;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT Initialize(void* context, PFNDPNMESSAGEHANDLER handler, DPNHANDLE* connection, DWORD flags) = 0;
  virtual HRESULT GetConnectionSettings(DPNHANDLE connection, void* buffer, DWORD* size, DWORD flags) = 0;
  virtual HRESULT Close(DWORD flags) = 0;
};

HRESULT DirectPlay8PeerCreate(IDirectPlay8Peer** out);
HRESULT DirectPlay8AddressCreate(IDirectPlay8Address** out);
HRESULT DirectPlay8LobbiedApplicationCreate(IDirectPlay8LobbiedApplication** out);

// The backend new peers are made with: "udp" or "local". The environment
// variable GW_NET chooses the start value ("udp" without it).
bool SetNetBackend(std::string_view name);
std::string NetBackend();

// Does the work of every peer of this process (a wait does this).
void DoWorkAllPeers();

namespace nettest {
// Outgoing datagrams pass this filter first; false drops one. Null: none dropped.
using DatagramFilter = std::function<bool(const uint8_t* data, size_t size)>;
void SetDatagramFilter(DatagramFilter filter);
// Hands a datagram to a peer as if it came from 127.0.0.1:port.
void InjectDatagram(IDirectPlay8Peer* peer, const uint8_t* data, size_t size, uint16_t port);
// Calls the peer's handler with the event now; its result.
HRESULT InjectEvent(IDirectPlay8Peer* peer, DWORD messageId, void* message);
// Puts a player of the given player flags (DPNPLAYER_HOST, DPNPLAYER_LOCAL)
// into the peer's session and reports it; removes one again with its destroy
// event. A player put in this way has no address and is never lost.
void AddPlayer(IDirectPlay8Peer* peer, DPNID id, const WCHAR* name, DWORD playerFlags);
void RemovePlayer(IDirectPlay8Peer* peer, DPNID id, DWORD reason);
// Hands the peer a datagram of that kind from a player of its session: the
// session's identity, the sender's and the local player's ids, then the bytes.
void InjectFromPlayer(IDirectPlay8Peer* peer, DPNID from, uint8_t kind, const uint8_t* data, size_t size);
}  // namespace nettest

// Keep-alive and resend timing (milliseconds of the platform clock).
constexpr uint32_t kNetResendMs = 100;
constexpr uint32_t kNetKeepAliveMs = 500;
constexpr uint32_t kNetLostAfterMs = 5000;
constexpr uint32_t kNetConnectTimeoutMs = 5000;

}  // namespace plat
