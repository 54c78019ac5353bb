#include "platform/diag/stack_walk.h"

#include <ucontext.h>
#include <unwind.h>

namespace plat {
namespace {

// The unwinder is called directly rather than through backtrace(): a
// sanitizer wraps backtrace() in a frame of its own, which would shift the
// frames a caller asks to skip.
struct Walk {
  void** frames;
  int capacity;
  int count;
};

_Unwind_Reason_Code WalkStep(struct _Unwind_Context* context, void* arg) {
  Walk* walk = static_cast<Walk*>(arg);
  if (walk->count >= walk->capacity) return _URC_END_OF_STACK;
  uintptr_t ip = _Unwind_GetIP(context);
  if (ip == 0) return _URC_END_OF_STACK;
  walk->frames[walk->count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}

// Fills frames from the function this is inlined into (frame 0) outwards:
// the unwinder starts in the caller of _Unwind_Backtrace.
__attribute__((always_inline)) inline int WalkFromHere(void** frames, int capacity) {
  Walk walk{frames, capacity, 0};
  _Unwind_Backtrace(WalkStep, &walk);
  return walk.count;
}

}  // namespace

int CaptureStack(uintptr_t* out, int limit, int skip) {
  if (!out || limit <= 0) return 0;
  if (skip < 0) skip = 0;
  void* frames[kMaxStackFrames + 2];
  // Frame 0 lies in this function; the caller's frame follows it.
  int first = 1 + skip;
  int want = first + limit;
  if (want > kMaxStackFrames + 2) want = kMaxStackFrames + 2;
  int n = WalkFromHere(frames, want);
  int count = 0;
  for (int i = first; i < n && count < limit; ++i) {
    if (!frames[i]) break;
    out[count++] = reinterpret_cast<uintptr_t>(frames[i]);
  }
  asm volatile("");  // keeps this frame from being replaced by a tail call
  return count;
}

void WarmUpStackWalk() {
  void* frames[4];
  WalkFromHere(frames, 4);
}

uintptr_t ContextInstructionPointer(const void* context) {
  if (!context) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.pc);
#else
  return 0;
#endif
}

uintptr_t ContextStackPointer(const void* context) {
  if (!context) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.sp);
#else
  return 0;
#endif
}

int CaptureFaultStack(const void* context, uintptr_t* out, int limit) {
  if (!out || limit <= 0) return 0;
  // The walk starts in the handler, passes the kernel's signal frame and goes
  // on in the interrupted code, whose first frame is the faulting instruction.
  // The handler's own frames are dropped by finding that instruction.
  static void* s_Frames[kMaxStackFrames + 64];
  uintptr_t pc = ContextInstructionPointer(context);
  int n = WalkFromHere(s_Frames, kMaxStackFrames + 64);
  int start = -1;
  for (int i = 0; i < n; ++i) {
    if (reinterpret_cast<uintptr_t>(s_Frames[i]) == pc) {
      start = i;
      break;
    }
  }
  if (start < 0) {
    // The unwinder could not pass the signal frame: the fault alone.
    if (!pc) return 0;
    out[0] = pc;
    return 1;
  }
  int count = 0;
  for (int i = start; i < n && count < limit; ++i) {
    if (!s_Frames[i]) break;
    out[count++] = reinterpret_cast<uintptr_t>(s_Frames[i]);
  }
  return count;
}

}  // namespace plat
