# What makes a build cheaper without changing what it checks: the compiler
# cache, unity batches and a faster linker. Included by the top CMakeLists.txt
# before any target is made.

# ccache, where it is installed. The precompiled headers are passed with
# -include, which ccache caches only when told that a precompiled header may
# hide a change of a #define or a use of __TIME__ (neither is done here).
find_program(GW_CCACHE ccache)
find_program(GW_ENV env)
if(GW_CCACHE AND GW_ENV)
  set(_gw_launcher ${GW_ENV} CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${GW_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_gw_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_gw_launcher})
endif()

# Unity build: each target compiles its sources in batches of GW_UNITY_BATCH
# files, so that the headers a batch shares are parsed once. The batches keep
# the order of the source lists; a file that cannot share a batch (it defines
# a macro or a file-local name that another file defines too) sets the source
# property SKIP_UNITY_BUILD_INCLUSION.
if(GW_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${GW_UNITY_BATCH})
endif()

# A faster linker than the default BFD linker, when the compiler can use it:
# mold first, then lld. The test programs carry large debug information, and
# their links are a good part of a build.
if(GW_FAST_LINKER)
  include(CheckLinkerFlag)
  foreach(_gw_ld mold lld)
    check_linker_flag(CXX -fuse-ld=${_gw_ld} GW_HAVE_LINKER_${_gw_ld})
    if(GW_HAVE_LINKER_${_gw_ld})
      # Every program and library carries a build id, as the system linker
      # gives them: crash dumps match their modules by it.
      add_link_options(-fuse-ld=${_gw_ld} -Wl,--build-id)
      message(STATUS "Linker: ${_gw_ld}")
      break()
    endif()
  endforeach()
endif()
