// The image decoders on files made here with the format libraries' own
// writers: interlaced and tiled layouts against their plain twins, and
// headers that declare far more pixels than the file holds.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/gfx/image_file.h"
#include "platform/win/winlog.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kW = 13, kH = 11;  // odd sizes, so that every interlace pass and tile edge is partial

// A sample of 16 bits per channel that differs in its low byte from pixel to pixel.
uint16_t Sample(int x, int y, int channel) { return uint16_t((x * 4099 + y * 7919 + channel * 20011) * 37 % 65536); }

void PngWrite(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void PngFlush(png_structp) {}

// A PNG of the colour type and depth; `sample` gives each channel's value in
// the depth's range; a gamma above 0 is written as the gAMA chunk.
std::string PngOf(int colorType, int depth, bool interlaced, double gamma, uint16_t (*sample)(int, int, int)) {
  int channels = colorType == PNG_COLOR_TYPE_GRAY ? 1 : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                 : colorType == PNG_COLOR_TYPE_RGB    ? 3
                                                      : 4;
  const size_t bytes = depth == 16 ? 2 : 1;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kW, kH, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (gamma > 0) png_set_gAMA(png, info, gamma);
  const size_t rowBytes = size_t(kW) * size_t(channels) * bytes;
  std::vector<uint8_t> pixels(rowBytes * kH);
  std::vector<png_bytep> rows(kH);
  for (int y = 0; y < kH; ++y) {
    rows[size_t(y)] = &pixels[size_t(y) * rowBytes];
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint16_t v = sample(x, y, c);
        uint8_t* at = rows[size_t(y)] + (size_t(x) * size_t(channels) + size_t(c)) * bytes;
        if (bytes == 2) {
          at[0] = uint8_t(v >> 8);
          at[1] = uint8_t(v);
        } else {
          at[0] = uint8_t(v);
        }
      }
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string Png16(int colorType, bool interlaced) {
  int channels = colorType == PNG_COLOR_TYPE_GRAY ? 1 : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                 : colorType == PNG_COLOR_TYPE_RGB    ? 3
                                                      : 4;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kW, kH, 16, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<uint8_t> pixels(size_t(kW) * kH * size_t(channels) * 2);
  std::vector<png_bytep> rows(kH);
  for (int y = 0; y < kH; ++y) {
    rows[size_t(y)] = &pixels[size_t(y) * kW * size_t(channels) * 2];
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < channels; ++c) {
        uint16_t v = Sample(x, y, c);
        rows[size_t(y)][(size_t(x) * size_t(channels) + size_t(c)) * 2] = uint8_t(v >> 8);
        rows[size_t(y)][(size_t(x) * size_t(channels) + size_t(c)) * 2 + 1] = uint8_t(v);
      }
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint32_t> Decode(const std::string& bytes, int& w, int& h) {
  plat::gfx::Image img;
  std::string error;
  EXPECT_TRUE(plat::gfx::DecodeImage(bytes, img, error)) << error;
  w = img.width;
  h = img.height;
  return img.ToArgb();
}

TEST(ImageDecode, InterlacedSixteenBitPngsEqualTheirPlainTwins) {
  struct Case {
    const char* what;
    int type;
  } cases[] = {{"grey", PNG_COLOR_TYPE_GRAY},
               {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
               {"colour", PNG_COLOR_TYPE_RGB},
               {"colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA}};
  for (const Case& c : cases) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint32_t> plain = Decode(Png16(c.type, false), w1, h1);
    std::vector<uint32_t> laced = Decode(Png16(c.type, true), w2, h2);
    ASSERT_EQ(w1, kW) << c.what;
    ASSERT_EQ(w2, kW) << c.what;
    ASSERT_EQ(h2, kH) << c.what;
    ASSERT_EQ(plain.size(), laced.size()) << c.what;
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_EQ(plain[i], laced[i]) << c.what << " at pixel " << i % kW << "," << i / kW;
    // An opaque grey pixel has its sample's high byte (rounded) in every channel.
    if (c.type == PNG_COLOR_TYPE_GRAY) {
      uint32_t g = (uint32_t(Sample(5, 3, 0)) * 255 + 32767) / 65535;
      EXPECT_EQ(laced[3 * kW + 5], 0xFF000000u | g << 16 | g << 8 | g);
    }
  }
}


// The same picture in 8 and in 16 bits per channel (each 16-bit sample is its
// 8-bit twin times 257), with the same gAMA chunk or none, decodes to the same
// pixels, plain or interlaced: the file's gamma is applied at every depth.
TEST(ImageDecode, EightAndSixteenBitTwinsGiveTheSamePictureWithTheirGamma) {
  auto eight = [](int x, int y, int c) { return uint16_t((x * 19 + y * 23 + c * 71) % 256); };
  auto sixteen = [](int x, int y, int c) { return uint16_t(((x * 19 + y * 23 + c * 71) % 256) * 257); };
  for (double gamma : {1.0, 0.7, 0.45455, 0.0}) {
    for (int type : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
      int w = 0, h = 0;
      const std::vector<uint32_t> a = Decode(PngOf(type, 8, false, gamma, eight), w, h);
      const std::vector<uint32_t> b = Decode(PngOf(type, 16, false, gamma, sixteen), w, h);
      const std::vector<uint32_t> c = Decode(PngOf(type, 16, true, gamma, sixteen), w, h);
      ASSERT_EQ(a.size(), b.size());
      ASSERT_EQ(a.size(), c.size());
      int worst = 0;
      for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
          const int d8 = int(a[i] >> shift & 0xFF), d16 = int(b[i] >> shift & 0xFF);
          worst = std::max(worst, std::abs(d8 - d16));
          ASSERT_EQ(b[i], c[i]) << "interlaced, gamma " << gamma << " type " << type;
        }
      EXPECT_LE(worst, 1) << "gamma " << gamma << " type " << type;
    }
  }
  // A linear file is brightened for the screen: its middle grey is no longer 128.
  auto mid = [](int, int, int) { return uint16_t(128 * 257); };
  int w = 0, h = 0;
  const std::vector<uint32_t> linear = Decode(PngOf(PNG_COLOR_TYPE_GRAY, 16, false, 1.0, mid), w, h);
  EXPECT_GT(int(linear[0] & 0xFF), 180) << std::hex << linear[0];
}

// An uncompressed RGB TIFF, tiled (16 x 16 tiles, so the image needs several)
// or in strips; the pixel at x, y is (x * 9, y * 13, x + y).
// "t.tif" in the working folder, opened for writing an uncompressed RGB image
// of w x h pixels.
TIFF* NewRgbTiff(int w, int h) {
  TIFF* tif = TIFFOpen("t.tif", "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  return tif;
}

std::string Tiff(bool tiled, int w, int h) {
  gwtest::TempDir dir;
  TIFF* tif = NewRgbTiff(w, h);
  auto pixel = [](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x * 9);
    p[1] = uint8_t(y * 13);
    p[2] = uint8_t(x + y);
  };
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    std::vector<uint8_t> tile(16 * 16 * 3);
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x)
            if (tx + x < w && ty + y < h) pixel(tx + x, ty + y, &tile[size_t(y * 16 + x) * 3]);
        TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixel(x, y, &row[size_t(x) * 3]);
      TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
  }
  TIFFClose(tif);
  return dir.Read("t.tif");
}

TEST(ImageDecode, UncompressedTiffOfSeveralTilesEqualsItsStrippedTwin) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint32_t> strips = Decode(Tiff(false, 37, 21), w1, h1);
  std::vector<uint32_t> tiles = Decode(Tiff(true, 37, 21), w2, h2);
  ASSERT_EQ(w2, 37);
  ASSERT_EQ(h2, 21);
  ASSERT_EQ(strips, tiles);
  EXPECT_EQ(tiles[size_t(20 * 37 + 36)], 0xFF000000u | uint32_t(uint8_t(36 * 9)) << 16 | uint32_t(uint8_t(20 * 13)) << 8 | 56u);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
  return n;
}

// A GIF of a screen of w x h; its one frame (fw x fh) is given by rows, and
// when interlaced its rows go in the order of the four passes.
std::string Gif(int w, int h, int fw, int fh, bool interlaced, int rowsGiven) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  ColorMapObject* map = GifMakeMapObject(16, nullptr);
  for (int i = 0; i < 16; ++i) map->Colors[i] = GifColorType{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i)};
  EGifPutScreenDesc(gif, w, h, 4, 0, map);
  EGifPutImageDesc(gif, 0, 0, fw, fh, interlaced, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(fw), 0);
  std::vector<int> order;
  if (interlaced) {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < fh; y += step[p]) order.push_back(y);
  } else {
    for (int y = 0; y < fh; ++y) order.push_back(y);
  }
  for (int i = 0; i < rowsGiven && i < int(order.size()); ++i) {
    for (int x = 0; x < fw; ++x) line[size_t(x)] = GifPixelType((x + 3 * order[size_t(i)]) % 16);
    EGifPutLine(gif, line.data(), fw);
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return out;
}

TEST(ImageDecode, InterlacedGifEqualsItsPlainTwin) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  std::vector<uint32_t> plain = Decode(Gif(kW, kH, kW, kH, false, kH), w1, h1);
  std::vector<uint32_t> laced = Decode(Gif(kW, kH, kW, kH, true, kH), w2, h2);
  ASSERT_EQ(h2, kH);
  ASSERT_EQ(plain, laced);
  EXPECT_EQ(laced[size_t(5 * kW + 2)], 0xFF000000u | (1u * 16) << 16 | (255u - 16) << 8 | 1u);  // (2 + 15) % 16 = 1
}

// A progressive JPEG of 8 x 8 pixels whose frame header then claims w x h.
std::string ProgressiveJpegClaiming(int w, int h) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buf, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(24, 0x80);
  while (info.next_scanline < 8) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buf), size);
  free(buf);
  // The progressive frame header: FF C2, length, precision, height, width.
  size_t at = out.find("\xFF\xC2", 0, 2);
  EXPECT_NE(at, std::string::npos);
  out[at + 5] = char(h >> 8);
  out[at + 6] = char(h);
  out[at + 7] = char(w >> 8);
  out[at + 8] = char(w);
  return out;
}

// A tiled TIFF that declares w x h pixels in tiles of 4096 x 4096 and holds
// none of them: a few hundred bytes.
std::string TiffDeclaring(int w, int h) {
  gwtest::TempDir dir;
  TIFF* tif = NewRgbTiff(w, h);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, 4096);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, 4096);
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
  return dir.Read("t.tif");
}

// Decodes in a child process and returns how far the child's peak resident
// size rose during the decode (in bytes), or -1 if the child failed.
long long PeakRiseOfDecode(const std::string& bytes, bool& decoded) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    plat::SetWinLogSink([](std::string_view) {});
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    plat::gfx::Image img;
    std::string error;
    long long result[2];
    result[1] = plat::gfx::DecodeImage(bytes, img, error) ? 1 : 0;
    getrusage(RUSAGE_SELF, &after);
    result[0] = (after.ru_maxrss - before.ru_maxrss) * 1024ll;
    ssize_t n = write(pipefd[1], result, sizeof result);
    _exit(n == sizeof result ? 0 : 1);
  }
  close(pipefd[1]);
  long long result[2] = {-1, 0};
  ssize_t n = read(pipefd[0], result, sizeof result);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (n != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  decoded = result[1] != 0;
  return result[0];
}

TEST(ImageDecode, OversizedDeclarationsAreRefusedBeforeTheirMemoryIsTaken) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"progressive JPEG of 16384 x 16384", ProgressiveJpegClaiming(16384, 16384)},
      {"progressive JPEG of 65500 x 65500", ProgressiveJpegClaiming(65500, 65500)},
      // A small screen whose frame claims 65535 x 32768 pixels and holds one row.
      {"GIF frame of 65535 x 32768", Gif(16, 16, 65535, 32768, false, 1)},
      // At the pixel cap, but far more pixels than the few bytes can fill.
      {"progressive JPEG of 8192 x 8192", ProgressiveJpegClaiming(8192, 8192)},
      {"tiled TIFF of 8192 x 8192 without its tiles", TiffDeclaring(8192, 8192)},
  };
  for (const Case& c : cases) {
    bool decoded = true;
    long long rise = PeakRiseOfDecode(c.bytes, decoded);
    ASSERT_GE(rise, 0) << c.what;
    EXPECT_FALSE(decoded) << c.what;
    EXPECT_LT(rise, 64ll << 20) << c.what;
  }
}

TEST(ImageDecode, JpegWarningsGoToTheLog) {
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  // A JPEG cut in the middle of its scans: libjpeg warns and fills the rest.
  std::string bytes = ProgressiveJpegClaiming(8, 8);
  bytes.resize(bytes.size() - 40);
  plat::gfx::Image img;
  std::string error;
  plat::gfx::DecodeImage(bytes, img, error);
  plat::SetWinLogSink(old);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("JPEG: "), std::string::npos) << lines[0];
}

}  // namespace
