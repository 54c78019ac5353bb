// NET's operations: starting the peer, hosting, finding and joining
// sessions, sending, the receive ring and the chat history.
#include "engine/media/net.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/crc32.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"

using namespace plat;

// Only the first GameListCount entries are in use. An entry may hold a reference on its
// host_address, so entries are dropped through ClearGameList, which releases it.
NET_GAME GameList[NET_MAX_GAMES];
int GameListCount = 0;
NET* NetInstance = nullptr;
// Hosting, searching and joining all put this same id in their description, because DirectPlay
// matches sessions by application GUID.
const DPNGUID NetApplicationGuid = {0x4752'4944, 0x7772, 0x6967, {'h', 't', '-', 'n', 'e', 't', 0, 1}};
DWORD NET::Port = NET_PORT;
NET::MapHooks NET::Map;

namespace {

// Converts at most limit bytes and stops at the terminator; null gives an empty string. The cast
// to unsigned char keeps Cyrillic bytes from turning into negative codes before the table lookup.
std::wstring Widen(const char* text, size_t limit) {
  std::wstring out;
  for (size_t i = 0; text && text[i] && i < limit; ++i) out += static_cast<wchar_t>(Cp1251ToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace

NET::NET(HINSTANCE, const char* title) : title_(title ? title : "") {
  for (NET_PLAYER& p : players) p = NET_PLAYER{};
  NetInstance = this;
}

// The peer and the lobby are closed before their references are dropped, and the addresses held by
// the game list go last.
NET::~NET() {
  if (peer_) {
    peer_->Close(0);
    peer_->Release();
  }
  if (lobby_) {
    lobby_->Close(0);
    lobby_->Release();
  }
  if (deviceAddress_) deviceAddress_->Release();
  if (hostAddress_) hostAddress_->Release();
  ClearGameList();
  // A newer NET may have taken over the global pointer, so it is cleared only if it still points
  // here.
  if (NetInstance == this) NetInstance = nullptr;
}

void NET::Error(unsigned kind, const char* text, int value) const {
  if (ErrorLog) ErrorLog->Error("NET", kind, text, value);
}

// Methods that read the ring or the game count call this first, and SendTo calls it after sending.
// It does nothing until Init has made the peer.
void NET::DoWork() {
  if (peer_) peer_->DoWork();
}

// ---- Starting

HRESULT NET::Init() {
  // The steps run in order and the first failure ends them. Objects made so far are kept for the
  // destructor to release, and NET_INITIALISED is set only when everything has succeeded.
  HRESULT hr = DirectPlay8PeerCreate(&peer_);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "DirectPlay8Peer", hr);
    return hr;
  }
  hr = DirectPlay8LobbiedApplicationCreate(&lobby_);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "DirectPlay8LobbiedApplication", hr);
    return hr;
  }
  hr = peer_->Initialize(this, &NET::DirectPlayMessageHandler, 0);
  if (FAILED(hr)) {
    Error(ERR_INIT, "DirectPlay", hr);
    return hr;
  }
  hr = lobby_->Initialize(this, &NET::LobbyMessageHandler, &lobbyConnection_, 0);
  if (FAILED(hr)) {
    Error(ERR_INIT, "Lobby", hr);
    return hr;
  }
  // CheckServiceProvider: at least one TCP/IP provider listed.
  DWORD size = 0, count = 0;
  // No buffer is given, so DPNERR_BUFFERTOOSMALL is the good answer here: with a count above zero
  // it proves that a provider exists, and the list itself is not needed.
  hr = peer_->EnumServiceProviders(&CLSID_DP8SP_TCPIP, nullptr, nullptr, &size, &count, 0);
  if (hr == DPNERR_BUFFERTOOSMALL && count > 0) {
    if (lobbyConnection_)
      flags |= NET_LOBBY;
    else
      flags &= ~NET_LOBBY;
    flags |= NET_INITIALISED;
    return 0;
  }
  Error(ERR_INVALID, "CLSID_NETWORKSIMULATOR_DP8SP_TCPIP You must have TCP/IP installed on your", hr);
  return E_FAIL;
}

HRESULT NET::LobbyLaunch() {
  if (!lobby_) return E_FAIL;
  // No lobby ever launches the program, so there are no settings to read.
  DWORD size = 0;
  // A null buffer asks only for the size, so DPNERR_BUFFERTOOSMALL is the expected reply. Even
  // that ends in E_FAIL, since the settings are not read.
  HRESULT hr = lobby_->GetConnectionSettings(lobbyConnection_, nullptr, &size, 0);
  if (hr != DPNERR_BUFFERTOOSMALL) {
    Error(ERR_GET, "first GetConnectionSettings", hr);
    return hr;
  }
  Error(ERR_GET, "second GetConnectionSettings", E_FAIL);
  return E_FAIL;
}

// The address is built anew on each call because its content depends on NET_HOST. Callers must
// settle that flag first: GameCreate sets it, GetGameList and GameJoin clear it.
HRESULT NET::CreateDeviceAddress() {
  if (deviceAddress_) deviceAddress_->Release();
  deviceAddress_ = nullptr;
  HRESULT hr = DirectPlay8AddressCreate(&deviceAddress_);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "IDirectPlay8Address", hr);
    return hr;
  }
  hr = deviceAddress_->SetSP(CLSID_DP8SP_TCPIP);
  if (FAILED(hr)) {
    Error(ERR_SET, "the Service Provider", hr);
    return hr;
  }
  // Only a host is bound to Port, where searchers look for it. Other peers name no local port.
  if (flags & NET_HOST) {
    hr = deviceAddress_->AddComponentDword(DPNA_KEY_PORT, Port);
    if (FAILED(hr)) {
      Error(ERR_SET, "the local port", hr);
      return hr;
    }
  }
  return 0;
}

// Builds the address a search is sent to. With a null or empty hostName it carries only the
// provider and the port, and a name is cut at 256 bytes.
HRESULT NET::CreateHostAddress(const char* hostName) {
  if (hostAddress_) hostAddress_->Release();
  hostAddress_ = nullptr;
  HRESULT hr = DirectPlay8AddressCreate(&hostAddress_);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "IDirectPlay8Address for CreateHostAddress", hr);
    return hr;
  }
  hr = hostAddress_->SetSP(CLSID_DP8SP_TCPIP);
  if (FAILED(hr)) {
    Error(ERR_SET, "Service Provider for CreateHostAddress", hr);
    return hr;
  }
  if (hostName && *hostName) {
    std::string name(hostName, strnlen(hostName, 256));
    hr = hostAddress_->AddComponentText(DPNA_KEY_HOSTNAME, name);
    if (FAILED(hr)) {
      Error(ERR_SET, "the host_name for CreateHostAddress", hr);
      return hr;
    }
  }
  // This must be the same Port that CreateDeviceAddress gives a host, or the search would ask at
  // the wrong port.
  hr = hostAddress_->AddComponentDword(DPNA_KEY_PORT, Port);
  if (FAILED(hr)) {
    Error(ERR_SET, "the local port for CreateHostAddress", hr);
    return hr;
  }
  return 0;
}

// Frees every slot but leaves the names alone, so the local player's name set by SetPlayerName
// outlives a new session.
void NET::ClearSlots() {
  for (NET_PLAYER& p : players) {
    p.dpnid = 0;
    p.color = 0;
    p.left_time = 0;
    p.left = 0;
    p.ping = 0;
  }
}

// Returns to an idle state that is ready for a new session. NET_INITIALISED is not touched, so
// Init need not run again.
void NET::Reset() {
  if (flags & NET_CONNECTED) GameDisconnect();
  CRC32 crc;
  crc.CheckList("maps\\check_list.lst");
  // This checksum of the listed files is what GameJoin compares with a session's own, so it must
  // be computed before joining.
  data_checksum = crc.GetValue();
  flags |= NET_READY;
  flags &= ~(NET_HOST | NET_LOBBY | NET_CONNECTED | NET_GAME_RUNNING | NET_RING_BUSY);
  // Equal indices mean an empty ring; the old entries need not be wiped.
  msg_read = msg_write = 0;
  player_count = 0;
  local_slot = 0;
  chat_write = 0;
  ClearSlots();
}

// Leaves the session but keeps the peer and the lobby, which live until the destructor.
void NET::Close() {
  if (flags & NET_CONNECTED) GameDisconnect();
  flags &= ~NET_READY;
}

// ---- Sessions

void NET::ClearGameList() {
  for (int i = 0; i < GameListCount; ++i) {
    if (GameList[i].host_address) GameList[i].host_address->Release();
    GameList[i] = NET_GAME{};
  }
  GameListCount = 0;
}

// Starts a search and returns without waiting for answers; callers then poll GetGameCount. The old
// list is dropped first, so indices from an earlier search are no longer valid.
HRESULT NET::GetGameList(const char* hostName) {
  ClearGameList();
  flags &= ~NET_HOST;
  if (!peer_) return E_FAIL;
  HRESULT hr = CreateDeviceAddress();
  if (FAILED(hr)) {
    Error(ERR_CREATE, "device address for GetGameList", hr);
    return hr;
  }
  hr = CreateHostAddress(hostName);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "host address for GetGameList", hr);
    return hr;
  }
  // An earlier search must end before EnumHosts overwrites enumHandle_, or it could no longer be
  // cancelled.
  CancelEnumHosts();
  DPN_APPLICATION_DESC desc;
  desc.guidApplication = NetApplicationGuid;
  // Sends 4 queries 500 ms apart and waits 2000 ms after the last, so a search lasts about 1500 +
  // 2000 = 3500 ms unless cancelled.
  hr = peer_->EnumHosts(&desc, hostAddress_, deviceAddress_, nullptr, 0, 4, 500, 2000, nullptr, &enumHandle_, 0);
  if (FAILED(hr)) {
    Error(ERR_GENERAL, "Failed Enumerating the Hosts for GetGameList", hr);
    return hr;
  }
  return 0;
}

void NET::CancelEnumHosts() {
  if (enumHandle_ && peer_) peer_->CancelAsyncOperation(enumHandle_, 0);
  // Clearing the handle makes a second call harmless, so callers need not know whether a search is
  // running.
  enumHandle_ = 0;
}

int NET::GetGameCount() {
  DoWork();
  return GameListCount;
}

STRING NET::GetGameName(int i) const {
  if (i < 0 || i >= GameListCount) return STRING();
  return GameList[i].session_name;
}

// Builds one line for the session list. With host alpha, session Duel, ping 35 and two players it
// reads "alpha/Duel  35ms 2/6"; a bad index gives an empty string.
STRING NET::GetGameDescription(int i) const {
  if (i < 0 || i >= GameListCount) return STRING();
  const NET_GAME& g = GameList[i];
  std::string url;
  if (g.host_address) {
    DWORD size = 0;
    // The first call asks for the size, the second fills the buffer. The result is then cut at its
    // terminator so that no padding gets into the search below.
    g.host_address->GetURLA(nullptr, &size);
    url.resize(size);
    if (g.host_address->GetURLA(url.data(), &size) == 0) url.resize(strnlen(url.c_str(), url.size()));
  }
  std::string host;
  size_t at = url.find("hostname=");
  if (at != std::string::npos) {
    // Skips the 9 characters of "hostname=" and stops at the next semicolon:
    // "hostname=alpha;port=5" gives "alpha". Without a semicolon the rest of the URL is taken.
    host = url.substr(at + 9);
    host = host.substr(0, host.find(';'));
  }
  STRING text = STRING(host.c_str()) + "/" + g.session_name;
  text += Format("  %ims %i/6", g.ping, static_cast<int>(g.desc.dwCurrentPlayers));
  // The mark shows a session whose data differs from ours, which GameJoin will refuse.
  if (g.checksum != data_checksum) text += " err";
  return text;
}

HRESULT NET::GameCreate(const char* sessionName) {
  // NET_HOST has to be set before CreateDeviceAddress, which adds the local port only for a host.
  flags |= NET_HOST;
  flags &= ~(NET_CONNECTED | NET_GAME_STARTED);
  ClearSlots();
  CancelEnumHosts();
  if (!peer_) return E_FAIL;
  HRESULT hr = CreateDeviceAddress();
  if (FAILED(hr)) {
    Error(ERR_CREATE, "device address for GameCreate", hr);
    return hr;
  }
  // desc keeps a bare pointer to this text, so the string must live until Host returns.
  std::wstring name = Widen(sessionName, 128);
  DPN_APPLICATION_DESC desc;
  // The session stays off DirectPlay's shared server port, so it is found through Port.
  desc.dwFlags = DPNSESSION_NODPNSVR;
  desc.guidApplication = NetApplicationGuid;
  desc.dwMaxPlayers = NET_MAX_PLAYERS;
  desc.pwszSessionName = name.c_str();
  hr = peer_->Host(&desc, &deviceAddress_, 1, nullptr, 0);
  if (FAILED(hr)) {
    Error(ERR_GENERAL, "Failed Host in GameCreate()", hr);
    return hr;
  }
  session_name = sessionName ? sessionName : "";
  flags |= NET_CONNECTED;
  DoWork();
  return 0;
}

// The first session with this name wins; later ones with the same name can be joined only by
// index. A null name counts as empty.
HRESULT NET::GameJoinByName(const char* name) {
  for (int i = 0; i < GameListCount; ++i)
    if (GameList[i].session_name == STRING(name ? name : "")) return GameJoin(i);
  Error(ERR_GENERAL, (STRING("Can't join with game '") + (name ? name : "")).c_str(), 0);
  return E_FAIL;
}

HRESULT NET::GameJoin(int i) {
  flags &= ~(NET_HOST | NET_CONNECTED | NET_GAME_STARTED);
  ClearSlots();
  if (i < 0 || i >= GameListCount) {
    Error(ERR_INVALID, "number_in_gamelist", i);
    return E_FAIL;
  }
  // Different data files would make the peers disagree, so the join is refused, without a log
  // entry.
  if (GameList[i].checksum != data_checksum) return E_FAIL;
  if (!peer_) return E_FAIL;
  HRESULT hr = CreateDeviceAddress();
  if (FAILED(hr)) {
    Error(ERR_CREATE, "device address for GameJoin", hr);
    return hr;
  }
  // Connect gets its own copy of the address, released right after the call whether or not it
  // succeeded; the list keeps its own reference.
  IDirectPlay8Address* host = nullptr;
  hr = GameList[i].host_address ? GameList[i].host_address->Duplicate(&host) : E_FAIL;
  if (FAILED(hr)) {
    Error(ERR_GENERAL, "Failed Duplicating Host Address", hr);
    return hr;
  }
  STRING name = GameList[i].session_name;
  DPN_APPLICATION_DESC desc;
  desc.guidApplication = NetApplicationGuid;
  // The instance GUID picks this very session, even if others of the same application run on that
  // host.
  desc.guidInstance = GameList[i].desc.guidInstance;
  // The synchronous flag makes the call return the final result, so NET_CONNECTED can be set at
  // once.
  hr = peer_->Connect(&desc, host, deviceAddress_, nullptr, 0, nullptr, DPNCONNECT_SYNC);
  host->Release();
  if (FAILED(hr)) {
    Error(ERR_GENERAL, "Failed Connecting to Host", hr);
    return hr;
  }
  flags |= NET_CONNECTED;
  session_name = name;
  CancelEnumHosts();
  return 0;
}

// Ends the session and leaves the peer ready for another. It also empties the game list, so a new
// search is needed before joining again. Without a peer it still succeeds.
HRESULT NET::GameDisconnect() {
  CancelEnumHosts();
  ClearGameList();
  flags &= ~(NET_HOST | NET_CONNECTED | NET_GAME_RUNNING);
  player_count = 0;
  local_slot = 0;
  localId_ = hostId_ = 0;
  if (!peer_) return 0;
  peer_->Close(0);
  // Close undoes the initialisation, so the message handler must be registered again before the
  // peer can host, search or join.
  HRESULT hr = peer_->Initialize(this, &NET::DirectPlayMessageHandler, 0);
  if (FAILED(hr)) {
    Error(ERR_INIT, "DirectPlay in GameDisconnect", hr);
    return hr;
  }
  return 0;
}

HRESULT NET::SetPlayerName(const char* name) {
  if (!peer_) return E_FAIL;
  std::wstring wide = Widen(name, 256);
  DPN_PLAYER_INFO info;
  info.dwInfoFlags = DPNINFO_NAME;
  info.pwszName = wide.data();
  HRESULT hr = peer_->SetPeerInfo(&info, nullptr, nullptr, DPNSETPEERINFO_SYNC);
  if (FAILED(hr)) {
    Error(ERR_SET, "SetPlayerName", hr);
    return hr;
  }
  // The stored name changes only after the peer has accepted it, so a failure leaves the old one
  // in place.
  players[local_slot].name = name ? name : "";
  return 0;
}

// Asks the peer for the port it really uses instead of returning Port. Zero means not hosting, or
// no address or port available.
DWORD NET::GetHostPort() {
  if (!peer_ || !(flags & NET_HOST)) return 0;
  IDirectPlay8Address* a = nullptr;
  DWORD count = 1;
  if (FAILED(peer_->GetLocalHostAddresses(&a, &count, 0))) return 0;
  DWORD port = 0;
  a->GetComponentDword(DPNA_KEY_PORT, &port);
  a->Release();
  return port;
}

// ---- Messages

void NET::SendGameStart(const char* mapName) {
  // Anything still queued belongs to the time before the game, so the ring is emptied before the
  // start message goes out.
  msg_read = msg_write = 0;
  const char* name = mapName ? mapName : "";
  SendToAll(name, static_cast<int>(std::strlen(name)) + 1, NET_MSG_GAME_START);
}

void NET::SendGameEnd() { SendToAll(nullptr, 0, NET_MSG_GAME_END); }

void NET::SendChat(const char* text) {
  STRING line = text ? text : "";
  // Trailing blanks are cut first, so a line of nothing but spaces is not sent. The length below
  // includes the terminator.
  line.TrimRight(" \n\r\t");
  if (line.IsEmpty()) return;
  SendToAll(line.c_str(), line.Length() + 1, NET_MSG_CHAT);
}

void NET::SendString(int type, const char* text) {
  if (type < 0 || type >= NET_STRING_TYPES) {
    Error(ERR_INVALID, "type in SendString", type);
    return;
  }
  // The type travels as a leading digit that GetString compares: type 0 with "hi" becomes '0',
  // 'h', 'i' and a terminator, 4 bytes in all.
  std::string message(1, static_cast<char>('0' + type));
  message += text ? text : "";
  message += '\0';
  SendTo(message.data(), static_cast<int>(message.size()), NET_MSG_STRING, -1);
}

// Sends one message to a slot, or to everyone when slot is -1. Zero is returned also when nothing
// went out, such as without a connection or for an empty slot, so it does not prove that the
// message was sent.
int NET::SendTo(const void* data, int length, int type, int slot) {
  if (IsLaterEdition() && !(flags & NET_INITIALISED)) return E_FAIL;
  if (!(flags & NET_CONNECTED) || !peer_) return 0;
  if (player_count <= 0) {
    plat::MessageBox(nullptr, "No one is around to wave at! :(", "SimplePeer", MB_OK);
    return 0;
  }
  // This bound keeps the copy inside the fixed buffer below. Null data is allowed only with length
  // 0.
  if (length < 0 || length > NET_MAX_SEND || (length > 0 && !data)) {
    Error(ERR_INVALID, "length in SendTo", length);
    return 0;
  }
  DPNID to = DPNID_ALL_PLAYERS_GROUP;
  if (slot != -1) {
    if (slot < 0 || slot >= NET_MAX_PLAYERS || !players[slot].dpnid) return 0;
    to = players[slot].dpnid;
  }
  uint8_t buffer[1 + NET_MAX_SEND];
  // The type byte comes first and the payload follows, so a message without data, such as the game
  // end, is 1 byte long.
  buffer[0] = static_cast<uint8_t>(type);
  if (length) std::memcpy(buffer + 1, data, static_cast<size_t>(length));
  peer_->SendTo(to, buffer, static_cast<DWORD>(length + 1), 0, nullptr, nullptr, DPNSEND_GUARANTEED);
  DoWork();
  return 0;
}

int NET::SendToAll(const void* data, int length, int type) {
  if (IsLaterEdition() && !(flags & NET_INITIALISED)) return E_FAIL;
  return SendTo(data, length, type, -1);
}

// Searches from the oldest entry to the newest and returns the first match, or -1. A slot of -1
// accepts any sender. The index holds only until the ring changes.
int NET::FindEntry(uint8_t type, int slot) const {
  for (int k = msg_read; k != msg_write; k = (k + 1) % NET_RING_SIZE)
    if (ring[k].msg_type == type && (slot == -1 || ring[k].msg_sender == slot)) return k;
  return -1;
}

// k must be a queued entry. With msg_read 3 and k 5, entry 4 moves to 5, entry 3 to 4, and
// msg_read becomes 4; msg_write is never touched.
void NET::RemoveEntry(int k) {
  // The entries before k move one place toward it, so the order stays.
  while (k != msg_read) {
    // Adding the ring size before subtracting keeps the index from going negative when k is 0.
    int before = (k + NET_RING_SIZE - 1) % NET_RING_SIZE;
    ring[k] = ring[before];
    k = before;
  }
  msg_read = (msg_read + 1) % NET_RING_SIZE;
}

int NET::HasPendingMessage(int slot) {
  DoWork();
  return FindEntry(NET_MSG_DATA, slot) >= 0;
}

// Takes the oldest game data message from the slot and returns 0, or 1 if there is none. The
// length must match exactly, and buffer must have room for that many bytes.
int NET::Receive(void* buffer, int length, int slot) {
  if (IsLaterEdition() && !(flags & NET_INITIALISED)) return 1;
  DoWork();
  int k = FindEntry(NET_MSG_DATA, slot);
  if (k < 0) return 1;
  if (ring[k].msg_length != length) {
    Error(ERR_GENERAL, "Incorrect order message", ring[k].msg_length);
    // Dropped, so that it does not block the sender's later messages.
    RemoveEntry(k);
    return 1;
  }
  if (length > 0) std::memcpy(buffer, ring[k].msg_data, static_cast<size_t>(length));
  RemoveEntry(k);
  return 0;
}

// Takes the oldest string of this type out of the ring. Strings of other types or senders are
// passed over and stay queued. An empty result can mean that none was found or that the ring is
// busy.
STRING NET::GetString(int type, int slot) {
  DoWork();
  if (flags & NET_RING_BUSY) return STRING();
  for (int k = msg_read; k != msg_write; k = (k + 1) % NET_RING_SIZE) {
    const Entry& e = ring[k];
    if (e.msg_type == NET_MSG_DATA) break;  // game data ahead blocks the strings behind it
    if (e.msg_type != NET_MSG_STRING || (slot != -1 && e.msg_sender != slot)) continue;
    if (e.msg_length < 1 || e.msg_data[0] != '0' + type) continue;
    const char* text = reinterpret_cast<const char*>(e.msg_data + 1);
    // The text ends at its terminator or at the end of the message, whichever comes first: for a
    // 4-byte "0hi" message the limit is 3 and the length 2.
    STRING result(text, static_cast<int>(strnlen(text, static_cast<size_t>(e.msg_length - 1))));
    // The text is taken before the removal, which may overwrite this entry.
    RemoveEntry(k);
    return result;
  }
  return STRING();
}

void NET::FreeLeftPlayers() {
  for (int slot = 0; slot < NET_MAX_PLAYERS; ++slot) {
    NET_PLAYER& p = players[slot];
    // A player who left keeps the slot while game data from it is still queued, so Receive can
    // hand out the last messages before the slot is freed. Other message types do not hold it.
    if (!p.left || FindEntry(NET_MSG_DATA, slot) >= 0) continue;
    p.left = 0;
    p.dpnid = 0;
    if (ErrorLog) ErrorLog->Log("DPN_Real_Destroy_Player[%i] %u", slot, static_cast<unsigned>(GameClock));
  }
}

// Joins the last n lines, oldest first; n is clamped to the size of the history and lines not yet
// filled are skipped.
STRING NET::GetChatText(int n) const {
  n = std::clamp(n, 0, NET_CHAT_LINES);
  STRING text;
  for (int i = 0; i < n; ++i) {
    // Adding NET_CHAT_LINES keeps the index from going negative: with chat_write 2 and n 3 the
    // lines read are the last one of the array, then 0 and 1.
    int line = (chat_write - n + i + NET_CHAT_LINES) % NET_CHAT_LINES;
    if (chat_lines[line].IsEmpty()) continue;
    const NET_PLAYER& sender = players[chat_sender[line] % NET_MAX_PLAYERS];
    bool colored = false;
    // A seated sender with a color gets that color, one with color 0 gets no tag, and a sender
    // whose slot is free gets NET_FREE_SENDER_COLOR.
    if (sender.dpnid && sender.color) {
      text += Format("<Color=%i>", sender.color);
      colored = true;
    } else if (!sender.dpnid) {
      text += Format("<Color=%i>", NET_FREE_SENDER_COLOR);
      colored = true;
    }
    // Only the first 4 bytes of the name are shown, so "Victor" appears as "Vict> ".
    text += STRING(sender.name.c_str(), static_cast<int>(strnlen(sender.name.c_str(), 4)));
    text += "> ";
    if (colored) text += "<Color=0>";
    text += chat_lines[line];
    text += "\r\n";
  }
  return text;
}

// ---- Players

void NET::SetPlayerValue(int slot, int value) {
  if (slot >= 0 && slot < NET_MAX_PLAYERS) players[slot].color = value;
}

STRING NET::GetPlayerName(int slot) {
  if (slot < 0 || slot >= NET_MAX_PLAYERS) return STRING();
  // Once the game has started the stored name is used, so a player who left still has one. Before
  // that the peer is asked, and a free slot gives an empty name.
  if (flags & NET_GAME_STARTED) return players[slot].name;
  if (!players[slot].dpnid) return STRING();
  STRING name;
  DWORD playerFlags = 0;
  std::string first = "GetPeerInfo:GetPlayerName " + std::to_string(slot);
  std::string second = "GetPeerInfo2:GetPlayerName " + std::to_string(slot);
  if (FAILED(GetPeerName(players[slot].dpnid, &name, &playerFlags, first.c_str(), second.c_str()))) return STRING();
  return name;
}

// Returns milliseconds, with 999 for a bad slot and 998 when the query fails. The local player and
// free slots give 0. Only a successful query updates the stored ping.
int NET::GetPing(int slot) {
  if (slot < 0 || slot >= NET_MAX_PLAYERS) return 999;
  if (!players[slot].dpnid || slot == local_slot || !peer_) return 0;
  DPN_CONNECTION_INFO info;
  if (FAILED(peer_->GetConnectionInfo(players[slot].dpnid, &info, 0))) return 998;
  players[slot].ping = static_cast<int>(info.dwRoundTripLatencyMS);
  return players[slot].ping;
}

HRESULT NET::DestroyPlayer(int slot) {
  if (slot < 0 || slot >= NET_MAX_PLAYERS) {
    Error(ERR_INVALID, "n_army for DestroyPlayer", slot);
    return E_FAIL;
  }
  // A missing peer counts as a failure and is logged like one. The slot is not cleared here, even
  // on success.
  HRESULT hr = peer_ ? peer_->DestroyPeer(players[slot].dpnid, nullptr, 0, 0) : E_FAIL;
  if (FAILED(hr)) Error(ERR_GENERAL, "DestroyPlayer", hr);
  DoWork();
  return hr;
}
