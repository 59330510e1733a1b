/*
 * Checks the control key, a digit string made of two check digits, a two-digit counter and 5 to 9
 * random digits. The check value is 7 times the number of random digits plus each digit times its
 * position counted from 1, modulo 100. FixedRandom makes the random digits predictable, while the
 * length test draws many keys to meet each length.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "RmtFixedRandom.h"
#include "remote_support/gateway/RmtControlKey.h"
#include "remote_support/gateway/TRmtCryptClient.h"

TEST(RmtControlKey, CheckDigitsByHand) {
  struct Case {
    const char* name;
    const char* digits;
    int check;
  };
  const Case cases[] = {
      {"7x5 + 1*1+2*2+3*3+4*4+5*5 = 35+55", "12345", 90},
      {"all zeros: 7x9", "000000000", 63},
      {"7x8 + 9+0+3+8+15+24+35+48 = 198", "90123456", 98},
      {"7x6 + 9x21 = 231", "999999", 31},
  };
  for (const Case& c : cases) EXPECT_EQ(RmtControlKeyCheck(c.digits), c.check) << c.name;
}

TEST(RmtControlKey, MadeFromTheRandomSource) {
  // The source runs on between calls: the first key uses bytes 4 to 13, so the second starts at
  // 14. Both keys begin with 28 although their counters differ, because the counter is not part of
  // the check value.
  FixedRandom fixed(4);
  // count byte 4 -> 5+4 = 9 digits from bytes 5..13 (mod 10); 7x9 + 165 = 228
  EXPECT_EQ(RmtMakeControlKey(1), "2801567890123");
  // count byte 14 -> 9 digits from bytes 15..23: the same digits
  EXPECT_EQ(RmtMakeControlKey(42), "2842567890123");
}

TEST(RmtControlKey, FewestRandomDigits) {
  FixedRandom fixed(20);
  // count byte 20 -> 5 digits from bytes 21..25: 1,2,3,4,5; 35 + 55 = 90
  EXPECT_EQ(RmtMakeControlKey(99),
            "9099"
            "12345");
}

TEST(RmtControlKey, LengthsAndValidity) {
  std::set<std::size_t> lengths;
  for (int i = 0; i < 400; ++i) {
    const std::string key = RmtMakeControlKey(i % 99 + 1);
    lengths.insert(key.size());
    ASSERT_TRUE(RmtControlKeyValid(key)) << key;
  }
  // Four leading digits plus 5 to 9 random ones give lengths of 9 to 13.
  EXPECT_EQ(lengths, (std::set<std::size_t>{9, 10, 11, 12, 13}));

  struct Case {
    const char* name;
    const char* key;
  };
  const Case bad[] = {
      {"check digits off by one",
       "9101"
       "12345"},
      {"counter 00",
       "9000"
       "12345"},
      {"too short",
       "9001"
       "1234"},
      {"too long", "28015678901234"},
      {"a letter",
       "9001"
       "1234x"},
      {"empty", ""},
  };
  for (const Case& c : bad) EXPECT_FALSE(RmtControlKeyValid(c.key)) << c.name;
  EXPECT_TRUE(
      RmtControlKeyValid("9001"
                         "12345"));
}

TEST(RmtControlKey, CounterRunsFrom1To99AndWraps) {
  TRmtCryptClient state;
  for (int i = 1; i <= 99; ++i) {
    state.NewControlKey();
    ASSERT_EQ(state.ControlCounter, i);
  }
  // The hundredth key goes back to 1 and not to 0, since a key with counter 00 is not valid.
  state.NewControlKey();
  EXPECT_EQ(state.ControlCounter, 1);
  EXPECT_EQ(state.ControlKey.substr(2, 2), "01");
  state.Reset();
  EXPECT_EQ(state.ControlCounter, 0);
  EXPECT_TRUE(state.ControlKey.empty());
}
