#include "editor/launcher.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "editor/program_info.h"

namespace {

// The folder of the running program, from the kernel's link to it; empty
// when it cannot be read.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  std::string folder(path);
  const size_t slash = folder.find_last_of('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace

int LaunchEditor(int argc, char** argv, Edition edition) {
  if (HandleInfoOption(argc, argv, edition)) return 0;
  const std::string library = ProgramFolder() + "/" + kEditorLibrary;
  // Loaded for the rest of the run: the editor's objects live until exit.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s: the editor cannot be loaded: %s\n", ProgramName(edition), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<EditorEntry>(dlsym(handle, kEditorEntry));
  if (!entry) {
    std::fprintf(stderr, "%s: %s has no %s\n", ProgramName(edition), library.c_str(), kEditorEntry);
    return 1;
  }
  return entry(argc, argv, edition == Edition::Later ? 1 : 0);
}
