/*
 * Gives dlopen, dlsym and dlclose the shape of the Windows library calls. Loading, lookup and
 * freeing share one error text: a failure writes its reason there, a success empties it, and
 * GetLibraryError reads it. The handle that LoadLibrary returns is what the other two take. Apart
 * from these, the command line is rebuilt from /proc/self/cmdline on the first request.
 */
#include "platform/base/dynamic_library.h"

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/base/paths.h"

namespace plat {

namespace {

std::string& LastError() {
  static std::string error;
  return error;
}

// The loader's own message for its last failure, or the fallback.
void KeepLoaderError(const char* fallback) {
  // dlerror gives a message out once and then forgets it, so it is called once and the text
  // copied.
  const char* message = dlerror();
  LastError() = message ? message : fallback;
}

// A file name that stays in the folder it is taken from.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// One argument as the command line writes it.
void AppendArgument(std::string& line, std::string_view arg) {
  if (!line.empty()) line += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) {
    line += arg;
    return;
  }
  line += '"';
  for (char c : arg) {
    if (c == '"') line += '\\';
    line += c;
  }
  line += '"';
}

std::string ReadCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string line;
  size_t start = 0;
  while (start < raw.size()) {
    // A zero byte ends each argument, so two in a row mean an empty one: the bytes ed\0\0x\0 come
    // out as ed "" x. A last argument without its zero byte runs to the end of the data.
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    AppendArgument(line, std::string_view(raw).substr(start, end - start));
    start = end + 1;
  }
  return line;
}

}  // namespace

HMODULE LoadLibrary(const char* fileName) {
  // Null becomes an empty name, which the check below refuses.
  const std::string_view name = fileName ? fileName : "";
  if (!IsPlainFileName(name)) {
    LastError() = "\"" + std::string(name) + "\" is not the name of a file in the program's folder";
    return nullptr;
  }
  const std::string folder = ModuleDir();
  if (folder.empty()) {
    LastError() = "the program's folder is not known";
    return nullptr;
  }
  const std::string path = folder + "/" + std::string(name);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    KeepLoaderError("the library could not be loaded");
    return nullptr;
  }
  LastError().clear();
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    LastError() = module ? "no symbol name" : "no library";
    return nullptr;
  }
  // Drops a message left by an earlier loader call, so that the one kept below belongs to this
  // lookup.
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) {
    KeepLoaderError("the symbol is not there");
    return nullptr;
  }
  LastError().clear();
  return reinterpret_cast<FARPROC>(symbol);
}

bool FreeLibrary(HMODULE module) {
  if (!module) {
    LastError() = "no library";
    return false;
  }
  if (dlclose(module) != 0) {
    KeepLoaderError("the library could not be unloaded");
    return false;
  }
  LastError().clear();
  return true;
}

const std::string& GetLibraryError() { return LastError(); }

HINSTANCE GetModuleHandle(const char* name) {
  if (name) return nullptr;
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

const char* GetCommandLine() {
  // Static, so the returned pointer stays valid between calls.
  static const std::string line = ReadCommandLine();
  return line.c_str();
}

}  // namespace plat
