// LIST: the engine's growable array, and NAMED_LIST, a LIST of named entries
// with a cheap name hash in front of each name. Both are plain value
// containers: no sorting, no iterators, no locking. Searches run from the end,
// so the entry added last wins.
//
// A list owns only its array: count items in use out of capacity slots, the
// array null exactly when the capacity is 0. For element types with a
// constructor the whole array is constructed when it is allocated and
// destroyed when it is freed; slots past the count keep what they last held.
// Appends grow the capacity to capacity * 2 + 4; running out of memory is fatal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/text_string.h"

// How an item of a saved list is stored: kSize bytes, written and read field
// by field, little-endian. Numbers are given here; a record type that lists
// save (an action line, a script table entry) specialises it beside its own
// definition:
//   template <> struct ListItemIO<ACT> {
//     static constexpr int kSize = 16;
//     static bool Write(STREAM& s, const ACT& a);
//     static bool Read(STREAM& s, ACT& a);
//     static void Encode(unsigned char* at, const ACT& a);  // optional
//   };
// A type with Encode (its kSize bytes put at `at`) is saved many items to a
// write.
template <typename T>
struct ListItemIO;

template <typename T>
  requires std::is_arithmetic_v<T>
struct ListItemIO<T> {
  static constexpr int kSize = static_cast<int>(sizeof(T));
  static void Encode(unsigned char* at, const T& v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof b);
    if constexpr (std::endian::native == std::endian::big) Reverse(b);
    std::memcpy(at, b, sizeof b);
  }
  static bool Write(STREAM& s, const T& v) {
    unsigned char b[sizeof(T)];
    Encode(b, v);
    return s.Write(b, kSize) == 0;
  }
  static bool Read(STREAM& s, T& v) {
    unsigned char b[sizeof(T)];
    if (s.Read(b, kSize) != 0) return false;
    if constexpr (std::endian::native == std::endian::big) Reverse(b);
    std::memcpy(&v, b, sizeof b);
    return true;
  }

 private:
  static void Reverse(unsigned char (&b)[sizeof(T)]) {
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
  }
};

// Where a list's array comes from. Lists of most types take it from new[];
// a type whose arrays are many and small (the action lines of every sprite's
// stacks) specialises this beside its own definition to keep them in a block
// pool. Allocate constructs n items; Free takes the array and its n.
template <typename T>
struct ListStorage {
  static T* Allocate(int n) { return new (std::nothrow) T[static_cast<size_t>(n)]; }
  static void Free(T* items, int) { delete[] items; }
};

// The name hash of named lists: over the bytes c of the text at positions
// i = 1, 2, ..., h += c * (i + h % 999) in wrapping 32-bit arithmetic; the
// result is h % 100000 (negative when h has wrapped negative).
int NamedListHash(const char* text);

// Reports a list whose stored count does not fit the stream it is read from.
void ReportListLoadError(int count);
// Reports a Pop of a list that holds no item.
void ReportEmptyPop();

template <typename T>
class LIST {
 public:
  LIST() = default;
  LIST(const LIST& other) { *this = other; }
  virtual ~LIST() {
    FreeArray();
    count = 0;
  }

  // A deep copy; copying a list without an array leaves this one without.
  LIST& operator=(const LIST& other) {
    if (&other == this) return *this;
    Clear();
    if (other.capacity == 0) return *this;
    T* array = ListStorage<T>::Allocate(other.capacity);
    if (!array) FatalStop("!!!ERROR!!!::LIST: Not enough memory for = %i", other.capacity);
    for (int i = 0; i < other.count; ++i) array[i] = other.items[i];
    items = array;
    capacity = other.capacity;
    count = other.count;
    return *this;
  }

  // Takes the other list's array; the other list is left empty.
  void TakeOver(LIST& other) {
    if (&other == this) return;
    FreeArray();
    count = other.count;
    capacity = other.capacity;
    items = other.items;
    other.count = 0;
    other.capacity = 0;
    other.items = nullptr;
  }

  // Access: no bounds checks; the caller keeps 0 <= i < Count().
  int Count() const { return count; }
  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  T* GetItems() { return items; }
  const T* GetItems() const { return items; }
  T& operator[](int i) { return items[i]; }
  const T& operator[](int i) const { return items[i]; }
  T& Get(int i) { return items[i]; }
  const T& Get(int i) const { return items[i]; }
  T& Item(int i) { return items[i]; }
  const T& Item(int i) const { return items[i]; }
  T& Last() { return items[count - 1]; }
  const T& Last() const { return items[count - 1]; }

  // Lists of pointers: item 0, or null for an empty list.
  T GetFirst() const { return count > 0 ? items[0] : T(); }
  // A backward walk with a caller-held index.
  T GetLast(int* index) const {
    if (count == 0) return T();
    *index = count - 1;
    return items[count - 1];
  }
  T GetPrev(int* index) const {
    if (*index > count) *index = count;
    --*index;
    return *index < 0 ? T() : items[*index];
  }
  T GetLastNonNull(int* index) const {
    *index = count;
    return GetPrevNonNull(index);
  }
  T GetPrevNonNull(int* index) const {
    for (;;) {
      --*index;
      if (*index < 0 || *index >= count) return T();
      if (items[*index]) return items[*index];
    }
  }

  // The index of the last item equal to the value, or -1.
  int Find(const T& value) const {
    for (int i = count - 1; i >= 0; --i)
      if (items[i] == value) return i;
    return -1;
  }
  bool Contains(const T& value) const { return Find(value) >= 0; }

  void Add(const T& value) {
    if (count >= capacity) {
      T copy(value);  // the value may be one of this list's own items
      CheckSize();
      items[count++] = std::move(copy);
      return;
    }
    items[count++] = value;
  }
  // Adds an item built from its fields: Add(code, var1, var2, var3) on a list
  // of action lines, Add(hidden, sprite) on a list of undo records.
  template <typename A, typename B, typename... Rest>
  void Add(A&& a, B&& b, Rest&&... rest) {
    T value{std::forward<A>(a), std::forward<B>(b), std::forward<Rest>(rest)...};
    CheckSize();
    items[count++] = std::move(value);
  }
  void Push(const T& value) { Add(value); }
  // 1 and no change when the value is present; else Add and 0.
  int AddUnique(const T& value) {
    if (Find(value) >= 0) return 1;
    Add(value);
    return 0;
  }
  // Inserts at i (0 <= i <= Count()), moving the items from i up by one.
  void Insert(int i, const T& value) {
    T copy(value);
    CheckSize();
    ++count;
    for (int k = count - 1; k > i; --k) items[k] = items[k - 1];
    items[i] = std::move(copy);
  }
  void InsertFirst(const T& value) { Insert(0, value); }

  // Removes item i keeping the order; the list is cleared when it empties.
  // 1 for an index outside the list, else 0.
  int Delete(int i) {
    if (i < 0 || i >= count) return 1;
    --count;
    for (int k = i; k < count; ++k) items[k] = items[k + 1];
    if (count == 0) Clear();
    return 0;
  }
  // Removes item i by moving the last item into its slot; keeps the array.
  int DeleteFast(int i) {
    if (i < 0 || i >= count) return 1;
    --count;
    if (i != count) items[i] = items[count];
    return 0;
  }
  int Remove(const T& value) { return Delete(Find(value)); }
  int RemoveFast(const T& value) { return DeleteFast(Find(value)); }
  // Removes the last item; its slot still holds it. An empty list has
  // nothing to give: that is reported, and a blank item stands in.
  T& Pop() {
    if (count <= 0) {
      ReportEmptyPop();
      static T blank;
      blank = T();
      return blank;
    }
    return items[--count];
  }

  // The caller fills new slots.
  void SetCount(int n) {
    if (n < 0) n = 0;
    if (n > capacity) SetCapacity(n);
    count = n;
  }
  void Truncate(int n) {
    if (n < 1)
      Clear();
    else if (n < count)
      count = n;
  }
  void Clear() {
    FreeArray();
    count = 0;
  }

  void MoveUp(int i) {
    if (i <= 0 || i >= count) return;
    std::swap(items[i - 1], items[i]);
  }
  void MoveDown(int i) {
    if (i < 0 || i >= count - 1) return;
    std::swap(items[i], items[i + 1]);
  }

  void CheckSize() {
    if (count < capacity) return;
    if (capacity > (INT32_MAX - 4) / 2) FatalStop("!!!ERROR!!!::LIST: Not enough memory %i", capacity);
    SetCapacity(capacity * 2 + 4);
  }
  // Grows the array to n slots, copying every old slot; never shrinks it.
  void SetCapacity(int n) {
    if (capacity >= n) return;
    T* array = ListStorage<T>::Allocate(n);
    if (!array) FatalStop("!!!ERROR!!!::LIST: Not enough memory %i", n);
    for (int i = 0; i < capacity; ++i) array[i] = std::move(items[i]);
    ListStorage<T>::Free(items, capacity);
    items = array;
    capacity = n;
  }

  // The count as a 32-bit integer, then the items (ListItemIO<T>).
  void Save(STREAM* stream) const {
    if (!stream) return;
    stream->WriteInt32(count);
    if constexpr (requires(unsigned char* at, const T& v) { ListItemIO<T>::Encode(at, v); }) {
      // Items encoded a block at a time: one write per block, not per field.
      constexpr int kPerBlock = 512 / ListItemIO<T>::kSize;
      unsigned char block[kPerBlock * ListItemIO<T>::kSize];
      for (int from = 0; from < count; from += kPerBlock) {
        const int n = count - from < kPerBlock ? count - from : kPerBlock;
        for (int i = 0; i < n; ++i) ListItemIO<T>::Encode(block + i * ListItemIO<T>::kSize, items[from + i]);
        stream->Write(block, n * ListItemIO<T>::kSize);
      }
    } else {
      for (int i = 0; i < count; ++i) ListItemIO<T>::Write(*stream, items[i]);
    }
  }
  // The same into a field buffer, the items encoded where they go.
  void Save(FIELD_BUFFER& out) const {
    out.Put32(static_cast<uint32_t>(count));
    if constexpr (requires(unsigned char* at, const T& v) { ListItemIO<T>::Encode(at, v); }) {
      unsigned char* at = out.Extend(count * ListItemIO<T>::kSize);
      for (int i = 0; i < count; ++i) ListItemIO<T>::Encode(at + i * ListItemIO<T>::kSize, items[i]);
    } else {
      for (int i = 0; i < count; ++i) ListItemIO<T>::Write(out, items[i]);
    }
  }
  // Reads a list saved by Save in place of this one. A count that is negative
  // or larger than what the stream still holds fails the load: the list is
  // left empty, the error is logged and the result is 1 (0 on success).
  int Load(STREAM* stream) {
    if (!stream) return 1;
    int32_t n = 0;
    if (Read(stream, &n)) return 0;
    ReportListLoadError(n);
    return 1;
  }
  // The same without the report, for a reader that tells the fault in its
  // own words: false (the list empty, `badCount` the count read) when the
  // list does not fit the stream.
  bool Read(STREAM* stream, int32_t* badCount = nullptr) {
    int32_t n = 0;
    if (badCount) *badCount = 0;
    auto failed = [&] {
      Clear();
      if (badCount) *badCount = n;
      return false;
    };
    if (!stream || !stream->ReadInt32(n) || n < 0) return failed();
    int64_t left = stream->Remaining();
    if (left >= 0 && static_cast<int64_t>(n) * ListItemIO<T>::kSize > left) return failed();
    count = 0;
    // When the stream cannot tell its size, the array grows as items arrive,
    // so a false count runs into the end of the stream before memory runs out.
    if (left >= 0) SetCapacity(n);
    for (int i = 0; i < n; ++i) {
      CheckSize();
      if (!ListItemIO<T>::Read(*stream, items[count])) return failed();
      ++count;
    }
    return true;
  }

 protected:
  int LoadFailed(int n) {
    Clear();
    ReportListLoadError(n);
    return 1;
  }
  void FreeArray() {
    ListStorage<T>::Free(items, capacity);
    items = nullptr;
    capacity = 0;
  }

  int32_t count = 0;
  int32_t capacity = 0;
  T* items = nullptr;
};

template <typename T>
struct NAMED_LIST_STRUCT {
  int32_t hash = 0;
  STRING name;
  T data{};
};

template <typename T>
class NAMED_LIST : public LIST<NAMED_LIST_STRUCT<T>> {
  using Base = LIST<NAMED_LIST_STRUCT<T>>;

 public:
  using Entry = NAMED_LIST_STRUCT<T>;

  ~NAMED_LIST() override = default;

  static int Hash(const char* text) { return NamedListHash(text); }

  void Add(const STRING& name, const T& value) {
    Entry e;
    e.hash = Hash(name);
    e.name = name;
    e.data = value;
    Base::Add(e);
  }
  // The index of the entry of that name added last, or -1.
  int Find(const char* name) const {
    if (!name) name = "";
    int h = Hash(name);
    for (int i = this->count - 1; i >= 0; --i)
      if (this->items[i].hash == h && this->items[i].name == name) return i;
    return -1;
  }
  STRING GetName(int i) const {
    if (i < 0 || i >= this->count) return STRING();
    return this->items[i].name;
  }
  // The entry's data.
  T& operator[](int i) { return this->items[i].data; }
  const T& operator[](int i) const { return this->items[i].data; }
  T& Get(int i) { return this->items[i].data; }
  const T& Get(int i) const { return this->items[i].data; }
  T& Last() { return this->items[this->count - 1].data; }
  const T& Last() const { return this->items[this->count - 1].data; }
  Entry& GetEntry(int i) { return this->items[i]; }
  const Entry& GetEntry(int i) const { return this->items[i]; }

  // The count, then per entry its name with its zero and the data
  // (ListItemIO<T>). The hash is not stored; Load computes it.
  void Save(STREAM* stream) const {
    if (!stream) return;
    stream->WriteInt32(this->count);
    for (int i = 0; i < this->count; ++i) {
      this->items[i].name.Write(*stream);
      ListItemIO<T>::Write(*stream, this->items[i].data);
    }
  }
  int Load(STREAM* stream) {
    if (!stream) return 1;
    int32_t n = 0;
    if (!stream->ReadInt32(n) || n < 0) return this->LoadFailed(n);
    int64_t left = stream->Remaining();
    if (left >= 0 && static_cast<int64_t>(n) * (1 + ListItemIO<T>::kSize) > left) return this->LoadFailed(n);
    this->count = 0;
    if (left >= 0) this->SetCapacity(n);
    for (int i = 0; i < n; ++i) {
      this->CheckSize();
      Entry& e = this->items[this->count];
      e.name.ReadLine(*stream);
      if (!ListItemIO<T>::Read(*stream, e.data)) return this->LoadFailed(n);
      e.hash = Hash(e.name);
      ++this->count;
    }
    return 0;
  }
};
