/*
 * Parses a dump held in memory in one pass. ReadCrashDump walks the header and section table with
 * one Cursor, and for each known section opens a second Cursor limited to that section's bytes and
 * hands it to the matching reader, which fills its part of CrashDump. The cursors share the
 * caller's error string, and the first failure ends the parse. Counts are compared with the bytes
 * left before a vector is sized from them, so a damaged count cannot cause a huge allocation.
 */
#include "platform/diag/crash_dump_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/diag/crash_dump.h"

namespace plat {
namespace {

// A cursor over one range of the dump; a read past its end fails and says
// where (as an offset into the whole file). A failure names the start of the
// last field read, the one found wrong.
class Cursor {
 public:
  // Holds a view and a reference, so the dump bytes and the error string must outlive the cursor.
  // base is where the view starts in the file; it turns local positions into file offsets.
  Cursor(std::string_view bytes, uint64_t base, std::string& error) : bytes_(bytes), base_(base), error_(error) {}

  size_t left() const { return bytes_.size() - pos_; }
  uint64_t offset() const { return base_ + pos_; }
  bool Fail(const std::string& what) { return FailAt(base_ + last_, what); }
  // For a count checked after the fields that follow it.
  bool FailAt(uint64_t at, const std::string& what) {
    // The first message wins; a later failure on the same string cannot hide it.
    if (error_.empty()) error_ = "at byte " + std::to_string(at) + ": " + what;
    return false;
  }
  bool U32(uint32_t& v, const char* what) {
    uint64_t w = 0;
    if (!Little(4, w, what)) return false;
    v = static_cast<uint32_t>(w);
    return true;
  }
  bool U64(uint64_t& v, const char* what) { return Little(8, v, what); }
  bool Bytes(size_t n, std::string& out, const char* what) {
    last_ = pos_;
    // Comparing with left() rather than adding n to pos_ keeps a huge length from wrapping around.
    if (n > left()) return Fail(std::string(what) + " of " + std::to_string(n) + " bytes runs past its end");
    out.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  bool Text(std::string& out, const char* what) {
    uint32_t n = 0;
    return U32(n, what) && Bytes(n, out, what);
  }
  std::string_view Rest() {
    std::string_view r = bytes_.substr(pos_);
    pos_ = bytes_.size();
    return r;
  }

 private:
  bool Little(int n, uint64_t& v, const char* what) {
    last_ = pos_;
    v = 0;
    if (static_cast<size_t>(n) > left()) return Fail(std::string(what) + " runs past its end");
    // Starts at the highest byte and shifts down to the lowest, so the host's byte order does not
    // matter: 01 02 00 00 gives 0x0201, or 513. The unsigned cast stops a byte of 0x80 or more
    // from being sign-extended.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes_[pos_ + static_cast<size_t>(i)]);
    pos_ += static_cast<size_t>(n);
    return true;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  // Set before the bounds check, so a field that is cut short is also the one Fail names.
  size_t last_ = 0;
  uint64_t base_;
  std::string& error_;
};

bool ReadSystem(Cursor& c, CrashDump& d) {
  uint32_t reserved = 0;
  // The && chain reads the fields in file order and stops at the first failure. The cast lets U64
  // fill the signed time in place, since signed and unsigned forms of one type may alias.
  return c.U32(d.processId, "process id") && c.U32(d.threadId, "thread id") &&
         c.U64(reinterpret_cast<uint64_t&>(d.timeSeconds), "time") &&
         c.U32(d.timeNanoseconds, "time nanoseconds") && c.U32(reserved, "reserved field") &&
         c.Text(d.program, "program path") && c.Text(d.kernel, "kernel") && c.Text(d.machine, "machine");
}

bool ReadException(Cursor& c, CrashDump& d) {
  uint32_t sig = 0, code = 0, reserved = 0;
  if (!c.U32(sig, "signal") || !c.U32(code, "signal code") || !c.U32(d.exceptionCode, "exception code") ||
      !c.U32(d.exceptionFlags, "exception flags") || !c.U64(d.exceptionAddress, "exception address"))
    return false;
  // Taken before the read because the reserved field is read before the count is checked; plain
  // Fail would then name the wrong field.
  uint64_t countAt = c.offset();
  if (!c.U32(d.numberParameters, "parameter count") || !c.U32(reserved, "reserved field")) return false;
  // Stored as unsigned bits and turned back here: 0xFFFFFFFA becomes -6.
  d.signal = static_cast<int32_t>(sig);
  d.signalCode = static_cast<int32_t>(code);
  if (d.numberParameters > 15) return c.FailAt(countAt, "parameter count " + std::to_string(d.numberParameters) + " above 15");
  // The section holds 15 slots whatever numberParameters says, so all are read; the count tells
  // how many matter.
  for (uint64_t& v : d.exceptionInformation)
    if (!c.U64(v, "exception parameter")) return false;
  return true;
}

// count u64 values, at most max of them, all inside what is left; the count
// was read at countAt.
bool ReadValues(Cursor& c, uint64_t countAt, uint32_t count, uint32_t max, const char* what,
                std::vector<uint64_t>& out) {
  // Dividing the bytes left avoids overflow in count * 8. With 20 bytes left, at most 2 values
  // pass. After this check the U64 calls below cannot run short, so their results are not tested.
  if (count > max || count > c.left() / 8)
    return c.FailAt(countAt, std::string(what) + " count " + std::to_string(count) + " does not fit the section");
  out.resize(count);
  for (uint64_t& v : out) c.U64(v, what);
  return true;
}

bool ReadRegisters(Cursor& c, CrashDump& d) {
  uint32_t count = 0;
  if (!c.U32(d.registerMachine, "machine")) return false;
  uint64_t countAt = c.offset();
  return c.U32(count, "register count") &&
         ReadValues(c, countAt, count, kCrashDumpMaxRegisters, "register", d.registers);
}

bool ReadStack(Cursor& c, CrashDump& d) {
  if (!c.U64(d.stackAddress, "stack address")) return false;
  // The section carries no length of its own for the memory: what follows the address is the
  // stack, possibly nothing.
  if (c.left() > kCrashDumpMaxStackBytes) return c.Fail("stack memory above 256 KiB");
  d.stack.assign(c.Rest());
  return true;
}

bool ReadFrames(Cursor& c, CrashDump& d) {
  uint32_t count = 0, reserved = 0;
  uint64_t countAt = c.offset();
  return c.U32(count, "frame count") && c.U32(reserved, "reserved field") &&
         ReadValues(c, countAt, count, kCrashDumpMaxFrames, "frame", d.frames);
}

bool ReadModules(Cursor& c, CrashDump& d) {
  uint32_t count = 0, reserved = 0;
  uint64_t countAt = c.offset();
  if (!c.U32(count, "module count") || !c.U32(reserved, "reserved field")) return false;
  // The smallest entry: base, size, build-id length and path length.
  constexpr size_t kSmallestEntry = 8 + 8 + 4 + 4;
  // Both texts of an entry may be empty, so 24 bytes is the least it takes: 100 bytes left allow
  // at most 4 modules. This only bounds the resize; the reads below still check each entry.
  if (count > c.left() / kSmallestEntry)
    return c.FailAt(countAt, "module count " + std::to_string(count) + " does not fit the section");
  d.modules.resize(count);
  for (CrashDumpModule& m : d.modules) {
    uint32_t idLength = 0;
    if (!c.U64(m.base, "module base") || !c.U64(m.size, "module size") || !c.U32(idLength, "build-id length"))
      return false;
    if (idLength > kCrashDumpMaxBuildId) return c.Fail("build id of " + std::to_string(idLength) + " bytes");
    if (!c.Bytes(idLength, m.buildId, "build id") || !c.Text(m.path, "module path")) return false;
  }
  return true;
}

}  // namespace

const CrashDumpModule* CrashDump::ModuleAt(uint64_t address) const {
  for (const CrashDumpModule& m : modules)
    if (address >= m.base && address - m.base < m.size) return &m;
  return nullptr;
}

bool ReadCrashDump(std::string_view bytes, CrashDump& dump, std::string& error) {
  // Clears earlier results, so a CrashDump can be reused. After a failure it keeps what was read
  // so far, and the flag of the failing section may already be set; rely on the contents only when
  // the result is true.
  dump = CrashDump();
  error.clear();
  Cursor head(bytes, 0, error);
  std::string magic;
  if (!head.Bytes(4, magic, "magic")) return false;
  if (std::memcmp(magic.data(), kCrashDumpMagic, 4) != 0) return head.Fail("not a crash dump (no \"GWCD\")");
  uint32_t count = 0, reserved = 0;
  if (!head.U32(dump.version, "version")) return false;
  if (dump.version != kCrashDumpVersion) return head.Fail("unknown version " + std::to_string(dump.version));
  if (!head.U32(count, "section count")) return false;
  // The reserved field is still unread, so its 4 bytes are taken off first, with min preventing a
  // wrap below zero. A 40-byte file has 28 bytes left here, 24 without the field, which is room
  // for one entry.
  if (count > kCrashDumpMaxSections || count > (head.left() - std::min<size_t>(head.left(), 4)) / kCrashDumpEntryBytes)
    return head.Fail("section count " + std::to_string(count) + " does not fit the file");
  if (!head.U32(reserved, "reserved field")) return false;
  uint64_t tableEnd = kCrashDumpHeaderBytes + static_cast<uint64_t>(count) * kCrashDumpEntryBytes;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type = 0, pad = 0;
    uint64_t offset = 0, size = 0;
    if (!head.U32(type, "section type") || !head.U32(pad, "reserved field") || !head.U64(offset, "section offset") ||
        !head.U64(size, "section size"))
      return false;
    // Data may not overlap the header or table. offset is checked first so that the subtraction
    // cannot wrap. Unknown types must pass this too, before they are skipped.
    if (offset < tableEnd || offset > bytes.size() || size > bytes.size() - offset)
      return head.Fail("section " + std::to_string(type) + " at " + std::to_string(offset) + " of " +
                       std::to_string(size) + " bytes lies outside the file");
    Cursor c(bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size)), offset, error);
    bool* seen = nullptr;
    bool (*read)(Cursor&, CrashDump&) = nullptr;
    switch (static_cast<CrashSection>(type)) {
      case CrashSection::System: seen = &dump.hasSystem, read = ReadSystem; break;
      case CrashSection::Exception: seen = &dump.hasException, read = ReadException; break;
      case CrashSection::Registers: seen = &dump.hasRegisters, read = ReadRegisters; break;
      case CrashSection::Stack: seen = &dump.hasStack, read = ReadStack; break;
      case CrashSection::Frames: seen = &dump.hasFrames, read = ReadFrames; break;
      case CrashSection::Modules: seen = &dump.hasModules, read = ReadModules; break;
      default: continue;  // a section of a later writer
    }
    // The new cursor has read nothing yet, so the message gives the start of the repeated section.
    if (*seen) return c.Fail("section " + std::to_string(type) + " appears twice");
    *seen = true;
    if (!read(c, dump)) return false;
  }
  return true;
}

std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (char ch : bytes) {
    // char may be signed; without the cast a byte such as 0xab could give a negative index. Here
    // it gives "ab".
    unsigned char b = static_cast<unsigned char>(ch);
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

}  // namespace plat
