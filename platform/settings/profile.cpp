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

struct Section {
  std::string name;
  std::vector<Line> entries;
};

struct Parsed {
  std::vector<Section> sections;

  // The first section of the name: later duplicates are not looked at.
  const Section* Find(std::string_view name) const {
    for (const auto& s : sections)
      if (EqualsNoCase(s.name, name)) return &s;
    return nullptr;
  }
};

std::shared_ptr<const Parsed> Parse(const std::string& text) {
  auto parsed = std::make_shared<Parsed>();
  std::vector<std::string> lines, ends;
  SplitLines(text, lines, ends);
  Section* current = nullptr;
  for (const auto& raw : lines) {
    Line line = Classify(raw);
    if (line.kind == Line::Section) {
      parsed->sections.push_back(Section{line.name, {}});
      current = &parsed->sections.back();
    } else if ((line.kind == Line::Key || line.kind == Line::Text) && current) {
      current->entries.push_back(std::move(line));
    }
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
    Entry& e = files_[key];
    e.stamp = stamp;
    e.parsed = Parse(text);
    return e.parsed;
  }

 private:
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const Parsed> parsed;
  };
  std::mutex mutex_;
  std::map<std::pair<ProfileFile, std::string>, Entry> files_;
};

Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

const Line* FindKey(const Parsed* file, const char* section, const char* key) {
  if (!file) return nullptr;
  const Section* s = file->Find(section);
  if (!s) return nullptr;
  for (const auto& e : s->entries)
    if (e.kind == Line::Key && EqualsNoCase(e.name, key)) return &e;
  return nullptr;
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
  if (const Line* e = FindKey(file.get(), section, key)) {
    *found = true;
    return std::string(Unquote(e->value));
  }
  *found = false;
  std::string_view d = defaultValue ? defaultValue : "";
  while (!d.empty() && IsBlank(d.back())) d.remove_suffix(1);
  return std::string(d);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName, ProfileFile from) {
  if (!buffer || size == 0) return 0;
  if (!section || !key) {
    auto file = TheCache().Get(fileName, from);
    std::vector<std::string> names;
    if (file && !section) {
      for (const auto& s : file->sections) names.push_back(s.name);
    } else if (file) {
      if (const Section* s = file->Find(section))
        for (const auto& e : s->entries)
          if (e.kind == Line::Key) names.push_back(e.name);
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
    if (const Section* s = file->Find(section)) {
      for (const auto& e : s->entries) lines.push_back(e.kind == Line::Key ? e.name + "=" + e.value : e.text);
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
