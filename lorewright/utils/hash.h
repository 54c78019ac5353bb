// String hashes of the quest library. HashString decides name look-up in the
// object framework and the order in which text tables are saved, so it is
// computed over the characters as signed bytes, as the data were made.
#pragma once

#include <cstdint>

namespace lw {

// ELF hash over signed bytes; 0 for null or "".
uint32_t HashString(const char* _sStr);
// Sum over positions i from 1 of the character code (0..255) times
// (i + the running sum modulo 999), modulo 100000.
uint32_t HashStringSum(const char* _sStr);
// Adler-32 (modulus 65521, low half from 1) over signed bytes.
uint32_t HashStringAdler32(const char* _sStr);

}  // namespace lw
