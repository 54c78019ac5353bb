// Every heap block a stretch of code allocates, recorded and replayed. The map
// benchmark's floor for a load allocates and first touches the blocks a map
// load allocates - the same number, sizes and order, and frees the ones the
// load frees - so that it costs what building the load's objects must cost
// at least. The recording sees malloc, calloc, realloc, the aligned kinds and
// free (this program replaces them, forwarding to the C library's own), and
// with them operator new and delete; and the large blocks of the system
// (plat::AllocateLargeBlock and plat::FreeLargeBlock, which this program
// replaces as well, forwarding to the platform library's own), from which
// the block pools take their largest slabs - the memory of most of a large
// map's sprites - and the streams their largest buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace alloc_replay {

// Large and FreeLarge: a large block of the system and its release (the
// size the block was asked with goes with both).
enum class Op : uint8_t { Malloc, Calloc, Realloc, Aligned, Free, Large, FreeLarge };

// One step of a script: blocks are named by their index in the order of
// allocation; `old` is the block a realloc or free gives back (kNone for a
// block the recording did not see allocated).
struct Step {
  Op op;
  uint32_t index;
  uint32_t old;
  uint64_t size;
  uint32_t align;
};
constexpr uint32_t kNone = UINT32_MAX;

// Records from now on; at most `capacity` events (more are counted as lost).
void StartRecording(size_t capacity);
// Stops and gives the script of what was recorded.
std::vector<Step> StopRecording(size_t* lost);

bool WriteScript(const std::string& path, const std::vector<Step>& steps);
bool ReadScript(const std::string& path, std::vector<Step>& steps);

// The blocks and bytes of a script still held at its end, and how many
// blocks it allocated in all.
struct Totals {
  size_t liveBlocks = 0;
  size_t liveBytes = 0;
  size_t allocated = 0;
};
Totals TotalsOf(const std::vector<Step>& steps);

// The blocks of a script still held at its end, each allocated once at the
// size it ends with (a block grown by realloc as one block of its last
// size), in the order the script allocated them; nothing is freed.
std::vector<Step> KeptBlocks(const std::vector<Step>& steps);

// Runs scripts: each block is allocated as recorded (a large block as a
// large block of the system) and every byte of it is written (the memory of
// a calloc is left as the allocator gives it, as the program leaves it);
// blocks are freed where the script frees them. The
// blocks still held stay until Release or the next Run.
class Replay {
 public:
  // Room for the blocks of a script is made here, outside the runs.
  explicit Replay(const std::vector<Step>& steps);
  ~Replay() { Release(); }
  void Run(const std::vector<Step>& steps);
  void Release();

 private:
  std::vector<void*> blocks_;
  // The size of each block that is a large block of the system, else 0.
  std::vector<uint64_t> large_;
};

}  // namespace alloc_replay
