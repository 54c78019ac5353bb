// Two saves of one map compared field by field. A map that is loaded and
// saved again without edits writes the same bytes but for these fields:
//   - sprite ids: every load gives its sprites new ids, so the ids of the
//     records, of their data elements, of the goals their stacks name, of
//     the players' units, of the groups' members and whatever a kind of
//     sprite writes of its neighbours all change - but together: the k-th
//     record's id in one file stands for the k-th record's id in the other
//     wherever it appears, and an id that names no saved sprite becomes 0;
//   - the header's clock: every load starts the game clock anew;
//   - the order of the groups: each load builds the ring in the reverse
//     order of the file.
// Everything else - chunk headers, element sizes, pad bytes, the renderer's
// state, the header's size and view origin, the grid, every field of every
// record, stack, integer list and name - must be equal byte for byte.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace maptest {

// The fields a kind of sprite writes after the data every sprite writes
// (behave, stacks, integer list, name), as a list of 32-bit-or-smaller
// pieces: each a size in bytes and whether it holds a sprite id.
struct TailField {
  int size;
  bool spriteId = false;
  const char* name = "";
};
// The tail layout of a sprite-type number, empty for kinds that write none;
// a tail longer than the listed fields is compared as raw bytes.
using TailLayout = std::function<std::vector<TailField>(int typeNumber)>;

// The options of a comparison.
struct ResaveRules {
  TailLayout tails;
  // The header's view origin may differ (the load moves the camera within
  // what the view may show, which a save during run time need not be).
  bool originMayMove = false;
};

// The differences between two saves that are not among the named ones; empty
// when the files agree. Each line says where ("SPRD element 7 stack 0 line 1
// var2") and both values.
std::vector<std::string> ResaveDifferences(const std::string& first, const std::string& second,
                                           const ResaveRules& rules = {});

// How many bytes two files of one size differ in (the size difference counts
// as differing bytes when they are not of one size).
size_t DifferingBytes(const std::string& a, const std::string& b);

}  // namespace maptest
