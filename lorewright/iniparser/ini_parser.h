// qIniParser: reads the quest library's typed text files ("Weapon.cfg",
// "levels.cfg", "Survive.cfg", the text tables under text\) and single-object
// files, and expands description templates.
//
// A file starts objects with "Section=Name" lines (the section names of the
// object types), sets their parameters with "Key=values" commands, and carries
// list sections and named text sections, written "[Name]" (or "<Name>" on a
// line without square brackets), for the framework.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lorewright/utils/object.h"
#include "lorewright/utils/ref_object.h"

namespace lw {

class qRPGBaseObject;
class qRPGDataIface;
class qRPGFrameWorkIface;

enum qIniReadMode : int {
  INI_READ_HEADER = 0,       // start of every file
  INI_READ_LIST = 1,         // lines of a list section
  INI_READ_OBJPARAMS = 2,    // commands of the current object
  INI_READ_DESCRIPTION = 3,  // raw lines of a text section
  INI_READ_SKIP = 4,         // lines of a section being skipped
};

class qIniParserIface : public qObject {
 public:
  // The framework whose section names object lines are matched against, which
  // string commands receive and whose player name and texts templates write.
  virtual void SetMainFramework(qRPGFrameWorkIface* _pFW) = 0;
  // Where objects are found and made, and lists, texts and versions go.
  virtual void SetTargetFramework(qRPGFrameWorkIface* _pFW) = 0;
  // True when the file could be read: a regular file of the data tree (the
  // working folder or the program's), after every link.
  virtual bool LoadFile(const char* _sPath) = 0;
  virtual bool LoadObjectFile(qRPGBaseObject* _pObj, const char* _sPath) = 0;
  // Appends _sSrc to _Dest with its bracketed keys replaced by the object's
  // values for entry _iEntry (the object as a whole for a negative entry).
  virtual void ExpandTemplate(const char* _sSrc, qRPGBaseObject* _pObj, std::string& _Dest, int _iEntry) = 0;
};
LW_DECLARE_IID(qIniParserIface, IID_qIniParserIface);

class qIniParser : public qIniParserIface {
 public:
  // The longest line the reader takes; the rest of a longer line is read as
  // the next line.
  static constexpr size_t MAX_LINE_LEN = 999;

  qIniParser() = default;
  ~qIniParser() override = default;

  void* CastTo(int _iId) override;
  void Destroy() override;
  void SetMainFramework(qRPGFrameWorkIface* _pFW) override { m_pMainFW = _pFW; }
  void SetTargetFramework(qRPGFrameWorkIface* _pFW) override;
  bool LoadFile(const char* _sPath) override;
  bool LoadObjectFile(qRPGBaseObject* _pObj, const char* _sPath) override;
  void ExpandTemplate(const char* _sSrc, qRPGBaseObject* _pObj, std::string& _Dest, int _iEntry) override;

  // Read the text of a file named _sName, as LoadFile and LoadObjectFile do
  // once the file is read.
  void LoadText(const char* _sName, std::string_view _Text);
  void LoadObjectText(qRPGBaseObject* _pObj, const char* _sName, std::string_view _Text);

  int GetReadMode() const { return m_eCurReadMode; }
  qRPGBaseObject* GetCurrentObject() const { return m_pCurRPGObj.get(); }

  // The lines of a file's text as the reader takes them: CR LF read as LF,
  // each line at most MAX_LINE_LEN characters, line ends removed; the last
  // line is read whether or not it ends with a line break.
  static std::vector<std::string> SplitLines(std::string_view _Text);

 private:
  struct Split {
    bool m_bSplit = false;
    std::string m_sKey;
    std::string m_sValue;
  };

  void ReadText(const char* _sName, std::string_view _Text, bool _bObjectMode);
  // Handles one line of a file in normal mode.
  void HandleLine(const std::string& _Line);
  // Handles a bracketed section name: a list, a text section, or one to skip.
  void HandleSection(const std::string& _sName, bool _bBracketFirst);
  // Selects or makes the object of an object line.
  void SelectObject(int _iType, const std::string& _sName);
  // The type whose section name the key is, or -1.
  int FindSectionType(const std::string& _sKey);
  // Runs the "|" groups of a command; the result of the last one.
  bool RunCommands(const std::string& _sKey, const std::string& _sValue, bool _bObjectMode);
  bool RunCommand(const std::string& _sKey, const std::vector<std::string>& _asValues, bool _bObjectMode);
  // Appends the object's value of a template key.
  void AppendKeyValue(const std::string& _sKey, qRPGBaseObject* _pObj, std::string& _Dest, int _iEntry);

  static Split SplitLine(const std::string& _Line);
  static std::vector<std::string> SplitValues(const std::string& _sGroup);

  iref<qRPGBaseObject> m_pCurRPGObj;
  qRPGFrameWorkIface* m_pMainFW = nullptr;
  qRPGFrameWorkIface* m_pTargetFW = nullptr;
  qRPGDataIface* m_pTargetData = nullptr;
  int m_eCurReadMode = INI_READ_HEADER;
  // The file being read and the number of its current line.
  std::string m_sFileName;
  int m_iLineNum = 0;
};

void CreateIniParser(qIniParserIface** _ppParser);

// The integer value of a text as the standard decimal conversion reads it
// (0 when it is not a number), held to the range of int.
int TextToInt(const char* _sText);

}  // namespace lw
