// A saved map is byte for byte what a writer that puts every field straight
// into the file makes: the file holds each element back until it ends and
// rewrites chunk headers late, and none of that may show in the bytes.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/map/map_check.h"
#include "engine/world/act.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

// Moves to where it stands before every write, which sends each field to
// the file at once, as the plain seeking writer did.
class SEEKING_RESOURCE : public RESOURCE {
 public:
  int Write(const void* buffer, int length) override {
    Seek(Tell());
    return RESOURCE::Write(buffer, length);
  }
};

class MapSaveBytes : public MapTest {
 protected:
  MapSaveBytes() {
    Plain(5);
    Plain(6);
    world_.ResetIndex(VECTOR2(2048.0f, 2048.0f));
  }
  std::string Plainly() {
    SEEKING_RESOURCE res;
    EXPECT_EQ(res.Create("plain.map", FourCC("MAP ")), 0);
    EXPECT_TRUE(world_.WriteMapFile(res));
    EXPECT_EQ(res.Close(), 0);
    return dir_.Read("plain.map");
  }
};

TEST_F(MapSaveBytes, MapsOfSeveralShapesAreWrittenAsByAPlainWriter) {
  // Empty; then sprites of two types with stacks, names (odd sizes) and a
  // raised grid; then players and groups on top; then after a reload.
  world_.Save("empty.map");
  EXPECT_EQ(dir_.Read("empty.map"), Plainly());

  VID* v = world_.GetVid(5);
  SPRITE* a = Make(v, VECTOR3(100.5f, 200.25f, 3.0f), DIRECTION(37));
  a->SetName("Odd");
  a->PushAct(0, ACT_PAUSE, 250, 0, 0);
  a->PushAct(1, ACT_ATTACK, 0, 0, 0);
  SPRITE* b = Make(world_.GetVid(6), VECTOR3(300.0f, 50.0f, 0.0f), DIRECTION(200));
  b->SetName("Even");
  for (int i = 0; i < 40; ++i) {
    SPRITE* s = Make(i % 2 ? v : world_.GetVid(6), VECTOR3(float(20 + 37 * i), float(900 - 11 * i), 0.0f));
    for (int k = 0; k < i % 4; ++k) s->PushAct(k % 2, ACT_MOVE, 10 * i, 5 * k, 0);
  }
  world_.RaiseGridZ0(VECTOR3(64.0f, 64.0f, 25.0f));
  world_.Save("sprites.map");
  EXPECT_EQ(dir_.Read("sprites.map"), Plainly());

  world_.GetPlayer(0)->SetUnit(a);
  GROUP* g = GROUP::Create(&world_.GetGroups(), b);
  g->AddSprite(a);
  GROUP::Create(&world_.GetGroups(), a);
  world_.Save("groups.map");
  EXPECT_EQ(dir_.Read("groups.map"), Plainly());

  world_.Load("groups.map");
  world_.Save("again.map");
  EXPECT_EQ(dir_.Read("again.map"), Plainly());
  EXPECT_GT(dir_.Read("again.map").size(), dir_.Read("empty.map").size());
}

// The "SPR " element and the "SPRD" elements of a map as the plain way makes
// them: the index's second walk, every sprite not linked to a parent, first
// each one's record, then each one's id and the data of message 80.
struct SpriteChunks {
  std::string records;
  std::vector<std::string> data;
};

std::string BytesOf(const FIELD_BUFFER& f) { return std::string(reinterpret_cast<const char*>(f.Data()), size_t(f.Size())); }

SpriteChunks WalkedSpriteChunks(SPRITE_COLLECTOR& index) {
  SpriteChunks out;
  FIELD_BUFFER records;
  for (SPRITE* s = index.FirstSprite2(); s; s = index.NextSprite2())
    if (!s->IsLinked()) s->Save(records);
  records.Put32(uint32_t(-1));
  out.records = BytesOf(records);
  for (SPRITE* s = index.FirstSprite2(); s; s = index.NextSprite2()) {
    if (s->IsLinked()) continue;
    FIELD_BUFFER element;
    element.Put32(uint32_t(s->GetId()));
    ACTION_ARG stream(&element);
    s->Action(80, stream.Handle(), 0, 0);
    out.data.push_back(BytesOf(element));
  }
  out.data.push_back(std::string(4, '\xFF'));
  return out;
}

// The same two chunks as a file holds them.
SpriteChunks FileSpriteChunks(const char* file) {
  SpriteChunks out;
  RESOURCE res;
  auto element = [&res] {
    std::string bytes(size_t(res.GetElementSize()), '\0');
    EXPECT_EQ(res.Read(bytes.data(), int(bytes.size())), 0);
    return bytes;
  };
  if (res.OpenRead(file, FourCC("MAP ")) != 0 || res.FindFirst(FourCC("SPR ")) != RES_FOUND) return out;
  out.records = element();
  if (res.FindFirst(FourCC("SPRD")) != RES_FOUND) return out;
  do {
    out.data.push_back(element());
  } while (res.NextElement(FourCC("SPRD")) == RES_FOUND);
  return out;
}

TEST_F(MapSaveBytes, RecordsAndDataFollowTheIndexWhereverTheSpritesLieInMemory) {
  // Sprites made row by row lie in memory in the reverse of the walk, which
  // takes the cells from the last; every third one deleted and others made
  // in their blocks, linked children (not saved), and sprites with stacks,
  // integers and names of odd and even lengths mix it further.
  VID* five = world_.GetVid(5);
  VID* six = world_.GetVid(6);
  std::vector<SPRITE*> made;
  for (int i = 0; i < 900; ++i) {
    SPRITE* s = Make(i % 2 ? five : six, VECTOR3(float(i % 30) * 64.0f + 7.0f, float(i / 30) * 64.0f + 3.0f, float(i % 3)),
                     DIRECTION(i % 256));
    for (int k = 0; k < i % 5; ++k) s->PushAct(k % 3, ACT_MOVE, i, k, 0);
    if (i % 11 == 0) s->SetName(STRING(std::string(size_t(1 + i % 6), char('a' + i % 26)).c_str()));
    made.push_back(s);
  }
  for (size_t i = 0; i < made.size(); i += 3) made[i]->Delete();
  for (int i = 0; i < 250; ++i) {
    SPRITE* s = Make(i % 3 ? six : five, VECTOR3(float((i * 397) % 1900) + 5.0f, float((i * 211) % 1900) + 9.0f, 0.0f),
                     DIRECTION(i * 7 % 256));
    s->PushAct(1, ACT_PAUSE, 100 + i, 0, 0);
    if (i % 4 == 0) made[1 + size_t(i) * 3 % 899 / 3 * 3]->AppendLink(s);
  }
  // The walk does not meet the sprites in the order they lie in memory.
  std::vector<SPRITE*> walked;
  for (SPRITE* s = world_.Index().FirstSprite2(); s; s = world_.Index().NextSprite2()) walked.push_back(s);
  ASSERT_FALSE(std::is_sorted(walked.begin(), walked.end(), std::less<SPRITE*>()));
  ASSERT_FALSE(std::is_sorted(walked.begin(), walked.end(), std::greater<SPRITE*>()));

  world_.Save("order.map");
  const SpriteChunks walk = WalkedSpriteChunks(world_.Index());
  const SpriteChunks file = FileSpriteChunks("order.map");
  EXPECT_EQ(walk.records.size(), 4u + (900u - 300u + 250u - 63u) * 48u) << "the linked children have no record";
  EXPECT_TRUE(file.records == walk.records);
  ASSERT_EQ(file.data.size(), walk.data.size());
  for (size_t i = 0; i < walk.data.size(); ++i) ASSERT_EQ(file.data[i], walk.data[i]) << "element " << i;
  EXPECT_EQ(dir_.Read("order.map"), Plainly());
}

// Each save gathers the map in the buffers the one before left (kept while
// the map is not far smaller): whatever they held, a file holds only what
// the map holds now, and so do files of a smaller and of a far smaller map.
TEST_F(MapSaveBytes, ASaveAfterALargerOneHoldsOnlyTheMapAsItIsNow) {
  std::vector<SPRITE*> made;
  for (int i = 0; i < 600; ++i) {
    SPRITE* s = Make(world_.GetVid(i % 2 ? 5 : 6), VECTOR3(float(i % 25) * 70.0f + 5.0f, float(i / 25) * 70.0f + 5.0f, 0.0f),
                     DIRECTION(i % 256));
    for (int k = 0; k < 1 + i % 6; ++k) s->PushAct(k % 2, ACT_MOVE, i, k, 0);
    s->SetName(STRING(std::string(size_t(1 + i % 13), char('a' + i % 26)).c_str()));
    made.push_back(s);
  }
  auto savedAsWalked = [this](const char* file) {
    world_.Save(file);
    const SpriteChunks walk = WalkedSpriteChunks(world_.Index());
    const SpriteChunks saved = FileSpriteChunks(file);
    EXPECT_TRUE(saved.records == walk.records) << file;
    EXPECT_TRUE(saved.data == walk.data) << file;
    MAP_FILE_FAULT fault;
    EXPECT_TRUE(CheckMapFile(world_, file, &fault)) << file << ": " << DescribeFault(fault);
  };
  savedAsWalked("first.map");
  // Two of every three go; the rest get shorter stacks and names, and some
  // become children of another, which are not saved.
  std::vector<SPRITE*> left;
  for (size_t i = 0; i < made.size(); ++i) {
    if (i % 3) {
      made[i]->Delete();
    } else {
      made[i]->ClearStack(0);
      made[i]->SetName("n");
      left.push_back(made[i]);
    }
  }
  for (size_t i = 1; i < left.size(); i += 7) left[0]->AppendLink(left[i]);
  savedAsWalked("smaller.map");
  for (size_t i = 5; i < left.size(); ++i)
    if (!left[i]->IsLinked()) left[i]->Delete();
  savedAsWalked("far_smaller.map");
  EXPECT_LT(dir_.Read("far_smaller.map").size(), dir_.Read("smaller.map").size());
}

// What a sprite carries into a file, to compare across a save and a load.
using Carried = std::tuple<int, float, float, float, int, std::string, std::vector<ACT>, std::vector<ACT>>;

Carried CarriedBy(const SPRITE& s) {
  auto stack = [&s](int i) {
    const LIST<ACT>& acts = s.GetStack(i);
    return std::vector<ACT>(acts.GetItems(), acts.GetItems() + acts.Count());
  };
  const VECTOR3 at = s.GetCoor();
  return {s.GetVid()->Number, at.x, at.y, at.z, s.GetDirection().GetValue(), s.GetName().c_str(), stack(0), stack(1)};
}

TEST_F(MapSaveBytes, AMapSentToTheFileInPiecesWhileSavingLoadsBackWhole) {
  // Records and data of more than one piece each, so that pieces go to the
  // file while the rest is gathered; every 40th sprite with a long stack, so
  // that the data outgrow the room first made for them (which must wait for
  // the pieces being written out of it); names of odd and even lengths.
  constexpr int kSprites = 24000;
  // Each sprite stands at a place of its own.
  auto carriedByPlace = [this] {
    std::map<std::pair<float, float>, Carried> out;
    for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite())
      out[{s->GetCoor().x, s->GetCoor().y}] = CarriedBy(*s);
    return out;
  };
  for (int i = 0; i < kSprites; ++i) {
    SPRITE* s = Make(world_.GetVid(i % 3 ? 5 : 6), VECTOR3(float(i % 2000) + 0.5f, float(i / 12), float(i % 5)),
                     DIRECTION(i % 256));
    if (i % 7 == 0) s->SetName(STRING(std::string(size_t(1 + i % 9), char('a' + i % 26)).c_str()));
    const int acts = i % 40 == 0 ? 200 : i % 3;
    for (int k = 0; k < acts; ++k) s->PushAct(k % 2, k % 2 ? ACT_MOVE : ACT_PAUSE, i, k, 7);
  }
  const auto before = carriedByPlace();
  ASSERT_EQ(before.size(), size_t(kSprites));
  world_.Save("big.map");
  const std::string saved = dir_.Read("big.map");
  ASSERT_GT(saved.size(), size_t(3) << 20);
  MAP_FILE_FAULT fault;
  EXPECT_TRUE(CheckMapFile(world_, "big.map", &fault)) << DescribeFault(fault);
  world_.Load("big.map");
  EXPECT_TRUE(carriedByPlace() == before);
  // Saved again (the sprites have new ids now), the file keeps its length.
  world_.Save("again.map");
  EXPECT_EQ(dir_.Read("again.map").size(), saved.size());
}

}  // namespace
}  // namespace maptest
