// The hidden rich-text window: text of a rich-text blob and its formatting.

#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "data/ui/fmORUGetRichEdit.h"

namespace {

TEST(RichEditForm, LinesOfRichTextInTahomaNine) {
  TRichEditForm form;
  // The source asks for Arial at \fs40, which is 20 points since RTF counts in half points, so
  // both font and size have to be replaced.
  form.LoadRichText(
      "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Arial;}\\f0\\fs40 First line\\par Second {\\b bold} line}");
  form.ApplyFormatting();
  EXPECT_FALSE(form.isVisible());
  // \par comes out as a carriage return and line feed.
  EXPECT_EQ(form.Lines(), "First line\r\nSecond bold line");
  QTextCursor cursor(form.RichEdit1->document());
  cursor.movePosition(QTextCursor::End);
  EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList(), QStringList{"Tahoma"});
  EXPECT_EQ(cursor.charFormat().fontPointSize(), 9);
}

}  // namespace
