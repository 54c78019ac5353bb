// The name table of a script: entries in the order they were added, with an
// index from each name to the entry of that name added last (and from each
// entry to the one of its name added before it), so that a lookup does not
// walk the whole table. A script of many names (globals, labels, built-in
// declarations and prototypes) compiles in a time that grows with its names,
// not with their square. The entries grow geometrically and are moved, never
// copied or made ahead of use; the index is an open-addressing table of entry
// numbers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/foundation/text_string.h"
#include "engine/script/script_var.h"

class ScriptNames {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  // Room for n entries, so that a table of a known size does not grow.
  void SetCapacity(int n) {
    if (n <= Count()) return;
    Reserve(n);
    if (static_cast<size_t>(n) * 2 > slots_.size()) Rebuild(static_cast<size_t>(n));
  }
  // Room for up to n entries where n is only a bound: the entries do not move
  // while the table grows, and the index grows with the names actually added
  // (an index sized for the bound would spread the lookups over more memory
  // than the names need).
  void Reserve(int n) {
    if (n > Count()) entries_.reserve(static_cast<size_t>(n));
  }
  void Add(const STRING& name, const SCRIPTVAR& value) {
    entries_.push_back(Entry{name, value, Hash(View(name)), -1});
    // At half full the index doubles, which links every entry again: each
    // entry is linked about twice over the table's growth.
    if (entries_.size() * 2 > slots_.size()) Rebuild(entries_.size());
    else Link(Count() - 1);
  }
  // The index of the entry of that name added last, or -1.
  int Find(std::string_view name) const {
    if (slots_.empty()) return -1;
    const uint32_t hash = Hash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
      const Slot& slot = slots_[k];
      if (slot.entry < 0) return -1;
      if (slot.hash == hash && View(entries_[slot.entry].name) == name) return slot.entry;
    }
  }
  int Find(const char* name) const { return Find(std::string_view(name ? name : "")); }
  int Find(const STRING& name) const { return Find(View(name)); }
  STRING GetName(int i) const {
    if (i < 0 || i >= Count()) return STRING();
    return entries_[i].name;
  }
  SCRIPTVAR& operator[](int i) { return entries_[i].data; }
  const SCRIPTVAR& operator[](int i) const { return entries_[i].data; }
  // Keeps the first n entries; a name whose newest entry goes is found at
  // its entry before that again.
  void Truncate(int n) {
    if (n < 0) n = 0;
    for (int i = Count() - 1; i >= n; --i) {
      const size_t k = SlotOf(i);
      if (entries_[i].previous >= 0) slots_[k].entry = entries_[i].previous;
      else Unlink(k);
      entries_.pop_back();
    }
  }
  // Empties the table and keeps its room for the next compilation.
  void Clear() {
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
  }

 private:
  struct Entry {
    STRING name;
    SCRIPTVAR data;
    uint32_t hash;
    int previous;  // the entry of the same name added before, -1 none
  };
  // An index slot: the newest entry of a name and the name's hash, so that
  // probing past other names does not read their entries.
  struct Slot {
    int entry = -1;
    uint32_t hash = 0;
  };
  static std::string_view View(const STRING& text) {
    return std::string_view(text.c_str(), static_cast<size_t>(text.Length()));
  }
  static uint32_t Hash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ^ (h >> 15);
  }
  // The index slot that holds entry i (which is the newest of its name).
  size_t SlotOf(int i) const {
    const size_t mask = slots_.size() - 1;
    for (size_t k = entries_[i].hash & mask;; k = (k + 1) & mask)
      if (slots_[k].entry == i) return k;
  }
  // Entry i becomes the newest of its name.
  void Link(int i) {
    Entry& e = entries_[i];
    const size_t mask = slots_.size() - 1;
    size_t k = e.hash & mask;
    for (; slots_[k].entry >= 0; k = (k + 1) & mask) {
      if (slots_[k].hash == e.hash && entries_[slots_[k].entry].name == e.name) {
        e.previous = slots_[k].entry;
        break;
      }
    }
    slots_[k] = Slot{i, e.hash};
  }
  // Empties slot k, moving back the entries whose probe passed it.
  void Unlink(size_t k) {
    const size_t mask = slots_.size() - 1;
    slots_[k] = Slot();
    for (size_t j = (k + 1) & mask; slots_[j].entry >= 0; j = (j + 1) & mask) {
      const size_t home = slots_[j].hash & mask;
      // The entry at j may move to k when k lies on its probe from home.
      if (((j - home) & mask) >= ((j - k) & mask)) {
        slots_[k] = slots_[j];
        slots_[j] = Slot();
        k = j;
      }
    }
  }
  // An index of at least 2 * n slots (a power of two) of every entry.
  void Rebuild(size_t n) {
    size_t size = 16;
    while (size < n * 2) size *= 2;
    slots_.assign(size, Slot());
    for (int i = 0; i < Count(); ++i) {
      entries_[i].previous = -1;
      Link(i);
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

// The #define names of one compilation with their replacement texts. The
// scanner looks up every word it meets, so the lookup takes the word where it
// lies in the source, without making a text of it.
class ScriptDefines {
 public:
  // The replacement of a name, or null. Most words of a script are no
  // #define name: a word whose first character and length no name has is
  // answered without hashing it.
  const STRING* Find(std::string_view name) const {
    if (name.empty() || !MayHold(name)) return nullptr;
    const auto it = map_.find(name);
    return it == map_.end() ? nullptr : &it->second;
  }
  void Set(const STRING& name, const STRING& text) {
    const std::string_view view(name);
    if (!view.empty()) {
      firsts_[static_cast<unsigned char>(view[0]) >> 6] |= uint64_t{1} << (view[0] & 63);
      lengths_ |= uint64_t{1} << std::min<size_t>(view.size(), 63);
    }
    map_[static_cast<const char*>(name)] = text;
  }
  // False when the name is no #define name.
  bool Remove(const STRING& name) {
    const auto it = map_.find(std::string_view(name));
    if (it == map_.end()) return false;
    map_.erase(it);
    return true;
  }
  int Count() const { return static_cast<int>(map_.size()); }
  void Clear() {
    map_.clear();
    firsts_[0] = firsts_[1] = firsts_[2] = firsts_[3] = 0;
    lengths_ = 0;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  bool MayHold(std::string_view name) const {
    const unsigned char first = static_cast<unsigned char>(name[0]);
    return (firsts_[first >> 6] >> (first & 63) & 1) && (lengths_ >> std::min<size_t>(name.size(), 63) & 1);
  }
  // The first characters and lengths (63 for any longer) of the names ever
  // set since the table was cleared.
  uint64_t firsts_[4] = {};
  uint64_t lengths_ = 0;
  std::unordered_map<std::string, STRING, Hash, std::equal_to<>> map_;
};
