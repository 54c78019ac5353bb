/*
 * Turns a build description into a surface type and hands it to the CADR writer, and makes the
 * fast-load pair for existing types. BuildSurfaceVid first settles the format word, since it
 * applies to the whole type, then loads the frames in order and derives the frame size and palette
 * from all of them. BuildFastLoadPair goes the other way: it loads finished files into VID_SURFACE
 * objects and passes these on as one list.
 */
#include "tools/vid_build/surface_build.h"

#include <algorithm>
#include <memory>

#include "engine/foundation/resource.h"
#include "engine/world/cadr_data.h"
#include "engine/world/fast_load.h"
#include "engine/world/vid_surface.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/gfx/image_file.h"
#include "tools/vid_build/cadr_writer.h"

namespace {

struct NamedFormat {
  const char* name;
  D3DFORMAT format;
};
constexpr NamedFormat kFormats[] = {{"A8R8G8B8", D3DFMT_A8R8G8B8}, {"R8G8B8", D3DFMT_R8G8B8},
                                    {"A1R5G5B5", D3DFMT_A1R5G5B5}, {"R5G6B5", D3DFMT_R5G6B5},
                                    {"P8", D3DFMT_P8},             {"DXT1", D3DFMT_DXT1},
                                    {"DXT3", D3DFMT_DXT3},         {"DXT5", D3DFMT_DXT5}};

// The first 256 different opaque colours of the frames; later colours take
// the nearest of them.
std::vector<uint32_t> PaletteOf(const std::vector<SURFACE_FRAME_SOURCE>& frames) {
  std::vector<uint32_t> palette;
  for (const SURFACE_FRAME_SOURCE& f : frames)
    for (uint32_t c : f.argb) {
      // Pixels of alpha 0 are never stored in the stream, so they take no palette entry. Setting
      // alpha to 255 before the search makes 0x80FF0000 and 0xFFFF0000 one entry. Repeated frames
      // have no pixels and add nothing.
      if ((c >> 24) == 0 || palette.size() == 256) continue;
      c |= 0xFF000000u;
      if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    }
  palette.resize(256, 0xFF000000u);
  return palette;
}

bool GreyHeights(const std::string& file, const SURFACE_FRAME_SOURCE& frame, std::vector<uint16_t>& heights,
                 std::string& error) {
  plat::gfx::Image image;
  if (!plat::gfx::ReadImageFile(file, image, error)) return false;
  // Heights are looked up by the same index as the frame's pixels, so both images must have the
  // same width and height.
  if (image.width != frame.width || image.height != frame.height) {
    error = file + ": the height image differs in size from its frame";
    return false;
  }
  heights.clear();
  for (uint32_t c : image.ToArgb()) heights.push_back(uint16_t((c >> 8) & 0xFF));  // the green channel of a grey
  return true;
}

}  // namespace

std::vector<std::string> SurfaceFormatNames() {
  std::vector<std::string> names;
  for (const NamedFormat& f : kFormats) names.push_back(f.name);
  return names;
}

bool SurfaceFormatByName(const std::string& name, int32_t& format) {
  for (const NamedFormat& f : kFormats)
    if (name == f.name) {
      format = int32_t(f.format);
      return true;
    }
  return false;
}

bool BuildSurfaceVid(const SURFACE_BUILD& build, const std::string& out, std::string& error) {
  SURFACE_VID_SOURCE vid;
  const NamedFormat* format = nullptr;
  for (const NamedFormat& f : kFormats)
    if (build.format == f.name) format = &f;
  // Names must match exactly, including case.
  if (!format) {
    error = "unknown surface format '" + build.format + "'";
    return false;
  }
  if (!build.links.empty() && build.links.size() != build.frames.size()) {
    error = "one link point per frame";
    return false;
  }
  const bool blocks = IsBlockFormat(int(format->format));
  if (blocks && build.alphaBytes) {
    error = "DXT blocks hold no alpha bytes";
    return false;
  }
  vid.surfaceFormat = int32_t(format->format);
  vid.meshMode = build.meshMode;
  vid.fxMode = build.fxMode;
  vid.defaultFrameSpeed = build.defaultFrameSpeed;
  vid.format |= build.formatBits;
  if (format->format == D3DFMT_P8) vid.format |= 0x8;
  if (build.alphaBytes) vid.format |= 0x2000;
  // The height bit belongs to the type, not to a frame: one height image makes the pixels of all
  // stored frames carry two more bytes, and frames without heights store 0 there.
  bool anyHeights = false;
  for (const std::string& h : build.heights) anyHeights = anyHeights || !h.empty();
  if (anyHeights && !blocks) vid.format |= 0x4;
  if (!build.links.empty()) vid.format |= 0x200;
  for (size_t i = 0; i < build.frames.size(); ++i) {
    SURFACE_FRAME_SOURCE frame;
    const std::string& name = build.frames[i];
    if (!name.empty() && name[0] == '=') {
      // The number is checked against the frames already read: frame 2 may be "=0" or "=1", but
      // neither "=2" nor "=3".
      frame.repeatOf = std::atoi(name.c_str() + 1);
      if (frame.repeatOf < 0 || size_t(frame.repeatOf) >= i) {
        error = "frame " + std::to_string(i) + " can only repeat an earlier frame";
        return false;
      }
    } else {
      if (!FrameFromImage(name, frame, error)) return false;
      if (i < build.heights.size() && !build.heights[i].empty()) {
        if (!GreyHeights(build.heights[i], frame, frame.heights, error)) return false;
        if (build.meshStep > 0)
          BuildHeightMesh(frame.heights, frame.width, frame.height, build.meshStep, frame.samples, frame.indices);
      }
      // The frame size grows to the largest width and the largest height, which may come from
      // different images: 40 x 10 and 20 x 30 give 40 x 30.
      vid.frameWidth = int16_t(std::max<int>(vid.frameWidth, frame.width));
      vid.frameHeight = int16_t(std::max<int>(vid.frameHeight, frame.height));
    }
    if (!build.links.empty()) std::copy(build.links[i].begin(), build.links[i].end(), frame.link);
    vid.frames.push_back(std::move(frame));
  }
  // The width alone tells whether a size was given; the height is then taken with it.
  if (build.frameWidth >= 0) {
    vid.frameWidth = int16_t(build.frameWidth);
    vid.frameHeight = int16_t(build.frameHeight);
  }
  // All frames share one palette, so it can only be made after the last image has been loaded.
  if (vid.format & 0x8) vid.palette = PaletteOf(vid.frames);
  return WriteSurfaceVid(out.c_str(), vid, error);
}

bool BuildFastLoadPair(const std::vector<std::string>& vidFiles, std::string& error) {
  // The first vector owns the types and the second lends their pointers to the writer. The objects
  // stay in place when the vectors grow, and must live until WriteFastLoadPair returns.
  std::vector<std::unique_ptr<VID_SURFACE>> types;
  std::vector<VID*> list;
  for (const std::string& file : vidFiles) {
    RESOURCE r;
    uint16_t format = 0, speed = 0;
    int16_t frames = 0, width = 0, height = 0;
    // These reads take the first five HEAD fields in file order. They are passed on through
    // SetFileHead, and Load then gets the resource with them already consumed.
    if (r.OpenRead(file.c_str(), FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND ||
        !r.ReadUInt16(format) || !r.ReadUInt16(speed) || !r.ReadInt16(frames) || !r.ReadInt16(width) ||
        !r.ReadInt16(height) || frames < 0) {
      error = file + ": not a sprite-type file";
      return false;
    }
    if (!(format & 0x40)) continue;  // only surface types have an entry
    auto v = std::make_unique<VID_SURFACE>();
    // Numbers count the surface types only: if the first of three files is a light type, the other
    // two become 0 and 1.
    v->Number = int(types.size());
    v->FileName = file.c_str();
    v->SetFileHead(format, speed, frames, width, height);
    v->Load(r);
    list.push_back(v.get());
    types.push_back(std::move(v));
  }
  if (!WriteFastLoadPair(list)) {
    error = "the fast-load pair could not be written";
    return false;
  }
  return true;
}
