/*
 * Builds sound files in memory for the audio tests. Samples begin as interleaved 16-bit integers.
 * The WAVE side turns them into little-endian bytes and joins chunks as strings, so that a caller
 * can vary or leave out a chunk. The Ogg side feeds them to the Vorbis encoder and collects the
 * finished pages, and one function then rewrites the last page of such a file.
 */
#include "tests/audio/audio_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace gwtest {

namespace {

// Low byte first, as RIFF wants it; bits above the sixteenth are dropped, which Put32 relies on
// when it writes its low half first.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::vector<int16_t> Tone(int channels, int rate, int frames, double hz, int amplitude) {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    const double v = hz == 0 ? amplitude : amplitude * std::sin(2 * M_PI * hz * i / rate);
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(std::lround(v)));
  }
  return out;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s & 0xFF));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  return out;
}

std::string MakeWave(const WaveSpec& spec) {
  std::string fmt;
  // Bytes of one frame over all channels: one channel of 16 bits gives 2, so rate 22050 makes
  // 44100 bytes per second.
  const int block = spec.channels * spec.bits / 8;
  Put16(fmt, 1);
  Put16(fmt, spec.channels);
  Put32(fmt, spec.rate);
  Put32(fmt, spec.rate * block);
  Put16(fmt, block);
  Put16(fmt, spec.bits);
  Put16(fmt, 0);  // cbSize
  // Eighteen bytes are written so far. A size of 16 cuts off cbSize, 18 keeps it, and a larger one
  // pads with zeros; the chunk header then states the resulting size.
  fmt.resize(spec.fmtSize, '\0');
  std::string fmtChunk = "fmt ";
  Put32(fmtChunk, static_cast<uint32_t>(fmt.size()));
  fmtChunk += fmt;
  // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's own size, but it
  // does count in the RIFF size below.
  if (fmt.size() % 2) fmtChunk += '\0';
  std::string dataChunk = "data";
  Put32(dataChunk, static_cast<uint32_t>(spec.data.size()));
  dataChunk.append(spec.data.begin(), spec.data.end());
  if (spec.data.size() % 2) dataChunk += '\0';
  std::string body = "WAVE";
  if (spec.dataBeforeFmt && spec.withData) body += dataChunk;
  if (spec.withFmt) body += fmtChunk;
  if (!spec.dataBeforeFmt && spec.withData) body += dataChunk;
  std::string out = "RIFF";
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

std::string MakeWave(int channels, int rate, const std::vector<int16_t>& samples) {
  WaveSpec spec;
  spec.channels = channels;
  spec.rate = rate;
  spec.data = Bytes16(samples);
  return MakeWave(spec);
}

std::string WithLastGranule(std::string ogg, int64_t granule) {
  const size_t last = ogg.rfind("OggS");
  if (last == std::string::npos || last + 27 > ogg.size()) return ogg;
  // The granule position is the eight little-endian bytes at offset 6 of the page header.
  for (int i = 0; i < 8; ++i) ogg[last + 6 + i] = static_cast<char>((static_cast<uint64_t>(granule) >> (8 * i)) & 0xFF);
  auto p = reinterpret_cast<unsigned char*>(&ogg[last]);
  ogg_page page;
  page.header = p;
  page.header_len = 27 + p[26];
  page.body = p + page.header_len;
  page.body_len = 0;
  // Byte 26 holds the number of segments, and the table after it their lengths; their sum is the
  // body length that the checksum must cover.
  for (int i = 0; i < p[26]; ++i) page.body_len += p[27 + i];
  ogg_page_checksum_set(&page);
  return ogg;
}

std::string EncodeOgg(int channels, int rate, const std::vector<int16_t>& samples) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 12345);  // fixed serial: the same samples give the same file
  std::string out;
  auto emit = [&](const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing here ends the page after the three header packets, since Vorbis audio must begin on a
  // fresh page.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) emit(page);

  const size_t frames = samples.size() / channels;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 4000 frames go in as 1024, 1024, 1024 and 928; the next pass gets 0, which tells the encoder
    // that the stream ends.
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          emit(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (n == 0) {
      while (ogg_stream_flush(&os, &page) != 0) emit(page);
      eos = true;
    }
  }
  // The info goes last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace gwtest
