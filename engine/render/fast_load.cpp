/*
 * Writes and reads a pair of files that hold the frames of sprite types ready for quick loading.
 * The entry file starts with a stamp and then has, per type, its frame records and four grid
 * bounds; the data file has the blocks, meshes and pixels those records point to.
 * WriteFastLoadPair builds both under temporary names and patches each type's own file with its
 * entry offset and the same stamp. For reading, FAST_LOAD_PAIR maps the two files,
 * ReadFastLoadFrame decodes a record and LocateFastLoadBlocks finds the blocks in front of the
 * first frame. The writing order and these readers must change together.
 */
#include "engine/render/fast_load.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"
#include "engine/render/vid_surface.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

namespace {

constexpr uint32_t kHeadChunk = FourCC("HEAD");
constexpr uint32_t kVidType = FourCC("VID ");
// Offsets are stored as signed 32-bit numbers, so a longer file could not be addressed.
constexpr int64_t kMaxFileBytes = INT32_MAX;

int32_t ReadI32(const uint8_t* p) { return int32_t(FrameDataU32(p)); }
int16_t ReadI16(const uint8_t* p) { return int16_t(FrameDataU16(p)); }

void ReportFastLoad(unsigned kind, const char* text, int value) {
  if (ErrorLog) ErrorLog->Error("FAST_LOAD", kind, text, value);
}

// One file of the pair, written under a temporary name; Commit renames it
// over the real one.
class PAIR_FILE {
 public:
  explicit PAIR_FILE(const STRING& name) : name_(name), temp_(name + ".tmp") { file_ = FOpen(temp_, "wb"); }
  // Without a successful Commit the temporary file is deleted, so an early return needs no
  // clean-up of its own.
  ~PAIR_FILE() {
    if (file_) std::fclose(file_);
    if (!committed_) RemoveFile(temp_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  int64_t Length() const { return length_; }
  // Covers the writes so far; buffered bytes can still fail when the file is closed, which Commit
  // checks.
  bool Ok() const { return file_ && !failed_ && length_ <= kMaxFileBytes; }

  void Bytes(const void* p, size_t n) {
    if (!file_ || n == 0) return;
    if (std::fwrite(p, 1, n, file_) != n) failed_ = true;
    // Counts the bytes even after a failed write. The failure is remembered and stops Commit, so
    // the length is not used for a file that is kept.
    length_ += int64_t(n);
  }
  void Zeros(size_t n) {
    static const uint8_t zero[64] = {};
    while (n > 0) {
      const size_t k = n < sizeof zero ? n : sizeof zero;
      Bytes(zero, k);
      n -= k;
    }
  }
  template <typename T>
  void Value(T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // little-endian host
    Bytes(b, sizeof b);
  }
  // The outer remainder turns a padding of 4 into 0: length 10 gets two zeros, length 12 none.
  void Align4() { Zeros(size_t((4 - length_ % 4) % 4)); }

  // Closes the file and puts it in place; false (and the old file kept) on failure.
  bool Commit() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    // Cleared before any return, so that the destructor does not close the file a second time.
    file_ = nullptr;
    if (!closed || failed_ || length_ > kMaxFileBytes) return false;
    committed_ = RenameFile(temp_, name_) == 0;
    return committed_;
  }

 private:
  STRING name_, temp_;
  FILE* file_ = nullptr;
  int64_t length_ = 0;
  bool failed_ = false;
  bool committed_ = false;
};

// Sharing types form a closed ring through NextSharer, and a type on its own must point to itself.
// Picking the lowest Number makes one member write for the whole ring.
bool SmallestOfRing(const VID* v) {
  for (const VID* o = v->NextSharer; o != v; o = o->NextSharer)
    if (o->Number < v->Number) return false;
  return true;
}

// The type of the ring whose grid points go into the data file, or null.
const VID* GridSource(const VID* v) {
  const VID* o = v;
  do {
    if (o->IsBuildVidZToGridZ()) return o;
    o = o->NextSharer;
  } while (o != v);
  return nullptr;
}

// Writes the pixels of one frame to the data file: DXT blocks as they are,
// or the pixel stream with the colour bytes of each pixel only. False when
// the frame's data cannot be walked (nothing written then).
bool WritePixels(const VID_SURFACE& v, const CADR_DATA& frame, PAIR_FILE& out) {
  const int64_t start = frame.PixelOffset();
  if (IsBlockFormat(v.SurfaceFormat)) {
    const int64_t bytes = FrameBlockBytes(v.SurfaceFormat, frame.Width, frame.Height);
    const uint8_t* p = v.FrameBytes(start, bytes);
    if (!p) return false;
    out.Bytes(p, size_t(bytes));
    return true;
  }
  // The stream's length is not known yet, so only its start is asked for; the end of FrameData is
  // passed to the walk as the limit.
  const uint8_t* p = v.FrameBytes(start, 0);
  if (!p) return false;
  const int stored = v.StoredPixelBytes(), colour = v.ColourBytes();
  // Gathered in memory first, because the walk may fail after some runs have already been copied.
  std::vector<uint8_t> stream;
  const int64_t used = WalkPixelStream(p, v.FrameData + v.FrameDataSize, stored,
                                       [&](int64_t, int skip, int count, const uint8_t* pixels) {
                                         stream.push_back(uint8_t(skip));
                                         stream.push_back(uint8_t(count));
                                         // Steps by the stored size but copies only the colour
                                         // part: with 4 stored and 2 colour bytes, a run of 3
                                         // pixels shrinks from 12 bytes to 6.
                                         for (int i = 0; i < count; ++i, pixels += stored)
                                           stream.insert(stream.end(), pixels, pixels + colour);
                                         return true;
                                       });
  if (used < 0) return false;
  // An empty run, skip 0 and count 0, ends the copied stream.
  stream.push_back(0);
  stream.push_back(0);
  out.Bytes(stream.data(), stream.size());
  return true;
}

// Patches the entry offset and the stamp into the ".vid" HEAD, keeping the
// file's times. False when the HEAD cannot hold them or the file cannot be
// written. The patched bytes go to a temporary file that replaces the
// ".vid" only when written whole, so a failed write never leaves a damaged
// sprite-type file.
bool PatchHead(const STRING& file, int32_t offset, const uint8_t* stamp) {
  if (!FileExists(file)) return false;
  FILETIME created{}, accessed{}, written{};
  const bool haveTimes = GetFileTimes(file, &created, &accessed, &written) == 0;
  std::string bytes;
  if (!plat::ReadDataFile(file.c_str(), bytes)) return false;
  // Where the HEAD's element begins, as the resource reader finds it.
  int64_t at = -1;
  {
    // The inner block destroys the reader before the file it opened is replaced.
    RESOURCE vid;
    if (vid.OpenRead(file, kVidType) != 0) return false;
    if (vid.FindFirst(kHeadChunk) == RES_FOUND && vid.GetElementSize() >= SURFACE_HEAD_FULL) at = vid.Tell();
  }
  const int64_t patchEnd = at + SURFACE_HEAD_FAST_OFFSET + 4 + int64_t(FAST_LOAD_STAMP_BYTES);
  // Refuses a HEAD that was not found or is too short (at is still -1) and a patch that would run
  // past the end, before any byte is changed.
  if (at < 0 || patchEnd > int64_t(bytes.size())) return false;
  const uint32_t word = uint32_t(offset);
  // Low byte first, as ReadI32 expects: offset 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[size_t(at + SURFACE_HEAD_FAST_OFFSET + i)] = char(uint8_t(word >> (8 * i)));
  std::memcpy(&bytes[size_t(at + SURFACE_HEAD_FAST_OFFSET + 4)], stamp, FAST_LOAD_STAMP_BYTES);
  if (!plat::WriteFileAtomic(file.c_str(), bytes)) return false;
  if (haveTimes) SetFileTimes(file, &created, &accessed, &written);
  return true;
}

}  // namespace

// Decodes one 24-byte record in the order WriteFastLoadPair stores it; the caller must make sure
// that 24 bytes are there. The counts go back to unsigned, so 40000, read as -25536, comes out as
// 40000 again.
FAST_LOAD_FRAME ReadFastLoadFrame(const uint8_t* at) {
  FAST_LOAD_FRAME e;
  e.indexCount = uint16_t(ReadI16(at));
  e.sampleCount = uint16_t(ReadI16(at + 2));
  e.width = ReadI16(at + 4);
  e.height = ReadI16(at + 6);
  e.left = ReadI16(at + 8);
  e.top = ReadI16(at + 10);
  e.dataOffset = ReadI32(at + 12);
  std::memcpy(&e.heightMin, at + 16, 4);
  std::memcpy(&e.heightMax, at + 20, 4);
  return e;
}

// Walks backwards from frame0, the first frame's data offset, through the blocks in the reverse of
// their writing order. With frame0 2000, 10 frames and 5 grid points, the points start at 2000 - 4
// - 100 = 1896 and their frame starts at 1956, the palette at 872 and the link dots at 752. Use
// out only when the result is true, since a later block can fail after earlier ones were set.
bool LocateFastLoadBlocks(const FAST_LOAD_VIEW& data, int32_t frame0, int frames, bool paletted, bool linkDots,
                          FAST_LOAD_BLOCKS& out) {
  out = FAST_LOAD_BLOCKS();
  // The point count sits in the 4 bytes before frame0, and the writer's alignment makes frame0 a
  // multiple of 4.
  if (frames <= 0 || frame0 < 4 || frame0 % 4 != 0 || int64_t(frame0) > int64_t(data.size)) return false;
  const int32_t n = ReadI32(data.data + frame0 - 4);
  if (n < 0) return false;
  // Computed in 64 bits, so a huge count cannot wrap and is caught by the test for a negative
  // position. Without points the frame starts are absent too.
  const int64_t gridBytes = n ? int64_t(n) * 12 + int64_t(frames) * 4 : 0;
  int64_t at = int64_t(frame0) - 4 - gridBytes;
  if (at < 0) return false;
  if (n) {
    out.gridCount = n;
    out.gridPoints = data.data + at;
    out.gridFrameStart = data.data + at + int64_t(n) * 12;
  }
  if (paletted) {
    at -= 1024;
    if (at < 0) return false;
    out.palette = data.data + at;
  }
  if (linkDots) {
    at -= int64_t(frames) * 12;
    if (at < 0) return false;
    out.linkDots = data.data + at;
  }
  return true;
}

FAST_LOAD_PAIR::~FAST_LOAD_PAIR() { Release(); }

// Both files are mapped or neither: a missing file, a failed mapping or an entry file shorter than
// its stamp leaves the pair empty.
bool FAST_LOAD_PAIR::Map(const STRING& entryFile, const STRING& dataFile) {
  Release();
  if (!FileExists(entryFile) || !FileExists(dataFile)) return false;
  head_.data = static_cast<const uint8_t*>(FFileMapping(entryFile, &head_.size));
  data_.data = static_cast<const uint8_t*>(FFileMapping(dataFile, &data_.size));
  if (!head_.data || !data_.data || head_.size < FAST_LOAD_STAMP_BYTES) {
    Release();
    return false;
  }
  return true;
}

// Drops the entry file alone, while pointers into the data file stay valid. The view is reset, so
// releasing again does nothing.
void FAST_LOAD_PAIR::ReleaseHead() {
  if (head_.data) UnmapFile(head_.data);
  head_ = FAST_LOAD_VIEW();
}

void FAST_LOAD_PAIR::Release() {
  ReleaseHead();
  if (data_.data) UnmapFile(data_.data);
  data_ = FAST_LOAD_VIEW();
}

bool WriteFastLoadPair(const std::vector<VID*>& types, const STRING& entryFile, const STRING& dataFile) {
  PAIR_FILE entry(entryFile), data(dataFile);
  if (!entry.IsOpen() || !data.IsOpen()) {
    ReportFastLoad(ERR_CREATE, entry.IsOpen() ? dataFile.c_str() : entryFile.c_str(), 0);
    return false;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // The same time value opens the entry file and goes into every patched HEAD, which ties them to
  // this run.
  const FILETIME ft = plat::UnixNsToFileTime(now);
  uint8_t stamp[FAST_LOAD_STAMP_BYTES];
  std::memcpy(stamp, &ft.dwLowDateTime, 4);
  std::memcpy(stamp + 4, &ft.dwHighDateTime, 4);
  entry.Bytes(stamp, sizeof stamp);

  for (VID* base : types) {
    if (!base || !base->IsSurface()) continue;
    auto* v = dynamic_cast<VID_SURFACE*>(base);
    if (!v || v->HasImageFrames() || v->noCadr <= 0 || !v->Frames || !SmallestOfRing(v)) continue;
    // Done before anything of the type is written, so a type whose file cannot be patched leaves
    // no bytes in the pair. The offset is where its records will begin; the first type's lies just
    // behind the stamp.
    if (!PatchHead(v->FileName, int32_t(entry.Length()), stamp)) continue;
    if (ErrorLog) ErrorLog->Log("fast load file %s", v->FileName.c_str());

    // The previous type's pixels can end at any byte.
    data.Align4();
    if (v->IsFormat200()) {
      for (int f = 0; f < v->noCadr; ++f) {
        const VECTOR3 p = v->LinkDots ? v->LinkDots[f] : VECTOR3();
        data.Value(p.x);
        data.Value(p.y);
        data.Value(p.z);
      }
    }
    if (v->IsPaletted()) {
      if (v->BasePalette)
        data.Bytes(v->BasePalette, 1024);
      else
        data.Zeros(1024);
    }
    const VID* grid = GridSource(v);
    const int n = grid && grid->GridPoints ? grid->GridPointCount : 0;
    if (n > 0) {
      for (int i = 0; i < n; ++i) {
        data.Value(grid->GridPoints[i].x);
        data.Value(grid->GridPoints[i].y);
        data.Value(grid->GridPoints[i].z);
      }
      for (int f = 0; f < v->noCadr; ++f) data.Value(int32_t(grid->GridFrameStart ? grid->GridFrameStart[f] : 0));
    }
    // Written even when 0 and directly before the first frame, where the reader looks for it.
    data.Value(int32_t(n));

    for (int f = 0; f < v->noCadr; ++f) {
      CADR_DATA& frame = v->Frames[f];
      // Must come before the two heights are copied into the record.
      frame.CalcZRange(v);
      FAST_LOAD_FRAME e;
      // Set even if the mesh turns out to be missing, since the first record's offset is the
      // anchor for finding the blocks. The pixels follow the mesh directly: 6 indices and 4
      // samples put them 12 + 16 = 28 bytes further on.
      e.dataOffset = int32_t(data.Length());
      e.heightMin = frame.HeightMin;
      e.heightMax = frame.HeightMax;
      const int64_t meshBytes = int64_t(frame.IndexCount) * 2 + int64_t(frame.SampleCount) * 4;
      const uint8_t* mesh = v->FrameBytes(frame.DataOffset, meshBytes);
      if (mesh) {
        e.indexCount = frame.IndexCount;
        e.sampleCount = frame.SampleCount;
        data.Bytes(mesh, size_t(meshBytes));
      }
      if (frame.Height != 0) {
        // The size is recorded only once the pixels are written; otherwise the record keeps its
        // default size fields and the error is reported.
        if (mesh && WritePixels(*v, frame, data)) {
          e.width = frame.Width;
          e.height = frame.Height;
          e.left = frame.Left;
          e.top = frame.Top;
        } else {
          v->Error(ERR_LOAD, "frame data", f);
        }
      }
      entry.Value(e.indexCount);
      entry.Value(e.sampleCount);
      entry.Value(e.width);
      entry.Value(e.height);
      entry.Value(e.left);
      entry.Value(e.top);
      entry.Value(e.dataOffset);
      entry.Value(e.heightMin);
      entry.Value(e.heightMax);
    }
    // These 16 bytes close the type's part, so 10 frames take 10 * 24 + 16 = 256 bytes of the
    // entry file.
    for (float b : {v->GridMinX, v->GridMaxX, v->GridMinY, v->GridMaxY}) entry.Value(b);
  }
  // Both files are checked before either is renamed, so a failed write in one does not replace the
  // other.
  if (!entry.Ok() || !data.Ok() || !data.Commit()) {
    ReportFastLoad(ERR_SAVE, dataFile.c_str(), 0);
    return false;
  }
  if (!entry.Commit()) {
    // A new data file beside the old entry file would mislead the loader:
    // without a pair every type loads from its own file.
    RemoveFile(dataFile);
    ReportFastLoad(ERR_SAVE, entryFile.c_str(), 0);
    return false;
  }
  return true;
}
