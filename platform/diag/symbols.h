// Symbols for code addresses, from the modules' ELF symbols and DWARF line
// tables: the module and the offset into it, the demangled function and the
// source file and line. Works on this process, or on the module list of a
// crash dump, whose files are opened from disk and used only where their
// build id is the one the dump recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/diag/crash_dump_reader.h"

struct Dwfl;  // libdw's session

namespace plat {

// The longest function name a lookup gives; longer names are cut.
constexpr size_t kMaxSymbolName = 256;

enum class ModuleState {
  None,           // no module holds the address
  Loaded,         // the module's symbols are used
  Missing,        // the module's file cannot be read
  BuildIdDiffers  // the file on disk is not the build the dump recorded
};

struct SymbolInfo {
  ModuleState state = ModuleState::None;
  std::string module;   // its path
  uint64_t offset = 0;  // the address less the module's base
  std::string function; // empty when the module has no symbol there
  std::string file;     // empty when there is no line information
  int line = 0;
};

class Symbolizer {
 public:
  ~Symbolizer();
  Symbolizer(const Symbolizer&) = delete;
  Symbolizer& operator=(const Symbolizer&) = delete;

  // The modules loaded in this process now; null when they cannot be read.
  static std::unique_ptr<Symbolizer> ForProcess();
  // The modules of a dump at the addresses it recorded.
  static std::unique_ptr<Symbolizer> ForModules(const std::vector<CrashDumpModule>& modules);

  // What is known of the instruction at pc.
  SymbolInfo Lookup(uint64_t pc) const;
  // The same for a return address: the call it returns from lies just before.
  SymbolInfo LookupReturnAddress(uint64_t address) const { return Lookup(address - 1); }

 private:
  struct Module {
    uint64_t base;
    uint64_t size;
    std::string path;
    ModuleState state;
  };
  ::Dwfl* dwfl_ = nullptr;
  std::vector<Module> modules_;  // for a dump only
  bool forDump_ = false;

  Symbolizer() = default;
};

// "name" demangled where it is a C++ name, cut to kMaxSymbolName characters.
std::string DemangledName(const char* name);

}  // namespace plat
