// The classes the object framework makes, by object type. Each class joins in
// its own source file:
//
//   LW_REGISTER_RPG_OBJECT_TYPE(TYPE_WEAPON, [](int, qRPGFrameWork*) -> qRPGBaseObject* {
//     return new qRPGWeapon();
//   });
//
// A type no class has joined makes nothing (CreateObject reports "NewObject").
#pragma once

#include "lorewright/rpg/rpg_types.h"

namespace lw {

class qRPGBaseObject;
class qRPGFrameWork;

// Makes a new object of the type for the framework (which the object is not
// yet attached to); null when it cannot.
using qRPGObjectCreator = qRPGBaseObject* (*)(int _iType, qRPGFrameWork* _pFW);

// Joins a class for a type 0..TYPE_CNT-1. False (reported) for a type outside
// them or one that already has a class.
bool RegisterRPGObjectType(int _iType, qRPGObjectCreator _pCreate);
// The class of a type, or null.
qRPGObjectCreator GetRPGObjectCreator(int _iType);

// Replaces the class of a type while it lives (for tests); restores the old
// one after.
class qScopedRPGObjectCreator {
 public:
  qScopedRPGObjectCreator(int _iType, qRPGObjectCreator _pCreate);
  ~qScopedRPGObjectCreator();
  qScopedRPGObjectCreator(const qScopedRPGObjectCreator&) = delete;
  qScopedRPGObjectCreator& operator=(const qScopedRPGObjectCreator&) = delete;

 private:
  int m_iType;
  qRPGObjectCreator m_pOld;
};

// Classes that cache script-function numbers join here, so that the
// framework's ResetScriptCaches forgets them all.
bool RegisterScriptCacheReset(void (*_pReset)());
void ResetRegisteredScriptCaches();

}  // namespace lw

#define LW_RPG_CONCAT_(a, b) a##b
#define LW_RPG_CONCAT(a, b) LW_RPG_CONCAT_(a, b)
#define LW_REGISTER_RPG_OBJECT_TYPE(TYPE, CREATOR)                                     \
  namespace {                                                                          \
  [[maybe_unused]] const bool LW_RPG_CONCAT(s_bRegisteredType, __COUNTER__) =            \
      ::lw::RegisterRPGObjectType((TYPE), (CREATOR));                                  \
  }
