#include "engine/foundation/text_string.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/script_work.h"
#include "engine/foundation/stream.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/find.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"

EmptyTextBuffer EmptyText = {{1, 0, 1, 0}, {0}};

namespace {

int SizeClass(int n) { return n & ~15; }

// The room a text that outgrows its own buffer at n bytes is given: half as
// much again, never past the longest text.
int GrownRoom(int n) {
  const int64_t room = int64_t{n} + n / 2;
  return static_cast<int>(room < kMaxTextLength ? room : kMaxTextLength);
}

// What reading one byte of a line costs, counted as bytes of work: the line
// readers take a byte at a time, several times the cost of a byte copied.
constexpr size_t kReadLineBytesWork = 8;

// The bytes a buffer of `capacity` takes, its header included.
size_t BufferBytes(int capacity) { return sizeof(TextBufferHeader) + static_cast<size_t>(capacity); }

// A buffer of the size class of a text of length n (or of `room` bytes when
// that is more), owned once, its length set to n. While a script runs, the buffer is charged to its memory budget,
// and null when the budget refuses it or the system has none (the run
// stops). Outside runs, no memory is fatal unless `mayFail`, which gives null.
char* NewTextBuffer(int n, bool mayFail = false, int room = 0) {
  const int size = SizeClass(n > room ? n : room) + 16;
  const bool script = ScriptBudget::InRun();
  if (script && !ScriptBudget::Take(BufferBytes(size))) return nullptr;
  void* p = ::operator new(BufferBytes(size), std::nothrow);
  if (!p) {
    if (script) {
      ScriptBudget::Give(BufferBytes(size));
      ScriptBudget::RefuseRun();
      if (ErrorLog) ErrorLog->Log("!!!ERROR!!!::STRING: Not enough memory %i for a script's text; refused", size);
      return nullptr;
    }
    if (mayFail) return nullptr;
    FatalStop("!!!ERROR!!!::STRING: Not enough memory %i", size);
  }
  TextBufferHeader* header = static_cast<TextBufferHeader*>(p);
  header->owners = 1;
  header->length = n;
  header->capacity = size;
  header->charged = script ? 1 : 0;
  return reinterpret_cast<char*>(header + 1);
}

// Whether a text of n bytes may be made; a longer one is refused with a
// logged line.
bool FitsText(long long n) {
  if (n <= kMaxTextLength) return true;
  if (ErrorLog)
    ErrorLog->Log("!!!ERROR!!!::STRING: a text of %lld bytes is longer than the %i a text may hold; refused", n,
                  kMaxTextLength);
  return false;
}

// A buffer holding n bytes of the text and a zero; null when refused.
char* NewText(const char* text, int n) {
  char* p = NewTextBuffer(n);
  if (!p) return nullptr;
  std::memcpy(p, text, static_cast<size_t>(n));
  p[n] = 0;
  return p;
}

// The length of a text of at most n bytes that may hold a zero.
int BoundedLength(const char* text, int n) {
  const void* zero = std::memchr(text, 0, static_cast<size_t>(n));
  return zero ? static_cast<int>(static_cast<const char*>(zero) - text) : n;
}

bool InSet(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes a number's reading went through, charged as the reading of a
// number (script_work.h): a digit at a time, not at a copy's rate.
void ChargeNumber(const char* start, const char* end) {
  script_work::Bytes(static_cast<int64_t>(end - start), script_work::kParseStepsPer64);
}

// Decimal reading with the runtime's atoi rules, accumulated modulo 2^32.
int DecimalValue(const char* p) {
  const char* start = p;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t v = 0;
  while (IsDigit(*p)) v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  ChargeNumber(start, p);
  return static_cast<int>(negative ? 0u - v : v);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The "%i" conversion of a text that holds a number.
int AutoBaseValue(const char* p) {
  int v = 0;
  return ScanAutoBaseInt(p, &v) ? v : 0;
}

}  // namespace

bool ScanAutoBaseInt(const char*& text, int* value) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t v = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) {
    p += 2;
    for (int d; (d = HexDigit(*p)) >= 0; ++p) v = v * 16u + static_cast<uint32_t>(d);
  } else if (p[0] == '0') {
    for (; *p >= '0' && *p <= '7'; ++p) v = v * 8u + static_cast<uint32_t>(*p - '0');
  } else if (IsDigit(*p)) {
    while (IsDigit(*p)) v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  } else {
    ChargeNumber(text, p);
    return false;
  }
  ChargeNumber(text, p);
  *value = static_cast<int>(negative ? 0u - v : v);
  text = p;
  return true;
}

STRING::STRING(const char* text) : text_(EmptyStringBuffer) {
  if (!text || !*text) return;
  const size_t n = std::strlen(text);
  if (!FitsText(static_cast<long long>(n))) return;
  ScriptBudget::Work(n);
  if (char* p = NewText(text, static_cast<int>(n))) text_ = p;
}

STRING::STRING(const char* text, int n) : text_(EmptyStringBuffer) {
  if (text && n > 0) Allocate(text, n);
}

STRING::STRING(const char* a, const char* b) : text_(EmptyStringBuffer) {
  if (!a) a = "";
  if (!b) b = "";
  size_t la = std::strlen(a);
  size_t lb = std::strlen(b);
  if (!FitsText(static_cast<long long>(la + lb))) {
    if (la > 0 && la <= size_t{kMaxTextLength})
      if (char* p = NewText(a, static_cast<int>(la))) text_ = p;
    return;
  }
  char* p = NewTextBuffer(static_cast<int>(la + lb));
  if (!p) return;
  ScriptBudget::Work(la + lb);
  std::memcpy(p, a, la);
  std::memcpy(p + la, b, lb + 1);
  text_ = p;
}

void STRING::Free(char* text) {
  TextBufferHeader* header = Header(text);
  if (header->charged) ScriptBudget::Give(BufferBytes(header->capacity));
  ::operator delete(header);
}

void STRING::Allocate(const char* text, int n) {
  if (n < 0 || !FitsText(n)) n = 0;
  ScriptBudget::Work(static_cast<size_t>(n));
  char* p = NewText(text, n);
  text_ = p ? p : EmptyStringBuffer;
  if (p) SetLength(BoundedLength(text_, n));
}

bool STRING::Unshare() {
  if (text_ == EmptyStringBuffer || Header(text_)->owners == 1) return true;
  char* p = NewText(text_, Length());
  if (!p) return false;
  Release();
  text_ = p;
  return true;
}

// Assigns n bytes without a zero that may lie inside this string's own
// buffer: a new buffer is filled before the old one is given up, and a kept
// buffer is moved into. The buffer is kept when this string owns it alone and
// it is of the size class of n.
void STRING::AssignBytes(const char* text, int n) {
  if (n > kMaxTextLength) {
    FitsText(n);
    return;
  }
  if (n == 0) {
    Release();
    return;
  }
  if (!Owned() || SizeClass(n) + 16 != Header(text_)->capacity) {
    char* p = NewText(text, n);
    if (!p) return;
    Release();
    text_ = p;
    return;
  }
  std::memmove(text_, text, static_cast<size_t>(n));
  text_[n] = 0;
  SetLength(n);
}

STRING& STRING::operator=(STRING&& other) noexcept {
  if (&other != this) {
    Release();
    text_ = other.text_;
    other.text_ = EmptyStringBuffer;
  }
  return *this;
}

STRING& STRING::operator=(const char* text) {
  const int n = text ? static_cast<int>(std::strlen(text)) : 0;
  ScriptBudget::Work(static_cast<size_t>(n));
  AssignBytes(text ? text : "", n);
  return *this;
}

void STRING::Copy(const STRING& other) {
  if (&other == this) return;
  Release();
  *this = other;
}

void STRING::Fill(char c, int n) {
  if (n <= 0 || !FitsText(n)) return;
  char* p = NewTextBuffer(n);
  if (!p) return;
  ScriptBudget::Work(static_cast<size_t>(n));
  std::memset(p, c, static_cast<size_t>(n));
  p[n] = 0;
  Release();
  text_ = p;
  SetLength(c == 0 ? 0 : n);
}


char STRING::LastChar() const {
  int n = Length();
  return n ? text_[n - 1] : 0;
}

bool STRING::IsNumber() const {
  return IsDigit(text_[0]) || (text_[0] == '-' && IsDigit(text_[1]));
}

int STRING::CountChar(char c) const {
  ScriptBudget::Work(static_cast<size_t>(Length()));
  int n = 0;
  for (const char* p = text_; *p; ++p)
    if (*p == c) ++n;
  return n;
}

bool STRING::Contains(const char* other) const {
  if (!other) return true;
  ScriptBudget::Work(static_cast<size_t>(Length()));
  return std::strstr(text_, other) != nullptr;
}

bool STRING::ContainsNoCase(const STRING& other) const { return Lower().Contains(other.Lower()); }

bool STRING::ContainsChar(char c) const {
  if (c == 0) return true;
  ScriptBudget::Work(static_cast<size_t>(Length()));
  return std::strchr(text_, c) != nullptr;
}

bool STRING::StartsWith(const char* other) const {
  if (!other) return true;
  const size_t n = std::strlen(other);
  ScriptBudget::Work(n);
  return std::strncmp(text_, other, n) == 0;
}

bool STRING::operator==(const char* other) const {
  ScriptBudget::Work(static_cast<size_t>(Length()));
  return std::strcmp(text_, other ? other : "") == 0;
}

namespace {

// The first occurrence of a pattern of m bytes in a text of n, or null. The
// search is linear (each byte of the text is compared a few times at most,
// each of the pattern's read once), and charged so before it runs: a pattern
// longer than the text is not looked for at all.
const char* FindFirst(const char* text, size_t n, const char* pattern, size_t m) {
  if (m > n) return nullptr;
  script_work::Bytes(static_cast<int64_t>(n + m), script_work::kSearchStepsPer64);
  return static_cast<const char*>(memmem(text, n, pattern, m));
}

}  // namespace

STRING STRING::Left(const char* separator) const {
  if (!separator) separator = "";
  const char* p = FindFirst(text_, static_cast<size_t>(Length()), separator, std::strlen(separator));
  if (!p) return *this;
  return STRING(text_, static_cast<int>(p - text_));
}

STRING STRING::LeftOf(const STRING& separator) const {
  const char* p = FindFirst(text_, static_cast<size_t>(Length()), separator.text_, static_cast<size_t>(separator.Length()));
  if (!p) return *this;
  return STRING(text_, static_cast<int>(p - text_));
}

STRING STRING::Right(const char* separator) const {
  if (!separator) separator = "";
  const size_t m = std::strlen(separator);
  const char* p = FindFirst(text_, static_cast<size_t>(Length()), separator, m);
  if (!p) return STRING();
  return STRING(p + m);
}

STRING STRING::Right(const STRING& separator) const {
  const size_t m = static_cast<size_t>(separator.Length());
  const char* p = FindFirst(text_, static_cast<size_t>(Length()), separator.text_, m);
  if (!p) return STRING();
  return STRING(p + m);
}

namespace {

// The last occurrence, searching again one character after each hit, so that
// overlapping occurrences count ("aa" in "aaa" is last found at index 1).
// Each search reads on from the last hit: the text once, and the pattern
// again at every hit.
const char* FindLast(const char* text, int length, const char* pattern) {
  const size_t patternLength = std::strlen(pattern);
  ScriptBudget::Work(static_cast<size_t>(length) + patternLength);
  const char* last = std::strstr(text, pattern);
  if (!last) return nullptr;
  while (*last) {
    const char* p = std::strstr(last + 1, pattern);
    if (!p) break;
    ScriptBudget::Work(patternLength);
    last = p;
  }
  return last;
}

}  // namespace

STRING STRING::LeftLast(const char* separator) const {
  const char* p = FindLast(text_, Length(), separator ? separator : "");
  if (!p) return *this;
  return STRING(text_, static_cast<int>(p - text_));
}

STRING STRING::RightLast(const char* separator) const {
  if (!separator) separator = "";
  const char* p = FindLast(text_, Length(), separator);
  if (!p) return STRING();
  return STRING(p + std::strlen(separator));
}

STRING STRING::SpanExcluding(const char* set) const {
  ScriptBudget::Work(static_cast<size_t>(Length()));
  return STRING(text_, static_cast<int>(std::strcspn(text_, set ? set : "")));
}

STRING STRING::Mid(int from, int to) const {
  int n = Length();
  if (from < 0) from = 0;
  if (to >= n) to = n - 1;
  if (to < from) return STRING();
  return STRING(text_ + from, to - from + 1);
}

STRING STRING::Lower() const {
  STRING s(text_, Length());
  for (char* p = s.text_; *p; ++p) *p = static_cast<char>(plat::Cp1251ToLower(static_cast<unsigned char>(*p)));
  return s;
}

STRING STRING::Upper() const {
  STRING s(text_, Length());
  for (char* p = s.text_; *p; ++p) *p = static_cast<char>(plat::Cp1251ToUpper(static_cast<unsigned char>(*p)));
  return s;
}

STRING STRING::IncrementNumber(int n) const {
  int len = Length();
  if (len == 0) return STRING();
  if (n == 0) return *this;
  // The run of digits ends before the last character (the last one normally
  // belongs to an extension).
  int end = len - 2;
  while (end >= 0 && !IsDigit(text_[end])) --end;
  if (end < 0) return STRING();
  int start = end;
  while (start > 0 && IsDigit(text_[start - 1])) --start;
  if (start > 0 && text_[start - 1] == '-') --start;
  int width = end - start + 1;
  uint32_t value = static_cast<uint32_t>(DecimalValue(text_ + start)) + static_cast<uint32_t>(n);
  // The number is written zero-padded to the run's width and cut to it. A
  // run wider than the 127 characters of the number buffer keeps its leading
  // characters; only its last 127 are rewritten.
  char buffer[128];
  int w = width < 127 ? width : 127;
  std::snprintf(buffer, sizeof buffer, "%0*i", w, static_cast<int>(value));
  STRING result(text_, len);
  if (result.Length() != len) return result;  // refused, or cut at a zero
  std::memcpy(result.text_ + start + (width - w), buffer, static_cast<size_t>(w));
  return result;
}

STRING& STRING::operator+=(const char* text) { return text ? Append(text, std::strlen(text)) : *this; }

STRING& STRING::Append(const char* text, size_t length) {
  if (length == 0 || !FitsText(static_cast<long long>(Length()) + static_cast<long long>(length))) return *this;
  int m = static_cast<int>(length);
  int n = Length();
  if (!Owned() || n + m >= Header(text_)->capacity) {
    // The whole text is copied into a new buffer. A text that grows its own
    // buffer gets room for half as much again, so that a text built by
    // appends is copied a bounded number of times per byte; a shared one is
    // copied as it is (the join of two texts).
    const int room = Owned() ? GrownRoom(n + m) : 0;
    char* p = NewTextBuffer(n + m, false, room);
    if (!p) return *this;
    ScriptBudget::Work(static_cast<size_t>(n + m));
    std::memcpy(p, text_, static_cast<size_t>(n));
    std::memcpy(p + n, text, static_cast<size_t>(m));
    p[n + m] = 0;
    Release();
    text_ = p;
    return *this;
  }
  // Only the appended bytes are copied. The appended text may be part of
  // this string; memmove copies it whole before its terminator at n is
  // overwritten.
  ScriptBudget::Work(static_cast<size_t>(m));
  std::memmove(text_ + n, text, static_cast<size_t>(m));
  text_[n + m] = 0;
  SetLength(n + m);
  return *this;
}

void STRING::TrimRight(const char* set) {
  if (!set) return;
  int n = Length();
  while (n > 0 && InSet(text_[n - 1], set)) --n;
  ScriptBudget::Work(static_cast<size_t>(Length()));
  if (n == Length() || !Unshare()) return;
  text_[n] = 0;
  SetLength(n);
}

void STRING::TrimLeft(const char* set) {
  if (!set) return;
  int k = 0;
  while (InSet(text_[k], set)) ++k;
  ScriptBudget::Work(static_cast<size_t>(Length()));
  if (k == 0 || !Unshare()) return;
  const int n = Length() - k;
  std::memmove(text_, text_ + k, static_cast<size_t>(n) + 1);
  SetLength(n);
}

bool STRING::Replace(const char* pattern, const char* replacement) {
  // Copies, so that a pattern or replacement taken from this string's own
  // buffer stays valid while the buffer changes.
  std::string p(pattern ? pattern : "");
  std::string r(replacement ? replacement : "");
  ScriptBudget::Work(p.size() + r.size());
  // The search is charged as a search: the text and the pattern compared,
  // not copied.
  const char* found = FindFirst(text_, static_cast<size_t>(Length()), p.data(), p.size());
  if (!found) return false;
  // The text is copied (or moved within its buffer) around the replacement.
  ScriptBudget::Work(static_cast<size_t>(Length()));
  size_t lp = p.size();
  size_t lr = r.size();
  size_t before = static_cast<size_t>(found - text_);
  size_t rest = std::strlen(found + lp);
  if (lp >= lr) {
    if (lp == 0) return true;  // "" replaced by "": nothing changes
    if (!Unshare()) return false;
    char* at = text_ + before;
    std::memcpy(at, r.data(), lr);
    std::memmove(at + lr, at + lp, rest + 1);
    SetLength(static_cast<int>(before + lr + rest));
    return true;
  }
  const char* at = found;
  if (!FitsText(static_cast<long long>(before + lr + rest))) return false;
  int newLength = static_cast<int>(before + lr + rest);
  char* q = NewTextBuffer(newLength);
  if (!q) return false;
  std::memcpy(q, text_, before);
  std::memcpy(q + before, r.data(), lr);
  std::memcpy(q + before + lr, at + lp, rest + 1);
  Release();
  text_ = q;
  return true;
}

int STRING::ToInt() const {
  if (text_[0] && text_[1] == 'x') return AutoBaseValue(text_);
  return DecimalValue(text_);
}

float STRING::ToFloat() const {
  ScriptBudget::Work(static_cast<size_t>(Length()));
  char* end = nullptr;
  float f = std::strtof(text_, &end);
  return end == text_ ? 0.0f : f;
}

int STRING::ToWide(char16_t* buffer, int capacity) const {
  int n = Length() + 1;
  if (!buffer || capacity < n) return 0;
  for (int i = 0; i < n; ++i) buffer[i] = plat::Cp1251ToUnicode(static_cast<unsigned char>(text_[i]));
  return n;
}

int STRING::CopyTo(char* buffer) const {
  int n = Length() + 1;
  std::memcpy(buffer, text_, static_cast<size_t>(n));
  return n;
}

void STRING::Write(STREAM& stream) const { stream.Write(text_, Length() + 1); }

void STRING::WriteToFile(FILE* file) const {
  if (file) std::fwrite(text_, 1, static_cast<size_t>(Length()) + 1, file);
}

// A line longer than the longest text ends there; the rest of it is read as
// the next line.
void STRING::ReadLine(FILE* file) {
  std::string line;
  size_t read = 0;
  if (file) {
    while (line.size() < size_t{kMaxTextLength}) {
      int c = std::fgetc(file);
      ++read;
      if (c == EOF || c == '\n' || c == 0) break;
      if (c == '\r') continue;
      line += static_cast<char>(c);
    }
  }
  // A byte at a time: several times the cost of a copy.
  ScriptBudget::Work(read * kReadLineBytesWork);
  AssignBytes(line.data(), static_cast<int>(line.size()));
}

void STRING::ReadLine(STREAM& stream) {
  std::string line;
  size_t read = 0;
  while (line.size() < size_t{kMaxTextLength}) {
    char c = 0;
    ++read;
    if (stream.Read(&c, 1) != 0) break;
    if (c == '\n' || c == 0) break;
    if (c == '\r') continue;
    line += c;
  }
  ScriptBudget::Work(read * kReadLineBytesWork);
  AssignBytes(line.data(), static_cast<int>(line.size()));
}

void STRING::SetAt(int index, char c) {
  // A text changed in place costs what a copy of it would: it may be one.
  ScriptBudget::Work(static_cast<size_t>(Length()));
  if (index < 0 || index >= Length() || !Unshare()) return;
  text_[index] = c;
  if (c == 0) SetLength(index);
}

void STRING::SaveScrambled(STREAM& stream) const {
  STRING copy(text_, Length());
  if (copy.Length() != Length()) return;  // refused
  for (int i = copy.Length() - 1; i >= 0; --i) copy.text_[i] = static_cast<char>(copy.text_[i] ^ kScrambleMask);
  stream.Write(copy.text_, Length() + 1);
}

void STRING::LoadScrambled(STREAM& stream) {
  ReadLine(stream);
  // The line just read is this string's alone (unless it was refused: then
  // the text is dropped). A scrambled 0x15 gives a zero, which ends the text.
  if (!Owned()) {
    Release();
    return;
  }
  for (char* p = text_; *p; ++p) *p = static_cast<char>(*p ^ kScrambleMask);
  if (text_ != EmptyStringBuffer) SetLength(static_cast<int>(std::strlen(text_)));
}

// The file is one of the data tree (a text a map or a script names): only a
// regular file there is read, with its size from the open file, never a
// device, a FIFO or a file a link leads outside to.
int STRING::LoadFile(const char* name) {
  std::string bytes;
  if (!name || !*name || !plat::ReadDataFile(name, bytes, kMaxTextLength)) {
    Release();
    return 0;
  }
  const int length = static_cast<int>(bytes.size());
  char* p = NewTextBuffer(length, true);
  Release();
  if (!p) return 0;
  ScriptBudget::Work(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  p[length] = 0;
  text_ = p;
  SetLength(BoundedLength(p, length));
  return length;
}

// Written to a temporary file that replaces the old one only when complete,
// so a failed save keeps the old file.
int STRING::SaveFile(const char* name) const {
  if (!name || !*name) return 0;
  int n = Length();
  if (!plat::WriteFileAtomic(name, std::string_view(text_, static_cast<size_t>(n)))) return 0;
  return n;
}

int STRING::ToClipboard(HWND /*window*/) const {
  plat::ClipboardClear();
  if (IsEmpty()) return 0;
  return plat::ClipboardSetText(std::string_view(text_, static_cast<size_t>(Length()))) ? 0 : 1;
}

int STRING::FromClipboard(HWND /*window*/) {
  std::string bytes;
  if (!plat::ClipboardGetText(bytes) || !FitsText(static_cast<long long>(bytes.size()))) return 1;
  Release();
  if (!bytes.empty()) Allocate(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

STRING STRING::ToBase64(int shift) const {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int length = Length();
  if (length == 0) return STRING();
  ScriptBudget::Work(static_cast<size_t>(length) * 2);
  std::string out;
  out.reserve(static_cast<size_t>((length + 2) / 3 * 4));
  for (int start = 0; start < length; start += 57) {
    unsigned char chunk[57] = {};
    int n = length - start < 57 ? length - start : 57;
    // The shift (a script's number) turns each byte round modulo 256.
    for (int i = 0; i < n; ++i)
      chunk[i] = static_cast<unsigned char>(static_cast<unsigned char>(text_[start + i]) + unsigned(shift));
    for (int g = 0; g < n; g += 3) {
      // The work area is zeroed past the chunk, which fills a short last group.
      uint32_t v = (uint32_t{chunk[g]} << 16) | (uint32_t{chunk[g + 1]} << 8) | uint32_t{chunk[g + 2]};
      out += kAlphabet[(v >> 18) & 63];
      out += kAlphabet[(v >> 12) & 63];
      out += kAlphabet[(v >> 6) & 63];
      out += kAlphabet[v & 63];
    }
  }
  int fill = (3 - length % 3) % 3;
  for (int i = 0; i < fill; ++i) out[out.size() - 1 - static_cast<size_t>(i)] = '=';
  return STRING(out.data(), static_cast<int>(out.size()));
}

STRING operator+(const STRING& a, const STRING& b) { return STRING(a.c_str(), b.c_str()); }
STRING operator+(const STRING& a, const char* b) { return STRING(a.c_str(), b); }
STRING operator+(const char* a, const STRING& b) { return STRING(a, b.c_str()); }

STRING Format(const char* format, ...) {
  if (!format) return STRING();
  char buffer[4096] = {};
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The program's own short texts (messages, names): not a script's work,
  // and the same whichever way the machine runs. A long text read into the
  // format is charged whole, at what formatting it takes.
  if (n >= int(sizeof buffer)) script_work::Bytes(n, script_work::kFormatStepsPer64);
  STRING result;
  result.AssignBytes(buffer, static_cast<int>(std::strlen(buffer)));
  return result;
}

STRING IntToString(int value) {
  // As "%d" writes it, without the formatting's scan of a format.
  char buffer[16];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *end.ptr = 0;
  return STRING(buffer);
}

STRING GetTimeString() {
  plat::LocalDateTime t = plat::GetLocalDateTime();
  return Format("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

STRING GetDateString() {
  plat::LocalDateTime t = plat::GetLocalDateTime();
  return Format("%04d-%02d-%02d", t.year, t.month, t.day);
}

namespace {

// "yyyy-MM-dd hh:mm:ss" with a 12-hour clock and no marker.
STRING FileTimeText(FILETIME ft) {
  plat::LocalDateTime t = plat::FileTimeToLocal(ft);
  int hour = t.hour % 12;
  if (hour == 0) hour = 12;
  return Format("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, hour, t.minute, t.second);
}

}  // namespace

STRING GetFileTimesText(const STRING& name) {
  FILETIME creation, access, write;
  if (!FileExists(name) || !plat::GetFileTimes(name.c_str(), &creation, &access, &write)) return STRING();
  return "Cr-" + FileTimeText(creation) + " La-" + FileTimeText(access) + " Lw-" + FileTimeText(write);
}

STRING TempFileName(const STRING& folder, const STRING& prefix) {
  std::string name = plat::CreateTempFile(folder.c_str(), prefix.c_str());
  return STRING(name.c_str());
}

STRING ReadLine(FILE* file) {
  char buffer[1024];
  if (!file || !std::fgets(buffer, sizeof buffer, file)) return STRING();
  // Text read from a CR LF file ends in a line feed alone, as text-mode
  // reading gives it.
  size_t n = std::strlen(buffer);
  if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
    buffer[n - 2] = '\n';
    buffer[n - 1] = 0;
  }
  return STRING(buffer);
}
