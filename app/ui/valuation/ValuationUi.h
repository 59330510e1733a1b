#pragma once
// Small helpers shared by the valuation screen's frames: text conversion,
// the typed edits the screen uses, the display formats of its figures and
// subscriptions that end themselves.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "common/ui/TORUrzEdit.h"
#include "model/tree/ORUNotify.h"

class QLabel;
class QWidget;

namespace valuation_ui {

inline QString ToQ(const std::string& s) { return QString::fromStdString(s); }
inline std::string ToStd(const QString& s) { return s.toStdString(); }

// A typed edit named AName (the object name tests find it by).
TORUrzEdit* NewEdit(QWidget* AParent, const char* AName, TDataType AType, int ADecimals,
                    const QString& ASuffix = {});
QLabel* NewLabel(QWidget* AParent, const QString& ACaption, const char* AName = nullptr);

// Money in the currency format without decimals ("£112,418").
std::string MoneyText(double AValue);
// A fraction as a percentage with the given decimals ("8.9000%").
std::string PercentText(double AFraction, int ADecimals);

// Red for a zero rate, black otherwise.
void ShowRateColour(TORUrzEdit* AEdit);

struct TTicketEnd {
  void operator()(TORUNotifyTicket* ATicket) const {
    if (ATicket) ATicket->DeleteAndTidy();
  }
};
using TTicket = std::unique_ptr<TORUNotifyTicket, TTicketEnd>;

// A ticket of ANotify whose before- or after-change handler is AHandler.
TTicket Subscribe(TORUNotify& ANotify, const std::string& AName, bool ABefore,
                  std::function<void()> AHandler);

}  // namespace valuation_ui
