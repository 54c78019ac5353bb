// Block pools: the small objects that a map makes by the hundred thousand
// when it loads - sprites, their extra data, the arrays of their action
// stacks - come from slabs of blocks of one size each instead of one
// allocator call per object. A slab is carved front to back, so the objects
// of one load lie side by side; a freed block goes on its size's free list
// and is handed out again before the slab is carved further. When every block
// of a size is free again (a map released whole), the size starts over at the
// front of its first slab and carves its slabs in the order they were made:
// the next load's objects lie side by side as well. Slabs grow with
// the number of blocks of their size made so far (each as large as all before
// it), so a load of n sprites costs a few allocator calls per size, not n.
// Slabs are kept for the next map. A slab grown to the largest size (2 MiB)
// is one large page of the system where it has them: the frame walk over a
// large map's sprites then takes one address translation per 2 MiB of them
// instead of one per 4 KiB page. Such a slab takes its memory whole when it
// is first written; pages of a smaller slab never carved are never touched.
//
// Blocks are of 16-byte steps up to kLargestPooled bytes; a larger block is
// passed to operator new. Free takes the size the block was asked with. The
// pools belong to the game thread. In a build with the address sanitizer a
// free block is poisoned and waits behind the others before it is handed out
// again, so that a use after free is still caught.
//
//   void* p = block_pool::Allocate(sizeof(SPRITE_EXDATA));
//   ...
//   block_pool::Free(p, sizeof(SPRITE_EXDATA));
#pragma once

#include <cstddef>

namespace block_pool {

constexpr size_t kLargestPooled = 1024;

// A block of at least `size` bytes, aligned to 16; fatal when there is no
// memory left (as for every allocation of the engine).
void* Allocate(size_t size);
// Gives back a block that Allocate gave for this size; null is ignored.
void Free(void* block, size_t size);

// The blocks handed out and not freed, over all sizes.
size_t LiveBlocks();
// The slabs made so far, over all sizes.
size_t SlabCount();

}  // namespace block_pool
