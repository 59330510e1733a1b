/*
 * Reduces a rich-text blob to plain text in a text control, so its markup is gone once loaded;
 * callers can then restyle it or read it back.
 */
#include "data/ui/fmORUGetRichEdit.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "platform/rtf/RtfReader.h"

TRichEditForm::TRichEditForm(QWidget* AParent) : QWidget(AParent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RichEdit1 = new QTextEdit;
  RichEdit1->setObjectName("RichEdit1");
  layout->addWidget(RichEdit1);
}

void TRichEditForm::LoadRichText(const std::string& AContent) {
  RichEdit1->setPlainText(ToQ(RtfToPlainText(AContent)));
}

void TRichEditForm::ApplyFormatting() {
  QTextCursor all(RichEdit1->document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFontFamilies({"Tahoma"});
  format.setFontPointSize(9);
  all.mergeCharFormat(format);
}

// toPlainText parts paragraphs with a bare LF, so "a\nb" becomes "a\r\nb", with nothing added
// after the last line.
std::string TRichEditForm::Lines() const { return ToStd(RichEdit1->toPlainText().split('\n').join("\r\n")); }
