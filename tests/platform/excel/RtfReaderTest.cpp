/*
 * Feeds short RTF texts to RtfToPlainText and compares the UTF-8 result, then does the same for
 * the memo helper built for single-line cells. The table covers well-formed input and one plain
 * text; unbalanced input has its own test. The last two tests cover RemoveControlCodes and
 * GetTextOf, which turns a whole memo into one line when its flag is set.
 */
#include <gtest/gtest.h>

#include "platform/excel/ORUGetRichEditText.h"
#include "platform/rtf/RtfReader.h"

namespace {

struct RtfCase {
  const char* name;
  const char* rtf;
  const char* text;
};

const RtfCase kRtfCases[] = {
    {"paragraphs", R"({\rtf1\ansi Hello\par World\par})", "Hello\r\nWorld"},
    {"line and tab", R"({\rtf1 a\line b\tab c})", "a\r\nb\tc"},
    {"formatting words dropped", R"({\rtf1\ansi\deff0 {\b bold} and {\i\fs20 italic}\b0 .})",
     "bold and italic."},
    {"hex escapes are Windows-1252", R"({\rtf1 \'a3100 \'80 caf\'e9 \'93q\'94})",
     "\xC2\xA3"
     "100 \xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
    {"unicode with one fallback", R"({\rtf1 \u8364?x})", "\xE2\x82\xACx"},
    {"negative unicode", R"({\rtf1 \u-3972?})", "\xEF\x81\xBC"},  // U+F07C
    {"uc2 skips escapes", R"({\rtf1\uc2 \u233\'65\'27 ok})", "\xC3\xA9 ok"},
    {"uc0 skips nothing", R"({\rtf1\uc0 \u233 e})",
     "\xC3\xA9"
     "e"},
    {"uc is group scoped", R"({\rtf1 {\uc2 \u233 xx}\u233 yz})", "\xC3\xA9\xC3\xA9z"},
    {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
    {"escaped specials", R"({\rtf1 a\\b \{c\} d\~e})",
     "a\\b {c} d\xC2\xA0"
     "e"},
    {"nested groups", R"({\rtf1 {a{b{c}}d}e})", "abcde"},
    {"ignorable destinations",
     R"({\rtf1{\fonttbl{\f0\fswiss Tahoma;}}{\colortbl;\red0\green0\blue0;})"
     R"({\stylesheet{\s0 Normal;}}{\info{\title T}}{\*\generator Riched20;}x})",
     "x"},
    {"picture dropped", R"({\rtf1 a{\pict\pngblip 89504e47}b})", "ab"},
    {"unknown starred destination", R"({\rtf1 a{\*\shpinst{\sp x}}b})", "ab"},
    {"field shows its result", R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
    {"binary skipped", "{\\rtf1 a{\\*\\blob\\bin3 }{}}b}", "ab"},
    {"line breaks in source ignored", "{\\rtf1 a\r\nb\\\r\nc}", "ab\r\nc"},
    {"plain text normalised", "one\ntwo\r\nthree\r", "one\r\ntwo\r\nthree"},
};

TEST(RtfReader, ConvertsCases) {
  for (const RtfCase& c : kRtfCases) EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.name << ": " << c.rtf;
}

TEST(RtfReader, UnbalancedInputDoesNotFail) {
  // Surplus closing braces are ignored and the text after them is still read.
  EXPECT_EQ(RtfToPlainText(R"({\rtf1 a}}}b)"), "ab");
  // The input ends inside open groups and on a lone backslash.
  EXPECT_EQ(RtfToPlainText(R"({\rtf1 {{a\)"), "a");
  // The byte count runs past the end, so the rest of the input is swallowed and nothing is left.
  EXPECT_EQ(RtfToPlainText(R"({\rtf1 \bin999999 x})"), "");
}

TEST(RemoveControlCodes, KeepsOnlyThePlainCharacters) {
  // CR becomes the replacement; LF, tab, # ' @ \ ^ _ ` { | } ~ and accented letters go; £ stays.
  const std::string in =
      "Line 1\r\nLine 2\t#'@\\^_`{|}~ caf\xC3\xA9 \xC2\xA3"
      "5 (a+b)=[c]; x<y>z? !\"$%&*,-./:";
  EXPECT_EQ(TORUGetRichEditText::RemoveControlCodes(in, " "),
            "Line 1 Line 2 caf \xC2\xA3"
            "5 (a+b)=[c]; x<y>z? !\"$%&*,-./:");
}

TEST(RemoveControlCodes, MemoOfTwoLinesBecomesOneLine) {
  EXPECT_EQ(TORUGetRichEditText::GetTextOf(R"({\rtf1 First line\par Second line\par})", " ", true),
            "First line Second line");
  // CR becomes the replacement and LF is dropped, so a CR LF pair gives one "/" and not two.
  EXPECT_EQ(TORUGetRichEditText::GetTextOf("First\r\nSecond", "/", true), "First/Second");
  // With the flag off the replacement is not used and the line break survives.
  EXPECT_EQ(TORUGetRichEditText::GetTextOf("First\r\nSecond", " ", false), "First\r\nSecond");
}

}  // namespace
