/*
 * Turns fields into datagram bytes and back, lowest byte first: 0x1234 travels as 34 12. Writer
 * appends to a growing vector, while Reader walks a pointer through memory it does not own, so the
 * buffer must outlive it. Reads carry no error result; a failed one clears ok_ for good and later
 * ones yield zero or empty values, so callers read all fields and test ok() once before using
 * them.
 */
#include "platform/net/wire.h"

#include <cstring>

namespace plat::net {

void Writer::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void Writer::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Writer::Guid(const DPNGUID& g) {
  U32(g.Data1);
  U16(g.Data2);
  U16(g.Data3);
  Bytes(g.Data4, 8);
}

void Writer::Wide(const std::wstring& text) {
  // Cut to the limit that Reader::Wide enforces, since a longer count would fail the whole
  // datagram.
  size_t n = text.size() < kMaxWideText ? text.size() : kMaxWideText;
  U16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) U16(static_cast<uint16_t>(text[i]));
}

void Writer::Bytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (size) bytes_.insert(bytes_.end(), p, p + size);
}

void Writer::Block(const void* data, size_t size) {
  if (size > 0xFFFF) size = 0xFFFF;
  U16(static_cast<uint16_t>(size));
  Bytes(data, size);
}

bool Reader::Take(size_t n) {
  // Compares with the bytes left instead of forming p_ + n, which could point past the buffer.
  if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t Reader::U8() {
  if (!Take(1)) return 0;
  return *p_++;
}

uint16_t Reader::U16() {
  if (!Take(2)) return 0;
  uint16_t v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
  p_ += 2;
  return v;
}

uint32_t Reader::U32() {
  if (!Take(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
  p_ += 4;
  return v;
}

DPNGUID Reader::Guid() {
  DPNGUID g;
  g.Data1 = U32();
  g.Data2 = U16();
  g.Data3 = U16();
  if (Take(8)) {
    std::memcpy(g.Data4, p_, 8);
    p_ += 8;
  }
  return g;
}

std::wstring Reader::Wide() {
  size_t n = U16();
  if (n > kMaxWideText || !Take(2 * n)) {
    ok_ = false;
    return {};
  }
  std::wstring text;
  for (size_t i = 0; i < n; ++i) text += static_cast<wchar_t>(U16());
  return text;
}

std::vector<uint8_t> Reader::Block() {
  size_t n = U16();
  if (!Take(n)) return {};
  std::vector<uint8_t> out(p_, p_ + n);
  p_ += n;
  return out;
}

std::vector<uint8_t> Reader::Rest() {
  if (!ok_) return {};
  std::vector<uint8_t> out(p_, end_);
  p_ = end_;
  return out;
}

}  // namespace plat::net
