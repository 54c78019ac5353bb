// Feeds arbitrary text to the typed text reader: as a data file into a fresh
// framework, then again as the file of the first object it made; then builds
// every description and checks the names, as the quest editor would.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bQuiet = [] {
    lw::SetAssertReportHandler([](int, const char*, const char*, int) {});
    return true;
  }();
  (void)s_bQuiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  lw::qLogConsole console;
  lw::g_pLogConsole = &console;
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
  lw::g_pLogConsole = nullptr;
  return 0;
}
