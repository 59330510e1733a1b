/*
 * Shows a small modal dialog in which rate times area gives a total, and returns that total to the
 * caller. Any change of the rate or area text recalculates the total, whether typed or set by
 * code, so the order in which the fields are first filled matters. A rate of 250 over an area of
 * 1,200 gives 300,000.
 */
#include "app/ui/valuation/fmEnterCapitalValue.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/ui/valuation/ValuationUi.h"
#include "platform/SysUtils.h"

using namespace valuation_ui;

TEnterCapitalValueForm::TEnterCapitalValueForm(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle("Enter Capital Value");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  edCapPerSqFt = NewEdit(this, "edCapPerSqFt", dtNumber, 0);
  edArea = NewEdit(this, "edArea", dtNumber, 0);
  edTotal = NewEdit(this, "edTotal", dtNumber, 0);
  row->addWidget(NewLabel(this, "Rate"));
  row->addWidget(edCapPerSqFt);
  row->addWidget(new QLabel("x", this));
  row->addWidget(NewLabel(this, "Area"));
  row->addWidget(edArea);
  row->addWidget(new QLabel("=", this));
  row->addWidget(edTotal);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, [this] {
    // GetCapitalValueFromRate returns the total without looking at how the dialog ended, so this
    // button reports a cancel by clearing it to 0.
    edTotal->SetValue(0);
    reject();
  });
  connect(edCapPerSqFt, &QLineEdit::textChanged, this, [this] { Recalculate(); });
  connect(edArea, &QLineEdit::textChanged, this, [this] { Recalculate(); });
  edCapPerSqFt->setFocus();
}

void TEnterCapitalValueForm::Recalculate() { edTotal->SetValue(edCapPerSqFt->Value() * edArea->Value()); }

double TEnterCapitalValueForm::GetCapitalValueFromRate(double ATotal, double AnArea, QWidget* AOwner) {
  TEnterCapitalValueForm form(AOwner);
  form.edArea->SetValue(AnArea);
  // Written after the area, whose change of text would recalculate the total from a rate that is
  // still blank.
  form.edTotal->SetValue(ATotal);
  // With no area the rate stays blank, which avoids a division by zero and leaves ATotal in place.
  if (AnArea > 0) form.edCapPerSqFt->setText(ToQ(FloatToStrF(ATotal / AnArea, TFloatFormat::ffFixed, 15, 2)));
  form.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  form.edCapPerSqFt->setFocus();
  form.exec();
  return form.edTotal->Value();
}
