// Asks an X display, on a connection of its own, whether it still answers a
// new client: a server that stopped or hangs takes the connection (the
// system does that for it) and never says a word. The start of the program
// asks so when it has waited long for its display.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string_view>
#include <vector>

namespace plat::win {

class DisplayProbe {
 public:
  // The X display a DISPLAY text names ("[host]:number[.screen]"): a local
  // display through its socket, another host through TCP port 6000 +
  // number (its name looked up here, which is why the start makes its probe
  // only when it runs late). One it cannot reach by these
  // ways can not be asked.
  static DisplayProbe ForX(std::string_view display);
  bool CanAsk() const { return !addresses_.empty(); }
  // True when the server sends anything within `wait` of a client's first
  // words; false when it stays silent, refuses the connection or closes it.
  bool Answers(std::chrono::milliseconds wait) const;

 private:
  struct Address {
    sockaddr_storage at{};
    socklen_t length = 0;
  };
  // Tried in turn until one takes the connection.
  std::vector<Address> addresses_;
};

}  // namespace plat::win
