/*
 * Checks the chunked resource files: the exact bytes written, the walk over chunks and elements,
 * older layouts, damaged files, and which files may be opened or created. Bytes builds images by
 * hand, either as input or as the expected result, while Append and Elements write and read
 * through RESOURCE itself. A writer usually sits in a block of its own, because its destructor
 * finishes the file before the test reads it back. An element is written between BeginElement and
 * EndElement, and is read after FindFirst or NextElement has moved to it. The captured log shows
 * which problems were reported.
 */
#include "engine/foundation/resource.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/foundation/log_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds file images field by field.
class Bytes {
 public:
  // Adds the low byte first whatever the machine's own order, so 64 becomes 40 00 00 00 in hex.
  // The unsigned cast lets negative sizes be shifted byte by byte.
  Bytes& Word(int32_t v) {
    for (int i = 0; i < 4; ++i) s_ += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return *this;
  }
  // A literal passed here ends at its first zero byte. Data that contain zeros are therefore
  // passed as a std::string with an explicit length.
  Bytes& Text(std::string_view t) {
    s_ += t;
    return *this;
  }
  // An element is a size word followed by its data, and the size doesn't count the word itself. No
  // pad is added here: pads belong to the end of a chunk, and the tests add them by hand.
  Bytes& Element(std::string_view data) { return Word(static_cast<int32_t>(data.size())).Text(data); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// In the current layout a chunk's data begin with three words: flags, an extra word and the
// element count. The older layout has the count alone, so this flags word tells the two apart.
constexpr int32_t kFlags = static_cast<int32_t>(RES_CURRENT_LAYOUT);

// Reads from the current position, so a search must have moved to an element first. A failed read
// fails the test but still returns n characters.
std::string Read(RESOURCE& res, int n) {
  std::string s(static_cast<size_t>(n), '\0');
  EXPECT_EQ(res.Read(s.data(), n), 0);
  return s;
}

// Joins the file's last chunk if that has the same type, and opens a new chunk otherwise. A failed
// ASSERT leaves this helper only, not the test that called it.
void Append(RESOURCE& res, const char* type, std::string_view data) {
  ASSERT_EQ(res.BeginElement(FourCC(type)), 0);
  ASSERT_EQ(res.Write(data.data(), static_cast<int>(data.size())), 0);
  ASSERT_EQ(res.EndElement(), 0);
}

// All elements of a type, in order.
std::vector<std::string> Elements(RESOURCE& res, const char* type) {
  // NextElement goes on into later chunks of the same type, so the result spans the whole file and
  // doesn't show where one chunk ends and the next begins.
  std::vector<std::string> out;
  for (int r = res.FindFirst(FourCC(type)); r == 0; r = res.NextElement(FourCC(type)))
    if (res.ElementBytesLeft() >= 0 && res.GetChunkCount() > 0) out.push_back(Read(res, res.GetElementSize()));
  return out;
}

class Resource : public ::testing::Test {
 protected:
  // The folder comes first because the log file lies in it; the log is closed before the folder
  // goes.
  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
};

TEST_F(Resource, ACreatedFileClosedAtOnceHoldsOnlyTheHeader) {
  RESOURCE res;
  ASSERT_EQ(res.Create("empty.res", FourCC("MAP ")), 0);
  EXPECT_TRUE(res.IsOpen());
  // With no chunk in the file, even a search for any type finds nothing.
  EXPECT_EQ(res.FindFirst(RES_ANY), RES_NOT_FOUND);
  res.Close();
  EXPECT_FALSE(res.IsOpen());
  EXPECT_EQ(res.GetFileName(), "Not opened");
  // The length word counts what follows it, here just the 4 bytes of the type.
  EXPECT_EQ(dir_.Read("empty.res"), Bytes().Text("RES ").Word(4).Text("MAP ").str());
}

TEST_F(Resource, ElementsAreWrittenInChunksWithEvenOffsetsAndCountedPads) {
  {
    RESOURCE res(RES_CREATE, "a.res", FourCC("MAP "));
    Append(res, "AAAA", "abc");
    // Same type as the last chunk, so this element joins it and raises its count to 2.
    Append(res, "AAAA", "de");
    // A new type closes the chunk of 25 bytes; a pad byte goes in so that this one starts at an
    // even offset.
    Append(res, "BBBB", "x");
  }
  // The chunk sizes leave out the pad: 12 + (4 + 3) + (4 + 2) = 25 and 12 + (4 + 1) = 17. The
  // file's length includes both pads: 4 + (8 + 25 + 1) + (8 + 17 + 1) = 64.
  std::string expected = Bytes()
                             .Text("RES ").Word(64).Text("MAP ")
                             .Text("AAAA").Word(25).Word(kFlags).Word(0).Word(2).Element("abc").Element("de").Text(std::string(1, '\0'))
                             .Text("BBBB").Word(17).Word(kFlags).Word(0).Word(1).Element("x").Text(std::string(1, '\0'))
                             .str();
  EXPECT_EQ(dir_.Read("a.res"), expected);

  // The name is found although its case differs from the file's.
  RESOURCE res(RES_OPEN_READ, "A.RES", FourCC("MAP "));
  ASSERT_TRUE(res.IsOpen());
  EXPECT_EQ(res.CountElements(FourCC("AAAA")), 2);
  EXPECT_EQ(Elements(res, "AAAA"), (std::vector<std::string>{"abc", "de"}));
  EXPECT_EQ(Elements(res, "BBBB"), (std::vector<std::string>{"x"}));
  // "ANY " matches all chunk types, so the elements come in file order across both chunks.
  EXPECT_EQ(Elements(res, "ANY "), (std::vector<std::string>{"abc", "de", "x"}));
}

// Elements appended many at a time make the same file as one at a time:
// into a new chunk, joining the last chunk of their type, after a chunk of
// another type, with odd and empty elements, in several runs.
TEST_F(Resource, ElementsAppendedTogetherMakeTheFileOfElementsAppendedAlone) {
  struct Step {
    const char* type;
    std::vector<std::string> elements;
  };
  // The second step joins the chunk of the first, and so do the two "BBBB" steps. The lengths are
  // mixed so that pads written for one step must be taken back when the next one joins the chunk.
  const std::vector<Step> steps = {
      {"AAAA", {"abc"}},           {"AAAA", {"de", "", "fgh", "i"}},
      {"BBBB", {"x", "yz"}},       {"BBBB", {"odd"}},
      {"CCCC", {std::string(300, 'q'), "", "r"}},
  };
  {
    RESOURCE alone(RES_CREATE, "alone.res", FourCC("MAP "));
    for (const Step& step : steps)
      for (const std::string& e : step.elements) Append(alone, step.type, e);
  }
  {
    RESOURCE together(RES_CREATE, "together.res", FourCC("MAP "));
    for (const Step& step : steps) {
      Bytes run;
      for (const std::string& e : step.elements) run.Element(e);
      // The run already holds the size words, and the count is passed separately because the chunk
      // header stores it.
      ASSERT_EQ(together.AppendElements(FourCC(step.type), run.str().data(), int(run.str().size()),
                                        int(step.elements.size())),
                0)
          << step.type;
    }
  }
  {
    // Gathered element by element in a run.
    RESOURCE gathered(RES_CREATE, "gathered.res", FourCC("MAP "));
    ELEMENT_RUN run;
    for (const Step& step : steps) {
      // One run serves all steps; clearing it also removes the element the step before left open.
      run.Clear();
      for (const std::string& e : step.elements) {
        // An element begun again drops what the first beginning wrote.
        run.Begin();
        run.Fields().Write("dropped", 7);
        run.Begin();
        run.Fields().Write(e.data(), int(e.size()));
        run.End();
        run.End();  // ends nothing more
      }
      // An element begun and not ended is not part of the run.
      run.Begin();
      // Neither these bytes nor their size word may reach the file, or the comparison with
      // "alone.res" fails.
      run.Fields().Write("open", 4);
      ASSERT_EQ(gathered.AppendElements(FourCC(step.type), run), 0) << step.type;
    }
  }
  // The whole files are compared, so a difference in a length, a count or a pad shows up as well
  // as one in the data.
  EXPECT_EQ(dir_.Read("together.res"), dir_.Read("alone.res"));
  EXPECT_EQ(dir_.Read("gathered.res"), dir_.Read("alone.res"));
  RESOURCE res(RES_OPEN_READ, "together.res", FourCC("MAP "));
  EXPECT_EQ(Elements(res, "AAAA"), (std::vector<std::string>{"abc", "de", "", "fgh", "i"}));
  EXPECT_EQ(Elements(res, "CCCC"), (std::vector<std::string>{std::string(300, 'q'), "", "r"}));
}

// Elements whose bytes the caller wrote through the descriptor at the place
// AppendPosition told (after the file's first chunk) make the same file as elements appended: in place, and
// when the caller's bytes lie elsewhere past the chunks (at a wrong place, or
// a place not used) they are cut off and the elements written the usual way.
// Ordinary elements go on after them, in their chunk and in new ones.
TEST_F(Resource, ElementsWrittenInPlaceMakeTheFileOfElementsAppended) {
  struct Step {
    const char* type;
    std::vector<std::string> elements;
  };
  const std::vector<Step> steps = {
      {"AAAA", {"abc"}},
      {"BBBB", {"x", "odd", ""}},
      {"BBBB", {"yz"}},
      {"CCCC", {std::string(5000, 'q'), "r"}},
  };
  // Gives a step's elements in the form they have in the file, size words included, as both ways
  // of appending need them.
  auto run = [](const Step& step) {
    Bytes bytes;
    for (const std::string& e : step.elements) bytes.Element(e);
    return bytes.str();
  };
  {
    RESOURCE appended(RES_CREATE, "appended.res", FourCC("MAP "));
    // Puts a first chunk into the file, since AppendPosition tells no place before there is one.
    // The files compared later begin with the same element.
    Append(appended, "ZZZZ", "first");
    for (const Step& step : steps) {
      const std::string bytes = run(step);
      ASSERT_EQ(appended.AppendElements(FourCC(step.type), bytes.data(), int(bytes.size()), int(step.elements.size())),
                0);
    }
    Append(appended, "CCCC", "after");
    Append(appended, "DDDD", "last");
  }
  const struct {
    const char* name;
    int64_t off;  // from the place told; a negative place when it is not used
    bool used;
  } ways[] = {{"in place", 0, true}, {"two bytes off", 2, true}, {"place not used", 0, false}};
  for (const auto& way : ways) {
    {
      // Created anew for each way, so nothing written by the way before is left in it.
      RESOURCE res(RES_CREATE, "written.res", FourCC("MAP "));
      // No place is told before the file's first chunk.
      EXPECT_EQ(res.AppendPosition(FourCC("ZZZZ")), -1);
      Append(res, "ZZZZ", "first");
      for (const Step& step : steps) {
        const std::string bytes = run(step);
        // The place where this run's first size word belongs, behind any chunk header or pad the
        // file still needs. It is asked for again at each step because the file has grown.
        const int64_t at = res.AppendPosition(FourCC(step.type));
        ASSERT_GT(at, 0) << way.name;
        // pwrite goes straight to the descriptor and doesn't move its file position, so the
        // resource's own writing isn't disturbed.
        ASSERT_EQ(pwrite(res.Descriptor(), bytes.data(), bytes.size(), off_t(at + way.off)), ssize_t(bytes.size()));
        // With "place not used" the bytes are in the file but -1 is passed, so they must be cut
        // off and written again from the buffer. With "two bytes off" the place passed is true but
        // is not where the elements belong.
        ASSERT_EQ(res.AppendWrittenElements(FourCC(step.type), way.used ? at + way.off : -1, bytes.data(),
                                            int(bytes.size()), int(step.elements.size())),
                  0)
            << way.name << " " << step.type;
      }
      // "CCCC" is the last chunk by now, so an ordinary element must be able to join a chunk whose
      // elements were written in place.
      Append(res, "CCCC", "after");
      Append(res, "DDDD", "last");
      // Closing inside the block checks the result, which a destructor couldn't return.
      ASSERT_EQ(res.Close(), 0);
    }
    EXPECT_EQ(dir_.Read("written.res"), dir_.Read("appended.res")) << way.name;
  }
  // Elements gathered in a run take the same way.
  {
    RESOURCE res(RES_CREATE, "run.res", FourCC("MAP "));
    Append(res, "ZZZZ", "first");
    ELEMENT_RUN gathered;
    for (const Step& step : steps) {
      gathered.Clear();
      for (const std::string& e : step.elements) {
        gathered.Begin();
        gathered.Fields().Write(e.data(), int(e.size()));
        gathered.End();
      }
      const int64_t at = res.AppendPosition(FourCC(step.type));
      // Data and Size cover the ended elements with their size words, so the run can be written as
      // one piece.
      ASSERT_EQ(pwrite(res.Descriptor(), gathered.Data(), size_t(gathered.Size()), off_t(at)), ssize_t(gathered.Size()));
      ASSERT_EQ(res.AppendWrittenElements(FourCC(step.type), at, gathered), 0);
    }
    Append(res, "CCCC", "after");
    Append(res, "DDDD", "last");
  }
  EXPECT_EQ(dir_.Read("run.res"), dir_.Read("appended.res"));
  RESOURCE back(RES_OPEN_READ, "run.res", FourCC("MAP "));
  // The two "BBBB" steps read back as one sequence, the empty element included.
  EXPECT_EQ(Elements(back, "BBBB"), (std::vector<std::string>{"x", "odd", "", "yz"}));
}

TEST_F(Resource, ElementsWhoseSizesDoNotFillTheirBytesAreRefused) {
  RESOURCE res(RES_CREATE, "a.res", FourCC("MAP "));
  Append(res, "AAAA", "keep");
  // Two whole elements, (4 + 2) + (4 + 1) = 11 bytes. Some cases spoil them with an extra byte or
  // a wrong count.
  const std::string good = Bytes().Element("ab").Element("c").str();
  // A run is taken only if its size words lead exactly to its end in the stated number of steps.
  // "fewer elements than counted" passes 11 good bytes with a count of 3, so the third size word
  // is missing.
  struct Case {
    const char* name;
    std::string bytes;
    int count;
  } cases[] = {
      {"a size beyond the bytes", Bytes().Word(9).Text("ab").str(), 1},
      {"bytes left over", good + "x", 2},
      {"fewer elements than counted", good, 3},
      {"a negative size", Bytes().Word(-1).str(), 1},
      {"a size word cut short", std::string("\x02\x00", 2), 1},
  };
  for (const Case& c : cases) {
    // The type is that of the last chunk, so a run accepted in part would show up behind "keep".
    EXPECT_EQ(res.AppendElements(FourCC("AAAA"), c.bytes.data(), int(c.bytes.size()), c.count), -1) << c.name;
  }
  res.Close();
  // Nothing of the refused runs reached the file.
  RESOURCE back(RES_OPEN_READ, "a.res", FourCC("MAP "));
  EXPECT_EQ(Elements(back, "AAAA"), (std::vector<std::string>{"keep"}));
}

TEST_F(Resource, ElementsOfSeveralKindsRoundTrip) {
  {
    RESOURCE res;
    ASSERT_EQ(res.Create("round.res", FourCC("DATA")), 0);
    ASSERT_EQ(res.BeginElement(FourCC("NUMS")), 0);
    res.WriteInt32(-5);
    res.WriteFloat(1.5f);
    res.WriteUInt16(0xBEEF);
    ASSERT_EQ(res.EndElement(), 0);
    ASSERT_EQ(res.BeginElement(FourCC("TEXT")), 0);
    STRING("hello").Write(res);
    ASSERT_EQ(res.EndElement(), 0);
    // "TEXT" is the last chunk here, so this opens a second "NUMS" chunk, and the search further
    // down has to skip over "TEXT" to reach it.
    Append(res, "NUMS", std::string(300, 'z'));
  }
  RESOURCE res;
  // RES_ANY accepts a file of any type, here "DATA".
  ASSERT_EQ(res.OpenRead("round.res", RES_ANY), 0);
  ASSERT_EQ(res.FindFirst(FourCC("NUMS")), 0);
  // 4 bytes of int, 4 of float and 2 of the 16-bit number; the element's own size word isn't
  // counted.
  EXPECT_EQ(res.GetElementSize(), 10);
  int32_t i = 0;
  float f = 0;
  uint16_t w = 0;
  // The reads follow the order of the writes, as nothing in the file marks where a field begins.
  ASSERT_TRUE(res.ReadInt32(i) && res.ReadFloat(f) && res.ReadUInt16(w));
  EXPECT_EQ(i, -5);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(res.ElementBytesLeft(), 0);
  ASSERT_EQ(res.NextElement(FourCC("NUMS")), 0) << "the next chunk of the type";
  EXPECT_EQ(res.GetElementSize(), 300);
  // The search for a next element ends at the end of the file and doesn't start over.
  EXPECT_EQ(res.NextElement(FourCC("NUMS")), RES_NOT_FOUND);
  ASSERT_EQ(res.FindFirst(FourCC("TEXT")), 0);
  STRING s;
  s.ReadLine(res);
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(res.CountElements(FourCC("NUMS")), 2);
}

TEST_F(Resource, AFailedLookupLeavesTheLastChunkCurrent) {
  {
    RESOURCE res(RES_CREATE, "a.res", FourCC("MAP "));
    Append(res, "AAAA", "1");
    Append(res, "BBBB", "22");
  }
  RESOURCE res(RES_OPEN_READ, "a.res", FourCC("MAP "));
  // The walk passes both chunks and stops on the last one, whose data the getters then describe.
  EXPECT_EQ(res.FindFirst(FourCC("NONE")), RES_NOT_FOUND);
  EXPECT_EQ(res.GetChunkType(), FourCC("BBBB"));
  // 12 bytes of chunk words, a size word and 2 bytes of data.
  EXPECT_EQ(res.GetChunkSize(), 18);
  // The file header takes 12 bytes and the first chunk 8 + 17 and a pad, so "BBBB" starts at 38.
  // Its header, its three words and the size word make 8 + 12 + 4 = 24.
  EXPECT_EQ(res.Tell(), 38 + 24) << "after the last chunk's header and its first element's size";
  // WalkToEnd returns 0 if the type occurred on the way and 1 if it didn't.
  EXPECT_EQ(res.WalkToEnd(FourCC("AAAA")), 0);
  EXPECT_EQ(res.WalkToEnd(FourCC("NONE")), 1);
  EXPECT_EQ(res.CountElements(FourCC("NONE")), 0);
}

TEST_F(Resource, HandBuiltLayoutsOfOlderWritersAreRead) {
  // An odd-sized chunk with its pad byte, not counted in the length (as older
  // writers recorded it), then a chunk in the older layout (count word only).
  std::string image = Bytes()
                          .Text("RES ").Word(4 + 8 + 17 + 8 + 4 + 9).Text("VID ")
                          .Text("HEAD").Word(17).Word(kFlags).Word(7).Word(1).Element("x").Text(std::string(1, '\0'))
                          .Text("CADR").Word(4 + 9).Word(2).Element("a").Element("")
                          .str();
  // The length word says 50, so the recorded end is at 58, but the uncounted pad makes the file 59
  // bytes long. That difference of one must not be reported.
  dir_.Write("old.vid", image);
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("old.vid", FourCC("VID ")), 0);
  EXPECT_FALSE(log_.Contains("Invalid filelength"));
  ASSERT_EQ(res.FindFirst(FourCC("HEAD")), 0);
  // The second of the three words, kept for the reader as it was written.
  EXPECT_EQ(res.GetChunkExtra(), 7);
  EXPECT_EQ(Read(res, 1), "x");
  ASSERT_EQ(res.FindFirst(FourCC("CADR")), 0);
  // A chunk of the older layout has no flags word, so its flags read as 0 and its first word is
  // taken as the count.
  EXPECT_EQ(res.GetChunkFlags(), 0u);
  EXPECT_EQ(res.GetChunkCount(), 2);
  EXPECT_EQ(Read(res, 1), "a");
  ASSERT_EQ(res.NextElement(FourCC("CADR")), 0);
  // An empty element is still an element: it is found and counted, with size 0.
  EXPECT_EQ(res.GetElementSize(), 0);
  EXPECT_EQ(res.NextElement(FourCC("CADR")), RES_NOT_FOUND);
  EXPECT_EQ(res.CountElements(FourCC("ANY ")), 3);
}

TEST_F(Resource, AppendingToALastChunkOfTheOlderLayoutOpensANewChunk) {
  std::string image = Bytes().Text("RES ").Word(4 + 8 + 4 + 6).Text("MAP ")
                          .Text("SPR ").Word(4 + 6).Word(1).Element("ab").str();
  dir_.Write("old.map", image);
  {
    RESOURCE res;
    ASSERT_EQ(res.OpenUpdate("old.map", FourCC("MAP ")), 0);
    // The last chunk has the right type, but its layout lacks the flags and extra words, so the
    // element must not join it.
    Append(res, "SPR ", "cd");
  }
  // The old chunk keeps its 10 bytes unchanged. The new one has 12 + 4 + 2 = 18, and the file's
  // length becomes 4 + 18 + 8 + 12 + 6 = 48.
  std::string expected = Bytes()
                             .Text("RES ").Word(4 + 18 + 8 + 12 + 6).Text("MAP ")
                             .Text("SPR ").Word(10).Word(1).Element("ab")
                             .Text("SPR ").Word(18).Word(kFlags).Word(0).Word(1).Element("cd")
                             .str();
  EXPECT_EQ(dir_.Read("old.map"), expected);
}

// Resource files are files of the data tree: a link leading outside it, a
// link to a device and a FIFO are not opened, and nothing waits for them.
TEST_F(Resource, OpenReadOpensOnlyRegularFilesOfTheTree) {
  // A valid file without chunks, so a refusal can't come from its contents.
  const std::string good = Bytes().Text("RES ").Word(4).Text("DATA").str();
  gwtest::ExpectRefusesFilesOutsideTheTree(".res", good, [](const std::string& name) {
    RESOURCE res;
    // True if the file was opened in any way, including a failed result that leaves it open.
    return res.OpenRead(name.c_str(), RES_ANY) == 0 || res.IsOpen();
  });
  EXPECT_TRUE(log_.Contains("Couldn't open 'fifo.res'")) << log_.Text();
}

// A file the user names on a tool's command line is read wherever it lies,
// through a link too; a FIFO or a device is still refused without waiting.
TEST_F(Resource, OpenUserFileReadsRegularFilesAnywhere) {
  const std::string good = Bytes().Text("RES ").Word(4).Text("DATA").str();
  gwtest::OutsideLink link("outside.res", good);
  RESOURCE res;
  EXPECT_EQ(res.OpenUserFile("outside.res", FourCC("DATA")), 0);
  EXPECT_TRUE(res.IsOpen());
  // The name is kept as the user gave it, not as the place the link leads to.
  EXPECT_STREQ(res.GetFileName().c_str(), "outside.res");
  res.Close();
  ASSERT_EQ(mkfifo("user.fifo", 0600), 0);
  std::vector<const char*> names = {"user.fifo", "missing.res"};
  // Making a device may not be permitted, so this case runs only where it worked.
  if (gwtest::MakeDevice("user.dev", gwtest::Device::Zero)) names.push_back("user.dev");
  for (const char* name : names) {
    // The timed run comes first: if opening waits, the ASSERT ends the test before the plain call
    // below could hang it.
    ASSERT_TRUE(gwtest::EndsWithin(10, [&] { RESOURCE r; r.OpenUserFile(name, RES_ANY); })) << name;
    EXPECT_EQ(res.OpenUserFile(name, RES_ANY), 1) << name;
    EXPECT_FALSE(res.IsOpen()) << name;
  }
}

TEST_F(Resource, OpeningChecksSignatureTypeAndSize) {
  // This file and the next have 2 and 5 bytes, less than the 12 of a header, so they count as
  // empty.
  dir_.Write("tiny", "RE");
  dir_.Write("short", "RES \x04");
  dir_.Write("bad", Bytes().Text("XYZW").Word(4).Text("MAP ").str());
  dir_.Write("menu.men", Bytes().Text("RES ").Word(4).Text("MENU").str());
  // The length word claims 100 bytes but only the 4 of the type follow, a difference of 4 - 100 =
  // -96.
  dir_.Write("long", Bytes().Text("RES ").Word(100).Text("MAP ").str());
  RESOURCE res;
  EXPECT_EQ(res.OpenRead("missing.res", RES_ANY), 1);
  EXPECT_TRUE(log_.Contains("Couldn't open 'missing.res'"));
  EXPECT_EQ(res.OpenRead("tiny", RES_ANY), RES_ATTACH_EMPTY);
  EXPECT_EQ(res.OpenRead("short", RES_ANY), RES_ATTACH_EMPTY);
  EXPECT_EQ(res.OpenRead("bad", RES_ANY), RES_ATTACH_SIGNATURE);
  EXPECT_FALSE(res.IsOpen());
  EXPECT_EQ(res.OpenRead("menu.men", FourCC("MAP ")), RES_ATTACH_TYPE);
  EXPECT_FALSE(res.IsOpen());
  EXPECT_EQ(res.GetChunkType(), FourCC("MENU")) << "after a type mismatch, the file's own type";
  EXPECT_TRUE(log_.Contains("!!!RES 'menu.men' 'MENU': 0x0 Invalid resource type"));
  EXPECT_EQ(res.OpenRead("menu.men", RES_ANY), 0);
  // A wrong length is reported but doesn't stop the file from being opened; what is really there
  // may still be read.
  EXPECT_EQ(res.OpenRead("long", RES_ANY), 0);
  EXPECT_TRUE(log_.Contains("!!!RES 'long' '")) << log_.Text();
  EXPECT_TRUE(log_.Contains("-96 Invalid filelength"));
  EXPECT_EQ(res.Attach(nullptr, RES_ANY), RES_ATTACH_NULL);
}

TEST_F(Resource, AttachStartsAtTheFilesCurrentPosition) {
  // The length 4 + 8 + 12 + 5 = 29 leaves the 6 bytes of the prefix out.
  dir_.Write("packed", "prefix" + Bytes().Text("RES ").Word(4 + 8 + 12 + 5).Text("DEMO")
                                    .Text("KEYS").Word(17).Word(kFlags).Word(0).Word(1).Element("k").str());
  FILE* f = std::fopen("packed", "rb");
  // Skips the prefix. The chunk search must count its offsets from here and not from the start of
  // the file.
  std::fseek(f, 6, SEEK_SET);
  RESOURCE res;
  ASSERT_EQ(res.Attach(f, FourCC("DEMO")), 0);
  ASSERT_EQ(res.FindFirst(FourCC("KEYS")), 0);
  EXPECT_EQ(Read(res, 1), "k");
}

TEST_F(Resource, OpenUpdateAppendsAcrossRunsAndCreatesAMissingFile) {
  {
    RESOURCE res;
    EXPECT_EQ(res.OpenUpdate("new.map", FourCC("MAP ")), 0) << "a missing file is created";
    Append(res, "WEAP", "w1");
  }
  {
    RESOURCE res(RES_OPEN_UPDATE, "new.map", FourCC("MAP "));
    Append(res, "WEAP", "w2");  // joins the last chunk
    // Leaves "OBJ " as the last chunk, which decides what the next run can join.
    Append(res, "OBJ ", "o1");
  }
  {
    RESOURCE res(RES_OPEN_UPDATE, "new.map", FourCC("MAP "));
    Append(res, "OBJ ", "o2");
    Append(res, "WEAP", "w3");  // a new chunk: the last one is "OBJ "
  }
  RESOURCE res(RES_OPEN_READ, "new.map", FourCC("MAP "));
  // The elements keep the order in which they were appended, although "w3" lies in a separate
  // chunk.
  EXPECT_EQ(Elements(res, "WEAP"), (std::vector<std::string>{"w1", "w2", "w3"}));
  EXPECT_EQ(Elements(res, "OBJ "), (std::vector<std::string>{"o1", "o2"}));
  ASSERT_EQ(res.FindFirst(FourCC("WEAP")), 0);
  // "w1" and "w2" share the first chunk; "w3" would make it 3 if it had joined.
  EXPECT_EQ(res.GetChunkCount(), 2);
}

TEST_F(Resource, ReadingAfterWritingNeedsNoSeek) {
  RESOURCE res(RES_CREATE, "rw.res", FourCC("MAP "));
  ASSERT_EQ(res.BeginElement(FourCC("DATA")), 0);
  res.Write("abcdef", 6);
  // Goes from 6 bytes into the element back to 2, so "XY" replaces "cd" and leaves the position in
  // front of "ef".
  res.Seek(res.Tell() - 4);
  res.Write("XY", 2);
  EXPECT_EQ(Read(res, 2), "ef") << "the switch from writing to reading inserts the seek";
  // The read ended behind "ef", so this byte makes the element 7 bytes long. It is also the switch
  // back from reading to writing.
  res.Write("!", 1);
  ASSERT_EQ(res.EndElement(), 0);
  ASSERT_EQ(res.FindFirst(FourCC("DATA")), 0);
  EXPECT_EQ(Read(res, 7), "abXYef!");
}

TEST_F(Resource, SubLoadReadsTheElementAndFailsOnAShortRead) {
  {
    RESOURCE res(RES_CREATE, "s.res", FourCC("MAP "));
    Append(res, "DATA", "payload");
    Append(res, "EMPT", "");
  }
  RESOURCE res(RES_OPEN_READ, "s.res", FourCC("MAP "));
  // A null pointer asks SubLoad to allocate the memory; the caller releases it with free.
  void* data = nullptr;
  ASSERT_EQ(res.FindFirst(FourCC("DATA")), 0);
  ASSERT_EQ(res.SubLoad(&data), 7);
  EXPECT_EQ(std::string(static_cast<char*>(data), 7), "payload");
  std::free(data);
  data = nullptr;
  ASSERT_EQ(res.FindFirst(FourCC("EMPT")), 0);
  // An element without data gives 0, the same result as a failure, and is reported.
  EXPECT_EQ(res.SubLoad(&data), 0);
  EXPECT_TRUE(log_.Contains("Section can't found (SubLoad)"));
  // Part of the last element read already: SubLoad would run past the end.
  ASSERT_EQ(res.FindFirst(FourCC("DATA")), 0);
  // The file has 68 bytes, so 3 are left from here while the element's size asks for 7.
  res.Seek(static_cast<int>(dir_.Read("s.res").size()) - 3);
  EXPECT_EQ(res.SubLoad(&data), 0);
  // A short read must not hand out the memory allocated for it.
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(log_.Contains("Load Subload"));
  res.Close();
  // On a closed resource the call fails with a report of its own.
  EXPECT_EQ(res.SubLoad(&data), 0);
  EXPECT_TRUE(log_.Contains("Load file not opened"));
}

TEST_F(Resource, ResLoadGathersEveryElementIntoANewArray) {
  {
    RESOURCE res(RES_CREATE, "w.res", FourCC("DATA"));
    Append(res, "WEAP", Bytes().Word(1).Word(10).Word(99).str());  // longer: the rest is skipped
    Append(res, "WEAP", Bytes().Word(2).str());                    // shorter: zeros fill the rest
    Append(res, "OBJ ", "o");
    Append(res, "WEAP", Bytes().Word(3).Word(30).str());
  }
  RESOURCE res(RES_OPEN_READ, "w.res", FourCC("DATA"));
  void* data = nullptr;
  // Gives the number of elements. The array has a fixed 8 bytes for each of them, whatever their
  // size in the file.
  ASSERT_EQ(res.ResLoad(FourCC("WEAP"), &data, 8), 3);
  std::vector<int32_t> got(6);
  std::memcpy(got.data(), data, 24);
  // The 99 is cut off behind the 8 bytes, and the second element's missing half is 0.
  EXPECT_EQ(got, (std::vector<int32_t>{1, 10, 2, 0, 3, 30}));
  // A second load into the array it has fills it in place, when it is large
  // enough, and refuses to overrun it otherwise.
  void* const held = data;
  // A pattern shows which bytes the next load writes and which it leaves alone.
  std::memset(data, 0x55, 24);
  // The last argument is the room in the array, counted in elements: 6 of 4 bytes are the 24 bytes
  // allocated before.
  ASSERT_EQ(res.ResLoad(FourCC("WEAP"), &data, 4, 6), 3) << "filled in place";
  EXPECT_TRUE(log_.Contains("Load Already loaded"));
  // The same pointer as before: the array was neither moved nor replaced.
  EXPECT_EQ(data, held);
  std::memcpy(got.data(), data, 24);
  // Three elements of 4 bytes fill the first half, and the rest keeps the pattern.
  EXPECT_EQ(got, (std::vector<int32_t>{1, 2, 3, 0x55555555, 0x55555555, 0x55555555}));
  ASSERT_EQ(res.ResLoad(FourCC("WEAP"), &data, 8, 3), 3) << "a shorter element is padded with zeros";
  std::memcpy(got.data(), data, 24);
  EXPECT_EQ(got, (std::vector<int32_t>{1, 10, 2, 0, 3, 30}));
  // The room is checked before anything is copied, since a load stopped halfway would mix old and
  // new elements.
  EXPECT_EQ(res.ResLoad(FourCC("WEAP"), &data, 8, 2), 0) << "too small for three";
  EXPECT_EQ(res.ResLoad(FourCC("WEAP"), &data, 8), 0) << "of unknown size";
  EXPECT_EQ(data, held);
  std::memcpy(got.data(), data, 24);
  EXPECT_EQ(got, (std::vector<int32_t>{1, 10, 2, 0, 3, 30})) << "a refused load leaves the array as it was";
  // The array belongs to the caller even after a refused load.
  std::free(data);
  data = nullptr;
  EXPECT_EQ(res.ResLoad(FourCC("NONE"), &data, 4), 0) << "a missing type fails instead of ending the program";
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(log_.Contains("Section can't found (Load)"));
  res.Close();
  EXPECT_EQ(res.ResLoad(FourCC("WEAP"), &data, 4), 0);
}

TEST_F(Resource, ResLoadRefusesCountsTheFileCannotHold) {
  // The count word claims a million elements in a 40-byte file.
  dir_.Write("lie.res", Bytes().Text("RES ").Word(4 + 8 + 12 + 8).Text("DATA")
                            .Text("WEAP").Word(20).Word(kFlags).Word(0).Word(1000000).Element("1234").str());
  dir_.Write("few.res", Bytes().Text("RES ").Word(4 + 8 + 12 + 8).Text("DATA")
                            .Text("WEAP").Word(20).Word(kFlags).Word(0).Word(2).Element("1234").str());
  RESOURCE res(RES_OPEN_READ, "lie.res", FourCC("DATA"));
  // The chunk's 20 bytes hold the 12-byte header and room for at most two
  // size words: no more elements are counted, whatever the count word says.
  EXPECT_EQ(res.CountElements(FourCC("WEAP")), 2);
  void* data = nullptr;
  // A million elements of 1 MiB would need about 10 to the 12th bytes. The array must therefore be
  // sized from what the chunk can hold and not from the count word.
  EXPECT_EQ(res.ResLoad(FourCC("WEAP"), &data, 1 << 20), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(log_.Contains("fewer elements than counted"));
  // Opening another file on the same object replaces the one it had open.
  ASSERT_EQ(res.OpenRead("few.res", FourCC("DATA")), 0);
  EXPECT_EQ(res.ResLoad(FourCC("WEAP"), &data, 4), 0) << "two counted, one there";
  // The one element that was there is not handed out: a load gives all the elements counted or
  // none.
  EXPECT_EQ(data, nullptr);
}

TEST_F(Resource, CorruptSizesEndTheWalkWithAReport) {
  // In the last case the chunk has 20 - 12 = 8 bytes for elements. The size word takes 4 of them,
  // so 4 are left where 50 are claimed.
  struct Case {
    const char* what;
    std::string image;
  } cases[] = {
      {"negative chunk size",
       Bytes().Text("RES ").Word(40).Text("MAP ").Text("AAAA").Word(-20).Word(kFlags).Word(0).Word(0).str()},
      {"chunk past the end of the file",
       Bytes().Text("RES ").Word(40).Text("MAP ").Text("AAAA").Word(1000).Word(kFlags).Word(0).Word(0).str()},
      {"chunk too small for its header",
       Bytes().Text("RES ").Word(40).Text("MAP ").Text("AAAA").Word(2).Text("xy").str()},
      {"negative element size",
       Bytes().Text("RES ").Word(40).Text("MAP ").Text("AAAA").Word(20).Word(kFlags).Word(0).Word(1).Word(-8).Text("abcd").str()},
      {"element past its chunk",
       Bytes().Text("RES ").Word(40).Text("MAP ").Text("AAAA").Word(20).Word(kFlags).Word(0).Word(1).Word(50).Text("abcd").str()},
  };
  for (const auto& c : cases) {
    dir_.Write("bad.map", c.image);
    RESOURCE res;
    // Opening checks only the file's header, so the bad sizes come to light in the walk.
    ASSERT_EQ(res.OpenRead("bad.map", FourCC("MAP ")), 0) << c.what;
    EXPECT_EQ(res.FindFirst(FourCC("AAAA")), RES_NOT_FOUND) << c.what;
    EXPECT_EQ(res.CountElements(FourCC("AAAA")), 0) << c.what;
    void* data = nullptr;
    // With no element found, SubLoad has nothing to load and must not use the size it met.
    EXPECT_EQ(res.SubLoad(&data), 0) << c.what;
    // Appending to a file whose chunks cannot be accounted for would make it worse.
    ASSERT_EQ(res.OpenUpdate("bad.map", FourCC("MAP ")), 0);
    // The end of the last chunk isn't known, so there is no place where a new element could go.
    EXPECT_EQ(res.BeginElement(FourCC("AAAA")), -1) << c.what;
    res.Close();
    // Refusing must also leave the length word and the rest of the file as they were.
    EXPECT_EQ(dir_.Read("bad.map"), c.image) << c.what;
  }
  EXPECT_TRUE(log_.Contains("Invalid chunk size"));
  EXPECT_TRUE(log_.Contains("Invalid element size"));
}

TEST_F(Resource, AnElementPastItsChunkEndsTheElementWalk) {
  // The chunk counts two elements, but behind "ab" there is only a size word of 9 with no data
  // after it.
  std::string image = Bytes()
                          .Text("RES ").Word(4 + 8 + 12 + 6 + 4).Text("MAP ")
                          .Text("AAAA").Word(12 + 6 + 4).Word(kFlags).Word(0).Word(2).Element("ab").Word(9)
                          .str();
  dir_.Write("a.map", image);
  RESOURCE res(RES_OPEN_READ, "a.map", FourCC("MAP "));
  // The first element is whole, so the search succeeds and the fault shows up only on the next
  // step.
  ASSERT_EQ(res.FindFirst(FourCC("AAAA")), 0);
  EXPECT_EQ(res.NextElement(FourCC("AAAA")), RES_NOT_FOUND);
  EXPECT_TRUE(log_.Contains("0x9 Invalid element size"));
  void* data = nullptr;
  // One good element is not enough: the load fails because the second can't be read.
  EXPECT_EQ(res.ResLoad(FourCC("AAAA"), &data, 2), 0);
}

TEST_F(Resource, EveryTruncationOfAFileFailsCleanly) {
  {
    RESOURCE res(RES_CREATE, "full.res", FourCC("MAP "));
    Append(res, "AAAA", "abc");
    Append(res, "AAAA", "defg");
    Append(res, "BBBB", "h");
  }
  std::string full = dir_.Read("full.res");
  // The file has 74 bytes, so this tries lengths 0 to 73, with cuts inside the header, the size
  // words, the data and the last pad.
  for (size_t n = 0; n < full.size(); ++n) {
    dir_.Write("cut.res", full.substr(0, n));
    RESOURCE res;
    // Cuts within the first 12 bytes leave no whole header and are refused here.
    if (res.OpenRead("cut.res", RES_ANY) != 0) continue;
    int found = 0;
    for (int r = res.FindFirst(RES_ANY); r == 0; r = res.NextElement(RES_ANY)) ++found;
    // A cut may lose elements but must not make new ones out of the remaining bytes.
    EXPECT_LE(found, 3) << n;
    void* data = nullptr;
    // A successful load hands over an array, which has to be freed.
    if (res.ResLoad(FourCC("AAAA"), &data, 4) > 0) std::free(data);
  }
}

TEST_F(Resource, ManyOddChunksKeepTheLastChunkVisible) {
  // Older writers did not count pad bytes in the length, so after enough
  // odd-sized chunks the last one fell behind the recorded end.
  {
    RESOURCE res(RES_CREATE, "odd.res", FourCC("MAP "));
    // The types alternate so that no element joins the chunk before it, which gives 30 chunks with
    // a pad each.
    for (int i = 0; i < 30; ++i) Append(res, i % 2 ? "ODD1" : "ODD2", "x");
  }
  RESOURCE res(RES_OPEN_READ, "odd.res", FourCC("MAP "));
  EXPECT_EQ(res.CountElements(RES_ANY), 30);
  // Each chunk takes 8 bytes of header, 12 of words, and 4 + 1 + 1 for the size word, the data and
  // the pad. In all that is 12 + 30 * 26 = 792.
  EXPECT_EQ(static_cast<int>(dir_.Read("odd.res").size()), 12 + 30 * (8 + 12 + 6));
  EXPECT_FALSE(log_.Contains("Invalid filelength"));
}

TEST_F(Resource, AChunkHiddenBehindAShortLengthIsNotWrittenOver) {
  // As an older writer left it: 26 odd chunks whose pads the length does not
  // count, so the last chunk starts at the recorded end.
  std::string chunks;
  // The last chunk gets no pad, so the file ends with its data.
  for (int i = 0; i < 26; ++i)
    chunks += Bytes().Text("ODD ").Word(17).Word(kFlags).Word(0).Word(1).Element("x").Text(i < 25 ? std::string(1, '\0') : "").str();
  // The recorded end is 8 + 4 + 26 * 25 = 662, and the last chunk starts at 12 + 25 * 26 = 662 as
  // well, so the walk stops just in front of it.
  std::string image = Bytes().Text("RES ").Word(4 + 26 * 25).Text("MAP ").str() + chunks;
  dir_.Write("hidden.map", image);
  RESOURCE res;
  ASSERT_EQ(res.OpenUpdate("hidden.map", FourCC("MAP ")), 0);
  EXPECT_EQ(res.CountElements(RES_ANY), 25);
  // A new chunk would start at 662, on top of the hidden one, so appending is refused.
  EXPECT_EQ(res.BeginElement(FourCC("NEW ")), -1);
  EXPECT_TRUE(log_.Contains("data after the last chunk"));
  res.Close();
  EXPECT_EQ(dir_.Read("hidden.map"), image);
}

TEST_F(Resource, WritesTheDiskRefusesAreReportedWhenTheFileIsClosed) {
  // A device that takes no bytes: buffered writes seem to succeed and only
  // fail once they reach it.
  // (A name that data give is never a device: the device is opened here.)
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  RESOURCE res;
  // CreateOn takes a file that is already open; the name serves for reports.
  ASSERT_EQ(res.CreateOn(std::fopen("/dev/full", "w+b"), "/dev/full", FourCC("DATA")), 0);
  res.BeginElement(FourCC("WEAP"));
  res.Write("data", 4);
  res.EndElement();
  // Closing writes out the buffer, so this is the first call that can see the failure.
  EXPECT_NE(res.Close(), 0) << "a file not written whole is no success";
  EXPECT_TRUE(log_.Contains("Save not written whole"));
  // The file is closed even though the writing failed.
  EXPECT_FALSE(res.IsOpen());

  RESOURCE good(RES_CREATE, "good.res", FourCC("DATA"));
  Append(good, "WEAP", "data");
  EXPECT_EQ(good.Close(), 0);
  EXPECT_EQ(good.Close(), 0) << "closing a closed file changes nothing";
}

// A demo or a file a script creates is a regular file of the data tree: a
// link out of it, a FIFO or a device is refused before anything is created or
// emptied; the user's own files are created wherever they lie, but a link at
// the name is not followed.
TEST_F(Resource, CreateMakesOnlyRegularFilesOfTheTree) {
  gwtest::TempDir outside;  // becomes the working folder: come back
  outside.Write("secret.dem", "outside");
  // The relative names below are then looked up in the fixture's folder, which serves as the data
  // tree.
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/secret.dem").c_str(), "link.dem"), 0);
  // A link to a folder, so that names below it leave the tree without being links themselves.
  ASSERT_EQ(symlink(outside.path().c_str(), "out"), 0);
  ASSERT_EQ(mkfifo("pipe.dem", 0600), 0);
  const bool device = gwtest::MakeDevice("null.dem", gwtest::Device::Null);
  // "out\\new.dem" doesn't exist yet, which tests that nothing gets created through the link.
  std::vector<const char*> refused = {"link.dem", "out\\secret.dem", "out\\new.dem", "pipe.dem"};
  if (device) refused.push_back("null.dem");
  for (const char* name : refused) {
    RESOURCE res;
    EXPECT_NE(res.Create(name, FourCC("DEMO")), 0) << name;
  }
  // Opening a file for creation would empty it, so unchanged contents show that the refusal came
  // first.
  EXPECT_EQ(outside.Read("secret.dem"), "outside");
  EXPECT_FALSE(outside.Exists("new.dem"));
  std::vector<const char*> notUserFiles = {"link.dem", "pipe.dem"};
  if (device) notUserFiles.push_back("null.dem");
  for (const char* name : notUserFiles) {
    RESOURCE res;
    EXPECT_NE(res.CreateUserFile(name, FourCC("DEMO")), 0) << name;
  }
  EXPECT_EQ(outside.Read("secret.dem"), "outside");
  RESOURCE user;
  // A path outside the tree is accepted here because nothing at that name is a link.
  ASSERT_EQ(user.CreateUserFile((outside.path() + "/chosen.dem").c_str(), FourCC("DEMO")), 0);
  EXPECT_EQ(user.Close(), 0);
  EXPECT_TRUE(outside.Exists("chosen.dem"));
  // Back to the folder that was current when "outside" was made, before its destructor runs.
  ASSERT_EQ(chdir(outside.path().c_str()), 0);
}

TEST_F(Resource, AnElementNeverEndedIsDropped) {
  {
    RESOURCE res(RES_CREATE, "u.res", FourCC("MAP "));
    Append(res, "AAAA", "kept");
  }
  // The file must return to exactly these bytes after an element was begun but not ended.
  const std::string before = dir_.Read("u.res");
  {
    RESOURCE res(RES_OPEN_UPDATE, "u.res", FourCC("MAP "));
    ASSERT_EQ(res.BeginElement(FourCC("BBBB")), 0);
    res.Write("lost", 4);
  }
  // The new chunk's header, the data and any change to the length word are all gone.
  EXPECT_EQ(dir_.Read("u.res"), before);
  EXPECT_TRUE(log_.Contains("element not ended, dropped"));
  {
    RESOURCE res(RES_OPEN_UPDATE, "u.res", FourCC("MAP "));
    // This time the open element joins an existing chunk, so dropping it must also leave that
    // chunk's count and size right.
    ASSERT_EQ(res.BeginElement(FourCC("AAAA")), 0);
    res.Write("lost", 4);
    Append(res, "AAAA", "next");  // begins anew: the open element goes
    EXPECT_EQ(res.EndElement(), -1) << "nothing is open any more";
  }
  RESOURCE res(RES_OPEN_READ, "u.res", FourCC("MAP "));
  EXPECT_EQ(Elements(res, "ANY "), (std::vector<std::string>{"kept", "next"}));
}

TEST_F(Resource, CopyChunksMergesTheCopiesIntoOneChunk) {
  {
    RESOURCE src(RES_CREATE, "objects.res", FourCC("DATA"));
    // The "WEAP" elements end up in two chunks here, "w1" alone and then "w2" with "w3", so the
    // copy has something to merge.
    Append(src, "WEAP", "w1");
    Append(src, "OBJ ", "o1");
    Append(src, "WEAP", "w2");
    Append(src, "WEAP", "w3");
  }
  RESOURCE src(RES_OPEN_READ, "objects.res", FourCC("DATA"));
  RESOURCE map(RES_CREATE, "a.map", FourCC("MAP "));
  Append(map, "HEAD", "h");
  EXPECT_EQ(map.CopyChunks(src, FourCC("WEAP")), 0);
  // Finding no chunk of the type counts as success and copies nothing.
  EXPECT_EQ(map.CopyChunks(src, FourCC("NONE")), 0);
  // A resource can't be copied into itself.
  EXPECT_EQ(map.CopyChunks(map, FourCC("WEAP")), 1);
  map.Close();
  // The target is closed now, so the copy fails although the source is still open.
  EXPECT_EQ(map.CopyChunks(src, FourCC("WEAP")), 1);
  ASSERT_EQ(map.OpenRead("a.map", RES_ANY), 0);
  EXPECT_EQ(Elements(map, "WEAP"), (std::vector<std::string>{"w1", "w2", "w3"}));
  ASSERT_EQ(map.FindFirst(FourCC("WEAP")), 0);
  EXPECT_EQ(map.GetChunkCount(), 3);
}

TEST_F(Resource, WriteWholeFileCopiesAFileIntoTheElement) {
  // The length is given because the data contain a zero byte, which would otherwise end the text.
  dir_.Write("blob.bin", std::string("a\0b\xFF", 4));
  RESOURCE res(RES_CREATE, "f.res", FourCC("MAP "));
  ASSERT_EQ(res.BeginElement(FourCC("FILE")), 0);
  EXPECT_EQ(res.WriteWholeFile("BLOB.bin"), 0);
  // A missing file adds nothing to the open element, which can still be ended and holds the 4
  // bytes of the first file.
  EXPECT_EQ(res.WriteWholeFile("missing.bin"), -1);
  ASSERT_EQ(res.EndElement(), 0);
  ASSERT_EQ(res.FindFirst(FourCC("FILE")), 0);
  EXPECT_EQ(Read(res, res.GetElementSize()), std::string("a\0b\xFF", 4));
}

TEST_F(Resource, RiffWaveFilesAreReadByChunk) {
  // The 16 bytes of a PCM format: format 1, one channel, 22050 samples and 44100 bytes a second, 2
  // bytes a sample frame and 16 bits a sample.
  std::string fmt = Bytes().Text(std::string("\x01\x00\x01\x00", 4)).Word(22050).Word(44100).Text(std::string("\x02\x00\x10\x00", 4)).str();
  // The chunks hold their data directly, with no flags, count or size words. The length 4 + 8 + 16
  // + 8 + 4 + 8 + 3 + 1 = 52 includes the pad behind "abc".
  std::string image = Bytes()
                          .Text("RIFF").Word(4 + 8 + 16 + 8 + 4 + 8 + 3 + 1).Text("WAVE")
                          .Text("fmt ").Word(16).Text(fmt)
                          .Text("LIST").Word(4).Text("INFO")
                          .Text("data").Word(3).Text("abc").Text(std::string(1, '\0'))
                          .str();
  dir_.Write("wav/shot.wav", image);
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("WAV\\Shot.wav", FourCC("WAVE")), 0);
  EXPECT_EQ(res.GetSignature(), RIFF_SIGNATURE);
  ASSERT_EQ(res.FindFirst(FourCC("fmt ")), 0);
  EXPECT_EQ(res.GetChunkSize(), 16);
  EXPECT_EQ(Read(res, 16), fmt);
  // Has to step over the "LIST" chunk that lies between the two.
  ASSERT_EQ(res.FindNext(FourCC("data")), 0) << "from the current position";
  EXPECT_EQ(res.GetChunkSize(), 3);
  // The whole chunk counts as a single element, so its bytes left equal its size.
  EXPECT_EQ(res.ElementBytesLeft(), 3);
  EXPECT_EQ(Read(res, 3), "abc");
  // The search doesn't return to the chunk it is on, and no other "data" follows.
  EXPECT_EQ(res.FindNext(FourCC("data")), RES_NOT_FOUND);
  ASSERT_EQ(res.FindFirst(FourCC("data")), 0);
  void* data = nullptr;
  // The size comes from the chunk's header here, as there is no size word in front of the data.
  ASSERT_EQ(res.SubLoad(&data), 3);
  std::free(data);
  EXPECT_EQ(res.CountElements(FourCC("data")), 0) << "RIFF chunks hold no counted elements";
  EXPECT_EQ(res.OpenRead("wav\\shot.wav", FourCC("MAP ")), RES_ATTACH_TYPE);
  ASSERT_EQ(res.OpenUpdate("wav\\shot.wav", FourCC("WAVE")), 0);
  // The file opens for update, but elements can only be added to the tool's own format, so it
  // stays as it is.
  EXPECT_EQ(res.BeginElement(FourCC("data")), -1);
}

// Stores each byte inverted and reports what it stored.
class InvertFilter : public RES_FILTER {
 public:
  // Inverts only the bytes really read, so a short read leaves the rest of the buffer alone.
  int Read(void* buffer, int length, FILE* file) override {
    int n = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file));
    for (int i = 0; i < n; ++i) static_cast<unsigned char*>(buffer)[i] ^= 0xFF;
    return n;
  }
  int Write(const void* buffer, int length, FILE* file) override {
    // The caller's buffer is const, so the inversion works on a copy.
    std::string copy(static_cast<const char*>(buffer), static_cast<size_t>(length));
    for (char& c : copy) c = static_cast<char>(c ^ 0xFF);
    // The result is one less than the bytes stored, so that the difference the resource records
    // isn't 0.
    return static_cast<int>(std::fwrite(copy.data(), 1, copy.size(), file)) - 1;
  }
};

TEST_F(Resource, FilteredReadsAndWritesGoThroughTheFilter) {
  InvertFilter filter;
  RESOURCE res(RES_CREATE, "f.res", FourCC("MAP "));
  ASSERT_EQ(res.BeginElement(FourCC("PACK")), 0);
  EXPECT_EQ(res.WriteFiltered("abc", 3, &filter), 0);
  // 3 bytes were given and the filter returned 2, so the extra word is 3 - 2 = 1.
  EXPECT_EQ(res.GetChunkExtra(), 1) << "length minus the filter's count";
  // Without a filter the byte goes in unchanged, behind the filtered ones in the same element.
  EXPECT_EQ(res.WriteFiltered("d", 1, nullptr), 0);
  ASSERT_EQ(res.EndElement(), 0);
  ASSERT_EQ(res.FindFirst(FourCC("PACK")), 0);
  char buf[4] = {};
  // The lengths must match those of the writes, since the element doesn't record where the
  // filtered part ends.
  EXPECT_EQ(res.ReadFiltered(buf, 3, &filter), 0);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(res.ReadFiltered(buf, 1, nullptr), 0);
  EXPECT_EQ(buf[0], 'd');
  // The result is the number of bytes not moved: 1 asked for, none left.
  EXPECT_EQ(res.ReadFiltered(buf, 1, &filter), 1) << "at the end nothing moves";
  res.Close();
  // On a closed resource nothing moves, so these three calls return the full 2 they were asked
  // for.
  EXPECT_EQ(res.ReadFiltered(buf, 2, &filter), 2);
  EXPECT_EQ(res.Read(buf, 2), 2);
  EXPECT_EQ(res.Write(buf, 2), 2);
  // A closed resource has a result of its own, so a caller can tell it from a type that isn't
  // there.
  EXPECT_EQ(res.FindFirst(RES_ANY), RES_NOT_OPEN);
  EXPECT_EQ(res.NextElement(RES_ANY), -1);
  EXPECT_EQ(res.BeginElement(RES_ANY), -1);
  EXPECT_EQ(res.CountElements(RES_ANY), 0);
}

}  // namespace
