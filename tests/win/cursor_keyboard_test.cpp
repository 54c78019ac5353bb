// Cursor files, animated cursors, the keyboard layouts, message boxes and
// file dialogs of the headless backend.
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/win/cursor.h"
#include "platform/win/filedialog.h"
#include "platform/win/keyboard.h"
#include "tests/support/temp_dir.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

namespace {

// Appends the low byte first whatever the host's byte order, as the cursor and RIFF formats store
// numbers: 40 becomes 28 00 00 00 in hex.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// A 2 x 2 cursor file with one 32-bit image of a colour and a hot spot.
std::string CursorFile(uint32_t argb, int hotX, int hotY) {
  // The image is 64 bytes: a 40-byte header, 16 bytes of colour and 8 of mask.
  std::string dib;
  Put32(dib, 40);
  Put32(dib, 2);
  Put32(dib, 4);  // colour rows and mask rows
  Put16(dib, 1);
  Put16(dib, 32);
  // Six zero fields fill the header up to the 40 bytes it declares; 16 are written before them.
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  // All four pixels are equal, so the bottom-up row order of a DIB cannot affect a test.
  for (int i = 0; i < 4; ++i) Put32(dib, argb);
  // A mask row has one bit a pixel but is padded to 32 bits, so each of the two rows takes four
  // bytes.
  for (int i = 0; i < 2; ++i) Put32(dib, 0);  // the mask
  std::string f;
  Put16(f, 0);
  // Type 2 marks a cursor; in an icon file this would be 1, and the two hot spot fields below
  // would hold planes and bit count.
  Put16(f, 2);
  Put16(f, 1);
  f += static_cast<char>(2);
  f += static_cast<char>(2);
  f += '\0';
  f += '\0';
  Put16(f, static_cast<uint16_t>(hotX));
  Put16(f, static_cast<uint16_t>(hotY));
  Put32(f, static_cast<uint32_t>(dib.size()));
  // The image starts after the 6-byte file header and this single 16-byte directory entry.
  Put32(f, 22);
  return f + dib;
}

// One RIFF chunk: id, body size, body. `id` must have at least four characters, since exactly four
// are read.
std::string Chunk(const char* id, const std::string& body) {
  std::string c(id, 4);
  Put32(c, static_cast<uint32_t>(body.size()));
  c += body;
  // Chunks start at even offsets. The pad byte is not counted in the size: a 5-byte body stores 5
  // but takes 6.
  if (body.size() & 1) c += '\0';
  return c;
}

// The header is nine 32-bit fields, 36 bytes. `steps` is a parameter so that a test can claim more
// steps than the tables hold.
std::string AniHeader(uint32_t steps) {
  std::string anih;
  Put32(anih, 36);
  Put32(anih, 2);  // frames
  Put32(anih, steps);
  for (int i = 0; i < 4; ++i) Put32(anih, 0);
  Put32(anih, 10);  // default rate
  Put32(anih, 3);   // icon frames, with a sequence
  return anih;
}

// An animated cursor of two frames shown in the order 1, 0, 1 with 6, 12 and 3
// jiffies; `beforeFrames` is put between the tables and the frames.
std::string AniFile(const std::string& beforeFrames = "") {
  std::string anih = AniHeader(3);
  std::string rate, seq;
  for (uint32_t r : {6u, 12u, 3u}) Put32(rate, r);
  for (uint32_t s : {1u, 0u, 1u}) Put32(seq, s);
  // "fram" is the list's type and counts as part of its body. The frames differ in colour and hot
  // spot, so a test can tell them apart.
  std::string frames = "fram" + Chunk("icon", CursorFile(0xFFFF0000u, 0, 0)) + Chunk("icon", CursorFile(0xFF00FF00u, 1, 1));
  std::string body = "ACON" + Chunk("anih", anih) + Chunk("rate", rate) + Chunk("seq ", seq) + beforeFrames +
                     Chunk("LIST", frames);
  std::string riff = "RIFF";
  // The RIFF size leaves out the eight bytes of the id and the size itself.
  Put32(riff, static_cast<uint32_t>(body.size()));
  return riff + body;
}

TEST(CursorFileTest, AnimatedCursorsFollowTheirSequenceAndRates) {
  CursorShape shape;
  std::string error;
  ASSERT_TRUE(ParseCursorFile(AniFile(), &shape, &error)) << error;
  ASSERT_EQ(shape.images.size(), 2u);
  EXPECT_EQ(shape.sequence, (std::vector<int>{1, 0, 1}));
  // A jiffy is 1/60 second: 6 are 100 ms, 12 are 200 and 3 are 50, a cycle of 350 ms.
  EXPECT_EQ(shape.durationsMs, (std::vector<uint32_t>{100, 200, 50}));
  EXPECT_EQ(shape.images[0].pixels[0], 0xFFFF0000u);
  EXPECT_EQ(shape.images[1].hotX, 1);
  // Step 0 covers 0 to 99 ms, step 1 100 to 299 and step 2 300 to 349; the result is the frame the
  // step names, not the step.
  EXPECT_EQ(CursorImageAt(shape, 0), 1);
  EXPECT_EQ(CursorImageAt(shape, 99), 1);
  EXPECT_EQ(CursorImageAt(shape, 100), 0);
  EXPECT_EQ(CursorImageAt(shape, 320), 1);
  EXPECT_EQ(CursorImageAt(shape, 350), 1);  // wraps to the first step
}

TEST(CursorFileTest, MalformedFilesAreRefusedWithAReason) {
  std::string ani = AniFile();
  std::string badSeq = ani;
  size_t at = badSeq.find("seq ");
  // Skips the 4-byte id and 4-byte size to the low byte of the first entry, turning 1 into 9.
  badSeq[at + 8] = 9;  // the first step names frame 9
  std::string huge = ani;
  huge[huge.find("LIST") + 4] = '\x7F';  // a chunk longer than the file
  // A second header with more steps than the tables already read.
  std::string moreSteps = AniFile(Chunk("anih", AniHeader(50)));
  std::string cases[] = {ani.substr(0, ani.size() / 2), badSeq, huge, moreSteps, "RIFF",
                         CursorFile(0, 0, 0).substr(0, 30), "junk"};
  for (const std::string& c : cases) {
    // Fresh for each case, so a reason left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(ParseCursorFile(c, nullptr, &error));
    EXPECT_FALSE(error.empty());
  }
}

class CursorTest : public WinTest {};

TEST_F(CursorTest, LoadingFromFilesAndTheStandardArrow) {
  gwtest::TempDir dir;
  dir.Write("cursores/move.ani", AniFile());
  dir.Write("cursores/arrow.cur", CursorFile(0xFF0000FFu, 0, 1));
  // The file was written as "cursores/move.ani": the load has to accept backslashes and ignore
  // case.
  HCURSOR move = LoadCursorFromFile("cursores\\MOVE.ani");
  ASSERT_TRUE(move);
  EXPECT_EQ(GetCursorShape(move)->images.size(), 2u);
  EXPECT_TRUE(LoadCursorFromFile("cursores\\arrow.cur"));
  EXPECT_FALSE(LoadCursorFromFile("cursores\\missing.ani"));
  gwtest::ExpectRefusesFilesOutsideTheTree(".ani", AniFile(), [](const std::string& name) {
    HCURSOR c = LoadCursorFromFile(name.c_str());
    // Frees a cursor that did load, and still reports the load as a success to the helper.
    if (c) DestroyCursor(c);
    return c != nullptr;
  });
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_EQ(GetCursorShape(arrow)->systemId, 32512);
  // The standard arrow is shared: loading it again gives the same handle.
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  SetCursor(move);
  EXPECT_EQ(GetCursor(), move);
  EXPECT_TRUE(IsCursorVisible());
  // ShowCursor returns a display count, not a state. It goes from 0 to -1, and the cursor shows
  // only while the count is at least 0.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_FALSE(IsCursorVisible());
  ShowCursor(true);
  DestroyCursor(move);
  // Destroying the current cursor also unsets it, and the old handle no longer finds a shape.
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(GetCursorShape(move), nullptr);
  SetCursorPos(300, 200);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 300);
}

TEST_F(CursorTest, KeyboardLayoutsCycleAndTypeTheirLetters) {
  char name[KL_NAMELENGTH];
  GetKeyboardLayoutName(name);
  EXPECT_STREQ(name, "00000409");
  EXPECT_EQ(VirtualKeyToChar('Q', false, false, false), 'q');
  // There are two layouts here, so a second HKL_NEXT below comes back to the first.
  ActivateKeyboardLayout(HKL_NEXT, KLF_REORDER);
  GetKeyboardLayoutName(name);
  EXPECT_STREQ(name, "00000419");
  // Cyrillic letters lie above 127 in code page 1251; without the cast a signed char would compare
  // as negative.
  EXPECT_EQ(VirtualKeyToChar('Q', false, false, false), static_cast<unsigned char>(Utf8ToCp1251("й")[0]));
  EXPECT_EQ(VirtualKeyToChar('Q', true, false, false), static_cast<unsigned char>(Utf8ToCp1251("Й")[0]));
  EXPECT_EQ(VirtualKeyToChar(VK_OEM_3, false, false, false), static_cast<unsigned char>(Utf8ToCp1251("ё")[0]));
  ActivateKeyboardLayout(HKL_NEXT, KLF_REORDER);
  GetKeyboardLayoutName(name);
  EXPECT_STREQ(name, "00000409");
  EXPECT_EQ(VirtualKeyToChar('A', false, true, false), 1);  // Control-A
}

TEST_F(CursorTest, MessageBoxesAreLoggedAndAnsweredFromTheScript) {
  headless::ReplyMessageBox(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Save changes?", "Editor", MB_YESNO), IDNO);
  // The one scripted reply went to the first box, so this one gets OK by itself.
  EXPECT_EQ(MessageBox(nullptr, "Done", "Editor", MB_OK), IDOK);
  ASSERT_EQ(headless::MessageBoxes().size(), 2u);
  EXPECT_EQ(headless::MessageBoxes()[0].text, "Save changes?");
  EXPECT_EQ(headless::MessageBoxes()[0].answer, IDNO);
  EXPECT_EQ(headless::MessageBoxes()[1].type, MB_OK);
}

TEST_F(CursorTest, FileDialogsTakeTheScriptedReplyOrCancel) {
  char file[64] = "start.map";
  OPENFILENAMEA ofn;
  // Names and patterns alternate, each ended by a null; the literal's own terminator adds the
  // second null that ends the list.
  ofn.lpstrFilter = "Maps\0*.map\0All\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  headless::ReplyFileDialog(std::string("maps/level1.map"));
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(file, "maps/level1.map");
  // Offsets count from the start of the path: "maps/" is 5 characters, and the extension begins
  // after the dot at 11.
  EXPECT_EQ(ofn.nFileOffset, 5);
  EXPECT_EQ(ofn.nFileExtension, 12);
  headless::ReplyFileDialog(std::nullopt);
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_FALSE(GetSaveFileName(&ofn));  // no reply left: cancelled
  headless::ReplyFileDialog(std::string(100, 'x'));
  EXPECT_FALSE(GetOpenFileName(&ofn));  // does not fit the caller's buffer
  // Cancelled and failed dialogs are logged too: open, save, save, open.
  ASSERT_EQ(headless::FileDialogs().size(), 4u);
  EXPECT_EQ(headless::FileDialogs()[0].initialName, "start.map");
  EXPECT_EQ(headless::FileDialogs()[0].filters, (std::vector<std::string>{"Maps", "*.map", "All", "*.*"}));
  EXPECT_TRUE(headless::FileDialogs()[1].save);
}

}  // namespace
