#include "platform/win/sdl/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace plat::win {

namespace {

constexpr int kXPortBase = 6000;
// A client's first words: byte order 'l', protocol 11.0, no authorization.
constexpr unsigned char kConnectionSetup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

using Clock = std::chrono::steady_clock;

// Waits for the events on the socket until the deadline; false on time out.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, int(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Connects, says the first words and waits for any answer.
bool AskOne(const sockaddr* at, socklen_t length, Clock::time_point deadline, bool* connected) {
  *connected = false;
  const int fd = socket(at->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (connect(fd, at, length) == 0 || (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline))) {
    int error = 0;
    socklen_t size = sizeof error;
    *connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    if (*connected && send(fd, kConnectionSetup, sizeof kConnectionSetup, MSG_NOSIGNAL) == sizeof kConnectionSetup &&
        WaitFor(fd, POLLIN, deadline)) {
      unsigned char byte = 0;
      answered = recv(fd, &byte, 1, 0) == 1;
    }
  }
  close(fd);
  return answered;
}

}  // namespace

DisplayProbe DisplayProbe::ForX(std::string_view display) {
  DisplayProbe probe;
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return probe;
  std::string host(display.substr(0, colon));
  std::string number;
  for (size_t i = colon + 1; i < display.size() && display[i] >= '0' && display[i] <= '9'; ++i) number += display[i];
  if (number.empty() || number.size() > 5) return probe;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || host == "unix") {
    // The server's socket in the abstract namespace, then in the file system.
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
      Address a;
      auto* un = reinterpret_cast<sockaddr_un*>(&a.at);
      un->sun_family = AF_UNIX;
      const size_t start = abstract ? 1 : 0;
      std::memcpy(un->sun_path + start, path.data(), path.size());
      a.length = socklen_t(offsetof(sockaddr_un, sun_path) + start + path.size() + (abstract ? 0 : 1));
      probe.addresses_.push_back(a);
    }
    return probe;
  }
  if (host.front() == '/') return probe;  // a socket path of another system's kind
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(kXPortBase + std::stoi(number));
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return probe;
  for (addrinfo* i = found; i; i = i->ai_next) {
    if (i->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address a;
    std::memcpy(&a.at, i->ai_addr, i->ai_addrlen);
    a.length = i->ai_addrlen;
    probe.addresses_.push_back(a);
  }
  freeaddrinfo(found);
  return probe;
}

bool DisplayProbe::Answers(std::chrono::milliseconds wait) const {
  const auto deadline = Clock::now() + wait;
  for (const Address& a : addresses_) {
    bool connected = false;
    if (AskOne(reinterpret_cast<const sockaddr*>(&a.at), a.length, deadline, &connected)) return true;
    // A server that took the connection and said nothing is silent; the
    // other addresses are only other ways to it.
    if (connected) return false;
  }
  return false;
}

}  // namespace plat::win
