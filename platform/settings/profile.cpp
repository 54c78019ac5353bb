#include "platform/settings/profile.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/settings/file_stamp.h"

namespace plat {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of an ini file, without its line end.
struct Line {
  // Text: a line of a section without "=", listed with the section's lines
  // but no key.
  enum Kind { Other, Section, Key, Text } kind = Other;
  std::string name;   // section name or key
  std::string value;  // a key's value, trimmed, quotes kept
  std::string text;   // the trimmed line as written (for section listings)
};

// A line as the reader sees it: NUL bytes (C programs often leave one at the
// end of a file) belong to no line, name or value.
std::string WithoutNuls(std::string_view raw) {
  std::string s;
  s.reserve(raw.size());
  for (char c : raw)
    if (c != '\0') s += c;
  return s;
}

Line Classify(std::string_view raw) {
  Line line;
  std::string visible = WithoutNuls(raw);
  std::string_view s = Trim(visible);
  if (s.empty() || s[0] == ';') return line;
  line.text = s;
  if (s[0] == '[') {
    line.kind = Line::Section;
    std::string_view name = s.substr(1);
    size_t close = name.find(']');
    if (close != std::string_view::npos) name = name.substr(0, close);
    line.name = Trim(name);
    return line;
  }
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) {
    line.kind = Line::Text;
    line.name = s;
  } else {
    line.kind = Line::Key;
    line.name = Trim(s.substr(0, eq));
    line.value = Trim(s.substr(eq + 1));
  }
  return line;
}

bool IsNulsOnly(std::string_view piece) {
  return !piece.empty() && piece.find_first_not_of('\0') == std::string_view::npos;
}

// Splits text into lines, each piece keeping its line end (CR LF, LF or a CR
// alone) in `ends`. NUL bytes at the end of a line become a piece of their
// own, so that a line written after that line goes before them.
void SplitLines(const std::string& text, std::vector<std::string>& lines, std::vector<std::string>& ends) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string::npos) stop = text.size();
    size_t next = stop;
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    std::string_view content(text.data() + pos, stop - pos);
    size_t nuls = content.size() - std::min(content.size(), content.find_last_not_of('\0') + 1);
    if (nuls > 0 && nuls < content.size()) {
      lines.emplace_back(content.substr(0, content.size() - nuls));
      ends.emplace_back();
      content.remove_prefix(content.size() - nuls);
    }
    lines.emplace_back(content);
    ends.push_back(text.substr(stop, next - stop));
    pos = next;
  }
}

// ---- Reading ----
// A file is parsed once into its text without NUL bytes and line ends, and
// the sections and lines that read it as places in that text, with an index
// of the section names and of each section's keys: a lookup looks at the
// name asked for, not at every line of the file. A file of 4 GiB or more
// reads as missing.

// A key line or a text line of a section: where its name (the trimmed line
// of a text line) and its value (trimmed, quotes kept) lie in the text.
struct Entry {
  uint32_t name = 0;
  uint32_t nameLength = 0;
  uint32_t value = 0;
  uint32_t valueLength = 0;
  uint32_t section = 0;  // the index of its section
  Line::Kind kind = Line::Other;  // Key or Text
};

struct Parsed {
  struct Section {
    std::string_view name;
    uint32_t first = 0;  // its lines: entries[first, first + count)
    uint32_t count = 0;
  };
  // A place of an index: the name's hash, and the index of its section or
  // line plus 1 (0: an empty place).
  struct Place {
    uint32_t hash = 0;
    uint32_t item = 0;
  };
  std::string text;
  std::vector<Section> sections;
  std::vector<Entry> entries;
  // Open-addressed tables of the first section of each name and the first
  // key of each name in its section.
  std::vector<Place> sectionTable;
  std::vector<Place> keyTable;

  std::string_view Name(const Entry& e) const { return std::string_view(text).substr(e.name, e.nameLength); }
  std::string_view Value(const Entry& e) const { return std::string_view(text).substr(e.value, e.valueLength); }
  // The first section of the name: later duplicates are not looked at.
  const Section* Find(std::string_view name) const {
    const uint32_t item =
        Look(sectionTable, Hash(name, 0), [&](uint32_t i) { return EqualsNoCase(sections[i].name, name); });
    return item ? &sections[item - 1] : nullptr;
  }
  // The first key of the name in the section.
  const Entry* FindKey(const Section* section, std::string_view key) const {
    if (!section) return nullptr;
    const uint32_t index = static_cast<uint32_t>(section - sections.data());
    const uint32_t item = Look(keyTable, Hash(key, index + 1), [&](uint32_t i) {
      return entries[i].section == index && EqualsNoCase(Name(entries[i]), key);
    });
    return item ? &entries[item - 1] : nullptr;
  }

  // FNV-1a of the name in lower case after a seed (a key's section), its
  // bits mixed so that names that differ in their last bytes alone spread
  // over the whole table.
  static uint64_t Hash(std::string_view name, uint32_t seed) {
    uint64_t h = 14695981039346656037ull ^ seed;
    for (char c : name) h = (h ^ Cp1251ToLower(static_cast<unsigned char>(c))) * 1099511628211ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  }
  // The item of the table whose name `same` finds equal, 0 for none.
  template <typename Same>
  static uint32_t Look(const std::vector<Place>& table, uint64_t hash, Same same) {
    if (table.empty()) return 0;
    const size_t mask = table.size() - 1;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & mask; table[i].item != 0; i = (i + 1) & mask)
      if (table[i].hash == tag && same(table[i].item - 1)) return table[i].item;
    return 0;
  }
  // Adds the item in the first empty place, unless the table has one of the
  // same name (the first of a name wins).
  template <typename Same>
  static void Add(std::vector<Place>& table, uint64_t hash, uint32_t item, Same same) {
    const size_t mask = table.size() - 1;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    size_t i = hash & mask;
    for (; table[i].item != 0; i = (i + 1) & mask)
      if (table[i].hash == tag && same(table[i].item - 1)) return;
    table[i] = Place{tag, item + 1};
  }
  // A table of at least twice as many places as items.
  static std::vector<Place> Table(size_t items) {
    size_t size = 16;
    while (size < items * 2) size *= 2;
    return std::vector<Place>(size);
  }
};

// The text of the file, in its own buffer, without NUL bytes, each line
// ended by one '\n' (whatever its end was: CR LF, LF or a CR alone).
void CleanLines(std::string& text) {
  char* out = text.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '\r') {
      if (p < end && *p == '\n') ++p;
      *out++ = '\n';
    } else if (c != '\0') {
      *out++ = c;
    }
  }
  const size_t length = static_cast<size_t>(out - text.data());
  text.resize(length);
  if (length > 0 && text.back() != '\n') text += '\n';
}

// Calls line(s) for each line of the text that reads as something, trimmed
// (a section, a key or a text line).
template <typename F>
void ForEachLine(const std::string& text, F line) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t stop = text.find('\n', pos);
    const std::string_view s = Trim(std::string_view(text).substr(pos, stop - pos));
    pos = stop + 1;
    if (!s.empty() && s[0] != ';') line(s);
  }
}

std::shared_ptr<const Parsed> Parse(std::string raw) {
  auto parsed = std::make_shared<Parsed>();
  Parsed& p = *parsed;
  p.text = std::move(raw);
  CleanLines(p.text);
  if (p.text.size() >= UINT32_MAX) return nullptr;
  // The lines counted first, so that they are laid out once.
  size_t sections = 0, entries = 0;
  ForEachLine(p.text, [&](std::string_view s) {
    if (s[0] == '[') ++sections;
    else if (sections > 0) ++entries;
  });
  p.sections.reserve(sections);
  p.entries.reserve(entries);
  const char* const base = p.text.data();
  const auto offset = [base](std::string_view v) { return static_cast<uint32_t>(v.data() - base); };
  ForEachLine(p.text, [&](std::string_view s) {
    if (s[0] == '[') {
      std::string_view name = s.substr(1);
      const size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      p.sections.push_back(Parsed::Section{Trim(name), static_cast<uint32_t>(p.entries.size()), 0});
      return;
    }
    if (p.sections.empty()) return;
    Entry e;
    e.section = static_cast<uint32_t>(p.sections.size() - 1);
    const size_t eq = s.find('=');
    std::string_view name = s, value;
    if (eq == std::string_view::npos) {
      e.kind = Line::Text;
    } else {
      e.kind = Line::Key;
      name = Trim(s.substr(0, eq));
      value = Trim(s.substr(eq + 1));
    }
    e.name = offset(name);
    e.nameLength = static_cast<uint32_t>(name.size());
    e.value = value.empty() ? 0 : offset(value);
    e.valueLength = static_cast<uint32_t>(value.size());
    p.entries.push_back(e);
    ++p.sections.back().count;
  });
  p.sectionTable = Parsed::Table(p.sections.size());
  for (uint32_t n = 0; n < p.sections.size(); ++n) {
    const std::string_view name = p.sections[n].name;
    Parsed::Add(p.sectionTable, Parsed::Hash(name, 0), n, [&](uint32_t i) { return EqualsNoCase(p.sections[i].name, name); });
  }
  p.keyTable = Parsed::Table(p.entries.size());
  for (uint32_t n = 0; n < p.entries.size(); ++n) {
    const Entry& e = p.entries[n];
    if (e.kind != Line::Key) continue;
    const std::string_view name = p.Name(e);
    Parsed::Add(p.keyTable, Parsed::Hash(name, e.section + 1), n, [&](uint32_t i) {
      return p.entries[i].section == e.section && EqualsNoCase(p.Name(p.entries[i]), name);
    });
  }
  return parsed;
}

// Parsed files by host path, re-read when the file changes.
class Cache {
 public:
  std::shared_ptr<const Parsed> Get(std::string_view fileName, ProfileFile from) {
    std::string path = ResolvePath(fileName);
    // A file read as the user's own is kept apart from the same file read
    // from the data tree, which is checked on its own.
    const std::pair<ProfileFile, std::string> key(from, path);
    FileStamp stamp = StampOf(path);
    std::lock_guard lock(mutex_);
    if (!stamp.exists) {
      files_.erase(key);
      return nullptr;
    }
    auto it = files_.find(key);
    if (it != files_.end() && it->second.stamp == stamp) return it->second.parsed;
    std::string text;
    if (!(from == ProfileFile::User ? ReadWholeFile(path, text) : ReadDataFile(path, text))) return nullptr;
    bytesRead_ += text.size();
    File& f = files_[key];
    f.stamp = stamp;
    f.parsed = Parse(std::move(text));
    return f.parsed;
  }

  uint64_t BytesRead() {
    std::lock_guard lock(mutex_);
    return bytesRead_;
  }

 private:
  struct File {
    FileStamp stamp;
    std::shared_ptr<const Parsed> parsed;
  };
  std::mutex mutex_;
  std::map<std::pair<ProfileFile, std::string>, File> files_;
  uint64_t bytesRead_ = 0;
};

Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

const Entry* FindKey(const Parsed* file, const char* section, const char* key) {
  return file ? file->FindKey(file->Find(section), key) : nullptr;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

DWORD CopyCut(std::string_view s, char* buffer, DWORD size) {
  DWORD n = static_cast<DWORD>(std::min<size_t>(s.size(), size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return n;
}

// Fills a list of zero-terminated strings ending in a second zero, cutting the
// last string that does not fit as the Win32 calls do. A list that fills the
// buffer up to its last byte counts as cut short too (the system wants one
// byte spare): its bytes are all there, but the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
  if (size < 2) {
    if (size == 1) buffer[0] = '\0';
    return 0;
  }
  DWORD pos = 0;
  for (const auto& item : items) {
    if (pos + item.size() + 1 > size - 2) {
      // What is left before the final two zeros; none when the last name
      // filled the buffer up to its last byte.
      DWORD room = pos < size - 2 ? size - 2 - pos : 0;
      std::memcpy(buffer + pos, item.data(), room);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + pos, item.data(), item.size());
    pos += static_cast<DWORD>(item.size());
    buffer[pos++] = '\0';
  }
  buffer[pos] = '\0';
  return pos;
}

std::string ValueOrDefault(const char* section, const char* key, const char* defaultValue, std::string_view fileName,
                           ProfileFile from, bool* found) {
  auto file = TheCache().Get(fileName, from);
  if (const Entry* e = FindKey(file.get(), section, key)) {
    *found = true;
    return std::string(Unquote(file->Value(*e)));
  }
  *found = false;
  std::string_view d = defaultValue ? defaultValue : "";
  while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
  return std::string(d);
}

}  // namespace

uint64_t ProfileBytesRead() { return TheCache().BytesRead(); }

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName, ProfileFile from) {
  if (!buffer || size == 0) return 0;
  if (!section || !key) {
    auto file = TheCache().Get(fileName, from);
    std::vector<std::string> names;
    if (file && !section) {
      for (const auto& s : file->sections) names.emplace_back(s.name);
    } else if (file) {
      if (const Parsed::Section* s = file->Find(section))
        for (uint32_t i = s->first; i < s->first + s->count; ++i)
          if (file->entries[i].kind == Line::Key) names.emplace_back(file->Name(file->entries[i]));
    }
    return CopyList(names, buffer, size);
  }
  bool found = false;
  return CopyCut(ValueOrDefault(section, key, defaultValue, fileName, from, &found), buffer, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, std::string_view fileName,
                         ProfileFile from) {
  if (!section || !key) return defaultValue;
  bool found = false;
  std::string v = ValueOrDefault(section, key, "", fileName, from, &found);
  if (!found || v.empty()) return defaultValue;
  size_t i = 0;
  while (i < v.size() && IsBlank(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  uint32_t base = 10;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  uint32_t n = 0;  // wraps at 32 bits as the system's reading does
  for (; i < v.size(); ++i) {
    char c = v[i];
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    n = n * base + d;
  }
  return static_cast<int>(negative ? 0u - n : n);
}

DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, std::string_view fileName,
                               ProfileFile from) {
  if (!buffer || size == 0) return 0;
  std::vector<std::string> lines;
  auto file = TheCache().Get(fileName, from);
  if (file && section) {
    if (const Parsed::Section* s = file->Find(section)) {
      for (uint32_t i = s->first; i < s->first + s->count; ++i) {
        const Entry& e = file->entries[i];
        const std::string name(file->Name(e));
        lines.push_back(e.kind == Line::Key ? name + "=" + std::string(file->Value(e)) : name);
      }
    }
  }
  return CopyList(lines, buffer, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, std::string_view fileName) {
  if (!section) return FALSE;
  std::string path = ResolvePath(fileName);
  std::string text;
  if (FileExists(fileName) && !ReadDataFile(path, text)) return FALSE;
  std::vector<std::string> lines, ends;
  SplitLines(text, lines, ends);

  // NUL bytes that end the file stay at its end: new lines go before them.
  size_t tail = lines.size();
  while (tail > 0 && IsNulsOnly(lines[tail - 1])) --tail;

  // The first section of the name: its header line and the line after its last.
  size_t header = lines.size(), stop = tail;
  for (size_t i = 0; i < tail; ++i) {
    Line l = Classify(lines[i]);
    if (l.kind != Line::Section) continue;
    if (header == lines.size()) {
      if (EqualsNoCase(l.name, section)) header = i;
    } else {
      stop = i;
      break;
    }
  }
  bool haveSection = header < tail;
  std::string entry = key && value ? std::string(key) + "=" + value : std::string();

  if (!key) {
    if (!haveSection) return TRUE;
    lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(stop));
    ends.erase(ends.begin() + static_cast<long>(header), ends.begin() + static_cast<long>(stop));
  } else if (!haveSection) {
    if (!value) return TRUE;
    if (tail > 0 && ends[tail - 1].empty()) ends[tail - 1] = "\r\n";
    auto at = static_cast<long>(tail);
    lines.insert(lines.begin() + at, {"[" + std::string(section) + "]", entry});
    ends.insert(ends.begin() + at, {"\r\n", "\r\n"});
  } else {
    size_t found = stop, last = header;
    for (size_t i = header + 1; i < stop; ++i) {
      Line l = Classify(lines[i]);
      if (l.kind == Line::Other) continue;
      last = i;
      if (found == stop && l.kind == Line::Key && EqualsNoCase(l.name, key)) found = i;
    }
    if (!value) {
      if (found == stop) return TRUE;
      lines.erase(lines.begin() + static_cast<long>(found));
      ends.erase(ends.begin() + static_cast<long>(found));
    } else if (found < stop) {
      lines[found] = entry;
    } else {
      if (ends[last].empty()) ends[last] = "\r\n";
      lines.insert(lines.begin() + static_cast<long>(last + 1), entry);
      ends.insert(ends.begin() + static_cast<long>(last + 1), "\r\n");
    }
  }

  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i];
  // A value written again as it stands leaves the file untouched.
  if (out == text) return TRUE;
  return WriteFileAtomic(path, out) ? TRUE : FALSE;
}

}  // namespace plat
