// The quest library's object model. Every class is a pure interface plus an
// implementation; code holds interface pointers and moves between the faces of
// one object with CastTo, which takes an interface id and hands back the part
// of the object that implements it (or null). Destroy, through any face,
// deletes the whole object.
//
// Callers never cast the untyped result themselves: cast_to<T>(p) asks for T's
// own id and converts to T, and an implementation answers an id only through
// LW_ANSWER(T), which converts `this` to T. Both sides take the id from one
// place, qIid<T>, so an id can never come back as the wrong type.
#pragma once

namespace lw {

// Interface ids: 0..44 name interfaces, 45..56 implementation classes.
enum qIfaceId : int {
  IID_qRPGHeroIface = 0,
  IID_qItemTaker = 1,
  IID_qRefObjectIface = 2,
  IID_qRPGHeroBaseIface = 3,
  IID_qRPGAmmoIface = 4,
  IID_qRPGEquipIface = 5,
  IID_qRPGWeaponIface = 6,
  IID_qRPGArmorIface = 7,
  IID_qRPGImplantIface = 8,
  IID_qInventoryItemIface = 9,
  IID_qQuestIface = 10,
  IID_qInventoryIface = 16,
  IID_qInventory2DIface = 17,
  IID_qInventory3DIface = 18,
  IID_qItemInfoIface = 20,
  IID_qLogConsoleIface = 22,
  IID_qRPGFrameWorkIface = 23,
  IID_qQuestServerIface = 24,
  IID_qRPGDataIface = 28,
  IID_qSurviveIface = 29,
  IID_qInvServerIface = 31,
  IID_qGroundItem = 33,
  IID_qStringIface = 38,
  IID_qCampaignIface = 39,
  IID_qIniParserIface = 40,
  IID_qStackTracerIface = 41,
  IID_qStackTraceSrvIface = 44,
  IID_qRPGAmmo = 45,
  IID_qInventory = 46,
  IID_qInventory2D = 47,
  IID_qInventory3D = 48,
  IID_qInventoryItem = 49,
  IID_qRPGWeapon = 50,
  IID_qRPGArmor = 51,
  IID_qRPGHero = 52,
  IID_qSurvive = 53,
  IID_qProfLdrIface = 54,
  IID_qRPGQuest = 56,
};

// The root of every interface: CastTo and Destroy stand first in all of them.
class qObject {
 public:
  virtual void* CastTo(int _iId) = 0;
  virtual void Destroy() = 0;

 protected:
  // Objects are released with Destroy, never deleted through an interface.
  virtual ~qObject() = default;
};

// The id of an interface or class. Only types that have an id specialise it,
// so cast_to<T> does not compile for a type that no object can answer.
template <class T>
struct qIid;

#define LW_DECLARE_IID(T, ID)                   \
  template <>                                   \
  struct qIid<T> {                              \
    static constexpr int value = (ID);          \
  }

// The part of *p that implements T, or null.
template <class T, class U>
T* cast_to(U* p) {
  return p ? static_cast<T*>(p->CastTo(qIid<T>::value)) : nullptr;
}

// In an implementation's CastTo: answer the id of T with this object's T part.
#define LW_ANSWER(T)                                                        \
  do {                                                                      \
    if (_iId == ::lw::qIid<T>::value) return static_cast<void*>(static_cast<T*>(this)); \
  } while (0)

}  // namespace lw
