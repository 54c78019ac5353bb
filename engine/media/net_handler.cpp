// NET's message handlers. The peer calls them inside its DoWork, which only
// the game thread runs, so they touch the ring, the slots, the clock and the
// map load request without a lock. Payloads from other machines are checked
// against their lengths before they are read.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/media/net.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

using namespace plat;

namespace {

// A null text gives an empty STRING. Reading ends at the text's zero or after 256 characters, so a
// long name from another machine is cut rather than copied whole.
STRING Narrow(const WCHAR* text) {
  std::string out;
  for (size_t i = 0; text && text[i] && i < 256; ++i) out += static_cast<char>(UnicodeToCp1251(static_cast<char32_t>(text[i])));
  return STRING(out.c_str());
}

void Log(const char* format, unsigned a) {
  if (ErrorLog) ErrorLog->Log(format, a);
}

// A slot freed this recently is not reserved for a new player.
constexpr int kSlotHoldMs = 5000;

}  // namespace

// The peer calls back through a plain function, so the object travels in context. Handle's result
// goes back to the peer, for which an error code on an enumeration query or a connect request
// means refusal.
HRESULT NET::DirectPlayMessageHandler(void* context, DWORD messageId, void* message) {
  return static_cast<NET*>(context)->Handle(messageId, message);
}

// The connection handle is kept even when there is no peer yet; only the registration with the
// peer depends on peer_.
HRESULT NET::LobbyMessageHandler(void* context, DWORD messageId, void* message) {
  NET* net = static_cast<NET*>(context);
  if (messageId == DPL_MSGID_CONNECT && message) {
    if (ErrorLog) ErrorLog->Log("DPL_MSGID_CONNECT");
    net->lobbyConnection_ = static_cast<DPL_MESSAGE_CONNECT*>(message)->hConnectId;
    if (net->peer_) net->peer_->RegisterLobby(net->lobbyConnection_, net->lobby_, 0);
  }
  return 0;
}

// Only the enumeration query and the connect request return a verdict; the other messages are
// notices and return 0 even when their handling failed.
HRESULT NET::Handle(DWORD messageId, void* message) {
  if (!message) return 0;
  switch (messageId) {
    case DPN_MSGID_CREATE_PLAYER:
      OnCreatePlayer(static_cast<DPNMSG_CREATE_PLAYER*>(message)->dpnidPlayer);
      return 0;
    case DPN_MSGID_DESTROY_PLAYER:
      OnDestroyPlayer(*static_cast<DPNMSG_DESTROY_PLAYER*>(message));
      return 0;
    case DPN_MSGID_ENUM_HOSTS_QUERY:
      return OnEnumQuery(*static_cast<DPNMSG_ENUM_HOSTS_QUERY*>(message));
    case DPN_MSGID_ENUM_HOSTS_RESPONSE:
      OnEnumResponse(*static_cast<DPNMSG_ENUM_HOSTS_RESPONSE*>(message));
      return 0;
    // OnGameStart compares senders with hostId_, so it must follow the migration or the new host's
    // game starts would be refused.
    case DPN_MSGID_HOST_MIGRATE:
      hostId_ = static_cast<DPNMSG_HOST_MIGRATE*>(message)->dpnidNewHost;
      Log("DPN_MSGID_HOST_MIGRATE %u", hostId_);
      return 0;
    case DPN_MSGID_INDICATE_CONNECT:
      return OnIndicateConnect();
    case DPN_MSGID_PEER_INFO: {
      DPNID id = static_cast<DPNMSG_PEER_INFO*>(message)->dpnidPeer;
      // The slot is looked up before the peer is asked for the name, as a player without a slot
      // has nowhere to keep it. The flags that GetPeerName also returns are not used here.
      int slot = SlotOf(id);
      if (slot < 0) {
        Error(ERR_GENERAL, "DPN_MSGID_PEER_INFO:DirectPlayMessageHandler() invalid id player", static_cast<int>(id));
        return 0;
      }
      STRING name;
      DWORD playerFlags = 0;
      if (SUCCEEDED(GetPeerName(id, &name, &playerFlags, "Failed GetPeerInfo:DirectPlayMessageHandler",
                                "Failed GetPeerInfo2:DirectPlayMessageHandler")))
        players[slot].name = name;
      return 0;
    }
    case DPN_MSGID_RECEIVE:
      OnReceive(*static_cast<DPNMSG_RECEIVE*>(message));
      return 0;
    case DPN_MSGID_TERMINATE_SESSION:
      ClearGameList();
      Log("DPN_MSGID_TERMINATE_SESSION %u", static_cast<unsigned>(GameClock));
      player_count = 0;
      // With hostId_ at 0 OnGameStart refuses every sender until a host player is created or a
      // migration names one.
      localId_ = hostId_ = 0;
      return 0;
    default:
      return 0;
  }
}

// Gives -1 for an id that has no slot. Id 0 is turned away first because free slots hold 0, and
// the search would return the first free slot as if it were a player's.
int NET::SlotOf(DPNID id) const {
  if (!id) return -1;
  for (int slot = 0; slot < NET_MAX_PLAYERS; ++slot)
    if (players[slot].dpnid == id) return slot;
  return -1;
}

// Asks the peer twice: first without a buffer to learn the size, then with one of that size. The
// first call is expected to answer DPNERR_BUFFERTOOSMALL; any other answer, even a success, is a
// failure and leaves name and playerFlags untouched.
HRESULT NET::GetPeerName(DPNID id, STRING* name, DWORD* playerFlags, const char* failFirst, const char* failSecond) {
  if (!peer_) return E_FAIL;
  DWORD size = 0;
  HRESULT hr = peer_->GetPeerInfo(id, nullptr, &size, 0);
  if (hr != DPNERR_BUFFERTOOSMALL) {
    Error(ERR_GET, failFirst, hr);
    return FAILED(hr) ? hr : E_FAIL;
  }
  // The buffer holds at least the whole structure, which is written before the second call. The
  // name pointer the peer fills in leads into this same buffer, so the text has to be converted
  // before the function returns.
  std::vector<uint8_t> buffer(std::max<DWORD>(size, sizeof(DPN_PLAYER_INFO)));
  auto* info = reinterpret_cast<DPN_PLAYER_INFO*>(buffer.data());
  *info = DPN_PLAYER_INFO{};
  hr = peer_->GetPeerInfo(id, info, &size, 0);
  if (FAILED(hr)) {
    Error(ERR_GET, failSecond, hr);
    return hr;
  }
  *name = Narrow(info->pwszName);
  *playerFlags = info->dwPlayerFlags;
  return 0;
}

// Chat lines remember a slot number and not a player id, so each move of a player has to be
// followed here at once. Lines already marked with the target slot merge with the moved ones,
// hence the target's own lines must have been moved away before.
void NET::FollowSlot(int from, int to) {
  for (uint8_t& s : chat_sender)
    if (s == from) s = static_cast<uint8_t>(to);
  if (local_slot == from) local_slot = to;
}

void NET::CloseUpSlots() {
  // Lines of a free slot's sender get sender 7 (a slot that no longer
  // stands for their writer); the occupied slots then move down in order.
  for (int s = 3; s < NET_MAX_PLAYERS; ++s)
    if (!players[s].dpnid) FollowSlot(s, 7);
  // With ids 5, 0, 9, 0, 0 in slots 3 to 7, the pass above turns sender 4 into 7; here id 9 moves
  // from slot 5 to slot 4 and sender 5 becomes 4. Without the first pass the old lines of slot 4
  // would pass to player 9.
  int to = 3;
  for (int from = 3; from < NET_MAX_PLAYERS; ++from) {
    if (!players[from].dpnid) continue;
    if (from != to) {
      players[to] = players[from];
      players[from] = NET_PLAYER{};
      FollowSlot(from, to);
    }
    ++to;
  }
}

// Gives a new player its slot: the host takes slot 0, the others are inserted among slots 3 to 7
// by ascending id, so the order does not depend on who arrived first. If the peer cannot supply
// the player's name and flags, no slot is taken and player_count stays.
void NET::OnCreatePlayer(DPNID id) {
  STRING name;
  DWORD playerFlags = 0;
  if (FAILED(GetPeerName(id, &name, &playerFlags, "Failed GetPeerInfo:DirectPlayMessageHandler",
                         "Failed GetPeerInfo2:DirectPlayMessageHandler")))
    return;
  int slot = -1;
  if (playerFlags & DPNPLAYER_HOST) {
    slot = 0;
    hostId_ = id;
  } else {
    // Closing up first puts the free slots last, so the first free slot found below comes after
    // all smaller ids.
    CloseUpSlots();
    for (int s = 3; s < NET_MAX_PLAYERS && slot < 0; ++s) {
      if (!players[s].dpnid) {
        slot = s;
      } else if (players[s].dpnid > id) {
        if (players[NET_MAX_PLAYERS - 1].dpnid) break;  // full: no place
        // Moving from the top down copies each slot out before it is overwritten and moves each
        // chat line once. With ids 10, 20, 40 in slots 3 to 5, a new id 30 stops at slot 5: slot 6
        // goes to 7, 40 goes to 6, and 30 takes slot 5.
        for (int m = NET_MAX_PLAYERS - 1; m > s; --m) {
          players[m] = players[m - 1];
          FollowSlot(m - 1, m);
        }
        players[s] = NET_PLAYER{};
        slot = s;
      }
    }
    if (slot < 0) {
      Error(ERR_GENERAL, "n_player = %i", player_count);
      return;
    }
  }
  // This comes after the shifting, which may itself have changed local_slot through FollowSlot.
  if (playerFlags & DPNPLAYER_LOCAL) {
    localId_ = id;
    local_slot = slot;
  }
  players[slot].dpnid = id;
  players[slot].name = name;
  players[slot].color = 0;
  players[slot].left = 0;
  ++player_count;
  if (ErrorLog)
    ErrorLog->Log("DPN_MSGID_CREATE_PLAYER %u %u%s%s", id, static_cast<unsigned>(slot),
                  (playerFlags & DPNPLAYER_HOST) ? " host " : "", (playerFlags & DPNPLAYER_LOCAL) ? " local " : "");
}

// Frees the slot at once for the local player or when no game runs. During a running game the slot
// keeps its id and is only marked as left, so SlotOf still finds the player for messages.
void NET::OnDestroyPlayer(const DPNMSG_DESTROY_PLAYER& m) {
  int slot = SlotOf(m.dpnidPlayer);
  if (slot >= 0) {
    if (m.dpnidPlayer == localId_) {
      players[slot].dpnid = 0;
    } else if (flags & NET_GAME_RUNNING) {
      players[slot].left = 1;
    } else {
      players[slot].dpnid = 0;
      // The lowest bit is forced on because a left_time of 0 means that the slot was never freed;
      // the time is off by one millisecond at most.
      players[slot].left_time = static_cast<int>(TimeGetTime() | 1);
      // Once a game has started the gap stays open here, and the players above it keep their slot
      // numbers; the next OnCreatePlayer for a player other than the host closes it.
      if (!(flags & NET_GAME_STARTED)) CloseUpSlots();
    }
  }
  if (ErrorLog)
    ErrorLog->Log("DPN_MSGID_DESTROY_PLAYER %u %u %u", m.dpnidPlayer, static_cast<unsigned>(slot),
                  static_cast<unsigned>(GameClock));
  switch (m.dwReason) {
    case DPNDESTROYPLAYERREASON_CONNECTIONLOST: Error(ERR_GENERAL, "Connection lost:DirectPlayMessageHandler", 0); break;
    case DPNDESTROYPLAYERREASON_SESSIONTERMINATED: Error(ERR_GENERAL, "Session terminated:DirectPlayMessageHandler", 0); break;
    case DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER: Error(ERR_GENERAL, "Host destroyed local player:DirectPlayMessageHandler", 0); break;
    default: break;
  }
  // The loss of the host ends the game for everybody: the message makes OnReceive clear
  // NET_GAME_RUNNING. If a migration was reported first, hostId_ already names the new host and
  // nothing is sent.
  if (m.dpnidPlayer == hostId_ && hostId_) {
    hostId_ = 0;
    SendToAll(nullptr, 0, NET_MSG_GAME_END);
  }
  // Ending the session sets the count to 0, and players may still be reported destroyed after
  // that, so it must not fall below zero.
  if (player_count > 0) --player_count;
}

// Answers a search for sessions with data_checksum, the names of the occupied slots and a closing
// zero. Players "Ann" and "Bob" give the 10 characters "Ann\n\rBob\n\r" and a response of 4 + 10 +
// 1 = 15 bytes. While a game runs the query is refused, so the session does not show up.
HRESULT NET::OnEnumQuery(DPNMSG_ENUM_HOSTS_QUERY& m) {
  Log("DPN_MSGID_ENUM_HOSTS_QUERY %u", static_cast<unsigned>(GameClock));
  if (flags & NET_GAME_RUNNING) return DPNERR_NOTALLOWED;
  // Lowest byte first, the order in which OnEnumResponse puts the value together: 0x12345678 is
  // sent as 78 56 34 12.
  for (int i = 0; i < 4; ++i) enumResponse_[i] = static_cast<uint8_t>(data_checksum >> (8 * i));
  std::string text;
  for (const NET_PLAYER& p : players)
    if (p.dpnid) text += std::string(p.name.c_str()) + "\n\r";
  // Cutting at 4089 characters leaves the last of the NET_ENUM_TEXT bytes for the zero.
  if (text.size() > NET_ENUM_TEXT - 1) text.resize(NET_ENUM_TEXT - 1);
  std::memcpy(enumResponse_ + 4, text.c_str(), text.size() + 1);
  // The peer sends the response after this handler has returned, so the bytes live in a member and
  // not on the stack.
  m.pvResponseData = enumResponse_;
  m.dwResponseDataSize = static_cast<DWORD>(4 + text.size() + 1);
  return 0;
}

void NET::OnEnumResponse(const DPNMSG_ENUM_HOSTS_RESPONSE& m) {
  if (GameListCount >= NET_MAX_GAMES) {
    Error(ERR_GENERAL, "Too many host session", GameListCount);
    return;
  }
  Log("DPN_MSGID_ENUM_HOSTS_RESPONSE %u", static_cast<unsigned>(GameClock));
  if (!m.pApplicationDescription || !m.pAddressSender) return;
  // The checksum takes the first 4 bytes: a shorter response is no session of ours.
  if (!m.pvResponseData || m.dwResponseDataSize < 4) {
    Error(ERR_GENERAL, "short enumeration response", static_cast<int>(m.dwResponseDataSize));
    return;
  }
  // A host can answer an enumeration more than once; its instance GUID keeps it to one entry, and
  // the first answer's ping and names stay.
  for (int i = 0; i < GameListCount; ++i)
    if (GameList[i].desc.guidInstance == m.pApplicationDescription->guidInstance) return;
  IDirectPlay8Address* address = nullptr;
  // The duplicate is made before an entry is taken, so a failure leaves the list as it was. The
  // entry then holds its own address object, independent of the message.
  if (FAILED(m.pAddressSender->Duplicate(&address))) return;
  NET_GAME& g = GameList[GameListCount++];
  g = NET_GAME{};
  g.desc = *m.pApplicationDescription;
  // These pointers lead into the message, which is valid only during the callback; the name is
  // kept as a converted copy instead.
  g.desc.pwszSessionName = nullptr;
  g.desc.pwszPassword = nullptr;
  g.desc.pvReservedData = nullptr;
  g.desc.pvApplicationReservedData = nullptr;
  g.host_address = address;
  g.session_name = Narrow(m.pApplicationDescription->pwszSessionName);
  g.ping = static_cast<int>(m.dwRoundTripLatencyMS);
  const uint8_t* data = static_cast<const uint8_t*>(m.pvResponseData);
  g.checksum = static_cast<uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24));
  const char* names = reinterpret_cast<const char*>(data + 4);
  // The names come from another machine and may lack their zero, so the search for it is bounded
  // by the response. A response of exactly 4 bytes gives an empty text.
  g.player_names = STRING(names, static_cast<int>(strnlen(names, m.dwResponseDataSize - 4)));
}

// Lets a player in only if no game runs and one of slots 3 to 7 is free and past its hold time.
// The loop just looks for such a place; OnCreatePlayer later picks the slot by id.
HRESULT NET::OnIndicateConnect() {
  if (flags & NET_GAME_RUNNING) {
    if (ErrorLog) ErrorLog->Log("DPN_MSGID_INDICATE_CONNECT - DPNERR_NOTALLOWED");
    return DPNERR_NOTALLOWED;
  }
  int now = static_cast<int>(TimeGetTime());
  for (int s = 3; s < NET_MAX_PLAYERS; ++s) {
    const NET_PLAYER& p = players[s];
    // A slot freed at 100001 is passed over at 104001, after 4000 ms, and accepted at 105002,
    // after 5001 ms. One that was never freed has left_time 0 and needs no wait.
    if (p.dpnid || (p.left_time && now - p.left_time <= kSlotHoldMs)) continue;
    if (ErrorLog) ErrorLog->Log("DPN_MSGID_INDICATE_CONNECT - player reserved %i", s);
    return 0;
  }
  return DPNERR_NOTALLOWED;
}

void NET::OnReceive(const DPNMSG_RECEIVE& m) {
  if (!m.pReceiveData || m.dwReceiveDataSize < 1) return;
  const uint8_t* payload = m.pReceiveData + 1;
  // The cap keeps the conversion to int in range; it loses no stored message, since Store drops
  // whatever is longer than NET_MESSAGE_SIZE.
  int length = static_cast<int>(std::min<DWORD>(m.dwReceiveDataSize - 1, 1u << 20));
  switch (m.pReceiveData[0]) {
    case NET_MSG_DATA:
    case NET_MSG_STRING:
      Store(m.dpnidSender, m.pReceiveData[0], payload, length);
      break;
    case NET_MSG_GAME_START:
      OnGameStart(m.dpnidSender, payload, length);
      break;
    case NET_MSG_GAME_END:
      // NET_GAME_STARTED stays set, so IsGameInProgress remains true after the game end while
      // IsGameRunning turns false.
      flags &= ~NET_GAME_RUNNING;
      Log("DPN_MSGID_RECEIVE game end %u", static_cast<unsigned>(GameClock));
      break;
    case NET_MSG_CHAT: {
      int slot = SlotOf(m.dpnidSender);
      if (slot < 0) {
        Error(ERR_GENERAL, "unknown sender", static_cast<int>(m.dpnidSender));
        break;
      }
      const char* text = reinterpret_cast<const char*>(payload);
      chat_sender[chat_write] = static_cast<uint8_t>(slot);
      chat_lines[chat_write] = STRING(text, static_cast<int>(strnlen(text, static_cast<size_t>(length))));
      // The history wraps after 256 lines, and the next line then replaces the oldest.
      chat_write = (chat_write + 1) % NET_CHAT_LINES;
      break;
    }
    default:
      break;
  }
}

void NET::OnGameStart(DPNID sender, const uint8_t* payload, int length) {
  // Only the host starts a game, and only with a map name that ends inside
  // the message and stays inside the data tree.
  const char* name = reinterpret_cast<const char*>(payload);
  size_t n = strnlen(name, static_cast<size_t>(length));
  // hostId_ is 0 while no host is known, so a sender of 0 has to be refused separately or it would
  // match.
  if (!sender || sender != hostId_) {
    Error(ERR_GENERAL, "game start not from the host", static_cast<int>(sender));
    return;
  }
  // n equals length when the message holds no zero, which also covers an empty payload; n is 0
  // when the name itself is empty.
  if (n == static_cast<size_t>(length) || n == 0 || !IsContainedPath(std::string_view(name, n))) {
    Error(ERR_GENERAL, "game start with a bad map name", length);
    return;
  }
  STRING map(name, static_cast<int>(n));
  if (ErrorLog) ErrorLog->Log("DPN_MSGID_RECEIVE game start %s %u", map.c_str(), static_cast<unsigned>(GameClock));
  if (Map.resumeTime) Map.resumeTime();
  if (Map.requestLoad) Map.requestLoad(map);
  // Messages still unread belong to the time before this game, so the ring is emptied.
  msg_read = msg_write = 0;
  flags |= NET_GAME_RUNNING | NET_GAME_STARTED;
}

// Appends a message to the ring for the sender's slot. An oversized message is dropped without a
// log entry. The entry is filled before the sender is looked up, but it counts as stored only once
// msg_write moves on, so an unknown sender leaves the ring's contents unchanged.
void NET::Store(DPNID sender, uint8_t type, const uint8_t* payload, int length) {
  if (length > NET_MESSAGE_SIZE) return;
  flags |= NET_RING_BUSY;
  Entry& e = ring[msg_write];
  if (length) std::memcpy(e.msg_data, payload, static_cast<size_t>(length));
  e.msg_length = length;
  e.msg_type = type;
  int slot = SlotOf(sender);
  if (slot < 0) {
    Error(ERR_GENERAL, "unknown sender", static_cast<int>(sender));
    flags &= ~NET_RING_BUSY;
    return;
  }
  e.msg_sender = slot;
  msg_write = (msg_write + 1) % NET_RING_SIZE;
  // Equal positions mean an empty ring, so it holds 63 messages at most and the oldest gives way.
  // With msg_read 0 and msg_write 63, one more message sets msg_write to 0 and msg_read to 1.
  if (msg_write == msg_read) {
    msg_read = (msg_read + 1) % NET_RING_SIZE;
    Error(ERR_GENERAL, "Received messages stack is full", msg_write);
  }
  flags &= ~NET_RING_BUSY;
}
