// A write to a closed connection while SIGPIPE is held back fails with
// EPIPE, the process goes on, and the thread's signals are as they were.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/held_sigpipe.h"

namespace {

bool Blocked(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

bool Pending(int sig) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, sig) == 1;
}

TEST(HeldSigpipeTest, AWriteToAClosedConnectionFailsAndTheSignalIsDropped) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  close(ends[1]);
  ASSERT_FALSE(Blocked(SIGPIPE));
  {
    const plat::HeldSigpipe held;
    EXPECT_TRUE(Blocked(SIGPIPE));
    // Without the hold this write ends the test program.
    const char byte = 'l';
    errno = 0;
    EXPECT_EQ(write(ends[0], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_TRUE(Pending(SIGPIPE));
  }
  EXPECT_FALSE(Pending(SIGPIPE));
  EXPECT_FALSE(Blocked(SIGPIPE));
  close(ends[0]);
}

TEST(HeldSigpipeTest, ASignalHeldBackBeforeIsLeftToItsOwner) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipe, &old), 0);
  ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
  ASSERT_TRUE(Pending(SIGPIPE));
  { const plat::HeldSigpipe held; }
  // Still waiting, and still held back by the caller.
  EXPECT_TRUE(Pending(SIGPIPE));
  EXPECT_TRUE(Blocked(SIGPIPE));
  const timespec now{0, 0};
  EXPECT_EQ(sigtimedwait(&pipe, nullptr, &now), SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace
