// Ogg Vorbis decoding through vorbisfile, on a file the caller opened with
// plat::OpenFile: open a stream, read its channels, rate and length, read
// 16-bit signed little-endian PCM, seek back to the start, release.
#pragma once

#include <cstdint>
#include <cstdio>

namespace plat {

class VorbisFile {
 public:
  VorbisFile();
  ~VorbisFile();  // Clear()
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;

  // Opens the stream on an open file (as ov_open): 0 on success, when the
  // stream owns the file and Clear closes it; a negative vorbisfile code on
  // failure, when the file is still the caller's to close.
  int Open(FILE* file);
  bool IsOpen() const { return open_; }

  int Channels() const;
  long Rate() const;
  // Samples per channel of the whole stream; negative when it cannot be known.
  int64_t PcmTotal();

  // Decodes up to `bytes` bytes of 16-bit signed little-endian PCM (as
  // ov_read): the byte count, 0 at the end, a negative code on an error.
  long Read(char* buffer, int bytes, int* bitstream);
  // Seeks to a raw byte position of the stream (0: the start).
  int RawSeek(int64_t position);

  // Releases the stream and closes its file.
  void Clear();

  // For tests: while not 0, every Read gives this result instead of decoding,
  // as a damaged stream that keeps failing.
  static void SetReadFault(long result);

 private:
  struct State;
  State* state_;
  bool open_ = false;
};

}  // namespace plat
