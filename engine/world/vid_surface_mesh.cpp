// The later edition's mesh of a surface sprite type: MESH::CreateFromVid,
// kept beside the type whose frames it reads, so that the renderer's mesh
// needs nothing of the sprite types.
#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/render/mesh.h"
#include "engine/render/vertices.h"
#include "engine/world/cadr_data.h"
#include "engine/world/vid_surface.h"

// Packs the type's frames into one vertex buffer and one index buffer, each frame at its own
// VertexBase and IndexBase. The last frame's bases and counts give the sizes; the buffers are then
// locked, zeroed, filled frame by frame and unlocked. A frame that fails its checks is reported
// and skipped while the others still go in. A null type or one without frames returns before the
// old buffers are released.
void MESH::CreateFromVid(VID_SURFACE* type) {
  if (!type || !type->Frames || type->noCadr <= 0) return;
  ReleaseBuffers();
  const CADR_DATA& last = type->Frames[type->noCadr - 1];
  const int64_t vertexTotal = int64_t(last.SampleCount) + last.VertexBase;
  const int64_t indexTotal = int64_t(last.IndexCount) + last.IndexBase;
  if (vertexTotal == 0 && indexTotal == 0) return;
  primitive_ = D3DPT_TRIANGLELIST;
  if (vertexTotal <= 0 || CreateVertexBuffer(int(vertexTotal), D3DFVF_XYZ) != 0) return;
  void* vertexBits = nullptr;
  if (FAILED(vertexBuffer_->Lock(0, 0, &vertexBits, 0))) {
    Error(ERR_LOCK, "for CreateFromVid vertex buffer", 0);
    return;
  }
  void* indexBits = nullptr;
  if (indexTotal > 0) {
    if (CreateIndexBuffer(int(indexTotal)) != 0 || FAILED(indexBuffer_->Lock(0, 0, &indexBits, 0))) {
      if (indexBuffer_) Error(ERR_LOCK, "for CreateFromVid index buffer", 0);
      vertexBuffer_->Unlock();
      return;
    }
  }
  // Frames that break their data are left as zeros: their triangles have
  // no area and draw nothing.
  std::memset(vertexBits, 0, size_t(vertexTotal) * 12);
  if (indexBits) std::memset(indexBits, 0, size_t(indexTotal) * 2);
  const float halfW = float(type->FrameWidth / 2), halfH = float(type->FrameHeight / 2);
  for (int f = 0; f < type->noCadr; ++f) {
    const CADR_DATA& frame = type->Frames[f];
    if (frame.IndexCount == 0 && frame.SampleCount == 0) continue;
    // The totals come from the last frame alone, so an earlier one may still reach past them: of
    // 100 vertices, base 90 with count 20 is refused.
    const bool inside = frame.IndexBase >= 0 && frame.VertexBase >= 0 &&
                        int64_t(frame.IndexBase) + frame.IndexCount <= indexTotal &&
                        int64_t(frame.VertexBase) + frame.SampleCount <= vertexTotal;
    // Indices of 2 bytes come first, then samples of 4: 6 indices and 4 samples take 28 bytes.
    const uint8_t* data =
        inside ? type->FrameBytes(frame.DataOffset, int64_t(frame.IndexCount) * 2 + int64_t(frame.SampleCount) * 4)
               : nullptr;
    if (!data) {
      Error(ERR_INVALID, "frame data", f);
      continue;
    }
    bool valid = true;
    // Tested before anything is written, so a refused frame stays wholly zero. Indices count from
    // the frame's own first vertex and are copied without adding VertexBase.
    for (int i = 0; i < frame.IndexCount && valid; ++i) valid = FrameDataU16(data + i * 2) < frame.SampleCount;
    if (!valid) {
      Error(ERR_INVALID, "index", f);
      continue;
    }
    auto* indexOut = static_cast<uint8_t*>(indexBits) + size_t(frame.IndexBase) * 2;
    for (int i = 0; i < frame.IndexCount; ++i) {
      const uint16_t v = FrameDataU16(data + i * 2);
      std::memcpy(indexOut + i * 2, &v, 2);
    }
    const uint8_t* samples = data + size_t(frame.IndexCount) * 2;
    auto* vertexOut = static_cast<uint8_t*>(vertexBits) + size_t(frame.VertexBase) * 12;
    for (int j = 0; j < frame.SampleCount; ++j) {
      const uint32_t s = FrameDataU32(samples + j * 4);
      const float z = UnpackSampleZ(s);
      // Screen y is map y less z, so z is added back before the compression is undone. Halves are
      // whole numbers: width 65 gives 32, and sample x 40 becomes 8.
      const float v[3] = {UnpackSampleX(s) - halfW, (z + UnpackSampleY(s) - halfH) / kScreenYCompression, z};
      std::memcpy(vertexOut + j * 12, v, 12);
    }
  }
  vertexBuffer_->Unlock();
  if (indexBits) indexBuffer_->Unlock();
}
