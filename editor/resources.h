// The editor's resources: the start dialog of each edition, the main menu
// and its accelerators, the tool-tip strings and the toolbar's bitmap, as a
// resource script kept in the program (the bitmap is a file beside it); the
// templates of the editor's dialogs follow (editor/dialogs/templates.h).
#pragma once

#include <string_view>

// The script of the running edition.
std::string_view EditorResourceScript();
// Reads it as the program's resources; false (reported) when it is malformed.
bool LoadEditorResources();
