// RESOURCE: the engine's container file. A four-character signature ("RES "
// or "RIFF"), the length of what follows and the file's type, then typed
// chunks. In a "RES " file each chunk holds counted elements, each a size and
// that many bytes; in a "RIFF" file (WAV sounds) a chunk's payload is raw.
// Maps, sprite types, menu screens, demos and "objects.res" are all such files.
//
// Reading: open, position on a chunk with FindFirst/FindNext (the file is then
// at the first element's data), read with Read, move on with NextElement.
//   RESOURCE res;
//   if (res.OpenRead("objects.res", FourCC("DATA")) == 0)
//     for (int r = res.FindFirst(FourCC("WEAP")); r == 0; r = res.NextElement(FourCC("WEAP"))) ...
// Writing: BeginElement, Write (or let an object write itself into the
// RESOURCE as a STREAM), EndElement. Elements are only ever appended at the
// end; one of the file's last chunk's type joins that chunk.
//
// Every size and count read from a file is checked against the file before it
// is used: a chunk that does not fit ends the walk ("not found") with a
// report, and appending to a file whose chunks cannot all be accounted for is
// refused, so a corrupt file is never made worse.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/foundation/text_string.h"

// A four-character code as stored in files: its characters in file order,
// compared as a 32-bit little-endian integer.
constexpr uint32_t FourCC(const char* s) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// Matches every chunk type in lookups, and every file type when opening.
constexpr uint32_t RES_ANY = FourCC("ANY ");
constexpr uint32_t RES_SIGNATURE = FourCC("RES ");
constexpr uint32_t RIFF_SIGNATURE = FourCC("RIFF");
// Bit 31 of a chunk's first payload word marks the current layout (flags,
// extra, count); without it the word is the count of the older layout.
constexpr uint32_t RES_CURRENT_LAYOUT = 0x80000000u;

// Open modes of the opening constructor.
constexpr int RES_OPEN_READ = 0;
constexpr int RES_OPEN_UPDATE = 1;
constexpr int RES_CREATE = 2;

// Results of FindFirst, FindNext and WalkToEnd.
constexpr int RES_FOUND = 0;
constexpr int RES_NOT_OPEN = 1;
constexpr int RES_NOT_FOUND = 2;

// Results of Attach (and of the openings that call it).
constexpr int RES_ATTACH_OK = 0;
constexpr int RES_ATTACH_NULL = 1;
constexpr int RES_ATTACH_SIGNATURE = 2;
constexpr int RES_ATTACH_TYPE = 3;
constexpr int RES_ATTACH_EMPTY = 4;

// A transformation applied by ReadFiltered and WriteFiltered: it moves the
// bytes between the buffer and the open file itself and returns a count (for
// a packing filter, the number of bytes it stored).
class RES_FILTER {
 public:
  virtual ~RES_FILTER() = default;
  virtual int Read(void* buffer, int length, FILE* file) = 0;
  virtual int Write(const void* buffer, int length, FILE* file) = 0;
};

// Elements of one type gathered in memory as a file holds them (each a
// little-endian size word and that many bytes), for RESOURCE::AppendElements.
// Each element is begun, written through Fields() and ended; its size word is
// filled in when it ends, so the sizes always fill the bytes.
//   ELEMENT_RUN run;
//   run.Begin(); run.Fields().Put32(id); ...; run.End();
//   res.AppendElements(type, run);
class ELEMENT_RUN {
 public:
  void Reserve(int bytes) { fields_.Reserve(bytes); }
  // Begins an element; one begun before and not ended is dropped.
  void Begin() {
    fields_.CutTo(ended_);
    begun_ = ended_;
    open_ = true;
    fields_.Put32(0);
  }
  // The bytes of the element begun go here.
  FIELD_BUFFER& Fields() { return fields_; }
  // Ends the element begun (nothing when none is).
  void End() {
    if (!open_) return;
    open_ = false;
    last_ = fields_.Size() - begun_ - 4;
    fields_.Patch32(begun_, uint32_t(last_));
    ended_ = fields_.Size();
    ++count_;
  }
  // The ended elements: an element still open is not part of the run.
  int Size() const { return ended_; }
  int Count() const { return count_; }
  int32_t LastSize() const { return last_; }
  const unsigned char* Data() const { return fields_.Data(); }
  void Clear() {
    fields_.Clear();
    ended_ = count_ = last_ = 0;
    open_ = false;
  }

 private:
  FIELD_BUFFER fields_;
  int begun_ = 0;
  int ended_ = 0;
  int count_ = 0;
  int32_t last_ = 0;
  bool open_ = false;
};

class RESOURCE : public STREAM {
 public:
  RESOURCE();
  // Opens at once: mode 1 OpenUpdate, mode 2 Create, any other OpenRead.
  RESOURCE(int mode, const STRING& name, uint32_t type);
  ~RESOURCE() override;
  RESOURCE(const RESOURCE&) = delete;
  RESOURCE& operator=(const RESOURCE&) = delete;

  // Opening and closing: 0 on success, else 1 (cannot open) or Attach's codes.
  // OpenRead reads a file of the data tree: a link that leads outside the
  // tree, or a file that is not a regular one, is refused with a logged line.
  // A file the user names anywhere is opened by the caller and attached.
  int OpenRead(const STRING& name, uint32_t type);
  // Reads a regular file that the user named by path, wherever it lies (a
  // tool's argument); anything but a regular file is refused.
  int OpenUserFile(const STRING& name, uint32_t type);
  // Opens for reading and writing; a file that cannot be opened so is created.
  int OpenUpdate(const STRING& name, uint32_t type);
  // Creates (or empties) the file and writes the header of an empty file.
  // Create takes a file of the data tree (a name a map or a script gives);
  // CreateUserFile one the user named by path, wherever it lies. Either
  // empties only a regular file and never follows a link at the name.
  int Create(const STRING& name, uint32_t type);
  int CreateUserFile(const STRING& name, uint32_t type);
  // The same on a file opened for writing and reading, empty, that the
  // resource takes over (and closes); name is for its messages.
  int CreateOn(FILE* file, const STRING& name, uint32_t type);
  // Takes over an open file positioned at a signature; the resource closes it.
  int Attach(FILE* file, uint32_t type);
  // Closes the file: 0, or 1 (reported) when bytes written to it did not
  // all reach it, so that a caller never takes a cut file for a saved one.
  int Close();
  bool IsOpen() const { return file_ != nullptr; }
  STRING GetFileName() const { return name_; }
  uint32_t GetSignature() const { return signature_; }

  // The stream: results are the number of bytes NOT moved.
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int64_t Remaining() override;  // bytes from the current position to the end of the file
  void Seek(int offset);
  void Skip(int n);
  int Tell();
  int ReadFiltered(void* buffer, int length, RES_FILTER* filter);
  int WriteFiltered(const void* buffer, int length, RES_FILTER* filter);
  // Writes the whole contents of another file: Write's result, -1 when the
  // file cannot be opened, -2 when there is no memory for it.
  int WriteWholeFile(const STRING& fileName);

  // Chunks: 0 found, 1 file not open, 2 no further chunk of the type.
  int FindFirst(uint32_t type);
  int FindNext(uint32_t type);
  int WalkToEnd(uint32_t type);
  // The next element of the current chunk, else the next chunk of the type:
  // 0 or FindNext's result; -1 when the file is not open.
  int NextElement(uint32_t type);
  int GetChunkSize() const { return chunkSize_; }
  // Where the current chunk's header begins in the file.
  int GetChunkPosition() const { return chunkPosition_; }
  // Whether the last walk over the chunks (or their elements) ended at one
  // that does not fit the file, rather than at the end or at a chunk found.
  bool IsWalkStopped() const { return walkStopped_; }
  uint32_t GetChunkType() const { return type_; }
  int GetChunkCount() const { return count_; }
  uint32_t GetChunkFlags() const { return flags_; }
  int GetChunkExtra() const { return extra_; }
  int GetElementSize() const { return elementSize_; }
  // The bytes of the current element not read yet (of the current chunk's
  // payload in a RIFF file).
  int ElementBytesLeft();
  // The sum of the counts of all chunks of the type.
  int CountElements(uint32_t type);

  // Writing: 0, or -1 when the element cannot be begun (file not open, a RIFF
  // file, or chunks that cannot be accounted for). EndElement returns 0, or -1
  // when no element was begun.
  int BeginElement(uint32_t type);
  int EndElement();
  // Appends `count` elements of the type, given as the file holds them: each a
  // little-endian size word and that many bytes, back to back over `length`
  // bytes. The same as BeginElement, Write and EndElement for each, but the
  // elements after the first reach the file in one write: a map's hundred
  // thousand sprite records cost one call, not a hundred thousand. 0, or -1
  // (reported) when the sizes do not fill the bytes (nothing is appended
  // then) or the elements cannot be appended.
  int AppendElements(uint32_t type, const void* elements, int length, int count);
  // The same for elements gathered in a run, whose sizes fill their bytes as
  // it was made: nothing is read back to check them.
  int AppendElements(uint32_t type, const ELEMENT_RUN& run);
  // A long run of elements written through the file's descriptor while it is
  // still being made (a map's sprite data, sent to the disk as it grows):
  // AppendPosition tells where the size word of the next element of the type
  // would lie if it were appended now, with everything written before sent to
  // the file (-1 when nothing can be appended, or before the file's first
  // chunk); Descriptor gives the file for the caller's own positioned writes
  // from there on; FirstElementAfter tells where a new chunk's first element
  // lies after a chunk ending at `end`. AppendWrittenElements, next, takes the
  // run as AppendElements does, writing only the chunk's header when the bytes
  // lie at `at` already; with any other `at` (-1: not written in place) what
  // the caller wrote past the chunks is cut off and the bytes are written the
  // usual way.
  int64_t AppendPosition(uint32_t type);
  int Descriptor();
  static int64_t FirstElementAfter(int64_t end);
  int AppendWrittenElements(uint32_t type, int64_t at, const void* elements, int length, int count);
  int AppendWrittenElements(uint32_t type, int64_t at, const ELEMENT_RUN& run);
  // The same for a run the caller wrote at `at` from pieces of its own, told
  // by its length, its number of elements and the size of its last: 0 when
  // the chunk counts it in place, -1 on failure, and 1 when the run is not
  // where it belongs (what the caller wrote past the chunks is cut off):
  // the caller then appends its bytes the usual way (AppendElements).
  int AppendWrittenRun(uint32_t type, int64_t at, int length, int count, int32_t lastSize);
  // Takes back an element begun and not ended: the file is cut back to where
  // it was before BeginElement. (Close and BeginElement do this themselves,
  // with a report, for an element left open.)
  void DropElement() { DropUnfinishedElement(false); }

  // Reads the current element into a new buffer (std::malloc; the caller
  // frees it with std::free): its size, or 0 on any failure (*data null).
  int SubLoad(void** data);
  // Reads every element of every chunk of the type into one new array of
  // count x elementSize bytes (std::malloc; freed with std::free), each
  // element giving its first elementSize bytes (a shorter one is padded with
  // zeros). When *data already holds an array, that is reported ("Already
  // loaded") and the array is filled in place: `capacity` says how many
  // elements it holds, and an array too small for the count (or of unknown
  // size, capacity below 0) is refused rather than overrun. Returns the
  // count, 0 on failure (reported); a caller that cannot go on without the
  // data ends the program itself.
  int ResLoad(uint32_t type, void** data, int elementSize, int capacity = -1);
  // Appends every element of the source's chunks of the type to this file,
  // into one chunk. 0, or 1 when a file is not open or the copy fails.
  int CopyChunks(RESOURCE& source, uint32_t type);
  // Compiles a typed ini text into chunks of this file (see compile_ini.cpp).
  int CompileIni(const STRING& sourceName);

  // Reports through the error log with the tag "RES '<name>' '<type>'".
  void Error(unsigned kind, const char* text, int number = 0);

 private:
  bool ReadWord(int32_t& value);
  bool WriteWord(int32_t value);
  bool RawWrite(const void* data, size_t length);
  bool WriteChunkHeader();
  // Appends elements whose sizes are known to fill their bytes; `last` is
  // the size of the last one.
  int AppendCheckedElements(uint32_t type, const unsigned char* bytes, int length, int count, int32_t last);
  bool CheckElementSizes(const unsigned char* bytes, int length, int count, int32_t& last);
  int AppendWrittenChecked(uint32_t type, int64_t at, const unsigned char* bytes, int length, int count,
                           int32_t last);
  int CountAppendedRun(int count, int64_t length, int32_t last, bool ok, bool atEnd);
  // AppendWrittenRun's work: 1 when the run is to be appended the usual way.
  int PlaceWrittenRun(uint32_t type, int64_t at, int length, int count, int32_t last);
  // Ends the element begun; while it is held, its bytes are the ones given.
  int FinishElement(const unsigned char* heldBytes, size_t heldSize);
  void SeekTo(int64_t offset);
  void StepBack();
  void DropUnfinishedElement(bool report = true);
  bool WalkToLastChunk();
  void ResetFields();
  // Reading through the window: the bytes moved.
  size_t ReadBytes(void* buffer, size_t length);
  bool FillWindow();
  // Puts the file where reading stands before the file itself is used.
  void Sync();
  // Brings the file up to date with what is held back: the current chunk's
  // header and pad byte, an element's bytes, the position. Every operation
  // but the writing of elements begins with it.
  void Settle();

  // The fields of the format, in the order the file format describes them.
  bool written_ = false;   // set by EndElement: Close rewrites the header's length
  int lastOperation_ = 2;  // 0 write, 1 read, 2 none
  STRING name_;
  uint32_t signature_ = 0;
  int32_t chunkSize_ = 0;
  int32_t chunkPosition_ = 0;
  int32_t start_ = 0;
  int32_t end_ = 0;
  uint32_t flags_ = 0;
  int32_t count_ = 0;
  int32_t elementPosition_ = 0;
  int32_t elementSize_ = 0;
  int32_t extra_ = 0;
  FILE* file_ = nullptr;
  uint32_t type_ = 0;

  // Safety state of this implementation.
  int64_t FileLength();
  int64_t fileLength_ = 0;    // the file's real length, valid while lengthDirty_ is clear
  bool lengthDirty_ = false;  // written since fileLength_ was taken
  bool hasElement_ = false;   // the current element exists (an empty chunk has none)
  bool walkStopped_ = false;  // a walk ended on a chunk or element that does not fit the file
  bool wrote_ = false;        // bytes were written since the file was opened
  bool writeFailed_ = false;  // a write was refused
  struct Pending {            // an element begun and not yet ended
    bool open = false;
    bool appendReady = false;
    int64_t fileLength = 0;  // the file's length when it was begun: dropping it cuts back to this
    int32_t chunkSize = 0, chunkPosition = 0, count = 0, elementPosition = 0, elementSize = 0, extra = 0;
    uint32_t flags = 0, type = 0;
  } pending_;

  // Reading: while cursorValid_ is set, reads stand at cursor_ (the file's own
  // position is then of no account) and are served from window_, which holds
  // windowLength_ bytes of the file from windowStart_. Jumping from element
  // to element thus costs no system call. Any write empties the window.
  bool cursorValid_ = false;
  int64_t cursor_ = 0;
  std::vector<unsigned char> window_;
  int64_t windowStart_ = 0;
  size_t windowLength_ = 0;

  // Writing: the element begun is held in memory (held_) and reaches the file
  // in one piece, size first, at EndElement; the chunk's header and pad byte
  // are rewritten only once the writer does anything but append another
  // element (headerStale_). While appendReady_ is set, the current chunk is
  // known to end the file, so that the next element needs no walk over the
  // chunks. filePosition_ is where the file stands after the last element
  // written (-1: unknown); restPosition_ is where an operation that follows
  // finds the file (seekPending_).
  bool holding_ = false;
  std::vector<unsigned char> held_;
  bool newChunk_ = false;
  bool headerStale_ = false;
  bool appendReady_ = false;
  bool seekPending_ = false;
  int64_t restPosition_ = 0;
  int64_t filePosition_ = -1;
};
