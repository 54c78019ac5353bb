#pragma once
// The map's menu screen: the list of menu sprites (types with U_MENU), which
// the searches walk for the menu mask and the input record asks for its
// current item.
#include "engine/world/sprite_list.h"

class MENU : public SPRITE_LIST {};
