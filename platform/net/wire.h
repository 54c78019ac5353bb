// The byte layout of the peer's datagrams: little-endian fields written and
// read with bounds checks, wide texts as a count and 16-bit units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/dplay8.h"

namespace plat::net {

// Datagram kinds (byte 2 after the two magic bytes).
enum Kind : uint8_t {
  KIND_ENUM_QUERY = 1,
  KIND_ENUM_RESPONSE = 2,
  KIND_CONNECT = 3,
  KIND_ACCEPT = 4,
  KIND_REFUSE = 5,
  KIND_RELIABLE = 6,
  KIND_ACK = 7,
  KIND_PING = 8,
  KIND_PONG = 9,
  KIND_BYE = 10,
};
// What a reliable datagram carries.
enum Inner : uint8_t {
  INNER_DATA = 1,
  INNER_INTRODUCE = 2,
  INNER_INFO = 3,
  INNER_DESTROY = 4,
};
constexpr uint8_t kMagic0 = 'G';
constexpr uint8_t kMagic1 = 'N';
constexpr size_t kHeaderSize = 3;
// Texts longer than this are cut.
constexpr size_t kMaxWideText = 256;

class Writer {
 public:
  explicit Writer(uint8_t kind) { bytes_ = {kMagic0, kMagic1, kind}; }
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void Guid(const DPNGUID& g);
  void Wide(const std::wstring& text);
  void Bytes(const void* data, size_t size);
  // A count (16 bits) and the bytes.
  void Block(const void* data, size_t size);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  DPNGUID Guid();
  std::wstring Wide();
  // A count (16 bits) and as many bytes.
  std::vector<uint8_t> Block();
  // Everything left.
  std::vector<uint8_t> Rest();
  // False once a read ran past the end.
  bool ok() const { return ok_; }

 private:
  bool Take(size_t n);
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

}  // namespace plat::net
