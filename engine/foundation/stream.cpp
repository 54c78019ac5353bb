/*
 * Moves typed fields as little-endian bytes over a stream's two raw calls, Read and Write, whose
 * result is the count of bytes not moved, so that 0 means success. Signed and float fields go
 * through the unsigned field of their width, which leaves the byte order to one pair of templates.
 * The rest is the working part of three streams: a memory buffer that grows and is then handed on
 * in one write, a file, and hex text read from a moving position.
 */
#include "engine/foundation/stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <type_traits>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "platform/base/memory.h"

namespace {

template <typename U>
bool ReadLittle(STREAM& s, U& v) {
  unsigned char b[sizeof(U)];
  // A short read leaves v as it was, but the bytes that did arrive may be gone from the stream.
  if (s.Read(b, static_cast<int>(sizeof b)) != 0) return false;
  U r = 0;
  // The lowest byte comes first, whatever the machine's own order: 34 12 gives 0x34 | 0x12 << 8 =
  // 0x1234.
  for (size_t i = 0; i < sizeof b; ++i) r = static_cast<U>(r | (static_cast<U>(b[i]) << (8 * i)));
  v = r;
  return true;
}

template <typename U>
bool WriteLittle(STREAM& s, U v) {
  unsigned char b[sizeof(U)];
  for (size_t i = 0; i < sizeof b; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  return s.Write(b, static_cast<int>(sizeof b)) == 0;
}

}  // namespace

bool STREAM::ReadUInt8(uint8_t& v) { return ReadLittle(*this, v); }
bool STREAM::ReadUInt16(uint16_t& v) { return ReadLittle(*this, v); }
bool STREAM::ReadUInt32(uint32_t& v) { return ReadLittle(*this, v); }

namespace {

// A signed field is read as its unsigned form of the same width.
template <typename S>
bool ReadSigned(STREAM& s, S& v) {
  std::make_unsigned_t<S> u;
  if (!ReadLittle(s, u)) return false;
  v = static_cast<S>(u);
  return true;
}

}  // namespace

bool STREAM::ReadInt8(int8_t& v) { return ReadSigned(*this, v); }
bool STREAM::ReadInt16(int16_t& v) { return ReadSigned(*this, v); }
bool STREAM::ReadInt32(int32_t& v) { return ReadSigned(*this, v); }

bool STREAM::ReadFloat(float& v) {
  uint32_t u;
  if (!ReadUInt32(u)) return false;
  // The bit pattern is copied, not the value converted: 0x3F800000 becomes 1.0f.
  std::memcpy(&v, &u, sizeof v);
  return true;
}

bool STREAM::WriteUInt8(uint8_t v) { return WriteLittle(*this, v); }
bool STREAM::WriteUInt16(uint16_t v) { return WriteLittle(*this, v); }
bool STREAM::WriteUInt32(uint32_t v) { return WriteLittle(*this, v); }
bool STREAM::WriteInt8(int8_t v) { return WriteUInt8(static_cast<uint8_t>(v)); }
bool STREAM::WriteInt16(int16_t v) { return WriteUInt16(static_cast<uint16_t>(v)); }
bool STREAM::WriteInt32(int32_t v) { return WriteUInt32(static_cast<uint32_t>(v)); }

bool STREAM::WriteFloat(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return WriteUInt32(u);
}

// Doubles the room until n more bytes fit: 250 bytes held and 300 to come need 550, so 256 goes to
// 512, then 1024.
void FIELD_BUFFER::Grow(int n) {
  int capacity = capacity_;
  while (capacity < size_ + n) {
    // Tested before doubling, so that capacity cannot overflow an int.
    if (capacity > INT_MAX / 2) FatalStop("!!!ERROR!!! FIELD_BUFFER: %i bytes are too many", size_ + n);
    capacity *= 2;
  }
  // The hook must run while the old bytes are still in place, since Release below may free them.
  if (beforeMove_) beforeMove_(moveContext_);
  const bool large = capacity >= kLargeRoom;
  if (large) capacity = int(std::min(plat::LargeBlockRoom(size_t(capacity)), size_t(INT_MAX)));
  auto* grown = static_cast<unsigned char*>(large ? plat::AllocateLargeBlock(size_t(capacity))
                                                  : std::malloc(size_t(capacity)));
  if (!grown) FatalStop("!!!ERROR!!! FIELD_BUFFER: not enough memory for %i bytes", capacity);
  std::memcpy(grown, data_, size_t(size_));
  // Only after the copy, as data_ may point into heap_. From here until data_ is set again it must
  // not be read.
  Release();
  heap_ = grown;
  heapBytes_ = size_t(capacity);
  data_ = grown;
  capacity_ = capacity;
}

void FIELD_BUFFER::Release() {
  if (!heap_) return;
  // The recorded size tells which allocator the block came from, so heapBytes_ must stay the size
  // it was allocated with.
  if (heapBytes_ >= size_t(kLargeRoom)) {
    plat::FreeLargeBlock(heap_, heapBytes_);
  } else {
    std::free(heap_);
  }
  heap_ = nullptr;
  heapBytes_ = 0;
}

bool FIELD_BUFFER::WriteTo(STREAM& stream) {
  // An empty buffer succeeds without a call to the stream. After a failed write the bytes are
  // dropped too.
  const bool ok = size_ == 0 || stream.Write(data_, size_) == 0;
  size_ = 0;
  return ok;
}

FSTREAM::FSTREAM(const char* name, const char* mode) : file_(FOpen(STRING(name), mode)) {}
FSTREAM::FSTREAM(const STRING& name, const char* mode) : file_(FOpen(name, mode)) {}
FSTREAM::FSTREAM(const STRING& name, const STRING& mode) : file_(FOpen(name, mode.c_str())) {}

FSTREAM::~FSTREAM() {
  if (file_) std::fclose(file_);
}

// A stream whose file did not open moves nothing and is at its end.
int FSTREAM::Read(void* buffer, int length) {
  if (length <= 0) return 0;
  if (!file_) return length;
  // Ten bytes asked for with four left in the file gives 6.
  return length - static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file_));
}

int FSTREAM::Write(const void* buffer, int length) {
  if (length <= 0) return 0;
  if (!file_) return length;
  return length - static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(length), file_));
}

int FSTREAM::Tell() { return file_ ? static_cast<int>(std::ftell(file_)) : 0; }

int FSTREAM::Length() {
  struct stat st;
  if (!file_ || fstat(fileno(file_), &st) != 0) return 0;
  return st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size);
}

bool FSTREAM::Eof() { return !file_ || std::feof(file_) != 0; }

int64_t FSTREAM::Remaining() {
  if (!file_) return 0;
  long at = std::ftell(file_);
  // A file without a position, such as a pipe, gives -1: the stream cannot tell.
  if (at < 0) return -1;
  int64_t left = static_cast<int64_t>(Length()) - at;
  return left < 0 ? 0 : left;
}

void STRING_STREAM::Clear() {
  text_.clear();
  position_ = 0;
}

int STRING_STREAM::Write(const void* buffer, int length) {
  static const char kDigits[] = "0123456789ABCDEF";
  const unsigned char* p = static_cast<const unsigned char*>(buffer);
  for (int i = 0; i < length; ++i) {
    text_ += kDigits[p[i] >> 4];
    text_ += kDigits[p[i] & 15];
    text_ += ' ';
  }
  return 0;
}

int STRING_STREAM::Read(void* buffer, int length) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int i = 0;
  while (i < length && position_ < text_.size()) {
    // The "%x" conversion: leading white space skipped, hex digits up to the
    // first other character; the low 8 bits are the byte.
    size_t at = position_;
    while (at < text_.size() && std::isspace(static_cast<unsigned char>(text_[at]))) ++at;
    uint32_t v = 0;
    for (; at < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at])); ++at) {
      char c = text_[at];
      // Setting bit 0x20 folds upper case to lower, so "4F" gives 4 * 16 + 15 = 79.
      v = v * 16u + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    out[i++] = static_cast<unsigned char>(v);
    // The step is fixed at the three characters Write puts out per byte, however many digits were
    // read.
    position_ += 3;
  }
  return length - i;
}

int64_t STRING_STREAM::Remaining() {
  if (position_ >= text_.size()) return 0;
  // Rounded up, so that a last byte without its blank counts: 5 characters left give (5 + 2) / 3 =
  // 2.
  return static_cast<int64_t>((text_.size() - position_ + 2) / 3);
}
