#pragma once
// Small helpers shared by the valuation screen's frames: the typed edits the
// screen uses and the display formats of its figures.

#include <QEvent>
#include <QString>
#include <functional>
#include <string>

#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"

class QLabel;
class QWidget;

namespace valuation_ui {

// A typed edit named AName (the object name tests find it by).
TORUrzEdit* NewEdit(QWidget* AParent, const char* AName, TDataType AType, int ADecimals,
                    const QString& ASuffix = {});
QLabel* NewLabel(QWidget* AParent, const QString& ACaption, const char* AName = nullptr);

// Money in the currency format without decimals ("£112,418").
std::string MoneyText(double AValue);
// A fraction as a percentage with the given decimals ("8.9000%").
std::string PercentText(double AFraction, int ADecimals);

// Runs AHandler after each event of the kind reaches AWidget.
void OnEvent(QWidget* AWidget, QEvent::Type AType, std::function<void()> AHandler);

// Red for a zero rate, black otherwise.
void ShowRateColour(TORUrzEdit* AEdit);

}  // namespace valuation_ui
