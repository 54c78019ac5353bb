// The running game as the quest model sees it: the hero that quests reward, and
// the game's requests (sounds, dialogs, winning a level, items handed over).
// The quest server reaches the game only through this host; the editor never
// attaches one, so the game-time side of quests stays idle there.
#pragma once

namespace lw {

class qInventoryItemIface;
class qRPGFrameWorkIface;

// The hero, as far as quest bonuses and the level start use it.
class qQuestHero {
 public:
  virtual ~qQuestHero() = default;
  // The framework that holds the hero's item objects (by id and by name).
  virtual qRPGFrameWorkIface* GetFrameWork() = 0;
  // Offers an item to the hero's inventories; true when the hero took it.
  virtual bool AddItem(qInventoryItemIface* _pItem) = 0;
  // Hands an item to the hero's hand (the taken item), for items that found no
  // place in the inventories.
  virtual void SetTakenItem(qInventoryItemIface* _pItem) = 0;
  virtual void RemoveItemById(int _iObjectId) = 0;
  virtual void AddExperience(int _iExperience) = 0;
  virtual void GiveMoney(int _iMoney) = 0;
  // How many items made from the object with the id the hero holds.
  virtual int CountItemsById(int _iObjectId) = 0;
};

class qQuestHost {
 public:
  virtual ~qQuestHost() = default;
  // The hero, or null when there is none.
  virtual qQuestHero* GetHero() = 0;
  // A plain request to the game (a quest bonus sends 4, 0 when an item goes
  // to the hero's hand).
  virtual void Request(int _iA, int _iB) = 0;
  // An item a quest gave went into the hero's inventories, with its count.
  virtual void OnItemGiven(qInventoryItemIface* _pItem, int _iCount) = 0;
  virtual void StartDialog(int _iDialogKey) = 0;
  virtual void PlaySound(int _iSound) = 0;
  virtual void WinLevel() = 0;
  // The current campaign level of the player's profile (its value
  // "giCurLevCmpgn"); false when there is no profile.
  virtual bool GetCurrentCampaignLevel(int* _piLevel) = 0;
};

}  // namespace lw
