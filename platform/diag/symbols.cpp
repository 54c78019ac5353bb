/*
 * Turns code addresses into module, function and source line through one libdwfl session per
 * Symbolizer. ForProcess fills the session from the process's own mappings; ForModules fills it
 * from a dump's module list and keeps a table of how each file on disk compared. For a dump,
 * Lookup goes through that table first and stops at path and offset unless the file matched;
 * otherwise libdwfl supplies the names. The destructor ends the session, also when a factory gives
 * up halfway.
 */
#include "platform/diag/symbols.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// libdwfl keeps the address of this pointer, so it must outlive the sessions; null selects the
// default search path.
char* g_DebugInfoPath = nullptr;

const Dwfl_Callbacks kProcessCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                          &g_DebugInfoPath};
// No callback to find the ELF file: ForModules reports each one by path.
const Dwfl_Callbacks kFileCallbacks = {nullptr, dwfl_standard_find_debuginfo, nullptr, &g_DebugInfoPath};

}  // namespace

std::string DemangledName(const char* name) {
  if (!name) return std::string();
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A name that does not demangle, such as main, is passed through unchanged.
  std::string s = status == 0 && demangled ? demangled : name;
  std::free(demangled);
  if (s.size() > kMaxSymbolName) s.resize(kMaxSymbolName);
  return s;
}

Symbolizer::~Symbolizer() {
  if (dwfl_) dwfl_end(dwfl_);
}

std::unique_ptr<Symbolizer> Symbolizer::ForProcess() {
  std::unique_ptr<Symbolizer> s(new Symbolizer());
  s->dwfl_ = dwfl_begin(&kProcessCallbacks);
  if (!s->dwfl_) return nullptr;
  if (dwfl_linux_proc_report(s->dwfl_, getpid()) != 0 || dwfl_report_end(s->dwfl_, nullptr, nullptr) != 0)
    return nullptr;
  return s;
}

std::unique_ptr<Symbolizer> Symbolizer::ForModules(const std::vector<CrashDumpModule>& modules) {
  std::unique_ptr<Symbolizer> s(new Symbolizer());
  s->forDump_ = true;
  s->dwfl_ = dwfl_begin(&kFileCallbacks);
  if (!s->dwfl_) return nullptr;
  dwfl_report_begin(s->dwfl_);
  for (const CrashDumpModule& m : modules) {
    Module entry{m.base, m.size, m.path, ModuleState::Missing};
    // The file is placed where the dump saw its first byte.
    Dwfl_Module* mod = dwfl_report_elf(s->dwfl_, m.path.c_str(), m.path.c_str(), -1, m.base, true);
    // A null module leaves the entry Missing, but it is still stored so that Lookup can give path
    // and offset.
    if (mod) {
      const unsigned char* bits = nullptr;
      GElf_Addr vaddr = 0;
      int n = dwfl_module_build_id(mod, &bits, &vaddr);
      // Without n > 0, a file lacking a build id would match an empty recorded one.
      bool same = n > 0 && static_cast<size_t>(n) == m.buildId.size() &&
                  std::memcmp(bits, m.buildId.data(), m.buildId.size()) == 0;
      entry.state = same ? ModuleState::Loaded : ModuleState::BuildIdDiffers;
    }
    s->modules_.push_back(entry);
  }
  dwfl_report_end(s->dwfl_, nullptr, nullptr);
  return s;
}

SymbolInfo Symbolizer::Lookup(uint64_t pc) const {
  SymbolInfo info;
  if (forDump_) {
    const Module* found = nullptr;
    // Subtracting after the lower bound check avoids overflow in base + size: base 0x1000 and size
    // 0x200 take 0x11ff but not 0x1200.
    for (const Module& m : modules_)
      if (pc >= m.base && pc - m.base < m.size) found = &m;
    if (!found) return info;
    info.state = found->state;
    info.module = found->path;
    info.offset = pc - found->base;
    if (found->state != ModuleState::Loaded) return info;
  }
  Dwfl_Module* mod = dwfl_addrmodule(dwfl_, static_cast<Dwarf_Addr>(pc));
  if (!mod) return info;
  if (!forDump_) {
    Dwarf_Addr start = 0;
    const char* mainfile = nullptr;
    const char* name = dwfl_module_info(mod, nullptr, &start, nullptr, nullptr, nullptr, &mainfile, nullptr);
    info.state = ModuleState::Loaded;
    // Module files are opened lazily, so the main file name may still be null.
    info.module = mainfile ? mainfile : name ? name : "";
    info.offset = pc - start;
  }
  if (const char* name = dwfl_module_addrname(mod, static_cast<Dwarf_Addr>(pc))) info.function = DemangledName(name);
  if (Dwfl_Line* line = dwfl_module_getsrc(mod, static_cast<Dwarf_Addr>(pc))) {
    int lineNumber = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr)) {
      info.file = file;
      info.line = lineNumber;
    }
  }
  return info;
}

}  // namespace plat
