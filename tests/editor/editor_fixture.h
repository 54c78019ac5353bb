// The editor started in a temporary data tree (the program's start-up
// fixture): a few sprite types of the editor's kinds with surface pictures,
// the settings store of the test's own, the headless window layer and the
// offscreen device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/registry.h"
#include "tests/program/startup_fixture.h"

namespace editortest {

// The undo history's hooks as a test found them, put back when it ends, so
// a test that counts the hooks' calls leaves the real ones to the next.
struct SavedUndoHooks {
  MAP_EDIT_UNDO_HOOKS saved = EditUndoHooks;
  ~SavedUndoHooks() { EditUndoHooks = saved; }
};

// The types of the tree, by number.
enum TestVid : int {
  VID_POINTER = 1,  // plain sprite: no kind of the editor's
  VID_OBJECT_A = 2,
  VID_OBJECT_B = 3,
  VID_RAIL = 4,
  VID_UNIT = 5,
  VID_ROBOT = 6,
  VID_CREATURE = 7,
  VID_BALLOON = 8,
  VID_REGION = 9,
  VID_MENU = 10,
  VID_TERRAIN = 11,
};

// Numbers as a stored binary value: 32-bit little-endian each.
inline std::vector<unsigned char> Int32Bytes(const std::vector<int32_t>& numbers) {
  std::vector<unsigned char> bytes;
  for (int32_t n : numbers)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(uint32_t(n) >> shift));
  return bytes;
}

// The settings store's path of the test program.
inline constexpr const char* kRegistryPath = "SOFTWARE\\Pellwick\\gwtest";

class EditorTest : public programtest::StartupTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The tree's types (written by SetUp), each with the one picture file.
  static constexpr const char* kBlockFile = "vid\\block.vid";
  static std::vector<programtest::ObjectType> TreeTypes();
  // Runs the editor's start-up with the command line; the editor is kept
  // until Finish (or the fixture's end).
  MAP_EDIT& StartEditor(const std::string& commandLine = "");
  MAP_EDIT& Edit() { return *static_cast<MAP_EDIT*>(map_.get()); }
  // The settings store as the program sees it, also when it does not run.
  REGISTRY Store() { return REGISTRY(kRegistryPath); }
  // The toolbar button's state bits, -1 without such a button.
  int ButtonState(UINT command);
  // The text of a menu item, by command or by position.
  std::string MenuText(UINT item, bool byPosition);
  // Sends a command as the menu would.
  void Command(UINT command, UINT high = 0);
};

// The editor started headless on a copy of the built demo tree, as the
// first edition starts there: its demo map open.
class DemoEditorTest : public programtest::StartupTest {
 protected:
  void SetUp() override;
  MAP_EDIT& Edit() { return *static_cast<MAP_EDIT*>(map_.get()); }
};

}  // namespace editortest
