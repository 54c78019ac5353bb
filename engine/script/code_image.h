// Reading compiled script images (".lgd") from memory, every count and size
// checked against what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The byte that scrambles the texts of constant string slots in an image.
// It never occurs in script text; a text that holds it cannot be stored.
constexpr uint8_t kScriptScrambleKey = 0x7F;

class ImageReader {
 public:
  ImageReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Left() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  bool U8(uint8_t* v);
  bool I32(int32_t* v);
  bool Skip(size_t n);
  // A text up to its zero byte (the zero is consumed); the scrambled form
  // undoes the scrambling. False when no zero byte follows.
  bool Text(std::string* text, bool scrambled);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
