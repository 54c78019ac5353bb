// Meshes of the later edition: every surface sprite type keeps the geometry
// of all its frames in one vertex and one index buffer, so that switching
// frames only moves the first vertex and first index of the draw call. A
// type whose frames carry height samples gets a mesh built from them; every
// other type shares one unit quad. The renderer keeps one sphere mesh.
#pragma once

#include <cstdint>

#include "platform/gfx/d3d9.h"

class VID_SURFACE;

// A reference-counted base: the count is 1 at construction.
class UNKNOWN {
 public:
  UNKNOWN() = default;
  UNKNOWN(const UNKNOWN&) = delete;
  UNKNOWN& operator=(const UNKNOWN&) = delete;
  virtual ~UNKNOWN() = default;
  // Drops one reference; the object deletes itself at 0. Returns what is left.
  virtual uint32_t Release();
  uint32_t AddRef() { return ++references_; }
  uint32_t GetReferences() const { return references_; }

 private:
  uint32_t references_ = 1;
};

// Bytes per vertex of a vertex format: 16 with bit 0x4, else 12 with bit
// 0x2, else 0; plus 8 for bit 0x100, 4 for 0x40 and 4 for 0x80.
unsigned MeshStride(DWORD format);

class MESH : public UNKNOWN {
 public:
  MESH() = default;
  // Releases the mesh's buffers and drops the shared quad's static, so the
  // next quad is built anew; meshes still using the old one keep it.
  ~MESH() override;

  // 0, or -1 with a report. Stores the format and its stride.
  int CreateVertexBuffer(int vertexCount, DWORD format);
  int CreateIndexBuffer(int indexCount);
  // Replaces both buffers with copies of the arrays (position-only
  // vertices, 3 floats each); nothing happens for 0 vertices.
  void CreateBuffers(int vertexCount, const float* vertices, int indexCount, const uint16_t* indices,
                     D3DPRIMITIVETYPE primitive);
  // This mesh becomes (a reference to) the shared unit quad.
  void CreateQuad();
  // The mesh of all frames of a type: one vertex per height sample, the
  // frames' indices unchanged (each relative to its frame's first vertex).
  // Defined beside the surface type (engine/world/vid_surface_mesh.cpp).
  void CreateFromVid(VID_SURFACE* type);
  // A sphere of radius 1, plus the origin as one vertex after it.
  int CreateSphere(int stacks, int slices);
  // One draw call; primitives below one draw nothing.
  void Draw(int firstVertex, int vertexCount, int firstIndex, int indexCount);
  // Draw once per pass of the renderer's current technique.
  void DrawEffectPasses(int firstVertex, int vertexCount, int firstIndex, int indexCount);
  void ReleaseBuffers();

  IDirect3DVertexBuffer9* GetVertexBuffer() const { return vertexBuffer_; }
  IDirect3DIndexBuffer9* GetIndexBuffer() const { return indexBuffer_; }
  D3DPRIMITIVETYPE GetPrimitiveType() const { return primitive_; }
  DWORD GetFormat() const { return format_; }
  unsigned GetStride() const { return stride_; }

  // The shared unit quad's buffer (null until a quad is made).
  static IDirect3DVertexBuffer9* GetSharedQuad();

 private:
  void Error(unsigned kind, const char* text, int value) const;

  IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
  IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
  D3DPRIMITIVETYPE primitive_ = D3DPT_TRIANGLELIST;
  DWORD format_ = D3DFVF_XYZ;
  unsigned stride_ = 12;
  // What the buffers hold, so that no draw reads past them.
  int vertexCount_ = 0;
  int indexCount_ = 0;
};

class SPHERE_MESH : public MESH {};

// One rectangle (x, y, width, height in frame pixels) once per pass of the
// renderer's current technique, drawn from memory as a strip at height 0.
void DrawQuadEffectPasses(int x, int y, int width, int height);
