// The rows of sound, screen, numbers, text, players, network and trains in
// the table of built-in cases: each row's arguments taken from the stack and
// not one more, its result's kind and value, and one effect on the small map
// (with a renderer, a sound system and a network object where the row uses
// them).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/ini_file.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/media/net.h"
#include "engine/media/sound.h"
#include "engine/render/color.h"
#include "engine/render/graph.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "tests/builtins/row_cases.h"

namespace builtintest {

using namespace rowcase;

namespace {

// A case names its sprite through a function because the table is built before the map it runs on,
// so no sprite pointer could be stored in it.
SPRITE* Car0(BuiltinWorld& w) { return w.cars[0]; }

// Sound effects 1 to 3 exist; the renderer's screen is 640 x 480.
constexpr int kEffects = 4;
// The count of 4 makes the numbers 1 to 3 usable, so the cases that ask for effect 2 stay in
// range.
void Sound(W& w) { w.UseSound(kEffects); }
// Cases depend on this size: 159 and 160 expect 640 and 480 back, and 145 measures its pan from
// the middle at 320, 240.
void Screen(W& w) { w.UseScreen(640, 480); }

// A typed string from slot 3 waiting in the network object's ring.
void StringWaiting(W& w) {
  // UseNet comes first, since the message is written straight into the ring of the object it
  // returns, with no session or sender behind it.
  NET& net = w.UseNet();
  NET::Entry& e = net.ring[net.msg_write];
  e.msg_type = NET_MSG_STRING;
  e.msg_sender = 3;
  // Case 242 expects "hello", so the leading 3 must not reach the script. The length stored below
  // is sizeof, 7 bytes, and so counts the closing zero as well.
  const char text[] = "3hello";
  std::memcpy(e.msg_data, text, sizeof text);
  e.msg_length = int(sizeof text);
  // The write index moves on only after the entry is filled, and wraps at the ring's size. One
  // message waits as long as msg_read differs from msg_write, which is what both versions of case
  // 242 compare.
  net.msg_write = (net.msg_write + 1) % NET_RING_SIZE;
}

// Gives the first request for the effect, or null when none was made, so a case must assert the
// pointer before it reads pan or volume. The pointer leads into the live request list and is good
// only until that list changes.
const SOUND_REQUEST* RequestOf(int sfx) {
  for (const SOUND_REQUEST& r : GlobalSound->requests)
    if (r.sfx == sfx) return &r;
  return nullptr;
}

// The game's text ini, until the case's effect lets it go.
void TextIniOpen(W& w) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before INI_FILE opens it by its relative name.
  std::ofstream(w.Folder() + "/text.ini") << "[Main]\nTitle=Rails\n";
  // Static, because TextIni holds a bare pointer that must outlive this function. The effect of
  // case 223 only sets TextIni back to null; the object itself stays until the next run replaces
  // it.
  static std::unique_ptr<INI_FILE> ini;
  ini = std::make_unique<INI_FILE>("text.ini");
  TextIni = ini.get();
}

}  // namespace

// Builds the table anew on each call and touches no map: setups and effects are captureless
// lambdas that act on whatever world they are given. Expected values are worked out here, though,
// so the folder that case 212 expects is the one in force when the table is built.
std::vector<RowCase> MoreRows() {
  return {
      {139, {I(40)}, None(), Sound, [](W&, SPRITE*) { EXPECT_EQ(GlobalSound->secondMusicVolume, 40); }},
      {140, {I(30)}, None(), Sound, [](W&, SPRITE*) { EXPECT_EQ(GlobalSound->sfxVolume, 30); }},
      {141, {I(20)}, None(), Sound, [](W&, SPRITE*) { EXPECT_EQ(GlobalSound->musicVolume, 20); }},
      {142, {I(2)}, None(), Sound,
       [](W&, SPRITE*) {
         // Called without a position, the effect must be asked for in the middle and at its
         // natural scale: pan 0, scale 1.
         const SOUND_REQUEST* r = RequestOf(2);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->pan, 0);
         EXPECT_EQ(r->scale, 1.0f);
       }},
      {143, {I(2)}, None(),
       [](W& w) {
         // The sound system must exist before a channel can be touched. Marking channel 0 as busy
         // with effect 2 gives the stop call something to end without playing a file.
         Sound(w);
         GlobalSound->channels[0].sfx = 2;
       },
       [](W&, SPRITE*) { EXPECT_NE(GlobalSound->channels[0].sfx, 2); }},
      {144, {I(0)}, None(),
       [](W& w) {
         // The queue is filled by hand, so the effect can tell that the call emptied it.
         Sound(w);
         GlobalSound->queuedMusic = "music\\next.ogg";
       },
       [](W&, SPRITE*) { EXPECT_TRUE(GlobalSound->queuedMusic.IsEmpty()); }},
      // 100 right of the screen's middle: panned right, quieter by the distance.
      {145, {I(2), I(420), I(240)}, None(),
       [](W& w) {
         // Both objects are needed: the request goes to the sound system, and the pan is measured
         // from the middle of the renderer's screen.
         Sound(w);
         Screen(w);
       },
       [](W&, SPRITE*) {
         const SOUND_REQUEST* r = RequestOf(2);
         ASSERT_NE(r, nullptr);
         // 420 - 320 = 100 to the right and 240 is the middle row, so the distance is 100 too.
         // That gives a pan of 4 a pixel, 400, and a volume lowered by 2 a pixel, -200.
         EXPECT_EQ(r->pan, 400);
         EXPECT_EQ(r->volume, -200);
       }},
      {146, {S("music\\theme.ogg"), I(1), I(0)}, None(), Sound,
       [](W&, SPRITE*) { EXPECT_EQ(GlobalSound->repeat, 1) << "the music is asked to repeat"; }},
      {147, {I(GRAPH::EFF_FLASH), I(5), I(6), I(700)}, None(), Screen,
       [](W&, SPRITE*) {
         // The arguments 5, 6 and 700 all differ, so a handler that takes them from the stack in
         // the wrong order fails here.
         EXPECT_EQ(GlobalGraph->GetEffectValue1(GRAPH::EFF_FLASH), 5);
         EXPECT_EQ(GlobalGraph->GetEffectValue2(GRAPH::EFF_FLASH), 6);
         EXPECT_EQ(GlobalGraph->GetEffectDuration(GRAPH::EFF_FLASH), 700u);
       }},
      {148, {I(int32_t(GRAPH::ENV_SHAKE))}, None(), Screen,
       [](W&, SPRITE*) { EXPECT_TRUE(GlobalGraph->TestEnvironment(GRAPH::ENV_SHAKE)); }},
      {149, {I(DETAIL_LOWEST)}, Int(0), Screen,
       [](W&, SPRITE*) { EXPECT_EQ(GlobalGraph->GetGraphDetail(), unsigned(DETAIL_LOWEST)); }},
      {150, {I(0x00102030)}, None(), Screen,
       [](W&, SPRITE*) { EXPECT_EQ(GlobalGraph->GetGamma(), GAMMA::FromPacked(0x00102030)); }},
      {151, {I(500), I(64)}, None(), Screen,
       [](W&, SPRITE*) {
         // The speed comes in thousandths: 500 becomes 0.5, which a float holds exactly, so a
         // plain equality will do. The second argument, 64, is the direction.
         EXPECT_EQ(GlobalGraph->GetWindDirection().GetValue(), 64);
         EXPECT_EQ(GlobalGraph->GetWindSpeed(), 0.5f);
       }},
      {152, {S("movies\\none.avi")}, None(), Screen,
       [](W&, SPRITE*) { EXPECT_EQ(GlobalGraph->IsMoviePlaying(), 0) << "no such file"; }},
      {153, {}, Int(0), Screen, nullptr},
      {154, {}, None(), Screen, [](W&, SPRITE*) { EXPECT_EQ(GlobalGraph->IsMoviePlaying(), 0); }},
      {155, {}, Int(1),
       [](W& w) {
         // A queued name is enough for the answer 1; the case starts no music.
         Sound(w);
         GlobalSound->queuedMusic = "music\\next.ogg";
       },
       nullptr},
      // Bytes 0x10 and 0x30 blend halfway; 0xC8 counts as -54.
      {156, {I(0x7F10C8), I(0x0030C8), I(255)}, Int(0x0030CA), nullptr, nullptr},
      {157, {}, Int(0x00102030),
       [](W& w) {
         // The gamma belongs to the renderer, so the screen has to be there before it is set.
         Screen(w);
         GlobalGraph->SetGamma(GAMMA::FromPacked(0x00102030));
       },
       nullptr},
      {158, {I(GRAPH::EFF_FLASH)}, Int(-1), Screen, nullptr},
      {159, {}, Int(640), Screen, nullptr},
      {160, {}, Int(480), Screen, nullptr},
      {161, {I(800), I(600)}, None(), Screen,
       [](W&, SPRITE*) { EXPECT_EQ(GlobalGraph->GetScreenSize(), VECTOR2(800, 600)); }},
      {162, {}, Int(DETAIL_HIGH), Screen, nullptr},
      {163, {S("music\\..\\..\\x.ogg")}, None(), Sound,
       [](W&, SPRITE*) { EXPECT_EQ(GlobalSound->secondMusic, nullptr) << "a file outside the data tree"; }},
      {164, {}, None(), Sound, [](W&, SPRITE*) { EXPECT_FALSE(GlobalSound->IsSecondMusicPlaying()); }},
      {171, {S("50% done: %s %n")}, None(), nullptr, nullptr},  // the line: LogWritesTheTextAsItIs
      {172, {I(0)}, Int(0), nullptr, nullptr},
      {173, {I(W::kTank), I(9)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // The call goes by type and not by sprite: both tanks move to 9, while a scout keeps its
         // height of 0.
         EXPECT_EQ(w.tanks[0]->GetZ(), 9.0f);
         EXPECT_EQ(w.tanks[1]->GetZ(), 9.0f);
         EXPECT_EQ(w.scouts[0]->GetZ(), 0.0f);
       }},
      {174, {}, Int(1000), nullptr, nullptr},
      {175, {I(100), I(100)}, Int(30),
       [](W& w) {
         // The whole grid gets the same height, so the answer of 30 does not hang on which cell
         // holds the point 100, 100.
         HEIGHT_GRID& g = w.GetHeightGrid();
         for (int row = 0; row < g.GetHeight(); ++row)
           for (int column = 0; column < g.GetWidth(); ++column) g.At(0, column, row) = 30;
       },
       nullptr},
      {176, {I(W::kTank), I(1000), I(1000), I(0)}, Sprite(), [](W& w) { w.GetVid(W::kTank)->MoveMask = 1; },
       [](W& w, SPRITE* s) { EXPECT_EQ(s, w.tanks[1]); }},
      {179, {I(64)}, Int(1024), nullptr, nullptr},
      {180, {I(0)}, Int(1024), nullptr, nullptr},
      {181, {}, Int(1536), nullptr, nullptr},
      {182, {}, Int(1536), nullptr, nullptr},
      // The tanks are listed sprites; the scouts are not.
      {183, {I(W::kTank)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // Both tanks must be gone, and the count of 2 scouts shows that other types are left
         // alone.
         EXPECT_EQ(w.GetVid(W::kTank)->GetSpriteCount(), 0);
         EXPECT_EQ(w.GetVid(W::kScout)->GetSpriteCount(), 2);
       }},
      {184, {I(W::kTank), I(W::kScout)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // Two tanks turned into scouts join the two scouts already there, hence 0 and 4.
         EXPECT_EQ(w.GetVid(W::kTank)->GetSpriteCount(), 0);
         EXPECT_EQ(w.GetVid(W::kScout)->GetSpriteCount(), 4);
         bool inPlace = false;
         // NextInBox goes on with the walk that FirstInBox began in the index, so nothing in the
         // loop may start another. The walk may also give sprites near the box, so each is
         // compared with the exact place of the old tank.
         for (SPRITE* s = w.Index().FirstInBox(990, 990, 1010, 1010); s; s = w.Index().NextInBox())
           inPlace |= s->GetVid()->Number == W::kScout && s->GetCoor() == VECTOR3(1000, 1000, 0);
         EXPECT_TRUE(inPlace) << "a scout in the place of side 1's tank";
       }},
      {185, {}, None(), nullptr, nullptr},  // no resource file: ReloadVidWithoutResourceFileKeepsTheTypes
      {186, {I(500)}, Int(400), [](W& w) { *w.GetViewOrigin() = VECTOR2(100, 50); }, nullptr},
      {187, {I(300), I(20)}, Int(230), [](W& w) { *w.GetViewOrigin() = VECTOR2(100, 50); }, nullptr},
      {189, {I(-1)}, Int(0), nullptr, nullptr},
      {190, {I(100), I(100), I(50), I(400), I(400), I(50)}, Int(0), nullptr, nullptr},
      {191, {}, Text("2031-04-05 06:07:08"),
       [](W&) {
         // Static, so that the pointer handed over stays good after the setup returns. The effect
         // passes null to bring the real clock back; without that, later cases would go on reading
         // this time.
         static const plat::LocalDateTime fixed{2031, 4, 5, 6, 7, 8, 0, 6};
         plat::SetFixedLocalTime(&fixed);
       },
       [](W&, SPRITE*) { plat::SetFixedLocalTime(nullptr); }},
      {212, {}, Text(plat::UserConfigDir()), nullptr, nullptr, BE_LATER},
      {215, {S("Ab\xC0"), I(2)}, Int(-64), nullptr, nullptr},
      {216, {I(-42)}, Text("-42"), nullptr, nullptr},
      {217, {S("[%5d]"), I(42)}, Text("[   42]"), nullptr, nullptr},
      {218, {S("abc")}, Int(3), nullptr, nullptr},
      {219, {S("AbC\xC0\xA8")}, Text("abc\xE0\xB8"), nullptr, nullptr},
      {220, {S("aBc\xE0\xB8")}, Text("ABC\xC0\xA8"), nullptr, nullptr},
      {221, {S("abc"), I(1)}, Text("YmNk"), nullptr, nullptr},
      {222, {I(0xC0)}, Int(1), nullptr, nullptr},
      {223, {S("Main"), S("Title")}, Text("Rails"), TextIniOpen, [](W&, SPRITE*) { TextIni = nullptr; }},
      {224, {S("abc")}, Int(int32_t(0xCA6598D0u)), nullptr, nullptr},
      {225, {S("key=value"), S("=")}, Text("key"), nullptr, nullptr},
      {226, {S("key=value"), S("=")}, Text("value"), nullptr, nullptr},
      {227, {S("abcdef"), I(1), I(3)}, Text("bcd"), nullptr, nullptr},
      {230, {I(1), I(2)}, Int(5), [](W& w) { w.players[1].SetRelation(2, 5); }, nullptr},
      {231, {I(9), I(3), I(7)}, None(), nullptr,
       [](W& w, SPRITE*) { EXPECT_EQ(w.players[1].GetRelation(3), 7) << "side 9 is side 1"; }},
      {232, {I(2)}, Int(300), [](W& w) { w.players[2].SetMoney(300); }, nullptr},
      {233, {I(3), I(77)}, None(), nullptr, [](W& w, SPRITE*) { EXPECT_EQ(w.players[3].GetMoney(), 77); }},
      {234, {I(1), P(Tank1)}, None(), nullptr, [](W& w, SPRITE*) { EXPECT_EQ(w.players[1].GetUnit(), w.tanks[1]); }},
      {235, {I(13), I(2)}, None(), nullptr,
       [](W& w, SPRITE*) { EXPECT_EQ(w.players[5].GetControlMode(), 2) << "side 13 is side 5"; }},
      {240, {I(1), S("unused")}, None(), nullptr,
       [](W&, SPRITE*) { EXPECT_EQ(BuiltinState().text, STRING("unused")); }},
      {241, {I(3), S("hello")}, None(), [](W& w) { w.UseNet(); },
       [](W&, SPRITE*) { EXPECT_EQ(NetInstance->msg_write, 0) << "no session: nothing sent or kept"; }},
      {242, {I(3), I(-1)}, Text("hello"), StringWaiting,
       [](W&, SPRITE*) {
         // In the first edition the text is both the call's result and the text kept in the
         // built-ins' shared state.
         EXPECT_EQ(BuiltinState().text, STRING("hello"));
         EXPECT_EQ(NetInstance->msg_read, NetInstance->msg_write) << "taken from the ring";
       },
       BE_FIRST},
      {242, {I(3), I(-1)}, Text(""), StringWaiting,
       [](W&, SPRITE*) { EXPECT_NE(NetInstance->msg_read, NetInstance->msg_write) << "left in the ring"; }, BE_LATER},
      {250, {P(Car0), I(4)}, Int(200), nullptr, nullptr},
      {251, {I(1), I(2), I(3), I(4)}, Int(0), nullptr, nullptr, BE_FIRST},
      {252, {S("x"), I(1)}, Int(0), nullptr, nullptr, BE_FIRST},
      {253, {P(Car0), I(800), I(600)}, None(), nullptr,
       [](W& w, SPRITE*) {
         // The order is given to car 0 alone, yet car 1 must carry it as well.
         EXPECT_EQ(w.cars[0]->GetCommand(), kTrainPatrol);
         EXPECT_EQ(w.cars[1]->GetCommand(), kTrainPatrol) << "the whole train";
       },
       BE_FIRST},
      {254, {I(300), I(600), I(600), I(600), I(7)}, None(), nullptr,
       [](W&, SPRITE*) {
         // Counts over all dots of the map, so a dot marked off the path fails the case just as a
         // missed one does. The owner 7 is the call's last argument, and the dot at 600, where the
         // path ends, is not among the three.
         int marked = 0;
         for (int i = 0; i < RailMap.GetDotCount(); ++i) marked += RailMap.GetDot(i)->path_owner == 7 ? 1 : 0;
         EXPECT_EQ(marked, 3) << "the dots at 300, 400 and 500 lead on to 600";
       },
       BE_FIRST},
  };
}

namespace {

// The table is complete before RunRows starts, so the expected values are the same ones for all
// the maps and editions it goes through.
TEST_F(RowsTest, EveryMoreRowPopsItsArgumentsPushesItsResultAndActs) { RunRows(MoreRows()); }

}  // namespace
}  // namespace builtintest
