/*
 * Lets the user type several lines and answers them through ORUdit1. The caller fills the label
 * and any starting text before showing the dialog and reads the box afterwards; done() empties it
 * unless OK was chosen.
 */
#include "common/ui/GetDateMultiLine.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGetDateMultiLineForm::TGetDateMultiLineForm(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setWordWrap(true);
  ORUdit1 = new QPlainTextEdit(this);
  ORUdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ORUdit1->setMinimumSize(360, 140);
  // Tab moves on to the buttons instead of entering a tab character.
  ORUdit1->setTabChangesFocus(true);
  Label1->setBuddy(ORUdit1);
  auto* buttons = new QDialogButtonBox(this);
  OKButton = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  CancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(Label1);
  layout->addWidget(ORUdit1, 1);
  layout->addWidget(buttons);
}

void TGetDateMultiLineForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The starting text is selected so that typing replaces it.
  ORUdit1->selectAll();
  ORUdit1->setFocus();
}

void TGetDateMultiLineForm::done(int result) {
  // Cancel, Escape and the window's close button all come through here. Clearing precedes
  // QDialog::done so that handlers of its finished signal already see the empty box.
  if (result != QDialog::Accepted) ORUdit1->clear();
  QDialog::done(result);
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_GetDateMultiLine.cpp"
