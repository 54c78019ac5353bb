#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "tests/support/child_process.h"

namespace gwtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  oldCwd_ = plat::CurrentDir();
  std::string pattern = (fs::temp_directory_path() / "gwtest-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) std::abort();
  path_ = buf.data();
  if (chdir(path_.c_str()) != 0) std::abort();
}

TempDir::~TempDir() {
  if (chdir(oldCwd_.c_str()) != 0) {
  }
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto& e : fs::recursive_directory_iterator(path_, ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  fs::path p = fs::path(path_) / std::string(name);
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream f(fs::path(path_) / std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::Exists(std::string_view name) const { return fs::exists(fs::path(path_) / std::string(name)); }

WorkingFolder::WorkingFolder(const std::string& path) : oldCwd_(plat::CurrentDir()) {
  if (chdir(path.c_str()) != 0) std::abort();
}

WorkingFolder::~WorkingFolder() {
  if (chdir(oldCwd_.c_str()) != 0) std::abort();
}

ManualClock::ManualClock(unsigned startMs) { plat::UseManualClock(startMs); }
ManualClock::~ManualClock() { plat::UseRealClock(); }
void ManualClock::Advance(unsigned ms) { plat::AdvanceClock(ms); }

MessageBoxRecorder::MessageBoxRecorder() {
  old_ = plat::SetMessageBoxHandler([this](HWND, std::string_view text, std::string_view caption, UINT type) {
    boxes_.push_back({std::string(text), std::string(caption), type});
    if (nextReply_ < replies_.size()) return replies_[nextReply_++];
    return plat::DefaultMessageBoxAnswer(type);
  });
}
MessageBoxRecorder::~MessageBoxRecorder() { plat::SetMessageBoxHandler(std::move(old_)); }

void ExpectRefusesFilesOutsideTheTree(std::string_view suffix, std::string_view outsideBytes,
                                      const std::function<bool(const std::string& name)>& read) {
  const std::string device = "device" + std::string(suffix);
  const std::string fifo = "fifo" + std::string(suffix);
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  OutsideLink link("outside" + std::string(suffix), outsideBytes);
  for (const std::string& name : {"outside" + std::string(suffix), device, fifo}) {
    // A reader that waits for ever is caught in a child, so the test fails
    // instead of hanging.
    if (!EndsWithin(10, [&] { read(name); })) {
      ADD_FAILURE() << name << ": the read did not return";
      continue;
    }
    EXPECT_FALSE(read(name)) << name << " was read";
  }
  EXPECT_TRUE(link.Refused()) << "no logged line for the link outside";
}

CatchFatalExit::CatchFatalExit() {
  old_ = plat::SetFatalExitHandler([](int code) { throw plat::FatalExitException{code}; });
}
CatchFatalExit::~CatchFatalExit() { plat::SetFatalExitHandler(std::move(old_)); }

std::string DataDir() {
  const char* d = std::getenv("GW_TEST_DATA");
  return d ? d : "tests/data";
}

OutsideLink::OutsideLink(std::string_view name, std::string_view bytes) {
  std::string pattern = (fs::temp_directory_path() / "gwtest-out-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) std::abort();
  outside_ = buf.data();
  const fs::path target = fs::path(outside_) / fs::path(std::string(name)).filename();
  std::ofstream(target, std::ios::binary) << bytes;
  const fs::path link = fs::current_path() / std::string(name);
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
  old_ = plat::SetWinLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

OutsideLink::~OutsideLink() {
  plat::SetWinLogSink(old_);
  std::error_code ec;
  fs::remove_all(outside_, ec);
}

bool OutsideLink::Refused() const {
  for (const std::string& line : lines_)
    if (line.find("leads outside the data folder") != std::string::npos) return true;
  return false;
}

}  // namespace gwtest
