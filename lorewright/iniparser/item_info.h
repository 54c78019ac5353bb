// Named sections of text lines that belong to objects: descriptions, hero
// texts, sprite-type folders, mouse tips. qItemInfo is one section (or a plain
// list of lines); qItemInfoTable keeps sections sorted by the hash of their
// names and saves them as a text file ("<name>" then the lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lorewright/utils/object.h"
#include "lorewright/utils/qstring.h"

namespace lw {

class qItemInfoIface : public qObject {
 public:
  virtual void AddString(const char* _sStr) = 0;
  // The lines followed by a null entry; null when no line was ever added.
  virtual const char* const* GetData() = 0;
};
LW_DECLARE_IID(qItemInfoIface, IID_qItemInfoIface);

class qItemInfo : public qItemInfoIface {
 public:
  qItemInfo() = default;
  qItemInfo(const qItemInfo&) = delete;
  qItemInfo& operator=(const qItemInfo&) = delete;
  ~qItemInfo() override;

  void* CastTo(int _iId) override;
  void Destroy() override;
  void AddString(const char* _sStr) override;  // a null text is ignored
  const char* const* GetData() override;

  void SetName(const char* _sName) { m_sName.Assign(_sName); }
  const char* GetName() const { return m_sName.c_str(); }
  int GetCount() const { return m_iCount; }
  // The line at _iIndex, or null outside the lines.
  const char* GetLine(int _iIndex) const;
  void Clear();

 private:
  std::vector<char*> m_Data;  // heap copies of the lines, then a null entry
  int m_iCount = 0;
  qString m_sName;
};

class qItemInfoTableIface : public qObject {
 public:
  virtual void Add(const char* _sName) = 0;
  virtual void Remove(const char* _sName) = 0;
  virtual void AddLine(const char* _sLine) = 0;
  virtual const char* const* GetLines(const char* _sName) = 0;
  virtual const char* GetFirstLine(const char* _sName) = 0;
  virtual int GetLineCount(const char* _sName) = 0;
  // Writes the table; true when the file was written.
  virtual bool Save(const char* _sFileName) = 0;
};

class qItemInfoTable : public qItemInfoTableIface {
 public:
  qItemInfoTable() = default;
  qItemInfoTable(const qItemInfoTable&) = delete;
  qItemInfoTable& operator=(const qItemInfoTable&) = delete;
  ~qItemInfoTable() override;

  void* CastTo(int _iId) override;  // answers no id
  void Destroy() override;
  void Add(const char* _sName) override;
  void Remove(const char* _sName) override;
  void AddLine(const char* _sLine) override;
  const char* const* GetLines(const char* _sName) override;
  const char* GetFirstLine(const char* _sName) override;
  int GetLineCount(const char* _sName) override;
  // Keeps the old file as ".bak" and replaces it through a temporary file;
  // false (and the old file as it was) when it cannot be written.
  bool Save(const char* _sFileName) override;

  // The text Save writes: "<name>" and the lines of every section that has
  // lines, in table order, with CR LF line ends.
  std::string Format() const;
  // Binary search over the name hashes: the position of _uId, or -1; with
  // _bInsertPos, the position of the last hash below _uId when it is missing
  // (-1 when every hash is above it).
  int FindItemBinarySearch(uint32_t _uId, bool _bInsertPos) const;
  void RemoveAt(int _iPos);
  int GetCount() const { return static_cast<int>(m_aInfos.size()); }
  qItemInfo* GetAt(int _iPos) const;
  qItemInfo* Find(const char* _sName) const;
  int GetCurrentPos() const { return m_iCurInfoPos; }

 private:
  // The position of the section of that name, or -1: names whose hashes
  // are equal are told apart by the name itself.
  int FindByName(const char* _sName) const;

  std::vector<qItemInfo*> m_aInfos;  // owned
  std::vector<uint32_t> m_aIds;      // name hashes, ascending, parallel to m_aInfos
  int m_iCurInfoPos = -1;
};

}  // namespace lw
