// Compiled script images. The layout, all integers 32-bit little-endian:
//   slot count N (at most 0xFFFFFF), N slot records (kind byte; a constant
//   adds its int32 value, or its scrambled text and a zero byte),
//   entry count M, M entries (name and zero byte, then kind, flags, 2 + 4
//   unused bytes, value, first parameter, count),
//   M entry texts (each with a zero byte), code size S, S bytes of code.
// Load tells an image from source text by its content: a source file's
// fourth byte is never zero.
#include "engine/script/code_image.h"

#include <cstring>

#include "engine/foundation/stream.h"
#include "engine/script/script.h"
#include "engine/script/script_log.h"
#include "platform/base/paths.h"

bool ImageReader::U8(uint8_t* v) {
  if (Left() < 1) return false;
  *v = data_[pos_++];
  return true;
}

bool ImageReader::I32(int32_t* v) {
  if (Left() < 4) return false;
  const uint8_t* p = data_ + pos_;
  *v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  pos_ += 4;
  return true;
}

bool ImageReader::Skip(size_t n) {
  if (Left() < n) return false;
  pos_ += n;
  return true;
}

bool ImageReader::Text(std::string* text, bool scrambled) {
  const void* zero = std::memchr(data_ + pos_, 0, Left());
  if (!zero) return false;
  const size_t length = static_cast<const uint8_t*>(zero) - (data_ + pos_);
  text->assign(reinterpret_cast<const char*>(data_ + pos_), length);
  if (scrambled)
    for (char& c : *text) c = static_cast<char>(static_cast<uint8_t>(c) ^ kScriptScrambleKey);
  pos_ += length + 1;
  return true;
}

namespace {

// A stream that collects the bytes of an image before they go to the file.
class ByteSink : public STREAM {
 public:
  int Read(void*, int length) override { return length; }
  int Write(const void* buffer, int length) override {
    bytes.append(static_cast<const char*>(buffer), length);
    return 0;
  }
  std::string bytes;
};

void WriteI32(STREAM& stream, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                            static_cast<uint8_t>(u >> 24)};
  stream.Write(bytes, 4);
}

void WriteText(STREAM& stream, const char* text) { stream.Write(text, static_cast<int>(std::strlen(text)) + 1); }

bool ValidSlotKind(uint8_t kind) {
  const int type = kind & (SK_STRING | SK_INT);
  if (type != SK_STRING && type != SK_INT) return false;
  return !(kind & SK_SPRITE) || (kind & SK_INT);
}

}  // namespace

bool SCRIPT::WriteImage(STREAM& stream) {
  MakeSlots();
  const int slots = stack_.Count();
  WriteI32(stream, slots);
  for (int i = 0; i < slots; ++i) {
    const SCRIPTSTACK& s = stack_[i];
    stream.Write(&s.kind, 1);
    if (!(s.kind & SK_STORED)) continue;
    if (s.kind & SK_STRING) {
      std::string scrambled(static_cast<const char*>(s.text));
      if (scrambled.find(static_cast<char>(kScriptScrambleKey)) != std::string::npos) {
        ScriptLog("!!!ERROR!!!SCRIPT: constant %s holds the byte 0x%02X and cannot be stored", s.name.c_str(),
                  kScriptScrambleKey);
        return false;
      }
      for (char& c : scrambled) c = static_cast<char>(static_cast<uint8_t>(c) ^ kScriptScrambleKey);
      WriteText(stream, scrambled.c_str());
    } else {
      WriteI32(stream, s.value);
    }
  }
  const int entries = names_.Count();
  WriteI32(stream, entries);
  for (int i = 0; i < entries; ++i) {
    const SCRIPTVAR& v = names_[i];
    WriteText(stream, names_.GetName(i));
    const uint8_t head[8] = {v.kind, v.flags, 0, 0, 0, 0, 0, 0};
    stream.Write(head, 8);
    WriteI32(stream, v.value);
    WriteI32(stream, v.firstParam);
    WriteI32(stream, v.count);
  }
  for (int i = 0; i < entries; ++i) WriteText(stream, names_[i].text);
  return true;
}

bool SCRIPT::ReadImage(ImageReader& in) {
  int32_t slots;
  if (!in.I32(&slots) || slots < 0 || slots > kScriptSlotLimit || static_cast<size_t>(slots) > in.Left()) return false;
  stack_.Reserve(slots > 128 ? slots : 128);
  for (int i = 0; i < slots; ++i) {
    SCRIPTSTACK s;
    if (!in.U8(&s.kind) || !ValidSlotKind(s.kind)) return false;
    if (s.kind & SK_STORED) {
      if (s.kind & SK_STRING) {
        std::string text;
        if (!in.Text(&text, true)) return false;
        s.text = text.c_str();
      } else if (!in.I32(&s.value)) {
        return false;
      }
    }
    stack_.Push(s);
  }
  int32_t entries;
  if (!in.I32(&entries) || entries < 0 || static_cast<size_t>(entries) > in.Left() / 21) return false;
  names_.SetCapacity(entries > 128 ? entries : 128);
  for (int i = 0; i < entries; ++i) {
    std::string name;
    SCRIPTVAR v;
    if (!in.Text(&name, false) || !in.U8(&v.kind) || !in.U8(&v.flags) || !in.Skip(6) || !in.I32(&v.value) ||
        !in.I32(&v.firstParam) || !in.I32(&v.count))
      return false;
    switch (v.kind) {
      case SV_VARIABLE:
        if (v.value < 0 || v.count < 1 || v.value > slots - v.count) return false;
        break;
      case SV_FUNCTION:
      case SV_EXTERN:
        if (v.firstParam < 0 || v.count < 0 || v.firstParam > slots - v.count) return false;
        break;
      case SV_STRING_CONST:
      case SV_INT_CONST:
      case SV_LABEL:
      case SV_PENDING_LABEL:
        break;
      default:
        return false;
    }
    names_.Add(STRING(name.c_str()), v);
  }
  for (int i = 0; i < entries; ++i) {
    std::string text;
    if (!in.Text(&text, false)) return false;
    names_[i].text = text.c_str();
  }
  return true;
}

// Images keep no array sizes. Each element of an array is taken to reach to
// the end of its run of array slots, and the variables the name table still
// names get their exact size, so that an index check never lets an access
// leave the arrays.
void SCRIPT::RestoreArraySizes() {
  const int slots = stack_.Count();
  int runEnd = slots;
  for (int i = slots - 1; i >= 0; --i) {
    SCRIPTSTACK& s = stack_[i];
    if (!(s.kind & SK_ARRAY)) {
      runEnd = i;
      s.arraySize = 1;
    } else {
      s.arraySize = runEnd - i;
    }
  }
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_VARIABLE) stack_[v.value].arraySize = v.count;
  }
}

int SCRIPT::Load(const STRING& fileName) {
  if (!ReadScriptFile(fileName)) return 1;
  const std::string_view bytes = SourceFileText();
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Source text: its fourth byte is not zero, so the first four bytes read as
  // a number above 0xFFFFFF. Shorter files are source too; the text read is
  // compiled as it lies.
  if (bytes.size() < 4 || data[3] != 0) return CompileSource();

  // The image is read from the source buffer, which holds no source after.
  struct Done {
    SourceText& text;
    ~Done() { text.clear(); }
  } done{source_};
  ImageReader in(data, bytes.size());
  int32_t size = -1;
  bool ok = ReadImage(in) && in.I32(&size) && size >= 0 && static_cast<size_t>(size) <= in.Left();
  if (ok) {
    code_.assign(data + in.Position(), data + in.Position() + size);
    for (int i = 0; i < names_.Count() && ok; ++i) {
      const SCRIPTVAR& v = names_[i];
      if (v.kind == SV_FUNCTION && v.value != -1 && (v.value < 0 || v.value >= size)) ok = false;
    }
  }
  if (!ok) {
    const int offset = static_cast<int>(in.Position());
    Clear();
    Error(5, "script image (damaged or cut short)", offset);
    return 1;
  }
  slotCount_ = stack_.Count();
  mainIndex_ = names_.Find("main");
  RestoreArraySizes();
  HoldSpritesOfVariables();
  return 0;
}

int SCRIPT::SaveCompiled() {
  std::string name = static_cast<const char*>(fileName_);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name += ".lgd";
  ByteSink sink;
  if (!WriteImage(sink)) {
    Error(SCRIPT_ERR_CREATE, "file (.lgd)", 0);
    return 1;
  }
  const auto& code = compiledCode_.empty() ? code_ : compiledCode_;
  WriteI32(sink, static_cast<int32_t>(code.size()));
  sink.Write(code.data(), static_cast<int>(code.size()));
  if (!plat::WriteFileAtomic(name, sink.bytes)) {
    Error(SCRIPT_ERR_CREATE, "file (.lgd)", 0);
    return 1;
  }
  return 0;
}
