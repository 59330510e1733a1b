/*
 * Builds a password prompt whose answer stays in ORUdit1 after the dialog closes, for the caller
 * to read.
 */
#include "common/ui/fmGetPassword.h"

#include <QLabel>
#include <QLineEdit>

#include "common/ui/ORUVisualLib.h"

TGetPasswordForm::TGetPasswordForm(QWidget* parent) : QDialog(parent) {
  Label1 = new QLabel(this);
  ORUdit1 = new QLineEdit(this);
  ORUdit1->setEchoMode(QLineEdit::Password);
  ORUdit1->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  ORUdit1->setMinimumWidth(280);
  LayOutLinePrompt(*this, *Label1, *ORUdit1, OKButton, CancelButton);
}

void TGetPasswordForm::showEvent(QShowEvent* e) {
  if (QWidget* main = MainWindow()) {
    QPalette p = palette();
    p.setColor(QPalette::Window, main->palette().color(QPalette::Window));
    setPalette(p);
  }
  QDialog::showEvent(e);
  // Text already in the box is selected on each show, so typing replaces it.
  ORUdit1->selectAll();
  ORUdit1->setFocus();
}

void TGetPasswordForm::done(int result) {
  // Cancel, Esc and closing the window leave an empty edit instead of the typed text.
  if (result != QDialog::Accepted) ORUdit1->clear();
  QDialog::done(result);
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_fmGetPassword.cpp"
