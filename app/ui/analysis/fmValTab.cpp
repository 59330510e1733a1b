/*
 * Works out one of six valuation figures in a dialog and shows the result as the user types. The
 * constructor builds the input boxes and the radio buttons; a text change runs Calculate, and a
 * new choice of calculation runs CalculationChanged, which enables the inputs that apply and then
 * runs Calculate. The inputs are passed as text to ValTabResult, so no number is parsed here.
 */
#include "app/ui/analysis/fmValTab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"

TValTab::TValTab(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Valuation Tables"));
  resize(388, 224);
  auto* form = new QFormLayout;
  auto edit = [&](const char* ACaption, const char* AText, QLabel** ALabel = nullptr) {
    auto* e = new QLineEdit(QString::fromUtf8(AText));
    auto* label = new QLabel(QString::fromUtf8(ACaption));
    form->addRow(label, e);
    if (ALabel) *ALabel = label;
    // Connected after the starting text is set, so filling a box does not run Calculate while the
    // dialog is half built.
    connect(e, &QLineEdit::textChanged, this, &TValTab::Calculate);
    return e;
  };
  edYears = edit("Number of Years", "25");
  edInterestRate = edit("Interest Rate", "10");
  edSinkingFund = edit("Sinking Fund", "", &FSinkingFundLabel);
  edTaxRate = edit("Tax Rate", "", &FTaxRateLabel);
  edAmount = edit("Amount", "1.00");
  edAmount->installEventFilter(this);
  edResult = new QLineEdit(QStringLiteral("0"));
  edResult->setReadOnly(true);
  form->addRow(QStringLiteral("Result"), edResult);

  auto* group = new QGroupBox(QStringLiteral("Calculation Type"));
  auto* groupLayout = new QVBoxLayout(group);
  CalculationRG = new QButtonGroup(this);
  // Calculate casts the button id to TValTabCalculation, so these must stay in the order of that
  // enum.
  const char* items[] = {"PV of £1",       "YP Single Rate",     "YP Dual Rate", "YP Dual Rate with Tax",
                         "YP Rev to Perp", "Mortgage Repayments"};
  int id = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item));
    groupLayout->addWidget(button);
    CalculationRG->addButton(button, id++);
  }
  CalculationRG->button(0)->setChecked(true);
  // A new choice toggles two buttons, the old one off and the new one on; acting on the second
  // alone gives one calculation.
  connect(CalculationRG, &QButtonGroup::idToggled, this, [this](int, bool AChecked) {
    if (AChecked) CalculationChanged();
  });

  auto* close = new QPushButton(QStringLiteral("Close"));
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  auto* columns = new QHBoxLayout;
  columns->addLayout(form);
  columns->addWidget(group);
  auto* main = new QVBoxLayout(this);
  main->addLayout(columns);
  main->addWidget(close, 0, Qt::AlignRight);
  CalculationChanged();
}

void TValTab::CalculationChanged() {
  const int id = CalculationRG->checkedId();
  // Ids 2 and 3 are the two dual rate entries, which use the sinking fund; tax applies to id 3
  // alone.
  const bool dual = id == 2 || id == 3;
  edSinkingFund->setEnabled(dual);
  FSinkingFundLabel->setEnabled(dual);
  edTaxRate->setEnabled(id == 3);
  FTaxRateLabel->setEnabled(id == 3);
  Calculate();
}

void TValTab::Calculate() {
  if (!edResult || !CalculationRG) return;
  TValTabInputs inputs{ToStd(edYears->text()), ToStd(edInterestRate->text()), ToStd(edSinkingFund->text()),
                       ToStd(edTaxRate->text()), ToStd(edAmount->text())};
  // checkedId is -1 when no button is checked; max turns that into 0, the first calculation.
  const int id = std::max(0, CalculationRG->checkedId());
  edResult->setText(ToQ(ValTabResult(static_cast<TValTabCalculation>(id), inputs)));
}

bool TValTab::eventFilter(QObject* AObject, QEvent* AEvent) {
  // The amount is rewritten when the box loses focus, not on each key, so the text does not change
  // under the cursor.
  if (AObject == edAmount && AEvent->type() == QEvent::FocusOut)
    edAmount->setText(ToQ(ValTabAmountText(ToStd(edAmount->text()))));
  return QDialog::eventFilter(AObject, AEvent);
}

void TValTab::TestForm() {
  for (QAbstractButton* button : CalculationRG->buttons()) button->setChecked(true);
  hide();
}

void ShowValuationTables() {
  // Becomes null if the dialog is deleted, so a stale pointer is never used.
  static QPointer<TValTab> instance;
  if (!instance) {
    instance = new TValTab;
    // owned by the application: freed with it
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete instance.data(); });
  }
  instance->show();
  instance->raise();
  instance->activateWindow();
}
