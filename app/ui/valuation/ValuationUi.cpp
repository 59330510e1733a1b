/*
 * Builds the edits and labels of the valuation screens, formats figures as text and ties a
 * function to one kind of widget event. Widgets and event handlers made here belong to the Qt
 * parent passed in, which deletes them, so callers hold plain pointers.
 */
#include "app/ui/valuation/ValuationUi.h"

#include <QLabel>
#include <QWidget>

#include "platform/SysUtils.h"

namespace valuation_ui {

namespace {

class TEventHandler : public QObject {
 public:
  TEventHandler(QObject* AOwner, QEvent::Type AType, std::function<void()> AHandler)
      : QObject(AOwner), FType(AType), FHandler(std::move(AHandler)) {}
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    // A filter sees the event before the widget does, so FHandler runs while the widget is still
    // in its earlier state. The base class returns false, which lets the event carry on to the
    // widget.
    if (AEvent->type() == FType) FHandler();
    return QObject::eventFilter(AWatched, AEvent);
  }

 private:
  QEvent::Type FType;
  std::function<void()> FHandler;
};

}  // namespace

void OnEvent(QWidget* AWidget, QEvent::Type AType, std::function<void()> AHandler) {
  AWidget->installEventFilter(new TEventHandler(AWidget, AType, std::move(AHandler)));
}

TORUrzEdit* NewEdit(QWidget* AParent, const char* AName, TDataType AType, int ADecimals,
                    const QString& ASuffix) {
  auto* edit = new TORUrzEdit(AParent);
  edit->setObjectName(AName);
  edit->SetDataType(AType);
  edit->SetDecimalPlaces(ADecimals);
  edit->SetSuffix(ASuffix);
  edit->setMinimumWidth(64);
  return edit;
}

QLabel* NewLabel(QWidget* AParent, const QString& ACaption, const char* AName) {
  auto* label = new QLabel(ACaption, AParent);
  if (AName) label->setObjectName(AName);
  return label;
}

std::string MoneyText(double AValue) { return FloatToStrF(AValue, TFloatFormat::ffCurrency, 12, 0); }

std::string PercentText(double AFraction, int ADecimals) {
  // A fraction of 0.089 with 4 decimals becomes 8.9 and then "8.9000%".
  return FloatToStrF(AFraction * 100, TFloatFormat::ffNumber, 12, ADecimals) + "%";
}

void ShowRateColour(TORUrzEdit* AEdit) { AEdit->SetFontColor(AEdit->Value() == 0 ? Qt::red : Qt::black); }

}  // namespace valuation_ui
