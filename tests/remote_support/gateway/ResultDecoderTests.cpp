/*
 * Follows a reply body from the wire to separate results: it is deciphered, its trailing control
 * key is compared with the one in the state, compressed data is inflated, and the text is split
 * into one result per call. Bodies without a cipher state skip the key check. Decoding reports a
 * verdict, whereas splitting raises errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "../RmtTestSupport.h"
#include "remote_support/TRmtCrypt.h"
#include "remote_support/TRmtValue.h"
#include "remote_support/gateway/RmtResultDecoder.h"
#include "remote_support/gateway/RmtZlib.h"
#include "remote_support/gateway/TRmtCryptClient.h"

namespace {

// A state whose read cipher runs on the given key, as after START.
std::unique_ptr<TRmtCryptClient> StateFor(const std::string& key, const std::string& control) {
  // Sets the control key directly instead of making a new one, so the replies below can carry a
  // known key.
  auto s = std::make_unique<TRmtCryptClient>();
  s->ReadCipher = std::make_unique<TRmtCrypt>(key);
  s->ControlKey = control;
  return s;
}

}  // namespace

TEST(RmtResultDecoder, DecipheredCheckedAndInflated) {
  const std::string control =
      "9001"
      "12345";
  const std::string results = "B=T;I=42;";
  struct Case {
    const char* name;
    std::string plainReply;  // before the cipher
    RmtBodyVerdict verdict;
    std::string text;
  };
  // The key comes last, after the zero byte that follows compressed data. The key with counter 02
  // has correct check digits, since 12345 gives 90, yet it is refused because it is not the key
  // held in the state.
  const Case cases[] = {
      {"plain results", results + control, RmtBodyVerdict::Ok, results},
      {"zlib stream and a zero", RmtZCompress(results, 6) + '\0' + control, RmtBodyVerdict::Ok, results},
      {"another control code",
       results + "9002"
                 "12345",
       RmtBodyVerdict::WrongKey, ""},
      {"shorter than the code", "12345", RmtBodyVerdict::WrongKey, ""},
      {"damaged stream", std::string("not zlib") + '\0' + control, RmtBodyVerdict::Damaged, ""},
  };
  for (const Case& c : cases) {
    // A new state for each case keeps the cipher from carrying anything over from the case before.
    auto state = StateFor("read key", control);
    const std::string body = CryptString(c.plainReply, "read key");
    std::string text, error;
    EXPECT_EQ(RmtDecodeCallBody(body, state.get(), true, 1 << 20, text, error), c.verdict) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST(RmtResultDecoder, PlainBodies) {
  std::string text, error;
  // With no cipher state, the third argument decides: true refuses the plain body, false accepts
  // it.
  EXPECT_EQ(RmtDecodeCallBody("B=T;", nullptr, true, 1 << 20, text, error), RmtBodyVerdict::NotSupported);
  EXPECT_EQ(RmtDecodeCallBody("B=T;", nullptr, false, 1 << 20, text, error), RmtBodyVerdict::Ok);
  EXPECT_EQ(text, "B=T;");
  // Inflates to 5000 bytes, one more than the limit of 4999.
  const std::string big(5000, 'x');
  EXPECT_EQ(RmtDecodeCallBody(RmtZCompress(big, 9) + '\0', nullptr, false, 4999, text, error),
            RmtBodyVerdict::Damaged)
      << "an inflated size past the cap is refused";
  EXPECT_EQ(error, "Decompressed data too large.");
}

TEST(RmtResultDecoder, OneResultPerCall) {
  // The 2 after S= is the length of the quoted text, so this reply holds two results for two
  // calls. The lines below give one too many and one too few.
  EXPECT_EQ(RmtReadResults("B=T;S=2\"ok\";", 2).size(), 2u);
  EXPECT_EQ(ErrorOf([] { RmtReadResults("B=T;B=;", 1); }), "More Results received than Calls sent.");
  EXPECT_EQ(ErrorOf([] { RmtReadResults("B=T;", 2); }), "Response missing a result.");
  EXPECT_EQ(ErrorOf([] { RmtReadResults("", 1); }), "No data received.");
  EXPECT_EQ(ErrorOf([] { RmtReadResults("Q=1;", 1); }), "Unknown object type specifier \"Q\".");
}
