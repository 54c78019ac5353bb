#include "platform/base/background_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace plat {

BackgroundWriter::BackgroundWriter(int fd) : fd_(fd) {}

BackgroundWriter::~BackgroundWriter() {
  Drain();
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
}

void BackgroundWriter::Write(int64_t at, const void* bytes, size_t length) {
  if (length == 0) return;
  const Piece piece{at, static_cast<const unsigned char*>(bytes), length};
  // The thread starts with the first piece: a writer handed nothing costs
  // none. Without a thread (none can be made) each piece is written at once.
  if (!thread_.joinable() && !inline_) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  if (inline_) {
    if (!WriteWhole(piece)) failed_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(piece);
  }
  wake_.notify_one();
}

bool BackgroundWriter::Drain() {
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return pending_.empty() && !busy_; });
  return !failed_;
}

void BackgroundWriter::Run() {
  std::vector<Piece> taken;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    if (pending_.empty()) return;
    taken.swap(pending_);
    busy_ = true;
    lock.unlock();
    bool ok = true;
    for (const Piece& piece : taken) ok = WriteWhole(piece) && ok;
    taken.clear();
    lock.lock();
    busy_ = false;
    if (!ok) failed_ = true;
    if (pending_.empty()) drained_.notify_all();
  }
}

bool BackgroundWriter::WriteWhole(const Piece& piece) {
  size_t done = 0;
  while (done < piece.length) {
    const ssize_t n = pwrite(fd_, piece.bytes + done, piece.length - done, off_t(piece.at + int64_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  // Only a request to start writing the piece out; the caller's final sync
  // still decides durability, so a system that refuses it loses nothing.
  sync_file_range(fd_, off_t(piece.at), off_t(piece.length), SYNC_FILE_RANGE_WRITE);
  return true;
}

}  // namespace plat
