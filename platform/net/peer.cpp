// The peer's operations, its socket and its work loop. The peer has no
// thread: DoWork reads the socket, resends what the others have not
// acknowledged, keeps the connections alive and calls the handler.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/base/clock.h"
#include "platform/net/peer_impl.h"

namespace plat {
namespace {

// The name is a function-local static, so GW_NET is read once, at the first call. Anything but
// exactly "local" gives "udp". The returned reference is what SetNetBackend writes through.
std::string& BackendName() {
  static std::string name = [] {
    const char* env = std::getenv("GW_NET");
    return std::string(env && std::string_view(env) == "local" ? "local" : "udp");
  }();
  return name;
}

// Holds plain pointers and no references: the constructor adds a peer and the destructor takes it
// out, so presence in this list is the test for whether a peer still exists.
std::vector<net::Peer*>& AllPeers() {
  static std::vector<net::Peer*> peers;
  return peers;
}

nettest::DatagramFilter& Filter() {
  static nettest::DatagramFilter filter;
  return filter;
}

// Read from the environment at each call, and only the first character counts, so "1" and "10"
// both switch it on.
bool LoopbackOnly() {
  const char* env = std::getenv("GW_NET_LOOPBACK");
  return env && *env == '1';
}

// Resolves a host name to an IPv4 address (host order); 0 when unknown.
uint32_t Resolve(const std::string& name) {
  in_addr a{};
  // A dotted address is taken as it stands; only a real name reaches getaddrinfo, which can block
  // the calling game thread.
  if (inet_pton(AF_INET, name.c_str(), &a) == 1) return ntohl(a.s_addr);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
  uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return ip;
}

// The endpoint an address names: its "hostname" (none: the broadcast
// address) and its "port" (none: the default port).
bool AddressEndpoint(IDirectPlay8Address* address, net::Endpoint* out) {
  std::string host;
  DWORD port = DPNSVR_PORT_DEFAULT;
  if (address) {
    // The result codes are ignored: the defaults set above serve for a missing component, which
    // relies on the getters leaving their output alone in that case.
    address->GetComponentText(DPNA_KEY_HOSTNAME, &host);
    address->GetComponentDword(DPNA_KEY_PORT, &port);
  }
  // Checked before the narrowing below, which would turn port 65537 into 1.
  if (port > 0xFFFF) return false;
  out->port = static_cast<uint16_t>(port);
  if (host.empty()) {
    out->ip = INADDR_BROADCAST;
    return true;
  }
  out->ip = Resolve(host);
  return out->ip != 0;
}

}  // namespace

namespace net {

// One generator for the process, seeded at the first call. It has no lock, so callers must stay on
// one thread.
uint32_t Random32() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<uint32_t>(generator());
}

Peer::Peer(bool local) : local_(local) { AllPeers().push_back(this); }

// Leaving the list here is what lets DoWorkAllPeers skip a peer destroyed during its pass. No
// goodbye is sent from here; only Close tells the other players.
Peer::~Peer() {
  auto& all = AllPeers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  CloseSocket();
}

ULONG Peer::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// handler_ doubles as the "initialized" flag: the operations test it and Close clears it, so a
// closed peer can be initialized again.
HRESULT Peer::Initialize(void* context, PFNDPNMESSAGEHANDLER handler, DWORD) {
  if (!handler) return DPNERR_INVALIDPARAM;
  if (handler_) return DPNERR_ALREADYINITIALIZED;
  context_ = context;
  handler_ = handler;
  return DPN_OK;
}

HRESULT Peer::EnumServiceProviders(const DPNGUID* provider, const DPNGUID*, DPN_SERVICE_PROVIDER_INFO* buffer,
                                   DWORD* size, DWORD* count, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!size || !count) return DPNERR_INVALIDPARAM;
  static const WCHAR kName[] = L"TCP/IP";
  // A null provider asks for all of them. An unknown one gives listed = 0 and need = 0, so the
  // call succeeds with a count of 0 even without a buffer.
  DWORD listed = !provider || *provider == CLSID_DP8SP_TCPIP ? 1 : 0;
  DWORD need = listed * static_cast<DWORD>(sizeof(DPN_SERVICE_PROVIDER_INFO));
  if (*size < need || (listed && !buffer)) {
    *size = need;
    *count = listed;
    return DPNERR_BUFFERTOOSMALL;
  }
  if (listed) {
    *buffer = DPN_SERVICE_PROVIDER_INFO{};
    buffer->guid = CLSID_DP8SP_TCPIP;
    buffer->pwszName = kName;
  }
  *size = need;
  *count = listed;
  return DPN_OK;
}

// Replaces any socket already open. The local backend only records the port. With port 0 the
// system picks a free one, and getsockname reads it back so that port_ holds the real number.
HRESULT Peer::OpenSocket(IDirectPlay8Address* device, uint16_t port) {
  CloseSocket();
  if (local_) {
    port_ = port;
    return DPN_OK;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return DPNERR_GENERIC;
  int on = 1;
  // Without this option the system refuses to send to the broadcast address, which is where an
  // enumeration goes when its address names no host.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  // ReadSocket reads until nothing is left; on a blocking socket that last read would stall the
  // game thread.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(LoopbackOnly() ? INADDR_LOOPBACK : INADDR_ANY);
  std::string host;
  // A host name in the device address picks the interface and overrides the loopback-or-any choice
  // above.
  if (device && device->GetComponentText(DPNA_KEY_HOSTNAME, &host) == DPN_OK && !host.empty()) {
    uint32_t ip = Resolve(host);
    if (!ip) {
      ::close(fd);
      return DPNERR_INVALIDADDRESSFORMAT;
    }
    a.sin_addr.s_addr = htonl(ip);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return DPNERR_NOTALLOWED;
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  socket_ = fd;
  port_ = ntohs(a.sin_port);
  return DPN_OK;
}

void Peer::CloseSocket() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  port_ = 0;
}

// Port 0 marks a player without an address, and the local backend has no socket; both end here
// quietly. The result of sendto is ignored because a failed send is treated like a lost datagram:
// Timers repeats unacknowledged messages, connect requests and queries.
void Peer::Send(const Endpoint& to, const std::vector<uint8_t>& datagram) {
  if (socket_ < 0 || !to.port) return;
  if (Filter() && !Filter()(datagram.data(), datagram.size())) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(to.port);
  a.sin_addr.s_addr = htonl(to.ip);
  sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

void Peer::ReadSocket() {
  uint8_t buffer[8192];
  // The cap of 1024 datagrams keeps a steady stream from holding the game thread in one pass.
  // socket_ is tested each round because a handler called from TakeDatagram may close the peer.
  for (int i = 0; i < 1024 && socket_ >= 0; ++i) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t n = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &len);
    // An empty queue also ends up here, since the socket does not block. A zero-length datagram
    // gives 0 and does not end the loop.
    if (n < 0) return;
    TakeDatagram(buffer, static_cast<size_t>(n), Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)});
  }
}

// Events must capture what they need by value, because a queued one runs after the operation that
// made it has returned.
void Peer::Deliver(std::function<void()> event) {
  if (inWork_)
    event();
  else
    pending_.push_back(std::move(event));
}

void Peer::DeliverPending() {
  while (!pending_.empty()) {
    // The event is moved out and popped before it runs, since its handler may call Close, which
    // clears the queue.
    std::function<void()> event = std::move(pending_.front());
    pending_.pop_front();
    event();
  }
}

HRESULT Peer::CallHandler(DWORD messageId, void* message) {
  // After a Close in the middle of a pass the remaining events land here and are dropped.
  if (!handler_) return DPN_OK;
  return handler_(context_, messageId, message);
}

// Only the first device address is used. The socket is opened before any session field changes, so
// a failed bind leaves role_ at None and Host can be tried again.
HRESULT Peer::Host(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* const* devices, DWORD deviceCount,
                   void* playerContext, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!desc || (deviceCount && !devices)) return DPNERR_INVALIDPARAM;
  if (role_ != Role::None) return DPNERR_ALREADYINITIALIZED;
  IDirectPlay8Address* device = deviceCount ? devices[0] : nullptr;
  DWORD port = DPNSVR_PORT_DEFAULT;
  if (device) device->GetComponentDword(DPNA_KEY_PORT, &port);
  if (port > 0xFFFF) return DPNERR_INVALIDADDRESSFORMAT;
  HRESULT hr = OpenSocket(device, static_cast<uint16_t>(port));
  if (FAILED(hr)) return hr;
  // OpenSocket has just replaced the socket the queries went out on, so a running enumeration is
  // dropped, without a completion event.
  enum_.active = false;
  role_ = Role::Host;
  application_ = desc->guidApplication;
  instance_ = DPNGUID{Random32(), static_cast<uint16_t>(Random32()), static_cast<uint16_t>(Random32()), {}};
  for (uint8_t& b : instance_.Data4) b = static_cast<uint8_t>(Random32());
  sessionName_ = desc->pwszSessionName ? desc->pwszSessionName : L"";
  if (sessionName_.size() > kMaxWideText) sessionName_.resize(kMaxWideText);
  maxPlayers_ = desc->dwMaxPlayers;
  // Only bits 16 to 23 are random and the fixed bits keep the id from being 0, which means all
  // players. For example, random 0x12345678 gives 0x00340101 for the host, and the next id is then
  // 0x00341112.
  nextId_ = (Random32() & 0x00FF0000u) | 0x00100000u | 0x101u;
  localId_ = hostId_ = nextId_;
  nextId_ += 0x1011;
  Player* me = AddPlayer(localId_, localName_, Endpoint{}, true, true);
  me->context = playerContext;
  CreatePlayerEvent(localId_);
  return DPN_OK;
}

HRESULT Peer::Connect(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                      const void* userData, DWORD userDataSize, void* playerContext, DWORD flags) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!desc || !host) return DPNERR_INVALIDPARAM;
  if (role_ != Role::None) return DPNERR_ALREADYINITIALIZED;
  if (local_) return DPNERR_NOCONNECTION;
  Endpoint to;
  // An address without a host name resolves to broadcast, which suits a search but not a
  // connection to one host.
  if (!AddressEndpoint(host, &to) || to.ip == INADDR_BROADCAST) return DPNERR_INVALIDADDRESSFORMAT;
  // A socket left open by EnumHosts is reused, and the device address then plays no part.
  if (socket_ < 0) {
    DWORD port = 0;
    if (device) device->GetComponentDword(DPNA_KEY_PORT, &port);
    HRESULT hr = OpenSocket(device, static_cast<uint16_t>(port & 0xFFFF));
    if (FAILED(hr)) return hr;
  }
  role_ = Role::Connecting;
  application_ = desc->guidApplication;
  connect_ = Connecting{};
  connect_.host = to;
  connect_.token = Random32() | 1;
  connect_.started = TimeGetTime();
  // Backdated by the resend interval so that the next Timers call sends the first request at once:
  // started at 1000, lastSent is 700 and the 300 ms are already over.
  connect_.lastSent = connect_.started - kNetResendMs * 3;
  connect_.playerContext = playerContext;
  if (userData && userDataSize) {
    const uint8_t* p = static_cast<const uint8_t*>(userData);
    connect_.userData.assign(p, p + std::min<DWORD>(userDataSize, DPN_MAX_PAYLOAD));
  }
  if (!(flags & DPNCONNECT_SYNC)) return DPNSUCCESS_PENDING;
  // A handler run by the loop below may release the last outside reference; this one keeps the
  // object alive until the result has been read.
  AddRef();
  while (connect_.result == DPNSUCCESS_PENDING && role_ == Role::Connecting) {
    // Working every peer, not just this one, lets a host in the same process answer the request.
    DoWorkAllPeers();
    if (connect_.result == DPNSUCCESS_PENDING) SleepMs(1);
  }
  // Still pending here means that role_ left Connecting without a result, as when a handler called
  // Close.
  HRESULT result = connect_.result == DPNSUCCESS_PENDING ? DPNERR_USERCANCEL : connect_.result;
  Release();
  return result;
}

HRESULT Peer::EnumHosts(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                        const void* userData, DWORD userDataSize, DWORD count, DWORD retryMs, DWORD timeoutMs,
                        void* userContext, DPNHANDLE* handle, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!desc) return DPNERR_INVALIDPARAM;
  if (enum_.active) return DPNERR_CONNECTING;
  Endpoint to;
  if (!AddressEndpoint(host, &to)) return DPNERR_INVALIDADDRESSFORMAT;
  if (socket_ < 0) {
    DWORD port = 0;
    if (device) device->GetComponentDword(DPNA_KEY_PORT, &port);
    HRESULT hr = OpenSocket(device, 0);
    if (FAILED(hr)) return hr;
  }
  // During a session the application id belongs to that session, so a search then goes out with
  // the session's id and ignores the one in desc.
  if (role_ == Role::None) application_ = desc->guidApplication;
  enum_ = Enumerating{};
  enum_.active = true;
  enum_.handle = nextHandle_++;
  enum_.query = Random32();
  enum_.target = to;
  if (userData && userDataSize) {
    const uint8_t* p = static_cast<const uint8_t*>(userData);
    // User data beyond 1024 bytes is cut off without an error.
    enum_.userData.assign(p, p + std::min<DWORD>(userDataSize, 1024));
  }
  // With the defaults and frequent DoWork calls, queries leave at about 0, 500, 1000 and 1500 ms
  // and the enumeration ends at about 3500 ms.
  enum_.count = count ? count : 4;
  enum_.retryMs = retryMs ? retryMs : 500;
  enum_.timeoutMs = timeoutMs ? timeoutMs : 2000;
  enum_.lastSent = TimeGetTime() - enum_.retryMs;
  enum_.userContext = userContext;
  if (handle) *handle = enum_.handle;
  return DPNSUCCESS_PENDING;
}

// active is cleared before the event, so the handler may start a new enumeration at once. Handle
// and context are copied first because that new one would overwrite enum_.
void Peer::FinishEnum() {
  if (!enum_.active) return;
  enum_.active = false;
  DPNHANDLE handle = enum_.handle;
  void* context = enum_.userContext;
  Deliver([this, handle, context] {
    DPNMSG_ASYNC_OP_COMPLETE m;
    m.hAsyncOp = handle;
    m.pvUserContext = context;
    m.hResultCode = DPN_OK;
    CallHandler(DPN_MSGID_ASYNC_OP_COMPLETE, &m);
  });
}

// Only enumerations can be cancelled, and a cancelled one raises no completion event. The handle
// of a finished enumeration is invalid.
HRESULT Peer::CancelAsyncOperation(DPNHANDLE handle, DWORD flags) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (enum_.active && (handle == enum_.handle || (flags & DPNCANCEL_ALL_OPERATIONS))) {
    enum_.active = false;
    return DPN_OK;
  }
  return DPNERR_INVALIDHANDLE;
}

// Remote players are always sent to reliably, whether or not DPNSEND_GUARANTEED is given.
// DPNSEND_SYNC changes only the result code: nothing here waits for an acknowledgement. The handle
// is set to 0 as there is no operation to cancel.
HRESULT Peer::SendTo(DPNID to, const void* data, DWORD size, DWORD, void*, DPNHANDLE* handle, DWORD flags) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (role_ != Role::Host && role_ != Role::Member) return DPNERR_NOCONNECTION;
  if ((!data && size) || size > DPN_MAX_PAYLOAD) return DPNERR_INVALIDPARAM;
  std::vector<uint8_t> payload(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  if (to == DPNID_ALL_PLAYERS_GROUP) {
    for (DPNID id : RemoteIds()) SendReliable(players_.at(id), INNER_DATA, payload);
    if (!(flags & DPNSEND_NOLOOPBACK)) LoopBack(data, size);
  } else if (to == localId_) {
    LoopBack(data, size);
  } else {
    auto it = players_.find(to);
    if (it == players_.end()) return DPNERR_INVALIDPLAYER;
    SendReliable(it->second, INNER_DATA, payload);
  }
  if (handle) *handle = 0;
  return flags & DPNSEND_SYNC ? DPN_OK : DPNSUCCESS_PENDING;
}

HRESULT Peer::GetPeerInfo(DPNID id, DPN_PLAYER_INFO* info, DWORD* size, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!size) return DPNERR_INVALIDPARAM;
  auto it = players_.find(id);
  if (it == players_.end()) return DPNERR_INVALIDPLAYER;
  const Player& p = it->second;
  // Room for the record, the name and its terminator: with a 4-byte WCHAR, "Bob" needs 16 bytes
  // beyond the record.
  DWORD need = static_cast<DWORD>(sizeof(DPN_PLAYER_INFO) + (p.name.size() + 1) * sizeof(WCHAR));
  if (!info || *size < need) {
    *size = need;
    return DPNERR_BUFFERTOOSMALL;
  }
  // pwszName will point into the caller's own buffer, so the name lasts as long as that buffer and
  // does not travel with a copy of the record alone.
  WCHAR* name = reinterpret_cast<WCHAR*>(info + 1);
  std::copy(p.name.begin(), p.name.end(), name);
  name[p.name.size()] = 0;
  *info = DPN_PLAYER_INFO{};
  info->dwInfoFlags = DPNINFO_NAME;
  info->pwszName = name;
  info->dwPlayerFlags = (p.local ? DPNPLAYER_LOCAL : 0) | (p.host ? DPNPLAYER_HOST : 0);
  *size = need;
  return DPN_OK;
}

HRESULT Peer::SetPeerInfo(const DPN_PLAYER_INFO* info, void*, DPNHANDLE* handle, DWORD flags) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!info) return DPNERR_INVALIDPARAM;
  if (handle) *handle = 0;
  if (!(info->dwInfoFlags & DPNINFO_NAME)) return DPN_OK;
  // Kept even without a session, because Host and Connect take the player's name from here.
  localName_ = info->pwszName ? info->pwszName : L"";
  if (localName_.size() > kMaxWideText) localName_.resize(kMaxWideText);
  auto it = players_.find(localId_);
  if (role_ != Role::Connecting && it != players_.end()) {
    it->second.name = localName_;
    // The Writer is used only for its encoding: the header it puts in front is cut off again,
    // since SendReliable is given the bare payload and its inner kind.
    Writer w(0);
    w.Wide(localName_);
    std::vector<uint8_t> payload(w.bytes().begin() + kHeaderSize, w.bytes().end());
    for (DPNID id : RemoteIds()) SendReliable(players_.at(id), INNER_INFO, payload);
    DPNID me = localId_;
    Deliver([this, me] {
      DPNMSG_PEER_INFO m;
      m.dpnidPeer = me;
      CallHandler(DPN_MSGID_PEER_INFO, &m);
    });
  }
  return flags & DPNSETPEERINFO_SYNC ? DPN_OK : DPNSUCCESS_PENDING;
}

HRESULT Peer::GetConnectionInfo(DPNID id, DPN_CONNECTION_INFO* info, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!info) return DPNERR_INVALIDPARAM;
  auto it = players_.find(id);
  if (it == players_.end() || it->second.local) return DPNERR_INVALIDPLAYER;
  *info = it->second.stats;
  info->dwRoundTripLatencyMS = it->second.roundTrip;
  return DPN_OK;
}

HRESULT Peer::DestroyPeer(DPNID id, const void*, DWORD, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (role_ != Role::Host) return DPNERR_NOTHOST;
  auto it = players_.find(id);
  if (it == players_.end() || it->second.local) return DPNERR_INVALIDPLAYER;
  Writer w(0);
  w.U32(id);
  std::vector<uint8_t> payload(w.bytes().begin() + kHeaderSize, w.bytes().end());
  // The other players are told first, then the player itself. LosePlayer comes last because
  // SendBye still needs the entry that `it` points to.
  for (DPNID other : RemoteIds())
    if (other != id) SendReliable(players_.at(other), INNER_DESTROY, payload);
  SendBye(it->second, 2);
  LosePlayer(id, DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER);
  return DPN_OK;
}

HRESULT Peer::GetLocalHostAddresses(IDirectPlay8Address** addresses, DWORD* count, DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (!count) return DPNERR_INVALIDPARAM;
  if (role_ != Role::Host) return DPNERR_NOTHOST;
  if (!addresses || *count < 1) {
    *count = 1;
    return DPNERR_BUFFERTOOSMALL;
  }
  IDirectPlay8Address* a = nullptr;
  DirectPlay8AddressCreate(&a);
  a->SetSP(CLSID_DP8SP_TCPIP);
  a->AddComponentText(DPNA_KEY_HOSTNAME, LoopbackOnly() || local_ ? "127.0.0.1" : "0.0.0.0");
  a->AddComponentDword(DPNA_KEY_PORT, port_);
  // The caller receives the address with its one reference and must release it.
  addresses[0] = a;
  *count = 1;
  return DPN_OK;
}

HRESULT Peer::RegisterLobby(DPNHANDLE, void*, DWORD) { return handler_ ? DPN_OK : DPNERR_UNINITIALIZED; }

// Clears the session only. The socket, a running enumeration and queued events stay, and Close
// deals with those itself.
void Peer::EndSession() {
  players_.clear();
  role_ = Role::None;
  localId_ = hostId_ = 0;
  sessionName_.clear();
}

HRESULT Peer::Close(DWORD) {
  if (!handler_) return DPNERR_UNINITIALIZED;
  if (role_ == Role::Host || role_ == Role::Member) {
    // Goodbyes need both the player table and the socket, so they go out before EndSession and
    // CloseSocket. The code is 1 from a host and 0 from a member.
    for (DPNID id : RemoteIds()) SendBye(players_.at(id), role_ == Role::Host ? 1 : 0);
  }
  EndSession();
  enum_.active = false;
  // Dropped so that no event of the old session reaches a handler set by a later Initialize.
  pending_.clear();
  CloseSocket();
  handler_ = nullptr;
  context_ = nullptr;
  return DPN_OK;
}

void Peer::DoWork() {
  // A handler can get back here through a wait that works all peers; the inWork_ test stops that
  // inner call.
  if (inWork_ || !handler_) return;
  // Keeps the object alive if a handler releases the last outside reference during the pass.
  AddRef();
  inWork_ = true;
  DeliverPending();
  ReadSocket();
  // A datagram's handler may have closed the peer during ReadSocket.
  if (handler_) Timers(TimeGetTime());
  DeliverPending();
  inWork_ = false;
  Release();
}

void Peer::TakeDatagram(const uint8_t* data, size_t size, const Endpoint& from) {
  if (size < kHeaderSize || data[0] != kMagic0 || data[1] != kMagic1 || !handler_) return;
  // Tests can hand in a datagram outside DoWork. Setting inWork_ makes its events run at once
  // instead of queueing, and restoring the old value keeps a nested call from ending the outer
  // pass.
  bool outer = inWork_;
  inWork_ = true;
  Reader r(data + kHeaderSize, size - kHeaderSize);
  switch (data[2]) {
    case KIND_ENUM_QUERY: OnEnumQuery(r, from); break;
    case KIND_ENUM_RESPONSE: OnEnumResponse(r, from); break;
    case KIND_CONNECT: OnConnect(r, from); break;
    case KIND_ACCEPT: OnAccept(r, from); break;
    case KIND_REFUSE: OnRefuse(r, from); break;
    case KIND_RELIABLE: OnReliable(r, from); break;
    case KIND_ACK: OnAck(r, from); break;
    case KIND_PING: OnPing(r, from, false); break;
    case KIND_PONG: OnPing(r, from, true); break;
    case KIND_BYE: OnBye(r, from); break;
    default: break;
  }
  inWork_ = outer;
}

// Turns an idle or connecting peer into a member without any network traffic. A new local player
// replaces the old one, whose entry goes without a destroy event.
void Peer::AddTestPlayer(DPNID id, const WCHAR* name, DWORD playerFlags) {
  if (role_ == Role::None || role_ == Role::Connecting) role_ = Role::Member;
  if (playerFlags & DPNPLAYER_LOCAL) {
    players_.erase(localId_);
    localId_ = id;
  }
  if (playerFlags & DPNPLAYER_HOST) hostId_ = id;
  AddPlayer(id, name ? name : L"", Endpoint{}, (playerFlags & DPNPLAYER_HOST) != 0, (playerFlags & DPNPLAYER_LOCAL) != 0);
  CreatePlayerEvent(id);
}

void Peer::InjectFrom(DPNID from, uint8_t kind, const uint8_t* data, size_t size) {
  auto it = players_.find(from);
  if (it == players_.end()) return;
  // The datagram claims to come from the player's stored endpoint, so it carries the same sender
  // address and ids as one from that player. An unknown id does nothing.
  Endpoint at = it->second.at;
  Writer w(kind);
  w.Guid(instance_);
  w.U32(from);
  w.U32(localId_);
  w.Bytes(data, size);
  TakeDatagram(w.bytes().data(), w.bytes().size(), at);
}

void Peer::RemoveTestPlayer(DPNID id, DWORD reason) {
  if (id == localId_) {
    players_.erase(id);
    DestroyPlayerEvent(id, reason);
    return;
  }
  LosePlayer(id, reason);
}

// All ages are unsigned differences, so they survive the clock wrapping: with now at 50 and a
// stamp of 0xFFFFFF9C the age is 150.
void Peer::Timers(uint32_t now) {
  if (role_ == Role::Connecting) {
    if (now - connect_.started >= kNetConnectTimeoutMs) {
      // Setting the result ends the loop of a synchronous Connect, and going back to None allows
      // another attempt.
      connect_.result = DPNERR_NOCONNECTION;
      role_ = Role::None;
    } else if (now - connect_.lastSent >= kNetResendMs * 3) {
      connect_.lastSent = now;
      Writer w(KIND_CONNECT);
      w.Guid(application_);
      w.U32(connect_.token);
      w.Wide(localName_);
      w.Block(connect_.userData.data(), connect_.userData.size());
      Send(connect_.host, w.bytes());
    }
  }
  if (enum_.active) {
    if (enum_.sent < enum_.count) {
      if (now - enum_.lastSent >= enum_.retryMs) {
        enum_.lastSent = now;
        ++enum_.sent;
        Writer w(KIND_ENUM_QUERY);
        w.Guid(application_);
        w.U32(enum_.query);
        w.U32(now);
        w.Block(enum_.userData.data(), enum_.userData.size());
        Send(enum_.target, w.bytes());
      }
    } else if (now - enum_.lastSent >= enum_.timeoutMs) {
      FinishEnum();
    }
  }
  for (DPNID id : RemoteIds()) {
    // LosePlayer can lead to a handler that removes other players or closes the peer, so each id
    // is looked up again before use.
    auto it = players_.find(id);
    if (it == players_.end()) continue;
    Player& p = it->second;
    // A player with port 0 has no address to hear from and never times out.
    if (p.at.port && now - p.lastHeard >= kNetLostAfterMs) {
      LosePlayer(id, DPNDESTROYPLAYERREASON_CONNECTIONLOST);
      // p may no longer exist after LosePlayer, so nothing below may touch it.
      continue;
    }
    // Each message has its own resend clock, and the stored datagram goes out again unchanged
    // until it leaves unacked.
    for (auto& [seq, out] : p.unacked) {
      if (now - out.lastSent >= kNetResendMs) {
        out.lastSent = now;
        ++p.stats.dwMessagesRetried;
        Send(p.at, out.datagram);
      }
    }
    // Pings go out whether or not other traffic flows; ten such intervals fit into the 5000 ms
    // after which a silent player is lost.
    if (now - p.lastPing >= kNetKeepAliveMs) {
      p.lastPing = now;
      SendControl(p, KIND_PING, now);
    }
  }
}

}  // namespace net

HRESULT DirectPlay8PeerCreate(IDirectPlay8Peer** out) {
  if (!out) return DPNERR_INVALIDPARAM;
  *out = new net::Peer(BackendName() == "local");
  return DPN_OK;
}

bool SetNetBackend(std::string_view name) {
  if (name != "udp" && name != "local") return false;
  BackendName() = std::string(name);
  return true;
}

std::string NetBackend() { return BackendName(); }

void DoWorkAllPeers() {
  // Works on a copy because handlers may create or destroy peers meanwhile. Each pointer is looked
  // up in the live list before use, and a peer created during the pass waits for the next call.
  std::vector<net::Peer*> peers = AllPeers();
  for (net::Peer* p : peers) {
    auto& all = AllPeers();
    if (std::find(all.begin(), all.end(), p) != all.end()) p->DoWork();
  }
}

namespace nettest {

// One filter serves all peers of the process, so it stays in force for later tests until it is
// replaced or cleared.
void SetDatagramFilter(DatagramFilter filter) { Filter() = std::move(filter); }

void InjectDatagram(IDirectPlay8Peer* peer, const uint8_t* data, size_t size, uint16_t port) {
  // Bypasses the socket, so it works with the local backend too. The cast requires a peer made by
  // DirectPlay8PeerCreate.
  static_cast<net::Peer*>(peer)->TakeDatagram(data, size, net::Endpoint{INADDR_LOOPBACK, port});
}

HRESULT InjectEvent(IDirectPlay8Peer* peer, DWORD messageId, void* message) {
  // Goes round Deliver and leaves inWork_ alone, so outside DoWork the events of operations the
  // handler starts still wait for the next DoWork.
  return static_cast<net::Peer*>(peer)->CallHandler(messageId, message);
}

void AddPlayer(IDirectPlay8Peer* peer, DPNID id, const WCHAR* name, DWORD playerFlags) {
  static_cast<net::Peer*>(peer)->AddTestPlayer(id, name, playerFlags);
}

void RemovePlayer(IDirectPlay8Peer* peer, DPNID id, DWORD reason) {
  static_cast<net::Peer*>(peer)->RemoveTestPlayer(id, reason);
}

void InjectFromPlayer(IDirectPlay8Peer* peer, DPNID from, uint8_t kind, const uint8_t* data, size_t size) {
  static_cast<net::Peer*>(peer)->InjectFrom(from, kind, data, size);
}

}  // namespace nettest
}  // namespace plat
