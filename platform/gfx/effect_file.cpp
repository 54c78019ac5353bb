/*
 * Turns the text of an effect file into an EffectDescription in one pass over its lines, then
 * checks the names that refer to other parts of the file. Each line is cut into words, and two
 * pointers, to the open technique and the open pass, decide which keywords are allowed on it.
 * State lines go through fixed tables that give both the Direct3D number of the state and the kind
 * of value it takes, and the kind selects the value names. References are checked only after the
 * last line, so a block may be used before it is defined. The first error ends the parse.
 */
#include "platform/gfx/effect_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace plat::gfx {

// The pointer leads into the code vector and holds only until that vector changes. An unknown name
// gives null.
const EffectCode* EffectDescription::FindCode(std::string_view name) const {
  for (const EffectCode& c : code)
    if (c.name == name) return &c;
  return nullptr;
}

namespace {

// Tells ValueNames which words a state accepts as its value. States of kind Number have no words
// and take numerals alone.
enum class Kind { Number, Bool, Cmp, Blend, BlendOp, StencilOp, Cull, Fill, Shade, ZBuffer, TexOp, TexArg };

struct StateName {
  const char* name;
  DWORD value;
  Kind kind;
};

// Names are matched exactly, in capitals. A state without a row here is refused as unknown, so
// supporting a new one means adding a row with the right kind.
const StateName kRenderStates[] = {
    {"ZENABLE", D3DRS_ZENABLE, Kind::ZBuffer},
    {"FILLMODE", D3DRS_FILLMODE, Kind::Fill},
    {"SHADEMODE", D3DRS_SHADEMODE, Kind::Shade},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, Kind::Bool},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, Kind::Bool},
    {"SRCBLEND", D3DRS_SRCBLEND, Kind::Blend},
    {"DESTBLEND", D3DRS_DESTBLEND, Kind::Blend},
    {"CULLMODE", D3DRS_CULLMODE, Kind::Cull},
    {"ZFUNC", D3DRS_ZFUNC, Kind::Cmp},
    {"ALPHAREF", D3DRS_ALPHAREF, Kind::Number},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC, Kind::Cmp},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, Kind::Bool},
    {"SPECULARENABLE", D3DRS_SPECULARENABLE, Kind::Bool},
    {"STENCILENABLE", D3DRS_STENCILENABLE, Kind::Bool},
    {"STENCILFAIL", D3DRS_STENCILFAIL, Kind::StencilOp},
    {"STENCILZFAIL", D3DRS_STENCILZFAIL, Kind::StencilOp},
    {"STENCILPASS", D3DRS_STENCILPASS, Kind::StencilOp},
    {"STENCILFUNC", D3DRS_STENCILFUNC, Kind::Cmp},
    {"STENCILREF", D3DRS_STENCILREF, Kind::Number},
    {"STENCILMASK", D3DRS_STENCILMASK, Kind::Number},
    {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, Kind::Number},
    {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, Kind::Number},
    {"LIGHTING", D3DRS_LIGHTING, Kind::Bool},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, Kind::Number},
    {"BLENDOP", D3DRS_BLENDOP, Kind::BlendOp},
    {"SCISSORTESTENABLE", D3DRS_SCISSORTESTENABLE, Kind::Bool},
    {"FOGENABLE", D3DRS_FOGENABLE, Kind::Bool},
};

const StateName kStageStates[] = {
    {"COLOROP", D3DTSS_COLOROP, Kind::TexOp},       {"COLORARG0", D3DTSS_COLORARG0, Kind::TexArg},
    {"COLORARG1", D3DTSS_COLORARG1, Kind::TexArg},  {"COLORARG2", D3DTSS_COLORARG2, Kind::TexArg},
    {"ALPHAOP", D3DTSS_ALPHAOP, Kind::TexOp},       {"ALPHAARG0", D3DTSS_ALPHAARG0, Kind::TexArg},
    {"ALPHAARG1", D3DTSS_ALPHAARG1, Kind::TexArg},  {"ALPHAARG2", D3DTSS_ALPHAARG2, Kind::TexArg},
    {"TEXCOORDINDEX", D3DTSS_TEXCOORDINDEX, Kind::Number}, {"RESULTARG", D3DTSS_RESULTARG, Kind::TexArg},
};

// The tables are separate because one word can mean different numbers: ZERO is 1 as a blend factor
// but 2 as a stencil operation, and ADD is 1 as a blend operation but 7 as a texture operation.
// They are static, so the returned reference stays valid.
const std::unordered_map<std::string, DWORD>& ValueNames(Kind kind) {
  static const std::unordered_map<std::string, DWORD> boolean{{"TRUE", 1}, {"FALSE", 0}};
  static const std::unordered_map<std::string, DWORD> cmp{{"NEVER", 1},   {"LESS", 2},     {"EQUAL", 3},
                                                          {"LESSEQUAL", 4}, {"GREATER", 5}, {"NOTEQUAL", 6},
                                                          {"GREATEREQUAL", 7}, {"ALWAYS", 8}};
  static const std::unordered_map<std::string, DWORD> blend{
      {"ZERO", 1},      {"ONE", 2},          {"SRCCOLOR", 3},  {"INVSRCCOLOR", 4},  {"SRCALPHA", 5},
      {"INVSRCALPHA", 6}, {"DESTALPHA", 7},  {"INVDESTALPHA", 8}, {"DESTCOLOR", 9}, {"INVDESTCOLOR", 10},
      {"SRCALPHASAT", 11}};
  static const std::unordered_map<std::string, DWORD> blendOp{{"ADD", 1}, {"SUBTRACT", 2}, {"REVSUBTRACT", 3},
                                                              {"MIN", 4}, {"MAX", 5}};
  static const std::unordered_map<std::string, DWORD> stencil{{"KEEP", 1},    {"ZERO", 2},   {"REPLACE", 3},
                                                              {"INCRSAT", 4}, {"DECRSAT", 5}, {"INVERT", 6},
                                                              {"INCR", 7},    {"DECR", 8}};
  static const std::unordered_map<std::string, DWORD> cull{{"NONE", 1}, {"CW", 2}, {"CCW", 3}};
  static const std::unordered_map<std::string, DWORD> fill{{"POINT", 1}, {"WIREFRAME", 2}, {"SOLID", 3}};
  static const std::unordered_map<std::string, DWORD> shade{{"FLAT", 1}, {"GOURAUD", 2}};
  static const std::unordered_map<std::string, DWORD> zb{{"TRUE", 1}, {"FALSE", 0}, {"USEW", 2}};
  static const std::unordered_map<std::string, DWORD> texOp{
      {"DISABLE", 1},     {"SELECTARG1", 2}, {"SELECTARG2", 3},        {"MODULATE", 4},          {"MODULATE2X", 5},
      {"MODULATE4X", 6},  {"ADD", 7},        {"ADDSIGNED", 8},         {"ADDSIGNED2X", 9},       {"SUBTRACT", 10},
      {"ADDSMOOTH", 11},  {"BLENDDIFFUSEALPHA", 12}, {"BLENDTEXTUREALPHA", 13}, {"BLENDFACTORALPHA", 14},
      {"BLENDCURRENTALPHA", 16}, {"BUMPENVMAP", 22}, {"DOTPRODUCT3", 24}, {"MULTIPLYADD", 25}, {"LERP", 26}};
  static const std::unordered_map<std::string, DWORD> texArg{{"DIFFUSE", 0}, {"CURRENT", 1}, {"TEXTURE", 2},
                                                             {"TFACTOR", 3}, {"SPECULAR", 4}, {"TEMP", 5}};
  static const std::unordered_map<std::string, DWORD> none;
  switch (kind) {
    case Kind::Bool: return boolean;
    case Kind::Cmp: return cmp;
    case Kind::Blend: return blend;
    case Kind::BlendOp: return blendOp;
    case Kind::StencilOp: return stencil;
    case Kind::Cull: return cull;
    case Kind::Fill: return fill;
    case Kind::Shade: return shade;
    case Kind::ZBuffer: return zb;
    case Kind::TexOp: return texOp;
    case Kind::TexArg: return texArg;
    // Kind::Number ends up here; the empty table makes every word that isn't a numeral fail.
    default: return none;
  }
}

// Leaves out untouched on failure, which lets ParseValue go on to try the names.
bool ParseNumber(const std::string& word, DWORD& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // Base 0 takes the base from the prefix: 16 and 0x10 are both sixteen, while 010 is octal and
  // means eight.
  unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  // The whole word must be used up, so 12abc fails. The range check refuses 4294967296, and also
  // -1, which strtoull turns into its largest value.
  if (*end != '\0' || v > 0xFFFFFFFFull) return false;
  out = DWORD(v);
  return true;
}

// Numerals come first and aren't compared with the names of the kind: for CULLMODE, both CCW and 3
// give 3, and a number without a name is passed on as well.
bool ParseValue(Kind kind, const std::string& word, DWORD& out) {
  if (ParseNumber(word, out)) return true;
  const auto& names = ValueNames(kind);
  auto it = names.find(word);
  if (it == names.end()) return false;
  out = it->second;
  return true;
}

// Splits at white space and drops the rest of the line from the first word that starts with '#'. A
// '#' inside a word is kept: "a#b c # d" gives "a#b" and "c". A blank or comment line gives no
// words.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w[0] == '#') break;
    words.push_back(w);
  }
  return words;
}

bool IsIdentifier(const std::string& s) {
  // The casts are needed because a negative char is not a valid argument for isalpha or isalnum,
  // and bytes above 127 can be negative.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace

// On failure out may hold what was read up to the error, so it is of use only when the result is
// true. On success error is not written.
bool ParseEffect(std::string_view text, std::string_view fileName, EffectDescription& out, std::string& error) {
  out = EffectDescription{};
  std::vector<std::string> lines;
  {
    std::string current;
    // Blank lines are kept, because the index into lines is what gives the line number in
    // messages. A carriage return before the newline is removed, and a last line without a newline
    // still counts.
    for (char c : text) {
      if (c == '\n') {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        lines.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    if (!current.empty()) lines.push_back(current);
  }
  // Takes a zero-based index and prints it one higher. It returns false so that a check can report
  // and leave in a single statement.
  auto fail = [&](size_t line, const std::string& what) {
    error = std::string(fileName) + "(" + std::to_string(line + 1) + "): " + what;
    return false;
  };
  bool sawHeader = false;
  // Non-null while a block is open. A pass opens only inside a technique, and the technique can't
  // close before its pass does, so an open pass implies an open technique.
  EffectTechnique* technique = nullptr;
  EffectPass* pass = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> w = Words(lines[i]);
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (!sawHeader) {
      if (key != "effect" || w.size() != 2 || w[1] != "1") return fail(i, "the file must begin with \"effect 1\"");
      sawHeader = true;
      continue;
    }
    // Tested ahead of the pass and technique branches, so a code line in either gets this message
    // rather than "unknown word".
    if (key == "code") {
      if (technique) return fail(i, "code inside a technique");
      if (w.size() != 2 || !IsIdentifier(w[1])) return fail(i, "code needs a name");
      // FindCode returns the first match, so a second block of the same name could never be
      // reached.
      if (out.FindCode(w[1])) return fail(i, "code '" + w[1] + "' is defined twice");
      EffectCode code;
      code.name = w[1];
      code.firstLine = int(i) + 2;
      size_t j = i + 1;
      for (; j < lines.size(); ++j) {
        // The words serve only to spot endcode; the line itself is stored unchanged, so GLSL lines
        // such as #define, which Words would drop as comments, survive. endcode must be the only
        // word on its line, apart from a comment.
        std::vector<std::string> e = Words(lines[j]);
        if (e.size() == 1 && e[0] == "endcode") break;
        code.text += lines[j];
        code.text += '\n';
      }
      if (j == lines.size()) return fail(i, "code '" + w[1] + "' has no endcode");
      out.code.push_back(std::move(code));
      // Lands on the endcode line, and the loop's own increment moves past it.
      i = j;
      continue;
    }
    // Must come before the technique branch, since technique is also set while a pass is open.
    if (pass) {
      if (key == "endpass") {
        pass = nullptr;
      } else if (key == "vertexshader" || key == "pixelshader") {
        // Only the name is stored; whether such a block exists is checked after the last line. A
        // repeated keyword replaces the earlier name.
        if (w.size() != 2) return fail(i, key + " needs a code name");
        (key == "vertexshader" ? pass->vertexShader : pass->pixelShader) = w[1];
      } else if (key == "state") {
        if (w.size() != 3) return fail(i, "state needs a name and a value");
        const StateName* found = nullptr;
        for (const StateName& s : kRenderStates)
          if (w[1] == s.name) found = &s;
        if (!found) return fail(i, "unknown render state '" + w[1] + "'");
        // The stage keeps its default of -1, which marks this as a render state; the stage branch
        // below overwrites it.
        EffectState st;
        st.state = found->value;
        if (!ParseValue(found->kind, w[2], st.value)) return fail(i, "bad value '" + w[2] + "' for " + w[1]);
        pass->states.push_back(st);
      } else if (key == "stage") {
        DWORD stage = 0;
        // The word count is tested first, so w[1] to w[3] exist when they are read. The value is
        // unsigned, so the upper bound is enough.
        if (w.size() != 4 || !ParseNumber(w[1], stage) || stage > 7) return fail(i, "stage needs a number 0 to 7, a name and a value");
        const StateName* found = nullptr;
        for (const StateName& s : kStageStates)
          if (w[2] == s.name) found = &s;
        if (!found) return fail(i, "unknown texture stage state '" + w[2] + "'");
        EffectState st;
        st.stage = int(stage);
        st.state = found->value;
        if (!ParseValue(found->kind, w[3], st.value)) return fail(i, "bad value '" + w[3] + "' for " + w[2]);
        pass->states.push_back(st);
      } else {
        return fail(i, "unknown word '" + key + "' in a pass");
      }
      continue;
    }
    if (technique) {
      if (key == "endtechnique") {
        if (technique->passes.empty()) return fail(i, "technique '" + technique->name + "' has no pass");
        technique = nullptr;
      } else if (key == "pass") {
        if (w.size() != 2) return fail(i, "pass needs a name");
        technique->passes.push_back(EffectPass{});
        // Stays valid while the pass is open, because another pass can be added only after endpass
        // has cleared the pointer.
        pass = &technique->passes.back();
        pass->name = w[1];
        pass->line = int(i) + 1;
      } else {
        return fail(i, "unknown word '" + key + "' in a technique");
      }
      continue;
    }
    if (key == "parameter") {
      if (w.size() < 3 || !IsIdentifier(w[2])) return fail(i, "parameter needs a type and a name");
      static const std::pair<const char*, EffectParameter::Type> types[] = {
          {"float", EffectParameter::Type::Float},   {"float2", EffectParameter::Type::Float2},
          {"float3", EffectParameter::Type::Float3}, {"float4", EffectParameter::Type::Float4},
          {"float4x4", EffectParameter::Type::Float4x4}, {"int", EffectParameter::Type::Int},
          {"bool", EffectParameter::Type::Bool},     {"texture", EffectParameter::Type::Texture}};
      EffectParameter p;
      bool known = false;
      for (const auto& [name, type] : types)
        if (w[1] == name) {
          p.type = type;
          known = true;
        }
      if (!known) return fail(i, "unknown parameter type '" + w[1] + "'");
      for (const EffectParameter& q : out.parameters)
        if (q.name == w[2]) return fail(i, "parameter '" + w[2] + "' is defined twice");
      p.name = w[2];
      // A matrix starts as the identity: in a 4 x 4 array, elements 0, 5, 10 and 15 are the
      // diagonal. Values given in the file overwrite it from element 0 on.
      if (p.type == EffectParameter::Type::Float4x4) p.defaults[0] = p.defaults[5] = p.defaults[10] = p.defaults[15] = 1;
      if (w.size() > 3) {
        // Four words come before the first value, so "parameter float4 Diffuse = 1 1 1 1" has
        // eight and fills defaults 0 to 3. More than 16 values would run past the array, and an
        // equals sign with nothing after it is refused.
        if (w[3] != "=" || p.type == EffectParameter::Type::Texture || w.size() - 4 > 16 || w.size() == 4)
          return fail(i, "bad default value of '" + p.name + "'");
        for (size_t k = 4; k < w.size(); ++k) {
          char* end = nullptr;
          p.defaults[k - 4] = std::strtof(w[k].c_str(), &end);
          // Catches words without any number too: strtof then leaves end at the start of the word,
          // which is never empty.
          if (*end != '\0') return fail(i, "bad number '" + w[k] + "'");
        }
      }
      out.parameters.push_back(p);
    } else if (key == "sampler") {
      DWORD unit = 0;
      if (w.size() < 3 || !IsIdentifier(w[1]) || !ParseNumber(w[2], unit) || unit > 15)
        return fail(i, "sampler needs a name and a unit 0 to 15");
      EffectSampler s;
      s.name = w[1];
      s.unit = int(unit);
      for (size_t k = 3; k + 1 < w.size() + 1; k += 2) {
        // Options come in pairs from word 3. "sampler S 1 texture" has four words, so k + 1 is 4
        // and the line is refused before w[k + 1] is read.
        if (k + 1 >= w.size()) return fail(i, "sampler option '" + w[k] + "' needs a value");
        const std::string& o = w[k];
        const std::string& v = w[k + 1];
        if (o == "texture") {
          // May name a parameter declared further down; the check waits until all lines are read.
          s.texture = v;
        } else if (o == "filter") {
          if (v != "point" && v != "linear") return fail(i, "filter is point or linear");
          s.minFilter = s.magFilter = v == "point" ? D3DTEXF_POINT : D3DTEXF_LINEAR;
        } else if (o == "address") {
          if (v == "clamp") s.address = D3DTADDRESS_CLAMP;
          else if (v == "wrap") s.address = D3DTADDRESS_WRAP;
          else if (v == "mirror") s.address = D3DTADDRESS_MIRROR;
          else return fail(i, "address is clamp, wrap or mirror");
        } else {
          return fail(i, "unknown sampler option '" + o + "'");
        }
      }
      out.samplers.push_back(s);
    } else if (key == "technique") {
      if (w.size() != 2 || !IsIdentifier(w[1])) return fail(i, "technique needs a name");
      for (const EffectTechnique& t : out.techniques)
        if (t.name == w[1]) return fail(i, "technique '" + w[1] + "' is defined twice");
      out.techniques.push_back(EffectTechnique{});
      // Passes point into the technique list, which must not move while one is open.
      technique = &out.techniques.back();
      technique->name = w[1];
    } else {
      return fail(i, "unknown word '" + key + "'");
    }
  }
  // Reached when the file is empty or holds only blank lines and comments, as the test in the loop
  // then never runs.
  if (!sawHeader) return fail(0, "the file must begin with \"effect 1\"");
  // Also catches a file that ends inside a pass, since its technique is still open.
  if (technique) return fail(lines.size() - 1, "technique '" + technique->name + "' has no endtechnique");
  // Every name used must exist.
  for (const EffectSampler& s : out.samplers) {
    if (s.texture.empty()) continue;
    bool found = false;
    for (const EffectParameter& p : out.parameters)
      if (p.name == s.texture && p.type == EffectParameter::Type::Texture) found = true;
    if (!found) return fail(0, "sampler '" + s.name + "' names no texture parameter '" + s.texture + "'");
  }
  for (const EffectTechnique& t : out.techniques)
    for (const EffectPass& p : t.passes) {
      // True when exactly one of the two names is missing. Both empty is allowed and selects the
      // fixed-function pipeline.
      if (p.vertexShader.empty() != p.pixelShader.empty())
        return fail(size_t(p.line - 1), "a pass needs both a vertex and a pixel shader, or neither");
      for (const std::string* name : {&p.vertexShader, &p.pixelShader})
        if (!name->empty() && !out.FindCode(*name))
          return fail(size_t(p.line - 1), "no code named '" + *name + "'");
    }
  return true;
}

}  // namespace plat::gfx
