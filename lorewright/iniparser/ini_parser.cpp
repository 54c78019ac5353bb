/*
 * Reads line-based text into game objects and expands bracketed templates into display text. Every
 * load ends in ReadText, which splits the text and sends each line either to HandleLine, steered
 * by the current read mode, or, for a single object's text, straight to RunCommands. Both ways
 * share the current object and the read mode, so these must be set before parameter lines arrive,
 * and ReadText resets both at its end. The target framework supplies the objects and takes list
 * and text lines, so it is set before a load, while the main framework supplies type names and
 * texts. ExpandTemplate works the other way, from an object's values to text.
 */
#include "lorewright/iniparser/ini_parser.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "lorewright/rpg/hero_iface.h"
#include "lorewright/rpg/item_taker.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/assert.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace lw {

namespace {

const char* const kBlanks = " \t";
const char kFontTag[] = "<Font=07/>";

// Strips blanks and tabs alone; a string of nothing else comes back empty.
std::string Trim(const std::string& _s) {
  size_t b = _s.find_first_not_of(kBlanks);
  if (b == std::string::npos) return std::string();
  size_t e = _s.find_last_not_of(kBlanks);
  return _s.substr(b, e - b + 1);
}

// The brackets of a line: square ones, or angle ones on a line with neither
// square bracket.
void Brackets(const std::string& _s, char* _pOpen, char* _pClose) {
  // One square bracket anywhere decides for the whole line: in "<a> [b]" the angle brackets are
  // plain text.
  bool bSquare = _s.find_first_of("[]") != std::string::npos;
  *_pOpen = bSquare ? '[' : '<';
  *_pClose = bSquare ? ']' : '>';
}

bool StartsWith(const std::string& _s, const char* _sPrefix) { return _s.rfind(_sPrefix, 0) == 0; }

bool StartsWithNoCase(const std::string& _s, const char* _sPrefix) {
  size_t n = std::strlen(_sPrefix);
  return _s.size() >= n && plat::EqualsNoCase(std::string_view(_s).substr(0, n), _sPrefix);
}

}  // namespace

// Reads a leading number and ignores what follows it: "12abc" gives 12, while null or text without
// digits gives 0. Values out of range stop at the limits of int.
int TextToInt(const char* _sText) {
  if (!_sText) return 0;
  const char* p = _sText;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool bNeg = false;
  if (*p == '+' || *p == '-') bNeg = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The cap is one above INT_MAX, because the negative range reaches one further. Capping at
    // each digit also keeps the multiplication by ten far from overflowing, however long the
    // number is.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (bNeg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

void* qIniParser::CastTo(int _iId) {
  LW_ANSWER(qIniParserIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

// The parser must have come from new, as in CreateIniParser, and must not be touched after this
// call.
void qIniParser::Destroy() { delete this; }

// Null clears both pointers. The cast can also give null, which is why each use of m_pTargetData
// tests it first.
void qIniParser::SetTargetFramework(qRPGFrameWorkIface* _pFW) {
  m_pTargetFW = _pFW;
  m_pTargetData = _pFW ? cast_to<qRPGDataIface>(_pFW) : nullptr;
}

// Empty lines are kept so that line numbers still count, but a final line break adds no extra
// line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> qIniParser::SplitLines(std::string_view _Text) {
  // CR LF reads as one line break, as in a file opened in text mode.
  std::string text;
  text.reserve(_Text.size());
  for (size_t i = 0; i < _Text.size(); ++i) {
    // A lone CR is kept here; it is removed below only when it stands at the end of a line.
    if (_Text[i] == '\r' && i + 1 < _Text.size() && _Text[i + 1] == '\n') continue;
    text.push_back(_Text[i]);
  }
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    size_t next = nl == std::string::npos ? text.size() : nl + 1;
    // The rest holds at least one character, so the cut never creates an empty line. It does add
    // an entry, so line numbers after it run ahead of the file's.
    if (end - pos > MAX_LINE_LEN) {
      // The rest of a longer line is read as the next line.
      end = pos + MAX_LINE_LEN;
      next = end;
    }
    std::string line = text.substr(pos, end - pos);
    // A line is a C string: a zero byte ends it.
    size_t nul = line.find('\0');
    // Only this line is cut; reading goes on after its line break, since the next position was
    // worked out before.
    if (nul != std::string::npos) line.resize(nul);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
    pos = next;
  }
  return lines;
}

// The files read are those of the data tree (the framework's and the quests'
// files, saved objects): only a regular file inside the tree is read, never a
// device, a FIFO or a file that a link leads outside to.
bool qIniParser::LoadFile(const char* _sPath) {
  if (!_sPath || !_sPath[0]) return false;
  std::string bytes;
  if (!plat::ReadDataFile(_sPath, bytes)) return false;
  // The result of LoadFile tells that the bytes were read, not that the lines were understood; bad
  // lines are only logged.
  ReadText(_sPath, bytes, false);
  return true;
}

void qIniParser::LoadText(const char* _sName, std::string_view _Text) { ReadText(_sName ? _sName : "", _Text, false); }

bool qIniParser::LoadObjectFile(qRPGBaseObject* _pObj, const char* _sPath) {
  if (!LW_VERIFY(_pObj, LT_ERR, "_pObj")) return false;
  if (!_sPath || !_sPath[0]) return false;
  std::string bytes;
  // A file that cannot be read leaves the parser as it was.
  if (!plat::ReadDataFile(_sPath, bytes)) return false;
  LoadObjectText(_pObj, _sPath, bytes);
  return true;
}

void qIniParser::LoadObjectText(qRPGBaseObject* _pObj, const char* _sName, std::string_view _Text) {
  if (!LW_VERIFY(_pObj, LT_ERR, "_pObj")) return;
  // Object and mode are set before ReadText, which checks for both and lets go of them when it
  // ends.
  m_pCurRPGObj.Set(_pObj);
  m_eCurReadMode = INI_READ_OBJPARAMS;
  ReadText(_sName ? _sName : "", _Text, true);
  // The flag is added to the bits already there, and it is set even when some lines failed to
  // parse.
  _pObj->SetClone(_pObj->GetClone() | CT_LOADED);
}

void qIniParser::ReadText(const char* _sName, std::string_view _Text, bool _bObjectMode) {
  // A wrong state is only reported; reading still goes on.
  if (_bObjectMode && !(m_pCurRPGObj.get() && m_eCurReadMode == INI_READ_OBJPARAMS))
    LW_REPORT(LT_ERR, "!_bLoadObj || ( m_pCurRPGObj && m_eCurReadMode == INI_READ_OBJPARAMS )");
  m_sFileName = _sName;
  // The file is registered with version 0 before any line is read; a FileVer line passes the same
  // name again with its number.
  if (m_pTargetData) m_pTargetData->AddLoadedFile(_sName, 0);
  std::vector<std::string> lines = SplitLines(_Text);
  for (size_t i = 0; i < lines.size(); ++i) {
    m_iLineNum = static_cast<int>(i) + 1;
    if (!_bObjectMode) {
      HandleLine(lines[i]);
      continue;
    }
    std::string line = lines[i];
    size_t comment = line.find(';');
    if (comment != std::string::npos) line.resize(comment);
    // In object mode there are no sections: a line without a usable "=" is passed over silently,
    // and the read mode is not consulted.
    Split split = SplitLine(Trim(line));
    if (split.m_bSplit && !RunCommands(split.m_sKey, split.m_sValue, true))
      LogPrint(LT_INPTERR, "String %d in %s was not parsed!", m_iLineNum, _sName);
  }
  if (m_pTargetData) m_pTargetData->EndFile();
  // The next text starts in header mode with no object, so its first lines cannot change the last
  // object of this one.
  m_eCurReadMode = INI_READ_HEADER;
  m_pCurRPGObj.Set(nullptr);
}

// The first "=" divides the line: "A = B = C" gives the key "A" and the value "B = C".
// "<Font=07/>" is not split, but "Name=<Font=07/>x" is, as its "=" stands before the bracket.
qIniParser::Split qIniParser::SplitLine(const std::string& _Line) {
  Split r;
  size_t eq = _Line.find('=');
  if (eq == std::string::npos) return r;
  char open, close;
  Brackets(_Line, &open, &close);
  size_t o = _Line.find(open);
  size_t c = _Line.find(close);
  // An "=" inside the first pair of brackets is part of a markup tag.
  if (o != std::string::npos && c != std::string::npos && o < eq && eq < c) return r;
  r.m_bSplit = true;
  r.m_sKey = Trim(_Line.substr(0, eq));
  r.m_sValue = Trim(_Line.substr(eq + 1));
  return r;
}

// The comparison is exact, including case. Without a main framework no key names a type, so no
// line can select an object.
int qIniParser::FindSectionType(const std::string& _sKey) {
  if (!m_pMainFW) return -1;
  for (int t = 0; t < TYPE_CNT; ++t) {
    const char* s = m_pMainFW->GetTypeName(t);
    if (s && _sKey == s) return t;
  }
  return -1;
}

void qIniParser::HandleLine(const std::string& _Raw) {
  std::string line = _Raw;
  // In a text section semicolons, indentation and empty lines belong to the text and are kept.
  if (m_eCurReadMode != INI_READ_DESCRIPTION) {
    // Outside text sections ";" starts a comment and the line is trimmed.
    size_t comment = line.find(';');
    if (comment != std::string::npos) line.resize(comment);
    line = Trim(line);
    if (line.empty()) return;
  }
  // Section lines come first in every mode: they end a list or text section.
  Split split = SplitLine(line);
  if (split.m_bSplit) {
    // A key that names a type selects an object, whatever the mode. Other split lines go on to the
    // switch below.
    int type = FindSectionType(split.m_sKey);
    if (type >= 0) {
      SelectObject(type, split.m_sValue);
      return;
    }
  } else if (line.find('=') == std::string::npos) {
    char open, close;
    Brackets(line, &open, &close);
    size_t o = line.find(open);
    size_t c = o == std::string::npos ? std::string::npos : line.find(close, o + 1);
    if (c != std::string::npos) {
      // The second argument tells whether the bracket opens the line, which decides what happens
      // to an unknown name.
      HandleSection(line.substr(o + 1, c - o - 1), o == 0);
      return;
    }
  }
  switch (m_eCurReadMode) {
    // Skipping lasts until a section line or an object line changes the mode.
    case INI_READ_SKIP: return;
    case INI_READ_LIST:
    case INI_READ_DESCRIPTION:
      if (m_pTargetData) m_pTargetData->AddListLine(line.c_str());
      return;
    default: break;
  }
  if (split.m_bSplit) {
    if (m_eCurReadMode == INI_READ_OBJPARAMS) {
      // The result can be ignored because RunCommand logs unknown commands and wrong value counts
      // itself.
      RunCommands(split.m_sKey, split.m_sValue, false);
      return;
    }
    if (m_eCurReadMode == INI_READ_HEADER && split.m_sKey == "FileVer") {
      if (m_pTargetData) m_pTargetData->AddLoadedFile(m_sFileName.c_str(), TextToInt(split.m_sValue.c_str()));
      return;
    }
  }
  LogPrint(LT_INPTERR, "String %s is unparsable!!!", split.m_bSplit ? split.m_sKey.c_str() : line.c_str());
}

void qIniParser::HandleSection(const std::string& _sName, bool _bBracketFirst) {
  // The name is offered as a list command first and as a description second; the first to accept
  // it sets the mode. An unknown name opening the line starts skipping, while one further inside
  // leaves the mode as it was.
  if (m_pTargetData && m_pTargetData->ParseListCommand(_sName.c_str())) {
    m_eCurReadMode = INI_READ_LIST;
  } else if (m_pTargetData && m_pTargetData->BeginDescription(_sName.c_str())) {
    m_eCurReadMode = INI_READ_DESCRIPTION;
  } else if (_bBracketFirst) {
    m_eCurReadMode = INI_READ_SKIP;
    LogPrint(LT_INPTERR, "!Obj %s was deleted, but Weapon.txt contain it's description", _sName.c_str());
  }
}

void qIniParser::SelectObject(int _iType, const std::string& _sName) {
  qRPGBaseObject* pObj = nullptr;
  if (m_pTargetFW) {
    // An object already known by this name is taken up again, so its new lines add to or replace
    // what it holds; the type matters only when one is created.
    pObj = m_pTargetFW->FindObject(_sName.c_str(), false);
    if (!pObj) {
      pObj = m_pTargetFW->CreateObject(_iType, true);
      if (pObj) pObj->SetName(_sName.c_str(), true);
    }
  }
  m_pCurRPGObj.Set(pObj);
  // The mode is set even without an object; RunCommand then refuses the lines that follow.
  m_eCurReadMode = INI_READ_OBJPARAMS;
}

std::vector<std::string> qIniParser::SplitValues(const std::string& _sGroup) {
  std::vector<std::string> values;
  size_t pos = 0;
  while (pos < _sGroup.size()) {
    size_t end = _sGroup.find(' ', pos);
    if (end == std::string::npos) end = _sGroup.size();
    // Equal positions mean two blanks in a row, which give no value. "10\t20" stays one value, and
    // TextToInt later reads it as 10.
    if (end > pos) {
      // Tabs separate nothing; they are only trimmed at a value's ends.
      std::string v = Trim(_sGroup.substr(pos, end - pos));
      if (LW_VERIFY(!v.empty(), LT_ERR, "strlen( CurStr ) > 0")) values.push_back(v);
    }
    pos = end + 1;
  }
  // An empty group is reported but still returned, so the command runs with no values.
  if (values.empty()) LW_REPORT(LT_ERR, "strlen( CurStr ) > 0");
  return values;
}

// Each part between bars runs the command once: "1 2|3 4" calls it with 1 and 2, then with 3 and
// 4. The result is that of the last part alone.
bool qIniParser::RunCommands(const std::string& _sKey, const std::string& _sValue, bool _bObjectMode) {
  bool bResult = false;
  size_t pos = 0;
  while (true) {
    size_t bar = _sValue.find('|', pos);
    std::string group = _sValue.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    bResult = RunCommand(_sKey, SplitValues(group), _bObjectMode);
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return bResult;
}

bool qIniParser::RunCommand(const std::string& _sKey, const std::vector<std::string>& _asValues, bool _bObjectMode) {
  qRPGBaseObject* pObj = m_pCurRPGObj.get();
  // In an object's own text, its type name with a single value renames the object instead of
  // running a command.
  if (_bObjectMode && _asValues.size() == 1 && pObj) {
    int type = FindSectionType(_sKey);
    if (type >= 0 && pObj->GetType() == type) {
      pObj->SetName(_asValues[0].c_str(), true);
      return true;
    }
  }
  if (!pObj) return false;
  const int n = static_cast<int>(_asValues.size());
  // Both arrays hold at least one entry, so that no callee sees a null array.
  std::vector<int> ints(_asValues.size() + 1, 0);
  std::vector<const char*> texts(_asValues.size() + 1, nullptr);
  for (size_t i = 0; i < _asValues.size(); ++i) {
    // Text that is no number becomes 0 here; string commands get the untouched words through the
    // other array.
    ints[i] = TextToInt(_asValues[i].c_str());
    texts[i] = _asValues[i].c_str();
  }
  int count = 0;
  int indices[MAX_PARAM_INDICES] = {};
  if (pObj->GetParamIndex(_sKey.c_str(), static_cast<int>(_sKey.size()), &count, indices)) {
    // The count comes from the object, so it is held within the size of the index array before it
    // is used.
    if (count < 0) count = 0;
    if (count > MAX_PARAM_INDICES) count = MAX_PARAM_INDICES;
    if (count > 0 && pObj->IsListParam(indices[0])) {
      // One call adds one entry and sends all its values to the same index, so a value with bars
      // adds one entry for each part.
      pObj->AddListEntry(indices[0]);
      for (int i = 0; i < n; ++i) pObj->SetParam(indices[0], ints[static_cast<size_t>(i)]);
      return true;
    }
    if (n == count) {
      for (int k = 0; k < count; ++k) pObj->SetParam(indices[k], ints[static_cast<size_t>(k)]);
      return true;
    }
    LW_REPORT(LT_INPTERR, "0");
    // With a wrong number of values, those that have an index are still stored: three values for
    // two indices set the first two, and the call fails.
    for (int k = 0; k < count && k < n; ++k) pObj->SetParam(indices[k], ints[static_cast<size_t>(k)]);
    LogPrint(LT_INPTERR, "%d parameters expected for command %s", count, _sKey.c_str());
    return false;
  }
  // Reached only when the key is no parameter. The integer form is tried first, and the string
  // form only if that one declines.
  if (pObj->ParseIntCommand(_sKey.c_str(), n, ints.data())) return true;
  if (pObj->ParseStringCommand(_sKey.c_str(), n, texts.data(), m_pMainFW)) return true;
  LogPrint(LT_INPTERR, "Command %s for object %s is unknown!!!", _sKey.c_str(),
           pObj->GetName() ? pObj->GetName() : "");
  return false;
}

// Appends to _Dest without clearing it. A bracket holding a key is replaced by the object's value,
// and one holding "=" is kept as markup.
void qIniParser::ExpandTemplate(const char* _sSrc, qRPGBaseObject* _pObj, std::string& _Dest, int _iEntry) {
  if (!_sSrc) return;
  const std::string src = _sSrc;
  char open, close;
  Brackets(src, &open, &close);
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] != open) {
      // Text, and a closing bracket without an opening one, are copied.
      _Dest.push_back(src[i++]);
      continue;
    }
    size_t c = src.find(close, i + 1);
    if (c == std::string::npos) break;  // an unclosed bracket ends the text
    std::string inner = src.substr(i + 1, c - i - 1);
    if (inner.find('=') != std::string::npos) {
      _Dest.push_back(open);
      _Dest += inner;
      // The slash closes the tag: "<Font=07>" comes out as "<Font=07/>".
      _Dest.push_back('/');
      _Dest.push_back(close);
    } else {
      AppendKeyValue(inner, _pObj, _Dest, _iEntry);
    }
    i = c + 1;
  }
}

// Parameter keys are tried first and end the call. Other keys depend on the object's type and on
// _iEntry: a negative entry handles player name and cost here, and any other leaves the key to the
// object.
void qIniParser::AppendKeyValue(const std::string& _sKey, qRPGBaseObject* _pObj, std::string& _Dest, int _iEntry) {
  if (!LW_VERIFY(_pObj, LT_ERR, "_pObj")) return;
  char buf[64];
  qItemTaker* pTaker = _pObj->GetItemTaker();
  qRPGHeroIface* pHero = pTaker ? cast_to<qRPGHeroIface>(pTaker) : nullptr;
  int count = 0;
  int indices[MAX_PARAM_INDICES] = {};
  if (_pObj->GetParamIndex(_sKey.c_str(), static_cast<int>(_sKey.size()), &count, indices)) {
    if (count < 0) count = 0;
    if (count > MAX_PARAM_INDICES) count = MAX_PARAM_INDICES;
    if (pTaker && count > 0) {
      int codes[MAX_PARAM_INDICES] = {};
      int unmet = pTaker->GetUnmetRequirements(_pObj, codes);
      // The loop stops at the array's size even if more unmet requirements are counted. Only the
      // first index of the key is compared, and the tag goes in front of the values.
      for (int k = 0; k < unmet && k < MAX_PARAM_INDICES; ++k)
        if (codes[k] == indices[0]) _Dest += kFontTag;
    }
    for (int k = 0; k < count; ++k) {
      // Several values are joined as a range: 10 and 15 show as "10-15".
      if (k > 0) _Dest += "-";
      int v = _pObj->GetSkillValue(indices[k]);
      if (_pObj->GetType() == TYPE_ARMOR && indices[k] == 2) {
        // An armour's hit points show as "current / full" while it is worn down.
        int cur = _pObj->GetSkillValue(6);
        // With a full value of 50, a current 0 shows as the font tag and "0 / 50", 30 as "30 /
        // 50", and 50 or more as "50".
        if (cur == 0)
          std::snprintf(buf, sizeof(buf), "%s%d / %d", kFontTag, 0, v);
        else if (cur < v)
          std::snprintf(buf, sizeof(buf), "%d / %d", cur, v);
        else
          std::snprintf(buf, sizeof(buf), "%d", v);
      } else {
        std::snprintf(buf, sizeof(buf), "%d", v);
      }
      _Dest += buf;
    }
    return;
  }
  if (_pObj->GetType() == TYPE_WEAPON && StartsWithNoCase(_sKey, "Wp_acc")) {
    int aim = _pObj->GetParam(9);
    // Parameter 9 falls into four classes: up to 5 is 0, 6 to 15 is 1, 16 to 25 is 2, and above
    // that 3. A value of 15 thus looks up "Aimrange1".
    int cls = aim < 6 ? 0 : aim < 16 ? 1 : aim < 26 ? 2 : 3;
    qRPGDataIface* pData = m_pMainFW ? m_pMainFW->GetDataIface() : nullptr;
    std::snprintf(buf, sizeof(buf), "Aimrange%d", cls);
    const char* s = pData ? pData->GetText("items", buf) : nullptr;
    if (s) _Dest += s;
  }
  if (_iEntry < 0) {
    if (StartsWith(_sKey, "PlayerName")) {
      const char* s = m_pMainFW ? m_pMainFW->GetPlayerName() : nullptr;
      if (s) _Dest += s;
    }
    if (_pObj->GetType() != TYPE_HERO && StartsWith(_sKey, "Cost")) {
      // The tag must come before the price to affect it. Without a hero as the item's taker the
      // price is shown plain.
      if (pHero && !pHero->CanAffordShopItem(_pObj)) _Dest += kFontTag;
      std::snprintf(buf, sizeof(buf), "%d$", _pObj->GetStackPrice());
      _Dest += buf;
    }
  } else {
    _pObj->FormatInfoParam(_sKey.c_str(), static_cast<int>(_sKey.size()), _Dest, _iEntry);
  }
}

void CreateIniParser(qIniParserIface** _ppParser) {
  // When memory runs out the caller receives null instead of an exception, so the pointer must be
  // tested. The parser is given back through Destroy.
  qIniParserIface* p = new (std::nothrow) qIniParser();
  if (_ppParser) *_ppParser = p;
}

}  // namespace lw
