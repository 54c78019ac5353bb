#include "platform/settings/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/settings/file_stamp.h"

// An open key: the root it lies under and the spelled-out path of its keys.
// The path is looked up again at every call, so a key deleted meanwhile (or a
// store re-read from its file) is noticed instead of followed.
struct HKEY__ {
  int root;
  std::vector<std::string> path;
};

namespace plat {

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// Keys nest at most this deep below their root, as in the system's registry;
// the store's walks over the tree recurse once per level.
constexpr size_t kMaxKeyDepth = 512;

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
  bool gone = false;  // deleted: a hole in the order of creation
};

// A key finds a value or a key by its name through an index of the names in
// lower case, whatever the number of names (a script may make very many).
struct Key {
  std::string name;
  // By name in lower case: name order without regard to case.
  std::map<std::string, std::unique_ptr<Key>> keys;

  Value* FindValue(std::string_view n) {
    const auto it = valueAt_.find(LowerCp1251(n));
    return it == valueAt_.end() ? nullptr : &values_[it->second];
  }
  // A value of a name the key does not hold yet.
  void AddValue(Value v) {
    valueAt_.emplace(LowerCp1251(v.name), values_.size());
    values_.push_back(std::move(v));
  }
  // A delete leaves a hole, so that it moves no other value; the holes go
  // when they are as many as the values (or the values are listed).
  bool EraseValue(std::string_view n) {
    const auto it = valueAt_.find(LowerCp1251(n));
    if (it == valueAt_.end()) return false;
    values_[it->second] = Value{{}, REG_NONE, {}, true};
    valueAt_.erase(it);
    if (++holes_ > kFewHoles && holes_ * 2 > values_.size()) Compact();
    return true;
  }
  size_t ValueCount() const { return values_.size() - holes_; }
  // The value at an index in the order of creation, or null past the last.
  const Value* ValueAt(size_t index) {
    if (holes_) Compact();
    return index < values_.size() ? &values_[index] : nullptr;
  }
  template <typename F>
  void ForEachValue(F f) const {
    for (const Value& v : values_)
      if (!v.gone) f(v);
  }
  Key* FindKey(std::string_view n) {
    const auto it = keys.find(LowerCp1251(n));
    return it == keys.end() ? nullptr : it->second.get();
  }
  Key* AddKey(std::string_view n) {
    auto key = std::make_unique<Key>();
    key->name = n;
    return keys.emplace(LowerCp1251(n), std::move(key)).first->second.get();
  }

 private:
  static constexpr size_t kFewHoles = 64;
  void Compact() {
    size_t to = 0;
    for (Value& v : values_) {
      if (v.gone) continue;
      if (&values_[to] != &v) values_[to] = std::move(v);
      valueAt_[LowerCp1251(values_[to].name)] = to;
      ++to;
    }
    values_.resize(to);
    holes_ = 0;
  }

  std::vector<Value> values_;  // in creation order
  std::unordered_map<std::string, size_t> valueAt_;
  size_t holes_ = 0;
};

struct RootInfo {
  uint32_t handle;
  const char* name;
};
// In the order the store file lists them.
constexpr RootInfo kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"}, {0x80000001u, "HKEY_CURRENT_USER"},
    {0x80000002u, "HKEY_LOCAL_MACHINE"}, {0x80000003u, "HKEY_USERS"},
    {0x80000005u, "HKEY_CURRENT_CONFIG"},
};
constexpr int kRootCount = static_cast<int>(std::size(kRoots));

int RootIndexOf(HKEY h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  for (int i = 0; i < kRootCount; ++i)
    if (v == kRoots[i].handle) return i;
  return -1;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t sep = path.find('\\', pos);
    if (sep == std::string_view::npos) sep = path.size();
    if (sep > pos) parts.emplace_back(path.substr(pos, sep - pos));
    pos = sep + 1;
  }
  return parts;
}

// ---- The store file --------------------------------------------------------

// Texts of names and values: quoted, with \\, \" and \xHH for control bytes.
void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at pos; pos is left after the closing quote.
bool ParseQuoted(std::string_view line, size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    c = line[pos];
    if (c == 'x') {
      if (pos + 2 >= line.size()) return false;
      int hi = HexDigit(line[pos + 1]), lo = HexDigit(line[pos + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      pos += 2;
    } else if (c == '\\' || c == '"') {
      out += c;
    } else {
      return false;
    }
  }
  return false;
}

// Key names in section lines: '%', the path's separator '\\' and control
// bytes as %HH.
void AppendKeyName(std::string& out, std::string_view s) {
  for (unsigned char c : s) {
    if (c == '%' || c == '\\' || c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%%%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
}

bool ParseKeyName(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

void AppendValue(std::string& out, const Value& v) {
  if (v.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, v.name);
  }
  out += '=';
  const std::string& d = v.data;
  if (v.type == REG_SZ && !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1) {
    AppendQuoted(out, std::string_view(d).substr(0, d.size() - 1));
  } else if (v.type == REG_DWORD && d.size() == 4) {
    uint32_t x = static_cast<uint8_t>(d[0]) | static_cast<uint8_t>(d[1]) << 8 |
                 static_cast<uint8_t>(d[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d[3])) << 24;
    char buf[32];
    std::snprintf(buf, sizeof buf, "dword:%08x", x);
    out += buf;
  } else {
    char buf[32];
    if (v.type == REG_BINARY) {
      out += "hex:";
    } else {
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out += buf;
    }
    for (size_t i = 0; i < d.size(); ++i) {
      std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<uint8_t>(d[i]));
      out += buf;
    }
  }
  out += '\n';
}

bool ParseHexList(std::string_view s, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    if (i + 2 > s.size()) return false;
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
    if (i < s.size()) {
      if (s[i] != ',') return false;
      ++i;
      if (i == s.size()) return false;
    }
  }
  return true;
}

bool ParseValueLine(std::string_view line, Value& v) {
  size_t pos = 0;
  if (line.empty()) return false;
  if (line[0] == '@') {
    v.name.clear();
    pos = 1;
  } else if (!ParseQuoted(line, pos, v.name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  std::string_view rest = line.substr(pos + 1);
  if (!rest.empty() && rest[0] == '"') {
    size_t p = 0;
    if (!ParseQuoted(rest, p, v.data) || p != rest.size()) return false;
    v.data += '\0';
    v.type = REG_SZ;
    return true;
  }
  if (rest.starts_with("dword:")) {
    std::string_view hex = rest.substr(6);
    if (hex.size() != 8) return false;
    uint32_t x = 0;
    for (char c : hex) {
      int d = HexDigit(c);
      if (d < 0) return false;
      x = x << 4 | static_cast<uint32_t>(d);
    }
    v.type = REG_DWORD;
    v.data.assign({static_cast<char>(x), static_cast<char>(x >> 8), static_cast<char>(x >> 16),
                   static_cast<char>(x >> 24)});
    return true;
  }
  if (rest.starts_with("hex:")) {
    v.type = REG_BINARY;
    return ParseHexList(rest.substr(4), v.data);
  }
  if (rest.starts_with("hex(")) {
    size_t close = rest.find("):");
    if (close == std::string_view::npos || close == 4 || close > 12) return false;
    uint32_t t = 0;
    for (char c : rest.substr(4, close - 4)) {
      int d = HexDigit(c);
      if (d < 0) return false;
      t = t << 4 | static_cast<uint32_t>(d);
    }
    v.type = t;
    return ParseHexList(rest.substr(close + 2), v.data);
  }
  return false;
}

// A change of the store, kept until the store is next written: a file that
// another process put in place meanwhile is read and the changes are made
// again on it, so that neither process loses what it set.
struct Change {
  enum Kind { CreateKey, SetValue, DeleteValue, DeleteKey };
  Kind kind = CreateKey;
  int root = 0;
  std::vector<std::string> path;  // the key (for DeleteKey the key deleted)
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

class Store {
 public:
  std::mutex mutex;

  std::string SetFile(std::string path) {
    // What this run changed is written to the old file before the store
    // turns to another.
    Flush();
    std::string old = file_;
    file_ = std::move(path);
    loaded_ = false;
    folderReady_ = false;
    fault_.clear();
    return old;
  }
  const std::string& FileSetting() const { return file_; }
  std::string Path() const { return file_.empty() ? UserConfigDir() + "/registry.reg" : file_; }

  // Re-reads the file when it is new to us or was replaced since, and makes
  // this run's changes not yet written again on what it holds.
  void Refresh() {
    std::string path = Path();
    FileStamp stamp = StampOf(path);
    if (loaded_ && stamp == stamp_) return;
    Load(path);
    for (const Change& c : changes_) Apply(c);
    stamp_ = stamp;
    loaded_ = true;
  }

  // Makes a change in memory. The file is written once, when the store is
  // flushed (the program's shutdown, its exit, or a turn to another file):
  // a start sets dozens of values, and the store stays one write. Only a
  // run of many changes (a script's loop) has the file written on the way,
  // so that the changes kept stay few: once they are as many (or take as
  // many bytes) as the store's file holds, so that a large store is not
  // written whole for every few changes. ERROR_WRITE_FAULT, and nothing
  // changed, when the store's folder cannot be made.
  LONG Make(Change change) {
    if (!folderReady_) {
      const std::string path = Path();
      const size_t slash = path.find_last_of('/');
      errno = 0;
      folderReady_ = slash == std::string::npos || slash == 0 || MakeDirectories(path.substr(0, slash));
      if (!folderReady_) {
        fault_ = "its folder cannot be made (" + SystemErrorText(errno) + ")";
        std::fprintf(stderr, "registry: cannot make the folder of %s\n", path.c_str());
        return ERROR_WRITE_FAULT;
      }
    }
    Apply(change);
    keptBytes_ += change.name.size() + change.data.size();
    for (const std::string& part : change.path) keptBytes_ += part.size();
    changes_.push_back(std::move(change));
    if (!flushAtExit_) {
      // A program that ends without flushing the store still writes it.
      flushAtExit_ = true;
      std::atexit(FlushAtExit);
    }
    if (changes_.size() > std::max(kMostKeptChanges, fileLines_) || keptBytes_ > std::max(kMostKeptBytes, fileBytes_))
      Write(FileSync::Cached);
    return ERROR_SUCCESS;
  }

  // Writes this run's changes to the file, durably: its data synced before
  // it replaces the file (a power cut then leaves the old store or the new
  // one whole). A file another process put in place meanwhile is read first
  // and the changes made again on it. Nothing when nothing changed.
  bool Flush() {
    if (changes_.empty() && !unsynced_) return true;
    if (changes_.empty()) {
      // Written on the way and not synced: the file is synced by writing it
      // once more, unless another process replaced it since.
      unsynced_ = false;
      if (!loaded_ || StampOf(Path()) != stamp_) return true;
    }
    Refresh();
    return Write(FileSync::DataFirst);
  }

  Key& Root(int index) { return roots_[index]; }
  bool HasChanges() const { return !changes_.empty(); }
  const std::string& Fault() const { return fault_; }

  std::unordered_set<HKEY__*> handles;

 private:
  // Changes kept before the file is written on the way, at the least.
  static constexpr size_t kMostKeptChanges = 1024;
  static constexpr size_t kMostKeptBytes = size_t(1) << 20;

  void Apply(const Change& c) {
    Key* k = &roots_[c.root];
    const bool removes = c.kind == Change::DeleteValue || c.kind == Change::DeleteKey;
    const size_t walk = c.kind == Change::DeleteKey ? c.path.size() - 1 : c.path.size();
    for (size_t i = 0; i < walk; ++i) {
      Key* next = k->FindKey(c.path[i]);
      if (!next) {
        if (removes) return;
        next = k->AddKey(c.path[i]);
      }
      k = next;
    }
    switch (c.kind) {
      case Change::CreateKey:
        break;
      case Change::SetValue:
        if (Value* v = k->FindValue(c.name)) {
          v->type = c.type;
          v->data = c.data;
        } else {
          k->AddValue(Value{c.name, c.type, c.data});
        }
        break;
      case Change::DeleteValue:
        k->EraseValue(c.name);
        break;
      case Change::DeleteKey: {
        // A key that has keys of its own again stays, as a delete of it would.
        const auto it = k->keys.find(LowerCp1251(c.path.back()));
        if (it != k->keys.end() && it->second->keys.empty()) k->keys.erase(it);
        break;
      }
    }
  }

  bool Write(FileSync sync) {
    std::string path = Path();
    std::string text =
        "; Settings store: registry keys and their values. Written by the program\n"
        "; when it ends; edit it only while the program is not running.\n";
    for (int i = 0; i < kRootCount; ++i) {
      std::string prefix = kRoots[i].name;
      if (roots_[i].ValueCount()) WriteKey(text, prefix, roots_[i]);
      for (auto& k : roots_[i].keys) WriteTree(text, prefix, *k.second);
    }
    size_t slash = path.find_last_of('/');
    errno = 0;
    bool ok = (slash == std::string::npos || MakeDirectories(path.substr(0, slash))) &&
              WriteFileAtomic(path, text, FileReach::Anywhere, sync);
    if (!ok) {
      // The changes stay, on what the file holds, for the next flush.
      fault_ = "the file cannot be written (" + SystemErrorText(errno) + ")";
      std::fprintf(stderr, "registry: cannot write %s\n", path.c_str());
      loaded_ = false;
      Refresh();
      return false;
    }
    changes_.clear();
    keptBytes_ = 0;
    fileBytes_ = text.size();
    fileLines_ = size_t(std::count(text.begin(), text.end(), '\n'));
    fault_.clear();
    stamp_ = StampOf(path);
    unsynced_ = sync == FileSync::Cached;
    return true;
  }
  static void FlushAtExit();

  static void WriteKey(std::string& text, const std::string& path, const Key& key) {
    text += "\n[";
    text += path;
    text += "]\n";
    key.ForEachValue([&](const Value& v) { AppendValue(text, v); });
  }
  static void WriteTree(std::string& text, const std::string& parentPath, const Key& key) {
    std::string path = parentPath + "\\";
    AppendKeyName(path, key.name);
    WriteKey(text, path, key);
    for (const auto& k : key.keys) WriteTree(text, path, *k.second);
  }

  void Load(const std::string& path) {
    for (auto& r : roots_) r = Key();
    fileBytes_ = fileLines_ = 0;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return;
    fileBytes_ = bytes.size();
    fileLines_ = size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    Key* current = nullptr;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t nl = bytes.find('\n', pos);
      if (nl == std::string::npos) nl = bytes.size();
      std::string_view line(bytes.data() + pos, nl - pos);
      pos = nl + 1;
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      bool ok = true;
      if (line[0] == '[') {
        current = nullptr;
        size_t close = line.rfind(']');
        ok = close != std::string_view::npos && close > 1;
        if (ok) {
          std::vector<std::string> parts = SplitKeyPath(line.substr(1, close - 1));
          int root = -1;
          for (int i = 0; i < kRootCount && !parts.empty(); ++i)
            if (parts[0] == kRoots[i].name) root = i;
          ok = root >= 0 && parts.size() - 1 <= kMaxKeyDepth;
          if (ok) {
            Key* k = &roots_[root];
            for (size_t i = 1; i < parts.size() && ok; ++i) {
              std::string name;
              ok = ParseKeyName(parts[i], name) && !name.empty() && name.size() <= kMaxKeyNameLength;
              if (!ok) break;
              Key* next = k->FindKey(name);
              k = next ? next : k->AddKey(name);
            }
            if (ok) current = k;
          }
        }
      } else {
        Value v;
        ok = current && ParseValueLine(line, v) && v.name.size() <= kMaxValueNameLength;
        if (ok) {
          if (Value* old = current->FindValue(v.name)) {
            *old = std::move(v);
          } else {
            current->AddValue(std::move(v));
          }
        }
      }
      if (!ok) std::fprintf(stderr, "registry: %s line %d ignored\n", path.c_str(), lineNo);
    }
  }

  std::string file_;
  bool loaded_ = false;
  FileStamp stamp_;
  Key roots_[kRootCount];
  // This run's changes not yet written, in the order they were made.
  std::vector<Change> changes_;
  size_t keptBytes_ = 0;
  // The size of the store's file as last read or written, in bytes and lines.
  size_t fileBytes_ = 0;
  size_t fileLines_ = 0;
  // Written on the way since the store was last made durable.
  bool unsynced_ = false;
  bool flushAtExit_ = false;
  // The store's folder exists (made when the first change came).
  bool folderReady_ = false;
  // Why the last write (or the making of the folder) failed; empty after a
  // write that worked.
  std::string fault_;
};

Store& TheStore() {
  static Store* store = new Store;  // lives to the end, also for calls from static destructors
  return *store;
}

void Store::FlushAtExit() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.Flush();
}

// Where an open key lies: its root and the spelled-out path below it.
struct KeyPlace {
  int root = 0;
  std::vector<std::string> path;
};

// The key a handle names, or null when it no longer exists. Sets *error.
Key* Resolve(Store& s, HKEY h, KeyPlace* place, LONG* error) {
  int r = RootIndexOf(h);
  if (r >= 0) {
    place->root = r;
    place->path.clear();
    return &s.Root(r);
  }
  if (!h || !s.handles.count(h)) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  place->root = h->root;
  place->path = h->path;
  Key* k = &s.Root(h->root);
  for (const auto& part : h->path) {
    k = k->FindKey(part);
    if (!k) {
      *error = ERROR_KEY_DELETED;
      return nullptr;
    }
  }
  return k;
}

// Runs an operation on the key a handle names, with the store locked and up
// to date: op(store, key, place) gives the result.
template <typename Op>
LONG WithKey(HKEY h, Op op) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.Refresh();
  KeyPlace place;
  LONG error = ERROR_SUCCESS;
  Key* k = Resolve(s, h, &place, &error);
  if (!k) return error;
  return op(s, *k, place);
}

LONG OpenOrCreate(HKEY parent, std::string_view subKey, HKEY* result, bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> parts = SplitKeyPath(subKey);
  for (const auto& p : parts)
    if (p.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
  return WithKey(parent, [&](Store& s, Key& parentKey, KeyPlace& place) {
    if (create && place.path.size() + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    // The keys that exist keep their spelling, the new ones take the one given.
    Key* k = &parentKey;
    bool missing = false;
    for (const auto& p : parts) {
      k = k ? k->FindKey(p) : nullptr;
      if (!k && !create) return ERROR_FILE_NOT_FOUND;
      missing = missing || !k;
      place.path.push_back(k ? k->name : p);
    }
    if (missing) {
      Change change;
      change.kind = Change::CreateKey;
      change.root = place.root;
      change.path = place.path;
      if (const LONG made = s.Make(std::move(change)); made != ERROR_SUCCESS) return made;
    }
    HKEY h = new HKEY__{place.root, std::move(place.path)};
    s.handles.insert(h);
    *result = h;
    return ERROR_SUCCESS;
  });
}

}  // namespace

std::string SetRegistryFile(std::string path) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.SetFile(std::move(path));
}

bool FlushRegistry() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.Flush();
}

bool RegistryHasUnwrittenChanges() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.HasChanges();
}

std::string RegistryWriteFault() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.Fault();
}

std::string RegistryFile() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.Path();
}

LONG RegOpenKey(HKEY parent, std::string_view subKey, HKEY* result) {
  return OpenOrCreate(parent, subKey, result, false);
}

LONG RegCreateKey(HKEY parent, std::string_view subKey, HKEY* result) {
  return OpenOrCreate(parent, subKey, result, true);
}

LONG RegCloseKey(HKEY key) {
  if (RootIndexOf(key) >= 0) return ERROR_SUCCESS;
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (!key || !s.handles.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValue(HKEY key, std::string_view name, DWORD* type, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  return WithKey(key, [&](Store&, Key& k, KeyPlace&) {
    const Value* v = k.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD need = static_cast<DWORD>(v->data.size());
    if (data) {
      if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
      }
      if (need) std::memcpy(data, v->data.data(), need);
    }
    if (size) *size = need;
    return ERROR_SUCCESS;
  });
}

LONG RegSetValue(HKEY key, std::string_view name, DWORD type, const void* data, DWORD size) {
  if (size && !data) return ERROR_INVALID_PARAMETER;
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return WithKey(key, [&](Store& s, Key& k, KeyPlace& place) {
    std::string bytes(static_cast<const char*>(data), size);
    // The same value again changes nothing.
    if (const Value* v = k.FindValue(name); v && v->type == type && v->data == bytes) return ERROR_SUCCESS;
    Change change;
    change.kind = Change::SetValue;
    change.root = place.root;
    change.path = std::move(place.path);
    change.name = name;
    change.type = type;
    change.data = std::move(bytes);
    return s.Make(std::move(change));
  });
}

LONG RegDeleteValue(HKEY key, std::string_view name) {
  return WithKey(key, [&](Store& s, Key& k, KeyPlace& place) {
    if (!k.FindValue(name)) return ERROR_FILE_NOT_FOUND;
    Change change;
    change.kind = Change::DeleteValue;
    change.root = place.root;
    change.path = std::move(place.path);
    change.name = name;
    return s.Make(std::move(change));
  });
}

LONG RegDeleteKey(HKEY key, std::string_view subKey) {
  return WithKey(key, [&](Store& s, Key&, KeyPlace& place) {
    std::vector<std::string>& path = place.path;
    for (const auto& p : SplitKeyPath(subKey)) path.push_back(p);
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a root key stays
    Key* parent = &s.Root(place.root);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      parent = parent->FindKey(path[i]);
      if (!parent) return ERROR_FILE_NOT_FOUND;
    }
    const Key* doomed = parent->FindKey(path.back());
    if (!doomed) return ERROR_FILE_NOT_FOUND;
    if (!doomed->keys.empty()) return ERROR_ACCESS_DENIED;
    Change change;
    change.kind = Change::DeleteKey;
    change.root = place.root;
    change.path = std::move(path);
    return s.Make(std::move(change));
  });
}

// Copies a name with its terminating zero when the buffer has room for both.
static bool CopyName(const std::string& n, char* name, DWORD* nameSize) {
  if (*nameSize <= n.size()) return false;
  std::memcpy(name, n.data(), n.size());
  name[n.size()] = '\0';
  *nameSize = static_cast<DWORD>(n.size());
  return true;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  return WithKey(key, [&](Store&, Key& k, KeyPlace&) {
    const Value* at = k.ValueAt(index);
    if (!at) return ERROR_NO_MORE_ITEMS;
    const Value& v = *at;
    DWORD need = static_cast<DWORD>(v.data.size());
    LONG result = CopyName(v.name, name, nameSize) ? ERROR_SUCCESS : ERROR_MORE_DATA;
    if (data && *dataSize < need) {
      result = ERROR_MORE_DATA;
    } else if (data && result == ERROR_SUCCESS && need) {
      std::memcpy(data, v.data.data(), need);
    }
    if (dataSize) *dataSize = need;
    if (type) *type = v.type;
    return result;
  });
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD* nameSize) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  return WithKey(key, [&](Store&, Key& k, KeyPlace&) {
    if (index >= k.keys.size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(std::next(k.keys.begin(), index)->second->name, name, nameSize) ? ERROR_SUCCESS : ERROR_MORE_DATA;
  });
}

}  // namespace plat
