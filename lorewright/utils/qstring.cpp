/*
 * Implements the string as a single heap buffer that is replaced, not resized: each change of
 * length builds a new buffer, frees the old one and stores the new pointer. Pointers obtained from
 * c_str therefore end with the next such change. Most setters lead to Assign, which turns null and
 * "" into a null buffer; AssignN builds its buffer itself.
 */
#include "lorewright/utils/qstring.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "lorewright/utils/assert.h"
#include "platform/base/codepage.h"

namespace lw {

namespace {

// A heap copy of the first _uLen bytes of _sStr, terminated.
char* CopyText(const char* _sStr, size_t _uLen) {
  char* p = new char[_uLen + 1];
  std::memcpy(p, _sStr, _uLen);
  p[_uLen] = 0;
  return p;
}

}  // namespace

qString::qString(const char* _sStr) { Assign(_sStr); }
// An empty source gives a null c_str, which Assign accepts, so the copy has a null buffer too.
qString::qString(const qString& _Other) { Assign(_Other.c_str()); }

qString& qString::operator=(const qString& _Other) {
  Assign(_Other.c_str());
  return *this;
}

qString& qString::operator=(const char* _sStr) {
  Assign(_sStr);
  return *this;
}

qString::~qString() { delete[] m_pBuf; }

void* qString::CastTo(int _iId) {
  LW_ANSWER(qStringIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qString::Destroy() { delete this; }

const char* qString::Assign(const char* _sStr) {
  // This only reports; assigning the string's own buffer still goes through and keeps the text.
  LW_VERIFY(!m_pBuf || _sStr != m_pBuf, LT_CRIT, "!m_pBuf || _sStr != m_pBuf");
  // The new text is copied before the old buffer goes, so that assigning the
  // string's own text (or a part of it) reads valid memory.
  char* pNew = (_sStr && _sStr[0]) ? CopyText(_sStr, std::strlen(_sStr)) : nullptr;
  delete[] m_pBuf;
  m_pBuf = pNew;
  return m_pBuf;
}

void qString::AppendChar(char _c) {
  const char s[2] = {_c, 0};
  Append(s);
}

void qString::Append(const char* _sStr) {
  // Past this branch m_pBuf is not null, which the strlen below relies on. Assign also deals with
  // a null or empty _sStr.
  if (IsEmpty()) {
    Assign(_sStr);
    return;
  }
  if (!_sStr || !_sStr[0]) return;
  size_t uOld = std::strlen(m_pBuf);
  size_t uAdd = std::strlen(_sStr);
  char* p = new char[uOld + uAdd + 1];
  std::memcpy(p, m_pBuf, uOld);
  // The extra byte copies the terminator. The old buffer is freed only afterwards, so a string may
  // append its own text: "ab" becomes "abab".
  std::memcpy(p + uOld, _sStr, uAdd + 1);
  delete[] m_pBuf;
  m_pBuf = p;
}

const char* qString::Format(const char* _sFormat, ...) {
  va_list args;
  va_start(args, _sFormat);
  const char* r = FormatV(_sFormat, args);
  va_end(args);
  return r;
}

const char* qString::FormatV(const char* _sFormat, va_list _Args) {
  // Formatting into a separate buffer lets the arguments point at this string's own text.
  char buf[FORMAT_LIMIT] = {};
  int n = _sFormat ? std::vsnprintf(buf, sizeof(buf), _sFormat, _Args) : -1;
  if (n < 0) {
    Assign(nullptr);
    return nullptr;
  }
  // A longer result has been cut to the buffer by vsnprintf.
  return Assign(buf);
}

char qString::GetAt(unsigned _uPos) const {
  if (!m_pBuf) return 0;
  // The length check makes a position past the end give 0 instead of reading outside the buffer.
  return _uPos < std::strlen(m_pBuf) ? m_pBuf[_uPos] : 0;
}

// The buffer always has room for _uCount characters, however short the source: "ab" with a count
// of 5 gives two characters and four zero bytes. A null source or a count of 0 gives a null
// buffer, but "" with a count of 3 gives four zero bytes, so c_str is then not null although
// IsEmpty is true.
const char* qString::AssignN(const char* _sStr, size_t _uCount) {
  char* pNew = nullptr;
  if (_sStr && _uCount != 0) {
    pNew = new char[_uCount + 1];
    // Up to _uCount characters of the source; zero bytes after a shorter one.
    size_t uLen = strnlen(_sStr, _uCount);
    std::memcpy(pNew, _sStr, uLen);
    std::memset(pNew + uLen, 0, _uCount + 1 - uLen);
  }
  delete[] m_pBuf;
  m_pBuf = pNew;
  return m_pBuf;
}

void qString::Clear() {
  delete[] m_pBuf;
  m_pBuf = nullptr;
}

size_t qString::GetLength() const { return m_pBuf ? std::strlen(m_pBuf) : 0; }

const char* qString::Left(size_t _uCount) const {
  static qString s_Left;
  if (!m_pBuf) {
    s_Left.Clear();
    return s_Left.c_str();
  }
  return s_Left.AssignN(m_pBuf, _uCount);
}

void qString::MakeUpper() {
  if (!m_pBuf) return;
  // One byte is replaced by one byte, so the length stays and no new buffer is needed. The cast to
  // unsigned char keeps letters above 127 from turning into negative codes.
  for (char* p = m_pBuf; *p; ++p) *p = static_cast<char>(plat::Cp1251ToUpper(static_cast<unsigned char>(*p)));
}

// Null and "" compare as equal, since both sides are turned into "" first.
bool qString::Differs(const char* _sStr) const { return std::strcmp(safe_str(), _sStr ? _sStr : "") != 0; }

qString qString::operator+(const char* _sStr) const {
  qString s(*this);
  s.Append(_sStr);
  return s;
}

qStringIface* CreateString(qStringIface** _ppString) {
  qStringIface* p = new (std::nothrow) qString();
  if (_ppString) *_ppString = p;
  return p;
}

}  // namespace lw
