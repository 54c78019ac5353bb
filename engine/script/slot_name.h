// The name a script value carries for messages ("'map.lgc' line 3 'x'",
// "int const"). Values are copied on every push, so the name is an immutable,
// shared text: copying it never allocates. The literal names of the machine
// are static and never counted.
#pragma once

#include <cstring>
#include <string_view>

class SlotName {
 public:
  SlotName() = default;
  explicit SlotName(std::string_view text);
  SlotName(const SlotName& other) : rep_(other.rep_) { Retain(); }
  SlotName(SlotName&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  SlotName& operator=(const SlotName& other) {
    if (rep_ != other.rep_) {
      Rep* old = rep_;
      rep_ = other.rep_;
      Retain();
      Release(old);
    }
    return *this;
  }
  SlotName& operator=(SlotName&& other) noexcept {
    if (this != &other) {
      Release(rep_);
      rep_ = other.rep_;
      other.rep_ = nullptr;
    }
    return *this;
  }
  ~SlotName() { Release(rep_); }

  const char* c_str() const { return rep_ ? rep_->text : ""; }
  bool empty() const { return rep_ == nullptr; }
  bool operator==(std::string_view text) const { return text == c_str(); }

  // Names that live for the whole program ("int const", "str const").
  static const SlotName& IntConst();
  static const SlotName& StrConst();

 private:
  struct Rep {
    int refs;          // < 0: static, never counted
    char text[1];
  };
  static Rep* Make(std::string_view text, bool immortal);
  void Retain() {
    if (rep_ && rep_->refs >= 0) ++rep_->refs;
  }
  static void Release(Rep* rep);

  Rep* rep_ = nullptr;
};
