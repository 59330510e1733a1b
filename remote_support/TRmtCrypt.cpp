/*
 * Enciphers bytes in place by XOR with a one-byte mask drawn from a running 32-bit state. Each
 * plain byte and the next key byte are mixed into that state, so the mask depends on the key and
 * on the text so far. Both directions must therefore feed Step the plain byte, in the same order.
 */
#include "remote_support/TRmtCrypt.h"

// The running value is a 32-bit integer of the peer's: it wraps, compares
// signed and shifts without sign.

void TRmtCrypt::CryptKey(const std::string& key) {
  key_ = key;
  Reset();
}

void TRmtCrypt::Fold() {
  // Adds the upper half onto the lower: 0x12345 becomes 0x2345 + 1 = 0x2346.
  if (static_cast<int32_t>(running_) > 0xFFFF) running_ = (running_ & 0xFFFFu) + (running_ >> 16);
}

void TRmtCrypt::TakeMask() {
  mask_ = static_cast<unsigned char>((running_ & 0xFFu) ^ ((running_ >> 8) & 0xFFu));
  if (mask_ == 0) {
    running_ += initial_;
    mask_ = static_cast<unsigned char>((running_ & 0xFFu) ^ ((running_ >> 8) & 0xFFu));
  }
}

void TRmtCrypt::Reset() {
  running_ = 0;
  for (unsigned char c : key_) running_ += c;
  Fold();
  // For the key "AB" the sum is 65 + 66 = 131, initial_ is 133 and the first mask is 131.
  initial_ = running_ + static_cast<uint32_t>(key_.size());
  TakeMask();
  position_ = 0;
}

void TRmtCrypt::Step(unsigned char plain) {
  running_ = (static_cast<uint32_t>(plain & 0x0F) + 1u) * running_ + static_cast<uint32_t>(plain & 0xF0);
  ++position_;
  // Cycles from 1 to the key length; 0 occurs just after a reset.
  if (position_ > key_.size()) position_ = 1;
  running_ += static_cast<unsigned char>(key_[position_ - 1]);
  Fold();
  TakeMask();
}

void TRmtCrypt::Crypt(unsigned char* data, std::size_t length) {
  if (key_.empty()) return;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char p = data[i];
    // Step replaces mask_, so the current one is kept first.
    unsigned char m = mask_;
    Step(p);
    data[i] = static_cast<unsigned char>(p ^ m);
  }
}

void TRmtCrypt::DeCrypt(unsigned char* data, std::size_t length) {
  if (key_.empty()) return;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char p = static_cast<unsigned char>(data[i] ^ mask_);
    Step(p);
    data[i] = p;
  }
}

void TRmtCrypt::Crypt(std::string& data) {
  Crypt(reinterpret_cast<unsigned char*>(data.data()), data.size());
}

void TRmtCrypt::DeCrypt(std::string& data) {
  DeCrypt(reinterpret_cast<unsigned char*>(data.data()), data.size());
}

std::string CryptString(const std::string& s, const std::string& key) {
  std::string r = s;
  TRmtCrypt c(key);
  c.Crypt(r);
  return r;
}

std::string DeCryptString(const std::string& s, const std::string& key) {
  std::string r = s;
  TRmtCrypt c(key);
  c.DeCrypt(r);
  return r;
}
