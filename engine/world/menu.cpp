#include "engine/world/menu.h"

#include "engine/world/sprite.h"

int MENU::RemoveItem(SPRITE* s) {
  if (current_ == s) current_ = nullptr;
  return Remove(s);
}

int MENU::GetSelectedVidNumber() const { return current_ ? current_->GetVid()->Number : 0; }
