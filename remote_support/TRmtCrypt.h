#pragma once
// The symmetric byte-stream cipher of the gateway protocol and the host's
// settings file. State carries over between calls, so a text enciphered in
// pieces equals the text enciphered at once; an empty key changes nothing.

#include <cstdint>
#include <string>

class TRmtCrypt {
 public:
  TRmtCrypt() { Reset(); }
  explicit TRmtCrypt(const std::string& key) { CryptKey(key); }

  // Stores the key and resets the state.
  void CryptKey(const std::string& key);

  void Crypt(std::string& data);
  void DeCrypt(std::string& data);
  void Crypt(unsigned char* data, std::size_t length);
  void DeCrypt(unsigned char* data, std::size_t length);

 private:
  void Reset();
  void Fold();
  void TakeMask();
  void Step(unsigned char plain);

  std::string key_;
  uint32_t running_ = 0;
  uint32_t initial_ = 0;
  unsigned char mask_ = 0;
  std::size_t position_ = 0;
};

// One-off cipher runs with a fresh cipher of the key.
std::string CryptString(const std::string& s, const std::string& key);
std::string DeCryptString(const std::string& s, const std::string& key);
