// Test helpers: a fresh working folder per test, the manual clock, and
// captured message boxes and fatal exits.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hooks.h"
#include "platform/win/winlog.h"

namespace gwtest {

// Creates a new empty folder, makes it the working directory, and on
// destruction returns to the old working directory and removes the folder.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (creating its folders) relative to the folder.
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

// Gives every real folder at and below `dir` its owner's rights back and
// removes the whole tree. A link is removed as a link: neither its target's
// rights nor its target's contents are touched, wherever it leads. Each
// folder is opened from the one above it without following a link, and its
// rights are set through that descriptor. `dir` itself is opened by its
// name in its parent folder, whose path must be its real path: a tree named
// through a link is left as it is (with a line on the standard error).
void RemoveTree(const std::string& dir);

// Sets the rights of an entry a test made; a link is refused (false), never
// followed, so that no file it leads to changes.
bool SetOwnMode(const std::string& path, mode_t mode);

// The kinds of character device a test makes for itself.
enum class Device { Null, Zero };
// Makes a character device node of that kind at `path` (a node of the test's
// own, so that changing its rights changes no system file) when the process
// may make one (as root); false otherwise, and the caller skips what needs it.
bool MakeDevice(const std::string& path, Device kind);

// Makes an existing folder the working directory (the data tree that data
// files are read from) while it lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string oldCwd_;
};

// Switches the platform clock to manual time for the lifetime of the object.
class ManualClock {
 public:
  explicit ManualClock(unsigned startMs = 1000);
  ~ManualClock();
  void Advance(unsigned ms);
};

// Records every message box and answers each with a scripted reply (or the
// default answer of its kind when the script has run out).
class MessageBoxRecorder {
 public:
  struct Box {
    std::string text;
    std::string caption;
    unsigned type;
  };
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  void Reply(int answer) { replies_.push_back(answer); }
  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  std::vector<Box> boxes_;
  std::vector<int> replies_;
  size_t nextReply_ = 0;
  plat::MessageBoxHandler old_;
};

// A file in the working folder that is a symbolic link to a file of the same
// name in a second temporary folder outside it, holding bytes; and the lines
// the platform logs while it lives, so that a refused read can be seen.
class OutsideLink {
 public:
  OutsideLink(std::string_view name, std::string_view bytes);
  ~OutsideLink();
  OutsideLink(const OutsideLink&) = delete;
  OutsideLink& operator=(const OutsideLink&) = delete;
  // Whether a logged line says the link leads outside the data folder.
  bool Refused() const;

 private:
  std::string outside_;
  std::vector<std::string> lines_;
  plat::WinLogSink old_;
};

// Checks a reader of data-tree files against the files it must refuse, made
// in the working folder as "outside"+suffix (a link to a file outside the
// tree holding outsideBytes, which the reader would accept from inside),
// "device"+suffix (a link to an endless device) and "fifo"+suffix (a FIFO
// without a writer). For each, read(name) must return without waiting and
// tell that nothing was read (false); the link outside must be logged as
// refused.
void ExpectRefusesFilesOutsideTheTree(std::string_view suffix, std::string_view outsideBytes,
                                      const std::function<bool(const std::string& name)>& read);

// Turns a fatal exit into a thrown plat::FatalExitException while it lives.
class CatchFatalExit {
 public:
  CatchFatalExit();
  ~CatchFatalExit();

 private:
  plat::FatalExitHandler old_;
};

// The folder of the checked-in test fixtures (tests/data).
std::string DataDir();

}  // namespace gwtest
