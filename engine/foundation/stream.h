// Byte streams: the interface through which objects save and restore
// themselves, a stream over a file, and a stream over hex text in memory (the
// editor's copy buffer for sprites).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/foundation/text_string.h"

class STREAM {
 public:
  virtual ~STREAM() = default;
  // Both return the number of bytes NOT moved: 0 when all were.
  virtual int Read(void* buffer, int length) = 0;
  virtual int Write(const void* buffer, int length) = 0;
  // Bytes left to read, or -1 when the stream cannot tell. Loaders check a
  // count read from a stream against it before they allocate.
  virtual int64_t Remaining() { return -1; }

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
