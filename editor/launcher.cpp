#include "editor/launcher.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "editor/program_info.h"

namespace {

// The editor library's path, beside the running program (the kernel's link
// to it); false when the link cannot be read or the path does not fit.
// Plain C strings: the entry needs no C++ library of its own.
bool EditorLibraryPath(char (&path)[PATH_MAX]) {
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash) return false;
  const size_t folder = size_t(slash - path) + 1;
  return std::snprintf(path + folder, sizeof path - folder, "%s", kEditorLibrary) < int(sizeof path - folder);
}

}  // namespace

int LaunchEditor(int argc, char** argv, Edition edition) {
  if (HandleInfoOption(argc, argv, edition)) return 0;
  char library[PATH_MAX];
  if (!EditorLibraryPath(library)) {
    std::fprintf(stderr, "%s: the program's own folder cannot be found\n", ProgramName(edition));
    return 1;
  }
  // Loaded for the rest of the run: the editor's objects live until exit.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s: the editor cannot be loaded: %s\n", ProgramName(edition), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<EditorEntry>(dlsym(handle, kEditorEntry));
  if (!entry) {
    std::fprintf(stderr, "%s: %s has no %s\n", ProgramName(edition), library, kEditorEntry);
    return 1;
  }
  return entry(argc, argv, edition == Edition::Later ? 1 : 0);
}
