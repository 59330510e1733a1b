#pragma once
// Append-only text builder for writing code text in one pass.

#include <string>
#include <string_view>

class TRmtTextBuilder {
 public:
  void Add(std::string_view piece) { text_.append(piece); }
  void Add(char c) { text_.push_back(c); }
  const std::string& Text() const { return text_; }
  std::string TakeText() { return std::move(text_); }

 private:
  std::string text_;
};
