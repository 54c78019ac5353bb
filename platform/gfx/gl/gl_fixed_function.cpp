/*
 * Turns a description of fixed-function state into GLSL text and builds a program from it. The
 * key's equality and hash let a table find a program made earlier, and they cover the same fields
 * that the generator reads. The generator writes a vertex shader that transforms and passes values
 * on, then a fragment shader with one block of code per texture stage. Arg and Op supply the
 * expressions for those blocks, and the stages pass results along in the shader variables cur,
 * temp and bump.
 */
#include "platform/gfx/gl/gl_fixed_function.h"

#include <cstdint>
#include <cstdio>

#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/gl/gl_shader_text.h"

namespace plat::gfx {

namespace {

// Compares field by field, since padding after the bool makes a byte comparison unreliable. A new
// field in FixedFunctionStage has to be added here and in the hash, or different states would
// share a program.
bool SameStage(const FixedFunctionStage& a, const FixedFunctionStage& b) {
  return a.colorOp == b.colorOp && a.colorArg0 == b.colorArg0 && a.colorArg1 == b.colorArg1 &&
         a.colorArg2 == b.colorArg2 && a.alphaOp == b.alphaOp && a.alphaArg0 == b.alphaArg0 &&
         a.alphaArg1 == b.alphaArg1 && a.alphaArg2 == b.alphaArg2 && a.texCoordIndex == b.texCoordIndex &&
         a.resultArg == b.resultArg && a.hasTexture == b.hasTexture;
}

}  // namespace

bool FixedFunctionKey::operator==(const FixedFunctionKey& other) const {
  if (rhw != other.rhw || flat != other.flat || stageCount != other.stageCount) return false;
  // Stages past stageCount do not count, as the generator does not read them either.
  for (int i = 0; i < stageCount; ++i)
    if (!SameStage(stages[i], other.stages[i])) return false;
  return true;
}

size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  // The small fields share one value: bit 0 is rhw, bit 1 is flat and the count starts at bit 2.
  // With rhw set, flat clear and 3 stages that is 1 + 12 = 13.
  mix(uint64_t(key.rhw) | uint64_t(key.flat) << 1 | uint64_t(key.stageCount) << 2);
  for (int i = 0; i < key.stageCount; ++i) {
    const FixedFunctionStage& t = key.stages[i];
    for (DWORD v : {t.colorOp, t.colorArg0, t.colorArg1, t.colorArg2, t.alphaOp, t.alphaArg0, t.alphaArg1,
                    t.alphaArg2, t.texCoordIndex, t.resultArg})
      mix(v);
    mix(t.hasTexture ? 1 : 0);
  }
  // Folds the high bits into the low ones, which matter most when a table picks its bucket.
  return size_t(h ^ (h >> 29));
}

namespace {

// Writes one stage argument as a vec4 expression. The complement is applied before the alpha
// replicate, so a texture argument of stage 2 with both flags becomes vec4((vec4(1.0) - t2).a).
std::string Arg(DWORD a, int stage) {
  std::string base;
  switch (a & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "vDiffuse"; break;
    case D3DTA_CURRENT: base = "cur"; break;
    case D3DTA_TEXTURE: base = "t" + std::to_string(stage); break;
    case D3DTA_TFACTOR: base = "gw_TFactor"; break;
    case D3DTA_SPECULAR: base = "vSpecular"; break;
    case D3DTA_TEMP: base = "temp"; break;
    case D3DTA_CONSTANT: base = "gw_Const[" + std::to_string(stage) + "]"; break;
    default: base = "vec4(1.0)"; break;
  }
  if (a & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  if (a & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  return base;
}

// The operation on one channel group: `sw` is ".rgb" or ".a".
std::string Op(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2, const std::string& sw,
               int stage) {
  // The arguments are whole vec4 expressions and the suffix picks the channels. Results come back
  // without outer parentheses, so the caller has to enclose them before adding to them.
  std::string x1 = a1 + sw, x2 = a2 + sw, x0 = a0 + sw;
  std::string t = "t" + std::to_string(stage);
  // A factor of 1 gives argument 1 and a factor of 0 gives argument 2, hence the swapped order
  // inside mix.
  auto blend = [&](const std::string& f) { return "mix(" + x2 + ", " + x1 + ", " + f + ")"; };
  switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return "2.0 * " + x1 + " * " + x2;
    case D3DTOP_MODULATE4X: return "4.0 * " + x1 + " * " + x2;
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + x1 + " + " + x2 + " - 0.5)";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA: return blend("vDiffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA: return blend(t + ".a");
    case D3DTOP_BLENDFACTORALPHA: return blend("gw_TFactor.a");
    // Argument 1 is taken as already multiplied by its alpha, so only argument 2 is scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return blend("cur.a");
    case D3DTOP_PREMODULATE: return x1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return x1 + " * " + x2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a";
    // Maps both arguments from 0..1 to -1..1 before the dot product, so 0.5 counts as 0. It reads
    // .rgb whatever the suffix is, and for colour spreads the single result over three channels.
    case D3DTOP_DOTPRODUCT3:
      return "(" + std::string(sw == ".a" ? "" : "vec3") + "(dot((" + a1 + ".rgb - 0.5) * 2.0, (" + a2 +
             ".rgb - 0.5) * 2.0)))";
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE: return "cur" + sw;
    default: return "cur" + sw;
  }
}

}  // namespace

GLuint BuildFixedFunctionProgram(const FixedFunctionKey& key, std::string& log) {
  // Marks the texture coordinate sets in use, so that only those are declared and passed on. The
  // mask keeps the index within the array and must match the one used for tc below.
  bool usedSet[8] = {};
  for (int s = 0; s < key.stageCount; ++s) usedSet[key.stages[s].texCoordIndex & 7] = true;
  // The qualifier has to be the same on both sides of the interface. It applies to the two
  // colours, while texture coordinates are always interpolated.
  std::string interp = key.flat ? "flat " : "";

  std::string vs = "#version 330 core\n";
  vs += kVertexHelpers;
  vs += "in vec4 gw_Position;\nin vec4 gw_Diffuse;\nin vec4 gw_Specular;\n";
  vs += "uniform mat4 gw_WorldViewProj;\n";
  vs += interp + "out vec4 vDiffuse;\n" + interp + "out vec4 vSpecular;\n";
  for (int i = 0; i < 8; ++i)
    if (usedSet[i]) vs += "in vec4 gw_TexCoord" + std::to_string(i) + ";\nout vec4 vTex" + std::to_string(i) + ";\n";
  vs += "void main() {\n";
  vs += key.rhw ? "  gl_Position = d3d_screen(gw_Position);\n"
                : "  gl_Position = d3d_clip(mul(gw_Position, gw_WorldViewProj));\n";
  vs += "  vDiffuse = gw_Diffuse;\n  vSpecular = gw_Specular;\n";
  for (int i = 0; i < 8; ++i)
    if (usedSet[i]) vs += "  vTex" + std::to_string(i) + " = gw_TexCoord" + std::to_string(i) + ";\n";
  vs += "}\n";

  std::string fs = "#version 330 core\n";
  fs += kFragmentHelpers;
  fs += interp + "in vec4 vDiffuse;\n" + interp + "in vec4 vSpecular;\n";
  for (int i = 0; i < 8; ++i)
    if (usedSet[i]) fs += "in vec4 vTex" + std::to_string(i) + ";\n";
  fs += "uniform vec4 gw_TFactor;\nuniform vec4 gw_Const[8];\nuniform vec4 gw_BumpMat[8];\nuniform float gw_SpecularEnable;\n";
  for (int s = 0; s < key.stageCount; ++s)
    if (key.stages[s].hasTexture) fs += "uniform sampler2D gw_Tex" + std::to_string(s) + ";\n";
  // cur starts as the diffuse colour, so D3DTA_CURRENT in stage 0 reads diffuse, and with no
  // stages at all the diffuse colour goes straight through.
  fs += "void main() {\n  vec4 cur = vDiffuse;\n  vec4 temp = vec4(0.0);\n  vec2 bump = vec2(0.0);\n";
  for (int s = 0; s < key.stageCount; ++s) {
    const FixedFunctionStage& st = key.stages[s];
    std::string n = std::to_string(s);
    std::string tc = "vTex" + std::to_string(st.texCoordIndex & 7) + ".xy";
    // A bump stage shifts the coordinates of the stage right after it and of no later one.
    if (s > 0 && (key.stages[s - 1].colorOp == D3DTOP_BUMPENVMAP || key.stages[s - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE))
      tc = "(" + tc + " + bump)";
    // Without a texture tN is still declared, as white, so arguments that name it compile and a
    // modulate leaves the other argument unchanged.
    if (st.hasTexture)
      fs += "  vec4 t" + n + " = texture(gw_Tex" + n + ", " + tc + ");\n";
    else
      fs += "  vec4 t" + n + " = vec4(1.0);\n";
    if (st.colorOp == D3DTOP_BUMPENVMAP || st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
      // The texture holds signed offsets (du, dv) stored as unsigned values.
      fs += "  { vec2 d = t" + n + ".rg * 2.0 - 1.0; vec4 m = gw_BumpMat[" + n +
            "]; bump = vec2(m.x * d.x + m.z * d.y, m.y * d.x + m.w * d.y); }\n";
      // A bump stage produces only the offset. cur and temp keep their values for the next stage.
      continue;
    }
    std::string a0 = Arg(st.colorArg0, s), a1 = Arg(st.colorArg1, s), a2 = Arg(st.colorArg2, s);
    std::string color = Op(st.colorOp, a0, a1, a2, ".rgb", s);
    std::string alpha;
    // The dot product also fills alpha, so the stage's own alpha operation is ignored.
    if (st.colorOp == D3DTOP_DOTPRODUCT3) {
      alpha = "(" + color + ").r";
    } else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
      // With alpha disabled or never set, the alpha of cur is carried on, even when the result
      // goes to temp.
      alpha = "cur.a";
    } else {
      alpha = Op(st.alphaOp, Arg(st.alphaArg0, s), Arg(st.alphaArg1, s), Arg(st.alphaArg2, s), ".a", s);
    }
    std::string dest = (st.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "cur";
    // Colour and alpha are worked out into locals before the target is written, so both see cur as
    // the previous stage left it. The clamp holds each stage to 0..1: a MODULATE2X of 0.8 and 0.8
    // gives 1.28 and is stored as 1.
    fs += "  { vec3 c = vec3(" + color + "); float a = float(" + alpha + "); " + dest +
          " = clamp(vec4(c, a), 0.0, 1.0); }\n";
  }
  // Specular is added after all stages and leaves alpha alone. Its switch is a uniform factor and
  // not part of the key, so turning it on or off needs no other program.
  fs += "  cur.rgb = clamp(cur.rgb + vSpecular.rgb * gw_SpecularEnable, 0.0, 1.0);\n";
  fs += "  gw_Output(cur);\n}\n";

  return BuildProgram(vs, fs, log);
}

}  // namespace plat::gfx
