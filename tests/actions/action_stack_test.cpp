// A sprite's action stacks: the line operations, the text forms, waypoint
// loops, raising a popped stack again, and the extra-data record of every
// format version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

using gwtest::ByteStream;
using gwtest::TestWorld;

// Little-endian bytes of a hand-made record.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& I(int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    return *this;
  }
  Bytes& Line(int32_t c, int32_t v1, int32_t v2, int32_t v3) { return I(c).I(v1).I(v2).I(v3); }
  Bytes& Text(const char* s) {
    b.insert(b.end(), s, s + std::strlen(s) + 1);
    return *this;
  }
};

class ActionStackTest : public ::testing::Test {
 protected:
  SPRITE* Make(VECTOR3 at = VECTOR3(100.0f, 100.0f, 0.0f)) { return new SPRITE(vid_, at, 0, nullptr); }
  std::vector<ACT> Lines(const SPRITE* s, int i) const {
    std::vector<ACT> out;
    for (int j = 0; j < s->GetStack(i).Count(); ++j) out.push_back(s->GetStack(i)[j]);
    return out;
  }
  bool Reported() const { return log_.Contains("!!!ERROR"); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestWorld world_;
  VID* vid_ = world_.AddVid(1);
};

TEST(ActLine, NamesAndCoordinates) {
  EXPECT_STREQ(GetActName(32).c_str(), "ACT_ATTACK");
  EXPECT_STREQ(GetActName(73).c_str(), "ACT_STOP_STACK");
  EXPECT_STREQ(GetActName(136).c_str(), "ACT_SCRIPT_EVENT");
  EXPECT_STREQ(GetActName(59).c_str(), "UNKNOWN59");
  EXPECT_STREQ(GetActName(-3).c_str(), "UNKNOWN-3");
  ACT a;
  a.SetCoor(VECTOR3(1.9f, -2.7f, 3.5f));
  EXPECT_EQ(a, ACT(0, 1, -2, 3));
  a.SetCoor2(VECTOR2(-0.5f, 7.99f));
  EXPECT_EQ(a, ACT(0, 0, 7, 3));
  EXPECT_NE(a, ACT(0, 0, 7, 4));
}

TEST_F(ActionStackTest, PushInsertMatchAndReplace) {
  SPRITE* s = Make();
  s->ClearStack(0);  // nothing without extra data
  EXPECT_EQ(s->GetExData(), nullptr);
  EXPECT_EQ(s->HasAct(0, 33), 0);
  s->PushAct(1, 33, 1, 2, 3);
  s->PushAct(1, ACT_STOP_STACK, 0, 0, 0);
  s->PushAct(1, 34, 9, 0, 0);
  s->PushActBottom(1, 40, 5, 0, 0);
  s->InsertActAboveStop(1, 41, 6, 0, 0);  // above the STOP line at index 2
  s->InsertActAboveStop(2, 41, 7, 0, 0);  // no STOP: at the bottom
  s->PushAct(4, 1, 1, 1, 1);              // no such stack
  s->PushAct(-1, 1, 1, 1, 1);
  EXPECT_EQ(Lines(s, 1), (std::vector<ACT>{{40, 5, 0, 0}, {33, 1, 2, 3}, {73, 0, 0, 0}, {41, 6, 0, 0}, {34, 9, 0, 0}}));
  EXPECT_EQ(Lines(s, 2), (std::vector<ACT>{{41, 7, 0, 0}}));
  EXPECT_EQ(s->HasAct(1, 34), 1);
  EXPECT_EQ(s->HasAct(0, 34), 0);
  EXPECT_EQ(s->MatchAct(1, ACT(33, ACT_ANY, 2, ACT_ANY)), 1);
  EXPECT_EQ(s->MatchAct(1, ACT(33, ACT_ANY, 3, ACT_ANY)), 0);
  EXPECT_EQ(s->MatchAct(1, ACT(ACT_ANY, 1, 2, 3)), 0);  // the code never matches any
  EXPECT_EQ(s->ReplaceActs(1, ACT(33, 1, ACT_ANY, ACT_ANY), ACT(37, ACT_ANY, 20, ACT_ANY)), 5);
  EXPECT_EQ(s->GetStack(1)[1], ACT(37, 1, 20, 3));
  s->ClearStack(1);
  EXPECT_EQ(s->GetStack(1).Count(), 0);
  delete s;
}

TEST_F(ActionStackTest, StackTextRoundTripsCodesUpTo195AndWrapsAbove) {
  SPRITE* s = Make();
  for (int code = 0; code <= 195; ++code) s->PushAct(0, code, code * 3, -code, 123456789);
  STRING text = s->StackToText(0);
  SPRITE* t = Make();
  t->PushAct(0, 7, 7, 7, 7);
  t->StackFromText(0, text);  // appended on top of the existing line
  ASSERT_EQ(t->GetStack(0).Count(), 197);
  EXPECT_EQ(t->GetStack(0)[0], ACT(7, 7, 7, 7));
  for (int code = 0; code <= 195; ++code) EXPECT_EQ(t->GetStack(0)[code + 1], ACT(code, code * 3, -code, 123456789));

  SPRITE* w = Make();
  w->PushAct(0, 200, 1, 2, 3);
  SPRITE* r = Make();
  r->StackFromText(0, w->StackToText(0));
  ASSERT_EQ(r->GetStack(0).Count(), 1);
  EXPECT_EQ(r->GetStack(0)[0].code, 200 - 256);
  delete s;
  delete t;
  delete w;
  delete r;
}

TEST_F(ActionStackTest, MalformedStackTextStopsAtTheFirstIncompleteItem) {
  struct Case {
    const char* text;
    std::vector<ACT> lines;
  } cases[] = {
      {"]1,2,3;]4,5", {{33, 1, 2, 3}}},
      {"]1,2,3;]x,5,6;]7,8,9;", {{33, 1, 2, 3}}},
      {"]1,2,3", {{33, 1, 2, 3}}},
      {"]1,2,3]4,5,6;", {{33, 1, 2, 3}}},  // no ';': the item is the last one
      {"]", {}},
      {";;;", {}},
  };
  for (const Case& c : cases) {
    SPRITE* s = Make();
    s->StackFromText(0, c.text);
    EXPECT_NE(s->GetExData(), nullptr);
    EXPECT_EQ(Lines(s, 0), c.lines) << c.text;
    delete s;
  }
}

// The numbers of a stack or number list text are read as the runtime's "%i"
// reads them: blanks before a number, a sign, hexadecimal after 0x, octal
// after a leading 0, values that wrap modulo 2^32; a comma must follow a
// number at once.
TEST_F(ActionStackTest, StackAndListNumbersReadAsTheRuntimeReadsThem) {
  struct Case {
    const char* text;
    std::vector<ACT> lines;
  } cases[] = {
      {"]0x10,010,-7;", {{33, 16, 8, -7}}},
      {"] 1, 2,\t3;", {{33, 1, 2, 3}}},
      {"]+5,-0x1F,0;]0X2a,011,4294967297;", {{33, 5, -31, 0}, {33, 42, 9, 1}}},
      {"]0X2a,09,1;", {}},  // "09" is the octal 0, then no comma
      {"]1 ,2,3;", {}},
      {"]-,2,3;", {}},
  };
  for (const Case& c : cases) {
    SPRITE* s = Make();
    s->StackFromText(0, c.text);
    EXPECT_EQ(Lines(s, 0), c.lines) << c.text;
    delete s;
  }
  SPRITE* t = Make();
  t->IntListFromText("\x01" "0x1F\x01 -010\x01" "4294967297\x01z\x01" "7\x02");
  ASSERT_NE(t->GetExData(), nullptr);
  ASSERT_EQ(t->GetExData()->ints.Count(), 4);
  EXPECT_EQ(t->GetIntAt(0), 31);
  EXPECT_EQ(t->GetIntAt(1), -8);
  EXPECT_EQ(t->GetIntAt(2), 1);
  EXPECT_EQ(t->GetIntAt(3), 7);
  delete t;
}

TEST_F(ActionStackTest, IntListText) {
  SPRITE* s = Make();
  EXPECT_STREQ(s->IntListToText().c_str(), "");
  s->AppendInt(5);
  s->AppendInt(-12);
  s->AddInt(5);  // present already
  s->AddInt(8);
  EXPECT_STREQ(s->IntListToText().c_str(), "\x01" "5\x01-12\x01" "8\x02");
  SPRITE* t = Make();
  t->IntListFromText(s->IntListToText() + "\x01" "5");  // duplicates kept
  ASSERT_NE(t->GetExData(), nullptr);
  EXPECT_EQ(t->GetExData()->ints.Count(), 4);
  EXPECT_EQ(t->GetIntAt(3), 5);

  SPRITE* none = Make();
  none->IntListFromText("");
  EXPECT_EQ(none->GetExData(), nullptr);
  none->IntListFromText("12 13");
  ASSERT_NE(none->GetExData(), nullptr);
  EXPECT_EQ(none->GetExData()->ints.Count(), 0);
  delete s;
  delete t;
  delete none;
}

// Works a stack the way the command step does: pops the top line and, for
// ACT_GOTO_STACK, raises the count to var1 + 1.
std::vector<ACT> WorkStack(SPRITE* s, int steps) {
  std::vector<ACT> ran;
  LIST<ACT>& stack = s->GetExData()->stacks[0];
  for (int k = 0; k < steps && stack.Count() > 0; ++k) {
    ACT a = stack.Pop();
    if (a.code == ACT_GOTO_STACK)
      s->RaiseStackCount(0, a.var1 + 1);
    else
      ran.push_back(a);
  }
  return ran;
}

TEST_F(ActionStackTest, WaypointLoops) {
  const ACT A(33, 200, 300, 0), B(33, 400, 300, 0), C(33, 400, 500, 0);
  SPRITE* s = Make(VECTOR3(100.0f, 100.0f, 0.0f));
  EXPECT_EQ(s->AddWaypoint(0, 33, 200.0f, 300.0f, 0.0f), 0);  // no extra data
  s->CreateExData();
  EXPECT_EQ(s->AddWaypoint(0, 33, 200.0f, 300.0f, 0.0f), 0);
  EXPECT_EQ(s->AddWaypoint(0, 33, 400.0f, 300.0f, 0.0f), 0);
  EXPECT_EQ(s->AddWaypoint(0, 33, 400.0f, 500.0f, 0.0f), 0);
  EXPECT_EQ(s->IsWaypointAt(0, 33, 210.0f, 290.0f, 0.0f), 1);
  EXPECT_EQ(s->IsWaypointAt(0, 33, 410.0f, 510.0f, 0.0f), 0);  // line 0, the newest, is skipped
  // Near A on the screen: 10 to the side, with z lifting the click's screen y.
  EXPECT_EQ(s->AddWaypoint(0, 33, 210.0f, 320.0f, 30.0f), 1);
  EXPECT_EQ(Lines(s, 0), (std::vector<ACT>{{ACT_GOTO_STACK, 3, 0, 0}, A, C, B, A}));
  EXPECT_EQ(s->AddWaypoint(0, 33, 900.0f, 900.0f, 0.0f), 0);  // the loop is closed
  EXPECT_EQ(WorkStack(s, 12), (std::vector<ACT>{A, B, C, A, B, C, A, B, C, A}));

  SPRITE* t = Make(VECTOR3(100.0f, 100.0f, 10.0f));
  t->CreateExData();
  t->AddWaypoint(0, 33, 200.0f, 300.0f, 0.0f);
  t->AddWaypoint(0, 33, 400.0f, 300.0f, 0.0f);
  EXPECT_EQ(t->IsWaypointAt(0, 33, 110.0f, 85.0f, 0.0f), 1);  // the sprite itself
  EXPECT_EQ(t->IsWaypointAt(0, 37, 110.0f, 85.0f, 0.0f), 0);  // only for code 33
  EXPECT_EQ(t->AddWaypoint(0, 33, 110.0f, 95.0f, 0.0f), 1);    // a click on the sprite
  const ACT start(33, 100, 100, 10);
  EXPECT_EQ(Lines(t, 0), (std::vector<ACT>{{ACT_GOTO_STACK, 3, 0, 0}, start, B, A}));
  EXPECT_EQ(WorkStack(t, 8), (std::vector<ACT>{A, B, start, A, B, start}));
  delete s;
  delete t;
}

TEST_F(ActionStackTest, RaisedCountStopsAtTheWrittenLines) {
  SPRITE* s = Make();
  LIST<ACT> lines;
  lines.Add(ACT(33, 1, 0, 0));
  lines.Add(ACT(33, 2, 0, 0));
  // A copy of a partly worked loop: three lines were popped before the copy,
  // so their slots were never written in this stack.
  lines.Add(ACT(ACT_GOTO_STACK, 4, 0, 0));
  s->SetStack(0, lines);
  WorkStack(s, 1);  // the ACT_GOTO_STACK asks for five lines
  EXPECT_EQ(Lines(s, 0), (std::vector<ACT>{{33, 1, 0, 0}, {33, 2, 0, 0}, {ACT_GOTO_STACK, 4, 0, 0}}));
  EXPECT_TRUE(Reported());

  SPRITE* t = Make();
  t->SetStack(0, lines);
  t->RaiseStackCount(0, -7);
  EXPECT_EQ(t->GetStack(0).Count(), 0);
  t->RaiseStackCount(0, 2);  // popped lines come back in their old order
  EXPECT_EQ(Lines(t, 0), (std::vector<ACT>{{33, 1, 0, 0}, {33, 2, 0, 0}}));
  delete s;
  delete t;
}

TEST_F(ActionStackTest, SaveEmptiesStopOnlyStacksAndRoundTripsByteForByte) {
  SPRITE* bare = Make();
  bare->SetBehave(7);
  ByteStream out;
  bare->SaveExData(out);
  EXPECT_EQ(out.bytes, (Bytes().I(7).I(0).I(0).Text("").b));

  bare->PushAct(2, ACT_STOP_STACK, 0, 0, 0);
  ByteStream again;
  bare->SaveExData(again);
  EXPECT_EQ(again.bytes, out.bytes);
  EXPECT_EQ(bare->GetStack(2).Count(), 0);  // emptied on the live sprite

  SPRITE* goal = Make(VECTOR3(50.0f, 50.0f, 0.0f));
  world_.GetSpriteIdTable().Add(goal->GetId(), goal);
  SPRITE* s = Make();
  s->SetBehave(3);
  s->PushAct(0, ACT_STOP_STACK, 0, 0, 0);
  s->PushAct(0, 33, 1, 2, 3);
  s->PushAct(3, ACT_ATTACK, goal->GetId(), 0, 0);
  s->AppendInt(11);
  s->SetName("guard");
  ByteStream first;
  s->SaveExData(first);
  EXPECT_EQ(first.bytes, (Bytes()
                              .I(3)
                              .I(4)
                              .I(2)
                              .Line(73, 0, 0, 0)
                              .Line(33, 1, 2, 3)
                              .I(0)
                              .I(0)
                              .I(1)
                              .Line(32, goal->GetId(), 0, 0)
                              .I(1)
                              .I(11)
                              .Text("guard")
                              .b));
  SPRITE* copy = Make();
  ByteStream in(first.bytes);
  ASSERT_TRUE(copy->LoadExData(in, 19, 0));
  EXPECT_EQ(in.position, in.bytes.size());
  ByteStream second;
  copy->SaveExData(second);
  EXPECT_EQ(second.bytes, first.bytes);
  EXPECT_FALSE(Reported()) << log_.Text();
  for (SPRITE* p : {bare, goal, s, copy}) delete p;
}

TEST_F(ActionStackTest, OlderVersionsReadTheirLayouts) {
  // Version 11: no behave, no count, one stack, no integer list, no name;
  // code 112 becomes 113.
  {
    SPRITE* s = Make();
    ByteStream in(Bytes().I(2).Line(112, 5, 0, 0).Line(33, 1, 1, 1).b);
    ASSERT_TRUE(s->LoadExData(in, 11, 0));
    EXPECT_EQ(Lines(s, 0), (std::vector<ACT>{{113, 5, 0, 0}, {33, 1, 1, 1}}));
    EXPECT_EQ(in.position, in.bytes.size());
  }
  // Version 15: an integer list, still no count; 112 stays.
  {
    SPRITE* s = Make();
    ByteStream in(Bytes().I(1).Line(112, 5, 0, 0).I(2).I(4).I(6).b);
    ASSERT_TRUE(s->LoadExData(in, 15, 0));
    EXPECT_EQ(Lines(s, 0), (std::vector<ACT>{{112, 5, 0, 0}}));
    EXPECT_EQ(s->GetIntAt(1), 6);
    EXPECT_EQ(in.position, in.bytes.size());
  }
  // Version 17: the count is read but one stack follows; the name ends at
  // LF, with CR skipped.
  {
    SPRITE* s = Make();
    std::vector<uint8_t> b = Bytes().I(4).I(1).Line(40, 9, 0, 0).I(0).b;
    for (char c : std::string("Ga\rte\nrest")) b.push_back(uint8_t(c));
    ByteStream in(b);
    ASSERT_TRUE(s->LoadExData(in, 17, 0));
    EXPECT_EQ(Lines(s, 0), (std::vector<ACT>{{40, 9, 0, 0}}));
    EXPECT_STREQ(s->GetName().c_str(), "Gate");
    EXPECT_EQ(in.bytes.size() - in.position, 4u);  // "rest" is left
  }
  // Version 18: no behave; four stacks; a STOP on a STOP goes in stacks 1-3
  // only; a name with CR LF inside.
  {
    SPRITE* s = Make();
    s->SetBehave(42);
    ByteStream in(Bytes()
                      .I(4)
                      .I(2)
                      .Line(73, 0, 0, 0)
                      .Line(73, 0, 0, 0)
                      .I(3)
                      .Line(73, 0, 0, 0)
                      .Line(73, 0, 0, 0)
                      .Line(33, 0, 0, 0)
                      .I(0)
                      .I(0)
                      .I(0)
                      .Text("a\r\nb")
                      .b);
    ASSERT_TRUE(s->LoadExData(in, 18, 0));
    EXPECT_EQ(s->GetBehave(), 42);
    EXPECT_EQ(s->GetStack(0).Count(), 2);
    EXPECT_EQ(Lines(s, 1), (std::vector<ACT>{{73, 0, 0, 0}, {33, 0, 0, 0}}));
    EXPECT_STREQ(s->GetName().c_str(), "a");
  }
  EXPECT_FALSE(Reported()) << log_.Text();
}

TEST_F(ActionStackTest, GoalIdsAreTranslatedThroughTheMapTable) {
  SPRITE* known = Make();
  SPRITE* copied = Make();  // live, but not in the map's table
  world_.GetSpriteIdTable().Add(5000, known);
  SPRITE* gone = Make();
  const int32_t goneId = gone->GetId();
  delete gone;
  auto record = [&] {
    return Bytes()
        .I(1)
        .I(4)
        .I(4)
        .Line(ACT_ATTACK, 5000, 0, 0)
        .Line(ACT_FOLLOW, copied->GetId(), 0, 0)
        .Line(ACT_MOVE_TO, goneId, 0, 0)
        .Line(33, 5000, 0, 0)
        .I(0)
        .I(0)
        .I(0)
        .I(0)
        .Text("")
        .b;
  };
  struct Case {
    int keep;
    std::vector<ACT> lines;
  } cases[] = {
      {0, {{32, known->GetId(), 0, 0}, {45, 0, 0, 0}, {34, 0, 0, 0}, {33, 5000, 0, 0}}},
      {999, {{32, known->GetId(), 0, 0}, {45, copied->GetId(), 0, 0}, {34, 0, 0, 0}, {33, 5000, 0, 0}}},
  };
  for (const Case& c : cases) {
    SPRITE* s = Make();
    ByteStream in(record());
    ASSERT_TRUE(s->LoadExData(in, 19, c.keep));
    EXPECT_EQ(Lines(s, 0), c.lines) << c.keep;
    delete s;
  }
  delete known;
  delete copied;
}

TEST_F(ActionStackTest, HostileRecordsFailWithAReport) {
  const std::vector<uint8_t> cases[] = {
      Bytes().I(0).I(5).b,
      Bytes().I(0).I(-1).b,
      Bytes().I(0).I(4).I(1000).Line(33, 0, 0, 0).b,
      Bytes().I(0).I(4).I(0).I(0).I(0).I(0).I(-3).b,
      Bytes().I(0).b,
  };
  for (const auto& bytes : cases) {
    SPRITE* s = Make();
    ByteStream in(bytes);
    EXPECT_FALSE(s->LoadExData(in, 19, 0));
    EXPECT_TRUE(Reported());
    delete s;
  }
}

}  // namespace
