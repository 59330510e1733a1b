/*
 * Turns a password into a text that can be stored and later checks a password against it.
 * MakePasswordDigest draws a fresh salt, so the same password gives a different text each time and
 * two digests can't be compared directly. VerifyPasswordDigest takes the count, salt and length
 * from the stored text and repeats the derivation with them.
 */
#include "data/database/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "platform/Exceptions.h"

namespace {

// Goes into each new digest, so raising it leaves the older ones verifiable.
constexpr int kIterations = 120000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;

std::string Hex(const std::vector<unsigned char>& ABytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char b : ABytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Accepts an empty text as zero bytes; callers that need content must check for it.
bool FromHex(const std::string& AText, std::vector<unsigned char>& ABytes) {
  if (AText.size() % 2) return false;
  ABytes.clear();
  for (size_t i = 0; i < AText.size(); i += 2) {
    unsigned v = 0;
    auto r = std::from_chars(AText.data() + i, AText.data() + i + 2, v, 16);
    // The end pointer shows whether both characters were hex digits: "1g" parses as 1 but stops
    // one short.
    if (r.ec != std::errc() || r.ptr != AText.data() + i + 2) return false;
    ABytes.push_back(static_cast<unsigned char>(v));
  }
  return true;
}

std::vector<unsigned char> Derive(const std::string& APassword, const std::vector<unsigned char>& ASalt,
                                  int AIterations, size_t ALength) {
  std::vector<unsigned char> out(ALength);
  if (PKCS5_PBKDF2_HMAC(APassword.data(), static_cast<int>(APassword.size()), ASalt.data(),
                        static_cast<int>(ASalt.size()), AIterations, EVP_sha256(), static_cast<int>(ALength),
                        out.data()) != 1)
    throw Exception("Could not digest the password");
  return out;
}

}  // namespace

std::string MakePasswordDigest(const std::string& APassword) {
  std::vector<unsigned char> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
    throw Exception("No random source for the salt");
  return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + Hex(salt) + "$" +
         Hex(Derive(APassword, salt, kIterations, kDigestBytes));
}

bool VerifyPasswordDigest(const std::string& APassword, const std::string& ADigest) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t pos; (pos = ADigest.find('$', start)) != std::string::npos; start = pos + 1)
    parts.push_back(ADigest.substr(start, pos - start));
  parts.push_back(ADigest.substr(start));
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  int iterations = 0;
  auto r = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // The upper bound keeps a damaged count from tying up the program in a very long derivation.
  if (r.ec != std::errc() || iterations < 1 || iterations > 10000000) return false;
  std::vector<unsigned char> salt, expected;
  // An empty digest must be refused, since comparing zero bytes would match whatever the password.
  if (!FromHex(parts[2], salt) || !FromHex(parts[3], expected) || expected.empty()) return false;
  std::vector<unsigned char> got = Derive(APassword, salt, iterations, expected.size());
  return CRYPTO_memcmp(got.data(), expected.data(), expected.size()) == 0;
}
