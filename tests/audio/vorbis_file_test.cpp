/*
 * Checks the Vorbis reader on streams encoded during the test: length, tone level, seeking back
 * and error codes. Files are written to a temporary folder, opened with plat::OpenFile and handed
 * to VorbisFile. A successful Open takes the FILE over; a failed one leaves it to the caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/vorbis_file.h"
#include "platform/base/paths.h"
#include "tests/audio/audio_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

class VorbisFileTest : public ::testing::Test {
 protected:
  // The read fault is static, so it would carry over to the next test if it were not cleared.
  void TearDown() override { plat::VorbisFile::SetReadFault(0); }
  gwtest::TempDir dir;
};

TEST_F(VorbisFileTest, DecodesAStreamMadeByTheEncoder) {
  const auto samples = gwtest::Tone(2, 22050, 11025, 440, 12000);
  dir.Write("Music/Tune.OGG", gwtest::EncodeOgg(2, 22050, samples));
  // The case and the separator differ from the name written above, so this also relies on OpenFile
  // matching both.
  FILE* f = plat::OpenFile("music\\tune.ogg", "rb");
  ASSERT_NE(f, nullptr);
  plat::VorbisFile vf;
  ASSERT_EQ(vf.Open(f), 0);
  EXPECT_EQ(vf.Channels(), 2);
  EXPECT_EQ(vf.Rate(), 22050);
  EXPECT_EQ(vf.PcmTotal(), 11025);

  std::string pcm;
  char block[4096];
  long n;
  while ((n = vf.Read(block, sizeof block, nullptr)) > 0) pcm.append(block, static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  // 11025 frames of two channels, two bytes each.
  ASSERT_EQ(pcm.size(), 11025u * 2 * 2);
  // The tone survives the encoder: its peak is near the amplitude.
  int peak = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    const int v = static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) | (static_cast<uint8_t>(pcm[i + 1]) << 8));
    peak = std::max(peak, std::abs(v));
  }
  // Vorbis is lossy, so the peak is close to 12000 but not exact.
  EXPECT_NEAR(peak, 12000, 1500);

  // Back to the start: the same bytes again.
  ASSERT_EQ(vf.RawSeek(0), 0);
  n = vf.Read(block, sizeof block, nullptr);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(block, static_cast<size_t>(n)), pcm.substr(0, static_cast<size_t>(n)));
  vf.Clear();
  EXPECT_FALSE(vf.IsOpen());
}

TEST_F(VorbisFileTest, ANonVorbisFileStaysTheCallersToClose) {
  dir.Write("noise.ogg", std::string(5000, 'x'));
  FILE* f = plat::OpenFile("noise.ogg", "rb");
  ASSERT_NE(f, nullptr);
  plat::VorbisFile vf;
  EXPECT_LT(vf.Open(f), 0);
  EXPECT_FALSE(vf.IsOpen());
  EXPECT_LT(vf.Read(nullptr, 0, nullptr), 0);
  EXPECT_EQ(std::fclose(f), 0);  // still open, and ours
}

TEST_F(VorbisFileTest, ReadFaultKeepsFailing) {
  dir.Write("a.ogg", gwtest::EncodeOgg(1, 8000, gwtest::Tone(1, 8000, 4000, 300, 5000)));
  plat::VorbisFile vf;
  ASSERT_EQ(vf.Open(plat::OpenFile("a.ogg", "rb")), 0);
  plat::VorbisFile::SetReadFault(-3);
  char block[4096];
  // The fault is not used up by a read: each call returns it until it is set to 0, after which
  // decoding works again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vf.Read(block, sizeof block, nullptr), -3);
  plat::VorbisFile::SetReadFault(0);
  EXPECT_GT(vf.Read(block, sizeof block, nullptr), 0);
}

}  // namespace
