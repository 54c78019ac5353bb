#include "platform/base/held_sigpipe.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace plat {

namespace {

sigset_t OnlySigpipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  return pipe;
}

bool SigpipePending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

HeldSigpipe::HeldSigpipe() {
  const sigset_t pipe = OnlySigpipe();
  pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  // One that was waiting before (held back by the caller) is not ours to drop.
  wasPending_ = SigpipePending();
}

HeldSigpipe::~HeldSigpipe() {
  if (!wasPending_ && SigpipePending()) {
    const sigset_t pipe = OnlySigpipe();
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace plat
