// Feeds arbitrary text to the typed text reader: as a data file into a fresh
// framework, then again as the file of the first object it made; then builds
// every description and checks the names, as the quest editor would.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_framework.h"
#include "tests/lorewright/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  lwfuzz::QuietLibrary quiet;
  {
    lw::qRPGFrameWork fw;
    lw::qIniParser parser;
    parser.SetMainFramework(&fw);
    parser.SetTargetFramework(&fw);
    parser.LoadText("fuzz.cfg", text);
    if (lw::qRPGBaseObject* first = fw.GetObjectAt(0)) parser.LoadObjectText(first, "fuzz.sav", text);
    for (int i = 0; i < fw.GetObjectsCount(); ++i) {
      lw::qRPGBaseObject* obj = fw.GetObjectAt(i);
      fw.GetItemDescription(obj, true);
      fw.GetItemDescription(obj, false);
      fw.GetTitle(obj);
      std::string out;
      parser.ExpandTemplate(fw.GetObjectText(obj->GetName()), obj, out, -1);
    }
    fw.CheckHashes();
    fw.GetDescriptions().Format();
  }
  return 0;
}
