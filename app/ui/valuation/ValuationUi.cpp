#include "app/ui/valuation/ValuationUi.h"

#include <QLabel>

#include "platform/SysUtils.h"

namespace valuation_ui {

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
  return FloatToStrF(AFraction * 100, TFloatFormat::ffNumber, 12, ADecimals) + "%";
}

void ShowRateColour(TORUrzEdit* AEdit) { AEdit->SetFontColor(AEdit->Value() == 0 ? Qt::red : Qt::black); }

}  // namespace valuation_ui

namespace valuation_ui {

TTicket Subscribe(TORUNotify& ANotify, const std::string& AName, bool ABefore,
                  std::function<void()> AHandler) {
  TTicket ticket(ANotify.GetNotificationTicket(AName));
  auto handler = [h = std::move(AHandler)](TORUNotify*) { h(); };
  if (ABefore)
    ticket->BeforeChangeEvent = handler;
  else
    ticket->AfterChangeEvent = handler;
  return ticket;
}

}  // namespace valuation_ui
