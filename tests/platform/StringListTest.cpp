// TStringList: order, sorting, search, name=value pairs, comma and line text.
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace {

// Copies the strings out in list order, so that a whole list is compared in one check.
std::vector<std::string> Items(const TStringList& l) { return {l.begin(), l.end()}; }

TEST(TStringList, UnsortedKeepsOrderAndFindsWithoutCase) {
  TStringList l;
  EXPECT_EQ(l.Add("beta"), 0);
  EXPECT_EQ(l.Add("Alpha"), 1);
  l.Insert(0, "gamma");
  EXPECT_EQ(Items(l), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
  EXPECT_EQ(l.IndexOf("ALPHA"), 2);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("ALPHA"), -1);
  // Move takes gamma, beta, Alpha to Alpha, gamma, beta, so Delete(1) then removes gamma.
  l.Move(2, 0);
  l.Delete(1);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_THROW(l.Strings(2), EStringListError);
}

TEST(TStringList, SortedInsertsInPlaceAndHandlesDuplicates) {
  TStringList l;
  l.SetSorted(true);
  // The last "apple" equals "Apple" when case is ignored, so it is dropped and three items remain.
  for (const char* s : {"pear", "Apple", "fig", "apple"}) l.Add(s);
  EXPECT_EQ(Items(l), (std::vector<std::string>{"Apple", "fig", "pear"}));  // dupIgnore, no case
  int index = -1;
  EXPECT_TRUE(l.Find("FIG", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.Find("grape", index));
  EXPECT_EQ(index, 2);  // where it would go
  // A caller's position could break the sort order that Find depends on, so a sorted list refuses
  // Insert.
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  l.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(l.Add("PEAR"), EStringListError);
  l.SetDuplicates(TDuplicates::dupAccept);
  l.Add("PEAR");
  EXPECT_EQ(l.Count(), 4);
}

TEST(TStringList, ObjectsFollowTheirStrings) {
  // The list holds plain pointers to these integers. They are declared before it and so outlive
  // it.
  int a = 1, b = 2;
  TStringList l;
  l.AddObject("b", &b);
  l.AddObject("a", &a);
  l.Sort();
  EXPECT_EQ(l.Objects(0), &a);
  // Subtracting i's number from j's sorts downwards: b with 2 comes before a with 1, the reverse
  // of the Sort above.
  l.CustomSort([](const TStringList& list, int i, int j) {
    return *static_cast<int*>(list.Objects(j)) - *static_cast<int*>(list.Objects(i));
  });
  EXPECT_EQ(Items(l), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(l.IndexOfObject(&a), 1);
}

TEST(TStringList, NameValuePairs) {
  TStringList l;
  // The first equals sign ends the name; later ones belong to the value.
  l.Add("Path=/tmp=x");
  l.Add("plain");
  l.SetValue("Mode", "fast");
  EXPECT_EQ(l.Values("PATH"), "/tmp=x");
  EXPECT_EQ(l.Names(0), "Path");
  EXPECT_EQ(l.ValueFromIndex(2), "fast");
  EXPECT_EQ(l.IndexOfName("mode"), 2);
  l.SetValue("path", "/var");
  EXPECT_EQ(l[0], "path=/var");  // the name as given, like the platform
  // Setting an empty value removes the whole line, which takes the count from 3 to 2.
  l.SetValue("Mode", "");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Values("missing"), "");
}

TEST(TStringList, CommaTextQuotesAndSplits) {
  TStringList l;
  // A blank, a comma or a quote inside an item forces quotes around it, and inner quotes are
  // doubled. The empty last item shows only as the closing comma.
  for (const char* s : {"plain", "two words", "a,b", "say \"hi\"", ""}) l.Add(s);
  const std::string text = l.CommaText();
  EXPECT_EQ(text, "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",");
  TStringList back;
  back.SetCommaText(text);
  EXPECT_EQ(Items(back), Items(l));

  TStringList blanks;
  // Without strict mode, blanks outside quotes separate items just as commas do, and blanks around
  // a comma add no empty items.
  blanks.SetCommaText("one two, \"three four\" ,five");
  EXPECT_EQ(Items(blanks), (std::vector<std::string>{"one", "two", "three four", "five"}));
  // Only a delimiter that ends the text leaves an empty last item.
  blanks.SetCommaText("a,");
  EXPECT_EQ(Items(blanks), (std::vector<std::string>{"a", ""}));
  blanks.SetCommaText("a, ");
  EXPECT_EQ(Items(blanks), (std::vector<std::string>{"a"}));

  TStringList strict;
  strict.SetDelimiter(';');
  // In strict mode only the semicolon separates, so blanks stay part of the items and need no
  // quotes on the way out.
  strict.SetStrictDelimiter(true);
  strict.SetDelimitedText("a b;c; d");
  EXPECT_EQ(Items(strict), (std::vector<std::string>{"a b", "c", " d"}));
  EXPECT_EQ(strict.DelimitedText(), "a b;c; d");
}

TEST(TStringList, TextEndsEveryLine) {
  TStringList l;
  // CRLF, a lone LF and a lone CR each count as one break, and the break that ends the text adds
  // no empty item.
  l.SetText("one\r\ntwo\nthree\rfour\r\n");
  EXPECT_EQ(Items(l), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  l.SetText("a\n\nb");
  EXPECT_EQ(Items(l), (std::vector<std::string>{"a", "", "b"}));
  // This changes what Text() writes, not the items. Text() ends the last line too, so "b" gains a
  // break it did not have.
  l.SetLineBreak("\n");
  EXPECT_EQ(l.Text(), "a\n\nb\n");
}

}  // namespace
