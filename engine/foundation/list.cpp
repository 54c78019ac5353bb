/*
 * Hashes the names of named lists and reports list errors, which are dropped while ErrorLog is
 * null.
 */
#include "engine/foundation/list.h"

int NamedListHash(const char* text) {
  if (!text) return 0;
  int32_t h = 0;
  uint32_t i = 1;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++i) {
    // The running value's remainder keeps its sign once h has wrapped negative.
    int32_t r = h % 999;
    // For "ab": 97 * (1 + 0) = 97, then 98 * (2 + 97) = 9702, so h ends at 9799.
    uint32_t step = static_cast<uint32_t>(*p) * (i + static_cast<uint32_t>(r));
    h = static_cast<int32_t>(static_cast<uint32_t>(h) + step);
  }
  return h % 100000;
}

void ReportListLoadError(int count) {
  if (ErrorLog) ErrorLog->Error("LIST", ERR_LOAD, "list: bad item count", count);
}

void ReportEmptyPop() {
  if (ErrorLog) ErrorLog->Error("LIST", ERR_INVALID, "Pop of an empty list", 0);
}
