#include "platform/diag/crash_dump.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/diag/safe_io.h"
#include "platform/diag/stack_walk.h"
#include "platform/diag/system_error.h"

namespace plat {
namespace {

constexpr size_t kPathBytes = 4096;

// What PrepareCrashDumpWriter takes before a crash.
char g_Program[kPathBytes];
size_t g_ProgramLength = 0;
struct utsname g_System;
// Where the command line and the environment begin (at the top of the main
// thread's stack): the stack copy stops below them, since they can hold
// passwords and keys that a dump passed on for examination must not carry.
uint64_t g_ArgStart = 0;
bool g_Prepared = false;

// Field 48 of "/proc/self/stat", arg_start; 0 when it cannot be read.
uint64_t ReadArgStart() {
  static char s_Stat[4096];
  int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = read(fd, s_Stat, sizeof s_Stat - 1);
  close(fd);
  if (n <= 0) return 0;
  s_Stat[n] = 0;
  // The program name (field 2) may hold spaces and parentheses: the fields
  // after it start behind its last ')'.
  const char* p = nullptr;
  for (const char* q = s_Stat; *q; ++q)
    if (*q == ')') p = q + 1;
  if (!p) return 0;
  for (int field = 3; *p; ++field) {
    while (*p == ' ') ++p;
    if (field == 48) {
      uint64_t v = 0;
      for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
      return v;
    }
    while (*p && *p != ' ') ++p;
  }
  return 0;
}

size_t TextLength(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Buffered little-endian output to the dump file; the first failed write
// stops all further output and keeps its errno.
class DumpOutput {
 public:
  void Start(int fd) {
    fd_ = fd;
    pos_ = 0;
    used_ = 0;
    error_ = 0;
  }
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  uint64_t pos() const { return pos_ + used_; }

  void Bytes(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && ok()) {
      if (used_ == sizeof buffer_) Flush();
      size_t n = sizeof buffer_ - used_;
      if (n > size) n = size;
      std::memcpy(buffer_ + used_, p, n);
      used_ += n;
      p += n;
      size -= n;
    }
  }
  void U32(uint32_t v) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Bytes(b, 4);
  }
  void U64(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Bytes(b, 8);
  }
  void Text(const char* s, size_t n) {
    U32(static_cast<uint32_t>(n));
    Bytes(s, n);
  }
  // Memory of the process that may not be readable: handed to the kernel
  // unbuffered, never touched here.
  void Memory(const void* data, size_t size) {
    Flush();
    if (!ok()) return;
    if (!WriteAll(fd_, data, size)) {
      error_ = errno ? errno : EIO;
      return;
    }
    pos_ += size;
  }
  void Flush() {
    if (!ok() || used_ == 0) return;
    if (!WriteAll(fd_, buffer_, used_)) error_ = errno ? errno : EIO;
    pos_ += used_;
    used_ = 0;
  }
  // Writes bytes at an earlier offset (the section table, a count).
  void Patch(uint64_t at, const void* data, size_t size) {
    Flush();
    if (ok() && !WriteAllAt(fd_, data, size, at)) error_ = errno ? errno : EIO;
  }

 private:
  int fd_ = -1;
  uint64_t pos_ = 0;  // bytes already written to the file
  size_t used_ = 0;
  int error_ = 0;
  char buffer_[16384];
};

DumpOutput g_Out;

struct SectionEntry {
  uint32_t type;
  uint64_t offset;
  uint64_t size;
};
constexpr int kSectionCount = 6;
SectionEntry g_Sections[kSectionCount];
int g_SectionUsed = 0;

void BeginSection(CrashSection type) {
  g_Sections[g_SectionUsed] = {static_cast<uint32_t>(type), g_Out.pos(), 0};
}
void EndSection() {
  SectionEntry& e = g_Sections[g_SectionUsed++];
  e.size = g_Out.pos() - e.offset;
}

void PutLE(unsigned char* at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void WriteHeaderAndTable() {
  static unsigned char s_Head[kCrashDumpHeaderBytes + kSectionCount * kCrashDumpEntryBytes];
  std::memset(s_Head, 0, sizeof s_Head);
  std::memcpy(s_Head, kCrashDumpMagic, 4);
  PutLE(s_Head + 4, kCrashDumpVersion, 4);
  PutLE(s_Head + 8, static_cast<uint32_t>(g_SectionUsed), 4);
  for (int i = 0; i < g_SectionUsed; ++i) {
    unsigned char* e = s_Head + kCrashDumpHeaderBytes + i * kCrashDumpEntryBytes;
    PutLE(e, g_Sections[i].type, 4);
    PutLE(e + 8, g_Sections[i].offset, 8);
    PutLE(e + 16, g_Sections[i].size, 8);
  }
  g_Out.Patch(0, s_Head, kCrashDumpHeaderBytes + static_cast<size_t>(g_SectionUsed) * kCrashDumpEntryBytes);
}

void WriteSystem() {
  BeginSection(CrashSection::System);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  g_Out.U32(static_cast<uint32_t>(getpid()));
  g_Out.U32(static_cast<uint32_t>(syscall(SYS_gettid)));
  g_Out.U64(static_cast<uint64_t>(now.tv_sec));
  g_Out.U32(static_cast<uint32_t>(now.tv_nsec));
  g_Out.U32(0);
  g_Out.Text(g_Program, g_ProgramLength);
  static char s_Kernel[sizeof g_System.sysname + sizeof g_System.release + sizeof g_System.version + 4];
  SafeText kernel(s_Kernel, sizeof s_Kernel);
  kernel.Add(g_System.sysname).Add(" ").Add(g_System.release).Add(" ").Add(g_System.version);
  g_Out.Text(kernel.c_str(), kernel.size());
  g_Out.Text(g_System.machine, TextLength(g_System.machine));
  EndSection();
}

void WriteException(const FatalSignal& fault) {
  BeginSection(CrashSection::Exception);
  const EXCEPTION_RECORD& r = fault.record;
  g_Out.U32(static_cast<uint32_t>(fault.signal));
  g_Out.U32(static_cast<uint32_t>(fault.code));
  g_Out.U32(r.ExceptionCode);
  g_Out.U32(r.ExceptionFlags);
  g_Out.U64(reinterpret_cast<uintptr_t>(r.ExceptionAddress));
  g_Out.U32(r.NumberParameters);
  g_Out.U32(0);
  for (uintptr_t v : r.ExceptionInformation) g_Out.U64(v);
  EndSection();
}

void WriteRegisters(const void* context) {
  BeginSection(CrashSection::Registers);
#if defined(__x86_64__)
  g_Out.U32(kCrashMachineX86_64);
  if (!context) {
    g_Out.U32(0);
  } else {
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    static const int kOrder[kX86_64RegisterCount] = {
        REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,  REG_R9,     REG_R10,
        REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL, REG_TRAPNO, REG_ERR, REG_CR2};
    g_Out.U32(kX86_64RegisterCount);
    for (int i : kOrder) g_Out.U64(static_cast<uint64_t>(g[i]));
  }
#else
  (void)context;
  g_Out.U32(0);
  g_Out.U32(0);
#endif
  EndSection();
}

void WriteFrames(const void* context) {
  static uintptr_t s_Frames[kCrashDumpMaxFrames];
  int n = CaptureFaultStack(context, s_Frames, static_cast<int>(kCrashDumpMaxFrames));
  BeginSection(CrashSection::Frames);
  g_Out.U32(static_cast<uint32_t>(n));
  g_Out.U32(0);
  for (int i = 0; i < n; ++i) g_Out.U64(s_Frames[i]);
  EndSection();
}

// ---- "/proc/self/maps", read line by line with read() ----

struct Mapping {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t offset = 0;
  bool readable = false;
  const char* path = "";  // inside the reader's line buffer
};

class MapsReader {
 public:
  bool Open() {
    fd_ = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    have_ = pos_ = 0;
    return fd_ >= 0;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Next(Mapping& m) {
    while (ReadLine()) {
      if (Parse(m)) return true;
    }
    return false;
  }

 private:
  bool ReadLine() {
    size_t n = 0;
    for (;;) {
      if (pos_ == have_) {
        ssize_t r;
        do {
          r = read(fd_, chunk_, sizeof chunk_);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) {
          line_[n] = 0;
          return n > 0;
        }
        have_ = static_cast<size_t>(r);
        pos_ = 0;
      }
      char c = chunk_[pos_++];
      if (c == '\n') break;
      if (n + 1 < sizeof line_) line_[n++] = c;  // an overlong path is cut
    }
    line_[n] = 0;
    return true;
  }
  static bool Hex(const char*& p, uint64_t& v) {
    v = 0;
    const char* start = p;
    for (;; ++p) {
      char c = *p;
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) break;
      v = v << 4 | static_cast<uint64_t>(d);
    }
    return p != start;
  }
  static void SkipField(const char*& p) {
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
  }
  // "start-end perms offset dev inode   path"
  bool Parse(Mapping& m) {
    const char* p = line_;
    if (!Hex(p, m.start) || *p++ != '-' || !Hex(p, m.end) || *p++ != ' ') return false;
    m.readable = *p == 'r';
    SkipField(p);
    if (!Hex(p, m.offset)) return false;
    while (*p == ' ') ++p;
    SkipField(p);  // device
    SkipField(p);  // inode
    m.path = p;
    return m.end > m.start;
  }

  int fd_ = -1;
  char chunk_[8192];
  size_t have_ = 0;
  size_t pos_ = 0;
  char line_[kPathBytes + 256];
};

MapsReader g_Maps;

// A module being collected from its mappings.
struct PendingModule {
  bool open = false;
  char path[kPathBytes];
  uint64_t base = 0;
  uint64_t end = 0;
  uint64_t readableEnd = 0;  // end of the readable mappings that follow base without a gap
};
PendingModule g_Module;
uint32_t g_ModuleCount = 0;

bool SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The GNU build id from the module's own headers in memory, read only inside
// its readable mappings.
uint32_t BuildIdFromMemory(const PendingModule& m, unsigned char* out) {
  uint64_t readable = m.readableEnd - m.base;
  Elf64_Ehdr eh;
  if (readable < sizeof eh) return 0;
  std::memcpy(&eh, reinterpret_cast<const void*>(m.base), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return 0;
  if (eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phoff > readable ||
      eh.e_phnum > (readable - eh.e_phoff) / sizeof(Elf64_Phdr))
    return 0;
  auto phdr = [&](int i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, reinterpret_cast<const char*>(m.base + eh.e_phoff + i * sizeof(Elf64_Phdr)), sizeof ph);
    return ph;
  };
  // The address that file offset 0 has in the file's own numbering; the
  // difference to base is the load bias (0 for a fixed-address program).
  uint64_t fileStart = UINT64_MAX;
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph = phdr(i);
    if (ph.p_type == PT_LOAD && ph.p_vaddr >= ph.p_offset && ph.p_vaddr - ph.p_offset < fileStart)
      fileStart = ph.p_vaddr - ph.p_offset;
  }
  if (fileStart == UINT64_MAX) return 0;
  uint64_t bias = m.base - fileStart;
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph = phdr(i);
    if (ph.p_type != PT_NOTE) continue;
    uint64_t at = bias + ph.p_vaddr;
    if (at < m.base || at > m.readableEnd || ph.p_filesz > m.readableEnd - at) continue;
    uint64_t align = ph.p_align == 8 ? 8 : 4;
    uint64_t end = at + ph.p_filesz;
    while (end - at >= sizeof(Elf64_Nhdr)) {
      Elf64_Nhdr nh;
      std::memcpy(&nh, reinterpret_cast<const void*>(at), sizeof nh);
      // The description starts at the note's alignment counted from the
      // note's start (header and name together), not from the name's start:
      // the 12-byte header and the 4-byte "GNU" name already end on 8 bytes.
      uint64_t name = at + sizeof nh;
      uint64_t headSize = (sizeof nh + uint64_t(nh.n_namesz) + align - 1) & ~(align - 1);
      uint64_t descSize = (nh.n_descsz + align - 1) & ~(align - 1);
      if (headSize > end - at || descSize > end - at - headSize) break;
      uint64_t desc = at + headSize;
      if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 &&
          std::memcmp(reinterpret_cast<const void*>(name), "GNU", 4) == 0 && nh.n_descsz <= kCrashDumpMaxBuildId) {
        std::memcpy(out, reinterpret_cast<const void*>(desc), nh.n_descsz);
        return nh.n_descsz;
      }
      at = desc + descSize;
    }
  }
  return 0;
}

void FlushModule() {
  if (!g_Module.open) return;
  g_Module.open = false;
  static unsigned char s_BuildId[kCrashDumpMaxBuildId];
  Elf64_Ehdr eh;
  // Only ELF files are modules (fonts, locale archives and data files are
  // mapped too).
  if (g_Module.readableEnd - g_Module.base < sizeof eh) return;
  std::memcpy(&eh, reinterpret_cast<const void*>(g_Module.base), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return;
  uint32_t idLength = BuildIdFromMemory(g_Module, s_BuildId);
  g_Out.U64(g_Module.base);
  g_Out.U64(g_Module.end - g_Module.base);
  g_Out.U32(idLength);
  g_Out.Bytes(s_BuildId, idLength);
  g_Out.Text(g_Module.path, TextLength(g_Module.path));
  ++g_ModuleCount;
}

void AddMapping(const Mapping& m) {
  if (m.path[0] != '/') {
    FlushModule();
    return;
  }
  if (g_Module.open && SameText(g_Module.path, m.path) && m.offset != 0) {
    if (m.readable && m.start == g_Module.readableEnd) g_Module.readableEnd = m.end;
    g_Module.end = m.end;
    return;
  }
  FlushModule();
  // A module starts at the mapping of its file's first byte.
  if (m.offset != 0) return;
  size_t n = 0;
  while (m.path[n] && n + 1 < sizeof g_Module.path) {
    g_Module.path[n] = m.path[n];
    ++n;
  }
  g_Module.path[n] = 0;
  g_Module.base = m.start;
  g_Module.end = m.end;
  g_Module.readableEnd = m.readable ? m.end : m.start;
  g_Module.open = true;
}

// The stack found while the mappings are walked: from the stack pointer to
// the end of its mapping. After an overflow the pointer lies below the stack
// mapping; the mapping just above it is then taken from its start.
struct StackRange {
  uint64_t from = 0;
  uint64_t to = 0;
};

void NoteStack(const Mapping& m, uint64_t sp, StackRange& range) {
  constexpr uint64_t kOverflowReach = 1024 * 1024;
  if (m.start <= sp && sp < m.end) {
    range = {sp, m.end};
  } else if (range.to == 0 && m.start > sp && m.start - sp <= kOverflowReach) {
    range = {m.start, m.end};
  }
}

void WriteModules(uint64_t sp, StackRange& stack) {
  BeginSection(CrashSection::Modules);
  uint64_t countAt = g_Out.pos();
  g_Out.U32(0);  // the count, patched below
  g_Out.U32(0);
  g_ModuleCount = 0;
  g_Module.open = false;
  if (g_Maps.Open()) {
    Mapping m;
    while (g_Maps.Next(m) && g_Out.ok()) {
      AddMapping(m);
      NoteStack(m, sp, stack);
    }
    FlushModule();
    g_Maps.Close();
  }
  EndSection();
  unsigned char count[4];
  PutLE(count, g_ModuleCount, 4);
  g_Out.Patch(countAt, count, 4);
}

void WriteStack(StackRange stack) {
  BeginSection(CrashSection::Stack);
  if (g_ArgStart > stack.from && g_ArgStart < stack.to) stack.to = g_ArgStart;
  uint64_t size = stack.to - stack.from;
  if (size > kCrashDumpMaxStackBytes) size = kCrashDumpMaxStackBytes;
  g_Out.U64(stack.from);
  if (size > 0) g_Out.Memory(reinterpret_cast<const void*>(stack.from), size);
  EndSection();
}

}  // namespace

const char* CrashRegisterName(uint32_t machine, uint32_t index) {
  static const char* const kX86_64[kX86_64RegisterCount] = {
      "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp", "r8",  "r9",  "r10",
      "r11", "r12", "r13", "r14", "r15", "rip", "eflags", "trapno", "err", "cr2"};
  if (machine == kCrashMachineX86_64 && index < kX86_64RegisterCount) return kX86_64[index];
  return nullptr;
}

void PrepareCrashDumpWriter() {
  ssize_t n = readlink("/proc/self/exe", g_Program, sizeof g_Program - 1);
  g_ProgramLength = n > 0 ? static_cast<size_t>(n) : 0;
  g_Program[g_ProgramLength] = 0;
  if (uname(&g_System) != 0) std::memset(&g_System, 0, sizeof g_System);
  g_ArgStart = ReadArgStart();
  g_Prepared = true;
}

int CreateDumpFile(const char* path, LONG* systemError) {
  int fd;
  do {
    // Only the user may read it: it holds memory of the process.
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (systemError) *systemError = fd < 0 ? SystemErrorFromErrno(errno) : ERROR_SUCCESS;
  return fd;
}

void CloseDumpFile(int fd) {
  if (fd >= 0) close(fd);
}

bool WriteCrashDump(int fd, const FatalSignal& fault, LONG* systemError) {
  if (!g_Prepared) PrepareCrashDumpWriter();  // both steps are safe in a handler
  g_Out.Start(fd);
  g_SectionUsed = 0;
  // The header and table are written last, over this room.
  static const unsigned char s_Zero[kCrashDumpHeaderBytes + kSectionCount * kCrashDumpEntryBytes] = {};
  g_Out.Bytes(s_Zero, sizeof s_Zero);
  WriteSystem();
  WriteException(fault);
  WriteRegisters(fault.context);
  WriteFrames(fault.context);
  StackRange stack;
  WriteModules(ContextStackPointer(fault.context), stack);
  WriteStack(stack);
  g_Out.Flush();
  WriteHeaderAndTable();
  if (systemError) *systemError = g_Out.ok() ? ERROR_SUCCESS : SystemErrorFromErrno(g_Out.error());
  return g_Out.ok();
}

}  // namespace plat
