// Whether the build runs under the address sanitizer. GCC says so with
// __SANITIZE_ADDRESS__; clang (the fuzz targets' compiler) only through
// __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define GW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GW_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef GW_ADDRESS_SANITIZER
#define GW_ADDRESS_SANITIZER 0
#endif
