// qString: the quest library's string. One heap buffer of exactly the text's
// length plus one; an empty string is always a null buffer (c_str gives null).
// Texts are code page 1251 bytes.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "lorewright/utils/object.h"

namespace lw {

// A text that is there and not empty: null and "" are both empty.
inline bool NonEmpty(const char* _s) { return _s && _s[0]; }

class qStringIface : public qObject {
 public:
  virtual const char* Assign(const char* _sStr) = 0;
  virtual const char* c_str() const = 0;
  virtual void AppendChar(char _c) = 0;
  virtual void Append(const char* _sStr) = 0;
  // Longer results are cut at FORMAT_LIMIT - 1 characters. Null (and the
  // string empty) when formatting fails.
  virtual const char* Format(const char* _sFormat, ...) __attribute__((format(printf, 2, 3))) = 0;
  virtual bool IsEmpty() const = 0;
  virtual char GetAt(unsigned _uPos) const = 0;
  virtual const char* AssignN(const char* _sStr, size_t _uCount) = 0;
};
LW_DECLARE_IID(qStringIface, IID_qStringIface);

class qString : public qStringIface {
 public:
  // The size of the formatting buffer of Format and of the log console.
  static constexpr size_t FORMAT_LIMIT = 4096;

  qString() = default;
  qString(const char* _sStr);  // NOLINT: converts like the text it holds
  qString(const qString& _Other);
  qString& operator=(const qString& _Other);
  qString& operator=(const char* _sStr);
  ~qString() override;

  void* CastTo(int _iId) override;
  void Destroy() override;
  const char* Assign(const char* _sStr) override;
  const char* c_str() const override { return m_pBuf; }
  void AppendChar(char _c) override;
  void Append(const char* _sStr) override;
  const char* Format(const char* _sFormat, ...) override __attribute__((format(printf, 2, 3)));
  const char* FormatV(const char* _sFormat, va_list _Args);
  bool IsEmpty() const override { return !m_pBuf || !m_pBuf[0]; }
  char GetAt(unsigned _uPos) const override;
  const char* AssignN(const char* _sStr, size_t _uCount) override;

  void Clear();
  size_t GetLength() const;
  // The first _uCount characters, held in one string shared by every call.
  const char* Left(size_t _uCount) const;
  void MakeUpper();
  bool Differs(const char* _sStr) const;
  qString operator+(const char* _sStr) const;

  // The text or "" (never null), for callers that need a C string.
  const char* safe_str() const { return m_pBuf ? m_pBuf : ""; }

 private:
  char* m_pBuf = nullptr;
};

// Makes a new empty string on the heap, stores it and returns it.
qStringIface* CreateString(qStringIface** _ppString);

}  // namespace lw
