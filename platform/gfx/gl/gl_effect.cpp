// Effects: a parsed effect file whose passes are compiled into OpenGL
// programs. Parameters are uniforms; samplers take an effect texture or the
// device's texture of their unit; pass states go through the device.
#include <cstring>
#include <map>

#include "platform/base/paths.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/effect_file.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/gl/gl_shader_text.h"

namespace plat::gfx {

namespace {

// A reference-counted byte block that the D3DX entry points hand out for error text and for
// D3DXCreateBuffer. It starts with one reference, owned by whoever receives it, and deletes itself
// when the last one is released, so it must live on the heap.
class Buffer final : public ID3DXBuffer {
 public:
  // The bytes start out as zero, and the vector is not resized afterwards, so the pointer from
  // GetBufferPointer holds for the buffer's whole life.
  explicit Buffer(size_t size) : data_(size, 0) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied to a local because refs_ is gone once delete this has run.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  void* GetBufferPointer() override { return data_.data(); }
  DWORD GetBufferSize() override { return DWORD(data_.size()); }

 private:
  ULONG refs_ = 1;
  std::vector<uint8_t> data_;
};

// Copies the text with its terminating zero, so the caller can read the buffer as a C string.
// GetBufferSize counts that zero too: "abc" gives 4.
ID3DXBuffer* TextBuffer(const std::string& text) {
  auto* b = new Buffer(text.size() + 1);
  std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
  return b;
}

// Gives the GLSL type a parameter is declared with, or null for types that get no uniform of their
// own, such as Texture. Compile skips those when it writes the declarations.
const char* GlslType(EffectParameter::Type t) {
  switch (t) {
    case EffectParameter::Type::Float: return "float";
    case EffectParameter::Type::Float2: return "vec2";
    case EffectParameter::Type::Float3: return "vec3";
    case EffectParameter::Type::Float4: return "vec4";
    case EffectParameter::Type::Float4x4: return "mat4";
    case EffectParameter::Type::Int: return "int";
    case EffectParameter::Type::Bool: return "bool";
    default: return nullptr;
  }
}

// Number of floats a value of this type takes up in Parameter::values. Texture falls into the
// default and yields 1, which is why the setters and getters test for Texture separately.
int Components(EffectParameter::Type t) {
  switch (t) {
    case EffectParameter::Type::Float2: return 2;
    case EffectParameter::Type::Float3: return 3;
    case EffectParameter::Type::Float4: return 4;
    case EffectParameter::Type::Float4x4: return 16;
    default: return 1;
  }
}

// The current value of one effect parameter. Every type but Texture lives in values as floats, Int
// and Bool included; a Texture uses the pointer, which holds a reference while it is set.
struct Parameter {
  EffectParameter desc;
  float values[16] = {};
  IDirect3DBaseTexture9* texture = nullptr;
  // Goes up with each set. It starts at 1 while CompiledPass::uploaded starts at 0, so the first
  // Apply of a pass sends the defaults too.
  uint64_t version = 1;
};

// One pass as OpenGL sees it. Uniform values belong to a program object, so each pass tracks for
// itself which parameter versions it has received. A program of 0 means the pass has no shaders or
// is not built.
struct CompiledPass {
  GLuint program = 0;
  std::vector<GLint> locations;   // per parameter
  std::vector<uint64_t> uploaded;  // per parameter
};

// An effect runs in a fixed order: Compile once, then Begin, BeginPass, draws, EndPass and End.
// The setters only store values and raise versions; during a pass the effect is registered as the
// device's program user, and Apply sends what has changed. Handles are pointers to the names held
// in desc_ and params_, so neither vector may change after construction.
class GlEffect final : public ID3DXEffect, public GlDeviceChild, public GlProgramUser {
 public:
  // Takes a reference on the device, which the destructor gives back, and copies each parameter
  // together with its default values.
  GlEffect(GlDevice* device, EffectDescription desc) : GlDeviceChild(device), desc_(std::move(desc)) {
    device->AddRef();
    for (const EffectParameter& p : desc_.parameters) {
      Parameter q;
      q.desc = p;
      std::memcpy(q.values, p.defaults, sizeof q.values);
      params_.push_back(q);
    }
  }
  ~GlEffect() override {
    for (Parameter& p : params_)
      if (p.texture) p.texture->Release();
    // device_ is null after Orphan, and then there is neither a program left to delete nor a
    // device reference to return.
    if (device_) {
      // Deleting programs is an OpenGL call, so the device's context has to be current first.
      device_->MakeCurrent();
      // The device must not keep a pointer to an effect that is being destroyed.
      if (device_->programUser() == this) device_->SetProgramUser(nullptr);
      for (auto& t : passes_)
        for (auto& p : t) DeleteProgram(p.program);
      // Copied before Detach because the pointer is still needed for the Release, which comes last
      // as it may destroy the device.
      IDirect3DDevice9* d = device_;
      Detach();
      d->Release();
    }
  }

  // Compiles every pass; false with the compiler's words in `log`.
  bool Compile(const std::string& fileName, std::string& log) {
    // passes_ runs parallel to desc_.techniques and their passes, so the same pair of indices
    // finds a pass's description and its program. The sizes are set before the references to
    // elements are taken.
    passes_.resize(desc_.techniques.size());
    const EffectCode* common = desc_.FindCode("common");
    // One block of declarations serves both shaders of every pass. Texture parameters have no GLSL
    // type and are left out; shaders reach them through the samplers.
    std::string uniforms;
    for (const Parameter& p : params_)
      if (const char* t = GlslType(p.desc.type)) uniforms += std::string("uniform ") + t + " " + p.desc.name + ";\n";
    for (size_t t = 0; t < desc_.techniques.size(); ++t) {
      const EffectTechnique& tech = desc_.techniques[t];
      passes_[t].resize(tech.passes.size());
      for (size_t i = 0; i < tech.passes.size(); ++i) {
        const EffectPass& pass = tech.passes[i];
        CompiledPass& out = passes_[t][i];
        // -1 is what OpenGL reports for a uniform a program does not use. Passes skipped below
        // keep it for all parameters, and Apply passes over such entries.
        out.locations.assign(params_.size(), -1);
        out.uploaded.assign(params_.size(), 0);
        // A pass without a vertex shader keeps program 0, and BeginPass then clears the device's
        // program user instead of setting it.
        if (pass.vertexShader.empty()) continue;
        auto body = [&](const EffectCode* code) {
          std::string s;
          if (common && common != code)
            s += "#line " + std::to_string(common->firstLine) + " 0\n" + common->text;
          s += "#line " + std::to_string(code->firstLine) + " 0\n" + code->text;
          return s;
        };
        // VARYING is out here and in for the fragment shader, so shared code can declare an
        // interpolated value once and have it work on both sides.
        std::string vs = "#version 330 core\n#define VARYING out\n";
        vs += kVertexHelpers;
        vs += "in vec4 gw_Position;\nin vec4 gw_Diffuse;\nin vec4 gw_Specular;\nin vec3 gw_Normal;\n";
        for (int k = 0; k < 8; ++k) vs += "in vec4 gw_TexCoord" + std::to_string(k) + ";\n";
        vs += uniforms + body(desc_.FindCode(pass.vertexShader));
        std::string fs = "#version 330 core\n#define VARYING in\n";
        fs += kFragmentHelpers;
        fs += uniforms;
        // Samplers are declared for the fragment shader alone, so a vertex shader cannot use them.
        for (const EffectSampler& s : desc_.samplers) fs += "uniform sampler2D " + s.name + ";\n";
        fs += body(desc_.FindCode(pass.pixelShader));
        std::string errors;
        out.program = BuildProgram(vs, fs, errors);
        if (!out.program) {
          log = fileName + ": technique '" + tech.name + "', pass '" + pass.name + "':\n" + errors;
          return false;
        }
        // glUniform1i below writes to the program in use, so it has to be bound before the sampler
        // units are set.
        glUseProgram(out.program);
        for (size_t p = 0; p < params_.size(); ++p)
          out.locations[p] = glGetUniformLocation(out.program, params_[p].desc.name.c_str());
        // A sampler's unit never changes, so it is stored in the program once here; later only the
        // texture bound to that unit varies.
        for (const EffectSampler& s : desc_.samplers) {
          GLint loc = glGetUniformLocation(out.program, s.name.c_str());
          if (loc >= 0) glUniform1i(loc, s.unit);
        }
      }
    }
    // The loop has bound programs directly and not through the device, so the device is told that
    // its idea of the OpenGL state no longer holds.
    glUseProgram(0);
    device_->InvalidateState();
    // The first technique is current until SetTechnique picks another. With no technique current_
    // stays -1 and Begin refuses.
    if (!desc_.techniques.empty()) current_ = 0;
    return true;
  }

  // ---- IDirect3DUnknown
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // For a device that goes away before the effect does. The programs are deleted while the device
  // is still there and their names set to 0; the object then lives on without a device until its
  // last Release.
  void Orphan() override {
    for (auto& t : passes_)
      for (auto& p : t) {
        DeleteProgram(p.program);
        p.program = 0;
      }
    IDirect3DDevice9* d = device_;
    Detach();
    (void)d;  // the device is going; its reference goes with it
  }

  HRESULT GetDevice(IDirect3DDevice9** out) override {
    if (!out || !device_) return D3DERR_INVALIDCALL;
    *out = device_;
    // The caller receives its own reference and has to release it.
    device_->AddRef();
    return D3D_OK;
  }

  // The handle returned is the address of the stored name, which FindTechnique later recognises by
  // pointer alone.
  D3DXHANDLE GetTechniqueByName(const char* name) override {
    int t = FindTechnique(name);
    return t < 0 ? nullptr : desc_.techniques[size_t(t)].name.c_str();
  }
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
    if (parent) return nullptr;  // parameters have no members
    int p = FindParameter(name);
    return p < 0 ? nullptr : params_[size_t(p)].desc.name.c_str();
  }
  D3DXHANDLE GetTechnique(UINT index) override {
    return index < desc_.techniques.size() ? desc_.techniques[index].name.c_str() : nullptr;
  }
  HRESULT SetTechnique(D3DXHANDLE technique) override {
    int t = FindTechnique(technique);
    // The technique cannot change between Begin and End, because Begin saved the states of the
    // current one and BeginPass indexes its passes.
    if (t < 0 || active_) return D3DERR_INVALIDCALL;
    current_ = t;
    return D3D_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override {
    return current_ < 0 ? nullptr : desc_.techniques[size_t(current_)].name.c_str();
  }
  HRESULT ValidateTechnique(D3DXHANDLE technique) override {
    int t = FindTechnique(technique);
    if (t < 0) return D3DERR_INVALIDCALL;
    for (const CompiledPass& p : passes_[size_t(t)])
      if (!p.program && !desc_.techniques[size_t(t)].passes.empty() &&
          !desc_.techniques[size_t(t)].passes[0].vertexShader.empty())
        return D3DERR_INVALIDCALL;
    return D3D_OK;
  }

  HRESULT SetMatrix(D3DXHANDLE h, const D3DMATRIX* m) override {
    Parameter* p = Param(h);
    if (!p || !m || p->desc.type != EffectParameter::Type::Float4x4) return D3DERR_INVALIDCALL;
    // 64 bytes are the 16 floats of the matrix, kept in Direct3D's own order. Apply uploads them
    // without transposing.
    std::memcpy(p->values, &m->m[0][0], 64);
    ++p->version;
    return D3D_OK;
  }
  HRESULT GetMatrix(D3DXHANDLE h, D3DMATRIX* m) override {
    Parameter* p = Param(h);
    if (!p || !m || p->desc.type != EffectParameter::Type::Float4x4) return D3DERR_INVALIDCALL;
    std::memcpy(&m->m[0][0], p->values, 64);
    return D3D_OK;
  }
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
    Parameter* p = Param(h);
    if (!p || !v || Components(p->desc.type) > 4 || p->desc.type == EffectParameter::Type::Texture)
      return D3DERR_INVALIDCALL;
    const float f[4] = {v->x, v->y, v->z, v->w};
    // Only as many components as the type has are written: a Float3 takes x, y and z and ignores
    // w, a Float takes x alone. Matrices, with 16 components, were turned away above.
    std::memcpy(p->values, f, sizeof(float) * size_t(Components(p->desc.type)));
    ++p->version;
    return D3D_OK;
  }
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
    Parameter* p = Param(h);
    if (!p || !v || p->desc.type == EffectParameter::Type::Texture) return D3DERR_INVALIDCALL;
    *v = D3DXVECTOR4{p->values[0], p->values[1], p->values[2], p->values[3]};
    return D3D_OK;
  }
  HRESULT SetFloat(D3DXHANDLE h, float f) override { return SetFloatArray(h, &f, 1); }
  HRESULT GetFloat(D3DXHANDLE h, float* f) override {
    Parameter* p = Param(h);
    if (!p || !f || p->desc.type == EffectParameter::Type::Texture) return D3DERR_INVALIDCALL;
    *f = p->values[0];
    return D3D_OK;
  }
  HRESULT SetFloatArray(D3DXHANDLE h, const float* f, UINT count) override {
    Parameter* p = Param(h);
    if (!p || !f || p->desc.type == EffectParameter::Type::Texture) return D3DERR_INVALIDCALL;
    // A longer array is cut to the size of the type and a shorter one leaves the rest as it was: 6
    // floats sent to a Float3 store 3, and 2 floats replace x and y but keep z.
    UINT n = std::min<UINT>(count, UINT(Components(p->desc.type)));
    std::memcpy(p->values, f, sizeof(float) * n);
    ++p->version;
    return D3D_OK;
  }
  // The integer is stored as a float, exact up to a magnitude of 16777216, and Apply turns it back
  // into an int for the uniform.
  HRESULT SetInt(D3DXHANDLE h, INT v) override { return SetFloat(h, float(v)); }
  HRESULT SetBool(D3DXHANDLE h, BOOL v) override { return SetFloat(h, v ? 1.f : 0.f); }
  HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* texture) override {
    Parameter* p = Param(h);
    if (!p || p->desc.type != EffectParameter::Type::Texture) return D3DERR_INVALIDCALL;
    // The new texture is referenced before the old one is released, so setting the same texture
    // again cannot destroy it in between. Null clears the parameter.
    if (texture) texture->AddRef();
    if (p->texture) p->texture->Release();
    p->texture = texture;
    ++p->version;
    return D3D_OK;
  }
  HRESULT GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** texture) override {
    Parameter* p = Param(h);
    if (!p || !texture || p->desc.type != EffectParameter::Type::Texture) return D3DERR_INVALIDCALL;
    *texture = p->texture;
    // The caller owns the reference it gets here; the parameter keeps its own.
    if (p->texture) p->texture->AddRef();
    return D3D_OK;
  }

  // Opens the current technique and, unless told not to, records the device state that its passes
  // and samplers will overwrite. End puts it back. A second Begin before End is refused, as it
  // would lose the saved values.
  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (!device_ || current_ < 0 || active_) return D3DERR_INVALIDCALL;
    active_ = true;
    saved_.clear();
    savedTextures_.clear();
    saving_ = (flags & D3DXFX_DONOTSAVESTATE) == 0;
    if (saving_) {
      // Remember every state and texture a pass of this technique changes.
      for (const EffectPass& p : desc_.techniques[size_t(current_)].passes)
        for (const EffectState& s : p.states) Save(s.stage, s.state);
      for (const EffectSampler& s : desc_.samplers) {
        // Each unit is saved once even if several samplers share it. GetTexture adds a reference,
        // which savedTextures_ holds until End, and a second call would take one that nobody
        // releases.
        if (!s.texture.empty() && !savedTextures_.count(DWORD(s.unit))) {
          IDirect3DBaseTexture9* t = nullptr;
          device_->GetTexture(DWORD(s.unit), &t);
          savedTextures_[DWORD(s.unit)] = t;
        }
        if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) {
          // The filters are saved as a pair because BindSamplers sets both when minFilter is
          // given; the two address modes go together in the same way. The stage number -2 - unit
          // marks a sampler state, see Save.
          if (s.minFilter >= 0) Save(-2 - s.unit, D3DSAMP_MINFILTER), Save(-2 - s.unit, D3DSAMP_MAGFILTER);
          if (s.address >= 0) Save(-2 - s.unit, D3DSAMP_ADDRESSU), Save(-2 - s.unit, D3DSAMP_ADDRESSV);
        }
      }
    }
    if (passes) *passes = UINT(desc_.techniques[size_t(current_)].passes.size());
    return D3D_OK;
  }

  // Sets the pass's states, then its textures and samplers, and last makes this effect the program
  // user. Passes do not nest, so EndPass has to come before the next BeginPass.
  HRESULT BeginPass(UINT index) override {
    if (!active_ || pass_ >= 0 || index >= passes_[size_t(current_)].size()) return D3DERR_INVALIDCALL;
    pass_ = int(index);
    const EffectPass& p = desc_.techniques[size_t(current_)].passes[index];
    for (const EffectState& s : p.states) {
      // A negative stage marks a render state; otherwise it is the number of the texture stage.
      if (s.stage < 0)
        device_->SetRenderState(D3DRENDERSTATETYPE(s.state), s.value);
      else
        device_->SetTextureStageState(DWORD(s.stage), D3DTEXTURESTAGESTATETYPE(s.state), s.value);
    }
    BindSamplers();
    CompiledPass& c = passes_[size_t(current_)][index];
    device_->SetProgramUser(c.program ? this : nullptr);
    return D3D_OK;
  }

  // Makes parameter changes within an open pass count. Textures have to be bound again here, while
  // changed uniforms need nothing, since Apply finds them by their version.
  HRESULT CommitChanges() override {
    if (pass_ < 0) return D3DERR_INVALIDCALL;
    BindSamplers();
    return D3D_OK;
  }

  HRESULT EndPass() override {
    if (pass_ < 0) return D3DERR_INVALIDCALL;
    pass_ = -1;
    // Gives up the role only if this effect still holds it, so that a program user set in the
    // meantime is left alone.
    if (device_ && device_->programUser() == this) device_->SetProgramUser(nullptr);
    return D3D_OK;
  }

  HRESULT End() override {
    if (!active_) return D3DERR_INVALIDCALL;
    // A pass left open is closed first, so the effect is no longer the program user when the old
    // states return.
    if (pass_ >= 0) EndPass();
    active_ = false;
    if (saving_ && device_) {
      for (const auto& [key, value] : saved_) {
        int stage = key.first;
        if (stage == -1)
          device_->SetRenderState(D3DRENDERSTATETYPE(key.second), value);
        else if (stage >= 0)
          device_->SetTextureStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(key.second), value);
        else
          device_->SetSamplerState(DWORD(-2 - stage), D3DSAMPLERSTATETYPE(key.second), value);
      }
      // SetTexture runs while the saved reference still keeps the texture alive, and only then is
      // that reference released. A null entry restores an empty unit.
      for (auto& [unit, texture] : savedTextures_) {
        device_->SetTexture(unit, texture);
        if (texture) texture->Release();
      }
    }
    saved_.clear();
    savedTextures_.clear();
    return D3D_OK;
  }

  // Nothing to do on loss or reset: values and programs are kept as they are.
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

  // ---- GlProgramUser
  GLuint Program() override {
    if (current_ < 0 || pass_ < 0) return 0;
    return passes_[size_t(current_)][size_t(pass_)].program;
  }
  // Sends the open pass's changed parameters to its program. That program has to be in use,
  // because the glUniform calls write to the current one, and a pass must be open, because pass_
  // is used as an index.
  void Apply() override {
    CompiledPass& c = passes_[size_t(current_)][size_t(pass_)];
    for (size_t i = 0; i < params_.size(); ++i) {
      const Parameter& p = params_[i];
      GLint loc = c.locations[i];
      // Skips uniforms the program does not have and values it already holds. If a parameter went
      // from version 3 to 4 during another pass, this pass still has 3 recorded and uploads it
      // now.
      if (loc < 0 || c.uploaded[i] == p.version) continue;
      switch (p.desc.type) {
        case EffectParameter::Type::Float: glUniform1f(loc, p.values[0]); break;
        case EffectParameter::Type::Float2: glUniform2fv(loc, 1, p.values); break;
        case EffectParameter::Type::Float3: glUniform3fv(loc, 1, p.values); break;
        case EffectParameter::Type::Float4: glUniform4fv(loc, 1, p.values); break;
        // Direct3D's row-major matrix for row vectors is, read column by
        // column, the matrix that multiplies column vectors the same way.
        case EffectParameter::Type::Float4x4: glUniformMatrix4fv(loc, 1, GL_FALSE, p.values); break;
        case EffectParameter::Type::Int:
        case EffectParameter::Type::Bool: glUniform1i(loc, GLint(p.values[0])); break;
        default: break;
      }
      c.uploaded[i] = p.version;
    }
  }

 private:
  // Accepts either a handle given out earlier or a plain name. Comparing pointers first finds
  // handles without reading text; the second loop compares characters, so a name spelled out by
  // the caller works as well.
  int FindTechnique(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < desc_.techniques.size(); ++i)
      if (desc_.techniques[i].name.c_str() == h) return int(i);
    for (size_t i = 0; i < desc_.techniques.size(); ++i)
      if (desc_.techniques[i].name == h) return int(i);
    return -1;
  }
  int FindParameter(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < params_.size(); ++i)
      if (params_[i].desc.name.c_str() == h) return int(i);
    for (size_t i = 0; i < params_.size(); ++i)
      if (params_[i].desc.name == h) return int(i);
    return -1;
  }
  // The pointer leads into params_ and null stands for an unknown handle, which the callers turn
  // into D3DERR_INVALIDCALL or, in BindSamplers, into no texture.
  Parameter* Param(D3DXHANDLE h) {
    int i = FindParameter(h);
    return i < 0 ? nullptr : &params_[size_t(i)];
  }
  // Records a state's present value under a key that also tells its kind: -1 is a render state, 0
  // and up a texture stage, and -2 - unit a sampler. Unit 3 is stored as -5, and -2 - (-5) gives 3
  // again in End.
  void Save(int stage, DWORD state) {
    auto key = std::make_pair(stage, state);
    // The first value saved is the one to keep, and a state named by several passes needs just one
    // entry.
    if (saved_.count(key)) return;
    DWORD value = 0;
    if (stage == -1)
      device_->GetRenderState(D3DRENDERSTATETYPE(state), &value);
    else if (stage >= 0)
      device_->GetTextureStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(state), &value);
    else
      device_->GetSamplerState(DWORD(-2 - stage), D3DSAMPLERSTATETYPE(state), &value);
    saved_[key] = value;
  }
  // Called at the start of a pass and again by CommitChanges. A sampler without a texture name
  // leaves its unit's texture alone, and a negative filter or address leaves those sampler states
  // as the device has them.
  void BindSamplers() {
    for (const EffectSampler& s : desc_.samplers) {
      if (!s.texture.empty()) {
        Parameter* p = Param(s.texture.c_str());
        // A name that matches no parameter unbinds the unit, as does a parameter with no texture
        // set.
        device_->SetTexture(DWORD(s.unit), p ? p->texture : nullptr);
      }
      if (s.minFilter >= 0) {
        device_->SetSamplerState(DWORD(s.unit), D3DSAMP_MINFILTER, DWORD(s.minFilter));
        device_->SetSamplerState(DWORD(s.unit), D3DSAMP_MAGFILTER, DWORD(s.magFilter));
      }
      if (s.address >= 0) {
        device_->SetSamplerState(DWORD(s.unit), D3DSAMP_ADDRESSU, DWORD(s.address));
        device_->SetSamplerState(DWORD(s.unit), D3DSAMP_ADDRESSV, DWORD(s.address));
      }
    }
  }

  ULONG refs_ = 1;
  EffectDescription desc_;
  std::vector<Parameter> params_;
  std::vector<std::vector<CompiledPass>> passes_;
  // Indices of the chosen technique and the open pass, -1 for none. pass_ is 0 or more only
  // between BeginPass and EndPass.
  int current_ = -1;
  int pass_ = -1;
  bool active_ = false;
  bool saving_ = false;
  // Filled by Begin and emptied by End. The key is the coded stage and the state number.
  std::map<std::pair<int, DWORD>, DWORD> saved_;
  std::map<DWORD, IDirect3DBaseTexture9*> savedTextures_;
};

// Shared by both public entry points. The outputs are cleared before any work, so after a failure
// the caller finds a null effect, and error text only where parsing or compiling wrote some.
HRESULT CreateEffect(IDirect3DDevice9* device, std::string_view text, const std::string& fileName, ID3DXEffect** effect,
                     ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!device || !effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateEffect);
  if (FAILED(injected)) return injected;
  EffectDescription desc;
  std::string log;
  if (!ParseEffect(text, fileName, desc, log)) {
    if (errors) *errors = TextBuffer(log);
    return D3DXERR_INVALIDDATA;
  }
  GlDevice* d = AsGlDevice(device);
  // Compile calls OpenGL straight away and needs the context current.
  d->MakeCurrent();
  auto* e = new GlEffect(d, std::move(desc));
  if (!e->Compile(fileName, log)) {
    // Drops the only reference, which deletes the effect along with the programs built so far and
    // returns its device reference.
    e->Release();
    if (errors) *errors = TextBuffer(log);
    return D3DXERR_INVALIDDATA;
  }
  *effect = e;
  return D3D_OK;
}

}  // namespace

}  // namespace plat::gfx

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* file, const void*, void*, DWORD, void*,
                                  ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  if (!file) return D3DERR_INVALIDCALL;
  std::string text;
  // The file is read whole before the device is looked at, so an unreadable file is reported even
  // when the device is null.
  if (!plat::ReadDataFile(file, text)) {
    if (effect) *effect = nullptr;
    if (errors) *errors = plat::gfx::TextBuffer(std::string(file) + ": the file cannot be read");
    return D3DERR_NOTFOUND;
  }
  return plat::gfx::CreateEffect(device, text, file, effect, errors);
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const void*, void*, DWORD, void*,
                         ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (!data) return D3DERR_INVALIDCALL;
  // The length travels with the pointer, so the text needs no terminating zero. "(effect)" takes
  // the place of a file name in messages.
  return plat::gfx::CreateEffect(device, std::string_view(static_cast<const char*>(data), length), "(effect)", effect,
                                 errors);
}

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new plat::gfx::Buffer(size);
  return D3D_OK;
}
