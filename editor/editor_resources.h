// The editor's resources: the start dialog of each edition, the main menu
// and its accelerators, as a resource script kept in the program.
#pragma once

#include <string_view>

// The script of the running edition.
std::string_view EditorResourceScript();
// Reads it as the program's resources; false (reported) when it is malformed.
bool LoadEditorResources();
