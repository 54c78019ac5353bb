// The demo's sprite types as the build makes them: "objects.res" from
// compile-ini reads back through LoadHead with the values of its source, and
// the ".vid" files from vid-build load as the list loads them.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/vid_software.h"
#include "engine/render/vid_surface.h"
#include "tests/vid/vid_fixture.h"

#ifdef GW_DEMO_TREE
namespace gwtest {
namespace {

// The records of the typed ini source: per record, its values by name.
using Record = std::map<std::string, std::string>;

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct Source {
  std::map<std::string, std::string> consts;
  std::vector<Record> records;

  explicit Source(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      line = Trimmed(line.substr(0, line.find(';')));
      if (line.rfind("const ", 0) == 0) {
        std::istringstream words(line.substr(6));
        std::string name, value;
        words >> name >> value;
        consts[name] = value;
        continue;
      }
      size_t eq = line.find(" = ");
      if (eq == std::string::npos) continue;
      std::string key = line.substr(0, eq);
      if (key == "Number") records.emplace_back();
      if (!records.empty()) records.back()[key] = line.substr(eq + 3);
    }
  }
  // The integers of a value: each a sum of numbers and constants joined by '|' or '+'.
  std::vector<long long> Ints(const std::string& text) const {
    std::vector<long long> out;
    std::istringstream words(text);
    bool join = false;
    for (std::string w; words >> w;) {
      if (w == "|" || w == "+") {
        join = true;
        continue;
      }
      auto c = consts.find(w);
      long long v = std::strtoll(c == consts.end() ? w.c_str() : c->second.c_str(), nullptr, 0);
      if (join && !out.empty())
        out.back() += v;
      else
        out.push_back(v);
      join = false;
    }
    return out;
  }
  static std::vector<float> Floats(const std::string& text) {
    std::vector<float> out;
    std::istringstream words(text);
    for (std::string w; words >> w;) out.push_back(std::strtof(w.c_str(), nullptr));
    return out;
  }
};

// One element of an "OBJ " chunk: the number, the name, the head record and
// the file name.
struct ListEntry {
  int32_t number = 0;
  STRING name, fileName;
  uint8_t head[VID_HEAD_RECORD_SIZE] = {};

  void Read(RESOURCE& list) {
    ASSERT_TRUE(list.ReadInt32(number));
    name.ReadLine(list);
    ASSERT_EQ(list.Read(head, sizeof head), 0);
    fileName.ReadLine(list);
  }
  // The head record as a stream of its own, as the list gives it to a type.
  void Head(STRING_STREAM& record) const { record.Write(head, sizeof head); }
};

float Stored(float v, float divisor) { return v == 999999.0f ? v : v / divisor; }

// The demo tree is the working folder, as it is for the program.
class DemoVidTest : public VidTest {
 protected:
  gwtest::WorkingFolder demo_{GW_DEMO_TREE};
};

TEST_F(DemoVidTest, ObjectsReadBackWithTheValuesOfTheirSource) {
  const Source source(std::string(GW_DEMO_SOURCE) + "/objects.ini");
  ASSERT_FALSE(source.records.empty());
  RESOURCE list;
  ASSERT_EQ(list.OpenRead("objects.res", FourCC("DATA")), 0);
  size_t i = 0;
  for (int r = list.FindFirst(FourCC("OBJ ")); r == RES_FOUND; r = list.NextElement(FourCC("OBJ ")), ++i) {
    ASSERT_LT(i, source.records.size());
    const Record& want = source.records[i];
    ListEntry entry;
    ASSERT_NO_FATAL_FAILURE(entry.Read(list));
    const int32_t number = entry.number;
    const STRING& name = entry.name;
    const STRING& fileName = entry.fileName;
    SCOPED_TRACE(name.c_str());
    EXPECT_EQ(number, source.Ints(want.at("Number"))[0]);
    EXPECT_EQ(std::string(name.c_str()), want.at("Name"));
    EXPECT_EQ(std::string(fileName.c_str()), want.at("FileName"));
    EXPECT_EQ(list.ElementBytesLeft(), 0);

    // The head as the list reads it, into a plain type.
    STRING_STREAM record;
    entry.Head(record);
    VID v;
    v.Number = number;
    v.SetFileHead(1, 71, 64, 16, 16);
    ASSERT_TRUE(v.LoadHead(record));
    EXPECT_EQ(v.SpriteType, uint32_t(source.Ints(want.at("SpriteType"))[0]));
    EXPECT_EQ(v.SpriteClass, source.Ints(want.at("SpriteClass"))[0]);
    EXPECT_EQ(v.Property, uint32_t(source.Ints(want.at("Property"))[0]) | (number == 0 ? P_OnePhase : 0));
    EXPECT_EQ(v.MoveMask, uint32_t(source.Ints(want.at("MoveMask"))[0]));
    const std::vector<float> size = Source::Floats(want.at("SizeXYZ"));
    EXPECT_EQ(v.SizeXYZ, VECTOR3(size[0], size[1], size[2]));
    EXPECT_EQ(v.MaxHp, source.Ints(want.at("MaxHp"))[0]);
    for (int k = 0; k < 2; ++k) {
      EXPECT_FLOAT_EQ(v.MaxSpeed[k], Stored(Source::Floats(want.at("MaxSpeed"))[k], 1000.0f));
      EXPECT_FLOAT_EQ(v.Acceleration[k], Stored(Source::Floats(want.at("Acceleration"))[k], 1000000.0f));
      EXPECT_EQ(v.DeathDamageMinMax[k], source.Ints(want.at("DeathDamageMinMax"))[k]);
    }
    const float turn = Source::Floats(want.at("RotationPeriod"))[0];
    EXPECT_FLOAT_EQ(v.RotationPeriod, turn == 0.0f ? 999999.0f : turn == 999999.0f ? 0.0f : 256.0f / turn);
    EXPECT_FLOAT_EQ(v.DeathPush, Source::Floats(want.at("DeathPush"))[0] / 50.0f);
    const std::vector<float> link = Source::Floats(want.at("LinkXYZ"));
    EXPECT_EQ(v.LinkXYZ, VECTOR3(link[0], -link[1], link[2]));
    EXPECT_EQ(v.LifeTime, source.Ints(want.at("LifeTime"))[0]);
    EXPECT_EQ(v.NoDir, source.Ints(want.at("NoDir"))[0]);
    const std::vector<long long> frames = source.Ints(want.at("NoFrame"));
    const std::vector<long long> speeds = source.Ints(want.at("FrameSpeed"));
    for (int a = 0; a < ANI_COUNT; ++a) {
      EXPECT_EQ(v.NoFrame[a], frames[size_t(a)]) << a;
      EXPECT_EQ(v.FrameSpeed[a], speeds[size_t(a)] ? speeds[size_t(a)] : 71) << a;
    }
    const std::vector<float> scale = Source::Floats(want.at("ScaleXYZ"));
    EXPECT_EQ(v.ScaleXYZ, VECTOR3(scale[0], scale[1], scale[2]));
  }
  EXPECT_EQ(i, source.records.size());
}

// Every type of the list that names a ".vid" file loads from it, as a type
// that draws (a surface type, or the light type once the light class is
// there).
TEST_F(DemoVidTest, TypesLoadFromTheirFiles) {
  RESOURCE list;
  ASSERT_EQ(list.OpenRead("objects.res", FourCC("DATA")), 0);
  std::map<std::string, VID*> loaded;
  for (int r = list.FindFirst(FourCC("OBJ ")); r == RES_FOUND; r = list.NextElement(FourCC("OBJ "))) {
    ListEntry entry;
    ASSERT_NO_FATAL_FAILURE(entry.Read(list));
    const STRING& name = entry.name;
    std::string path = entry.fileName.c_str();
    // A file name without an extension names a font face: no file to load.
    if (path.find('.') == std::string::npos) continue;
    for (char& c : path)
      if (c == '\\') c = '/';
    RESOURCE file;
    ASSERT_EQ(file.OpenRead(path.c_str(), FourCC("VID ")), 0) << path;
    STRING_STREAM record;
    entry.Head(record);
    VID* v = LoadVidType(file, record, entry.number, name);
    if (std::strstr(name.c_str(), "Lamp") && !LightVidMaker) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_TRUE(v) << path;
    // A designer can place every type of the list: none may be a palette
    // type, which the renderer draws as nothing.
    EXPECT_EQ(dynamic_cast<VID_SOFTWARE*>(v), nullptr) << name.c_str() << " would never be drawn";
    map_.SetVid(entry.number, v);
    loaded[name.c_str()] = v;
  }
  LinkAll();
  EXPECT_EQ(log_.Count("!!!ERROR"), log_.Count("no light sprite-type class")) << log_.Text();

  VID_SURFACE* house = dynamic_cast<VID_SURFACE*>(loaded.at("Buildings:House"));
  ASSERT_TRUE(house);
  ASSERT_GT(house->GridPointCount, 0);
  float top = 0.0f;
  for (int p = 0; p < house->GridPointCount; ++p) top = std::max(top, house->GridPoints[p].z);
  // The house draws as a surface type and raises the height grid from the
  // heights of its pixels: the ridge (height 40 on row 8) falls below the
  // frame's last cell row; the roof at row 7, height 37, is the highest
  // point left.
  EXPECT_EQ(top, 37.0f);
  EXPECT_EQ(house->GridMinX, -24.0f) << "the walls begin 8 pixels in";
  EXPECT_EQ(house->GridMaxX, 16.0f);

  VID_SURFACE* tree = dynamic_cast<VID_SURFACE*>(loaded.at("Nature:Tree"));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->noCadr, 3);
  EXPECT_EQ(tree->Frames[2].DataOffset, tree->Frames[0].DataOffset);
  ASSERT_TRUE(tree->LinkDots);
  EXPECT_EQ(tree->LinkDots[1], VECTOR3(2.0f, -30.0f, 40.0f));
  EXPECT_EQ(tree->DefaultFrameSpeed, 400);

  VID* scout = loaded.at("Units:Scout");
  EXPECT_EQ(scout->noCadr, 8);
  EXPECT_EQ(scout->NoDir, 8);
  EXPECT_TRUE(scout->Flags & VF_SYNC);
  EXPECT_EQ(scout->GetDirectionIndex(DIRECTION(64)), 2);

  VID_SURFACE* rock = dynamic_cast<VID_SURFACE*>(loaded.at("Nature:Rock"));
  ASSERT_TRUE(rock);
  EXPECT_EQ(rock->SurfaceFormat, 21);
  EXPECT_TRUE(rock->HasZ());
  ASSERT_EQ(rock->noCadr, 1);
  EXPECT_EQ(rock->Frames[0].Width, 40);
  // A 40 x 32 height image sampled every 8 pixels: x 0 to 32 and 39, y 0 to 24 and 31.
  EXPECT_EQ(rock->Frames[0].SampleCount, 6 * 5);
  EXPECT_EQ(rock->Frames[0].IndexCount, 5 * 4 * 6);
  // The dome peaks at 30 between pixels; the centre pixel holds 29.
  EXPECT_EQ(rock->GetZAt(0, 0, 0), 29);
  EXPECT_EQ(rock->GetZAt(0, -19, 0), -1) << "left of the rock: a clear pixel, not stored";

  VID_SURFACE* banner = dynamic_cast<VID_SURFACE*>(loaded.at("Decor:Banner"));
  ASSERT_TRUE(banner);
  EXPECT_TRUE(banner->IsPaletted());
  EXPECT_EQ(banner->DefaultFrameSpeed, 200);
  ASSERT_EQ(banner->noCadr, 3);
  EXPECT_EQ(banner->Frames[2].DataOffset, banner->Frames[0].DataOffset);
  ASSERT_TRUE(banner->LinkDots);
  EXPECT_EQ(banner->LinkDots[1], VECTOR3(16.0f, -21.0f, 40.0f));
}

}  // namespace
}  // namespace gwtest
#endif
