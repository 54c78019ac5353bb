// Built-ins on the players of the eight sides (relations, money, unit,
// control mode) and the typed strings of a network game.
#include "engine/foundation/edition.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/map/player.h"
#include "engine/media/net.h"

namespace player_builtins {

// Arguments come off the stack last first, so the script's order is side, other. Side 9 reads
// player 1 and -1 reads player 7, while the other side is passed on unmasked.
void GetRelation(MAP& map) {
  const int other = map.PopInt();
  PLAYER* player = map.GetPlayer(map.PopInt() & 7);
  map.PushInt(player ? player->GetRelation(other) : 0);
}

void SetRelation(MAP& map) {
  const int value = map.PopInt();
  const int other = map.PopInt();
  // The side is popped inside the condition, so all three arguments leave the stack even when
  // there is no player.
  if (PLAYER* player = map.GetPlayer(map.PopInt() & 7)) player->SetRelation(other, value);
}

void GetMoney(MAP& map) {
  PLAYER* player = map.GetPlayer(map.PopInt() & 7);
  // A missing player gives the same 0 as a player whose money is 0.
  map.PushInt(player ? player->GetMoney() : 0);
}

void SetMoney(MAP& map) {
  const int value = map.PopInt();
  if (PLAYER* player = map.GetPlayer(map.PopInt() & 7)) player->SetMoney(value);
}

void SetPlayerUnit(MAP& map) {
  SPRITE* unit = map.PopSprite();
  if (PLAYER* player = map.GetPlayer(map.PopInt() & 7)) player->SetUnit(unit);
}

// The side picks one of the eight players: its low three bits.
void SetControlMode(MAP& map) {
  const int mode = map.PopInt();
  if (PLAYER* player = map.GetPlayer(map.PopInt() & 7)) player->SetControlMode(mode);
}

// Both arguments must still be popped to keep the stack in step. The number is dropped, but the
// text stays in the state shared with NetSend and NetReceive.
void IgnoreText(MAP& map) {
  BuiltinState().text = map.PopString();
  map.PopInt();
}

// The later edition keeps the two network built-ins without their work.
void NetSend(MAP& map) {
  const STRING& text = BuiltinState().text = map.PopString();
  const int type = map.PopInt();
  // The edition is tested only after both pops, so the stack ends the same in either edition.
  if (!IsLaterEdition() && NetInstance) NetInstance->SendString(type, text.c_str());
}

void NetReceive(MAP& map) {
  const int sender = map.PopInt();
  const int type = map.PopInt();
  STRING& text = BuiltinState().text;
  // Without a network, or in the later edition, this clears the text an earlier built-in left, and
  // the empty string is still pushed as the result.
  text = !IsLaterEdition() && NetInstance ? NetInstance->GetString(type, sender) : STRING();
  map.PushString(text);
}

}  // namespace player_builtins

// The letters give the arguments in the script's order, the reverse of the handler's pops, so
// change both together.
extern const BUILTIN_ROW kPlayerBuiltins[] = {
    {230, "GetRelation", "ii", BR_INT, nullptr, player_builtins::GetRelation},
    {231, "SetRelation", "iii", BR_NONE, nullptr, player_builtins::SetRelation},
    {232, "GetMoney", "i", BR_INT, nullptr, player_builtins::GetMoney},
    {233, "SetMoney", "ii", BR_NONE, nullptr, player_builtins::SetMoney},
    {234, "SetPlayerUnit", "ip", BR_NONE, nullptr, player_builtins::SetPlayerUnit},
    {235, "SetControlMode", "ii", BR_NONE, nullptr, player_builtins::SetControlMode},
    {240, "IgnoreText", "is", BR_NONE, nullptr, player_builtins::IgnoreText},
    {241, "NetSend", "is", BR_NONE, nullptr, player_builtins::NetSend},
    {242, "NetReceive", "ii", BR_TEXT, nullptr, player_builtins::NetReceive},
    {}};
