// String and file-name routines of SysUtils.
#include <gtest/gtest.h>

#include "platform/SysUtils.h"

namespace {

TEST(Strings, TrimAndCase) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("caf\xC3\xA9"), "CAF\xC3\xA9");                        // ASCII only
  EXPECT_EQ(AnsiUpperCase("caf\xC3\xA9 \xC5\x93"), "CAF\xC3\x89 \xC5\x92");  // é œ
  // The lower case of Ÿ (U+0178) is ÿ (U+00FF), which lies in another block, so a fixed offset
  // between cases would not find it.
  EXPECT_EQ(AnsiLowerCase("\xC3\x80\xC5\xB8Z"), "\xC3\xA0\xC3\xBFz");        // À Ÿ
  EXPECT_TRUE(SameText("Rent", "RENT"));
  EXPECT_FALSE(SameText("Rent", "Rents"));
  EXPECT_TRUE(AnsiSameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  // Compared by character code, 'a' (97) comes after 'B' (66); CompareText above ignores case and
  // gives the opposite order.
  EXPECT_GT(CompareStr("apple", "Banana"), 0);
}

// Case matters only when the letters are otherwise equal, so "ab" comes before "ABC" by length
// although its letters differ in case.
TEST(Strings, AnsiCompareStrWordOrder) {
  // letters without case first, then lower case before upper case
  const struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"a", "A", -1},
      {"A", "b", -1},
      {"a", "b", -1},
      {"apple", "Banana", -1},
      {"Rent", "rent", 1},
      {"rEnt", "reNt", 1},  // the first letter that differs in case decides
      {"caf\xC3\xA9", "CAF\xC3\x89", -1},
      {"abc", "abc", 0},
      {"ab", "ABC", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCompareStr(c.a, c.b), c.expected) << c.a << " / " << c.b;
    // The swapped pair must give the opposite sign, or a sort using this comparison would have no
    // consistent order.
    EXPECT_EQ(AnsiCompareStr(c.b, c.a), -c.expected) << c.b << " / " << c.a;
  }
}

TEST(Strings, SearchAndReplace) {
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(Pos("lo", "hello lo"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  // The search starts at position 5, past the match at 4, and the result still counts from the
  // start of the text.
  EXPECT_EQ(PosEx("lo", "hello lo", 5), 7);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  // A start below 1 is treated as 1 and the count is not shortened for it.
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 99), "lo");
  EXPECT_EQ(Copy("hello", 9, 1), "");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+"), "a+b+c");
  EXPECT_EQ(StringReplace("a-b-c", "-", "+", false), "a+b-c");
  // The fourth argument replaces all matches and the fifth ignores case, here for é and É as well.
  EXPECT_EQ(StringReplace("Caf\xC3\xA9 CAF\xC3\x89", "caf\xC3\xA9", "x", true, true), "x x");
  EXPECT_TRUE(StartsText("ab", "ABC"));
  EXPECT_TRUE(EndsText("BC", "abc"));
  EXPECT_FALSE(StartsStr("ab", "ABC"));
  EXPECT_TRUE(ContainsText("Hello World", "WORLD"));
}

TEST(Strings, Quoting) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  // Text that does not begin with the quote character comes back unchanged.
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
  EXPECT_EQ(BoolToStr(true), "-1");
  // The second argument asks for words instead of the numbers -1 and 0.
  EXPECT_EQ(BoolToStr(false, true), "False");
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_FALSE(StrToBool("0"));
  // The 4 is a minimum number of digits, filled up with zeros on the left.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST(Strings, FileNames) {
  EXPECT_EQ(ExtractFilePath("/home/u/a.b/file.okf"), "/home/u/a.b/");
  EXPECT_EQ(ExtractFileDir("/home/u/file.okf"), "/home/u");
  EXPECT_EQ(ExtractFileName("/home/u/file.okf"), "file.okf");
  EXPECT_EQ(ExtractFileName("C:\\Data\\old.okf"), "old.okf");  // Windows paths from old files
  // The dot belongs to a directory, so the file has no extension. ChangeFileExt below keeps to the
  // same rule and appends to "/a.b/file" instead of cutting at the dot.
  EXPECT_EQ(ExtractFileExt("/home/u.x/file"), "");
  EXPECT_EQ(ExtractFileExt("file.tar.gz"), ".gz");
  EXPECT_EQ(ChangeFileExt("/a/file.okf", ".bak"), "/a/file.bak");
  EXPECT_EQ(ChangeFileExt("/a.b/file", ".bak"), "/a.b/file.bak");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
}

}  // namespace
