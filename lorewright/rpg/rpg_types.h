// Object types, clone flags and limits shared by the role-playing classes.
#pragma once

namespace lw {

// The type of a role-playing object; the framework makes each type's class.
enum qRPGObjectType : int {
  TYPE_HERO = 0,
  TYPE_HEROBASE = 1,
  TYPE_WEAPON = 2,
  TYPE_AMMO = 3,
  TYPE_ARMOR = 4,
  TYPE_IMPLANT = 5,
  TYPE_EQUIP = 6,
  TYPE_OBJECT = 7,
  TYPE_QUEST = 8,
  TYPE_LEVEL = 9,
  TYPE_SURVIVEMAP = 10,
  TYPE_SURVIVEINTERVAL = 11,
  TYPE_CAMPAIGN = 12,
  TYPE_CNT = 13,
  // No type, wherever a type is looked up by name or filtered on.
  TYPE_NONE = 14,
};

// Clone flags of a role-playing object.
enum : int {
  CT_CLONE = 1,   // the object is a clone of a base object
  CT_LOADED = 2,  // the object's state was read from its own file
};

constexpr int STR_PARAM_CNT = 4;
constexpr int MAX_PARENT_CNT = 4;
// The most integer parameters any class has (the implant's).
constexpr int MAX_RPGPARAMSCOUNT = 47;
// The most parameter indices one key names (the size of the index array that
// GetParamIndex fills).
constexpr int MAX_PARAM_INDICES = 8;

}  // namespace lw
