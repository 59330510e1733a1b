/*
 * Checks how clipboard contents become text that can be sent, how that text is written back, and
 * how file names are found, using a fake desktop whose clipboard is a plain list of formats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote_support/TRmtDataSet.h"
#include "remote_support/screen/RmtClipboard.h"
#include "tests/remote_support/RmtTestSupport.h"
#include "tests/remote_support/screen/FakeDesktop.h"

namespace {

struct ClipboardFixture : ::testing::Test {
  FakeScreen screen{4, 4};
  FakeDesktop::State state;
  FakeDesktop desktop{screen, state};
};

TEST_F(ClipboardFixture, DataSetRowsPerFormat) {
  // A format is known by number or by name, and the unused one is null in its row. The data
  // contains zero bytes, so its length of 6 is given explicitly; otherwise the string would end
  // after "h".
  state.clipboard = {{"", 13, std::string("h\0i\0\0\0", 6)}, {"HTML Format", 0, "<b>"}};
  const std::string text = ReadClipboard(desktop);
  const auto ds = TRmtDataSet::CreateFromCode(text);
  ASSERT_EQ(ds->RowCount(), 2);
  ds->First();
  EXPECT_EQ(ds->AsInteger("fmt"), 13);
  EXPECT_TRUE(ds->IsNull("form"));
  EXPECT_EQ(ds->AsString("data"), std::string("h\0i\0\0\0", 6));
  ds->Next();
  EXPECT_EQ(ds->AsString("form"), "HTML Format");
  EXPECT_TRUE(ds->IsNull("fmt"));

  state.clipboard.clear();
  WriteClipboard(desktop, text);
  EXPECT_EQ(state.clipboard,
            (std::vector<TRmtClipFormat>{{"", 13, std::string("h\0i\0\0\0", 6)}, {"HTML Format", 0, "<b>"}}));
  WriteClipboard(desktop, "");
  EXPECT_TRUE(state.clipboard.empty()) << "empty text empties the clipboard";
  EXPECT_EQ(ReadClipboard(desktop), "") << "nothing to send for an empty clipboard";
}

TEST_F(ClipboardFixture, FileNamesFromFormatsNamedFileName) {
  EXPECT_FALSE(GetClipboardFileNames(desktop).has_value());
  state.clipboard = {
      {"FileName", 0, std::string("/tmp/a b.txt\0", 13)}, {"", 1, "x"}, {"filename", 0, "/srv/c"}};
  EXPECT_EQ(GetClipboardFileNames(desktop), (std::vector<std::string>{"/tmp/a b.txt", "/srv/c"}));
}

TEST(ClipboardUriList, LocalPathsOfFileUris) {
  // The comment and the http line are skipped, the host part is dropped, and percent codes become
  // raw bytes. A line may end in a bare line feed.
  EXPECT_EQ(RmtFileNamesFromUriList(
                "# comment\r\nfile:///tmp/a%20b.txt\r\nhttp://x/y\r\nfile://host/srv/c%C3%A9\n"),
            (std::vector<std::string>{"/tmp/a b.txt", "/srv/c\xC3\xA9"}));
  EXPECT_TRUE(RmtFileNamesFromUriList("").empty());
}

}  // namespace
