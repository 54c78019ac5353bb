/*
 * Stores named sections of text lines and finds them again through the hash of their names. The
 * table keeps its sections and their hashes in two parallel vectors sorted by hash, so each
 * insertion or removal has to touch both at the same position. Add opens a section and makes it
 * the current one, and AddLine then appends to that section, so Add has to come first. Lookups by
 * name go through FindByName, which settles equal hashes by comparing the names themselves. Save
 * writes the text that Format builds from the sections that have lines.
 */
#include "lorewright/iniparser/item_info.h"

#include <cstring>

#include "lorewright/utils/assert.h"
#include "lorewright/utils/file_utils.h"
#include "lorewright/utils/hash.h"

namespace lw {

qItemInfo::~qItemInfo() { Clear(); }

void* qItemInfo::CastTo(int _iId) {
  LW_ANSWER(qItemInfoIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qItemInfo::Destroy() { delete this; }

void qItemInfo::AddString(const char* _sStr) {
  if (!_sStr) return;
  size_t len = std::strlen(_sStr);
  char* p = new char[len + 1];
  std::memcpy(p, _sStr, len + 1);
  if (m_Data.empty()) {
    m_Data.reserve(8);
  } else {
    m_Data.pop_back();  // the closing null entry
  }
  // The null entry goes back behind the new line, so a caller can walk the array from GetData
  // without knowing the count. Growth may move the array, so a pointer from GetData must not be
  // kept across AddString or Clear.
  m_Data.push_back(p);
  m_Data.push_back(nullptr);
  ++m_iCount;
}

const char* const* qItemInfo::GetData() { return m_Data.empty() ? nullptr : m_Data.data(); }

const char* qItemInfo::GetLine(int _iIndex) const {
  return (_iIndex >= 0 && _iIndex < m_iCount) ? m_Data[static_cast<size_t>(_iIndex)] : nullptr;
}

void qItemInfo::Clear() {
  // The loop is bounded by m_iCount and not by the vector's size, which is one larger because of
  // the closing null entry.
  for (int j = 0; j < m_iCount; ++j) {
    if (LW_VERIFY(m_Data[static_cast<size_t>(j)], LT_CRIT, "m_Data[ j ]")) delete[] m_Data[static_cast<size_t>(j)];
  }
  m_Data.clear();
  m_Data.shrink_to_fit();
  m_iCount = 0;
}

qItemInfoTable::~qItemInfoTable() {
  for (qItemInfo*& p : m_aInfos) {
    if (LW_VERIFY(p, LT_CRIT, "m_aInfos[ i ]")) p->Destroy();
    p = nullptr;
  }
}

void* qItemInfoTable::CastTo(int) {
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qItemInfoTable::Destroy() { delete this; }

// With hashes 10, 20, 30 and _uId 25, the search reads 20, then 30, and ends with hi at 1; Add
// puts the new entry at 1 + 1 = 2. For 5 it ends with hi at -1, which gives position 0. Among
// equal hashes it may return any of them.
int qItemInfoTable::FindItemBinarySearch(uint32_t _uId, bool _bInsertPos) const {
  int lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    uint32_t v = m_aIds[static_cast<size_t>(mid)];
    if (v == _uId) return mid;
    if (v < _uId)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Without a match hi is the last position whose hash is below _uId.
  return _bInsertPos ? hi : -1;
}

void qItemInfoTable::Add(const char* _sName) {
  uint32_t id = HashString(_sName);  // the framework's name hash
  LW_VERIFY(FindItemBinarySearch(id, false) == -1, LT_ERR, "this->FindItemBinarySearch( id, false ) == -1");
  // A hash that is already present gives the position of its match, so the new section goes right
  // behind it and the order stays ascending.
  int pos = FindItemBinarySearch(id, true) + 1;
  qItemInfo* pInfo = new qItemInfo();
  m_aInfos.insert(m_aInfos.begin() + pos, pInfo);
  m_aIds.insert(m_aIds.begin() + pos, id);
  m_iCurInfoPos = pos;
  pInfo->SetName(_sName);
}

void qItemInfoTable::AddLine(const char* _sLine) {
  // The position is -1 until the first Add, so a line that arrives before any section is reported
  // and dropped.
  if (!LW_VERIFY(m_iCurInfoPos >= 0 && m_iCurInfoPos < GetCount(), LT_CRIT, "m_iCurInfoPos >= 0")) return;
  qItemInfo* pInfo = m_aInfos[static_cast<size_t>(m_iCurInfoPos)];
  if (!LW_VERIFY(pInfo, LT_CRIT, "m_aInfos[ m_iCurInfoPos ]")) return;
  pInfo->AddString(_sLine);
}

void qItemInfoTable::RemoveAt(int _iPos) {
  if (!LW_VERIFY(_iPos >= 0 && _iPos < GetCount(), LT_CRIT, "_iPos >= 0 && _iPos < m_ItemsNum")) return;
  if (m_aInfos[static_cast<size_t>(_iPos)]) m_aInfos[static_cast<size_t>(_iPos)]->Destroy();
  m_aInfos.erase(m_aInfos.begin() + _iPos);
  m_aIds.erase(m_aIds.begin() + _iPos);
}

int qItemInfoTable::FindByName(const char* _sName) const {
  const uint32_t id = HashString(_sName);
  int pos = FindItemBinarySearch(id, false);
  if (pos < 0) return -1;
  while (pos > 0 && m_aIds[static_cast<size_t>(pos) - 1] == id) --pos;
  // The binary search may land anywhere in a run of equal hashes. The position has been moved back
  // to the start of the run, and each name in it is now compared; a null name counts as "".
  for (; pos < GetCount() && m_aIds[static_cast<size_t>(pos)] == id; ++pos) {
    const char* sName = m_aInfos[static_cast<size_t>(pos)] ? m_aInfos[static_cast<size_t>(pos)]->GetName() : nullptr;
    if (std::strcmp(sName ? sName : "", _sName ? _sName : "") == 0) return pos;
  }
  return -1;
}

void qItemInfoTable::Remove(const char* _sName) {
  int pos = FindByName(_sName);
  if (pos < 0) return;
  RemoveAt(pos);
}

qItemInfo* qItemInfoTable::GetAt(int _iPos) const {
  return (_iPos >= 0 && _iPos < GetCount()) ? m_aInfos[static_cast<size_t>(_iPos)] : nullptr;
}

qItemInfo* qItemInfoTable::Find(const char* _sName) const { return GetAt(FindByName(_sName)); }

const char* const* qItemInfoTable::GetLines(const char* _sName) {
  qItemInfo* pInfo = Find(_sName);
  return pInfo ? pInfo->GetData() : nullptr;
}

const char* qItemInfoTable::GetFirstLine(const char* _sName) {
  qItemInfo* pInfo = Find(_sName);
  if (!pInfo) return nullptr;
  const char* s = pInfo->GetLine(0);
  // A first line that starts with '<' is passed over. A section holding just that line gives null,
  // since GetLine finds nothing at index 1.
  if (s && s[0] == '<') s = pInfo->GetLine(1);
  return s;
}

int qItemInfoTable::GetLineCount(const char* _sName) {
  qItemInfo* pInfo = Find(_sName);
  return pInfo ? pInfo->GetCount() : 0;
}

std::string qItemInfoTable::Format() const {
  std::string out;
  for (const qItemInfo* pInfo : m_aInfos) {
    // A section without lines leaves no trace in the text. One named "a" with the lines "one" and
    // "two" becomes "<a>", "one" and "two", each ended by CR LF.
    if (!pInfo || pInfo->GetCount() == 0) continue;
    out += "<";
    out += pInfo->GetName() ? pInfo->GetName() : "";
    out += ">\r\n";
    for (int i = 0; i < pInfo->GetCount(); ++i) {
      out += pInfo->GetLine(i);
      out += "\r\n";
    }
  }
  return out;
}

bool qItemInfoTable::Save(const char* _sFileName) {
  if (!LW_VERIFY(_sFileName, LT_ERR, "_sFileName")) return false;
  return SaveWithBackup(_sFileName, Format());
}

}  // namespace lw
