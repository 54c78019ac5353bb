// Marks the library's exported C entry points; everything else is hidden.
#pragma once

#define LW_EXPORT extern "C" __attribute__((visibility("default")))
