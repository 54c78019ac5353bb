/*
 * Builds vertex and index buffers on the renderer's Direct3D 9 device and draws from them.
 * CreateBuffers is the common path: it frees the old buffers, creates new ones and copies the
 * caller's arrays in. CreateSphere feeds it, and CreateQuad does so until a shared buffer exists,
 * then only takes a reference. Draw checks its range against the counts stored at creation, and
 * the effect variants repeat a draw for each pass. Device and effect come from GlobalGraph at each
 * call, so without it nothing is created or drawn.
 */
#include "engine/render/mesh.h"

#include <cstring>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/render/draw_statistics.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/graph.h"
#include "engine/render/vertices.h"
#include "platform/gfx/d3dx9.h"

namespace {

// Frame textures a vertex buffer may free before it tries the managed pool.
constexpr int kVertexEvictions = 4;

// The shared unit quad, and a second shared slot that nothing fills; the
// statics hold one reference of their own.
IDirect3DVertexBuffer9* g_sharedQuad = nullptr;
IDirect3DVertexBuffer9* g_sharedSpare = nullptr;

IDirect3DDevice9* MeshDevice() { return GlobalGraph ? GlobalGraph->GetDevice() : nullptr; }

bool MeshSoftwareVertices() { return GlobalGraph && GlobalGraph->IsSoftwareVertexProcessing(); }

void DropShared(IDirect3DVertexBuffer9*& buffer) {
  if (buffer) buffer->Release();
  buffer = nullptr;
}

// Begin reports how many passes the current technique has, and draw runs once inside each
// BeginPass/EndPass pair. When Begin fails, End is not called, since nothing was begun.
template <typename F>
void ForEachPass(F draw) {
  ID3DXEffect* effect = GlobalGraph ? GlobalGraph->GetEffect() : nullptr;
  if (!effect) return;
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return;
  for (UINT i = 0; i < passes; ++i) {
    effect->BeginPass(i);
    draw();
    effect->EndPass();
  }
  effect->End();
}

}  // namespace

// The count is copied to a local because the member is gone after the delete. The object must
// therefore come from new, and a caller that gets 0 back must not touch it again.
uint32_t UNKNOWN::Release() {
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

// Bit 0x4 wins over 0x2. For example, 0x142 gives 12 + 8 + 4 = 24 bytes, and plain D3DFVF_XYZ
// (0x2) gives 12.
unsigned MeshStride(DWORD format) {
  unsigned stride = (format & 0x4) ? 16 : (format & 0x2) ? 12 : 0;
  if (format & 0x100) stride += 8;
  if (format & 0x40) stride += 4;
  if (format & 0x80) stride += 4;
  return stride;
}

IDirect3DVertexBuffer9* MESH::GetSharedQuad() { return g_sharedQuad; }

MESH::~MESH() {
  ReleaseBuffers();
  DropShared(g_sharedQuad);
  DropShared(g_sharedSpare);
}

void MESH::Error(unsigned kind, const char* text, int value) const {
  if (ErrorLog) ErrorLog->Error("MESH", kind, text, value);
}

void MESH::ReleaseBuffers() {
  if (vertexBuffer_) vertexBuffer_->Release();
  if (indexBuffer_) indexBuffer_->Release();
  vertexBuffer_ = nullptr;
  indexBuffer_ = nullptr;
  vertexCount_ = indexCount_ = 0;
}

// Overwrites vertexBuffer_ without releasing it, so ReleaseBuffers has to run first, as
// CreateBuffers does. The format and stride change even when creation fails.
int MESH::CreateVertexBuffer(int vertexCount, DWORD format) {
  format_ = format;
  stride_ = MeshStride(format);
  IDirect3DDevice9* device = MeshDevice();
  if (!device || vertexCount <= 0) {
    Error(ERR_CREATE, "Vertex buffer", vertexCount);
    return -1;
  }
  const bool software = MeshSoftwareVertices();
  // Software vertex processing reads vertices on the CPU, hence system memory. Default-pool
  // buffers must be released before a device reset, the shared quad's static reference included.
  const D3DPOOL pool = software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
  const DWORD usage = D3DUSAGE_WRITEONLY | (software ? D3DUSAGE_SOFTWAREPROCESSING : 0);
  const UINT length = UINT(vertexCount) * stride_;
  vertexCount_ = vertexCount;
  HRESULT hr = device->CreateVertexBuffer(length, usage, format, pool, &vertexBuffer_, nullptr);
  FRAME_TEXTURE_RING* ring = GetFrameTextureRing();
  // Only a lack of video memory is worth a retry; each try gives up the oldest frame texture
  // first. That makes at most five attempts in the chosen pool before the managed one, and a first
  // failure of another kind goes there directly.
  for (int tries = 0; hr == D3DERR_OUTOFVIDEOMEMORY && ring && !ring->IsEmpty() && tries < kVertexEvictions;
       ++tries) {
    ring->UnloadOldest();
    hr = device->CreateVertexBuffer(length, usage, format, pool, &vertexBuffer_, nullptr);
  }
  if (SUCCEEDED(hr)) return 0;
  Error(ERR_CREATE, "vertex buffer in default memory", int(hr));
  hr = device->CreateVertexBuffer(length, usage, format, D3DPOOL_MANAGED, &vertexBuffer_, nullptr);
  if (SUCCEEDED(hr)) return 0;
  vertexBuffer_ = nullptr;
  vertexCount_ = 0;
  Error(ERR_CREATE, "Vertex buffer", int(hr));
  return -1;
}

// Indices are 16 bits wide, so the length is two bytes each. The count is stored only on success,
// so that Draw's range check never relies on a buffer that was not made.
int MESH::CreateIndexBuffer(int indexCount) {
  IDirect3DDevice9* device = MeshDevice();
  HRESULT hr = E_FAIL;
  if (device && indexCount > 0) {
    const bool software = MeshSoftwareVertices();
    const D3DPOOL pool = software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
    const DWORD usage = D3DUSAGE_WRITEONLY | (software ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    hr = device->CreateIndexBuffer(UINT(indexCount) * 2, usage, D3DFMT_INDEX16, pool, &indexBuffer_, nullptr);
  }
  if (SUCCEEDED(hr)) {
    indexCount_ = indexCount;
    return 0;
  }
  indexBuffer_ = nullptr;
  Error(ERR_CREATE, "index buffer", int(hr));
  return -1;
}

void MESH::CreateBuffers(int vertexCount, const float* vertices, int indexCount, const uint16_t* indices,
                         D3DPRIMITIVETYPE primitive) {
  if (vertexCount <= 0) return;
  ReleaseBuffers();
  primitive_ = primitive;
  if (CreateVertexBuffer(vertexCount, D3DFVF_XYZ) != 0) return;
  void* bits = nullptr;
  if (FAILED(vertexBuffer_->Lock(0, 0, &bits, 0))) {
    Error(ERR_LOCK, "for CreateFromVid vertex buffer", 0);
    return;
  }
  std::memcpy(bits, vertices, size_t(vertexCount) * 12);
  vertexBuffer_->Unlock();
  // Without indices indexBuffer_ stays null from ReleaseBuffers, which is what a strip such as the
  // quad needs.
  if (indexCount <= 0) return;
  if (CreateIndexBuffer(indexCount) != 0) return;
  if (FAILED(indexBuffer_->Lock(0, 0, &bits, 0))) {
    Error(ERR_LOCK, "for CreateFromVid index buffer", 0);
    return;
  }
  std::memcpy(bits, indices, size_t(indexCount) * 2);
  indexBuffer_->Unlock();
}

void MESH::CreateQuad() {
  // If this mesh already holds the shared quad, the static's own reference keeps the buffer alive
  // through ReleaseBuffers. The AddRef then pays for this mesh's later Release.
  if (g_sharedQuad) {
    ReleaseBuffers();
    g_sharedQuad->AddRef();
    vertexBuffer_ = g_sharedQuad;
    vertexCount_ = 4;
    format_ = D3DFVF_XYZ;
    stride_ = 12;
    primitive_ = D3DPT_TRIANGLESTRIP;
    return;
  }
  static const float kQuad[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  CreateBuffers(4, kQuad, 0, nullptr, D3DPT_TRIANGLESTRIP);
  if (!vertexBuffer_) return;
  g_sharedQuad = vertexBuffer_;
  // The creation reference belongs to this mesh; the static needs a second one to outlive it.
  g_sharedQuad->AddRef();
}

int MESH::CreateSphere(int stacks, int slices) {
  ID3DXMesh* sphere = nullptr;
  IDirect3DDevice9* device = MeshDevice();
  HRESULT hr = device ? D3DXCreateSphere(device, 1.0f, UINT(slices), UINT(stacks), &sphere, nullptr) : E_FAIL;
  if (FAILED(hr) || !sphere) {
    Error(ERR_CREATE, "sphere", int(hr));
    return 0;
  }
  const DWORD count = sphere->GetNumVertices(), faces = sphere->GetNumFaces();
  const DWORD stride = sphere->GetNumBytesPerVertex();
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  void* bits = nullptr;
  if (SUCCEEDED(sphere->LockVertexBuffer(D3DLOCK_READONLY, &bits))) {
    vertices.resize(size_t(count + 1) * 3, 0.0f);
    // Only the position, the first 12 bytes of each source vertex, is kept. With a stride of 24,
    // vertex 2 is read at byte 48 and written from float 6 on.
    for (DWORD i = 0; i < count; ++i) std::memcpy(&vertices[size_t(i) * 3], static_cast<uint8_t*>(bits) + i * stride, 12);
    sphere->UnlockVertexBuffer();
  }
  if (SUCCEEDED(sphere->LockIndexBuffer(D3DLOCK_READONLY, &bits))) {
    indices.resize(size_t(faces) * 3);
    std::memcpy(indices.data(), bits, indices.size() * 2);
    sphere->UnlockIndexBuffer();
  }
  if (!vertices.empty())
    CreateBuffers(int(count + 1), vertices.data(), int(indices.size()), indices.data(), D3DPT_TRIANGLELIST);
  sphere->Release();
  return 0;
}

void MESH::Draw(int firstVertex, int vertexCount, int firstIndex, int indexCount) {
  IDirect3DDevice9* device = MeshDevice();
  if (!vertexBuffer_) {
    Error(ERR_INVALID, "dxVertex Draw()", vertexCount);
    return;
  }
  if (!device) return;
  // Fewer than one primitive: nothing to ask the device for.
  const bool list = primitive_ == D3DPT_TRIANGLELIST;
  // A list takes three indices per triangle, a strip one vertex per triangle after the first two:
  // 36 indices give 12, the quad's 4 vertices give 2.
  const int primitives = list ? indexCount / 3 : vertexCount - 2;
  if (primitives <= 0 || (list && !indexBuffer_)) return;
  // The sums are made in 64 bits so that large arguments cannot wrap past the check. With 300
  // vertices stored, first 200 and count 100 pass, while first 201 is refused. The index values
  // themselves are not checked.
  const bool inside = firstVertex >= 0 && int64_t(firstVertex) + vertexCount <= vertexCount_ &&
                      (!list || (firstIndex >= 0 && int64_t(firstIndex) + indexCount <= indexCount_));
  if (!inside) {
    Error(ERR_INVALID, "dxVertex Draw()", firstVertex);
    return;
  }
  if (indexBuffer_) {
    const HRESULT hr = device->SetIndices(indexBuffer_);
    if (FAILED(hr)) Error(ERR_SET, "index", int(hr));
  }
  HRESULT hr = device->SetStreamSource(0, vertexBuffer_, 0, stride_);
  if (FAILED(hr)) Error(ERR_SET, "Vertex", int(hr));
  device->SetFVF(format_);
  // firstVertex is the base added to each index, which lets a frame's indices count from its own
  // first vertex.
  if (list)
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, firstVertex, 0, UINT(vertexCount), UINT(firstIndex),
                                 UINT(primitives));
  else
    device->DrawPrimitive(primitive_, UINT(firstVertex), UINT(primitives));
  TrianglesDrawn += primitives;
  VerticesDrawn += vertexCount;
}

void MESH::DrawEffectPasses(int firstVertex, int vertexCount, int firstIndex, int indexCount) {
  ForEachPass([&] { Draw(firstVertex, vertexCount, firstIndex, indexCount); });
}

void DrawQuadEffectPasses(int x, int y, int width, int height) {
  IDirect3DDevice9* device = MeshDevice();
  if (!device) return;
  const float top = float(y) / kScreenYCompression, bottom = float(y + height) / kScreenYCompression;
  const float left = float(x), right = float(x + width);
  // Corner order is top left, top right, bottom left, bottom right, so the strip's two triangles
  // share the diagonal between the middle two.
  const float v[12] = {left, top, 0, right, top, 0, left, bottom, 0, right, bottom, 0};
  device->SetFVF(D3DFVF_XYZ);
  ForEachPass([&] {
    // The 12-byte stride matches the three floats of a corner. This call leaves stream 0 unset,
    // which is why Draw has to bind its buffer every time.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, 12);
    TrianglesDrawn += 2;
    VerticesDrawn += 4;
  });
}
