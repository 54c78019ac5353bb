/*
 * Builds small game and quest data by feeding text to the ini parser, prints a quest server as
 * text, and implements a fake hero and host. MakeGameFrameWork creates the item objects,
 * LoadQuestText then parses quests against them into a server, and DumpQuests shows the result.
 * The fakes answer from their public fields and append what they are asked to do to one list
 * shared by host and hero, so a test can check the order across both.
 */
#include "tests/lorewright/support/quest_support.h"

#include <sstream>

#include "lorewright/iniparser/ini_parser.h"

namespace lwtest {

using namespace lw;

// Each name becomes one "Objects=" line, so {"Medkit", "RedKey"} is parsed as "Objects=Medkit" and
// "Objects=RedKey". The framework is newly allocated and nothing here keeps it, so the caller has
// to dispose of it.
qRPGFrameWork* MakeGameFrameWork(const std::vector<std::string>& names) {
  auto* fw = new qRPGFrameWork();
  std::string text;
  for (const std::string& n : names) text += "Objects=" + n + "\n";
  qIniParser parser;
  parser.SetMainFramework(fw);
  parser.SetTargetFramework(fw);
  parser.LoadText("Weapon.cfg", text);
  return fw;
}

void LoadQuestText(qQuestServer* server, qRPGFrameWorkIface* game, const std::string& levels,
                   const std::string& mission) {
  qIniParser parser;
  // Without a game the server plays both parts, main and target framework.
  parser.SetMainFramework(game ? game : server);
  parser.SetTargetFramework(server);
  parser.LoadText("levels.cfg", levels);
  if (!mission.empty()) parser.LoadText("text\\mission.txt", mission);
}

namespace {

std::string QuoteOrNull(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }

std::string Names(qRPGFrameWorkIface* game, qRPGQuest* q, int list) {
  std::string out;
  for (int i = 0; i < q->GetItemsCount(list); ++i) {
    int id = q->GetItem(list, i);
    // An id that the game doesn't know, or any id when there is no game, prints as "5:?", while a
    // known one prints as "2:RedKey".
    qRPGBaseObject* o = game ? game->FindById(id) : nullptr;
    out += " " + std::to_string(id) + (o ? std::string(":") + o->GetName() : std::string(":?"));
  }
  return out;
}

// A link as the key it names, whether it is resolved yet or not.
std::string Jump(qRPGQuest* q, int t) {
  // A resolved link is turned back into its key: quest 12, subquest 3 gives 12003. The dump
  // therefore reads the same before and after resolving. A key of 0 means there is no link.
  if (qQuestIface* p = q->PeekJump(t)) return std::to_string(p->GetQuestNum() * 1000 + p->GetSubQuestNum());
  return q->GetJumpKey(t) ? std::to_string(q->GetJumpKey(t)) : "none";
}

}  // namespace

std::string DumpQuests(qQuestServer* server, qRPGFrameWorkIface* game) {
  std::ostringstream out;
  for (qRPGQuest* q : server->Walk(ITEM_KIND_QUEST)) {
    out << (q->GetType() == TYPE_QUEST ? "Quest " : "Map ") << QuoteOrNull(q->GetName()) << " numbers " << q->GetLevelNum() << "/" << q->GetQuestNum() << "/" << q->GetSubQuestNum() << " state "
        << q->GetState() << " timeline " << q->GetTimeLine() << " curtime " << q->GetCurTime() << "\n";
    out << "  params";
    // GetParam and GetSkillValue are printed as separate rows, so a difference between a quest's
    // stored and current values shows up.
    for (int p = 0; p < QP_CNT; ++p) out << " " << q->GetParam(p);
    out << "\n  current";
    for (int p = 0; p < QP_CNT; ++p) out << " " << q->GetSkillValue(p);
    out << "\n  strings";
    for (int s = 0; s < STR_PARAM_CNT; ++s) out << " " << QuoteOrNull(q->GetStrParam(s));
    out << "\n  starting";
    for (int i = 0; i < q->GetStartingQuestsCount(); ++i) out << " " << q->GetStartingQuest(i);
    out << " | end";
    for (int i = 0; i < q->GetEndQuestsCount(); ++i) out << " " << q->GetEndQuest(i);
    out << " | give" << Names(game, q, 0) << " | take" << Names(game, q, 1) << "\n";
    out << "  next " << Jump(q, JT_NEXT) << " line " << Jump(q, JT_LINE) << " beginnext " << q->GetBeginNext()
        << " unactualnext " << q->GetUnactualNext() << " monster " << q->GetNamedMonsterId() << "\n";
    for (int r = 0; r < QUEST_STATE_ROWS; ++r) {
      int x, y, z, radius;
      // The coordinates are read only when the call succeeds; a row without a flagman prints
      // nothing.
      if (q->GetFlagmanCoord(r, &x, &y, &z, &radius))
        out << "  flagman " << r << ": " << x << " " << y << " " << z << " " << radius << "\n";
      for (int c = 0; c < CSI_CNT; ++c) {
        // Either an item name or a sprite number is enough to print the cell; a missing name then
        // shows as null.
        if (q->GetChangeStateItem(r, c) || q->GetChangeStateItemVid(r, c))
          out << "  item " << r << "/" << c << ": " << QuoteOrNull(q->GetChangeStateItem(r, c)) << " vid "
              << q->GetChangeStateItemVid(r, c) << "\n";
      }
    }
  }
  out << "texts:\n";
  qItemInfoTable& texts = server->GetDescriptions();
  for (int i = 0; i < texts.GetCount(); ++i) {
    qItemInfo* info = texts.GetAt(i);
    out << "  <" << (info->GetName() ? info->GetName() : "") << ">\n";
    for (int j = 0; j < info->GetCount(); ++j) out << "    " << QuoteOrNull(info->GetLine(j)) << "\n";
  }
  out << "used sprite types:";
  for (int v = 0; v < qQuestServer::MAX_VID_USED; ++v)
    if (server->IsVidUsed(v)) out << " " << v;
  out << "\n";
  return out.str();
}

// Refusal goes by item name, and both outcomes are recorded. Accepting an item doesn't change
// held, so a test that needs the count sets it itself. The calls pointer must be set first;
// FakeQuestHost does that in its constructor.
bool FakeQuestHero::AddItem(qInventoryItemIface* item) {
  bool takes = !refused.count(item->GetName());
  calls->push_back("hero add " + std::string(item->GetName()) + (takes ? " taken" : " refused"));
  return takes;
}

void FakeQuestHero::SetTakenItem(qInventoryItemIface* item) {
  calls->push_back("hero hand " + std::string(item->GetName()) + (item->IsBaseObject() ? " base" : " copy"));
  takenItems.push_back(item);
}

void FakeQuestHero::RemoveItemById(int id) { calls->push_back("hero remove " + std::to_string(id)); }
void FakeQuestHero::AddExperience(int e) { calls->push_back("hero experience " + std::to_string(e)); }
void FakeQuestHero::GiveMoney(int m) { calls->push_back("hero money " + std::to_string(m)); }

int FakeQuestHero::CountItemsById(int id) {
  // Uses find because operator[] would insert an entry for every id asked about.
  auto it = held.find(id);
  return it == held.end() ? 0 : it->second;
}

void FakeQuestHost::Request(int a, int b) { calls.push_back("request " + std::to_string(a) + " " + std::to_string(b)); }

void FakeQuestHost::OnItemGiven(qInventoryItemIface* item, int count) {
  calls.push_back("given " + std::string(item->GetName()) + " x" + std::to_string(count));
}

void FakeQuestHost::StartDialog(int key) { calls.push_back("dialog " + std::to_string(key)); }
void FakeQuestHost::PlaySound(int sound) { calls.push_back("sound " + std::to_string(sound)); }
void FakeQuestHost::WinLevel() { calls.push_back("win"); }

bool FakeQuestHost::GetCurrentCampaignLevel(int* level) {
  // Without a profile the caller's level stays untouched.
  if (hasProfile) *level = campaignLevel;
  return hasProfile;
}

}  // namespace lwtest
