// The demo map - units, buildings, depots, regions, rails and a train - saved
// by the running editor, loaded and saved again: the two files differ only in
// the fields a load renews (see tests/mapfile/map_fields.h), both as the map
// is loaded and after it ran for a while, when units move, fight and build.
#include <gtest/gtest.h>

#include <string>

#include "bench/editor/demo_editor.h"
#include "platform/base/paths.h"
#include "tests/mapfile/map_fields.h"
#include "tests/support/child_process.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr int kRunFrames = 200;

std::string FileBytes(const char* name) {
  std::string bytes;
  plat::ReadWholeFile(name, bytes);
  return bytes;
}

// A train car writes two rail positions (three int16 coordinates of each of
// two rail points, then the distance in the high half of a word) and the ids
// of its neighbours after the data of every unit.
maptest::TailLayout TailsOf(MAP_EDIT& edit) {
  return [&edit](int number) {
    std::vector<maptest::TailField> fields;
    if (!edit.IsVidLoaded(number) || edit.GetVid(number)->SpriteClass != B_ENGINE) return fields;
    for (const char* end : {"head", "tail"}) {
      for (int k = 0; k < 6; ++k) fields.push_back({2, false, end});
      fields.push_back({4, false, end});
    }
    fields.push_back({4, true, "previous car"});
    fields.push_back({4, true, "next car"});
    return fields;
  };
}

// The editor on a copy of the demo tree, in a child process (the renderer's
// threads must not reach the process that other tests fork from): the
// differences of a save, load and save, after `frames` frames of run time,
// one per line.
std::string ResaveInChild(int frames) {
  return gwtest::TextOfChild([frames] {
    DEMO_EDITOR program(GW_DEMO_TREE_DIR, "gw-test-resave", 100000);
    MAP_EDIT* edit = program.Edit();
    if (!edit) return std::string("the demo tree did not start (build demo_data)\n");
    if (frames > 0) edit->ToggleRunTime();
    for (int f = 0; f < frames; ++f) {
      plat::AdvanceClock(kFrameMs);
      edit->Step();
    }
    edit->Save("first.map");
    edit->Load("first.map");
    edit->Save("second.map");
    maptest::ResaveRules rules;
    rules.tails = TailsOf(*edit);
    // Saved in run time, where the camera may show more than the editor's
    // view of the map, the view origin comes back within it.
    rules.originMayMove = frames > 0;
    std::string text;
    for (const std::string& d : maptest::ResaveDifferences(FileBytes("first.map"), FileBytes("second.map"), rules))
      text += d + "\n";
    return text;
  });
}

TEST(DemoMapResave, TheLoadedMapSavesAgainButForTheNamedFields) { EXPECT_EQ(ResaveInChild(0), ""); }

TEST(DemoMapResave, AMapSavedWhileItRunsSavesAgainButForTheNamedFields) {
  EXPECT_EQ(ResaveInChild(kRunFrames), "");
}

}  // namespace
