// Every file the engine, the editor and the quest library open by a name goes
// through the file gate (platform/base/paths.cpp). This reads their sources
// and lists each call that opens a file by name some other way; the few that
// open the system's own files (under /proc) or the program's own lock and
// crash dump are reviewed here, one line each. A new open outside the gate
// fails the test until it goes through the gate or is reviewed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The gate itself.
constexpr const char* kGate = "platform/base/paths.cpp";

// Reviewed opens: the file and a piece of the line that opens.
struct Reviewed {
  const char* file;
  const char* line;
};
const Reviewed kReviewed[] = {
    // The system's own files, read for the crash report and memory status.
    {"platform/diag/crash_dump.cpp", "open(\"/proc/self/stat\""},
    {"platform/diag/crash_dump.cpp", "open(\"/proc/self/maps\""},
    {"platform/base/memory.cpp", "fopen(\"/proc/meminfo\""},
    {"platform/base/dynamic_library.cpp", "ifstream in(\"/proc/self/cmdline\""},
    // The crash dump's file, named by the program and created afresh.
    {"platform/diag/crash_dump.cpp", "open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)"},
    // The one-instance lock and its wake-up pipe in the user's runtime folder.
    {"platform/base/instance_lock.cpp", "open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW"},
    {"platform/base/instance_lock.cpp", "open(pipePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)"},
    {"platform/base/instance_lock.cpp", "open(pipePath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)"},
    {"platform/base/instance_lock.cpp", "open(pipePath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW)"},
};

bool IsReviewed(const std::string& file, const std::string& line) {
  for (const Reviewed& r : kReviewed)
    if (file == r.file && line.find(r.line) != std::string::npos) return true;
  return false;
}

// A call that opens a file or a folder by name without the gate.
const std::regex kOpen(
    R"((^|[^\w.>])(open|openat|fopen|freopen|creat|mkstemp|mkstemps|opendir)\s*\(|std::(i|o)?fstream\b)");

// The line without its comment (a // outside a string).
std::string Code(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && line[i] == '/' && line[i + 1] == '/') return line.substr(0, i);
  }
  return line;
}

TEST(FileOpens, EveryOpenByNameGoesThroughTheGate) {
  const char* root = std::getenv("GW_SOURCE_DIR");
  if (!root) GTEST_SKIP() << "GW_SOURCE_DIR is not set";
  std::vector<std::string> outside;
  int files = 0;
  for (const char* folder : {"engine", "editor", "platform", "lorewright"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(root) / folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = fs::relative(e.path(), root).string();
      if (file == kGate) continue;
      ++files;
      std::ifstream in(e.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = Code(line);
        const bool mayOpen = code.find("open") != std::string::npos || code.find("stream") != std::string::npos ||
                             code.find("creat") != std::string::npos || code.find("mkstemp") != std::string::npos;
        if (mayOpen && std::regex_search(code, kOpen) && !IsReviewed(file, code))
          outside.push_back(file + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  ASSERT_GT(files, 100) << "the sources were not found under " << root;
  std::string list;
  for (const std::string& o : outside) list += "\n  " + o;
  EXPECT_TRUE(outside.empty()) << "files opened by name outside the file gate:" << list;
}

// The scan itself finds what it must: each way of opening by name, and not a
// method or a function of another name.
TEST(FileOpens, TheScanTellsOpensFromOtherCalls) {
  struct Case {
    const char* line;
    bool open;
  } cases[] = {
      {"  FILE* f = std::fopen(name, \"rb\");", true},
      {"  int fd = open(path.c_str(), O_RDONLY);", true},
      {"  int fd = ::open(path, O_RDONLY);", true},
      {"  std::ifstream in(name);", true},
      {"  DIR* d = opendir(dir.c_str());", true},
      {"  int fd = mkstemp(buf.data());", true},
      {"  FILE* f = plat::OpenFile(name, \"rb\");", false},
      {"  file.open(name);", false},
      {"  stream->open(name);", false},
      {"  FILE* f = FOpen(name, \"rb\");", false},
      {"  DIR* d = fdopendir(fd);", false},
      {"  // fopen(name) in a comment", false},
  };
  for (const Case& c : cases) EXPECT_EQ(std::regex_search(Code(c.line), kOpen), c.open) << c.line;
}

}  // namespace
