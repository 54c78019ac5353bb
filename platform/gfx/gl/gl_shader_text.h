// GLSL text shared by the fixed-function programs and the effect shaders:
// the Direct3D conventions (clip space, pre-transformed vertices, pixel
// centres, alpha test) expressed for OpenGL.
#pragma once

namespace plat::gfx {

// Vertex side. Direct3D puts a pixel's centre on integer coordinates and
// OpenGL half a pixel further; positions move by exactly half a pixel, so
// that a texture drawn at its own size samples each texel at its centre and
// linear filtering gives the texels back unchanged (a shift of any less lets
// every sample stray towards the next texel, into the next atlas row or
// across a wrapped edge). Rows are kept top-down: Direct3D's y goes down the
// image as OpenGL's window y goes up the rows of memory, so a quad edge on a
// row of pixel centres keeps Direct3D's top-left rule: the rasteriser takes
// the pixels on the edge with the smaller row and column and leaves those on
// the larger.
inline constexpr const char* kVertexHelpers = R"(
uniform vec4 gw_Viewport;    // x, y, width, height in pixels
uniform vec2 gw_DepthRange;  // MinZ, MaxZ - MinZ
const float gw_PixelShift = 0.5;
vec4 mul(vec4 v, mat4 m) { return m * v; }
// A Direct3D clip-space position (after the projection) as OpenGL's.
vec4 d3d_clip(vec4 c) {
  vec4 p = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);
  p.xy += gw_PixelShift * 2.0 / gw_Viewport.zw * c.w;
  return p;
}
// A pre-transformed vertex: x and y in pixels of the target, z (0 to 1), rhw.
vec4 d3d_screen(vec4 p) {
  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
  vec2 ndc = (p.xy + vec2(gw_PixelShift) - gw_Viewport.xy) * 2.0 / gw_Viewport.zw - 1.0;
  float z = (p.z - gw_DepthRange.x) / max(gw_DepthRange.y, 1e-20) * 2.0 - 1.0;
  return vec4(ndc * w, z * w, w);
}
)";

// Fragment side: the alpha test as Direct3D makes it (8-bit alpha against
// D3DRS_ALPHAREF), then the output.
inline constexpr const char* kFragmentHelpers = R"(
uniform int gw_AlphaFunc;   // 0: no test; else a D3DCMP value
uniform float gw_AlphaRef;  // 0 to 255
out vec4 gw_FragColor;
void gw_Output(vec4 c) {
  c = clamp(c, 0.0, 1.0);
  if (gw_AlphaFunc != 0) {
    float a = floor(c.a * 255.0 + 0.5);
    bool pass = true;
    if (gw_AlphaFunc == 1) pass = false;
    else if (gw_AlphaFunc == 2) pass = a < gw_AlphaRef;
    else if (gw_AlphaFunc == 3) pass = a == gw_AlphaRef;
    else if (gw_AlphaFunc == 4) pass = a <= gw_AlphaRef;
    else if (gw_AlphaFunc == 5) pass = a > gw_AlphaRef;
    else if (gw_AlphaFunc == 6) pass = a != gw_AlphaRef;
    else if (gw_AlphaFunc == 7) pass = a >= gw_AlphaRef;
    if (!pass) discard;
  }
  gw_FragColor = c;
}
)";

}  // namespace plat::gfx
