/*
 * Computes three independent string hashes, each in one pass up to the terminating zero and
 * without shared state.
 */
#include "lorewright/utils/hash.h"

namespace lw {

uint32_t HashString(const char* _sStr) {
  uint32_t h = 0;
  if (!_sStr) return 0;
  for (const char* p = _sStr; *p; ++p) {
    // Sign-extended, whatever the signedness of plain char.
    int8_t c = static_cast<int8_t>(*p);
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(c));
    uint32_t g = h & 0xF0000000u;
    // Folds the top four bits back into bits 4 to 7 and clears them, so h stays below 2^28: for g
    // = 0x60000000 the value 0x60 is mixed in.
    if (g != 0) h = (h ^ (g >> 24)) & ~0xF0000000u;
  }
  return h;
}

uint32_t HashStringSum(const char* _sStr) {
  uint32_t sum = 0;
  if (!_sStr) return 0;
  uint32_t i = 1;
  for (const char* p = _sStr; *p; ++p, ++i) {
    uint32_t c = static_cast<unsigned char>(*p);
    // For "ab" the sum goes 97 * (1 + 0) = 97, then 97 + 98 * (2 + 97) = 9799.
    sum += c * (i + sum % 999);
  }
  return sum % 100000;
}

uint32_t HashStringAdler32(const char* _sStr) {
  const uint32_t kMod = 65521;
  uint32_t a = 1, b = 0;
  if (_sStr) {
    for (const char* p = _sStr; *p; ++p) {
      int32_t c = static_cast<int8_t>(*p);
      // A negative byte is taken modulo 65521 like the sum it joins.
      a = static_cast<uint32_t>((static_cast<int64_t>(a) + c + kMod) % kMod);
      b = (b + a) % kMod;
    }
  }
  return (b << 16) | a;
}

}  // namespace lw
