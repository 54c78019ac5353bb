/*
 * Reads the vid-build command line and writes the kind of sprite type it asks for. RunVidBuild
 * collects all options into local variables in one pass, then checks the combinations that depend
 * on the kind and fills the matching structure for a writer. Order matters for the frame options,
 * because --heights and --link change the frame added last and --reuse can only point backwards;
 * the head values may stand anywhere. Errors end the run at once with a message and status 1.
 */
#include "tools/vid_build/vid_build_tool.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/paths.h"
#include "tools/vid_build/surface_build.h"
#include "tools/vid_build/vid_writer.h"

namespace {

const char kVidBuildUsage[] =
    "usage: vid-build [options] OUTPUT\n"
    "       vid-build --fast-load VID...\n"
    "Writes a sprite-type file (a resource file of type \"VID \" opening with \"HEAD\").\n"
    "\n"
    "kind of type:\n"
    "  --palette          a palette type (the default): \"HEAD\", \"PAL \" and the frames\n"
    "                     as run-length rows in \"DATA\"\n"
    "  --light            a light type: \"HEAD\" and one colour per frame in \"DATA\"\n"
    "  --surface          a surface type: \"HEAD\", \"PAL \" when paletted and one\n"
    "                     \"CADR\" per frame; without --frame, the \"HEAD\" only\n"
    "  --fast-load        no new type: writes the fast-load pair \"vid\\fast_load.vid\"\n"
    "                     and \"vid\\fast_load_data.vid\" (below the working folder) over\n"
    "                     the surface types VID..., whose \"HEAD\" then points into it\n"
    "\n"
    "frames of a palette or surface type, in frame order:\n"
    "  --frame IMAGE      a frame from an image (PNG, ...). Palette types leave out\n"
    "                     pixels whose alpha is below 128, surface types those of\n"
    "                     alpha 0. The colours of all frames make the palette.\n"
    "  --heights IMAGE    heights of the last frame's pixels from a grey image of its\n"
    "                     size: the grey level, 0 to 255 (the pixels then carry heights)\n"
    "  --reuse N          a frame that shows the earlier frame N again\n"
    "  --link X,Y,Z       the link point of the last frame (a surface type then has one\n"
    "                     per frame, 0,0,0 where none is given; a reused surface frame\n"
    "                     stores only the number of the frame it shows, no link point)\n"
    "\n"
    "surface types only:\n"
    "  --surface-format F the pixel format: A8R8G8B8 (the default), R8G8B8, A1R5G5B5,\n"
    "                     R5G6B5, P8, DXT1, DXT3 or DXT5; a number for a \"HEAD\" only\n"
    "  --alpha-bytes      store each pixel's alpha byte (format bit 0x2000)\n"
    "  --mesh-step N      a height mesh sampled every N pixels of each frame's height\n"
    "                     image, two triangles per grid cell (default: no mesh)\n"
    "  --draw-kind N      how the frames are drawn (0): 3 meshes, 6 distortion, 1 and\n"
    "                     -1 flat; the later edition reads it (also --mesh N)\n"
    "  --blend-kind N     how the frames blend (0): 1 multiply, 2 and 4 add, 5\n"
    "                     brighten, 6 no depth writes, 7 over everything (also --fx N)\n"
    "  --frames N         the frame count of a \"HEAD\" only\n"
    "\n"
    "colours of a light type:\n"
    "  --colour RRGGBB    one frame's colour, in hexadecimal\n"
    "\n"
    "head values:\n"
    "  --format HEX       format bits added to those of the kind (palette 0x9 and 0x4\n"
    "                     with heights; light 0x80; surface 0x40, with 0x8 for P8,\n"
    "                     0x4 with heights, 0x200 with link points, 0x2000 with alpha)\n"
    "  --frame-speed MS   milliseconds per frame where an animation gives none (71)\n"
    "  --size WxH         the frame size (default: the largest frame image, else 0x0)\n"
    "  -h, --help         show this text\n"
    "\n"
    "OUTPUT is replaced only when the whole file could be written.\n";

// One frame in command-line order. A reuse of 0 or more names an earlier frame, and the image and
// heights then stay empty; -1 means that the frame comes from its image.
struct FrameSpec {
  std::string image;
  std::string heights;
  int reuse = -1;
  bool hasLink = false;
  float link[3] = {};
};

// The whole text must be a number: "12x" is refused because parsing stops at the x. Empty text
// needs its own test, since strtol would stop at the terminating zero and look successful. The
// value is overwritten even when the result is false.
bool ParseInt(std::string_view text, long& value, int base = 10) {
  std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  value = std::strtol(s.c_str(), &end, base);
  return end && *end == 0;
}

// Each number must start where the last comma ended, and nothing may follow the third. "1,2.5,-3"
// passes; "1,2" fails because no comma follows the 2. A failure can leave the first numbers
// already written.
bool ParseLink(std::string_view text, float link[3]) {
  std::string s(text);
  char* p = s.data();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    link[i] = std::strtof(p, &end);
    if (end == p) return false;
    p = end;
    if (i < 2) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return *p == 0;
}

// Splits at the first x, so "64x32" gives 64 and 32. The limit of 32767 is what the 16-bit size
// fields of the head can hold. Width and height change only on success.
bool ParseSize(std::string_view text, int& width, int& height) {
  size_t x = text.find('x');
  long w = 0, h = 0;
  if (x == std::string_view::npos || !ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h)) return false;
  if (w < 0 || h < 0 || w > 32767 || h > 32767) return false;
  width = int(w);
  height = int(h);
  return true;
}

}  // namespace

int RunVidBuild(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  enum class Kind { Palette, Light, Surface, FastLoad } kind = Kind::Palette;
  std::vector<FrameSpec> frames;
  std::vector<uint32_t> colours;
  std::vector<std::string> files;  // OUTPUT, or the types of --fast-load
  std::string surfaceFormatName = "A8R8G8B8";
  // These are long because ParseInt writes a long; the options with a 16-bit field are checked for
  // range before the value is narrowed.
  long formatBits = 0, frameSpeed = 71, surfaceFrames = 0, surfaceFormat = 21, mesh = 0, fx = 0, meshStep = 0;
  bool alphaBytes = false;
  // -1 means that no --size was given; the surface and palette branches then use the largest
  // image. ParseSize sets both together, so testing the width is enough.
  int width = -1, height = -1;
  auto fail = [err](const std::string& text) {
    std::fprintf(err, "vid-build: %s\n", text.c_str());
    return 1;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument and moves the loop past it. It accepts text that starts with a
    // minus, which lets "--link -1,0,0" work.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (a == "-h" || a == "--help") {
      std::fputs(kVidBuildUsage, out);
      return 0;
    } else if (a == "--palette") {
      kind = Kind::Palette;
    } else if (a == "--light") {
      kind = Kind::Light;
    } else if (a == "--surface") {
      kind = Kind::Surface;
    } else if (a == "--fast-load") {
      kind = Kind::FastLoad;
    } else if (a == "--alpha-bytes") {
      alphaBytes = true;
    } else if (a.size() > 1 && a[0] == '-' && !value(v)) {
      // This is reached when an option stands last, with nothing after it. Otherwise the condition
      // above has already put the value in v and advanced i, so the branches below can use v
      // directly. An option without a value has to be tested before that condition, or it would
      // swallow the argument after it.
      if (a == "--frame" || a == "--heights" || a == "--reuse" || a == "--link" || a == "--colour" ||
          a == "--format" || a == "--frame-speed" || a == "--size" || a == "--frames" || a == "--surface-format" ||
          a == "--mesh" || a == "--fx" || a == "--draw-kind" || a == "--blend-kind" || a == "--mesh-step")
        return fail(std::string(a) + " needs a value");
      return fail("unknown option '" + std::string(a) + "' (see --help)");
    } else if (a == "--frame") {
      frames.push_back({});
      frames.back().image = v;
    } else if (a == "--heights") {
      // A reused frame has no image, so heights are refused for it as well as before the first
      // frame.
      if (frames.empty() || frames.back().image.empty()) return fail("--heights follows the --frame it belongs to");
      frames.back().heights = v;
    } else if (a == "--reuse") {
      long n = 0;
      // The new frame is not in the list yet, so the size is its own number: as frame 2 it may
      // reuse 0 or 1.
      if (!ParseInt(v, n) || n < 0 || n >= long(frames.size()))
        return fail("--reuse names an earlier frame, not '" + std::string(v) + "'");
      frames.push_back({});
      frames.back().reuse = int(n);
    } else if (a == "--link") {
      if (frames.empty()) return fail("--link follows the frame it belongs to");
      if (!ParseLink(v, frames.back().link)) return fail("--link takes X,Y,Z, not '" + std::string(v) + "'");
      frames.back().hasLink = true;
    } else if (a == "--colour") {
      long c = 0;
      // The colour is stored with full alpha: FF8000 becomes 0xFFFF8000.
      if (v.size() != 6 || !ParseInt(v, c, 16)) return fail("--colour takes RRGGBB, not '" + std::string(v) + "'");
      colours.push_back(0xFF000000u | uint32_t(c));
    } else if (a == "--format") {
      // A number too large for a long comes back from strtol as the largest long and is caught by
      // this range check.
      if (!ParseInt(v, formatBits, 16) || formatBits < 0 || formatBits > 0xFFFF)
        return fail("--format takes a 16-bit hexadecimal word, not '" + std::string(v) + "'");
    } else if (a == "--frame-speed") {
      if (!ParseInt(v, frameSpeed) || frameSpeed < 0 || frameSpeed > 0xFFFF)
        return fail("--frame-speed takes 0 to 65535, not '" + std::string(v) + "'");
    } else if (a == "--size") {
      if (!ParseSize(v, width, height)) return fail("--size takes WxH, not '" + std::string(v) + "'");
    } else if (a == "--frames") {
      if (!ParseInt(v, surfaceFrames) || surfaceFrames < 0 || surfaceFrames > 32767)
        return fail("--frames takes 0 to 32767, not '" + std::string(v) + "'");
    } else if (a == "--surface-format") {
      int32_t named = 0;
      // Names are tried before numbers. A name sets both variables, while a number leaves the name
      // empty, which later stops a build that has frames.
      if (SurfaceFormatByName(std::string(v), named)) {
        surfaceFormat = named;
        surfaceFormatName = v;
      } else if (ParseInt(v, surfaceFormat)) {
        surfaceFormatName.clear();  // a number: for a "HEAD" only
      } else {
        return fail("--surface-format takes a format name or number, not '" + std::string(v) + "'");
      }
    } else if (a == "--mesh-step") {
      if (!ParseInt(v, meshStep) || meshStep < 1 || meshStep > 1024)
        return fail("--mesh-step takes 1 to 1024 pixels, not '" + std::string(v) + "'");
    } else if (a == "--mesh" || a == "--fx" || a == "--draw-kind" || a == "--blend-kind") {
      // The four options share two values: --mesh and --draw-kind set one, --fx and --blend-kind
      // the other, and the last one given counts.
      long n = 0;
      if (!ParseInt(v, n)) return fail(std::string(a) + " takes a number, not '" + std::string(v) + "'");
      (a == "--mesh" || a == "--draw-kind" ? mesh : fx) = n;
    } else if (a.size() > 1 && a[0] == '-') {
      // An unknown option with an argument after it ends here; one standing last was reported
      // above.
      return fail("unknown option '" + std::string(a) + "' (see --help)");
    } else {
      // A lone "-" is too short to count as an option and is taken as a file name.
      files.emplace_back(a);
    }
  }
  std::string error;
  // This comes before the output checks because the files are inputs here, and there may be many
  // of them.
  if (kind == Kind::FastLoad) {
    if (files.empty()) return fail("--fast-load needs the surface types to list (see --help)");
    if (!BuildFastLoadPair(files, error)) return fail(error);
    return 0;
  }
  if ((alphaBytes || meshStep > 0) && (kind != Kind::Surface || frames.empty()))
    return fail("--alpha-bytes and --mesh-step belong to the frames of a surface type");
  if (files.empty()) return fail("an output file is needed (see --help)");
  if (files.size() > 1) return fail("one output file only (see --help)");
  const std::string& output = files.front();

  // Width and height are captured by reference and read at the time of the call, so a branch that
  // works out the size must do so first. A size not given becomes 0. The frame count is not set
  // here.
  auto FileHead = [&](long format) {
    VID_FILE_HEAD head;
    head.format = uint16_t(format);
    head.defaultFrameSpeed = uint16_t(frameSpeed);
    head.width = int16_t(std::max(width, 0));
    head.height = int16_t(std::max(height, 0));
    return head;
  };
  bool written = false;
  if (kind == Kind::Light) {
    LIGHT_VID light;
    light.head = FileHead(VID_FORMAT_LIGHT | formatBits);
    light.colours = colours;
    if (colours.empty() || colours.size() > 32767) return fail("a light type needs 1 to 32767 --colour values");
    written = WriteVidFile(output, [&](RESOURCE& res) { return WriteLightVid(res, light); }, error);
  } else if (kind == Kind::Surface && !frames.empty()) {
    // The frame count is stored as a signed 16-bit number, hence the limit.
    if (frames.size() > 32767) return fail("a surface type has at most 32767 frames");
    if (surfaceFormatName.empty()) return fail("frames of a surface type need a --surface-format name");
    if (meshStep > 0 && std::none_of(frames.begin(), frames.end(), [](const FrameSpec& f) { return !f.heights.empty(); }))
      return fail("--mesh-step needs a --heights image");
    SURFACE_BUILD build;
    build.format = surfaceFormatName;
    build.meshStep = int(meshStep);
    build.alphaBytes = alphaBytes;
    build.meshMode = int(mesh);
    build.fxMode = int(fx);
    build.formatBits = uint16_t(formatBits);
    build.defaultFrameSpeed = uint16_t(frameSpeed);
    build.frameWidth = width;
    build.frameHeight = height;
    // Link points are stored for the whole type or not at all, so a single --link gives the other
    // stored frames 0,0,0.
    const bool links = std::any_of(frames.begin(), frames.end(), [](const FrameSpec& f) { return f.hasLink; });
    for (const FrameSpec& f : frames) {
      if (f.reuse >= 0 && f.hasLink) return fail("a reused surface frame stores no link point of its own");
      // A reused frame becomes "=N", the form BuildSurfaceVid reads as a repeat. Its empty heights
      // entry is still added, which keeps the heights at the same index as their frames.
      build.frames.push_back(f.reuse >= 0 ? "=" + std::to_string(f.reuse) : f.image);
      build.heights.push_back(f.heights);
      if (links) build.links.push_back({f.link[0], f.link[1], f.link[2]});
    }
    if (!BuildSurfaceVid(build, output, error)) return fail(error);
    return 0;
  } else if (kind == Kind::Surface) {
    SURFACE_HEAD head;
    head.head = FileHead(VID_FORMAT_SURFACE | formatBits);
    // With no images to count, the frame number comes from --frames, which no other branch reads.
    head.head.frames = int16_t(surfaceFrames);
    head.surfaceFormat = int32_t(surfaceFormat);
    head.meshMode = int32_t(mesh);
    head.fxMode = int32_t(fx);
    written = WriteVidFile(output, [&](RESOURCE& res) { return WriteSurfaceHead(res, head); }, error);
  } else {
    if (frames.empty() || frames.size() > 32767) return fail("a palette type needs 1 to 32767 frames");
    // Only frames with an image are loaded, in one call, so that they share a palette. For image
    // A, a reuse of 0 and image B the list is A, B, and "next" is 0 at frame 0 and 1 at frame 2.
    std::vector<std::string> images;
    for (const FrameSpec& f : frames)
      if (f.reuse < 0) images.push_back(f.image);
    PALETTE_VID vid;
    std::vector<PALETTE_FRAME> pictures;
    if (!FramesFromImages(images, vid.palette, pictures, error)) return fail(error);
    bool heights = false;
    size_t next = 0;
    for (const FrameSpec& f : frames) {
      PALETTE_FRAME frame;
      if (f.reuse >= 0) {
        frame.reuse = f.reuse;
      } else {
        frame = pictures[next++];
        if (!f.heights.empty()) {
          if (!HeightsFromImage(f.heights, frame, error)) return fail(error);
          heights = true;
        }
      }
      // Unlike in the surface branch, a reused frame may have a link point of its own here.
      frame.hasLink = f.hasLink;
      std::copy(f.link, f.link + 3, frame.link);
      vid.frames.push_back(std::move(frame));
    }
    int largestWidth = 0, largestHeight = 0;
    for (const PALETTE_FRAME& f : pictures) {
      largestWidth = std::max(largestWidth, f.width);
      largestHeight = std::max(largestHeight, f.height);
    }
    // Checked before FileHead narrows the size to 16 bits. A size from --size has passed the same
    // limit in ParseSize.
    if (width < 0 && (largestWidth > 32767 || largestHeight > 32767)) return fail("frames larger than 32767 pixels");
    if (width < 0) {
      width = largestWidth;
      height = largestHeight;
    }
    // The head is made last because it needs the final size and has to know whether any frame
    // brought heights. The user's bits are added to those of the kind and cannot clear them.
    vid.head = FileHead(VID_FORMAT_GRID | VID_FORMAT_PALETTE | (heights ? VID_FORMAT_HEIGHTS : 0) | formatBits);
    written = WriteVidFile(output, [&](RESOURCE& res) { return WritePaletteVid(res, vid); }, error);
  }
  // The branches that use WriteVidFile meet here; a surface type with frames has already returned.
  if (!written) return fail(error);
  return 0;
}
