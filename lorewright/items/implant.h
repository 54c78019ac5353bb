// qRPGImplant: an implant ("Implant" sections of "Weapon.cfg"). It carries the
// hero's parameter keys; placed into an implant slot it adds its values to the
// hero's. A new implant (a clone of a template) rolls random skill bonuses from
// a seed, names itself after the skills it got and adds their price to its
// cost.
//
// All implants share one generator, the Park-Miller minimal standard generator
// (multiplier 48271, modulus 2^31 - 1) whose state is the global seed
// g_iSrandVal; 0 there means "no seed given". Loading a hero sets it to the
// seed saved with an implant around making the implant's clone.
#pragma once

#include <cstdint>
#include <string>

#include "lorewright/items/hero_base.h"

namespace lw {

class qRPGDataIface;

// The shared generator state; 0 means none.
extern int32_t g_iSrandVal;

// One step of the shared generator: the new state, which is also the result
// (0 .. 2^31 - 2). A state of 0 (or any multiple of the modulus) would stay 0
// for ever: it is reported and taken as 1.
int32_t ImplantRandStep();
// How many implants rolled without a given seed so far (each took its own seed
// plus this count).
int32_t GetUnseededImplantRolls();

class qRPGImplantIface : public qObject {};
LW_DECLARE_IID(qRPGImplantIface, IID_qRPGImplantIface);

class qRPGImplant : public qRPGImplantIface, public qRPGHeroBase {
 public:
  enum : int {
    PARAM_CLASS = 42,     // 1..3: the table of rollable skills and the item kind
    PARAM_LEVEL = 43,     // the hero's Intelligence must reach it
    PARAM_NUMSKILL = 44,  // skills still to roll; 0 after rolling
    PARAM_MIN = 45,       // lowest rolled value
    PARAM_MAX = 46,       // highest rolled value
  };
  // The skills that rolls and names use: indices 0..11.
  static constexpr int RPGHERO_FOR_IMPLANTS_PARAMS_COUNT = 12;
  // A value of a template's skill that is rolled on every clone.
  static constexpr int ROLLED_SKILL = -1;
  static const qParamKey IMPLANT_KEYS[4];

  explicit qRPGImplant(qRPGDataIface* _pData);

  // Answers 8, then what the hero base answers.
  void* CastTo(int _iId) override;
  void Destroy() override;

  // The base object's SetParam; the first Class 1..3 sets the item kind.
  bool SetParam(int _iParamNum, int _iValue) override;
  // The implant keys first, then the hero keys.
  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  // A clone takes the template's seed, rolls its skills and builds its name.
  void CopyFrom(qInventoryItemIface* _pBaseObj) override;
  // Description entries: one per skill 0..11 that is not 0.
  int GetInfoParamsCount() override;
  // "ParamVal" appends "+value", "ParamName" the skill's name.
  void FormatInfoParam(const char* _sKey, int _iKeyLen, std::string& _Out, int _iEntry) override;
  void InitParamFlagArrays() override;

  qRPGDataIface* GetData() const { return m_pData; }

 private:
  void RollSkills();
  void BuildFullName();
  // The index of the _iEntry-th skill (from 0) whose value is not 0, or -1.
  int FindInfoParam(int _iEntry);

  qRPGDataIface* m_pData;
};

}  // namespace lw
