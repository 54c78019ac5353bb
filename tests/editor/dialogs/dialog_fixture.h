// The editor's dialogs driven headless: the editor started on the editor
// tests' data tree, extended with a type of each of the editor's kinds but
// Menu (so that the Menu tab stays empty) and types whose names sort
// otherwise than their numbers; a dialog opened by the command that opens it
// or through the dialog table, and answered by a script that acts on its
// controls by id.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/editor_fixture.h"

class REGION;

namespace editortest {

// Types the dialog tests add to the tree's.
enum DialogTestVid : int {
  VID_DUMMY = 12,
  VID_AVIA = 13,
  VID_RAILWAY = 14,
  VID_OBJECT_CRATE = 15,  // "Object:0 Crate": first by name, last by number among the Objects
  VID_REGION_B = 16,
  VID_OBJECT_C = 37,
};

class DialogTest : public EditorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The editor of the edition with its resources (its dialogs' templates).
  MAP_EDIT& Started(Edition edition = Edition::First);
  // The next modal dialog runs the script; `result` receives what the
  // dialog ended with when it was opened through Open.
  void Answer(plat::headless::DialogScript script) { plat::headless::OnNextModalDialog(std::move(script)); }
  // Opens a template through the dialog table as the editor's commands do.
  INT_PTR Open(const char* templateName);
  // Opens by command, as the menu sends it; whether a script ran.
  bool OpenByCommand(UINT command);

  SPRITE* Place(int vid, const VECTOR3& at, int direction = 0);
  REGION* PlaceRegion(const VECTOR3& at, float width, float height);
  // The sprites of a type, in no set order.
  std::vector<SPRITE*> SpritesOf(int vid);
};

// Reading controls the way a user sees them.
std::string ControlText(HWND dialog, int id);
// The item data of each row of a list box.
std::vector<int> ListData(HWND dialog, int id);

}  // namespace editortest
