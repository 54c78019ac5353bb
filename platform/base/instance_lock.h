// One running copy per window class and title, across processes: the first
// copy holds an exclusive lock on a file in the user's runtime folder; a
// second copy finds the lock taken, asks the first to come to the front
// through a pipe beside the lock, and stops. The first copy polls the pipe
// once per frame. The lock file holds the first copy's process id and a
// label it gave (its program's name), so that a second copy can say which
// process it found. The same lock, named by another pair of texts, keeps
// any other one thing to one process at a time (the editor's data tree).
#pragma once

#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
 public:
  // The lock's name is made from the class and the title; nothing is taken yet.
  InstanceLock(std::string_view className, std::string_view title);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock (or already did); the lock
  // file then holds the label. False when another process holds it: that
  // one is then asked to come to the front, and HolderProcessId and
  // HolderLabel tell who it is.
  bool Acquire(std::string_view label = {});
  // The process id of the copy that held the lock when Acquire failed; 0
  // when it is not known (the file holds none).
  long HolderProcessId() const { return holderPid_; }
  // The label that copy gave; empty when it gave none.
  const std::string& HolderLabel() const { return holderLabel_; }
  bool IsHeld() const { return lockFd_ >= 0; }
  // True once for every request to come to the front that arrived since the
  // last call (several requests count once).
  bool TakeFrontRequest();
  // The lock file's path.
  const std::string& LockPath() const { return lockPath_; }

 private:
  void AskToFront() const;

  std::string lockPath_;
  std::string pipePath_;
  int lockFd_ = -1;
  int pipeFd_ = -1;
  int pipeKeepFd_ = -1;  // a writer of our own, so the pipe never reads as closed
  long holderPid_ = 0;
  std::string holderLabel_;
};

// The folder for per-user run-time files: $XDG_RUNTIME_DIR, else a folder of
// the user's own under the system's temporary folder.
std::string UserRuntimeDir();

}  // namespace plat
