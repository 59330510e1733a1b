/*
 * Shows a list of lines in an editable memo and prints the memo's text. The form keeps the
 * caller's pointer from DisplayReport and writes to it in done, so the list must live until the
 * dialog has closed. Printing reads the memo, so it includes edits not yet written back.
 */
#include "common/ui/Showtext.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/StringList.h"

TAReportForm::TAReportForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Report"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setFrameStyle(QFrame::NoFrame);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QPalette p = Memo1->palette();
  p.setColor(QPalette::Base, palette().color(QPalette::Button));
  Memo1->setPalette(p);
  layout->addWidget(Memo1, 1);

  auto* bottom = new QWidget(this);
  auto* buttons = new QHBoxLayout(bottom);
  buttons->setContentsMargins(8, 6, 8, 6);
  buttons->addStretch();
  PrintButton = new QPushButton(tr("&Print..."), bottom);
  CloseButton = new QPushButton(tr("&Close"), bottom);
  buttons->addWidget(PrintButton);
  buttons->addWidget(CloseButton);
  layout->addWidget(bottom);

  connect(PrintButton, &QPushButton::clicked, this, &TAReportForm::PrintClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAReportForm::DisplayReport(TStringList* lines) {
  lines_ = lines;
  QStringList text;
  if (lines)
    for (int i = 0; i < lines->Count(); ++i) text << QString::fromStdString((*lines)[i]);
  Memo1->setPlainText(text.join('\n'));
}

void TAReportForm::done(int result) {
  // OK, Esc and closing the window all end here, so edits are copied back whichever way the dialog
  // ends. A null list leaves nothing to write to.
  if (lines_) {
    lines_->Clear();
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
      lines_->Add(b.text().toStdString());
  }
  QDialog::done(result);
}

void TAReportForm::PrintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintLines(printer);
}

void TAReportForm::PrintLines(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // Font and metrics are both made for the printer, whose resolution differs from the screen's;
  // otherwise the line spacing would not match the text drawn.
  painter.setFont(QFont(Memo1->font(), painter.device()));
  const QFontMetrics metrics(painter.font(), painter.device());
  const int lineHeight = metrics.lineSpacing();
  const int pageHeight = painter.viewport().height();
  int y = 0;
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) {
    // With a page 1000 high and lines of 30, 33 lines end at 990 and the next one starts a page.
    // Testing y > 0 stops a line taller than the page from giving an empty page first.
    if (y + lineHeight > pageHeight && y > 0) {
      printer.newPage();
      y = 0;
    }
    // drawText takes the baseline, so the ascent is added.
    painter.drawText(0, y + metrics.ascent(), b.text());
    y += lineHeight;
  }
  painter.end();
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_Showtext.cpp"
