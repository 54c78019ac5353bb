/*
 * Turns the head structures into fields of fixed width and order, and puts finished files in place
 * of old ones. WriteVidFile owns the resource file and hands it to a callback that adds the
 * chunks, such as WriteLightVid. The chunk writers open and close their own elements and report
 * failure by returning false, which makes WriteVidFile drop the temporary file. Field order in the
 * writers is the stored layout, so moving a line there changes the format.
 */
#include "tools/vid_build/vid_writer.h"

#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "platform/base/paths.h"

namespace {

// Every value takes four bytes. The cast of 0.5 tells the types apart: it gives 0 for an integer
// and 0.5 for a float.
template <typename T>
bool WriteAll(STREAM& s, const T* values, int n) {
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    if constexpr (sizeof(T) == 4 && static_cast<T>(0.5) != 0)
      ok = s.WriteFloat(float(values[i])) && ok;
    else
      ok = s.WriteInt32(int32_t(values[i])) && ok;
  }
  return ok;
}

}  // namespace

// The reserved bytes fill offsets 112 to 127, between `lifeTime` and `noDir`; without them the
// fields after would shift. The chain stops at the first failed write.
bool VID_HEAD_RECORD::Write(STREAM& s) const {
  const uint8_t reserved[16] = {};
  bool ok = s.WriteUInt32(spriteType) && s.WriteInt32(spriteClass) && s.WriteUInt32(property) &&
            s.WriteUInt32(moveMask) && WriteAll(s, size, 3) && s.WriteInt32(maxHp) && WriteAll(s, maxSpeed, 2) &&
            WriteAll(s, maxZSpeed, 2) && WriteAll(s, acceleration, 2) && s.WriteFloat(rotationPeriod) &&
            s.WriteInt32(nWeapon) && s.WriteFloat(deathRange) && WriteAll(s, deathDamage, 2) &&
            s.WriteFloat(deathPush) && WriteAll(s, link, 3) && s.WriteInt32(linkVid) && s.WriteFloat(topZ) &&
            s.WriteFloat(moveUpZ) && s.WriteFloat(moveDownZ) && s.WriteInt32(lifeTime) &&
            s.Write(reserved, sizeof reserved) == 0 && s.WriteInt32(noDir) && WriteAll(s, noFrame, 17) &&
            WriteAll(s, sfx, 17) && WriteAll(s, frameSpeed, 17) && WriteAll(s, childX, 17) &&
            WriteAll(s, childY, 17) && WriteAll(s, childZ, 17) && WriteAll(s, childVid, 17) &&
            WriteAll(s, noChild, 17) && WriteAll(s, gammaRGBA, 4) && WriteAll(s, scale, 3);
  return ok;
}

bool WriteVidFileHead(STREAM& s, uint16_t format, uint16_t defaultFrameSpeed, int16_t frames, int16_t width,
                      int16_t height) {
  return s.WriteUInt16(format) && s.WriteUInt16(defaultFrameSpeed) && s.WriteInt16(frames) && s.WriteInt16(width) &&
         s.WriteInt16(height);
}

bool WriteVidFileHead(STREAM& s, const VID_FILE_HEAD& head) {
  return WriteVidFileHead(s, head.format, head.defaultFrameSpeed, head.frames, head.width, head.height);
}

// The callback may fail at any point, since the target is touched only by the final rename.
bool WriteVidFile(const std::string& path, const std::function<bool(RESOURCE&)>& body, std::string& error) {
  std::string temp = plat::CreateSaveTempFile(path);
  if (temp.empty()) {
    error = "cannot write in the folder of '" + path + "'";
    return false;
  }
  bool ok = false;
  {
    // The inner block destroys the resource object before the temporary file is renamed or
    // removed.
    RESOURCE res;
    if (res.Create(temp.c_str(), FourCC("VID ")) != 0) {
      error = "cannot create '" + temp + "'";
    } else if (!body(res)) {
      error = "cannot write the chunks of '" + path + "'";
    } else if (res.Close() != 0) {
      error = "cannot write '" + path + "'";
    } else {
      ok = true;
    }
  }
  if (ok) {
    // The mode is set before the rename, so the file has it from the moment it appears under its
    // final name.
    plat::GiveReplacedFileMode(temp, path);
    ok = plat::RenameReplace(temp, path);
    if (!ok) error = "cannot replace '" + path + "'";
  }
  if (!ok) plat::RemoveFile(temp);
  return ok;
}

// The frame count comes from the colours, so two colours give a count of 2 and 8 bytes of data.
bool WriteLightVid(RESOURCE& res, const LIGHT_VID& vid) {
  VID_FILE_HEAD head = vid.head;
  head.frames = int16_t(vid.colours.size());
  if (res.BeginElement(FourCC("HEAD")) != 0 || !WriteVidFileHead(res, head) ||
      res.EndElement() != 0 || res.BeginElement(FourCC("DATA")) != 0)
    return false;
  bool ok = true;
  for (uint32_t c : vid.colours) ok = res.WriteUInt32(c) && ok;
  return res.EndElement() == 0 && ok;
}

bool WriteSurfaceHead(RESOURCE& res, const SURFACE_HEAD& head) {
  const uint8_t stamp[8] = {};
  // The sizes are 10 bytes for the five values, 12 for the three modes, 4 for the offset and 8 for
  // the stamp.
  bool ok = res.BeginElement(FourCC("HEAD")) == 0 &&
            WriteVidFileHead(res, head.head) &&
            res.WriteInt32(head.surfaceFormat) && res.WriteInt32(head.meshMode) && res.WriteInt32(head.fxMode) &&
            res.WriteInt32(0) && res.Write(stamp, sizeof stamp) == 0;
  // The element is ended even after a failed write, and `ok` still carries that failure.
  return res.EndElement() == 0 && ok;
}
