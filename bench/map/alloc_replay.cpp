/*
 * Puts watched versions of the heap functions in front of the C library's, and of the large-block
 * functions in front of the platform library's; while a recording runs, their successful calls are
 * appended to one global buffer of fixed size. StopRecording then turns the raw addresses into
 * steps that name blocks by index. Such a script can be stored, summed up, cut down to the blocks
 * it leaves held, or handed to Replay, which performs the allocations again through its own table
 * from index to address.
 */
#include "bench/map/alloc_replay.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/base/memory.h"

extern "C" {
// The C library's own entry points: calling malloc or free from the definitions below would only
// lead back into them.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t align, size_t size);
void __libc_free(void* block);
}

namespace {

// Addresses are logged raw, because numbering the blocks takes a hash map, which would itself
// allocate in the middle of the recording.
struct Event {
  alloc_replay::Op op;
  uint32_t align;
  uint64_t size;
  void* block;
  void* old;
};

// The recording's own buffer comes from the C library directly, so that it
// records nothing of itself.
Event* events = nullptr;
size_t eventCount = 0;
size_t eventCapacity = 0;
size_t eventsLost = 0;
bool recording = false;

void Note(alloc_replay::Op op, void* block, void* old, size_t size, size_t align) {
  if (!recording) return;
  if (eventCount == eventCapacity) {
    ++eventsLost;
    return;
  }
  events[eventCount++] = Event{op, uint32_t(align), size, block, old};
}

}  // namespace

// The allocator of this program: the C library's, watched.
extern "C" {

void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  if (p) Note(alloc_replay::Op::Malloc, p, nullptr, size, 0);
  return p;
}

void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  // The product cannot have overflowed here, since calloc gives null for such a request.
  if (p) Note(alloc_replay::Op::Calloc, p, nullptr, count * size, 0);
  return p;
}

void* realloc(void* block, size_t size) {
  void* p = __libc_realloc(block, size);
  // With size 0 a null result means the old block was freed, which has to be noted or it would
  // stay live in the script. With another size null is a failure that leaves the old block held,
  // so nothing is noted.
  if (p || size == 0) Note(alloc_replay::Op::Realloc, p, block, size, 0);
  return p;
}

void free(void* block) {
  // Noted before the address is given back, so that an allocation reusing it comes later in the
  // log.
  if (block) Note(alloc_replay::Op::Free, nullptr, block, 0, 0);
  __libc_free(block);
}

void* memalign(size_t align, size_t size) {
  void* p = __libc_memalign(align, size);
  if (p) Note(alloc_replay::Op::Aligned, p, nullptr, size, align);
  return p;
}

void* aligned_alloc(size_t align, size_t size) { return memalign(align, size); }

int posix_memalign(void** out, size_t align, size_t size) {
  void* p = memalign(align, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

// The platform library's large blocks, watched: this program's definitions
// take the calls of the engine linked into it, and forward to the library's.
namespace {

using AllocateLargeFn = void* (*)(size_t);
using FreeLargeFn = void (*)(void*, size_t);

template <typename Fn>
Fn PlatformFunction(const char* name) {
  // RTLD_NEXT passes over this program's definition to the library's. The lookup is by mangled
  // name, so a changed parameter type needs a changed string too.
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) {
    std::fprintf(stderr, "the platform library has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<Fn>(f);
}

}  // namespace

namespace plat {

void* AllocateLargeBlock(size_t bytes) {
  static const auto real = PlatformFunction<AllocateLargeFn>("_ZN4plat18AllocateLargeBlockEm");
  void* p = real(bytes);
  if (p) Note(alloc_replay::Op::Large, p, nullptr, bytes, 0);
  return p;
}

void FreeLargeBlock(void* block, size_t bytes) {
  static const auto real = PlatformFunction<FreeLargeFn>("_ZN4plat14FreeLargeBlockEPvm");
  if (block) Note(alloc_replay::Op::FreeLarge, nullptr, block, bytes, 0);
  real(block, bytes);
}

}  // namespace plat

namespace alloc_replay {

void StartRecording(size_t capacity) {
  // The buffer is kept between recordings and replaced only by a larger one. If it cannot be had,
  // the capacity is 0 and events are counted as lost.
  if (eventCapacity < capacity) {
    __libc_free(events);
    events = static_cast<Event*>(__libc_malloc(capacity * sizeof(Event)));
    eventCapacity = events ? capacity : 0;
  }
  eventCount = 0;
  eventsLost = 0;
  recording = true;
}

std::vector<Step> StopRecording(size_t* lost) {
  // Must come first: the vector and map below allocate through the watched malloc.
  recording = false;
  if (lost) *lost = eventsLost;
  std::vector<Step> steps;
  steps.reserve(eventCount);
  // The block a pointer names now: its index, until it is given back.
  std::unordered_map<void*, uint32_t> live;
  uint32_t next = 0;
  // Erasing the entry matters because the allocator may hand the same address out again, and that
  // is a new block with a new index.
  auto giveBack = [&](void* block) {
    const auto it = live.find(block);
    if (it == live.end()) return kNone;
    const uint32_t index = it->second;
    live.erase(it);
    return index;
  };
  for (size_t i = 0; i < eventCount; ++i) {
    const Event& e = events[i];
    const bool release = e.op == Op::Free || e.op == Op::FreeLarge;
    const uint32_t old = release || e.op == Op::Realloc ? giveBack(e.old) : kNone;
    if (release) {
      // The release of a block from before the recording is dropped, as a replay has nothing to
      // free for it.
      if (old != kNone) steps.push_back(Step{e.op, kNone, old, e.size, 0});
      continue;
    }
    // Malloc, realloc, free of one block become: make 0; make 1, giving back 0; free 1. A realloc
    // to size 0 makes no block and gets kNone.
    const uint32_t index = e.block ? next++ : kNone;
    if (e.block) live[e.block] = index;
    // A realloc of a block allocated before the recording is a new block.
    const Op op = e.op == Op::Realloc && old == kNone ? Op::Malloc : e.op;
    steps.push_back(Step{op, index, old, e.size, e.align});
  }
  return steps;
}

// The step count, then the steps as they lie in memory, so a reader needs the same layout of Step.
// Closing can still fail on buffered data, so its result counts.
bool WriteScript(const std::string& path, const std::vector<Step>& steps) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint64_t n = steps.size();
  bool ok = std::fwrite(&n, sizeof n, 1, f) == 1 &&
            (steps.empty() || std::fwrite(steps.data(), sizeof(Step), steps.size(), f) == steps.size());
  return std::fclose(f) == 0 && ok;
}

bool ReadScript(const std::string& path, std::vector<Step>& steps) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint64_t n = 0;
  bool ok = std::fread(&n, sizeof n, 1, f) == 1;
  if (ok) {
    steps.resize(n);
    ok = n == 0 || std::fread(steps.data(), sizeof(Step), n, f) == n;
  }
  std::fclose(f);
  return ok;
}

// A realloc counts as a further allocation: malloc of 100 bytes grown to 300 gives 300 live bytes
// in 1 live block, and 2 allocated.
Totals TotalsOf(const std::vector<Step>& steps) {
  std::vector<uint64_t> sizes;
  Totals t;
  for (const Step& s : steps) {
    if (s.old != kNone && s.old < sizes.size()) {
      t.liveBytes -= sizes[s.old];
      sizes[s.old] = 0;
      --t.liveBlocks;
    }
    if (s.op == Op::Free || s.op == Op::FreeLarge || s.index == kNone) continue;
    if (sizes.size() <= s.index) sizes.resize(s.index + 1, 0);
    sizes[s.index] = s.size;
    t.liveBytes += s.size;
    ++t.liveBlocks;
    ++t.allocated;
  }
  return t;
}

std::vector<Step> KeptBlocks(const std::vector<Step>& steps) {
  // The step that made each block, cleared when the block is given back
  // (freed, or grown into another block by realloc).
  std::vector<size_t> madeBy;
  constexpr size_t kGone = SIZE_MAX;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.old != kNone && s.old < madeBy.size()) madeBy[s.old] = kGone;
    if (s.op == Op::Free || s.op == Op::FreeLarge || s.index == kNone) continue;
    if (madeBy.size() <= s.index) madeBy.resize(size_t(s.index) + 1, kGone);
    madeBy[s.index] = i;
  }
  std::vector<Step> kept;
  for (size_t made : madeBy) {
    if (made == kGone) continue;
    Step s = steps[made];
    // Grown blocks are made at their last size; the numbering stays.
    if (s.op == Op::Realloc) s.op = Op::Malloc;
    s.old = kNone;
    kept.push_back(s);
  }
  return kept;
}

Replay::Replay(const std::vector<Step>& steps) {
  uint32_t blocks = 0;
  for (const Step& s : steps)
    if (s.index != kNone && s.index >= blocks) blocks = s.index + 1;
  blocks_.reserve(blocks);
  large_.reserve(blocks);
}

void Replay::Run(const std::vector<Step>& steps) {
  Release();
  for (const Step& s : steps) {
    void* old = nullptr;
    // The slot is emptied before the block is freed or moved, so that Release does not free it a
    // second time.
    if (s.old != kNone && s.old < blocks_.size()) {
      old = blocks_[s.old];
      blocks_[s.old] = nullptr;
      large_[s.old] = 0;
    }
    void* p = nullptr;
    switch (s.op) {
      case Op::Free:
        std::free(old);
        continue;
      case Op::FreeLarge:
        if (old) plat::FreeLargeBlock(old, s.size);
        continue;
      case Op::Large:
        p = plat::AllocateLargeBlock(s.size);
        break;
      case Op::Malloc:
        p = std::malloc(s.size);
        break;
      case Op::Calloc:
        p = std::calloc(1, s.size);
        break;
      case Op::Realloc:
        p = std::realloc(old, s.size);
        break;
      case Op::Aligned:
        // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 100 bytes
        // at 64 become 128.
        p = aligned_alloc(s.align, (s.size + s.align - 1) / s.align * s.align);
        break;
    }
    // First touch: the program writes every byte of what it allocates,
    // except what it asked to have cleared.
    if (p && s.op != Op::Calloc) std::memset(p, 0xA5, s.size);
    // A step without an index has no slot to keep its block in, so whatever it got is given back
    // at once.
    if (s.index == kNone) {
      if (s.op == Op::Large)
        plat::FreeLargeBlock(p, s.size);
      else
        std::free(p);
      continue;
    }
    // The blocks come in index order: the vectors grow within their room.
    if (blocks_.size() <= s.index) {
      // Scripts from KeptBlocks have gaps in their numbering; the skipped slots stay null, which
      // free accepts.
      blocks_.resize(size_t(s.index) + 1, nullptr);
      large_.resize(size_t(s.index) + 1, 0);
    }
    blocks_[s.index] = p;
    large_[s.index] = s.op == Op::Large ? s.size : 0;
  }
}

void Replay::Release() {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (large_[i])
      plat::FreeLargeBlock(blocks_[i], large_[i]);
    else
      std::free(blocks_[i]);
    blocks_[i] = nullptr;
  }
}

}  // namespace alloc_replay
