// Stack capture for hunting synchronisation errors between game instances:
// qStackTracer captures call stacks and renders them with module, offset and
// function; qStackTraceSrv keeps a row of tracers and writes the recent stacks
// of one of them to "<prefix><n>.log" after a sync error. Inside the editor no
// trace server is ever registered, so the random draws and the assertion
// handler only check the global pointer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lorewright/utils/object.h"
#include "lorewright/utils/qstring.h"

namespace lw {

class qStackTracerIface : public qObject {
 public:
  virtual void SetMaxStacks(int _iMax) = 0;
  virtual int GetCount() = 0;
  // The text of stack _iIndex (none for an index outside the stacks); the
  // stack's user values through _ppUserData when given.
  virtual const char* PrintStack(int _iIndex, const std::vector<int>** _ppUserData = nullptr) = 0;
  virtual void CaptureStack() = 0;
  virtual void AddUserData(int _iValue) = 0;
};
LW_DECLARE_IID(qStackTracerIface, IID_qStackTracerIface);

class qStackTraceSrvIface : public qObject {
 public:
  virtual void SetMaxStacks(int _iTracer, int _iMax) = 0;
  virtual void SetCount(int _iCount) = 0;
  virtual int GetCount() = 0;
  virtual qStackTracerIface* GetTracer(int _iTracer) = 0;
  virtual void CaptureStack(int _iTracer) = 0;
  virtual void AddUserData(int _iTracer, int _iValue) = 0;
  virtual void DumpAll() = 0;
  virtual void DumpToFile(int _iTracer) = 0;
  virtual void CaptureCurrentStack() = 0;
};
LW_DECLARE_IID(qStackTraceSrvIface, IID_qStackTraceSrvIface);

class qStackTracer : public qStackTracerIface {
 public:
  // The most frames one capture walks.
  static constexpr int MAX_FRAMES = 100;

  struct Stack {
    std::vector<uintptr_t> m_aAddresses;  // return addresses, innermost first
    std::vector<int> m_aUserData;
  };

  qStackTracer() = default;
  ~qStackTracer() override = default;

  void* CastTo(int _iId) override;
  void Destroy() override;
  void SetMaxStacks(int _iMax) override;  // 0 = no limit
  int GetCount() override { return static_cast<int>(m_Data.size()); }
  const char* PrintStack(int _iIndex, const std::vector<int>** _ppUserData = nullptr) override;
  void CaptureStack() override __attribute__((noinline));
  void AddUserData(int _iValue) override;

  const Stack& GetStack(int _iIndex) const { return m_Data[static_cast<size_t>(_iIndex)]; }

 private:
  int m_iMaxStacks = 1;
  std::deque<Stack> m_Data;  // oldest first
  qString m_sText;
};

class qStackTraceSrv : public qStackTraceSrvIface {
 public:
  qStackTraceSrv() = default;
  ~qStackTraceSrv() override;

  void* CastTo(int _iId) override;
  void Destroy() override;
  void SetMaxStacks(int _iTracer, int _iMax) override;
  void SetCount(int _iCount) override;
  int GetCount() override { return static_cast<int>(m_apTracers.size()); }
  qStackTracerIface* GetTracer(int _iTracer) override;
  void CaptureStack(int _iTracer) override;
  void AddUserData(int _iTracer, int _iValue) override;
  void DumpAll() override;
  void DumpToFile(int _iTracer) override;
  void CaptureCurrentStack() override;

 private:
  std::vector<qStackTracer*> m_apTracers;  // owned; empty slots allowed
};

void CreateStackTracer(qStackTracerIface** _ppTracer);
void CreateStackTraceSrv(qStackTraceSrvIface** _ppSrv);

// The global trace server (none in the editor) and the prefix of dump names.
extern qStackTraceSrvIface* g_pStackTraceSrv;
extern std::string g_sSyncDumpPrefix;

}  // namespace lw
