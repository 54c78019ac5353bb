// Feeds arbitrary text to the hero's file form: item templates are read first,
// then the input as a saved hero ("Character" sections with their parameter,
// inventory, mode-list, "Sex" and "CurWeapon" lines). Every hero read is saved,
// read back into a fresh framework and saved again; the second text must equal
// the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lorewright/hero/hero.h"
#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_framework.h"
#include "tests/lorewright/fuzz_support.h"

namespace {

// Templates of every item kind a hero can carry.
constexpr const char* kItems =
    "FileVer=1\n"
    "[ListOfHeroSkills]\nImplant\nIntelligence\nHealth\nStrength\nS_Armor\nSpeed\n"
    "Accuracy\nPistols\nShotgun\nMinuguns\nRocket\nEnergy\n\n"
    "Ammo=Clip\nCost=20\nMaxInv=100\nMaxBay=20\n\n"
    "Ammo=Darts\nCost=5\nMaxBay=20\nMaxInv=100\n\n"
    "Ammo=Shells\nCost=30\nMaxInv=50\nMaxBay=10\n\n"
    "Ammo=Cells\nCost=10\nMaxInv=60\nMaxBay=30\n\n"
    "Ammo=Plasma\nAddAmmo=Cells\n\n"
    "Weapon=Fist\nClass=0\n\n"
    "Weapon=Pistol\nClass=1\nAmmoName=Clip\nCost=100\n\n"
    "Weapon=Shotgun\nClass=2\nLevel=40\nSize=2 1\nAmmoName=Shells\nCost=500\n\n"
    "Weapon=Minigun\nClass=3\nSize=2 1\nAmmoName=Clip\nCost=900\n\n"
    "Weapon=Blaster\nClass=5\nSize=3 1\nAmmoName=Plasma\nCost=1500\n\n"
    "Armor=Vest\nLevel=10\nHp=200\nDefence=50\nCost=1000\n\n"
    "Implant=RandItems_1\nHealth=1\nStrength=1\nSpeed=1\n\n"
    "Implant=ImplantSkillsCost\nHealth=100\nStrength=50\nSpeed=30\n\n"
    "Implant=Booster\nClass=1\nNumSkill=2\nMinMax=3 6\nCost=1000\n\n"
    "Implant=Brain\nClass=2\nLevel=5\nPistols=10\nCost=800\n\n"
    "Equip=Medkit\nClass=2\nAddHp=25\nGameObj=ITEM_MEDKIT\nMaxInv=5\nMaxBay=5\nCost=50\n\n"
    "Equip=Drone\nClass=3\nGameObj=ITEM_DRONE\nDroneHp=100000\nDroneMaxHp=100000\nCost=400\n\n"
    "Equip=Potion\nAutoUse=1\nAddHp=30\n\n"
    "Equip=Satchel\nAutoUse=1\nGameObj=ITEM_BACKPACK\n\n"
    "Objects=Cash\nAddMoney=50\n\n"
    "Objects=Key\n\n";

// Reads the templates and then _Text into a fresh framework and gives the
// saved form of every hero the text made, in the framework's order.
std::vector<std::string> ReadAndSave(std::string_view _Text) {
  std::vector<std::string> saved;
  lw::qRPGFrameWork fw;
  lw::qIniParser parser;
  parser.SetMainFramework(&fw);
  parser.SetTargetFramework(&fw);
  parser.LoadText("items.cfg", kItems);
  const int templates = fw.GetObjectsCount();
  parser.LoadText("hero.sav", _Text);
  for (int i = templates; i < fw.GetObjectsCount(); ++i) {
    auto* pHero = dynamic_cast<lw::qRPGHero*>(fw.GetObjectAt(i));
    if (!pHero) continue;
    std::string text;
    if (!pHero->Save(text)) std::abort();
    saved.push_back(std::move(text));
  }
  return saved;
}

[[noreturn]] void Fail(const char* _sWhat, const std::string& _sFirst, const std::string& _sSecond, size_t _uCount) {
  std::fprintf(stderr, "%s (%zu)\n--- saved:\n%s\n--- again:\n%s\n", _sWhat, _uCount, _sFirst.c_str(), _sSecond.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  lwfuzz::QuietLibrary quiet;
  const std::vector<std::string> first = ReadAndSave(text);
  for (const std::string& hero : first) {
    // A saved hero read back on its own saves to the same text.
    const std::vector<std::string> second = ReadAndSave(hero);
    if (second.size() != 1) Fail("a saved hero reads back as another count of heroes", hero, "", second.size());
    if (second[0] != hero) Fail("a saved hero saves differently once read back", hero, second[0], 1);
  }
  return 0;
}
