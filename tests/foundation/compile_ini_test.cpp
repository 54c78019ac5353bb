/*
 * Compiles small ini texts into a resource file and checks the exact bytes of the records and the
 * exact wording of the messages. The fixture's Compile writes the text to a temporary folder and
 * compiles it into a new out.res; Elements and Chunks then open that file afresh and read it back,
 * so a test sees what reached the disk. Messages come from a recorder that collects the message
 * boxes. Compile has to run before the readers, and each call starts out.res again. The expected
 * bytes are built with Le32 and F32.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "tests/support/temp_dir.h"

namespace {

// Low byte first, whatever the byte order of the machine: 300 (0x12C) gives 2C 01 00 00.
std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
// Copies the bits of the float without converting its value: 1.5 is 0x3FC00000 and gives 00 00 C0
// 3F.
std::string F32(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return Le32(bits);
}

class CompileIni : public ::testing::Test {
 protected:
  // Compiles the text into a new resource file and returns the result.
  int Compile(const std::string& text) {
    dir_.Write("source.ini", text);
    // The RESOURCE is local, so it is gone before Elements or Chunks opens the same file.
    RESOURCE res;
    EXPECT_EQ(res.Create("out.res", FourCC("DATA")), 0);
    return res.CompileIni("source.ini");
  }
  // The elements of the chunks of a type, in order.
  std::vector<std::string> Elements(const char* type) {
    std::vector<std::string> out;
    RESOURCE res;
    EXPECT_EQ(res.OpenRead("out.res", FourCC("DATA")), 0);
    for (int r = res.FindFirst(FourCC(type)); r == 0; r = res.NextElement(FourCC(type))) {
      // A dropped record can leave a chunk with no elements. FindFirst still stops there, so the
      // chunk is passed over instead of being read as an empty element.
      if (res.GetChunkCount() == 0) continue;
      std::string e(static_cast<size_t>(res.GetElementSize()), '\0');
      EXPECT_EQ(res.Read(e.data(), res.GetElementSize()), 0);
      out.push_back(e);
    }
    return out;
  }
  int Chunks(const char* type) {
    RESOURCE res;
    EXPECT_EQ(res.OpenRead("out.res", FourCC("DATA")), 0);
    int n = 0;
    // Steps by chunk where Elements steps by element, so records that share a chunk count once.
    for (int r = res.FindFirst(FourCC(type)); r == 0; r = res.FindNext(FourCC(type))) ++n;
    return n;
  }
  // The caption of each box is checked here, so the tests compare only the texts.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_.boxes()) {
      EXPECT_EQ(b.caption, "Error");
      out.push_back(b.text);
    }
    return out;
  }

  gwtest::TempDir dir_;
  gwtest::MessageBoxRecorder boxes_;
};

TEST_F(CompileIni, TheWeaponExampleGivesItsTwentyOneBytes) {
  ASSERT_EQ(Compile("[Weapon=WEAP]\n"
                    "const HEAVY 3\n"
                    "DWORD Id\n"
                    "STRING Name\n"
                    "WORD Flags\n"
                    "FLOAT Speed[2]\n"
                    "Id = 7\n"
                    "Name = Cannon\n"
                    "Flags = HEAVY | 1\n"
                    "Speed = 1.5 2\n"),
            0);
  // The length is given because the bytes contain zeros, at which a plain literal would end: 4 for
  // Id, 7 for "Cannon" with its zero, 2 for Flags and 8 for two floats make 21. Flags is HEAVY (3)
  // + 1 = 4.
  const std::string expected("\x07\x00\x00\x00" "Cannon\x00" "\x04\x00" "\x00\x00\xC0\x3F" "\x00\x00\x00\x40", 21);
  EXPECT_EQ(Elements("WEAP"), std::vector<std::string>{expected});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CompileIni, EdgeCasesGiveTheirBytesAndMessages) {
  // Some results worth tracing: "CHAR with value" gives 11 bytes, abc with its zero and then one
  // zero for each of the seven strings left of eight; A|B|A with A = 3 and B = 1 is 7, since terms
  // are added and not joined bit by bit.
  struct Case {
    const char* what;
    std::string body;  // the section's lines after "[S=TEST]"
    std::string bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {"comments and blank lines", "; comment\n   \t\nDWORD Id\nId = 5 ; five\n", Le32(5), {}},
      {"a count of four", "DWORD Count[4]\nCount = 1 2 3 4\n", Le32(1) + Le32(2) + Le32(3) + Le32(4), {}},
      {"a count of zero is one", "DWORD Count[0]\nCount = 9\n", Le32(9), {}},
      {"a hexadecimal count", "BYTE B[0x3]\nB = 1 2 3\n", "\x01\x02\x03", {}},
      {"CHAR without value", "CHAR Buf[8]\nBuf =\n", std::string(8, '\0'), {}},
      {"CHAR with value is a STRING", "CHAR Buf[8]\nBuf = abc\n", std::string("abc") + std::string(8, '\0'), {}},
      {"STRING of two", "STRING Pair[2]\nPair = a b\n", std::string("a\0b\0", 4), {}},
      {"STRING blanks in a row", "STRING T[3]\nT = a  b\n", std::string("a\0\0b\0", 5), {}},
      {"STRING of one keeps blanks", "STRING Name\nName = Big Gun\n", std::string("Big Gun\0", 8), {}},
      {"STRING constant", "const GUN Big Gun\nSTRING Name[2]\nName = GUN x\n", std::string("Big Gun\0x\0", 10), {}},
      {"DWORD repeats the last sum",
       "DWORD Count[3]\nCount = 5\n",
       Le32(5) + Le32(5) + Le32(5),
       {"INI:Not enough element 0 in 'Count[3]' in 3 line", "INI:Not enough element 1 in 'Count[3]' in 3 line"}},
      {"Acceleration is excepted", "DWORD Acceleration[3]\nAcceleration = 5\n", Le32(5) + Le32(5) + Le32(5), {}},
      {"NoFrame restarts at zero",
       "DWORD NoFrame[3]\nNoFrame = 5\n",
       Le32(5) + Le32(0) + Le32(0),
       {"INI:Not enough element 0 in 'NoFrame[3]' in 3 line", "INI:Not enough element 1 in 'NoFrame[3]' in 3 line"}},
      {"FLOAT Acceleration repeats", "FLOAT Acceleration[3]\nAcceleration = 2.5\n", F32(2.5f) + F32(2.5f) + F32(2.5f), {}},
      {"FLOAT MaxSpeed is excepted", "FLOAT MaxSpeed[3]\nMaxSpeed = 2.5\n", F32(2.5f) + F32(0) + F32(0), {}},
      {"FLOAT other names",
       "FLOAT Speed[3]\nSpeed = 2.5\n",
       F32(2.5f) + F32(0) + F32(0),
       {"INI:Not enough element 0 in 'Speed[3] in 3 line'", "INI:Not enough element 1 in 'Speed[3] in 3 line'"}},
      {"FLOAT forms", "FLOAT F[5]\nF = -1.25 .5 1e2 7x abc\n", F32(-1.25f) + F32(0.5f) + F32(100) + F32(7) + F32(0),
       {"Undefine constant 'abc'"}},
      {"FLOAT constant", "const HALF 0.5\nFLOAT F\nF = HALF\n", F32(0.5f), {}},
      {"BYTE keeps the low byte", "BYTE B\nB = 300\n", "\x2C", {}},
      {"WORD of minus one", "WORD W\nW = -1\n", "\xFF\xFF", {}},
      {"DWORD without value", "DWORD D\nD\n", Le32(0), {}},
      {"hexadecimal terms add", "DWORD D\nD = 0x10 + 1\n", Le32(17), {}},
      {"an unknown term adds nothing", "DWORD D\nD = 2 + NOPE | 3\n", Le32(5), {"Undefine constant 'NOPE'"}},
      {"flags combine by addition", "const A 3\nconst\tB 0x1\nDWORD D\nD = A|B|A\n", Le32(7), {}},
      {"an unknown word", "DWORD D\nE = 1\nD = 2\n", Le32(2), {"INI:Unknown word 'E'"}},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case, so that messages of earlier cases do not count towards this
    // one.
    gwtest::MessageBoxRecorder boxes;
    // The result is 0 even for the cases that give messages: they are reported but do not make the
    // call fail.
    ASSERT_EQ(Compile("[Test=TEST]\n" + c.body), 0) << c.what;
    EXPECT_EQ(Elements("TEST"), std::vector<std::string>{c.bytes}) << c.what;
    std::vector<std::string> got;
    for (const auto& b : boxes.boxes()) got.push_back(b.text);
    EXPECT_EQ(got, c.messages) << c.what;
  }
}

TEST_F(CompileIni, LinesOutsideATypedSectionAreIgnored) {
  ASSERT_EQ(Compile("DWORD Early\n"
                    "Early = 1\n"
                    "[NoType]\n"
                    "DWORD Ignored\n"
                    "Ignored = 2\n"
                    "[Typed=TEST]\n"
                    "DWORD Id\n"
                    "Id = 3\n"),
            0);
  // The type "ANY " matches chunks of every type, so a record written for the untyped lines would
  // show up here as well.
  EXPECT_EQ(Elements("ANY "), std::vector<std::string>{Le32(3)});
  EXPECT_TRUE(Messages().empty());
}

// A and B share a chunk although their records are laid out differently; only the type counts. C
// comes between, so D opens a second WEAP chunk: four elements in two chunks.
TEST_F(CompileIni, ConsecutiveSectionsOfOneTypeShareAChunk) {
  ASSERT_EQ(Compile("[A=WEAP]\nDWORD Id\nId = 1\nId = 2\n"
                    "[B=WEAP]\nWORD W\nW = 3\n"
                    "[C=OBJ]\nBYTE B\nB = 4\n"
                    "[D=WEAP]\nBYTE B\nB = 5\n"),
            0);
  EXPECT_EQ(Elements("WEAP"), (std::vector<std::string>{Le32(1), Le32(2), std::string("\x03\x00", 2), "\x05"}));
  EXPECT_EQ(Chunks("WEAP"), 2);
  // The type is the four characters after the equals sign, so a name of three letters takes in the
  // bracket.
  EXPECT_EQ(Elements("OBJ]"), std::vector<std::string>{"\x04"}) << "the closing bracket belongs to the type";
}

TEST_F(CompileIni, AValueGivenTwiceIsReportedAndNotWritten) {
  ASSERT_EQ(Compile("[S=TEST]\nDWORD A\nDWORD B\nA = 1\nA = 2\nB = 3\n"), 0);
  // The message names the variable that was expected, B, not the A that was given again. The value
  // 2 is lost and the record holds 1 and 3.
  EXPECT_EQ(Messages(), std::vector<std::string>{"INI:Enough word 'B' in 5 line"});
  // The second A became the last one filled, so B completes the record.
  EXPECT_EQ(Elements("TEST"), std::vector<std::string>{Le32(1) + Le32(3)});
}

TEST_F(CompileIni, ValuesWithoutAnOpenRecordAreSkippedUntilItsFirstVariable) {
  // The first record loses its first value: its other values have no record
  // to go into, and the next record is compiled as usual.
  ASSERT_EQ(Compile("[S=TEST]\nDWORD A\nDWORD B\nDWORD C\n"
                    "B = 2\nC = 3\n"
                    "A = 4\nB = 5\nC = 6\n"),
            0);
  // B arrives where A was expected, which gives the first message; C then finds no record open.
  // The record starts again at A = 4.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"INI:Enough word 'A' in 5 line", "INI:No record for 'C' in 6 line"}));
  EXPECT_EQ(Elements("TEST"), std::vector<std::string>{Le32(4) + Le32(5) + Le32(6)});
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("out.res", FourCC("DATA")), 0) << "the file stays sound";
  // Counted over every type, so a leftover of the first record under another type would show too.
  EXPECT_EQ(res.CountElements(RES_ANY), 1);
}

TEST_F(CompileIni, AnUnfinishedRecordIsDropped) {
  ASSERT_EQ(Compile("[S=TEST]\nDWORD A\nDWORD B\nA = 1\nB = 2\nA = 3\n"
                    "[T=NEXT]\nDWORD X\nX = 4\n"
                    "[U=LAST]\nDWORD A\nDWORD B\nA = 5\n"),
            0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"INI:Record not complete in 7 line, dropped",
                                                  "INI:Record not complete in 14 line, dropped"}));
  EXPECT_EQ(Elements("TEST"), std::vector<std::string>{Le32(1) + Le32(2)});
  EXPECT_EQ(Elements("NEXT"), std::vector<std::string>{Le32(4)});
  EXPECT_EQ(Elements("LAST"), std::vector<std::string>{});
  // The sum is 72 bytes. The size is checked because Elements reads only what the chunks list and
  // would miss stray bytes.
  EXPECT_EQ(dir_.Read("out.res").size(), 12u + 8 + 12 + 12 + 8 + 12 + 8) << "nothing of the dropped records stays";
}

TEST_F(CompileIni, AKeywordAnywhereInALineMakesItADeclaration) {
  // "D = FILE x" declares a FILE variable named "D = x", which no value line
  // can name: the record never completes.
  ASSERT_EQ(Compile("[S=TEST]\nDWORD D\nD = FILE x\nD = 1\n"), 0);
  EXPECT_EQ(Elements("TEST"), std::vector<std::string>{});
  EXPECT_EQ(Messages(), std::vector<std::string>{"INI:Record not complete in 5 line, dropped"});
}

TEST_F(CompileIni, FileVariablesCarryAWholeFile) {
  dir_.Write("Icon.bin", std::string("\x01\x00\x02", 3));
  // The file was written as Icon.bin and is asked for as icon.BIN: the name is found whatever its
  // case.
  ASSERT_EQ(Compile("[S=TEST]\nFILE Data\nDWORD End\nData = icon.BIN\nEnd = 9\n"
                    "Data = missing.bin\nEnd = 8\n"),
            0);
  // A missing file adds no bytes but still counts as filled, so the second record completes with
  // End alone.
  EXPECT_EQ(Elements("TEST"), (std::vector<std::string>{std::string("\x01\x00\x02", 3) + Le32(9), Le32(8)}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"INI:Can't open file 'missing.bin'"});
}

TEST_F(CompileIni, StartConditionsEndTheCallEarly) {
  RESOURCE closed;
  // An unopened resource is noticed before the source is looked for: no source.ini exists here
  // either, yet the result is 2 and not 1.
  EXPECT_EQ(closed.CompileIni("source.ini"), 2);
  RESOURCE res;
  ASSERT_EQ(res.Create("out.res", FourCC("DATA")), 0);
  EXPECT_EQ(res.CompileIni("missing.ini"), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Not open resouce file", "Can't open file 'missing.ini'"}));
}

TEST_F(CompileIni, CrLfSourcesAndAppendingToAnExistingFile) {
  {
    // The inner block ends this RESOURCE before the same file is opened again for update.
    RESOURCE res;
    ASSERT_EQ(res.Create("out.res", FourCC("DATA")), 0);
    ASSERT_EQ(res.BeginElement(FourCC("TEST")), 0);
    res.Write("pre", 3);
    ASSERT_EQ(res.EndElement(), 0);
  }
  dir_.Write("crlf.ini", "[S=TEST]\r\nSTRING Name\r\nName = x\r\n");
  RESOURCE res;
  ASSERT_EQ(res.OpenUpdate("out.res", FourCC("DATA")), 0);
  ASSERT_EQ(res.CompileIni("crlf.ini"), 0);
  // Closed by hand, because Elements opens out.res while res is still in scope.
  res.Close();
  // The name takes two bytes, x and its zero, so the carriage return did not become part of the
  // value.
  EXPECT_EQ(Elements("TEST"), (std::vector<std::string>{"pre", std::string("x\0", 2)}));
  EXPECT_EQ(Chunks("TEST"), 1) << "a first record of the last chunk's type joins it";
}

}  // namespace
