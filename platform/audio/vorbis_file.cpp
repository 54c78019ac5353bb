/*
 * Lets vorbisfile decode from a stdio FILE through four callbacks. A successful Open has to come
 * first: without it the queries for channels and rate give 0, and PcmTotal, Read and RawSeek give
 * OV_EINVAL. From then on the library holds the file, and Clear, which Open and the destructor
 * also run, closes it through CloseFn.
 */
#include "platform/audio/vorbis_file.h"

#include <vorbis/vorbisfile.h>

namespace plat {

namespace {

// Shared by all VorbisFile objects, so a fault set once affects each open stream until it is set
// back to 0.
long g_readFault = 0;

size_t ReadFn(void* ptr, size_t size, size_t n, void* source) {
  return std::fread(ptr, size, n, static_cast<FILE*>(source));
}
int SeekFn(void* source, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}
int CloseFn(void* source) { return std::fclose(static_cast<FILE*>(source)); }
long TellFn(void* source) { return static_cast<long>(ftello(static_cast<FILE*>(source))); }

}  // namespace

struct VorbisFile::State {
  OggVorbis_File vf;
};

VorbisFile::VorbisFile() : state_(new State) {}

VorbisFile::~VorbisFile() {
  Clear();
  delete state_;
}

void VorbisFile::SetReadFault(long result) { g_readFault = result; }

int VorbisFile::Open(FILE* file) {
  // A stream still open is released here, its file included, even when the new open then fails.
  Clear();
  if (!file) return OV_EREAD;
  const ov_callbacks callbacks = {ReadFn, SeekFn, CloseFn, TellFn};
  const int r = ov_open_callbacks(file, &state_->vf, nullptr, 0, callbacks);
  if (r != 0) return r;  // on failure the file stays the caller's
  open_ = true;
  return 0;
}

int VorbisFile::Channels() const {
  if (!open_) return 0;
  const vorbis_info* info = ov_info(&state_->vf, -1);
  return info ? info->channels : 0;
}

long VorbisFile::Rate() const {
  if (!open_) return 0;
  const vorbis_info* info = ov_info(&state_->vf, -1);
  return info ? info->rate : 0;
}

int64_t VorbisFile::PcmTotal() {
  if (!open_) return OV_EINVAL;
  return ov_pcm_total(&state_->vf, -1);
}

long VorbisFile::Read(char* buffer, int bytes, int* bitstream) {
  if (!open_) return OV_EINVAL;
  if (g_readFault != 0) return g_readFault;
  int dummy = 0;
  // The 0, 2 and 1 ask for little-endian, two-byte, signed samples. One call may give fewer bytes
  // than asked for, so a caller loops until 0.
  return ov_read(&state_->vf, buffer, bytes, 0, 2, 1, bitstream ? bitstream : &dummy);
}

int VorbisFile::RawSeek(int64_t position) {
  if (!open_) return OV_EINVAL;
  return ov_raw_seek(&state_->vf, position);
}

void VorbisFile::Clear() {
  if (!open_) return;
  // This closes the FILE too, so open_ must drop afterwards or a second Clear would release it
  // twice.
  ov_clear(&state_->vf);
  open_ = false;
}

}  // namespace plat
