// The mouse cursor: the 36 system cursors from the data tree, the switch
// between system and sprite mode, the cursor index and the cursor's actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win/cursor.h"
#include "platform/win/window.h"
#include "tests/draw/draw_world.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

using drawtest::DrawWorld;

namespace {

// Appends the value low byte first, the order cursor files use: 40 becomes the bytes 28 00 00 00
// in hex.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The size field counts the body alone; an odd body is followed by one uncounted zero byte, so
// that the next chunk starts at an even offset. The id needs at least four characters, because
// four are read from it.
std::string Chunk(const char* id, const std::string& body) {
  std::string c(id, 4);
  Put32(c, uint32_t(body.size()));
  return c + body + (body.size() & 1 ? std::string(1, '\0') : std::string());
}

// An animated cursor of one 1 x 1 frame of a colour.
std::string OneFrameAni(uint32_t argb) {
  std::string dib;
  // The height is 2 for a frame one pixel high, because the colour row and the mask row are
  // counted together. These 12 bytes, the 4 after them and six zero words make up the 40 bytes of
  // the header.
  for (uint32_t v : {40u, 1u, 2u}) Put32(dib, v);
  dib += std::string("\x01\x00\x20\x00", 4);  // one plane, 32 bits
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  Put32(dib, argb);
  Put32(dib, 0);  // the mask row
  // The explicit length keeps the embedded zero bytes. The image offset written below is 22: these
  // 14 bytes plus the two 4-byte fields for size and offset.
  std::string cur("\0\0\2\0\1\0\1\1\0\0\0\0\0\0", 14);
  Put32(cur, uint32_t(dib.size()));
  Put32(cur, 22);
  cur += dib;
  std::string anih;
  for (uint32_t v : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 10u, 1u}) Put32(anih, v);
  const std::string body = "ACON" + Chunk("anih", anih) + Chunk("LIST", "fram" + Chunk("icon", cur));
  std::string riff = "RIFF";
  Put32(riff, uint32_t(body.size()));
  return riff + body;
}

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    world_ = std::make_unique<DrawWorld>();
    world_->AddRecording(1, 3);
    world_->AddRecording(5, 3);
    // Only these two entries of the cursor table get a file, in different colours so that a pixel
    // shows which file a handle came from.
    dir_.Write("cursores/move.ani", OneFrameAni(0xFFFF0000u));
    dir_.Write("cursores/small - move.ani", OneFrameAni(0xFF00FF00u));
  }
  void TearDown() override {
    // The mouse is destroyed while the world and the window system still exist. Its destruction
    // also clears MouseCursorSprite, so the global does not point at a dead sprite in the next
    // test.
    mouse_.reset();
    world_.reset();
    plat::StopWindowSystem();
  }
  MOUSE& MakeMouse() {
    mouse_ = std::make_unique<MOUSE>(&EmptyVid, VECTOR3(), DIRECTION(0), nullptr);
    MouseCursorSprite = mouse_.get();
    return *mouse_;
  }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  std::unique_ptr<DrawWorld> world_;
  std::unique_ptr<MOUSE> mouse_;
};

TEST_F(MouseTest, MissingCursorFilesBecomeTheStandardArrow) {
  // SetUp has already written move.ani into dir_, so the check that index 2 is the arrow holds
  // only if cursor files are now looked up in this later directory.
  gwtest::TempDir empty;
  empty.Write("cursores/readme.txt", "no cursors here");
  MOUSE& m = MakeMouse();
  EXPECT_TRUE(m.AreCursorsUnloaded());
  m.LoadCursors();
  const HCURSOR arrow = plat::LoadCursor(nullptr, IDC_ARROW);
  for (int i = 0; i < MOUSE::kCursorCount; ++i) EXPECT_EQ(m.GetCursorHandle(i), arrow) << i;
  EXPECT_EQ(plat::GetCursor(), arrow);
  m.ReleaseCursors();
  EXPECT_EQ(plat::GetCursor(), nullptr);
  for (int i = 0; i < MOUSE::kCursorCount; ++i) EXPECT_EQ(m.GetCursorHandle(i), nullptr);
}

TEST_F(MouseTest, CursorFilesOfTheTableLoad) {
  MOUSE& m = MakeMouse();
  m.LoadCursors();
  const HCURSOR arrow = plat::LoadCursor(nullptr, IDC_ARROW);
  EXPECT_STREQ(MOUSE::CursorName(2), "move");
  EXPECT_STREQ(MOUSE::CursorName(20), "small - move");
  EXPECT_STREQ(MOUSE::CursorName(27), "cycle");
  EXPECT_STREQ(MOUSE::CursorName(32), "delete");
  EXPECT_EQ(MOUSE::CursorName(36), nullptr);
  const plat::CursorShape* move = plat::GetCursorShape(m.GetCursorHandle(2));
  const plat::CursorShape* small = plat::GetCursorShape(m.GetCursorHandle(20));
  ASSERT_TRUE(move && small);
  EXPECT_EQ(move->images.at(0).pixels.at(0), 0xFFFF0000u);
  EXPECT_EQ(small->images.at(0).pixels.at(0), 0xFF00FF00u);
  EXPECT_EQ(m.GetCursorHandle(3), arrow);
}

TEST_F(MouseTest, CursorIndexInSystemMode) {
  MOUSE& m = MakeMouse();
  m.LoadCursors();
  m.SetCursorIndex(20);
  EXPECT_EQ(m.GetAnimation(), 20);
  EXPECT_EQ(plat::GetCursor(), m.GetCursorHandle(20));
  EXPECT_FALSE(log_.Contains("new_animation in ChangeAnimation"));
  m.Action('=', 2, 0, 0);
  EXPECT_EQ(m.GetAnimation(), 2);
  EXPECT_EQ(plat::GetCursor(), m.GetCursorHandle(2));
  // Indices outside the table change nothing.
  for (int bad : {36, -1, 1000000}) {
    m.SetCursorIndex(bad);
    EXPECT_EQ(m.GetAnimation(), 2);
    EXPECT_EQ(plat::GetCursor(), m.GetCursorHandle(2));
  }
}

TEST_F(MouseTest, ModeSwitchesReloadOnlyWhenTheModeChanges) {
  MOUSE& m = MakeMouse();
  m.LoadCursors();
  m.UseSystemCursor();  // already in system mode
  const HCURSOR move = m.GetCursorHandle(2);
  EXPECT_NE(plat::GetCursorShape(move), nullptr);
  m.UseSystemCursor();
  EXPECT_EQ(m.GetCursorHandle(2), move);

  m.UseSpriteCursor();
  EXPECT_FALSE(m.IsSystemCursor());
  EXPECT_EQ(m.GetVid(), world_->GetVid(1));
  // The sprite counts as a loaded cursor here, although the system handles are gone.
  EXPECT_FALSE(m.AreCursorsUnloaded());
  EXPECT_EQ(plat::GetCursor(), nullptr);
  EXPECT_EQ(m.GetCursorHandle(2), nullptr);
  // Animation 1 serves as a marker: a second switch that reloaded the sprite would lose it. It
  // also survives the return to system mode, where it selects cursor 1.
  m.ChangeAnimation(1);
  m.UseSpriteCursor();
  EXPECT_EQ(m.GetAnimation(), 1);
  EXPECT_EQ(m.GetVid(), world_->GetVid(1));

  m.UseSystemCursor();
  EXPECT_TRUE(m.IsSystemCursor());
  EXPECT_EQ(m.GetVid(), &EmptyVid);
  EXPECT_NE(plat::GetCursorShape(m.GetCursorHandle(2)), nullptr);
  EXPECT_EQ(plat::GetCursor(), m.GetCursorHandle(1));
}

TEST_F(MouseTest, SpriteModeDrawsTheCursorOnlyWhileLoaded) {
  MOUSE& m = MakeMouse();
  m.Draw();
  m.UseSpriteCursor();
  m.Draw();
  m.ReleaseCursors();
  m.Draw();
  EXPECT_EQ(world_->Recorded(), (std::vector<SPRITE*>{&m}));
}

TEST_F(MouseTest, ChangingTheTypeKeepsTheCursorOutOfTheIndex) {
  MOUSE& m = MakeMouse();
  m.UseSpriteCursor();
  // The cell is looked up before the type changes. Types 1 and 5 were both added on layer 3, so
  // this is the list the cursor would land in if the change put it back into the index.
  SPRITE_LIST& cell = world_->Index().GetCell(world_->Index().DrawCellOf(&m)).layers[3];
  EXPECT_EQ(m.Action('>', 1, 0, 0), 0);  // its own type: nothing
  EXPECT_EQ(m.GetVid(), world_->GetVid(1));
  EXPECT_EQ(m.Action('>', 99, 0, 0), 0);  // no such type
  EXPECT_EQ(m.GetVid(), world_->GetVid(1));
  m.Action('>', 5, 0, 0);
  EXPECT_EQ(m.GetVid(), world_->GetVid(5));
  EXPECT_LT(cell.Find(&m), 0);
  EXPECT_EQ(world_->Index().GetActiveList().Find(&m), -1);
}

TEST_F(MouseTest, ReleaseIsLogged) {
  MakeMouse();
  mouse_.reset();
  EXPECT_EQ(MouseCursorSprite, nullptr);
  EXPECT_TRUE(log_.Contains("Mouse  release"));
  EXPECT_FALSE(log_.Contains("noRef"));
  EXPECT_FALSE(log_.Contains("Reference count"));
}

}  // namespace
