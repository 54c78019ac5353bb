// The templates of the editor's dialogs, as part of the resource script the
// editor reads at start-up (see editor/resources.h): the map properties and
// the about box differ between the editions, the report of unused sprite
// types is the later edition's own.
#pragma once

#include <string>

// The dialog templates of one edition.
std::string EditorDialogTemplates(bool later);
