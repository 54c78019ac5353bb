// The peer object behind IDirectPlay8Peer: its socket, its session (the
// players with one reliable channel each), the pending connect and host
// enumeration, and the handler events waiting for DoWork. peer.cpp holds the
// operations and the work loop, peer_session.cpp the datagrams.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/net/dplay8.h"
#include "platform/net/wire.h"

namespace plat::net {

// A datagram's sender or destination: IPv4 address and port, host order.
struct Endpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint& o) const { return ip == o.ip && port == o.port; }
};

struct Outgoing {
  std::vector<uint8_t> datagram;
  uint32_t lastSent = 0;
};

struct Player {
  DPNID id = 0;
  std::wstring name;
  Endpoint at;
  bool local = false;
  bool host = false;
  void* context = nullptr;
  uint32_t token = 0;  // the connect that made the player (on the host)
  // The reliable channel to a remote player.
  uint32_t sendSeq = 1;
  std::map<uint32_t, Outgoing> unacked;
  uint32_t recvNext = 1;
  std::map<uint32_t, std::vector<uint8_t>> early;  // arrived ahead of recvNext
  uint32_t lastHeard = 0;
  uint32_t lastPing = 0;
  uint32_t roundTrip = 0;
  DPN_CONNECTION_INFO stats;
};

enum class Role { None, Connecting, Host, Member };

class Peer final : public IDirectPlay8Peer {
 public:
  explicit Peer(bool local);
  ~Peer() override;

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT Initialize(void* context, PFNDPNMESSAGEHANDLER handler, DWORD flags) override;
  HRESULT EnumServiceProviders(const DPNGUID* provider, const DPNGUID* application, DPN_SERVICE_PROVIDER_INFO* buffer,
                               DWORD* size, DWORD* count, DWORD flags) override;
  HRESULT Host(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* const* devices, DWORD deviceCount,
               void* playerContext, DWORD flags) override;
  HRESULT Connect(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                  const void* userData, DWORD userDataSize, void* playerContext, DWORD flags) override;
  HRESULT EnumHosts(const DPN_APPLICATION_DESC* desc, IDirectPlay8Address* host, IDirectPlay8Address* device,
                    const void* userData, DWORD userDataSize, DWORD count, DWORD retryMs, DWORD timeoutMs,
                    void* userContext, DPNHANDLE* handle, DWORD flags) override;
  HRESULT CancelAsyncOperation(DPNHANDLE handle, DWORD flags) override;
  HRESULT SendTo(DPNID to, const void* data, DWORD size, DWORD timeoutMs, void* context, DPNHANDLE* handle,
                 DWORD flags) override;
  HRESULT GetPeerInfo(DPNID id, DPN_PLAYER_INFO* info, DWORD* size, DWORD flags) override;
  HRESULT SetPeerInfo(const DPN_PLAYER_INFO* info, void* context, DPNHANDLE* handle, DWORD flags) override;
  HRESULT GetConnectionInfo(DPNID id, DPN_CONNECTION_INFO* info, DWORD flags) override;
  HRESULT DestroyPeer(DPNID id, const void* data, DWORD size, DWORD flags) override;
  HRESULT GetLocalHostAddresses(IDirectPlay8Address** addresses, DWORD* count, DWORD flags) override;
  HRESULT RegisterLobby(DPNHANDLE connection, void* lobbiedApplication, DWORD flags) override;
  HRESULT Close(DWORD flags) override;
  void DoWork() override;

  // Test entries (nettest).
  void TakeDatagram(const uint8_t* data, size_t size, const Endpoint& from);
  HRESULT CallHandler(DWORD messageId, void* message);
  void AddTestPlayer(DPNID id, const WCHAR* name, DWORD playerFlags);
  void RemoveTestPlayer(DPNID id, DWORD reason);
  void InjectFrom(DPNID from, uint8_t kind, const uint8_t* data, size_t size);

 private:
  // peer.cpp
  HRESULT OpenSocket(IDirectPlay8Address* device, uint16_t port);
  void CloseSocket();
  void Send(const Endpoint& to, const std::vector<uint8_t>& datagram);
  void ReadSocket();
  // Runs the event now inside DoWork, else keeps it for the next DoWork.
  void Deliver(std::function<void()> event);
  void DeliverPending();
  void Timers(uint32_t now);
  void EndSession();

  // peer_session.cpp
  void OnEnumQuery(Reader& r, const Endpoint& from);
  void OnEnumResponse(Reader& r, const Endpoint& from);
  void OnConnect(Reader& r, const Endpoint& from);
  void OnAccept(Reader& r, const Endpoint& from);
  void OnRefuse(Reader& r, const Endpoint& from);
  void OnReliable(Reader& r, const Endpoint& from);
  void OnAck(Reader& r, const Endpoint& from);
  void OnPing(Reader& r, const Endpoint& from, bool pong);
  void OnBye(Reader& r, const Endpoint& from);
  void OnInner(Player& from, uint8_t inner, const std::vector<uint8_t>& payload);
  // A remote player known by id whose datagrams come from that endpoint.
  Player* Remote(DPNID id, const Endpoint& from);
  Player* AddPlayer(DPNID id, const std::wstring& name, const Endpoint& at, bool host, bool local);
  void SendReliable(Player& to, uint8_t inner, const std::vector<uint8_t>& payload);
  void SendControl(Player& to, uint8_t kind, uint32_t value);
  void LoopBack(const void* data, DWORD size);
  void CreatePlayerEvent(DPNID id);
  void DestroyPlayerEvent(DPNID id, DWORD reason);
  // Removes a remote player; the host's going ends the session.
  void LosePlayer(DPNID id, DWORD reason);
  void TerminateEvent(HRESULT code);
  void SendBye(Player& to, uint8_t terminate);
  std::vector<DPNID> RemoteIds() const;
  void FinishEnum();

  ULONG refs_ = 1;
  bool local_;
  void* context_ = nullptr;
  PFNDPNMESSAGEHANDLER handler_ = nullptr;
  int socket_ = -1;
  uint16_t port_ = 0;
  bool inWork_ = false;
  std::deque<std::function<void()>> pending_;

  Role role_ = Role::None;
  DPNGUID application_;
  DPNGUID instance_;
  std::wstring sessionName_;
  DWORD maxPlayers_ = 0;
  DPNID localId_ = 0;
  DPNID hostId_ = 0;
  DPNID nextId_ = 0;
  std::wstring localName_;
  std::map<DPNID, Player> players_;

  // The connect in progress.
  struct Connecting {
    Endpoint host;
    uint32_t token = 0;
    uint32_t started = 0;
    uint32_t lastSent = 0;
    HRESULT result = DPNSUCCESS_PENDING;
    void* playerContext = nullptr;
    std::vector<uint8_t> userData;
  } connect_;

  // The host enumeration in progress.
  struct Enumerating {
    bool active = false;
    DPNHANDLE handle = 0;
    uint32_t query = 0;
    Endpoint target;
    std::vector<uint8_t> userData;
    DWORD count = 0;
    DWORD sent = 0;
    DWORD retryMs = 0;
    DWORD timeoutMs = 0;
    uint32_t lastSent = 0;
    void* userContext = nullptr;
  } enum_;
  DPNHANDLE nextHandle_ = 1;
  // The host's answer to the last enumeration query, kept for the handler.
  std::vector<uint8_t> lastQueryData_;
};

uint32_t Random32();

}  // namespace plat::net
