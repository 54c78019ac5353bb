/*
 * Pins down how LIST and NAMED_LIST grow, search, delete, copy, save and load, including the exact
 * capacities and return codes callers see. Helper types feed the templates: two plain records with
 * their own ListItemIO, a class that counts its live instances, and a stream that cannot report
 * its size. Save and Load are tested as a pair, with a rewind between them, and the byte layout is
 * checked as well. Tests that expect log output use a fixture that installs the global ErrorLog
 * and reads the log file back from a temporary directory.
 */
#include "engine/foundation/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/error_log.h"
#include "tests/support/temp_dir.h"

// Allocations too large for the machine must come back as null (the list
// then stops through its fatal error) instead of being reported by the
// address sanitizer's allocator.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// An action line as stored: four 32-bit integers.
struct Line {
  int32_t code, var1, var2, var3;
  // Find compares items with ==, so all four fields must match.
  bool operator==(const Line&) const = default;
};

// A 20-byte table entry, as the script's name tables store theirs.
struct Entry20 {
  int32_t v[5] = {};
};

}  // namespace

// Tells the list how one Line travels through a stream. kSize matches what Write emits, four
// integers of 4 bytes. The && chains stop at the first failed field and hand false back; true
// means success here, unlike STREAM's own Read and Write, where 0 does.
template <>
struct ListItemIO<Line> {
  static constexpr int kSize = 16;
  static bool Write(STREAM& s, const Line& l) {
    return s.WriteInt32(l.code) && s.WriteInt32(l.var1) && s.WriteInt32(l.var2) && s.WriteInt32(l.var3);
  }
  static bool Read(STREAM& s, Line& l) {
    return s.ReadInt32(l.code) && s.ReadInt32(l.var1) && s.ReadInt32(l.var2) && s.ReadInt32(l.var3);
  }
};

// The same contract for a 20-byte entry: five integers in index order, with false returned at the
// first one that fails.
template <>
struct ListItemIO<Entry20> {
  static constexpr int kSize = 20;
  static bool Write(STREAM& s, const Entry20& e) {
    for (int32_t v : e.v)
      if (!s.WriteInt32(v)) return false;
    return true;
  }
  static bool Read(STREAM& s, Entry20& e) {
    for (int32_t& v : e.v)
      if (!s.ReadInt32(v)) return false;
    return true;
  }
};

namespace {

// Counts constructions and destructions of its instances.
struct Counted {
  static int alive;
  static int constructed;
  int value = 0;
  Counted() {
    ++alive;
    ++constructed;
  }
  // Copies must be counted too, because each one is later destroyed and would otherwise pull alive
  // below the true number.
  Counted(const Counted& o) : value(o.value) {
    ++alive;
    ++constructed;
  }
  // Assignment creates no object, so the counters stay as they are.
  Counted& operator=(const Counted&) = default;
  ~Counted() { --alive; }
};
int Counted::alive = 0;
int Counted::constructed = 0;

// A stream that cannot tell how much it holds.
class UnsizedStream : public STREAM {
 public:
  explicit UnsizedStream(std::string bytes) : bytes_(std::move(bytes)) {}
  // Returns the number of bytes it could not deliver, so 0 means success. Asked for 4 with 2 left,
  // it copies 2 and returns 2.
  int Read(void* buffer, int length) override {
    int n = 0;
    while (n < length && at_ < bytes_.size()) static_cast<char*>(buffer)[n++] = bytes_[at_++];
    return length - n;
  }
  // Accepts nothing: reporting the full length as unwritten marks the write as failed.
  int Write(const void*, int length) override { return length; }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Builds the four bytes of a stored integer, lowest first, whatever the byte order of the machine.
// For example, -2 becomes FE FF FF FF. The cast to unsigned keeps the shifts free of sign effects.
std::string Le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// A full array grows to twice its capacity plus 4: 0, 4, 12, 28. The growth therefore happens on
// the 1st, 5th and 13th Add, which are the entries checked below.
TEST(List, GrowsToTwiceThePlusFour) {
  LIST<int> list;
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);
  std::vector<int> capacities;
  for (int i = 0; i < 13; ++i) {
    list.Add(i);
    capacities.push_back(list.GetCapacity());
  }
  EXPECT_EQ(capacities[0], 4);
  EXPECT_EQ(capacities[4], 12);
  EXPECT_EQ(capacities[12], 28);
  EXPECT_EQ(list.Count(), 13);
  EXPECT_EQ(list.GetCount(), 13);
  EXPECT_EQ(list[12], 12);
  EXPECT_EQ(list.Last(), 12);
}

TEST(List, FindSearchesFromTheEnd) {
  LIST<int> list;
  EXPECT_EQ(list.Find(5), -1);
  for (int v : {5, 7, 5, 9}) list.Add(v);
  // The value 5 sits at 0 and 2, and the higher index wins.
  EXPECT_EQ(list.Find(5), 2);
  EXPECT_EQ(list.Find(8), -1);
  EXPECT_TRUE(list.Contains(9));
  // The result tells whether the value was already there: 1 leaves the list alone, 0 means it was
  // appended.
  EXPECT_EQ(list.AddUnique(7), 1);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.AddUnique(8), 0);
  EXPECT_EQ(list.Last(), 8);
}

TEST(List, DeleteKeepsOrderAndFreesWhenEmpty) {
  LIST<int> list;
  for (int v : {1, 2, 3, 4}) list.Add(v);
  // Delete closes the gap by shifting, giving 1, 3, 4. DeleteFast(0) then puts the last item in
  // the hole, giving 4, 3, so it is no use where order matters.
  EXPECT_EQ(list.Delete(1), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 3);
  EXPECT_EQ(list[2], 4);
  EXPECT_EQ(list.DeleteFast(0), 0);  // the last item moves into the slot
  EXPECT_EQ(list[0], 4);
  EXPECT_EQ(list[1], 3);
  // These lie just outside the valid indexes 0 and 1. Neither call may change the list.
  for (int bad : {-1, 2}) {
    EXPECT_EQ(list.Delete(bad), 1);
    EXPECT_EQ(list.DeleteFast(bad), 1);
  }
  EXPECT_EQ(list.Remove(42), 1);
  EXPECT_EQ(list.RemoveFast(42), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Remove(4), 0);
  EXPECT_EQ(list.RemoveFast(3), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetCapacity(), 4);  // DeleteFast keeps the array

  LIST<int> one;
  one.Add(1);
  // Deleting the only item with Delete also frees the array, in contrast to DeleteFast above.
  EXPECT_EQ(one.Delete(0), 0);
  EXPECT_EQ(one.GetCapacity(), 0);
  EXPECT_EQ(one.GetItems(), nullptr);
}

TEST(List, InsertPopTruncateAndSetCount) {
  LIST<int> list;
  list.Add(2);
  list.InsertFirst(1);
  // An index equal to the count appends. The next Insert uses the same index and pushes the 4
  // along, so the list becomes 1, 2, 3, 4.
  list.Insert(2, 4);
  list.Insert(2, 3);
  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], i + 1);
  EXPECT_EQ(list.Pop(), 4);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItems()[3], 4);  // the slot still holds it
  // Truncate only shortens; a length above the count changes nothing.
  list.Truncate(list.Count() + 5);
  EXPECT_EQ(list.Count(), 3);
  list.Truncate(1);
  EXPECT_EQ(list.Count(), 1);
  // SetCount allocates exactly what is asked for: 10 slots, not the 12 that Add would grow to from
  // 4.
  list.SetCount(10);
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(list.GetCapacity(), 10);
  // SetCount(0) keeps the array, whereas Truncate(0) releases it even though the count is already
  // 0.
  list.SetCount(0);
  EXPECT_EQ(list.GetCapacity(), 10);
  list.Truncate(0);
  EXPECT_EQ(list.GetItems(), nullptr);
}

TEST(List, MoveUpAndDown) {
  LIST<Line> list;
  list.Add(1, 0, 0, 0);
  list.Add(2, 0, 0, 0);
  list.Add(3, 0, 0, 0);
  // The first item cannot go up nor the last one down, so both calls leave 1, 2, 3 in place. The
  // two moves further on give 1, 3, 2 and then 3, 1, 2.
  list.MoveUp(0);
  list.MoveDown(2);
  EXPECT_EQ(list[0].code, 1);
  EXPECT_EQ(list[2].code, 3);
  list.MoveUp(2);
  EXPECT_EQ(list[1].code, 3);
  EXPECT_EQ(list[2].code, 2);
  list.MoveDown(0);
  EXPECT_EQ(list[0].code, 3);
  EXPECT_EQ(list[1].code, 1);
  EXPECT_EQ(list.Find(Line{1, 0, 0, 0}), 1);
  EXPECT_EQ(list.Find(Line{1, 0, 0, 1}), -1);
}

TEST(List, BackwardWalkOverPointers) {
  int a = 1, b = 2, c = 3;
  LIST<int*> list;
  int index = 7;
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetLast(&index), nullptr);
  for (int* p : {&a, static_cast<int*>(nullptr), &b, static_cast<int*>(nullptr), &c}) list.Add(p);
  EXPECT_EQ(list.GetFirst(), &a);
  EXPECT_EQ(list.GetLast(&index), &c);
  EXPECT_EQ(index, 4);
  index = 99;  // above the count: the walk starts at the last item
  EXPECT_EQ(list.GetPrev(&index), &c);
  // This null is the pointer stored in slot 3, not the end of the walk. The index tells the two
  // apart, and the NonNull variants skip such slots.
  EXPECT_EQ(list.GetPrev(&index), nullptr);
  EXPECT_EQ(index, 3);

  std::vector<int*> seen;
  // Visits slots 4, 2 and 0, then leaves the index below zero.
  for (int* p = list.GetLastNonNull(&index); p; p = list.GetPrevNonNull(&index)) seen.push_back(p);
  EXPECT_EQ(seen, (std::vector<int*>{&c, &b, &a}));
  EXPECT_LT(index, 0);
}

TEST(List, AssignmentAndTakeOver) {
  LIST<int> a;
  for (int v : {1, 2, 3}) a.Add(v);
  LIST<int> b;
  b = a;
  EXPECT_EQ(b.Count(), 3);
  EXPECT_EQ(b.GetCapacity(), a.GetCapacity());
  EXPECT_NE(b.GetItems(), a.GetItems());
  EXPECT_EQ(b[2], 3);
  const LIST<int>& same = b;
  // Assigns b to itself through another name. Releasing the old array before copying would lose
  // the items.
  b = same;
  EXPECT_EQ(b.Count(), 3);

  // Assigning an empty list keeps the array null.
  LIST<int> empty;
  b = empty;
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.GetCapacity(), 0);
  EXPECT_EQ(b.GetItems(), nullptr);

  LIST<int> c(a);
  EXPECT_EQ(c.Count(), 3);
  LIST<int> d;
  // Remembered before the call, to show that d receives the very same array and not a copy.
  const int* items = a.GetItems();
  d.TakeOver(a);
  EXPECT_EQ(d.GetItems(), items);
  EXPECT_EQ(d.Count(), 3);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetItems(), nullptr);
  // Taking over from itself must not empty the list.
  d.TakeOver(d);
  EXPECT_EQ(d.Count(), 3);
}

TEST(List, ElementTypesAreConstructedAsWholeArrays) {
  // The counter is static and outlives a test, so it starts from a known value.
  Counted::alive = 0;
  {
    LIST<Counted> list;
    Counted item;
    item.value = 5;
    list.Add(item);
    EXPECT_EQ(Counted::alive, 1 + 4);  // the whole array of 4 slots
    list.Add(item);
    list.Delete(0);
    EXPECT_EQ(Counted::alive, 1 + 4);  // Delete does not destroy the slot
    list.Clear();
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(List, AddingAnItemOfTheListItselfWhileItGrows) {
  LIST<STRING> list;
  for (int i = 0; i < 4; ++i) list.Add(STRING("a fairly long text to copy"));
  // The four slots are full, so this Add reallocates while its argument still refers into the old
  // array. The value has to be copied before that array is freed.
  list.Add(list[0]);  // the array moves while the value is copied
  // Now 5 items sit in 12 slots and nothing is reallocated, but the shift runs over the slot the
  // argument refers to.
  list.Insert(0, list[4]);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list[5], "a fairly long text to copy");
  EXPECT_EQ(list[0], "a fairly long text to copy");
}

TEST(List, SaveWritesCountAndItems) {
  LIST<int> list;
  for (int v : {1, -2, 3}) list.Add(v);
  STRING_STREAM s;
  list.Save(&s);
  // A 32-bit count comes first, then the items, all lowest byte first. GetText spells every byte
  // as two digits and a space, hence the factor 3 in the length checks.
  EXPECT_EQ(s.GetText(), "03 00 00 00 01 00 00 00 FE FF FF FF 03 00 00 00 ");  // 16 bytes
  s.Rewind();
  LIST<int> back;
  // Load must replace this item, not append to it.
  back.Add(99);
  EXPECT_EQ(back.Load(&s), 0);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[1], -2);

  LIST<short> shorts;
  // The explicit length is needed because the literal contains a zero byte, where the string would
  // otherwise end. A short takes 2 bytes, so 01 00 reads as 1 and FF FF as -1.
  UnsizedStream raw(Le32(2) + std::string("\x01\x00\xFF\xFF", 4));
  EXPECT_EQ(shorts.Load(&raw), 0);
  ASSERT_EQ(shorts.Count(), 2);
  EXPECT_EQ(shorts[0], 1);
  EXPECT_EQ(shorts[1], -1);

  LIST<Line> lines;
  lines.Add(1, 2, 3, 4);
  STRING_STREAM ls;
  lines.Save(&ls);
  EXPECT_EQ(ls.GetText().Length(), (4 + 16) * 3);
  ls.Rewind();
  LIST<Line> linesBack;
  EXPECT_EQ(linesBack.Load(&ls), 0);
  EXPECT_EQ(linesBack[0], (Line{1, 2, 3, 4}));
}

class ListLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    log = new MYERROR(1);
    ErrorLog = log;
  }
  // The global is cleared before the log is deleted, so nothing can log through a dangling
  // pointer. The directory is a member and outlives both steps.
  void TearDown() override {
    ErrorLog = nullptr;
    delete log;
  }
  std::string LogText() { return dir.Read(LogFileName.c_str()); }
  gwtest::TempDir dir;
  MYERROR* log = nullptr;
};

// A count read from a file is checked before anything is allocated: a bad
// one fails the load with a logged error instead of ending the program.
TEST_F(ListLoad, BadCountsFailTheLoad) {
  // The second row announces 3 items but carries 8 bytes, enough for two. The third would need 4 *
  // 0x7FFFFFFF bytes, which overflows 32-bit arithmetic. The last ends inside the count itself.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"negative", Le32(-1) + Le32(5)},
      {"more than the stream holds", Le32(3) + Le32(1) + Le32(2)},
      {"huge", Le32(0x7FFFFFFF)},
      {"no count", std::string("\x01\x02", 2)},
  };
  for (const Case& c : cases) {
    STRING_STREAM s;
    s.Write(c.bytes.data(), static_cast<int>(c.bytes.size()));
    LIST<int> list;
    // An item already present shows that a failed load leaves an empty list with no array, not the
    // old contents.
    list.Add(7);
    EXPECT_EQ(list.Load(&s), 1) << c.what;
    EXPECT_EQ(list.Count(), 0) << c.what;
    EXPECT_EQ(list.GetItems(), nullptr) << c.what;

    UnsizedStream u(c.bytes);
    LIST<int> list2;
    EXPECT_EQ(list2.Load(&u), 1) << c.what;
    EXPECT_EQ(list2.Count(), 0) << c.what;
  }
  // 0xFFFFFFFF is the count -1 of the first row, printed in hex.
  EXPECT_NE(LogText().find("!!!LIST: 0xFFFFFFFF Load list: bad item count"), std::string::npos) << LogText();
}

TEST_F(ListLoad, PoppingAnEmptyListIsReportedAndReadsNothingOutside) {
  LIST<int> list;
  EXPECT_EQ(list.Pop(), 0) << "no array yet";
  EXPECT_EQ(list.Count(), 0);
  list.Add(5);
  EXPECT_EQ(list.Pop(), 5);
  // The count must stay at 0. If it dropped to -1, the next Add would write in front of the array.
  EXPECT_EQ(list.Pop(), 0) << "an array, but no item";
  EXPECT_EQ(list.Count(), 0);
  list.Add(6);
  EXPECT_EQ(list[0], 6);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_NE(LogText().find("!!!LIST: 0x0 Invalid Pop of an empty list"), std::string::npos) << LogText();
}

TEST_F(ListLoad, FileStreamCountsAreCheckedAgainstTheFile) {
  // Announces 1000 items, 4000 bytes, with only 4 bytes behind the count. The capacity of 0 below
  // shows that no array was kept for them.
  dir.Write("list.bin", Le32(1000) + Le32(1));
  FSTREAM f("list.bin", "rb");
  LIST<int> list;
  EXPECT_EQ(list.Load(&f), 1);
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.Load(nullptr), 1);
}

TEST_F(ListLoad, FailedAllocationIsFatal) {
  struct Big {
    char bytes[1 << 20];
  };
  // Turns the fatal exit into an exception, so the test can go on to check the exit code and the
  // log.
  gwtest::CatchFatalExit fatal;
  LIST<Big> list;
  try {
    // 2^30 items of 2^20 bytes make 2^50 bytes, more than an allocator can supply. The log names
    // the item count, 1073741824.
    list.SetCapacity(1 << 30);
    FAIL() << "no fatal stop";
  } catch (const plat::FatalExitException& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_NE(LogText().find("!!!ERROR!!!::LIST: Not enough memory 1073741824"), std::string::npos);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(NamedList, HashOfNames) {
  struct Case {
    std::string text;
    int hash;
  } cases[] = {
      {"", 0}, {"a", 97}, {"abc", 90088}, {"main", 40411}, {"Acceleration", 76078},
      {std::string(3641, '\xFF'), -49496},  // the running value has wrapped negative
  };
  // A mismatch prints the length, since the longest text consists of 3641 unprintable bytes.
  for (const Case& c : cases) EXPECT_EQ(NAMED_LIST<int>::Hash(c.text.c_str()), c.hash) << c.text.size();
}

TEST(NamedList, FindsTheEntryAddedLast) {
  NAMED_LIST<int> list;
  list.Add("speed", 1);
  list.Add("mass", 2);
  // A repeated name is stored as a further entry, and Find reports the newest, index 2. Deleting
  // entry 0 later moves that one down to index 1.
  list.Add("speed", 3);
  EXPECT_EQ(list.Find("speed"), 2);
  EXPECT_EQ(list[list.Find("speed")], 3);
  EXPECT_EQ(list.Find(STRING("mass")), 1);
  EXPECT_EQ(list.Find("Speed"), -1);
  EXPECT_EQ(list.GetName(1), "mass");
  EXPECT_TRUE(list.GetName(-1).IsEmpty());
  EXPECT_TRUE(list.GetName(3).IsEmpty());
  EXPECT_EQ(list.Last(), 3);
  EXPECT_EQ(list.GetEntry(0).hash, NAMED_LIST<int>::Hash("speed"));
  EXPECT_EQ(list.Delete(0), 0);
  EXPECT_EQ(list.Find("speed"), 1);
  list.Truncate(0);
  EXPECT_EQ(list.Find("speed"), -1);
}

TEST(NamedList, SavedTableLoadsBackAndFindsEveryName) {
  NAMED_LIST<Entry20> table;
  const char* names[] = {"main", "OnStart", "counter", "x"};
  for (int i = 0; i < 4; ++i) {
    Entry20 e;
    // Gives every field its own value, such as 24 for i = 2 and k = 4, so mixed-up entries would
    // show.
    for (int k = 0; k < 5; ++k) e.v[k] = i * 10 + k;
    table.Add(names[i], e);
  }
  STRING_STREAM s;
  table.Save(&s);
  // After the 4-byte count, each entry takes its name plus one byte and then 20 bytes of data: 107
  // bytes, or 321 characters. The hash is not among them, yet Find works after loading.
  EXPECT_EQ(s.GetText().Length(), (4 + (5 + 20) + (8 + 20) + (8 + 20) + (2 + 20)) * 3);
  s.Rewind();
  NAMED_LIST<Entry20> back;
  EXPECT_EQ(back.Load(&s), 0);
  ASSERT_EQ(back.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    int at = back.Find(names[i]);
    ASSERT_EQ(at, i) << names[i];
    EXPECT_EQ(back[at].v[4], i * 10 + 4);
  }
  table.Save(nullptr);
  // Without a stream Load fails before touching the list, so the four entries remain.
  EXPECT_EQ(back.Load(nullptr), 1);
  EXPECT_EQ(back.Count(), 4);
}

TEST(NamedList, TruncatedTableFailsToLoad) {
  NAMED_LIST<Entry20> table;
  table.Add("name", Entry20{});
  STRING_STREAM s;
  table.Save(&s);
  STRING_STREAM cut;
  std::string bytes;
  s.Rewind();
  char b;
  // The full table is 4 + 5 + 20 = 29 bytes. Twelve of them cover the count, the name and 3 bytes
  // of the entry.
  for (int i = 0; i < 12 && s.Read(&b, 1) == 0; ++i) bytes += b;
  cut.Write(bytes.data(), static_cast<int>(bytes.size()));
  NAMED_LIST<Entry20> back;
  EXPECT_EQ(back.Load(&cut), 1);
  EXPECT_EQ(back.Count(), 0);
}

}  // namespace
