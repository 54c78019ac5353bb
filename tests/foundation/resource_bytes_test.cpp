// The bytes RESOURCE writes, compared with reference files kept under
// tests/data/resource/. The references were made by an earlier, plainly
// seeking writer; every way of writing (appending to one chunk or to a new
// one, odd sizes and their pad bytes, reopening a file, dropping an element,
// seeking back inside an element, filtered writes, copies of chunks, writing
// and reading in turn) must still give the same file byte for byte, since
// saved maps and sprite-type files are shared between versions.
//
// Run with GW_UPDATE_GOLDEN=1 (outside CI) to write a missing reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

void Put(RESOURCE& res, const char* type, const std::string& data) {
  ASSERT_EQ(res.BeginElement(FourCC(type)), 0);
  ASSERT_EQ(res.Write(data.data(), static_cast<int>(data.size())), 0);
  ASSERT_EQ(res.EndElement(), 0);
}

// Element contents of a given length that differ from element to element.
std::string Fill(int length, int seed) {
  std::string s(static_cast<size_t>(length), '\0');
  for (int i = 0; i < length; ++i) s[static_cast<size_t>(i)] = static_cast<char>('a' + (i * 7 + seed * 13) % 26);
  return s;
}

// An element of small fields, the way objects save themselves.
void Fields(RESOURCE& res, const char* type, int n) {
  ASSERT_EQ(res.BeginElement(FourCC(type)), 0);
  for (int i = 0; i < n; ++i) {
    res.WriteInt32(i * 1000003);
    res.WriteUInt8(static_cast<uint8_t>(i));
    res.WriteInt16(static_cast<int16_t>(-i));
    res.WriteFloat(static_cast<float>(i) * 0.5f);
  }
  ASSERT_EQ(res.EndElement(), 0);
}

class Inverter : public RES_FILTER {
 public:
  int Read(void* buffer, int length, FILE* file) override {
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file));
  }
  int Write(const void* buffer, int length, FILE* file) override {
    std::string copy(static_cast<const char*>(buffer), static_cast<size_t>(length));
    for (char& c : copy) c = static_cast<char>(c ^ 0x5A);
    // Stores one byte less than it was given, as a packer would report.
    return static_cast<int>(std::fwrite(copy.data(), 1, copy.size(), file)) - 1;
  }
};

struct Shape {
  const char* name;
  std::function<void()> write;  // writes "<name>.res" in the working folder
};

std::string FileOf(const char* name) { return std::string(name) + ".res"; }

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"one_chunk_odd_and_even",
       [] {
         RESOURCE res(RES_CREATE, FileOf("one_chunk_odd_and_even").c_str(), FourCC("MAP "));
         for (int length : {3, 0, 4, 1, 1, 7, 2, 0, 9}) Put(res, "AAAA", Fill(length, length));
       }},
      {"alternating_types",
       [] {
         RESOURCE res(RES_CREATE, FileOf("alternating_types").c_str(), FourCC("DATA"));
         Put(res, "AAAA", "abc");
         Put(res, "BBBB", "de");
         Put(res, "BBBB", "f");
         Put(res, "AAAA", "");
         Put(res, "CCCC", "ghij");
         Put(res, "AAAA", "k");
       }},
      {"many_field_elements",
       [] {
         RESOURCE res(RES_CREATE, FileOf("many_field_elements").c_str(), FourCC("MAP "));
         for (int i = 0; i < 300; ++i) Fields(res, i % 50 == 49 ? "HEAD" : "SPRD", i % 7);
       }},
      {"large_elements",
       [] {
         RESOURCE res(RES_CREATE, FileOf("large_elements").c_str(), FourCC("MAP "));
         Put(res, "GRID", Fill(65541, 1));
         Put(res, "GRID", Fill(9000, 2));
         Put(res, "SPR ", Fill(5, 3));
       }},
      {"reopened_and_appended",
       [] {
         const std::string name = FileOf("reopened_and_appended");
         {
           RESOURCE res(RES_CREATE, name.c_str(), FourCC("MAP "));
           Put(res, "AAAA", "odd");
         }
         {
           RESOURCE res(RES_OPEN_UPDATE, name.c_str(), FourCC("MAP "));
           Put(res, "AAAA", "joins the last chunk");
           Put(res, "BBBB", "x");
         }
         RESOURCE res(RES_OPEN_UPDATE, name.c_str(), FourCC("MAP "));
         Put(res, "AAAA", "a new chunk after BBBB");
       }},
      {"older_layout_then_appended",
       [] {
         const std::string name = FileOf("older_layout_then_appended");
         // A chunk of the older layout: the count word alone, then elements.
         const std::string image = std::string("RES ") + std::string("\x1a\0\0\0", 4) + "MAP " + "OLDC" +
                                   std::string("\x0e\0\0\0", 4) + std::string("\x01\0\0\0", 4) +
                                   std::string("\x06\0\0\0", 4) + "sixsix";
         std::ofstream(name, std::ios::binary) << image;
         RESOURCE res(RES_OPEN_UPDATE, name.c_str(), FourCC("MAP "));
         Put(res, "OLDC", "new");
         Put(res, "OLDC", "er");
       }},
      {"dropped_elements",
       [] {
         const std::string name = FileOf("dropped_elements");
         RESOURCE res(RES_CREATE, name.c_str(), FourCC("MAP "));
         Put(res, "AAAA", "kept");
         ASSERT_EQ(res.BeginElement(FourCC("AAAA")), 0);
         res.Write("lost", 4);
         res.DropElement();
         Put(res, "AAAA", "odd");
         ASSERT_EQ(res.BeginElement(FourCC("BBBB")), 0);
         res.Write("lost too", 8);
         Put(res, "AAAA", "after");  // begins anew: the open element goes
         ASSERT_EQ(res.BeginElement(FourCC("CCCC")), 0);
         res.Write("never ended", 11);
       }},
      {"seek_back_inside_an_element",
       [] {
         RESOURCE res(RES_CREATE, FileOf("seek_back_inside_an_element").c_str(), FourCC("MAP "));
         Put(res, "LIST", "first");
         ASSERT_EQ(res.BeginElement(FourCC("LIST")), 0);
         const int countAt = res.Tell();
         res.WriteInt32(0);
         for (int i = 0; i < 5; ++i) res.WriteInt16(static_cast<int16_t>(i * 3));
         const int end = res.Tell();
         res.Seek(countAt);
         res.WriteInt32(5);  // the count, known only now
         res.Seek(end);
         res.WriteUInt8(0xEE);
         ASSERT_EQ(res.EndElement(), 0);
         Put(res, "LIST", "last");
       }},
      {"write_read_write",
       [] {
         RESOURCE res(RES_CREATE, FileOf("write_read_write").c_str(), FourCC("MAP "));
         Put(res, "AAAA", "abc");
         Put(res, "BBBB", "defg");
         char buffer[3];
         ASSERT_EQ(res.FindFirst(FourCC("AAAA")), 0);
         ASSERT_EQ(res.Read(buffer, 3), 0);
         Put(res, "BBBB", "h");
         ASSERT_EQ(res.FindFirst(FourCC("BBBB")), 0);
         EXPECT_EQ(res.CountElements(FourCC("BBBB")), 2);
         Put(res, "AAAA", "ij");
         ASSERT_EQ(res.BeginElement(FourCC("AAAA")), 0);
         res.Write("kl", 2);
         res.Read(buffer, 1);  // past the end: moves nothing, but switches to reading
         res.Write("m", 1);
         ASSERT_EQ(res.EndElement(), 0);
       }},
      {"filtered_whole_file_and_copies",
       [] {
         {
           std::ofstream("blob.bin", std::ios::binary) << std::string("blob\0\xff", 6);
           RESOURCE src(RES_CREATE, "source.res", FourCC("DATA"));
           Put(src, "WEAP", "w1");
           Put(src, "OBJ ", "o1o");
           Put(src, "WEAP", "w22");
         }
         RESOURCE src(RES_OPEN_READ, "source.res", FourCC("DATA"));
         RESOURCE res(RES_CREATE, FileOf("filtered_whole_file_and_copies").c_str(), FourCC("MAP "));
         ASSERT_EQ(res.CopyChunks(src, FourCC("WEAP")), 0);
         ASSERT_EQ(res.CopyChunks(src, FourCC("OBJ ")), 0);
         Inverter filter;
         ASSERT_EQ(res.BeginElement(FourCC("PACK")), 0);
         res.WriteFiltered("packed", 6, &filter);
         res.WriteInt16(7);
         ASSERT_EQ(res.EndElement(), 0);
         ASSERT_EQ(res.BeginElement(FourCC("FILE")), 0);
         ASSERT_EQ(res.WriteWholeFile("blob.bin"), 0);
         ASSERT_EQ(res.EndElement(), 0);
         ASSERT_EQ(res.CopyChunks(src, FourCC("WEAP")), 0);
       }},
  };
  return shapes;
}

std::string ReadFile(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The offset of the first byte where two images differ.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

class ResourceBytes : public ::testing::TestWithParam<Shape> {
 protected:
  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
};

TEST_P(ResourceBytes, FileIsByteForByteTheReference) {
  const Shape& shape = GetParam();
  shape.write();
  const std::string file = FileOf(shape.name);
  const std::string actual = dir_.Read(file);
  ASSERT_FALSE(actual.empty());
  const std::string reference = gwtest::DataDir() + "/resource/" + file;
  bool found = false;
  const std::string expected = ReadFile(reference, found);
  const char* update = std::getenv("GW_UPDATE_GOLDEN");
  if (!found && update && std::string(update) == "1" && !std::getenv("CI")) {
    std::ofstream(reference, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << reference;
  }
  ASSERT_TRUE(found) << "no reference " << reference;
  EXPECT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected) << "first difference at byte " << FirstDifference(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResourceBytes, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
