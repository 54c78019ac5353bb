// The sphere mesh: a vertex and an index buffer of the device, drawn as one
// indexed triangle list.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/d3dx9.h"

namespace {

// Builds a sphere of position-plus-normal vertices and 16-bit triangle indices, uploads both to
// device buffers and wraps them in a reference-counted mesh. The creation function computes
// everything in memory first, then creates and fills the buffers, and constructs the mesh last.
// The mesh takes over the creator's references to the two buffers but adds its own to the device;
// the final Release gives up all three. Getters add a reference that the caller must release.
class Mesh final : public ID3DXMesh {
 public:
  Mesh(IDirect3DDevice9* device, IDirect3DVertexBuffer9* vb, IDirect3DIndexBuffer9* ib, DWORD vertices, DWORD faces)
      : device_(device), vb_(vb), ib_(ib), vertices_(vertices), faces_(faces) {
    device_->AddRef();
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      vb_->Release();
      ib_->Release();
      device_->Release();
      delete this;
    }
    return n;
  }
  HRESULT GetDevice(IDirect3DDevice9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = device_;
    device_->AddRef();
    return D3D_OK;
  }
  DWORD GetNumFaces() override { return faces_; }
  DWORD GetNumVertices() override { return vertices_; }
  DWORD GetFVF() override { return D3DFVF_XYZ | D3DFVF_NORMAL; }
  DWORD GetNumBytesPerVertex() override { return 24; }
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = vb_;
    vb_->AddRef();
    return D3D_OK;
  }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = ib_;
    ib_->AddRef();
    return D3D_OK;
  }
  HRESULT LockVertexBuffer(DWORD flags, void** data) override { return vb_->Lock(0, 0, data, flags); }
  HRESULT UnlockVertexBuffer() override { return vb_->Unlock(); }
  HRESULT LockIndexBuffer(DWORD flags, void** data) override { return ib_->Lock(0, 0, data, flags); }
  HRESULT UnlockIndexBuffer() override { return ib_->Unlock(); }
  HRESULT DrawSubset(DWORD attribute) override {
    // The whole sphere is subset 0; other subset numbers succeed without drawing.
    if (attribute != 0) return D3D_OK;
    device_->SetFVF(GetFVF());
    // The stride of 24 is six floats, and must agree with GetFVF and GetNumBytesPerVertex.
    device_->SetStreamSource(0, vb_, 0, 24);
    device_->SetIndices(ib_);
    return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices_, 0, faces_);
  }

 private:
  ULONG refs_ = 1;
  IDirect3DDevice9* device_;
  IDirect3DVertexBuffer9* vb_;
  IDirect3DIndexBuffer9* ib_;
  DWORD vertices_, faces_;
};

}  // namespace

HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency) {
  // Cleared before the argument check, so it is null even when the call fails; no adjacency is
  // produced.
  if (adjacency) *adjacency = nullptr;
  if (!device || !mesh || radius < 0 || slices < 2 || stacks < 2) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // The vertices must be reachable by 16-bit indices; counted before any is made.
  if (uint64_t(stacks - 1) * slices + 2 > 65535) return D3DERR_INVALIDCALL;
  // Poles on the z axis; rings of `slices` vertices between them.
  std::vector<float> v;
  // Takes a point on the unit sphere. The normal comes from the unscaled direction, so it stays
  // valid even at radius 0.
  auto add = [&](float x, float y, float z) {
    float n = std::sqrt(x * x + y * y + z * z);
    v.insert(v.end(), {x * radius, y * radius, z * radius, n ? x / n : 0, n ? y / n : 0, n ? z / n : 1});
  };
  const float pi = 3.14159265358979f;
  add(0, 0, 1);
  for (UINT i = 1; i < stacks; ++i) {
    float phi = pi * float(i) / float(stacks);
    for (UINT j = 0; j < slices; ++j) {
      float theta = 2 * pi * float(j) / float(slices);
      add(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
    }
  }
  add(0, 0, -1);
  DWORD vertexCount = DWORD(v.size() / 6);
  std::vector<uint16_t> idx;
  // Each triangle clockwise seen from outside, as Direct3D's front faces are.
  auto tri = [&](UINT a, UINT b, UINT c) {
    const float* A = &v[6 * a];
    const float* B = &v[6 * b];
    const float* C = &v[6 * c];
    float e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]}, e2[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float out = n[0] * (A[0] + B[0] + C[0]) + n[1] * (A[1] + B[1] + C[1]) + n[2] * (A[2] + B[2] + C[2]);
    if (out < 0) std::swap(b, c);
    idx.insert(idx.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
  };
  // Index of vertex j on ring i, counted from 1 because vertex 0 is the first pole. The modulo
  // closes the ring: with 8 slices, ring(1, 8) is 1 again and ring(2, 0) is 9.
  auto ring = [&](UINT i, UINT j) { return 1 + (i - 1) * slices + (j % slices); };
  for (UINT j = 0; j < slices; ++j) tri(0, ring(1, j), ring(1, j + 1));
  // Two triangles per quad between neighbouring rings. With 2 stacks there is one ring and this
  // loop does nothing; 8 slices and 4 stacks give 26 vertices and 8 + 32 + 8 = 48 faces.
  for (UINT i = 1; i + 1 < stacks; ++i)
    for (UINT j = 0; j < slices; ++j) {
      tri(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
      tri(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
    }
  UINT last = vertexCount - 1;
  for (UINT j = 0; j < slices; ++j) tri(last, ring(stacks - 1, j + 1), ring(stacks - 1, j));
  DWORD faces = DWORD(idx.size() / 3);

  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  HRESULT hr = device->CreateVertexBuffer(UINT(v.size() * 4), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL,
                                          D3DPOOL_MANAGED, &vb, nullptr);
  if (FAILED(hr)) return hr;
  hr = device->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
  if (FAILED(hr)) {
    // No mesh owns the vertex buffer yet, so it must be released here.
    vb->Release();
    return hr;
  }
  void* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, v.data(), v.size() * 4);
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx.data(), idx.size() * 2);
  ib->Unlock();
  *mesh = new Mesh(device, vb, ib, vertexCount, faces);
  return D3D_OK;
}
