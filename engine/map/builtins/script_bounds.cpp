#include "engine/map/builtins/script_bounds.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/map/builtins/script_files.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

// The configuration files the program and the quest library read at
// start-up besides the program's own "<program>.cfg" (and the one named on
// its command line), in the working folder; and the editor's import
// template: a script's SaveInputMap may write an input map (such as
// "input.cfg") but never these.
constexpr std::string_view kStartupConfigs[] = {"gridwright.cfg", "gridwright-later.cfg", "TarnHavoc.cfg",
                                                "Weapon.cfg",     "levels.cfg",           "Survive.cfg",
                                                "campaign.cfg",   "gridwright.ini"};
// The input map the start-up reads, which SaveInputMap may write.
constexpr std::string_view kStartupInputMap = "input.cfg";

std::string_view LastComponent(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasExtension(std::string_view path, std::string_view extension) {
  const std::string_view name = LastComponent(path);
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && plat::EqualsNoCase(name.substr(dot + 1), extension);
}

// A ".cfg" or ".ini" file, as the start-up reads them.
bool IsConfigName(std::string_view path) { return HasExtension(path, "cfg") || HasExtension(path, "ini"); }

// A file the start-up reads its configuration from, by its name: an ".ini"
// file, the program's own ".cfg" or one of the others it reads.
bool IsStartupConfigName(std::string_view path) {
  if (HasExtension(path, "ini")) return true;
  const std::string_view name = LastComponent(path);
  const std::string own = std::string(GetProgramBaseName().c_str()) + ".cfg";
  if (plat::EqualsNoCase(name, own)) return true;
  for (std::string_view config : kStartupConfigs)
    if (plat::EqualsNoCase(name, config)) return true;
  return false;
}

// Whether the existing file a name leads to is one the start-up reads, by
// its identity: whatever name, link or hard link leads to it. A file that
// does not exist yet is known by its name alone.
bool IsStartupConfigFile(const MAP& map, std::string_view given, bool inputMap) {
  plat::FileIdentity target;
  if (!plat::IdentityOf(given, &target)) return false;
  plat::FileIdentity named;
  if (plat::IdentityOf(map.GetConfigFile().c_str(), &named) && named == target) return true;
  const std::string own = std::string(GetProgramBaseName().c_str()) + ".cfg";
  std::vector<std::string_view> names(std::begin(kStartupConfigs), std::end(kStartupConfigs));
  names.push_back(own);
  if (!inputMap) names.push_back(kStartupInputMap);
  const std::vector<plat::FileIdentity> configs = plat::IdentitiesIn(".", names);
  return std::find(configs.begin(), configs.end(), target) != configs.end();
}

}  // namespace

bool IsScriptWriteAllowed(const MAP& map, const STRING& name, const char* builtin, bool inputMap) {
  const std::string_view given(name.c_str(), size_t(name.Length()));
  const std::string real = plat::RealPathOf(given);
  // The input map is a configuration file the user's bindings live in: it
  // may be written, but not as one of those the start-up reads for itself.
  bool (*const refused)(std::string_view) = inputMap ? IsStartupConfigName : IsConfigName;
  const bool config =
      refused(given) || (!real.empty() && refused(real)) || IsStartupConfigFile(map, given, inputMap);
  if (!config) return true;
  ScriptLog("!!!ERROR!!!SCRIPT: %s refuses to write '%s': the program reads its configuration from it at start-up",
            builtin, name.c_str());
  return false;
}

bool SCRIPT_SPRITES::MayMake(const char* builtin) {
  if (limit_ <= 0 || made_ < limit_) return true;
  if (!refusalLogged_)
    ScriptLog("!!!ERROR!!!SCRIPT: %s refused: the sprites the script made, %lld, are as many as it may keep; it makes "
              "no more until some are gone",
              builtin, static_cast<long long>(made_));
  refusalLogged_ = true;
  return false;
}

void SCRIPT_SPRITES::Made(const SPRITE* sprite) {
  // A sprite its birth event deleted again is gone already.
  if (!sprite || !sprite->GetId() || SpriteFromId(sprite->GetId()) != sprite) return;
  ENTRY& e = sprites_[sprite->GetId()];
  if (e.made) return;
  e.made = true;
  ++made_;
}

bool SCRIPT_SPRITES::Lend(const SPRITE* sprite, int64_t bytes) {
  if (!sprite || !sprite->GetId() || bytes <= 0) return true;
  if (!ScriptBudget::Take(size_t(bytes))) return false;
  sprites_[sprite->GetId()].lent += bytes;
  return true;
}

void SCRIPT_SPRITES::Gone(int32_t id) {
  if (sprites_.empty()) return;
  const auto it = sprites_.find(id);
  if (it == sprites_.end()) return;
  if (it->second.made) --made_;
  ScriptBudget::Give(size_t(it->second.lent));
  sprites_.erase(it);
}

void SCRIPT_SPRITES::Forget() {
  for (const auto& [id, e] : sprites_) ScriptBudget::Give(size_t(e.lent));
  sprites_.clear();
  made_ = 0;
  refusalLogged_ = false;
}

SCRIPT_SPRITES& ScriptSprites() {
  static SCRIPT_SPRITES* ledger = new SCRIPT_SPRITES;
  return *ledger;
}

void ForgetScriptState(SCRIPT& script) {
  ScriptFiles().CloseAll(&script);
  ScriptSprites().Forget();
  ScriptLogBudget::ScriptGone();
}
