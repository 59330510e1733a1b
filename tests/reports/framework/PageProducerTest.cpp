/*
 * Feeds templates and plain texts through the page producer, HTMLEscape and
 * ConvertLineBreaksToHTML and compares the returned strings exactly. Produce's handler echoes what
 * the parser hands it, so an expected string shows the tag name, the parameter order and the quote
 * handling at once. The two case tables drive parameterised tests, so a new row is a new test.
 */
#include <gtest/gtest.h>

#include "reports/framework/HTMLText.h"
#include "reports/framework/PageProducer.h"

namespace {

// Name becomes the end of the test's name, so it must be unique in its suite and hold only
// letters, digits or underscores.
struct TTagCase {
  const char* Name;
  const char* Template;
  const char* Expected;
};

// The handler answers "Name" with its parameters listed, "Upper" with its
// text parameter in capitals, and leaves every other tag alone.
std::string Produce(const std::string& ATemplate) {
  TPageProducer producer;
  producer.HTMLDoc = ATemplate;
  producer.OnHTMLTag = [](const std::string& tag, const TTagParams& params, std::string& text) {
    if (tag == "Name" || tag == "NAME" || tag == "name") {
      text = "[" + tag;
      for (const auto& [name, value] : params.Items) text += "|" + name + "=" + value;
      text += "]";
    }
    // The lookup asks for TEXT while the case writes text=, so it passes only if parameter names
    // match without case. The value is not changed: "ab" gives <ab>.
    if (tag == "Upper") text = "<" + params.Value("TEXT") + ">";
  };
  return producer.Content();
}

class PageProducerTags : public ::testing::TestWithParam<TTagCase> {};

TEST_P(PageProducerTags, ReplacesTags) {
  EXPECT_EQ(Produce(GetParam().Template), GetParam().Expected) << "template: " << GetParam().Template;
}

// A > inside quotes does not end the tag: Cap="a > b" arrives whole and X=1 still follows. With
// the quote left open no end is found, and the text stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageProducerTags,
    ::testing::Values(TTagCase{"PlainText", "<p>no tags</p>", "<p>no tags</p>"},
                      TTagCase{"OneTag", "a<#Name>b", "a[Name]b"},
                      TTagCase{"TagNameKeepsItsCase", "<#NAME>", "[NAME]"},
                      TTagCase{"Parameters", "<#Name A=1 B=two>", "[Name|A=1|B=two]"},
                      TTagCase{"QuotedParameterHoldsCloseBracket", "<#Name Cap=\"a > b\" X=1>!",
                               "[Name|Cap=a > b|X=1]!"},
                      TTagCase{"SingleQuotes", "<#Name Cap='x>y'>", "[Name|Cap=x>y]"},
                      TTagCase{"ParameterNamesWithoutCase", "<#Upper text=\"ab\">", "<ab>"},
                      TTagCase{"UnknownTagIsEmpty", "a<#Other x=1>b", "ab"},
                      TTagCase{"TwoTagsInARow", "<#Name><#Name>", "[Name][Name]"},
                      TTagCase{"OrdinaryMarkupKept", "<td><#Name></td>", "<td>[Name]</td>"},
                      TTagCase{"UnclosedTagStaysText", "x<#Name A=\"1", "x<#Name A=\"1"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HTMLText, EscapesModelText) {
  EXPECT_EQ(HTMLEscape("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
  EXPECT_EQ(HTMLEscape("A & B"), "A &amp; B");
  EXPECT_EQ(HTMLEscape("caf\xe9"), "caf\xc3\xa9") << "Windows-1252 text becomes UTF-8";
}

struct TBreakCase {
  const char* Name;
  const char* Text;
  const char* Expected;
};

class LineBreaks : public ::testing::TestWithParam<TBreakCase> {};

TEST_P(LineBreaks, Convert) { EXPECT_EQ(ConvertLineBreaksToHTML(GetParam().Text), GetParam().Expected); }

// A carriage return becomes <BR> and its line feed stays. Only two returns side by side give <P>;
// "\r\n\r\n" gives two <BR>. Returns at either end are kept.
INSTANTIATE_TEST_SUITE_P(Cases, LineBreaks,
                         ::testing::Values(TBreakCase{"Empty", "", ""}, TBreakCase{"OneCharacter", "x", "x"},
                                           TBreakCase{"TwoLines", "ab\r\ncd", "ab<BR>\ncd"},
                                           TBreakCase{"BlankLineBetween", "ab\r\n\r\ncd", "ab<BR>\n<BR>\ncd"},
                                           TBreakCase{"TwoCarriageReturnsInARow", "ab\r\rcd", "ab<P>cd"},
                                           TBreakCase{"LeadingAndTrailingKept", "\rab\r", "\rab\r"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
