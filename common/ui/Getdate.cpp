/*
 * Asks for one line of text in the colours and font of the main window. The caller sets Label1 and
 * ORUdit1 before showing it and reads ORUdit1 afterwards, where an empty text can also mean a
 * cancelled prompt.
 */
#include "common/ui/Getdate.h"

#include <QLabel>

#include "common/ui/ORUVisualLib.h"
#include "common/ui/TORUdit.h"

TGetDateForm::TGetDateForm(QWidget* parent) : QDialog(parent) {
  Label1 = new QLabel(this);
  ORUdit1 = new TORUdit(this);
  ORUdit1->SetDataType(dtText);
  ORUdit1->setMinimumWidth(320);
  LayOutLinePrompt(*this, *Label1, *ORUdit1, OKButton, CancelButton);
}

void TGetDateForm::showEvent(QShowEvent* e) {
  // Taken over at each showing, so later changes to the main window are followed.
  if (QWidget* main = MainWindow()) {
    QPalette p = palette();
    p.setColor(QPalette::Window, main->palette().color(QPalette::Window));
    setPalette(p);
    QFont f = font();
    f.setFamily(main->font().family());
    f.setPointSizeF(main->font().pointSizeF());
    setFont(f);
  }
  QDialog::showEvent(e);
  ORUdit1->selectAll();
  ORUdit1->setFocus();
}

void TGetDateForm::done(int result) {
  // Emptied before QDialog::done, whose finished signal may lead handlers to read it.
  if (result != QDialog::Accepted) ORUdit1->clear();
  QDialog::done(result);
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_Getdate.cpp"
