// Holds SIGPIPE back on the calling thread for a stretch of code.
#pragma once

#include <signal.h>

namespace plat {

// While it lives, a write to a connection that the other end has closed
// fails with EPIPE on this thread instead of ending the process by
// SIGPIPE; a SIGPIPE raised meanwhile is dropped when it goes, and the
// thread's signal mask is as it was. For a library that writes to a socket
// without asking for no signal (the X display library writes its first
// words to a server that may close the connection at once).
class HeldSigpipe {
 public:
  HeldSigpipe();
  ~HeldSigpipe();
  HeldSigpipe(const HeldSigpipe&) = delete;
  HeldSigpipe& operator=(const HeldSigpipe&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

}  // namespace plat
