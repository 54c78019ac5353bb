// Call-stack capture: the return addresses of the calling thread, innermost
// first. Symbols for the addresses come from symbols.h.
#pragma once

#include <cstdint>

namespace plat {

// The most frames one capture can return.
constexpr int kMaxStackFrames = 512;

// Fills out with at most limit return addresses, innermost first. The first
// is the return address into the function that called CaptureStack, unless
// skip drops that many frames from the inner end. Returns the count.
__attribute__((noinline)) int CaptureStack(uintptr_t* out, int limit, int skip);

// Does once what the first capture would otherwise do (loading the unwinder),
// so that a capture inside a signal handler allocates nothing. Fatal-signal
// installation calls it.
void WarmUpStackWalk();

// Inside a signal handler: the frames of the interrupted code, starting with
// the faulting instruction itself (context is the handler's third argument)
// and continuing with return addresses. Uses a static buffer: one caller at a
// time. Returns the count.
int CaptureFaultStack(const void* context, uintptr_t* out, int limit);

// The instruction and stack pointers of a signal context (0 where unknown).
uintptr_t ContextInstructionPointer(const void* context);
uintptr_t ContextStackPointer(const void* context);

}  // namespace plat
