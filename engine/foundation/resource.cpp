#include "engine/foundation/resource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/int_arith.h"
#include "platform/base/paths.h"

namespace {

int64_t RoundEven(int64_t n) { return (n + 1) & ~int64_t{1}; }

// Words of the chunk header in the current layout: flags, extra, count.
constexpr int kCurrentHeader = 12;
constexpr int kOlderHeader = 4;
// Type, size and the current layout's header: where a chunk's first element
// begins.
constexpr int kChunkHead = 8 + kCurrentHeader;
// The bytes read ahead at a time; longer reads go straight to the caller.
constexpr size_t kWindowBytes = 16 * 1024;

int32_t WordAt(const unsigned char* in) {
  return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                              static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24);
}

void PutWord(unsigned char* out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

RESOURCE::RESOURCE() = default;

RESOURCE::RESOURCE(int mode, const STRING& name, uint32_t type) {
  if (mode == RES_OPEN_UPDATE) {
    OpenUpdate(name, type);
  } else if (mode == RES_CREATE) {
    Create(name, type);
  } else {
    OpenRead(name, type);
  }
}

RESOURCE::~RESOURCE() { Close(); }

void RESOURCE::Error(unsigned kind, const char* text, int number) {
  if (!ErrorLog) return;
  char type[5];
  for (int i = 0; i < 4; ++i) type[i] = static_cast<char>(type_ >> (8 * i));
  type[4] = 0;
  ErrorLog->Error("RES '%s' '%.4s'", kind, text, number, name_.c_str(), type);
}

// ---- Opening and closing ---------------------------------------------------

void RESOURCE::ResetFields() {
  file_ = nullptr;
  written_ = false;
  wrote_ = false;
  writeFailed_ = false;
  end_ = 0;
  name_ = "Not opened";
  pending_ = Pending();
  hasElement_ = false;
  walkStopped_ = false;
  fileLength_ = 0;
  lengthDirty_ = false;
  cursorValid_ = false;
  windowLength_ = 0;
  holding_ = false;
  held_.clear();
  newChunk_ = false;
  headerStale_ = false;
  appendReady_ = false;
  seekPending_ = false;
  filePosition_ = -1;
}

// Resource files are files of the data tree ("objects.res", sounds, the
// files data and scripts name): what is opened, after every link, must be a
// regular file inside the tree, so that neither a link leading outside nor a
// device or a FIFO is ever read.
int RESOURCE::OpenRead(const STRING& name, uint32_t type) {
  Close();
  FILE* f = name.IsEmpty() ? nullptr : plat::OpenDataFile(name.c_str());
  if (!f) {
    Error(ERR_OPEN, name);
    return 1;
  }
  name_ = name;
  return Attach(f, type);
}

int RESOURCE::OpenUserFile(const STRING& name, uint32_t type) {
  Close();
  FILE* f = name.IsEmpty() ? nullptr : plat::OpenUserFile(name.c_str());
  if (!f) {
    Error(ERR_OPEN, name);
    return 1;
  }
  name_ = name;
  return Attach(f, type);
}

int RESOURCE::OpenUpdate(const STRING& name, uint32_t type) {
  Close();
  FILE* f = FOpen(name, "rb+");
  name_ = name;
  if (f) return Attach(f, type);
  return Create(name, type);
}

// A file a map or a script names is created through the file gate in the data
// tree: a link at the name or on the way that leads outside, a FIFO or a
// device is refused before anything is created or emptied.
int RESOURCE::Create(const STRING& name, uint32_t type) {
  Close();
  return CreateOn(name.IsEmpty() ? nullptr : plat::CreateDataFile(name.c_str()), name, type);
}

int RESOURCE::CreateUserFile(const STRING& name, uint32_t type) {
  Close();
  return CreateOn(name.IsEmpty() ? nullptr : plat::CreateUserFile(name.c_str()), name, type);
}

int RESOURCE::CreateOn(FILE* f, const STRING& name, uint32_t type) {
  Close();
  if (!f) {
    Error(ERR_CREATE, name);
    return 1;
  }
  ResetFields();
  file_ = f;
  name_ = name;
  signature_ = RES_SIGNATURE;
  start_ = 0;
  end_ = 12;
  type_ = 0;
  chunkPosition_ = 0;
  chunkSize_ = 0;
  fileLength_ = 0;
  lengthDirty_ = true;
  lastOperation_ = 2;
  if (!WriteWord(static_cast<int32_t>(RES_SIGNATURE)) || !WriteWord(4) || !WriteWord(static_cast<int32_t>(type))) {
    Error(ERR_CREATE, name);
    std::fclose(file_);
    ResetFields();
    return 1;
  }
  FindFirst(RES_ANY);
  return 0;
}

int RESOURCE::Attach(FILE* file, uint32_t type) {
  if (file_) Close();
  if (!file) {
    Error(ERR_OPEN, "file is NULL");
    return RES_ATTACH_NULL;
  }
  const STRING name = name_;
  ResetFields();
  name_ = name;
  file_ = file;
  lastOperation_ = 2;
  chunkSize_ = chunkPosition_ = elementPosition_ = elementSize_ = count_ = extra_ = 0;
  flags_ = 0;
  lengthDirty_ = true;
  long at = std::ftell(file);
  start_ = at < 0 || at > INT32_MAX - 16 ? 0 : static_cast<int32_t>(at);
  if (at != start_) std::fseek(file, start_, SEEK_SET);

  int32_t signature = 0, length = 0, fileType = 0;
  if (!ReadWord(signature)) {
    Error(ERR_LOAD, "empty file");
    Close();
    return RES_ATTACH_EMPTY;
  }
  if (static_cast<uint32_t>(signature) != RES_SIGNATURE && static_cast<uint32_t>(signature) != RIFF_SIGNATURE) {
    Error(ERR_INVALID, "resource signature");
    Close();
    return RES_ATTACH_SIGNATURE;
  }
  // A header cut short is no resource either.
  if (!ReadWord(length) || !ReadWord(fileType)) {
    Error(ERR_LOAD, "empty file");
    Close();
    return RES_ATTACH_EMPTY;
  }
  signature_ = static_cast<uint32_t>(signature);
  end_ = ClampToInt32(int64_t{start_} + 8 + length);
  int64_t real = FileLength();
  if (real < end_) Error(ERR_GENERAL, "Invalid filelength", ClampToInt32(real - end_));
  if (static_cast<uint32_t>(fileType) != type && type != RES_ANY) {
    type_ = static_cast<uint32_t>(fileType);
    Error(ERR_INVALID, "resource type");
    Close();
    return RES_ATTACH_TYPE;
  }
  type_ = 0;
  FindFirst(RES_ANY);
  return RES_ATTACH_OK;
}

int RESOURCE::Close() {
  int result = 0;
  if (file_) {
    DropUnfinishedElement();
    Settle();
    if (written_) {
      SeekTo(start_ + 4);
      WriteWord(end_ - start_ - 8);
    }
    // Written bytes may wait in the buffer until now: only the flush and the
    // close tell whether they all reached the file.
    bool failed = writeFailed_;
    if (wrote_ && (std::fflush(file_) != 0 || std::ferror(file_))) failed = true;
    if (std::fclose(file_) != 0 && wrote_) failed = true;
    file_ = nullptr;
    if (failed) {
      Error(ERR_SAVE, "not written whole");
      result = 1;
    }
  }
  ResetFields();
  return result;
}

// ---- Bytes -----------------------------------------------------------------

int64_t RESOURCE::FileLength() {
  if (lengthDirty_ && file_) {
    std::fflush(file_);
    struct stat st;
    fileLength_ = fstat(fileno(file_), &st) == 0 ? st.st_size : 0;
    lengthDirty_ = false;
  }
  return fileLength_;
}

bool RESOURCE::ReadWord(int32_t& value) {
  unsigned char b[4];
  if (ReadBytes(b, 4) != 4) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

void RESOURCE::Sync() {
  if (!cursorValid_) return;
  std::fseek(file_, static_cast<long>(cursor_), SEEK_SET);
  cursorValid_ = false;
  lastOperation_ = 2;
}

bool RESOURCE::FillWindow() {
  if (window_.size() < kWindowBytes) window_.resize(kWindowBytes);
  windowStart_ = cursor_;
  windowLength_ = 0;
  if (std::fseek(file_, static_cast<long>(cursor_), SEEK_SET) != 0) return false;
  windowLength_ = std::fread(window_.data(), 1, kWindowBytes, file_);
  return windowLength_ > 0;
}

size_t RESOURCE::ReadBytes(void* buffer, size_t length) {
  if (!cursorValid_) {
    const long at = std::ftell(file_);
    cursor_ = at < 0 ? 0 : at;
    cursorValid_ = true;
  }
  lastOperation_ = 1;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t moved = 0;
  while (moved < length) {
    if (cursor_ >= windowStart_ && cursor_ < windowStart_ + static_cast<int64_t>(windowLength_)) {
      const size_t offset = static_cast<size_t>(cursor_ - windowStart_);
      const size_t n = std::min(length - moved, windowLength_ - offset);
      std::memcpy(out + moved, window_.data() + offset, n);
      moved += n;
      cursor_ += static_cast<int64_t>(n);
      continue;
    }
    const size_t rest = length - moved;
    if (rest >= kWindowBytes) {
      windowLength_ = 0;
      if (std::fseek(file_, static_cast<long>(cursor_), SEEK_SET) != 0) break;
      const size_t n = std::fread(out + moved, 1, rest, file_);
      moved += n;
      cursor_ += static_cast<int64_t>(n);
      break;
    }
    if (!FillWindow()) break;
  }
  return moved;
}

bool RESOURCE::RawWrite(const void* data, size_t length) {
  Sync();
  windowLength_ = 0;
  lengthDirty_ = true;
  wrote_ = true;
  const bool ok = std::fwrite(data, 1, length, file_) == length;
  if (!ok) writeFailed_ = true;
  return ok;
}

bool RESOURCE::WriteWord(int32_t value) {
  unsigned char b[4];
  PutWord(b, value);
  return RawWrite(b, 4);
}

// Type, size, flags, extra and count of the current chunk, at the file's position.
bool RESOURCE::WriteChunkHeader() {
  unsigned char b[kChunkHead];
  PutWord(b, static_cast<int32_t>(type_));
  PutWord(b + 4, chunkSize_);
  PutWord(b + 8, static_cast<int32_t>(flags_));
  PutWord(b + 12, extra_);
  PutWord(b + 16, count_);
  return RawWrite(b, sizeof b);
}

// A position before the start of the file is refused, as fseek refuses it:
// the file stays where it was.
void RESOURCE::SeekTo(int64_t offset) {
  lastOperation_ = 2;
  if (offset < 0) return;
  cursor_ = offset;
  cursorValid_ = true;
}

void RESOURCE::Settle() {
  appendReady_ = false;
  if (headerStale_) {
    headerStale_ = false;
    bool ok = true;
    if (chunkSize_ & 1) {
      SeekTo(int64_t{chunkPosition_} + 8 + chunkSize_);
      const unsigned char pad = 0;
      ok = RawWrite(&pad, 1);
    }
    SeekTo(chunkPosition_);
    ok = WriteChunkHeader() && ok;
    if (!ok) Error(ERR_SAVE, "EndElement");
  }
  if (holding_) {
    // The element goes on being written in the file itself.
    holding_ = false;
    SeekTo(int64_t{elementPosition_} + 4);
    if (!held_.empty()) RawWrite(held_.data(), held_.size());
    held_.clear();
    lastOperation_ = 0;
  } else if (seekPending_) {
    SeekTo(restPosition_);
  }
  seekPending_ = false;
  filePosition_ = -1;
}

int RESOURCE::Read(void* buffer, int length) {
  if (!file_ || length <= 0) return length;
  // Most reads are a few bytes inside the window.
  if (cursorValid_ && !holding_ && !headerStale_ && !seekPending_ && cursor_ >= windowStart_ &&
      cursor_ + length <= windowStart_ + static_cast<int64_t>(windowLength_)) {
    std::memcpy(buffer, window_.data() + (cursor_ - windowStart_), static_cast<size_t>(length));
    cursor_ += length;
    appendReady_ = false;
    lastOperation_ = 1;
    return 0;
  }
  Settle();
  return length - static_cast<int>(ReadBytes(buffer, static_cast<size_t>(length)));
}

int RESOURCE::Write(const void* buffer, int length) {
  if (!file_ || length <= 0) return length;
  if (holding_) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    held_.insert(held_.end(), bytes, bytes + length);
    return 0;
  }
  Settle();
  Sync();
  if (lastOperation_ == 1) std::fseek(file_, 0, SEEK_CUR);
  lastOperation_ = 0;
  windowLength_ = 0;
  lengthDirty_ = true;
  wrote_ = true;
  size_t n = std::fwrite(buffer, 1, static_cast<size_t>(length), file_);
  if (n != static_cast<size_t>(length)) writeFailed_ = true;
  return length - static_cast<int>(n);
}

int64_t RESOURCE::Remaining() {
  if (!file_) return 0;
  Settle();
  const int64_t length = FileLength();
  return std::max<int64_t>(0, length - Tell());
}

void RESOURCE::Seek(int offset) {
  if (!file_) return;
  Settle();
  SeekTo(offset);
}

void RESOURCE::Skip(int n) {
  if (!file_) return;
  Settle();
  if (cursorValid_) {
    SeekTo(cursor_ + n);
  } else {
    std::fseek(file_, n, SEEK_CUR);
    lastOperation_ = 2;
  }
}

int RESOURCE::Tell() {
  if (!file_) return 0;
  if (holding_) return ClampToInt32(int64_t{elementPosition_} + 4 + static_cast<int64_t>(held_.size()));
  Settle();
  return ClampToInt32(cursorValid_ ? cursor_ : std::ftell(file_));
}

// A filter moves the bytes between the buffer and the file itself.
int RESOURCE::ReadFiltered(void* buffer, int length, RES_FILTER* filter) {
  if (!filter) return Read(buffer, length);
  if (!file_ || length <= 0) return length;
  Settle();
  Sync();
  if (lastOperation_ == 0) std::fseek(file_, 0, SEEK_CUR);
  lastOperation_ = 1;
  return length - filter->Read(buffer, length, file_);
}

int RESOURCE::WriteFiltered(const void* buffer, int length, RES_FILTER* filter) {
  if (!filter) return Write(buffer, length);
  if (!file_ || length <= 0) return length;
  Settle();
  Sync();
  if (lastOperation_ == 1) std::fseek(file_, 0, SEEK_CUR);
  lastOperation_ = 0;
  windowLength_ = 0;
  lengthDirty_ = true;
  wrote_ = true;
  extra_ += length - filter->Write(buffer, length, file_);
  return 0;
}

int RESOURCE::WriteWholeFile(const STRING& fileName) {
  FILE* f = FOpen(fileName, "rb");
  if (!f) return -1;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size > INT32_MAX) {
    std::fclose(f);
    return -2;
  }
  size_t length = static_cast<size_t>(st.st_size);
  void* buffer = std::malloc(length ? length : 1);
  if (!buffer) {
    std::fclose(f);
    return -2;
  }
  size_t n = std::fread(buffer, 1, length, f);
  std::fclose(f);
  int result = Write(buffer, static_cast<int>(n)) + static_cast<int>(length - n);
  std::free(buffer);
  return result;
}

// ---- Chunks and elements ---------------------------------------------------

int RESOURCE::FindFirst(uint32_t type) {
  if (!file_) return RES_NOT_OPEN;
  Settle();
  chunkPosition_ = start_ + 4;
  chunkSize_ = 0;
  hasElement_ = false;
  walkStopped_ = false;
  return FindNext(type);
}

// Leaves the current chunk as it was and puts the file where a failed lookup
// leaves it: after the last visited chunk's header and first element size.
void RESOURCE::StepBack() {
  SeekTo(int64_t{chunkPosition_} + (signature_ == RIFF_SIGNATURE ? 8 : 24));
}

int RESOURCE::FindNext(uint32_t type) {
  if (!file_) return RES_NOT_OPEN;
  Settle();
  const bool riff = signature_ == RIFF_SIGNATURE;
  for (;;) {
    int64_t step = RoundEven(chunkSize_) + 8;
    int64_t position = int64_t{chunkPosition_} + step;
    if (position >= end_) {
      StepBack();
      return RES_NOT_FOUND;
    }
    SeekTo(position);
    int32_t chunkType = 0, size = 0, first = 0, extra = 0, count = 0, elementSize = 0;
    uint32_t flags = 0;
    int header = 0;
    bool hasElement = riff;
    const char* problem = "chunk size";
    int number = 0;
    bool ok = ReadWord(chunkType) && ReadWord(size) && size >= 0 && position + 8 + size <= FileLength();
    number = size;
    const int64_t chunkEnd = position + 8 + int64_t{size};
    if (ok && !riff) {
      ok = size >= kOlderHeader && ReadWord(first);
      if (ok && (static_cast<uint32_t>(first) & RES_CURRENT_LAYOUT)) {
        flags = static_cast<uint32_t>(first);
        header = kCurrentHeader;
        ok = size >= kCurrentHeader && ReadWord(extra) && ReadWord(count);
      } else {
        count = first;
        header = kOlderHeader;
      }
      // The first element, when the chunk has room for one, must fit it.
      if (ok && position + 8 + header + 4 <= chunkEnd) {
        hasElement = true;
        ok = ReadWord(elementSize) && elementSize >= 0 && position + 8 + header + 4 + elementSize <= chunkEnd;
        if (!ok) {
          problem = "element size";
          number = elementSize;
        }
      }
    }
    if (!ok) {
      // The chunk does not fit the file: the walk ends here, as at the end,
      // and the last good chunk stays current.
      Error(ERR_INVALID, problem, number);
      walkStopped_ = true;
      StepBack();
      return RES_NOT_FOUND;
    }
    chunkPosition_ = static_cast<int32_t>(position);
    chunkSize_ = size;
    type_ = static_cast<uint32_t>(chunkType);
    hasElement_ = hasElement;
    if (riff) {
      // The payload counts as the chunk's one element.
      flags_ = 0;
      count_ = 1;
      extra_ = 0;
      elementPosition_ = static_cast<int32_t>(position + 4);
      elementSize_ = size;
    } else {
      flags_ = flags;
      extra_ = extra;
      count_ = count;
      // Without an element the position lies at the chunk's end, so that the
      // next NextElement moves on.
      elementPosition_ = static_cast<int32_t>(hasElement ? position + 8 + header : chunkEnd - 4);
      elementSize_ = hasElement ? elementSize : 0;
    }
    if (type_ == type || type == RES_ANY) return RES_FOUND;
  }
}

int RESOURCE::WalkToEnd(uint32_t type) {
  if (FindFirst(type) != RES_FOUND) return 1;
  while (FindNext(type) == RES_FOUND) {
  }
  return 0;
}

int RESOURCE::NextElement(uint32_t type) {
  if (!file_) return -1;
  Settle();
  const int64_t chunkEnd = int64_t{chunkPosition_} + chunkSize_ + 8;
  const int64_t next = int64_t{elementPosition_} + elementSize_ + 4;
  if (chunkPosition_ < start_ + 12 || elementPosition_ < chunkPosition_ + 8 || next >= chunkEnd)
    return FindNext(type);
  elementPosition_ = static_cast<int32_t>(next);
  SeekTo(next);
  int32_t size = 0;
  if (!ReadWord(size) || size < 0 || next + 4 + size > chunkEnd) {
    Error(ERR_INVALID, "element size", size);
    walkStopped_ = true;
    hasElement_ = false;
    elementPosition_ = static_cast<int32_t>(chunkEnd - 4);
    elementSize_ = 0;
    return RES_NOT_FOUND;
  }
  elementSize_ = size;
  hasElement_ = true;
  return RES_FOUND;
}

int RESOURCE::ElementBytesLeft() { return elementPosition_ + elementSize_ + 4 - Tell(); }

int RESOURCE::CountElements(uint32_t type) {
  if (!file_ || signature_ != RES_SIGNATURE) return 0;
  if (FindFirst(type) != RES_FOUND) return 0;
  int64_t sum = 0;
  do {
    // A count word cannot claim more elements than the chunk has room for:
    // each element takes at least its size word.
    const int header = (flags_ & RES_CURRENT_LAYOUT) ? kCurrentHeader : kOlderHeader;
    const int32_t room = std::max(chunkSize_ - header, 0) / 4;
    sum += std::clamp(count_, 0, room);
  } while (FindNext(type) == RES_FOUND);
  return ClampToInt32(sum);
}

// ---- Writing elements ------------------------------------------------------

bool RESOURCE::WalkToLastChunk() {
  walkStopped_ = false;
  while (FindNext(RES_ANY) == RES_FOUND) {
  }
  return !walkStopped_;
}

int RESOURCE::BeginElement(uint32_t type) {
  if (!file_) return -1;
  if (signature_ != RES_SIGNATURE) {
    Error(ERR_INVALID, "element in a RIFF file");
    return -1;
  }
  DropUnfinishedElement();
  const bool appendReady = appendReady_;
  int64_t lastEnd = 0, fileLength = 0;
  if (appendReady) {
    // The element before was the last thing written: its chunk ends the file.
    lastEnd = fileLength = int64_t{chunkPosition_} + 8 + RoundEven(chunkSize_);
  } else {
    Settle();
    if (!WalkToLastChunk()) {
      Error(ERR_SAVE, "chunks do not fit the file, nothing appended");
      return -1;
    }
    // Appending where bytes lie that no chunk accounts for (a chunk hidden
    // behind a short recorded length, or data of another owner) would write
    // over them.
    const bool haveChunk = chunkPosition_ >= start_ + 12;
    lastEnd = haveChunk ? int64_t{chunkPosition_} + 8 + RoundEven(chunkSize_) : int64_t{start_} + 12;
    if (FileLength() > lastEnd) {
      Error(ERR_SAVE, "data after the last chunk, nothing appended", ClampToInt32(FileLength() - lastEnd));
      return -1;
    }
    fileLength = FileLength();
  }
  if (lastEnd > INT32_MAX - (1 << 20)) {
    Error(ERR_SAVE, "file too large", ClampToInt32(lastEnd));
    return -1;
  }

  pending_.open = true;
  pending_.appendReady = appendReady;
  pending_.fileLength = fileLength;
  pending_.chunkSize = chunkSize_;
  pending_.chunkPosition = chunkPosition_;
  pending_.count = count_;
  pending_.elementPosition = elementPosition_;
  pending_.elementSize = elementSize_;
  pending_.extra = extra_;
  pending_.flags = flags_;
  pending_.type = type_;

  // A last chunk of the older layout cannot take elements: its header is
  // shorter than the one EndElement writes. Such a chunk gets a new one after it.
  const bool haveChunk = chunkPosition_ >= start_ + 12;
  newChunk_ = !haveChunk || type_ != type || !(flags_ & RES_CURRENT_LAYOUT);
  if (newChunk_) {
    // The chunk before is finished: its header goes to the file now.
    if (appendReady) Settle();
    chunkPosition_ = static_cast<int32_t>(lastEnd);
    type_ = type;
    count_ = 0;
    flags_ = 0;
    chunkSize_ = kCurrentHeader;
  }
  elementPosition_ = chunkPosition_ + chunkSize_ + 8;
  elementSize_ = 0;
  extra_ = 0;
  hasElement_ = false;
  appendReady_ = false;
  holding_ = true;
  held_.clear();
  return 0;
}

int RESOURCE::EndElement() { return FinishElement(held_.data(), held_.size()); }

int RESOURCE::FinishElement(const unsigned char* heldBytes, size_t heldSize) {
  if (!file_ || !pending_.open) {
    if (file_) Error(ERR_SAVE, "EndElement without BeginElement");
    return -1;
  }
  const bool held = holding_;
  const int64_t size = held ? static_cast<int64_t>(heldSize) : int64_t{Tell()} - elementPosition_ - 4;
  if (size < 0 || size > INT32_MAX - 64 - chunkSize_) {
    Error(ERR_SAVE, "element size", ClampToInt32(size));
    DropUnfinishedElement();
    return -1;
  }
  pending_.open = false;
  written_ = true;
  flags_ |= RES_CURRENT_LAYOUT;
  count_ += 1;
  elementSize_ = static_cast<int32_t>(size);
  chunkSize_ += elementSize_ + 4;
  // The recorded length covers the pad byte of an odd-sized last chunk, so
  // that it always reaches the end of the file's last chunk.
  end_ = static_cast<int32_t>(chunkPosition_ + 8 + RoundEven(chunkSize_));
  bool ok = true;
  if (held) {
    // Header (of a new chunk), size and bytes in one run at the end of the
    // file; the header's final count and size and the pad byte follow when
    // the writer turns to anything else.
    holding_ = false;
    const int64_t at = newChunk_ ? int64_t{chunkPosition_} : int64_t{elementPosition_};
    if (filePosition_ != at || cursorValid_) SeekTo(at);
    if (newChunk_) ok = WriteChunkHeader();
    ok = WriteWord(elementSize_) && ok;
    if (size > 0) ok = RawWrite(heldBytes, heldSize) && ok;
    held_.clear();
    filePosition_ = ok ? int64_t{elementPosition_} + 4 + size : -1;
    elementPosition_ += elementSize_ + 4;
    headerStale_ = true;
    seekPending_ = true;
    restPosition_ = int64_t{chunkPosition_} + kChunkHead;
    appendReady_ = ok;
    lastOperation_ = 0;
  } else {
    SeekTo(elementPosition_);
    ok = WriteWord(elementSize_) && ok;
    if (chunkSize_ & 1) {
      SeekTo(int64_t{chunkPosition_} + 8 + chunkSize_);
      const unsigned char pad = 0;
      ok = RawWrite(&pad, 1) && ok;
    }
    elementPosition_ += elementSize_ + 4;
    SeekTo(chunkPosition_);
    ok = WriteChunkHeader() && ok;
    lastOperation_ = 0;
  }
  if (!ok) {
    Error(ERR_SAVE, "EndElement");
    return -1;
  }
  return 0;
}

// The sizes must fill the bytes exactly, element by element.
bool RESOURCE::CheckElementSizes(const unsigned char* bytes, int length, int count, int32_t& last) {
  int64_t at = 0;
  last = 0;
  for (int i = 0; i < count; ++i) {
    last = length - at >= 4 ? WordAt(bytes + at) : -1;
    if (last < 0 || last > length - at - 4) {
      Error(ERR_SAVE, "elements do not fill their bytes", i);
      return false;
    }
    at += 4 + last;
  }
  if (at != length) {
    Error(ERR_SAVE, "elements do not fill their bytes", count);
    return false;
  }
  return true;
}

int RESOURCE::AppendElements(uint32_t type, const void* elements, int length, int count) {
  if (!file_) return -1;
  const auto* bytes = static_cast<const unsigned char*>(elements);
  int32_t last = 0;
  if (!CheckElementSizes(bytes, length, count, last)) return -1;
  return AppendCheckedElements(type, bytes, length, count, last);
}

int64_t RESOURCE::AppendPosition(uint32_t type) {
  // Begun and taken back: the place is the one BeginElement finds, and the
  // file's chunks end it (BeginElement refuses otherwise), so the append that
  // follows goes on from the last chunk without walking the file again, which
  // by then holds the caller's bytes past it.
  if (!file_ || BeginElement(type) != 0) return -1;
  const int64_t at = elementPosition_;
  DropUnfinishedElement(false);
  if (chunkPosition_ < start_ + 12) return -1;
  appendReady_ = true;
  Descriptor();  // sends what is buffered to the file
  return at;
}

int RESOURCE::Descriptor() {
  if (!file_) return -1;
  Sync();
  if (std::fflush(file_) != 0) writeFailed_ = true;
  return fileno(file_);
}

int64_t RESOURCE::FirstElementAfter(int64_t end) { return RoundEven(end) + kChunkHead; }

int RESOURCE::AppendWrittenElements(uint32_t type, int64_t at, const void* elements, int length, int count) {
  if (!file_) return -1;
  const auto* bytes = static_cast<const unsigned char*>(elements);
  int32_t last = 0;
  if (!CheckElementSizes(bytes, length, count, last)) return -1;
  return AppendWrittenChecked(type, at, bytes, length, count, last);
}

int RESOURCE::AppendWrittenElements(uint32_t type, int64_t at, const ELEMENT_RUN& run) {
  if (!file_) return -1;
  return AppendWrittenChecked(type, at, run.Data(), run.Size(), run.Count(), run.LastSize());
}

int RESOURCE::AppendWrittenChecked(uint32_t type, int64_t at, const unsigned char* bytes, int length, int count,
                                   int32_t last) {
  const int placed = PlaceWrittenRun(type, at, length, count, last);
  return placed == 1 ? AppendCheckedElements(type, bytes, length, count, last) : placed;
}

int RESOURCE::AppendWrittenRun(uint32_t type, int64_t at, int length, int count, int32_t lastSize) {
  if (!file_) return -1;
  return PlaceWrittenRun(type, at, length, count, lastSize);
}

int RESOURCE::PlaceWrittenRun(uint32_t type, int64_t at, int length, int count, int32_t last) {
  // Without AppendPosition just before, nothing of the caller's can lie past
  // the chunks (BeginElement would refuse it): the usual way.
  if (count == 0 || !appendReady_) return 1;
  const int64_t chunksEnd = int64_t{chunkPosition_} + 8 + RoundEven(chunkSize_);
  if (BeginElement(type) != 0) return -1;
  if (elementPosition_ != at || int64_t{length} > INT32_MAX - 64 - chunkSize_) {
    // Not where they belong: what the caller wrote past the chunks goes, and
    // the bytes are to be written the usual way.
    DropUnfinishedElement(false);
    Sync();
    if (std::fflush(file_) != 0 || ftruncate(fileno(file_), static_cast<off_t>(chunksEnd)) != 0) {
      Error(ERR_SAVE, "ftruncate");
      return -1;
    }
    lengthDirty_ = true;
    windowLength_ = 0;
    return 1;
  }
  // The bytes are in place: the chunk only counts them, and a new chunk's
  // header is written before them.
  holding_ = false;
  held_.clear();
  pending_.open = false;
  lengthDirty_ = true;
  windowLength_ = 0;
  bool ok = true;
  if (newChunk_) {
    SeekTo(chunkPosition_);
    ok = WriteChunkHeader();
  }
  return CountAppendedRun(count, length, last, ok, false);
}

// The chunk's fields after a run of elements appended at its end, as
// EndElement leaves them after each; the file stands at the run's end when
// `atEnd` (and the writing went well).
int RESOURCE::CountAppendedRun(int count, int64_t length, int32_t last, bool ok, bool atEnd) {
  written_ = true;
  flags_ |= RES_CURRENT_LAYOUT;
  count_ += count;
  chunkSize_ += static_cast<int32_t>(length);
  elementSize_ = last;
  end_ = static_cast<int32_t>(chunkPosition_ + 8 + RoundEven(chunkSize_));
  elementPosition_ += static_cast<int32_t>(length);
  filePosition_ = ok && atEnd ? int64_t{elementPosition_} : -1;
  headerStale_ = true;
  seekPending_ = true;
  restPosition_ = int64_t{chunkPosition_} + kChunkHead;
  appendReady_ = ok;
  lastOperation_ = 0;
  if (!ok) {
    Error(ERR_SAVE, "AppendElements");
    return -1;
  }
  return 0;
}

int RESOURCE::AppendElements(uint32_t type, const ELEMENT_RUN& run) {
  if (!file_) return -1;
  return AppendCheckedElements(type, run.Data(), run.Size(), run.Count(), run.LastSize());
}

int RESOURCE::AppendCheckedElements(uint32_t type, const unsigned char* bytes, int length, int count,
                                    int32_t last) {
  // Element by element the ordinary way until the chunk of the type ends the
  // file, ready for more (after the first, as a rule); the rest in one run.
  int from = 0;
  while (count > 0 && !(appendReady_ && !pending_.open && type_ == type && (flags_ & RES_CURRENT_LAYOUT))) {
    const int32_t size = WordAt(bytes + from);
    // The element begun is held, and its bytes are taken from the run.
    if (BeginElement(type) != 0 || FinishElement(bytes + from + 4, size_t(size)) != 0) return -1;
    from += 4 + size;
    --count;
  }
  if (count == 0) return 0;
  const int64_t rest = int64_t{length} - from;
  if (rest > INT32_MAX - 64 - chunkSize_) {
    Error(ERR_SAVE, "elements too large for the file", count);
    return -1;
  }
  if (filePosition_ != elementPosition_ || cursorValid_) SeekTo(elementPosition_);
  const bool ok = RawWrite(bytes + from, size_t(rest));
  return CountAppendedRun(count, rest, last, ok, true);
}

// An element begun and never ended is taken out again: the chunk fields are
// restored and the file is cut back to its length before the element (an
// element still held in memory never reached it).
void RESOURCE::DropUnfinishedElement(bool report) {
  if (!pending_.open) return;
  if (report) Error(ERR_SAVE, "element not ended, dropped");
  if (holding_) {
    holding_ = false;
    held_.clear();
    appendReady_ = pending_.appendReady;
  } else {
    Sync();
    std::fflush(file_);
    if (ftruncate(fileno(file_), static_cast<off_t>(pending_.fileLength)) != 0) Error(ERR_SAVE, "ftruncate");
    windowLength_ = 0;
    fileLength_ = pending_.fileLength;
    lengthDirty_ = false;
  }
  chunkSize_ = pending_.chunkSize;
  chunkPosition_ = pending_.chunkPosition;
  count_ = pending_.count;
  elementPosition_ = pending_.elementPosition;
  elementSize_ = pending_.elementSize;
  extra_ = pending_.extra;
  flags_ = pending_.flags;
  type_ = pending_.type;
  hasElement_ = false;
  pending_ = Pending();
  seekPending_ = true;
  restPosition_ = chunkPosition_;
  lastOperation_ = 2;
}

// ---- Loading ---------------------------------------------------------------

int RESOURCE::SubLoad(void** data) {
  if (!file_) {
    Error(ERR_LOAD, "file not opened");
    return 0;
  }
  if (!hasElement_ || elementSize_ <= 0 || !data) {
    Error(ERR_SECTION, "SubLoad");
    return 0;
  }
  void* buffer = std::malloc(static_cast<size_t>(elementSize_));
  if (!buffer) {
    Error(ERR_MEMORY, "Subload data", elementSize_);
    return 0;
  }
  *data = buffer;
  if (Read(buffer, elementSize_) != 0) {
    Error(ERR_LOAD, "Subload");
    std::free(buffer);
    *data = nullptr;
    return 0;
  }
  return elementSize_;
}

int RESOURCE::ResLoad(uint32_t type, void** data, int elementSize, int capacity) {
  if (!file_) {
    Error(ERR_LOAD, "file not opened");
    return 0;
  }
  if (!data || elementSize <= 0) {
    Error(ERR_INVALID, "ResLoad", elementSize);
    return 0;
  }
  int n = CountElements(type);
  if (n <= 0) {
    Error(ERR_SECTION, "Load", static_cast<int>(type));
    return 0;
  }
  const bool inPlace = *data != nullptr;
  if (inPlace) {
    Error(ERR_LOAD, "Already loaded");
    if (capacity < n) {
      Error(ERR_INVALID, "ResLoad array too small", n);
      return 0;
    }
  }
  // Every element takes at least its size field in the file.
  if (int64_t{n} * 4 > FileLength()) {
    Error(ERR_INVALID, "element count", n);
    return 0;
  }
  const int64_t bytes = int64_t{n} * elementSize;
  if (bytes > INT32_MAX) {
    Error(ERR_MEMORY, "ResLoad", n);
    return 0;
  }
  auto* array = inPlace ? static_cast<unsigned char*>(*data)
                        : static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n), static_cast<size_t>(elementSize)));
  if (!array) {
    char t[5] = {static_cast<char>(type), static_cast<char>(type >> 8), static_cast<char>(type >> 16),
                 static_cast<char>(type >> 24), 0};
    FatalStop("ResLoad::type=%.4s no_sub=%i Not enough Memory", t, n);
  }
  int i = 0;
  for (int r = FindFirst(type); r == RES_FOUND && i < n; r = NextElement(type)) {
    if (!hasElement_) continue;
    unsigned char* slot = array + int64_t{i} * elementSize;
    int take = std::min(elementSize, elementSize_);
    if (inPlace && take < elementSize) std::memset(slot + take, 0, size_t(elementSize - take));
    if (take > 0 && Read(slot, take) != 0) break;
    ++i;
  }
  if (i < n) {
    Error(ERR_LOAD, "fewer elements than counted", i);
    if (!inPlace) std::free(array);
    return 0;
  }
  *data = array;
  return n;
}

int RESOURCE::CopyChunks(RESOURCE& source, uint32_t type) {
  if (!file_ || !source.file_ || &source == this) return 1;
  if (source.FindFirst(type) != RES_FOUND) return 0;
  for (int r = RES_FOUND; r == RES_FOUND; r = source.NextElement(type)) {
    if (!source.hasElement_) continue;
    const int size = source.elementSize_;
    void* buffer = std::malloc(static_cast<size_t>(std::max(size, 1)));
    if (!buffer) return 1;
    bool ok = source.Read(buffer, size) == 0 && BeginElement(type) == 0;
    ok = ok && Write(buffer, size) == 0 && EndElement() == 0;
    std::free(buffer);
    if (!ok) {
      DropUnfinishedElement();
      return 1;
    }
  }
  return 0;
}
