// Sprite types for tests, loaded as the map's list loader does: the five
// "HEAD" values of the ".vid" file, the head record, then the type's own
// loading and its layer. The map and the log are the test's own.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/vid_build/vid_writer.h"

namespace gwtest {

// The file head of most tests: one 16 x 16 frame.
struct FileHead : VID_FILE_HEAD {
  FileHead() {
    format = 1;
    frames = 1;
    width = 16;
    height = 16;
  }
};

class VidTest : public ::testing::Test {
 protected:
  VidTest() : log_(dir_) {
    old_ = GlobalMap;
    GlobalMap = &map_;
  }
  ~VidTest() override {
    map_.DeleteAllVids();
    GlobalMap = old_;
  }

  // A type read from a head record; null when LoadHead refused it.
  std::unique_ptr<VID> Read(const VID_HEAD_RECORD& record, FileHead head = {}, int number = 1) {
    STRING_STREAM s;
    EXPECT_TRUE(record.Write(s));
    auto vid = std::make_unique<VID>();
    vid->Number = number;
    vid->Name = "test";
    vid->SetFileHead(head.format, head.defaultFrameSpeed, head.frames, head.width, head.height);
    if (!vid->LoadHead(s)) return nullptr;
    vid->ChooseLayer();
    return vid;
  }

  // The same, put into the map's table under its number.
  VID* Add(int number, const VID_HEAD_RECORD& record, FileHead head = {}) {
    std::unique_ptr<VID> vid = Read(record, head, number);
    if (!vid) return nullptr;
    VID* raw = vid.release();
    map_.AssignWeapon(*raw);
    map_.SetVid(number, raw);
    return raw;
  }

  // A ".vid" file made by the writer in the test's folder; its name.
  std::string Write(const std::string& name, const std::function<bool(RESOURCE&)>& body) {
    std::string error;
    EXPECT_TRUE(WriteVidFile(name, body, error)) << error;
    return name;
  }
  std::string WritePalette(const std::string& name, const PALETTE_VID& vid) {
    return Write(name, [&vid](RESOURCE& res) { return WritePaletteVid(res, vid); });
  }

  // A type loaded from a ".vid" file as the sprite-type list loads it: the
  // file opened as a "VID " resource, "HEAD" first, the class from its
  // format word, the five values, the head record, the type's own loading
  // and its layer. Null when the file or the record was refused.
  std::unique_ptr<VID> LoadFile(const std::string& path, const VID_HEAD_RECORD& record, int number = 1) {
    RESOURCE file;
    if (file.OpenRead(path.c_str(), FourCC("VID ")) != 0) return nullptr;
    STRING_STREAM list;
    EXPECT_TRUE(record.Write(list));
    VID* vid = LoadVidType(file, list, number, "test");
    if (vid) vid->FileName = STRING(path.c_str());
    return std::unique_ptr<VID>(vid);
  }

  // LinkVids then CalcSync over every loaded type, as after a list.
  void LinkAll() {
    for (int n = 0; n < MAX_VID; ++n)
      if (map_.IsVidLoaded(n)) map_.GetVid(n)->LinkVids();
    for (int n = 0; n < MAX_VID; ++n)
      if (map_.IsVidLoaded(n)) map_.GetVid(n)->CalcSync();
  }

  TempDir dir_;
  LogCapture log_;
  MAP map_;
  MAP* old_ = nullptr;
};

}  // namespace gwtest
