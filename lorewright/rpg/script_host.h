// The game's script host: runs script functions and looks up game texts for the
// role-playing model. The framework passes its requests on when a host is
// attached; nothing in the editor attaches one.
#pragma once

namespace lw {

class qScriptHost {
 public:
  virtual ~qScriptHost() = default;
  // The result of script function _iFunc called with up to three integers
  // described by _sArgFormat ("%d%d" ...).
  virtual int CallScriptFunction(int _iFunc, const char* _sArgFormat, int _iArg1, int _iArg2, int _iArg3) = 0;
  // The number of a script function, -1 when there is none.
  virtual int FindScriptFunction(const char* _sName) = 0;
  // The game's text for a section and key, null when it has none.
  virtual const char* GetText(const char* _sSection, const char* _sKey) = 0;
  virtual void Notify(int _iValue, int _iArg) = 0;
  virtual int GetValue() = 0;
  virtual void Update() = 0;
  virtual int Query(int _iA, int _iB) = 0;
};

}  // namespace lw
