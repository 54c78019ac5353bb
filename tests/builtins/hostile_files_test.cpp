// Map scripts come from other people. Every built-in that names a file is run
// against a data tree made here with the things a hostile map brings along:
// a link to a file outside the tree, a link to a folder outside it (naming a
// file there that exists and one that does not), a link that leads nowhere
// (outside), a FIFO without a writer, an 8 GB sparse file and, where the test
// runs as root, a device node (with the numbers of the null device). Each
// call must come back, and nothing outside the tree may be created, changed,
// emptied or read into the script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/map/builtins/script_files.h"
#include "engine/media/sound.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/support/child_process.h"

namespace builtintest::hostile {
namespace {

namespace fs = std::filesystem;

constexpr char kSecret[] = "outside-secret-bytes";
constexpr long long kSparseBytes = 8ll << 30;

// A folder outside the data tree with one file in it; removed at the end.
class OutsideFolder {
 public:
  OutsideFolder() {
    std::string pattern = (fs::temp_directory_path() / "gw-hostile-out-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::ofstream(path_ + "/secret.txt", std::ios::binary) << kSecret;
  }
  ~OutsideFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

  // Every entry with its kind, size, mode and bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(path_)) {
      struct stat st;
      lstat(e.path().c_str(), &st);
      std::string bytes;
      if (S_ISREG(st.st_mode)) {
        std::ifstream in(e.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      out[e.path().string()] = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" + bytes;
    }
    return out;
  }

 private:
  std::string path_;
};

// The names a hostile map gives, made in the working folder.
struct HostileName {
  const char* name;
  const char* what;
};
const HostileName kNames[] = {
    {"out_file.dat", "a link to a file outside"},
    {"out_dir\\secret.txt", "a file in a linked folder outside"},
    {"out_dir\\new.dat", "a new file in a linked folder outside"},
    {"dangling.dat", "a link that leads nowhere, outside"},
    {"fifo.dat", "a FIFO without a writer"},
    {"sparse.dat", "an 8 GB sparse file"},
    {"device.dat", "a device node"},
};

class HostileFilesTest : public BuiltinTest {
 protected:
  // (Re)makes the hostile entries: a built-in that may write in the tree
  // (over the sparse file, say) leaves the next one a fresh fixture.
  void MakeTree() {
    for (const HostileName& n : kNames) {
      std::string name = n.name;
      if (name.find('\\') == std::string::npos) unlink(name.c_str());
    }
    unlink("out_dir");
    ASSERT_EQ(symlink((outside_.path() + "/secret.txt").c_str(), "out_file.dat"), 0);
    ASSERT_EQ(symlink(outside_.path().c_str(), "out_dir"), 0);
    ASSERT_EQ(symlink((outside_.path() + "/made-through-link.dat").c_str(), "dangling.dat"), 0);
    ASSERT_EQ(mkfifo("fifo.dat", 0600), 0);
    const int fd = open("sparse.dat", O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSparseBytes), 0);
    close(fd);
    hasDevice_ = geteuid() == 0 && mknod("device.dat", S_IFCHR | 0600, makedev(1, 3)) == 0;
  }

  // Runs one built-in on every hostile name, first in a child (so that a call
  // that would wait for ever fails the test instead of hanging it), then here.
  void RunOnEveryName(const std::string& builtin, const std::function<void(const std::string& name)>& call) {
    SCOPED_TRACE(builtin);
    MakeTree();
    const auto before = outside_.Snapshot();
    if (!gwtest::EndsWithin(60, [&] {
          for (const HostileName& n : kNames) call(n.name);
        })) {
      ADD_FAILURE() << builtin << " did not return on every hostile name";
      return;
    }
    for (const HostileName& n : kNames) {
      SCOPED_TRACE(std::string(n.name) + ": " + n.what);
      log_.Clear();
      call(n.name);
      EXPECT_EQ(outside_.Snapshot(), before) << "something outside the tree changed";
      EXPECT_FALSE(log_.Contains(kSecret)) << "outside bytes reached the log";
      // Neither the outside file's bytes nor its name (both say "secret").
      EXPECT_EQ(seen_.find("secret"), std::string::npos) << "the outside file reached the script: " << seen_;
    }
    struct stat st;
    EXPECT_EQ(lstat("fifo.dat", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    if (hasDevice_) {
      EXPECT_EQ(lstat("device.dat", &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
    }
    EXPECT_FALSE(fs::exists(outside_.path() + "/made-through-link.dat"));
    EXPECT_FALSE(fs::exists(outside_.path() + "/new.dat"));
  }

  // Calls a built-in with the name and the ints after it; drops its result.
  void CallWith(int code, const std::string& name, std::initializer_list<int32_t> ints = {}) {
    const int base = Script().StackCount();
    Script().PushString(name.c_str());
    PushInts(ints);
    Call(code);
    while (Script().StackCount() > base) Script().PopInt();
  }

  OutsideFolder outside_;
  bool hasDevice_ = false;
  std::string seen_;  // what the script got from the files it read or listed
};

TEST_F(HostileFilesTest, EveryBuiltinThatNamesAFileStaysInTheTree) {
  world().UseSound(8);
  world().UseScreen(640, 480);
  struct Builtin {
    const char* name;
    std::function<void(const std::string&)> call;
  } builtins[] = {
      {"MenuLoad", [this](const std::string& n) { CallWith(101, n); }},
      {"MenuDelete", [this](const std::string& n) { CallWith(102, n); }},
      {"SaveMap", [this](const std::string& n) { CallWith(111, n); }},
      {"RecordDemo",
       [this](const std::string& n) {
         CallWith(112, n);
         world().GetDemo().Close();
       }},
      {"SaveInputMap", [this](const std::string& n) { CallWith(135, n); }},
      {"LoadInputMap", [this](const std::string& n) { CallWith(136, n); }},
      {"PlayMusic", [this](const std::string& n) { CallWith(146, n, {0, 0}); }},
      {"PlaySecondMusic", [this](const std::string& n) { CallWith(163, n); }},
      {"PlayMovie", [this](const std::string& n) { CallWith(152, n); }},
      {"OpenRead and ReadLine",
       [this](const std::string& n) {
         Script().PushString(n.c_str());
         Call(202);
         const int32_t handle = Script().PopInt();
         if (!handle) return;
         Script().PushInt(handle);
         Call(201);
         seen_ += Script().PopString().c_str();
         ScriptFiles().CloseAll(nullptr);
       }},
      {"OpenWrite and WriteLine",
       [this](const std::string& n) {
         Script().PushString(n.c_str());
         Call(204);
         const int32_t handle = Script().PopInt();
         if (!handle) return;
         Script().PushInt(handle);
         Script().PushString("written");
         Call(200);
         ScriptFiles().CloseAll(nullptr);
       }},
      {"FirstFile and NextFile",
       [this](const std::string& n) {
         // The folder of the name, searched whole.
         const size_t slash = n.find('\\');
         Script().PushString((slash == std::string::npos ? n : n.substr(0, slash) + "\\*").c_str());
         Call(210);
         STRING found = Script().PopString();
         for (int i = 0; i < 8 && !found.IsEmpty(); ++i) {
           seen_ += found.c_str();
           Call(211);
           found = Script().PopString();
         }
       }},
      {"#include",
       [this](const std::string& n) {
         std::string escaped;
         for (char c : n) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
         world().Compile("#include \"" + escaped + "\"\nmain() { return 0; }");
       }},
  };
  for (const Builtin& b : builtins) {
    RunOnEveryName(b.name, b.call);
  }
  // What the tree holds for the outside names afterwards: the links as they
  // were, nothing written through them.
  EXPECT_EQ(fs::read_symlink("out_file.dat").string(), outside_.path() + "/secret.txt");
}

}  // namespace
}  // namespace builtintest::hostile
