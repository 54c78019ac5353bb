/*
 * Compares a map file with its re-saved copy field by field and lists, as text lines, where they
 * differ beyond what saving again may change. Split cuts both files into tagged elements and a
 * frame of the bytes around them; ResaveDifferences checks that frames, counts and tags agree
 * before Comparison reads the contents. Comparison first pairs the sprite ids of both files, since
 * other elements refer to sprites by id, then takes the known element kinds through a Walker,
 * which moves over both copies with one offset. An empty list means that no difference was found.
 */
#include "tests/mapfile/map_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/world/act.h"

namespace maptest {
namespace {

// The file's own layout: a 12-byte file header; chunks of a tag, a payload
// size, flags, extra and an element count, then elements of a size word and
// that many bytes, and a pad byte after an odd payload.
constexpr size_t kFileHead = 12;
// Five words of four bytes. The payload size counts from offset 8, so it includes flags, extra and
// the element count: a chunk without elements has payload 12.
constexpr size_t kChunkHead = 20;
constexpr int32_t kListEnd = -1;

std::string TagOf(uint32_t t) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((t >> (8 * i)) & 0xFF);
  return s;
}

// Puts the word together low byte first, whatever the host's byte order. It checks no bounds
// itself, so at + 4 must not pass the end of b.
uint32_t WordAt(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + size_t(i)]);
  return v;
}

struct Element {
  uint32_t tag;
  std::string bytes;
};

// The file cut into its elements, and every byte outside them (headers,
// element sizes, pad bytes) kept in order as the frame. False when the
// chunks do not fit the file.
bool Split(const std::string& file, std::vector<Element>& elements, std::string& frame) {
  if (file.size() < kFileHead) return false;
  frame.assign(file, 0, kFileHead);
  size_t at = kFileHead;
  while (at < file.size()) {
    if (at + kChunkHead > file.size()) return false;
    const uint32_t tag = WordAt(file, at);
    const size_t payload = WordAt(file, at + 4);
    const int32_t count = int32_t(WordAt(file, at + 16));
    // For a chunk at 12 with one element of 5 bytes, payload is 12 + 4 + 5 = 21 and end is 41.
    // Elements start at 32, so e also reaches 32 + 4 + 5 = 41; the odd payload puts the next chunk
    // at 42.
    const size_t end = at + 8 + payload;
    if (end > file.size() || count < 0) return false;
    frame.append(file, at, kChunkHead);
    size_t e = at + kChunkHead;
    for (int i = 0; i < count; ++i) {
      if (e + 4 > end) return false;
      const size_t size = WordAt(file, e);
      if (e + 4 + size > end) return false;
      frame.append(file, e, 4);
      elements.push_back({tag, file.substr(e + 4, size)});
      e += 4 + size;
    }
    // The elements must fill the payload exactly; leftover bytes would otherwise appear in neither
    // the elements nor the frame.
    if (e != end) return false;
    at = end + (payload & 1);
    if (payload & 1) frame.append(file, end, 1);
  }
  // If the pad byte after an odd last payload is absent, at is one past the file size and the
  // split fails.
  return at == file.size();
}

// Reads the fields of one element in step with its twin in the other file.
class Walker {
 public:
  // Both texts and the output list are held by reference and must outlive the walker; place starts
  // each message.
  Walker(const std::string& a, const std::string& b, std::string place, std::vector<std::string>& out)
      : a_(a), b_(b), place_(std::move(place)), out_(out) {}

  // Both copies must be used up. If only one is, the next read fails and reports the field as cut
  // short.
  bool AtEnd() const { return at_ >= a_.size() && at_ >= b_.size(); }
  bool Failed() const { return failed_; }

  // A field that must be equal; its value in the first file.
  uint32_t Plain(int size, const std::string& name) {
    // After a failed read the result is 0, so a count read this way starts no loop. When the
    // values differ, the first file's still steers the reading of both.
    uint32_t x = 0, y = 0;
    if (!Take(size, name, &x, &y)) return 0;
    if (x != y) Report(name, x, y);
    return x;
  }
  // A sprite id: the second file's value must be the first's through the
  // records' pairing; ids of no saved sprite become 0.
  void Id(const std::map<uint32_t, uint32_t>& ids, const std::string& name) {
    uint32_t x = 0, y = 0;
    if (!Take(4, name, &x, &y)) return;
    if (x == uint32_t(kListEnd) || x == 0) {
      if (y != x) Report(name + " (end or none)", x, y);
      return;
    }
    const auto it = ids.find(x);
    // With 7 paired to 3, a 7 in the first file must be 3 in the second; a 9 that has no record
    // must be 0.
    const uint32_t expected = it == ids.end() ? 0 : it->second;
    if (y != expected) Report(name + " (sprite id, paired " + std::to_string(expected) + ")", x, y);
  }
  // A field that may change; its two values.
  void Free(int size, const std::string& name) {
    uint32_t x = 0, y = 0;
    // The values are dropped, but the step keeps later fields aligned and still notices a short
    // element.
    Take(size, name, &x, &y);
  }
  // A zero-ended text.
  void Text(const std::string& name) {
    const size_t za = a_.find('\0', at_), zb = b_.find('\0', at_);
    if (za == std::string::npos || zb == std::string::npos) return Cut(name);
    if (za != zb || a_.compare(at_, za - at_, b_, at_, zb - at_) != 0)
      out_.push_back(place_ + " " + name + ": \"" + a_.substr(at_, za - at_) + "\" / \"" +
                     b_.substr(at_, zb - at_) + "\"");
    at_ = std::max(za, zb) + 1;
  }
  // What is left, byte for byte.
  void Rest(const std::string& name) {
    if (a_.compare(at_, std::string::npos, b_, at_, std::string::npos) != 0)
      out_.push_back(place_ + " " + name + ": " + std::to_string(a_.size() - std::min(at_, a_.size())) +
                     " bytes differ");
    at_ = std::max(a_.size(), b_.size());
  }
  // Looks at the first file only and does not advance. With fewer than four bytes left it gives 0,
  // which is not the end mark, so the following read reports the cut.
  uint32_t Peek() const { return at_ + 4 <= a_.size() ? WordAt(a_, at_) : 0; }

 private:
  bool Take(int size, const std::string& name, uint32_t* x, uint32_t* y) {
    // Both lengths are checked before either copy is read, so a field is taken from both or from
    // neither.
    if (failed_ || at_ + size_t(size) > a_.size() || at_ + size_t(size) > b_.size()) {
      Cut(name);
      return false;
    }
    // Shifts into what x and y already hold, so callers start them at 0. With size 2, the bytes 34
    // 12 (hex) give 0x1234.
    for (int i = size - 1; i >= 0; --i) {
      *x = *x << 8 | static_cast<unsigned char>(a_[at_ + size_t(i)]);
      *y = *y << 8 | static_cast<unsigned char>(b_[at_ + size_t(i)]);
    }
    at_ += size_t(size);
    return true;
  }
  void Cut(const std::string& name) {
    // Only the first cut is reported; fields asked for after it fail silently. The offset then
    // moves past both copies, which makes AtEnd true.
    if (!failed_) out_.push_back(place_ + " " + name + ": cut short");
    failed_ = true;
    at_ = std::max(a_.size(), b_.size());
  }
  void Report(const std::string& name, uint32_t x, uint32_t y) {
    char line[64];
    // The longest result is 51 characters, with two ten-digit numbers, so the buffer holds it.
    std::snprintf(line, sizeof line, ": %u (0x%08X) / %u (0x%08X)", x, x, y, y);
    out_.push_back(place_ + " " + name + line);
  }

  const std::string& a_;
  const std::string& b_;
  std::string place_;
  std::vector<std::string>& out_;
  size_t at_ = 0;
  bool failed_ = false;
};

// The inverse of TagOf. It reads exactly four characters, so the blank in "SPR " is part of the
// tag; the casts to uint8_t keep a negative char from spreading into the upper bytes.
constexpr uint32_t Tag(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// The saved sprite records: 48 bytes each, the id first, then the type.
constexpr size_t kRecordSize = 48;

class Comparison {
 public:
  Comparison(const ResaveRules& rules, std::vector<std::string>& out) : rules_(rules), out_(out) {}

  // Expects lists of equal length with equal tags at each index, which ResaveDifferences has
  // checked; b[i] is read without a test.
  void Run(const std::vector<Element>& a, const std::vector<Element>& b) {
    // Must come before the loop, because an element that uses ids may stand ahead of the records
    // that define them.
    PairIds(a, b);
    int sprd = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const uint32_t tag = a[i].tag;
      const std::string& x = a[i].bytes;
      const std::string& y = b[i].bytes;
      if (tag == Tag("HEAD")) {
        Head(x, y);
      } else if (tag == Tag("SPR ")) {
        Records(x, y);
      } else if (tag == Tag("SPRD")) {
        SpriteData(x, y, sprd++);
      } else if (tag == Tag("PLAY")) {
        Walker w(x, y, "PLAY", out_);
        for (int side = 0; side < 8; ++side) w.Id(ids_, "side " + std::to_string(side) + " unit");
        w.Rest("tail");
      } else if (tag == Tag("GROU")) {
        Groups(x, y);
      } else if (x != y) {
        // Kinds without a reader of their own get no allowances and must match byte for byte.
        out_.push_back(TagOf(tag) + " element " + std::to_string(i) + ": bytes differ");
      }
    }
  }

 private:
  // The k-th record's id in one file stands for the k-th record's in the other.
  void PairIds(const std::vector<Element>& a, const std::vector<Element>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].tag != Tag("SPR ")) continue;
      const std::string& x = a[i].bytes;
      const std::string& y = b[i].bytes;
      // Whole records only. Two records and an end mark make 100 bytes: the loop takes offsets 0
      // and 48 and stops at 96, where no full record fits.
      for (size_t at = 0; at + kRecordSize <= x.size() && at + kRecordSize <= y.size(); at += kRecordSize) {
        ids_[WordAt(x, at)] = WordAt(y, at);
        // Types are kept under the first file's ids, the key by which SpriteData looks them up.
        types_[WordAt(x, at)] = int(WordAt(x, at + 4));
      }
    }
  }

  void Head(const std::string& x, const std::string& y) {
    Walker w(x, y, "HEAD", out_);
    w.Plain(4, "size x");
    w.Plain(4, "size y");
    if (rules_.originMayMove) {
      w.Free(4, "origin x");
      w.Free(4, "origin y");
    } else {
      w.Plain(4, "origin x");
      w.Plain(4, "origin y");
    }
    w.Free(4, "clock");
    w.Plain(4, "version");
    w.Rest("tail");
  }

  void Records(const std::string& x, const std::string& y) {
    Walker w(x, y, "SPR ", out_);
    // These eleven words and the id make up the 48 bytes of kRecordSize; a change to one needs the
    // same change to the other.
    static const char* const kFields[] = {"type", "x",        "y",        "z",       "direction", "side",
                                          "colour shift sub", "colour shift add", "scale x", "scale y", "scale z"};
    for (int k = 0; !w.AtEnd() && !w.Failed(); ++k) {
      const std::string record = "record " + std::to_string(k) + " ";
      if (w.Peek() == uint32_t(kListEnd)) {
        w.Plain(4, "end");
        break;
      }
      w.Id(ids_, record + "id");
      for (const char* f : kFields) w.Plain(4, record + f);
    }
    w.Rest("after the end");
  }

  void SpriteData(const std::string& x, const std::string& y, int index) {
    Walker w(x, y, "SPRD element " + std::to_string(index), out_);
    // Kept apart because Id returns nothing, while the end test and the type lookup below need the
    // first file's value.
    const uint32_t id = WordAt(x, 0);
    w.Id(ids_, "id");
    if (id == uint32_t(kListEnd)) return w.Rest("after the end");
    w.Plain(4, "behave");
    const uint32_t stacks = w.Plain(4, "stack count");
    for (uint32_t s = 0; s < stacks && s < 4 && !w.Failed(); ++s) {
      const std::string stack = "stack " + std::to_string(s) + " ";
      const uint32_t lines = w.Plain(4, stack + "lines");
      for (uint32_t l = 0; l < lines && !w.Failed(); ++l) {
        const std::string line = stack + "line " + std::to_string(l) + " ";
        const int code = int(w.Plain(4, line + "code"));
        // For these codes the first variable holds a sprite id, which may change on saving, so it
        // goes through the pairing instead of a plain comparison.
        if (IsGoalActCode(code))
          w.Id(ids_, line + "goal");
        else
          w.Plain(4, line + "var1");
        w.Plain(4, line + "var2");
        w.Plain(4, line + "var3");
      }
    }
    const uint32_t ints = w.Plain(4, "integers");
    for (uint32_t i = 0; i < ints && !w.Failed(); ++i) w.Plain(4, "integer " + std::to_string(i));
    w.Text("name");
    const auto type = types_.find(id);
    // Without tail rules, or for an id with no record, the whole tail falls to Rest and must be
    // identical, sprite ids included.
    if (rules_.tails && type != types_.end())
      for (const TailField& f : rules_.tails(type->second)) {
        if (f.spriteId)
          w.Id(ids_, f.name);
        else
          w.Plain(f.size, f.name);
      }
    w.Rest("tail");
  }

  // The groups, read in order; the second file holds them reversed.
  static std::vector<std::vector<uint32_t>> GroupsOf(const std::string& bytes) {
    std::vector<std::vector<uint32_t>> groups;
    size_t at = 0;
    // An end mark closes each group, and one where a group would start closes the list: 5, 6, -1,
    // 7, -1, -1 gives {5, 6} and {7}.
    while (at + 4 <= bytes.size() && WordAt(bytes, at) != uint32_t(kListEnd)) {
      groups.emplace_back();
      for (; at + 4 <= bytes.size() && WordAt(bytes, at) != uint32_t(kListEnd); at += 4)
        groups.back().push_back(WordAt(bytes, at));
      at += 4;
    }
    return groups;
  }
  void Groups(const std::string& x, const std::string& y) {
    std::vector<std::vector<uint32_t>> a = GroupsOf(x), b = GroupsOf(y);
    if (x.size() != y.size() || a.size() != b.size()) {
      out_.push_back("GROU: " + std::to_string(a.size()) + " groups / " + std::to_string(b.size()));
      return;
    }
    // Only the order of the groups turns round; members keep their places within a group.
    std::reverse(b.begin(), b.end());
    for (size_t g = 0; g < a.size(); ++g) {
      if (a[g].size() != b[g].size()) {
        out_.push_back("GROU group " + std::to_string(g) + ": member counts differ");
        continue;
      }
      for (size_t m = 0; m < a[g].size(); ++m) {
        // Stricter than Walker::Id: a member without a record is always reported, even if the
        // second file has 0 there.
        const auto it = ids_.find(a[g][m]);
        if (it == ids_.end() || it->second != b[g][m])
          out_.push_back("GROU group " + std::to_string(g) + " member " + std::to_string(m) + ": " +
                         std::to_string(a[g][m]) + " / " + std::to_string(b[g][m]));
      }
    }
  }

  const ResaveRules& rules_;
  std::vector<std::string>& out_;
  std::map<uint32_t, uint32_t> ids_;
  std::map<uint32_t, int> types_;
};

}  // namespace

std::vector<std::string> ResaveDifferences(const std::string& first, const std::string& second,
                                           const ResaveRules& rules) {
  std::vector<std::string> out;
  std::vector<Element> a, b;
  std::string frameA, frameB;
  if (!Split(first, a, frameA) || !Split(second, b, frameB)) return {"a file's chunks do not fit it"};
  // Not a reason to stop: the element comparison may still name the field behind the difference.
  if (frameA != frameB) out.push_back("chunk headers, element sizes or pad bytes differ");
  if (a.size() != b.size()) {
    out.push_back(std::to_string(a.size()) + " elements / " + std::to_string(b.size()));
    return out;
  }
  // Elements are matched by position, so from the first unequal tag on there is nothing sensible
  // to compare.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].tag != b[i].tag) {
      out.push_back("element " + std::to_string(i) + ": '" + TagOf(a[i].tag) + "' / '" + TagOf(b[i].tag) + "'");
      return out;
    }
  Comparison(rules, out).Run(a, b);
  return out;
}

// Counts by position, and each byte by which one file is longer counts as one: "abc" and "axcd"
// give 1 + 1 = 2. An inserted byte can therefore make everything after it differ.
size_t DifferingBytes(const std::string& a, const std::string& b) {
  size_t n = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace maptest
