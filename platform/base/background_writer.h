// Writes pieces of a file at their places on a thread of its own while the
// caller goes on making the next ones, and asks the system to start sending
// each piece to the disk at once: a long save spends its disk time while the
// caller is still gathering, instead of all of it in the final sync.
//   BackgroundWriter writer(fd);
//   writer.Write(at, bytes, length);   // bytes stay unmoved until Drain
//   ...
//   bool ok = writer.Drain();
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

class BackgroundWriter {
 public:
  // The descriptor stays the caller's: the writer never closes it.
  explicit BackgroundWriter(int fd);
  // Drains first: no piece is left half written.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Hands a piece over; its bytes must stay where they are, unchanged, until
  // Drain returns. A piece of no bytes is ignored.
  void Write(int64_t at, const void* bytes, size_t length);
  // Waits until every piece handed over is written: true when all of them
  // reached the file whole (the first failure is kept until then).
  bool Drain();

 private:
  struct Piece {
    int64_t at;
    const unsigned char* bytes;
    size_t length;
  };
  void Run();
  bool WriteWhole(const Piece& piece);

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::vector<Piece> pending_;
  bool busy_ = false;
  bool stop_ = false;
  bool failed_ = false;
  bool inline_ = false;  // no thread could be made: pieces are written at once
  std::thread thread_;
};

}  // namespace plat
