#include "platform/settings/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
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
};

struct Key {
  std::string name;
  std::vector<Value> values;               // in creation order
  std::vector<std::unique_ptr<Key>> keys;  // in name order, without regard to case

  Value* FindValue(std::string_view n) {
    for (auto& v : values)
      if (EqualsNoCase(v.name, n)) return &v;
    return nullptr;
  }
  Key* FindKey(std::string_view n) {
    for (auto& k : keys)
      if (EqualsNoCase(k->name, n)) return k.get();
    return nullptr;
  }
  Key* AddKey(std::string_view n) {
    auto key = std::make_unique<Key>();
    key->name = n;
    auto at = std::find_if(keys.begin(), keys.end(),
                           [&](const std::unique_ptr<Key>& k) { return CompareNoCase(k->name, n) > 0; });
    return keys.insert(at, std::move(key))->get();
  }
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

class Store {
 public:
  std::mutex mutex;

  std::string SetFile(std::string path) {
    std::string old = file_;
    file_ = std::move(path);
    loaded_ = false;
    return old;
  }
  const std::string& FileSetting() const { return file_; }
  std::string Path() const { return file_.empty() ? UserConfigDir() + "/registry.reg" : file_; }

  // Re-reads the file when it is new to us or was replaced since.
  void Refresh() {
    std::string path = Path();
    FileStamp stamp = StampOf(path);
    if (loaded_ && stamp == stamp_) return;
    Load(path);
    stamp_ = stamp;
    loaded_ = true;
  }

  // Writes the whole store. On failure the store goes back to what the file holds.
  bool Save() {
    std::string path = Path();
    std::string text =
        "; Settings store: registry keys and their values. Rewritten by the program\n"
        "; at every change; edit it only while the program is not running.\n";
    for (int i = 0; i < kRootCount; ++i) {
      std::string prefix = kRoots[i].name;
      if (!roots_[i].values.empty()) WriteKey(text, prefix, roots_[i]);
      for (auto& k : roots_[i].keys) WriteTree(text, prefix, *k);
    }
    size_t slash = path.find_last_of('/');
    bool ok = (slash == std::string::npos || MakeDirectories(path.substr(0, slash))) &&
              WriteFileAtomic(path, text, FileReach::Anywhere);
    if (!ok) {
      std::fprintf(stderr, "registry: cannot write %s\n", path.c_str());
      loaded_ = false;
      Refresh();
      return false;
    }
    stamp_ = StampOf(path);
    return true;
  }

  Key& Root(int index) { return roots_[index]; }

  std::unordered_set<HKEY__*> handles;

 private:
  static void WriteKey(std::string& text, const std::string& path, const Key& key) {
    text += "\n[";
    text += path;
    text += "]\n";
    for (const auto& v : key.values) AppendValue(text, v);
  }
  static void WriteTree(std::string& text, const std::string& parentPath, const Key& key) {
    std::string path = parentPath + "\\";
    AppendKeyName(path, key.name);
    WriteKey(text, path, key);
    for (const auto& k : key.keys) WriteTree(text, path, *k);
  }

  void Load(const std::string& path) {
    for (auto& r : roots_) r = Key();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return;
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
            current->values.push_back(std::move(v));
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
};

Store& TheStore() {
  static Store* store = new Store;  // lives to the end, also for calls from static destructors
  return *store;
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

LONG Saved(Store& s) { return s.Save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT; }

LONG OpenOrCreate(HKEY parent, std::string_view subKey, HKEY* result, bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> parts = SplitKeyPath(subKey);
  for (const auto& p : parts)
    if (p.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
  return WithKey(parent, [&](Store& s, Key& parentKey, KeyPlace& place) {
    if (create && place.path.size() + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    Key* k = &parentKey;
    bool created = false;
    for (const auto& p : parts) {
      Key* next = k->FindKey(p);
      if (!next) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        next = k->AddKey(p);
        created = true;
      }
      k = next;
      place.path.push_back(k->name);
    }
    if (created && !s.Save()) return ERROR_WRITE_FAULT;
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
  return WithKey(key, [&](Store& s, Key& k, KeyPlace&) {
    std::string bytes(static_cast<const char*>(data), size);
    if (Value* v = k.FindValue(name)) {
      v->type = type;
      v->data = std::move(bytes);
    } else {
      k.values.push_back(Value{std::string(name), type, std::move(bytes)});
    }
    return Saved(s);
  });
}

LONG RegDeleteValue(HKEY key, std::string_view name) {
  return WithKey(key, [&](Store& s, Key& k, KeyPlace&) {
    auto it = std::find_if(k.values.begin(), k.values.end(), [&](const Value& v) { return EqualsNoCase(v.name, name); });
    if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
    k.values.erase(it);
    return Saved(s);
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
    auto it = std::find_if(parent->keys.begin(), parent->keys.end(),
                           [&](const std::unique_ptr<Key>& c) { return EqualsNoCase(c->name, path.back()); });
    if (it == parent->keys.end()) return ERROR_FILE_NOT_FOUND;
    if (!(*it)->keys.empty()) return ERROR_ACCESS_DENIED;
    parent->keys.erase(it);
    return Saved(s);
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
    if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k.values[index];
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
    return CopyName(k.keys[index]->name, name, nameSize) ? ERROR_SUCCESS : ERROR_MORE_DATA;
  });
}

}  // namespace plat
