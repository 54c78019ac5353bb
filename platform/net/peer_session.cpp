// The peer's datagrams: host enumeration, connecting, the reliable channel
// to each player (acknowledged, resent and delivered in order), keep-alives
// and leaving. Every field is read with bounds checks; a datagram that does
// not fit its kind, or comes from an endpoint that is not the player it
// names, is ignored.
#include <arpa/inet.h>

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/net/peer_impl.h"

namespace plat::net {
namespace {

// A datagram's sender as an address object (the handler's to release).
IDirectPlay8Address* MakeAddress(const Endpoint& at) {
  IDirectPlay8Address* a = nullptr;
  DirectPlay8AddressCreate(&a);
  a->SetSP(CLSID_DP8SP_TCPIP);
  in_addr ip{htonl(at.ip)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &ip, text, sizeof text);
  a->AddComponentText(DPNA_KEY_HOSTNAME, text);
  a->AddComponentDword(DPNA_KEY_PORT, at.port);
  return a;
}

// Most out-of-order datagrams one channel keeps.
constexpr size_t kMaxEarly = 1024;

}  // namespace

// Returns a copy of the ids, so a caller can add, remove or send to players while walking it
// without holding an iterator into players_.
std::vector<DPNID> Peer::RemoteIds() const {
  std::vector<DPNID> ids;
  for (const auto& [id, p] : players_)
    if (!p.local) ids.push_back(id);
  return ids;
}

// Address and port must both match, and the local player is excluded, since no datagram may speak
// for it. The pointer lasts until the entry leaves players_, so code that has run the handler must
// look the player up again.
Player* Peer::Remote(DPNID id, const Endpoint& from) {
  auto it = players_.find(id);
  if (it == players_.end() || it->second.local || !(it->second.at == from)) return nullptr;
  return &it->second;
}

Player* Peer::AddPlayer(DPNID id, const std::wstring& name, const Endpoint& at, bool host, bool local) {
  // An id already present keeps its entry: name, address and flags are replaced, while sequence
  // numbers and the unacked and early maps stay as they were.
  Player& p = players_[id];
  p.id = id;
  p.name = name;
  p.at = at;
  p.host = host;
  p.local = local;
  // Both times start at now, because zero would make a new player look silent for as long as the
  // clock has run.
  p.lastHeard = p.lastPing = TimeGetTime();
  return &p;
}

void Peer::CreatePlayerEvent(DPNID id) {
  Deliver([this, id] {
    // The event may run in a later DoWork, when the player can already be gone; then no create is
    // reported.
    auto it = players_.find(id);
    if (it == players_.end()) return;
    DPNMSG_CREATE_PLAYER m;
    m.dpnidPlayer = id;
    m.pvPlayerContext = it->second.context;
    CallHandler(DPN_MSGID_CREATE_PLAYER, &m);
    // The handler may have changed players_, so the entry is found afresh before the context it
    // chose is stored.
    it = players_.find(id);
    if (it != players_.end()) it->second.context = m.pvPlayerContext;
  });
}

void Peer::DestroyPlayerEvent(DPNID id, DWORD reason) {
  Deliver([this, id, reason] {
    DPNMSG_DESTROY_PLAYER m;
    m.dpnidPlayer = id;
    m.dwReason = reason;
    CallHandler(DPN_MSGID_DESTROY_PLAYER, &m);
  });
}

void Peer::TerminateEvent(HRESULT code) {
  Deliver([this, code] {
    DPNMSG_TERMINATE_SESSION m;
    m.hResultCode = code;
    CallHandler(DPN_MSGID_TERMINATE_SESSION, &m);
  });
}

// Unknown and local ids are ignored, so a second report of the same loss does nothing. The entry
// is erased before the event, so the handler already sees the session without that player; wasHost
// is read first because the erase destroys it.
void Peer::LosePlayer(DPNID id, DWORD reason) {
  auto it = players_.find(id);
  if (it == players_.end() || it->second.local) return;
  bool wasHost = it->second.host;
  players_.erase(it);
  DestroyPlayerEvent(id, reason);
  if (wasHost && role_ == Role::Member) {
    // No host migration: the session ends with its host.
    EndSession();
    TerminateEvent(DPNERR_NOCONNECTION);
  }
}

void Peer::LoopBack(const void* data, DWORD size) {
  // The event can run after the caller's buffer is gone, so it carries its own copy of the bytes,
  // and the sender id as it is now.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  DPNID me = localId_;
  Deliver([this, me, copy] {
    DPNMSG_RECEIVE m;
    m.dpnidSender = me;
    m.pReceiveData = copy.data();
    m.dwReceiveDataSize = static_cast<DWORD>(copy.size());
    CallHandler(DPN_MSGID_RECEIVE, &m);
  });
}

void Peer::SendReliable(Player& to, uint8_t inner, const std::vector<uint8_t>& payload) {
  Writer w(KIND_RELIABLE);
  w.Guid(instance_);
  w.U32(localId_);
  w.U32(to.id);
  // Numbering starts at 1 on both sides (sendSeq and recvNext), separately for each receiver. The
  // finished datagram stays in unacked under this number until OnAck erases it, so a resend
  // repeats the same bytes and the receiver can recognize a duplicate.
  uint32_t seq = to.sendSeq++;
  w.U32(seq);
  w.U8(inner);
  w.Bytes(payload.data(), payload.size());
  Outgoing& out = to.unacked[seq];
  out.datagram = w.bytes();
  out.lastSent = TimeGetTime();
  ++to.stats.dwMessagesTransmittedGuaranteed;
  Send(to.at, out.datagram);
}

// The value is the sequence number for an ACK and the echoed time for a PONG. The field order must
// match what OnAck and OnPing read.
void Peer::SendControl(Player& to, uint8_t kind, uint32_t value) {
  Writer w(kind);
  w.Guid(instance_);
  w.U32(localId_);
  w.U32(to.id);
  w.U32(value);
  Send(to.at, w.bytes());
}

void Peer::SendBye(Player& to, uint8_t terminate) {
  Writer w(KIND_BYE);
  w.Guid(instance_);
  w.U32(localId_);
  w.U32(to.id);
  w.U8(terminate);
  // Not resent: sent twice, and keep-alives find a lost one later.
  Send(to.at, w.bytes());
  Send(to.at, w.bytes());
}

void Peer::OnEnumQuery(Reader& r, const Endpoint& from) {
  DPNGUID app = r.Guid();
  uint32_t query = r.U32();
  uint32_t sentAt = r.U32();
  std::vector<uint8_t> data = r.Block();
  // A query for another application, or one that arrives while not hosting, gets no answer at all.
  if (!r.ok() || role_ != Role::Host || !(app == application_)) return;
  DPNMSG_ENUM_HOSTS_QUERY m;
  m.pAddressSender = MakeAddress(from);
  m.pAddressDevice = MakeAddress(Endpoint{0, port_});
  m.pvReceivedData = data.empty() ? nullptr : data.data();
  m.dwReceivedDataSize = static_cast<DWORD>(data.size());
  m.dwMaxResponseDataSize = DPN_MAX_PAYLOAD;
  HRESULT hr = CallHandler(DPN_MSGID_ENUM_HOSTS_QUERY, &m);
  // MakeAddress hands over one reference, dropped here once the handler returns. A handler that
  // keeps the address needs its own AddRef.
  m.pAddressSender->Release();
  m.pAddressDevice->Release();
  // A failing result means no response. The role is tested again because the handler may have
  // ended the session.
  if (FAILED(hr) || role_ != Role::Host) return;
  Writer w(KIND_ENUM_RESPONSE);
  w.U32(query);
  w.U32(sentAt);
  w.Guid(instance_);
  w.Guid(application_);
  w.U32(maxPlayers_);
  w.U32(static_cast<uint32_t>(players_.size()));
  w.Wide(sessionName_);
  // The size the handler reports is capped at the limit it was given, and counts as zero when it
  // set no data pointer.
  DWORD size = std::min(m.dwResponseDataSize, m.dwMaxResponseDataSize);
  w.Block(m.pvResponseData, m.pvResponseData ? size : 0);
  Send(from, w.bytes());
}

void Peer::OnEnumResponse(Reader& r, const Endpoint& from) {
  uint32_t query = r.U32();
  uint32_t sentAt = r.U32();
  DPN_APPLICATION_DESC desc;
  desc.guidInstance = r.Guid();
  desc.guidApplication = r.Guid();
  desc.dwMaxPlayers = r.U32();
  desc.dwCurrentPlayers = r.U32();
  std::wstring name = r.Wide();
  std::vector<uint8_t> data = r.Block();
  // The query number ties a response to the enumeration now running; late answers to an earlier
  // one are dropped.
  if (!r.ok() || !enum_.active || query != enum_.query || !(desc.guidApplication == application_)) return;
  // Session name and response data point into locals of this call, so the handler must copy what
  // it wants to keep.
  desc.pwszSessionName = name.c_str();
  DPNMSG_ENUM_HOSTS_RESPONSE m;
  m.pApplicationDescription = &desc;
  m.pAddressSender = MakeAddress(from);
  m.pAddressDevice = MakeAddress(Endpoint{0, port_});
  m.pvResponseData = data.empty() ? nullptr : data.data();
  m.dwResponseDataSize = static_cast<DWORD>(data.size());
  m.pvUserContext = enum_.userContext;
  // The host returns sentAt unchanged, so both times come from this machine's clock. Sent at 5000
  // and answered at 5030 gives 30 ms; unsigned subtraction stays right when the clock wraps.
  m.dwRoundTripLatencyMS = TimeGetTime() - sentAt;
  CallHandler(DPN_MSGID_ENUM_HOSTS_RESPONSE, &m);
  m.pAddressSender->Release();
  m.pAddressDevice->Release();
}

void Peer::OnConnect(Reader& r, const Endpoint& from) {
  DPNGUID app = r.Guid();
  uint32_t token = r.U32();
  std::wstring name = r.Wide();
  std::vector<uint8_t> userData = r.Block();
  if (!r.ok() || role_ != Role::Host) return;
  auto refuse = [&](HRESULT hr) {
    Writer w(KIND_REFUSE);
    w.U32(token);
    w.U32(static_cast<uint32_t>(hr));
    Send(from, w.bytes());
  };
  if (!(app == application_)) return refuse(DPNERR_NOTALLOWED);
  Player* joined = nullptr;
  // The same endpoint and token mean a repeated connect, for instance after a lost accept. Such a
  // player skips admission and just gets the accept again; otherwise one joiner would become two
  // players.
  for (auto& [id, p] : players_)
    if (!p.local && p.at == from && p.token == token) joined = &p;
  if (!joined) {
    // Zero means no limit. The whole map counts, local entry included: with a maximum of 4 and 4
    // entries the next joiner is refused.
    if (maxPlayers_ && players_.size() >= maxPlayers_) return refuse(DPNERR_NOTALLOWED);
    DPNMSG_INDICATE_CONNECT m;
    m.pvUserConnectData = userData.empty() ? nullptr : userData.data();
    m.dwUserConnectDataSize = static_cast<DWORD>(userData.size());
    m.pAddressPlayer = MakeAddress(from);
    m.pAddressDevice = MakeAddress(Endpoint{0, port_});
    HRESULT hr = CallHandler(DPN_MSGID_INDICATE_CONNECT, &m);
    m.pAddressPlayer->Release();
    m.pAddressDevice->Release();
    // If the handler ended the session there is nothing left to join, so not even a refusal is
    // sent.
    if (role_ != Role::Host) return;
    if (FAILED(hr)) return refuse(DPNERR_HOSTREJECTEDCONNECTION);
    DPNID id = nextId_;
    nextId_ += 0x1011;
    joined = AddPlayer(id, name, from, false, false);
    joined->token = token;
    joined->context = m.pvPlayerContext;
    // Writer serves here only to lay out fields; its three header bytes are cut off below because
    // the payload travels inside a reliable datagram. For the name "Bob" that leaves 4 + 4 + 2 + 2
    // + 6 = 18 bytes, in the order INNER_INTRODUCE reads them.
    Writer intro(0);
    intro.U32(id);
    intro.U32(from.ip);
    intro.U16(from.port);
    intro.Wide(name);
    std::vector<uint8_t> payload(intro.bytes().begin() + kHeaderSize, intro.bytes().end());
    for (DPNID other : RemoteIds())
      if (other != id) SendReliable(players_.at(other), INNER_INTRODUCE, payload);
    CreatePlayerEvent(id);
  }
  Writer w(KIND_ACCEPT);
  w.U32(token);
  w.Guid(instance_);
  w.U32(joined->id);
  w.U32(hostId_);
  w.U32(maxPlayers_);
  w.Wide(sessionName_);
  // The joiner is left out of the list, so the count is one less than the map: 3 players give 2
  // entries. It must equal what the loop writes, or OnAccept misreads the list.
  w.U16(static_cast<uint16_t>(players_.size() - 1));
  for (const auto& [id, p] : players_) {
    if (id == joined->id) continue;
    w.U32(id);
    w.U32(p.local ? 0 : p.at.ip);  // 0: the address the joiner reached the host on
    w.U16(p.local ? 0 : p.at.port);
    w.Wide(p.name);
  }
  Send(from, w.bytes());
}

void Peer::OnAccept(Reader& r, const Endpoint& from) {
  uint32_t token = r.U32();
  DPNGUID instance = r.Guid();
  DPNID me = r.U32();
  DPNID host = r.U32();
  DWORD maxPlayers = r.U32();
  std::wstring session = r.Wide();
  uint16_t n = r.U16();
  struct Listed {
    DPNID id;
    Endpoint at;
    std::wstring name;
  };
  std::vector<Listed> listed;
  // The ok() test stops a count larger than the datagram: the loop ends at the first entry that
  // runs short, and the accept is then ignored.
  for (uint16_t i = 0; i < n && r.ok(); ++i) {
    Listed l;
    l.id = r.U32();
    l.at.ip = r.U32();
    l.at.port = r.U16();
    l.name = r.Wide();
    listed.push_back(l);
  }
  // All checks come before the first change of state, so a bad accept leaves the connect pending.
  // Once the role is Member, a repeated accept fails here and cannot reset the session.
  if (!r.ok() || role_ != Role::Connecting || token != connect_.token || !(from == connect_.host)) return;
  if (me == 0 || host == 0 || me == host) return;
  bool hostListed = false;
  for (const Listed& l : listed) {
    if (l.id == me || l.id == 0) return;
    hostListed = hostListed || l.id == host;
  }
  if (!hostListed) return;
  role_ = Role::Member;
  instance_ = instance;
  localId_ = me;
  hostId_ = host;
  maxPlayers_ = maxPlayers;
  sessionName_ = session;
  players_.clear();
  for (const Listed& l : listed) {
    // The host lists itself with a zero address, so its entry takes the endpoint this accept came
    // from. Other players without an address or port are left out, as nothing could be sent to
    // them.
    if (l.id == host)
      AddPlayer(l.id, l.name, from, true, false);
    else if (l.at.ip && l.at.port)
      AddPlayer(l.id, l.name, l.at, false, false);
  }
  AddPlayer(me, localName_, Endpoint{}, false, true)->context = connect_.playerContext;
  connect_.result = DPN_OK;
  for (const auto& entry : players_) CreatePlayerEvent(entry.first);
  Deliver([this] {
    DWORD m[2] = {sizeof m, 0};
    CallHandler(DPN_MSGID_CONNECT_COMPLETE, m);
  });
}

void Peer::OnRefuse(Reader& r, const Endpoint& from) {
  uint32_t token = r.U32();
  HRESULT hr = static_cast<HRESULT>(r.U32());
  if (!r.ok() || role_ != Role::Connecting || token != connect_.token || !(from == connect_.host)) return;
  // A refusal must not read as success, so a code that is no failure, such as 0, is replaced.
  connect_.result = FAILED(hr) ? hr : DPNERR_HOSTREJECTEDCONNECTION;
  role_ = Role::None;
}

void Peer::OnReliable(Reader& r, const Endpoint& from) {
  DPNGUID instance = r.Guid();
  DPNID sender = r.U32();
  DPNID to = r.U32();
  uint32_t seq = r.U32();
  uint8_t inner = r.U8();
  std::vector<uint8_t> payload = r.Rest();
  if (!r.ok() || !(instance == instance_) || to != localId_) return;
  Player* p = Remote(sender, from);
  if (!p) return;  // not (yet) introduced: unacknowledged, so it comes again
  p->lastHeard = TimeGetTime();
  ++p->stats.dwMessagesReceived;
  // Duplicates are acknowledged too: the first ack may have been lost, and without another the
  // sender would keep resending.
  SendControl(*p, KIND_ACK, seq);
  if (seq < p->recvNext) return;
  if (seq != p->recvNext) {
    if (p->early.size() < kMaxEarly || p->early.count(seq)) {
      // The inner kind goes in front of the payload, so a kept entry has at least one byte and
      // kept[0] below is valid.
      std::vector<uint8_t> kept{inner};
      kept.insert(kept.end(), payload.begin(), payload.end());
      p->early[seq] = std::move(kept);
    }
    return;
  }
  // Advanced before OnInner, which may run the handler and destroy the player. Example: with
  // recvNext 5, datagram 7 is kept early; 5 is delivered and the loop finds no 6; when 6 arrives
  // it is delivered and the loop then delivers 7.
  ++p->recvNext;
  OnInner(*p, inner, payload);
  // The handler may have ended the session or removed the player.
  while ((p = Remote(sender, from)) != nullptr) {
    auto next = p->early.find(p->recvNext);
    if (next == p->early.end()) break;
    // Moved out and erased first, because OnInner can remove the player together with its early
    // map.
    std::vector<uint8_t> kept = std::move(next->second);
    p->early.erase(next);
    ++p->recvNext;
    OnInner(*p, kept[0], std::vector<uint8_t>(kept.begin() + 1, kept.end()));
  }
}

void Peer::OnInner(Player& from, uint8_t inner, const std::vector<uint8_t>& payload) {
  DPNID sender = from.id;
  Reader r(payload.data(), payload.size());
  switch (inner) {
    case INNER_DATA: {
      DPNMSG_RECEIVE m;
      m.dpnidSender = sender;
      m.pvPlayerContext = from.context;
      m.pReceiveData = payload.data();
      m.dwReceiveDataSize = static_cast<DWORD>(payload.size());
      CallHandler(DPN_MSGID_RECEIVE, &m);
      break;
    }
    case INNER_INTRODUCE: {
      DPNID id = r.U32();
      Endpoint at;
      at.ip = r.U32();
      at.port = r.U16();
      std::wstring name = r.Wide();
      // Introductions count only from the host. A known id is ignored, so this cannot redirect an
      // existing player, or the local one, to another address.
      if (!r.ok() || !from.host || id == 0 || players_.count(id) || !at.ip || !at.port) return;
      AddPlayer(id, name, at, false, false);
      CreatePlayerEvent(id);
      break;
    }
    case INNER_INFO: {
      std::wstring name = r.Wide();
      if (!r.ok()) return;
      from.name = name;
      DPNMSG_PEER_INFO m;
      m.dpnidPeer = sender;
      m.pvPlayerContext = from.context;
      CallHandler(DPN_MSGID_PEER_INFO, &m);
      break;
    }
    case INNER_DESTROY: {
      DPNID id = r.U32();
      if (!r.ok() || !from.host) return;
      // When the id is the host's own, this destroys the player that from refers to, so from must
      // not be used afterwards. The local id has no effect here; a host removes this player
      // through OnBye.
      LosePlayer(id, DPNDESTROYPLAYERREASON_NORMAL);
      break;
    }
    default:
      break;
  }
}

void Peer::OnAck(Reader& r, const Endpoint& from) {
  DPNGUID instance = r.Guid();
  DPNID sender = r.U32();
  DPNID to = r.U32();
  uint32_t seq = r.U32();
  if (!r.ok() || !(instance == instance_) || to != localId_) return;
  Player* p = Remote(sender, from);
  if (!p) return;
  p->lastHeard = TimeGetTime();
  // Erasing a number that is no longer there does nothing, so repeated acks are harmless.
  p->unacked.erase(seq);
}

void Peer::OnPing(Reader& r, const Endpoint& from, bool pong) {
  DPNGUID instance = r.Guid();
  DPNID sender = r.U32();
  DPNID to = r.U32();
  uint32_t time = r.U32();
  if (!r.ok() || !(instance == instance_) || to != localId_) return;
  Player* p = Remote(sender, from);
  if (!p) return;
  uint32_t now = TimeGetTime();
  p->lastHeard = now;
  // A ping's time is echoed untouched in the pong, so the two machines' clocks need not agree: an
  // echoed 1000 arriving at 1045 gives 45.
  if (pong)
    p->roundTrip = now - time;
  else
    SendControl(*p, KIND_PONG, time);
}

void Peer::OnBye(Reader& r, const Endpoint& from) {
  DPNGUID instance = r.Guid();
  DPNID sender = r.U32();
  DPNID to = r.U32();
  uint8_t how = r.U8();
  if (!r.ok() || !(instance == instance_) || to != localId_) return;
  Player* p = Remote(sender, from);
  if (!p) return;
  if (how == 2 && p->host) {
    // The host destroyed this player: the session ends here.
    DPNID me = localId_;
    // The id was copied beforehand, so the event does not depend on what EndSession leaves in
    // localId_.
    EndSession();
    DestroyPlayerEvent(me, DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER);
    TerminateEvent(DPNERR_NOCONNECTION);
    return;
  }
  LosePlayer(sender, DPNDESTROYPLAYERREASON_NORMAL);
}

}  // namespace plat::net
