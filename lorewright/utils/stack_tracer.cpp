/*
 * Records call stacks with attached integers and later writes them out as text. The server holds
 * numbered tracers and forwards each call to one of them, creating it on first use; a tracer holds
 * its captures from oldest to newest. A capture stores only raw addresses, which keeps it cheap,
 * and they are turned into files, lines and functions when PrintStack runs. User data joins the
 * newest capture, so CaptureStack must come before AddUserData.
 */
#include "lorewright/utils/stack_tracer.h"

#include <cstdio>
#include <memory>
#include <new>

#include "lorewright/utils/assert.h"
#include "lorewright/utils/file_utils.h"
#include "platform/base/paths.h"
#include "platform/diag/stack_walk.h"
#include "platform/diag/symbols.h"

namespace lw {

qStackTraceSrvIface* g_pStackTraceSrv = nullptr;
std::string g_sSyncDumpPrefix;

namespace {

// Appends "    file (line): function\n" for an address with a source line.
void RenderFrame(const plat::Symbolizer& symbols, uintptr_t _uAddr, std::string& _Out) {
  plat::SymbolInfo info = symbols.LookupReturnAddress(_uAddr);
  // An address without a known source file adds nothing, so a rendering can have fewer lines than
  // the capture has frames.
  if (info.file.empty()) return;
  char head[64];
  std::snprintf(head, sizeof(head), " (%d): ", info.line);
  _Out += "    ";
  _Out += info.file;
  _Out += head;
  _Out += info.function.empty() ? "(Function name unavailable)" : info.function;
  _Out += "\n";
}

}  // namespace

void* qStackTracer::CastTo(int _iId) {
  LW_ANSWER(qStackTracerIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qStackTracer::Destroy() { delete this; }

// A new limit takes effect at the next capture; zero or less means no limit.
void qStackTracer::SetMaxStacks(int _iMax) { m_iMaxStacks = _iMax; }

void qStackTracer::CaptureStack() {
  // Room is made before the new entry is added, so the limit holds afterwards: with a limit of 3
  // and 3 stacks stored, one is dropped and the count is 3 again.
  if (m_iMaxStacks > 0) {
    while (static_cast<int>(m_Data.size()) >= m_iMaxStacks) m_Data.pop_front();
  }
  m_Data.emplace_back();
  uintptr_t frames[MAX_FRAMES];
  // The frame of this function, the capture machinery itself, is skipped.
  int n = plat::CaptureStack(frames, MAX_FRAMES - 1, 1);
  m_Data.back().m_aAddresses.assign(frames, frames + n);
  asm volatile("");  // keeps the capture from becoming a tail call
}

void qStackTracer::AddUserData(int _iValue) {
  if (!LW_VERIFY(!m_Data.empty(), LT_ERR, "!m_Data.empty()")) return;
  m_Data.back().m_aUserData.push_back(_iValue);
}

// The returned text belongs to the tracer and is overwritten by its next PrintStack. The user data
// pointer leads into the stored capture and ends when that capture is dropped. It is set before
// the symbols are loaded, so a caller has it even when that fails and null is returned.
const char* qStackTracer::PrintStack(int _iIndex, const std::vector<int>** _ppUserData) {
  if (_iIndex < 0 || _iIndex >= GetCount()) return nullptr;
  const Stack& stack = m_Data[static_cast<size_t>(_iIndex)];
  if (_ppUserData) *_ppUserData = &stack.m_aUserData;
  std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForProcess();
  if (!symbols) {
    LW_REPORT(LT_ERR, "0");
    return nullptr;
  }
  std::string text;
  for (uintptr_t addr : stack.m_aAddresses) RenderFrame(*symbols, addr, text);
  m_sText.Assign(text.c_str());
  // An empty rendering is still a rendering: "" rather than none.
  return m_sText.c_str() ? m_sText.c_str() : "";
}

qStackTraceSrv::~qStackTraceSrv() {
  // Slots whose tracer was never asked for are still null.
  for (qStackTracer*& p : m_apTracers) {
    if (p) p->Destroy();
    p = nullptr;
  }
}

void* qStackTraceSrv::CastTo(int _iId) {
  LW_ANSWER(qStackTraceSrvIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qStackTraceSrv::Destroy() { delete this; }

void qStackTraceSrv::SetMaxStacks(int _iTracer, int _iMax) {
  if (qStackTracerIface* p = GetTracer(_iTracer)) p->SetMaxStacks(_iMax);
}

// Shrinking destroys the tracers past the new count before resize drops their pointers, which
// would otherwise leak. Growing adds null slots, which GetTracer fills on demand.
void qStackTraceSrv::SetCount(int _iCount) {
  if (_iCount < 0) _iCount = 0;
  for (size_t i = static_cast<size_t>(_iCount); i < m_apTracers.size(); ++i)
    if (m_apTracers[i]) m_apTracers[i]->Destroy();
  m_apTracers.resize(static_cast<size_t>(_iCount), nullptr);
}

qStackTracerIface* qStackTraceSrv::GetTracer(int _iTracer) {
  if (!LW_VERIFY(_iTracer >= 0 && _iTracer < GetCount(), LT_ERR, "_iNum >= 0 && _iNum < m_Tracers.size()"))
    return nullptr;
  // A reference to the slot, so that the new tracer is stored in the server and found by the next
  // call.
  qStackTracer*& p = m_apTracers[static_cast<size_t>(_iTracer)];
  if (!p) p = new qStackTracer();
  return p;
}

void qStackTraceSrv::CaptureStack(int _iTracer) {
  if (qStackTracerIface* p = GetTracer(_iTracer)) p->CaptureStack();
}

void qStackTraceSrv::AddUserData(int _iTracer, int _iValue) {
  if (qStackTracerIface* p = GetTracer(_iTracer)) p->AddUserData(_iValue);
}

void qStackTraceSrv::DumpAll() {
  for (int i = 0; i < GetCount(); ++i) DumpToFile(i);
}

void qStackTraceSrv::DumpToFile(int _iTracer) {
  // The slot is read directly and not through GetTracer, so a dump neither reports a bad index nor
  // creates a tracer that was never used.
  if (_iTracer < 0 || _iTracer >= GetCount()) return;
  qStackTracer* pTracer = m_apTracers[static_cast<size_t>(_iTracer)];
  if (!pTracer || pTracer->GetCount() == 0) return;
  // File numbers start at 1: tracer 0 writes to the prefix followed by "1.log".
  std::string name = g_sSyncDumpPrefix + std::to_string(_iTracer + 1) + ".log";
  // Binary mode, because put already writes "\r\n" and text mode on Windows would add a second
  // "\r".
  FILE* f = plat::OpenFile(name, "wb");
  if (!f) {
    LogPrint(LT_WARN, "Can't write SynchroError data to file %s", name.c_str());
    return;
  }
  auto put = [f](const std::string& s) {
    std::string t = ToCrLf(s);
    std::fwrite(t.data(), 1, t.size(), f);
  };
  put("Last " + std::to_string(pTracer->GetCount()) + " function calls before SyncroError\n\n\n");
  for (int i = 0; i < pTracer->GetCount(); ++i) {
    std::string entry = "---User-data was: ";
    for (int v : pTracer->GetStack(i).m_aUserData) entry += " " + std::to_string(v);
    entry += "\n";
    const char* sStack = pTracer->PrintStack(i);
    // A stack that can't be rendered is reported, but its user data still goes into the file.
    LW_VERIFY(sStack, LT_ERR, "s");
    entry += sStack ? sStack : "";
    entry += "\n";
    put(entry);
    // Flushing after each entry hands it to the system, so finished entries survive if the program
    // dies during a later one.
    std::fflush(f);
  }
  put("---end of file\n");
  std::fclose(f);
}

// Uses a tracer of its own that ends with the call, so the captures held by the numbered tracers
// stay as they are.
void qStackTraceSrv::CaptureCurrentStack() {
  qStackTracer tracer;
  tracer.CaptureStack();
}

void CreateStackTracer(qStackTracerIface** _ppTracer) {
  qStackTracerIface* p = new (std::nothrow) qStackTracer();
  if (_ppTracer) *_ppTracer = p;
}

void CreateStackTraceSrv(qStackTraceSrvIface** _ppSrv) {
  qStackTraceSrvIface* p = new (std::nothrow) qStackTraceSrv();
  if (_ppSrv) *_ppSrv = p;
}

}  // namespace lw
