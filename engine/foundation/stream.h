// Byte streams: the interface through which objects save and restore
// themselves, a stream over a file, and a stream over hex text in memory (the
// editor's copy buffer for sprites).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/text_string.h"

class FIELD_BUFFER;

class STREAM {
 public:
  virtual ~STREAM() = default;
  // Both return the number of bytes NOT moved: 0 when all were.
  virtual int Read(void* buffer, int length) = 0;
  virtual int Write(const void* buffer, int length) = 0;
  // Bytes left to read, or -1 when the stream cannot tell. Loaders check a
  // count read from a stream against it before they allocate.
  virtual int64_t Remaining() { return -1; }
  // The stream as a field buffer, when it is one: a writer of many fields
  // then puts them straight into it (see FIELD_BUFFER).
  virtual FIELD_BUFFER* AsFieldBuffer() { return nullptr; }

  // Fixed-width little-endian fields; true when the whole field moved.
  bool ReadInt8(int8_t& v);
  bool ReadUInt8(uint8_t& v);
  bool ReadInt16(int16_t& v);
  bool ReadUInt16(uint16_t& v);
  bool ReadInt32(int32_t& v);
  bool ReadUInt32(uint32_t& v);
  bool ReadFloat(float& v);
  bool WriteInt8(int8_t v);
  bool WriteUInt8(uint8_t v);
  bool WriteInt16(int16_t v);
  bool WriteUInt16(uint16_t v);
  bool WriteInt32(int32_t v);
  bool WriteUInt32(uint32_t v);
  bool WriteFloat(float v);
};

// Stores v at `at` as a little-endian 32-bit word (one store on a
// little-endian machine).
inline void StoreLittle32(unsigned char* at, uint32_t v) {
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(at, &v, 4);
}

// Stores v at `at` as StoreLittle32 does and moves `at` past it: for a
// record whose words are stored one after the other where they go.
inline void PutLittle32(unsigned char*& at, uint32_t v) {
  StoreLittle32(at, v);
  at += 4;
}

// Fields gathered in memory and handed on in one write: an object that saves
// many small fields costs its stream one call instead of one per field. The
// first kInline bytes need no allocation. Put32 and PutFloat append a field
// without a call through the stream. Writes only.
//   FIELD_BUFFER fields;
//   fields.Put32(a); fields.PutFloat(b); list.Save(&fields);
//   fields.WriteTo(stream);
class FIELD_BUFFER final : public STREAM {
 public:
  static constexpr int kInline = 256;
  FIELD_BUFFER() = default;
  ~FIELD_BUFFER() override { Release(); }
  FIELD_BUFFER(const FIELD_BUFFER&) = delete;
  FIELD_BUFFER& operator=(const FIELD_BUFFER&) = delete;

  int Read(void*, int length) override { return length; }
  FIELD_BUFFER* AsFieldBuffer() override { return this; }
  int Write(const void* buffer, int length) override {
    if (length > 0) std::memcpy(Extend(length), buffer, size_t(length));
    return 0;
  }
  // A little-endian 32-bit field, as STREAM::WriteUInt32 stores it.
  void Put32(uint32_t v) { StoreLittle32(Extend(4), v); }
  void PutFloat(float f) { Put32(std::bit_cast<uint32_t>(f)); }
  // Room for n more bytes at the end, which the caller fills.
  unsigned char* Extend(int n) {
    if (size_ + n > capacity_) Grow(n);
    unsigned char* at = data_ + size_;
    size_ += n;
    return at;
  }
  // Room for this many bytes in all, made now.
  void Reserve(int n) {
    if (n > capacity_) Grow(n - size_);
  }
  // Overwrites a 32-bit field written before, at a byte offset.
  void Patch32(int at, uint32_t v) { StoreLittle32(data_ + at, v); }
  int Size() const { return size_; }
  const unsigned char* Data() const { return data_; }
  // Empties the buffer; its room stays for what comes next.
  void Clear() { size_ = 0; }
  // Drops what follows the first `size` bytes.
  void CutTo(int size) {
    if (size >= 0 && size < size_) size_ = size;
  }
  // Hands everything written to the stream and empties the buffer; true when
  // the stream took all of it.
  bool WriteTo(STREAM& stream);
  // Runs the hook before the bytes move to a larger room, so that whoever
  // still reads bytes handed out earlier (a background writer) is done first.
  void SetBeforeMove(void (*hook)(void* context), void* context) {
    beforeMove_ = hook;
    moveContext_ = context;
  }

 private:
  void Grow(int n);
  void Release();

  // Rooms of this size and more are large blocks of the system (a save's
  // buffers), smaller ones come from the allocator.
  static constexpr int kLargeRoom = 1 << 20;

  unsigned char inline_[kInline];
  unsigned char* heap_ = nullptr;
  size_t heapBytes_ = 0;
  unsigned char* data_ = inline_;
  int size_ = 0;
  int capacity_ = kInline;
  void (*beforeMove_)(void*) = nullptr;
  void* moveContext_ = nullptr;
};

// A stream over a file, open from construction to destruction or not at all.
// Read, Write, Tell, Length and Eof need an open file: test IsOpen first.
class FSTREAM : public STREAM {
 public:
  FSTREAM(const char* name, const char* mode);
  FSTREAM(const STRING& name, const char* mode);
  FSTREAM(const STRING& name, const STRING& mode);
  ~FSTREAM() override;
  FSTREAM(const FSTREAM&) = delete;
  FSTREAM& operator=(const FSTREAM&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int64_t Remaining() override;
  int Tell();
  int Length();  // the length of the whole file
  bool Eof();    // a read has already run into the end

 private:
  FILE* file_ = nullptr;
};

// A stream over hex text: each byte written is appended as two upper-case hex
// digits and a blank ("%02X "); reads consume the text from the front. Rewind
// keeps the text, so one copy can be read back any number of times.
class STRING_STREAM : public STREAM {
 public:
  STRING_STREAM() = default;
  void Clear();
  void Rewind() { position_ = 0; }
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int64_t Remaining() override;
  // The stream's text, three characters per byte.
  STRING GetText() const { return STRING(text_.c_str()); }

 private:
  // Kept as a growable byte string: appending a few bytes at a time to a
  // STRING would copy the whole text every 16 characters.
  std::string text_;
  uint32_t position_ = 0;
};
