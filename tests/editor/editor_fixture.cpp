/*
 * Builds the small data tree the editor tests run on and drives the started editor through window
 * messages. EditorTest writes one 8x8 picture and a type table whose rows share it, so a test can
 * put its own files and settings beside them before it calls StartEditor. The editor is held in
 * map_ and reached through Edit(), so the button, menu and command helpers need a start first.
 * DemoEditorTest uses the demo tree instead and starts the editor within SetUp.
 */
#include "tests/editor/editor_fixture.h"

#include <cstdlib>

#include "engine/foundation/edition.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "tests/vid_surface/surface_fixture.h"

namespace editortest {

void EditorTest::SetUp() {
  // No sound card: the null output.
  setenv("GW_AUDIO", "null", 1);
  StartupTest::SetUp();
  SURFACE_VID_SOURCE vid;
  vid.frames.push_back(surfacetest::Picture(8, 8));
  std::string error;
  // This is the file kBlockFile names, written by its host path while the type table uses the
  // program's backslash.
  ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/block.vid").c_str(), vid, error)) << error;
  WriteObjects(TreeTypes());
}

std::vector<programtest::ObjectType> EditorTest::TreeTypes() {
  const std::string file = kBlockFile;
  return {
      {VID_POINTER, "Pointer", file},
      {VID_OBJECT_A, "Object:A", file, 1, 4, 1},
      {VID_OBJECT_B, "Object:B", file, 1, 4, 1},
      {VID_RAIL, "Rail", file, 1, 64, 22},
      {VID_UNIT, "Unit", file, 1, 8, 2},
      {VID_ROBOT, "Robot", file, 1, 8, 20},
      {VID_CREATURE, "Creature", file, 1, 8, 25},
      {VID_BALLOON, "Balloon", file, 1, 16, 26},
      {VID_REGION, "Region", file, 1, 128, 23},
      {VID_MENU, "Menu", file, 1, 32, 9},
      {VID_TERRAIN, "Ground", file, 1, 2, 0},
  };
}

void DemoEditorTest::SetUp() {
  setenv("GW_AUDIO", "null", 1);
  StartupTest::SetUp();
  UseDemoTree();
  // A fatal assertion in a called function leaves only that function, so without this check the
  // editor would start on a tree that failed.
  if (HasFatalFailure()) return;
  GraphParams = GRAPH_PARAMS();
  map_ = std::make_unique<MAP_EDIT>(nullptr, nullptr, STRING(""), SW_SHOWNORMAL, GraphParams);
  ASSERT_TRUE(Edit().IsStarted()) << FixedLog();
}

void EditorTest::TearDown() {
  StartupTest::TearDown();
  // A test may have switched the edition, which outlives the fixture object.
  SetEdition(Edition::First);
}

MAP_EDIT& EditorTest::StartEditor(const std::string& commandLine) {
  // Starts from default graphics parameters, also when one test starts the editor twice.
  GraphParams = GRAPH_PARAMS();
  map_ = std::make_unique<MAP_EDIT>(nullptr, nullptr, STRING(commandLine.c_str()), SW_SHOWNORMAL, GraphParams);
  return Edit();
}

int EditorTest::ButtonState(UINT command) {
  return int(plat::SendMessage(Edit().GetToolbar(), TB_GETSTATE, command, 0));
}

std::string EditorTest::MenuText(UINT item, bool byPosition) {
  char text[256] = {};
  plat::GetMenuString(plat::GetMenu(Edit().GetWindow()), item, text, sizeof text,
                      byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  return text;
}

void EditorTest::Command(UINT command, UINT high) {
  plat::SendMessage(Edit().GetWindow(), WM_COMMAND, MAKEWPARAM(WORD(command), WORD(high)), 0);
}

}  // namespace editortest
