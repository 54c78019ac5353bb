// Little-endian record bytes made by hand, for readers' tests:
//   RecordBytes().I32(19).I16(-2).U8(1).F(0.5f).b
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace gwtest {

// Builds a byte vector by appending values lowest byte first, each call returning the same object
// so that calls chain. I32(258) appends 2, 1, 0, 0; F passes the float's bits through I32.
struct RecordBytes {
  std::vector<uint8_t> b;
  RecordBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  RecordBytes& I16(int16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(uint16_t(v) >> 8));
    return *this;
  }
  RecordBytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  RecordBytes& F(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return I32(v);
  }
};

}  // namespace gwtest
