// STRING: the engine's one text type. A value type holding one pointer to a
// zero-terminated text of code page 1251 bytes. The text lies in a buffer
// that every copy of the string shares: copying, passing and returning a
// string, and reading it, never copy the text. A string that is about to
// change while another one shares its buffer first takes a buffer of its own
// (copy on write), so a change is never seen through another string. Buffers
// are counted without locks: a string is never handed to another thread.
//
// In front of the text, the buffer's header keeps its owners, the length of
// the text (up to its first zero) and the buffer's capacity. Every empty
// string made without a buffer shares the one static EmptyStringBuffer; a
// non-empty text of length n is given a buffer of (n & ~15) + 16 bytes, so
// that reassigning or appending texts of a similar length reuses the buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/foundation/script_budget.h"
#include "platform/base/wintypes.h"

class STREAM;

// What lies in front of the text of every string buffer.
struct TextBufferHeader {
  int32_t owners;    // strings that share the buffer
  int32_t length;    // characters before the text's first zero
  int32_t capacity;  // bytes for the text, its terminating zero included
  int32_t charged;   // 1: made while a script ran, counted in its memory budget
};

// The buffer of every empty string that has none of its own; never written,
// never freed, and never counted.
struct EmptyTextBuffer {
  TextBufferHeader header;
  char text[1];
};
extern EmptyTextBuffer EmptyText;
// Its zero byte, which an empty string points to.
inline constexpr char (&EmptyStringBuffer)[1] = EmptyText.text;

// The longest text a STRING holds, 16 MiB: far more than any text of the data
// or the editor. An operation whose result would be longer (a script that
// doubles a text again and again, a file or a line too long) is refused with
// a logged line: the text stays as it was (a joined text keeps its first
// part, a text read or made from bytes stays empty), and the program goes on.
constexpr int kMaxTextLength = 16 << 20;

// While a script runs, the texts it makes are its own: their buffers count
// against its memory budget until they are freed, and the bytes an operation
// makes, copies, compares, searches or changes count as work against the
// run's steps (ScriptBudget). An append copies what it adds into a buffer
// that has room and no other owner (only those bytes count), and otherwise
// copies the whole text into a new buffer (all of it counts); a text that
// outgrows its own buffer gets room for half as much again, so that building
// a text of n bytes by appends costs in proportion to n. A buffer the budget
// refuses, or the system has no memory for, is a refusal as well: the operation leaves the text as it was (or
// empty, for a text being made) and the run stops. Outside script runs a
// failed allocation ends the program, as for every container of the engine.

class STRING {
 public:
  STRING() : text_(EmptyStringBuffer) {}
  STRING(const char* text);  // NOLINT: converts implicitly, as texts are passed everywhere
  // Shares the other string's buffer.
  STRING(const STRING& other) : text_(other.text_) { Retain(); }
  STRING(STRING&& other) noexcept : text_(other.text_) { other.text_ = EmptyStringBuffer; }
  // The first n bytes of the text (zeros included) and a terminating zero.
  STRING(const char* text, int n);
  // The concatenation of two texts; always owns a buffer, even when empty.
  STRING(const char* a, const char* b);
  ~STRING() { Release(text_); }

  // Replaces the text by a new buffer of the size class of n holding n bytes
  // of the text and a zero. The old buffer is not given up (constructors use
  // it).
  void Allocate(const char* text, int n);

  // Shares the other string's buffer.
  STRING& operator=(const STRING& other) {
    if (other.text_ != text_) {
      char* old = text_;
      text_ = other.text_;
      Retain();
      Release(old);
    }
    return *this;
  }
  STRING& operator=(STRING&& other) noexcept;
  STRING& operator=(const char* text);
  // Gives up the old buffer first, then shares the other string's.
  void Copy(const STRING& other);
  // n copies of c; n = 0 leaves the string unchanged.
  void Fill(char c, int n);

  // Access and tests. The pointer to the text stays valid, and the text
  // unchanged, while this string is neither changed nor destroyed.
  operator const char*() const { return text_; }  // NOLINT: read as a C text everywhere
  const char* c_str() const { return text_; }
  int Length() const { return Header(text_)->length; }
  bool IsEmpty() const { return text_[0] == 0; }
  // Whether another string shares this one's buffer (a change then copies it).
  bool Shared() const { return text_ != EmptyStringBuffer && Header(text_)->owners > 1; }
  char FirstChar() const { return text_[0]; }
  char LastChar() const;
  char operator[](int index) const { return text_[index]; }
  char GetAt(int index) const { return text_[index]; }
  bool IsNumber() const;
  int CountChar(char c) const;
  bool Contains(const char* other) const;
  bool Contains(const STRING& other) const { return Contains(other.text_); }
  bool ContainsNoCase(const STRING& other) const;
  bool ContainsChar(char c) const;
  bool StartsWith(const char* other) const;
  bool operator==(const char* other) const;
  bool operator==(const STRING& other) const {
    if (text_ == other.text_) return true;
    if (Length() != other.Length()) return false;
    ScriptBudget::Work(static_cast<size_t>(Length()));
    return std::memcmp(text_, other.text_, static_cast<size_t>(Length())) == 0;
  }
  bool operator!=(const char* other) const { return !(*this == other); }
  bool operator!=(const STRING& other) const { return !(*this == other); }

  // Parts and copies.
  STRING Left(const char* separator) const;
  STRING LeftOf(const STRING& separator) const;
  STRING Right(const char* separator) const;
  STRING Right(const STRING& separator) const;
  STRING LeftLast(const char* separator) const;
  STRING LeftLastOf(const STRING& separator) const { return LeftLast(separator.text_); }
  STRING RightLast(const char* separator) const;
  STRING SpanExcluding(const char* set) const;
  // Characters from index `from` to index `to`, both included.
  STRING Mid(int from, int to) const;
  STRING Lower() const;
  STRING Upper() const;
  // The next name of a numbered series: tex_001.png + 1 gives tex_002.png.
  STRING IncrementNumber(int n) const;

  // Editing in place.
  STRING& operator+=(const char* text);
  // A text's length is known: it is not counted again.
  STRING& operator+=(const STRING& other) { return Append(other.text_, static_cast<size_t>(other.Length())); }
  void TrimRight(const char* set);
  void TrimLeft(const char* set);
  // Replaces the first occurrence; false when the pattern does not occur.
  bool Replace(const char* pattern, const char* replacement);
  bool ReplaceString(const STRING& pattern, const STRING& replacement) {
    return Replace(pattern.text_, replacement.text_);
  }
  // Replaces the character at index; a zero ends the text there. An index
  // outside the text changes nothing.
  void SetAt(int index, char c);

  // Conversion and output.
  int ToInt() const;
  float ToFloat() const;
  // Into 16-bit wide characters through code page 1251, terminator included;
  // the number of characters written, 0 when the buffer is too small.
  int ToWide(char16_t* buffer, int capacity) const;
  int CopyTo(char* buffer) const;
  void Write(STREAM& stream) const;
  void WriteToFile(FILE* file) const;
  void ReadLine(FILE* file);
  void ReadLine(STREAM& stream);
  void LoadScrambled(STREAM& stream);
  void SaveScrambled(STREAM& stream) const;
  int LoadFile(const char* name);
  int SaveFile(const char* name) const;
  int ToClipboard(HWND window) const;
  int FromClipboard(HWND window);
  STRING ToBase64(int shift) const;

 private:
  static TextBufferHeader* Header(char* text) { return reinterpret_cast<TextBufferHeader*>(text) - 1; }
  static const TextBufferHeader* Header(const char* text) {
    return reinterpret_cast<const TextBufferHeader*>(text) - 1;
  }
  void Retain() {
    if (text_ != EmptyStringBuffer) ++Header(text_)->owners;
  }
  // Gives up a buffer; the last owner frees it.
  static void Release(char* text) {
    if (text != EmptyStringBuffer && --Header(text)->owners == 0) Free(text);
  }
  void Release() {
    Release(text_);
    text_ = EmptyStringBuffer;
  }
  static void Free(char* text);
  // Whether this string is the only owner of a buffer of its own, which it
  // may then write.
  bool Owned() const { return text_ != EmptyStringBuffer && Header(text_)->owners == 1; }
  // Gives the string a buffer of its own before it writes its text; false
  // (the text shared as it was) when no buffer could be had.
  bool Unshare();
  void SetLength(int n) { Header(text_)->length = n; }
  // Appends the `length` bytes at `text` (which may lie in this text).
  STRING& Append(const char* text, size_t length);
  void AssignBytes(const char* text, int n);
  friend STRING Format(const char* format, ...);

  char* text_;
};

STRING operator+(const STRING& a, const STRING& b);
STRING operator+(const STRING& a, const char* b);
STRING operator+(const char* a, const STRING& b);

// printf-style formatting into a text of at most 4095 characters (longer
// results are cut).
STRING Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
STRING IntToString(int value);
// Reads one number as the C runtime's "%i" conversion does (blanks first, a
// sign, then hexadecimal after 0x, octal after a leading 0, else decimal; the
// value wraps modulo 2^32) and moves the text past it, in time proportional
// to the number's own length. False, the text kept, when no number stands
// there.
bool ScanAutoBaseInt(const char*& text, int* value);
STRING GetTimeString();  // local time, "%H:%M:%S"
STRING GetDateString();  // local date, "%Y-%m-%d"
// "Cr-<date> <time> La-<date> <time> Lw-<date> <time>"; empty when the file
// cannot be opened.
STRING GetFileTimesText(const STRING& name);
// Creates a new empty file with a fresh name in the folder (the system's
// temporary folder when empty) and returns its name; empty on failure.
STRING TempFileName(const STRING& folder, const STRING& prefix);
// One line of at most 1023 characters with its line end; empty at the end.
STRING ReadLine(FILE* file);

// The byte combined with every character of a scrambled text. No printable
// character, tab, line feed or carriage return turns into a zero, a line feed
// or a carriage return with it (only the control bytes 0x15, 0x1F and 0x18 do).
constexpr unsigned char kScrambleMask = 0x15;
