/*
 * Checks the string cipher against outputs worked by hand, against its own inverse, and against
 * the same data fed in pieces. CryptString and DeCryptString start afresh from the key on each
 * call, while a TRmtCrypt object changes the passed string in place and carries its state to the
 * next call. Pieces must therefore go through one object in their original order.
 */
#include <gtest/gtest.h>

#include <string>

#include "remote_support/TRmtCrypt.h"

namespace {

std::string SampleBytes() {
  std::string s;
  for (int i = 0; i < 1000; ++i) s.push_back(static_cast<char>((i * 37 + i / 7) & 0xFF));
  s += std::string(50, '\0');
  return s;
}

}  // namespace

TEST(RmtCrypt, HandWorkedOutput) {
  // Key "A": running 65, mask 0x41; each step multiplies, adds the key byte and folds.
  EXPECT_EQ(CryptString(std::string(3, '\0'), "A"), "\x41\x82\xC3");
  // The second mask is 0xBB ^ 0xFF = 0x44, while zero bytes gave 0x82 there: the state depends on
  // the data already passed through.
  EXPECT_EQ(CryptString("\xFF\xFF", "A"), "\xBE\xBB");
  EXPECT_EQ(DeCryptString("\xBE\xBB", "A"), "\xFF\xFF");
}

TEST(RmtCrypt, RoundTripsAnyInput) {
  const std::string plain = SampleBytes();
  for (const std::string& key : {std::string("k"), std::string("secret key"), std::string("\0\xFF\x80", 3),
                                 std::string(300, '\xFF')}) {
    std::string c = CryptString(plain, key);
    EXPECT_EQ(c.size(), plain.size());
    EXPECT_NE(c, plain);
    EXPECT_EQ(DeCryptString(c, key), plain);
  }
}

TEST(RmtCrypt, PiecesEqualTheWhole) {
  const std::string plain = SampleBytes();
  const std::string whole = CryptString(plain, "session key");
  TRmtCrypt enc("session key");
  std::string out;
  // Steps run 1, 4, 13, 40, 24, 73, so the cuts fall unevenly; at moves by the old step before the
  // new one is computed.
  for (std::size_t at = 0, step = 1; at < plain.size(); at += step, step = step * 3 % 97 + 1) {
    std::string piece = plain.substr(at, step);
    enc.Crypt(piece);
    out += piece;
  }
  EXPECT_EQ(out, whole);

  TRmtCrypt dec("session key");
  std::string a = whole.substr(0, 333), b = whole.substr(333);
  dec.DeCrypt(a);
  dec.DeCrypt(b);
  EXPECT_EQ(a + b, plain);

  enc.CryptKey("session key");  // a new key resets the state
  std::string again = plain;
  enc.Crypt(again);
  EXPECT_EQ(again, whole);
}

TEST(RmtCrypt, EmptyKeyChangesNothing) {
  const std::string plain = SampleBytes();
  EXPECT_EQ(CryptString(plain, ""), plain);
  EXPECT_EQ(DeCryptString(plain, ""), plain);
}
