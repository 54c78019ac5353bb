// The two faces of the object framework, which owns the role-playing objects of
// one data set and the texts that come with them. The quest server holds a
// whole framework and answers both faces too.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

// Both interfaces handle these through pointers, so forward declarations are enough and the header
// pulls in none of their classes.
class qRPGBaseObject;
class qRPGDataIface;
class qScriptHost;

// An implementation with both faces, such as qRPGFrameWork, contains qObject twice, so a
// conversion to qObject has to go through one of the faces first.
class qRPGFrameWorkIface : public qObject {
 public:
  // A new object of the type (null for a type no class makes); with
  // _bFinished it is a finished object at once.
  virtual qRPGBaseObject* CreateObject(int _iType, bool _bFinished) = 0;
  virtual qRPGBaseObject* FindObject(const char* _sName, bool _bLog) = 0;
  virtual qRPGBaseObject* FindBaseObjectByVid(int _iVid, int _iVidParam) = 0;
  virtual qRPGBaseObject* CloneByName(const char* _sName, bool _bLog) = 0;
  virtual qRPGBaseObject* CloneObject(qRPGBaseObject* _pObject) = 0;
  virtual int GetSkillById(int _iId, int _iParam) = 0;
  virtual int GetObjectSkill(qRPGBaseObject* _pObject, int _iParam) = 0;
  virtual const char* const* GetTextById(int _iId) = 0;
  virtual const char* GetTitle(qRPGBaseObject* _pObject) = 0;
  virtual qRPGBaseObject* BeginFind(int _iFlags, int _iValueA, int _iValueB) = 0;
  // Continues the search begun last. qRPGFrameWork keeps a single position and set of filters, so
  // a BeginFind inside a search loop replaces the outer search.
  virtual qRPGBaseObject* FindNext() = 0;
  virtual void SetHeroesBonusParam(int _iParam) = 0;
  virtual bool DestroyObject(qRPGBaseObject* _pObject) = 0;
  // Survive intervals are chained through consecutive ids with this call, and a null answer ends
  // their walk, so the order in which objects are numbered matters to them.
  virtual qRPGBaseObject* FindById(int _iId) = 0;
  // In qRPGFrameWork this is the same object seen through its other face, so the pointer lives
  // exactly as long as the framework.
  virtual qRPGDataIface* GetDataIface() = 0;
  virtual void SetTriple(int _iA, int _iB, int _iC) = 0;
  virtual void GetTriple(int* _piA, int* _piB, int* _piC) = 0;
  virtual void NotifyHost(int _iValue) = 0;
  virtual void ResetScriptCaches() = 0;
  virtual const char* GetTypeName(int _iType) = 0;
  virtual void SetScriptHost(qScriptHost* _pHost) = 0;
  // Default arguments are taken from the static type of the call, so an override has to repeat
  // these zeros or calls through the class and the interface would differ.
  virtual int CallScriptFunction(int _iFunc, const char* _sArgFormat, int _iArg1 = 0, int _iArg2 = 0,
                                 int _iArg3 = 0) = 0;
  virtual int FindScriptFunction(const char* _sName) = 0;
  virtual void SetPlayerName(const char* _sName) = 0;
  // qRPGFrameWork returns a pointer into its own string, so a caller that needs the name after
  // another SetPlayerName has to copy it.
  virtual const char* GetPlayerName() = 0;
  virtual int GetHostValue() = 0;
  virtual int GetObjectsCount() = 0;
  virtual void HostUpdate() = 0;
  virtual int HostQuery(int _iA, int _iB) = 0;
  virtual void CheckHashes() = 0;
  virtual void RegisterName(const char* _sName, qRPGBaseObject* _pObject) = 0;
};
LW_DECLARE_IID(qRPGFrameWorkIface, IID_qRPGFrameWorkIface);

class qRPGDataIface : public qObject {
 public:
  // Selectors of GetListEntry.
  static constexpr int LIST_RANKS = 17;
  static constexpr int LIST_HERO_SKILLS = 48;

  // The selectors are numbered apart from the framework's list modes: ranks are 17 here but mode 3
  // there, so the two cannot be exchanged.
  virtual const char* GetListEntry(int _iSelector, int _iNum) = 0;
  virtual bool ParseListCommand(const char* _sName) = 0;
  virtual bool BeginDescription(const char* _sName) = 0;
  virtual void AddListLine(const char* _sLine) = 0;
  virtual void EndFile() = 0;
  virtual const char* const* GetVidDirLines(int _iKind, const char* _sName) = 0;
  virtual const char* const* GetVidDirLinesFor(int _iKind, int _iA, int _iB) = 0;
  virtual const char* GetVidDirFirstLine(int _iA, int _iB) = 0;
  virtual const char* GetObjectText(const char* _sName) = 0;
  virtual const char* GetItemDescription(qRPGBaseObject* _pItem, bool _bTemplates) = 0;
  virtual void SetDescription(const char* _sName, const char* _sText) = 0;
  virtual void SetItemDescription(qRPGBaseObject* _pItem, const char* _sText) = 0;
  virtual const char* JoinLines(const char* const* _asLines, int _iCount) = 0;
  virtual const char* FormatHeroParam(qRPGBaseObject* _pHero, int _iParam) = 0;
  // True when the file was written.
  virtual bool SaveTexts(const char* _sFileName) = 0;
  virtual const char* GetText(const char* _sSection, const char* _sKey) = 0;
  virtual void AddLoadedFile(const char* _sName, int _iVersion) = 0;
  virtual int GetFileVersion(const char* _sName) = 0;
  virtual int GetLastFileVersion() = 0;
};
LW_DECLARE_IID(qRPGDataIface, IID_qRPGDataIface);

}  // namespace lw
