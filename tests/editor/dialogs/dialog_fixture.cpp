/*
 * Builds the data tree and the remembered dialog state that a dialog test starts from, and gives
 * the tests short ways to start the editor, open a dialog and put sprites on the map. SetUp writes
 * the object types before Started loads the resources and starts the editor. SetUp and TearDown
 * both reset the dialog state, so that no test works on what another one left. A script queued
 * with Answer is run by the dialog that Open or OpenByCommand then brings up.
 */
#include "tests/editor/dialogs/dialog_fixture.h"

#include "editor/dialogs/dialog_table.h"
#include "editor/resources.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/vid.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"

namespace editortest {

void DialogTest::SetUp() {
  EditorTest::SetUp();
  // Every kind but Menu, and Objects whose names sort otherwise than their
  // numbers.
  std::vector<programtest::ObjectType> types;
  for (const programtest::ObjectType& t : TreeTypes())
    if (t.number != VID_MENU) types.push_back(t);
  const std::string file = kBlockFile;
  for (const programtest::ObjectType& t : std::vector<programtest::ObjectType>{
           {VID_DUMMY, "Dummy", file, 1, 1, 9},
           {VID_AVIA, "Plane", file, 1, 16, 9},
           {VID_RAILWAY, "Railway:Track", file, 1, 64, 9},
           {VID_OBJECT_CRATE, "Object:0 Crate", file, 1, 4, 1},
           {VID_REGION_B, "Region:B", file, 1, 128, 23},
           {VID_OBJECT_C, "Object:C", file, 1, 4, 1},
       })
    types.push_back(t);
  WriteObjects(types);
  ResetRememberedDialogState();
  ResetEditorDialogs();
}

void DialogTest::TearDown() {
  ResetRememberedDialogState();
  ResetEditorDialogs();
  EditorTest::TearDown();
}

MAP_EDIT& DialogTest::Started(Edition edition) {
  SetEdition(edition);
  EXPECT_TRUE(LoadEditorResources());
  MAP_EDIT& edit = StartEditor();
  EXPECT_TRUE(edit.IsStarted()) << FixedLog();
  return edit;
}

// A template without a procedure fails the test and gives -1, which differs from the 0 of Cancel
// and the 1 of OK.
INT_PTR DialogTest::Open(const char* templateName) {
  DLGPROC proc = FindEditorDialog(templateName);
  EXPECT_TRUE(proc) << templateName;
  return proc ? Edit().DoModal(templateName, proc) : -1;
}

// The dialog uses up a queued script, so a smaller count means that one ran; with none queued the
// result is false.
bool DialogTest::OpenByCommand(UINT command) {
  const size_t before = plat::headless::PendingDialogScripts();
  Command(command);
  return plat::headless::PendingDialogScripts() < before;
}

SPRITE* DialogTest::Place(int vid, const VECTOR3& at, int direction) {
  return Edit().CreateSprite(Edit().GetVid(vid), at, DIRECTION(direction), nullptr);
}

// Null, with no size set, when the sprite made is not a REGION.
REGION* DialogTest::PlaceRegion(const VECTOR3& at, float width, float height) {
  auto* region = dynamic_cast<REGION*>(Place(VID_REGION, at));
  if (region) region->SetSize(width, height);
  return region;
}

// The layer may hold other types too, so each sprite's number is still compared.
std::vector<SPRITE*> DialogTest::SpritesOf(int vid) {
  std::vector<SPRITE*> found;
  const int layer = Edit().GetVid(vid)->Layer;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstInLayer(&cursor, layer); s;
       s = GlobalSpriteCollector->NextInLayer(&cursor, layer))
    if (s->GetVid()->Number == vid) found.push_back(s);
  return found;
}

std::string ControlText(HWND dialog, int id) { return DLG_EDIT(dialog, id).GetItemText().c_str(); }

std::vector<int> ListData(HWND dialog, int id) {
  const DLG_LIST list(dialog, id);
  std::vector<int> data;
  for (int i = 0; i < list.GetCount(); ++i) data.push_back(int(list.GetItemData(i)));
  return data;
}

}  // namespace editortest
