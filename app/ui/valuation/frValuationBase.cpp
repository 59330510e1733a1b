/*
 * Keeps a page from holding an object of a file being replaced, and reports units a run left out.
 */
#include "app/ui/valuation/frValuationBase.h"

#include "app/dmKestro.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/UserInteraction.h"

TValuationBaseFrame::TValuationBaseFrame(QWidget* AOwner, TORUCashFlowObject* iCFObject)
    : QFrame(AOwner), FCurrentCFObject(iCFObject) {
  // The call is virtual, so a derived page's own clearing runs too. Without a data module there is
  // no subscription.
  if (TKestroDM* dm = KestroDM())
    FNewFile = dm->NotifyNewFileLoaded.Subscribe("ValuationPage",
                                                 [this](TORUNotify*) { SetCurrentCFObject(nullptr); });
}

TValuationBaseFrame::~TValuationBaseFrame() = default;

void TValuationBaseFrame::ShowUnitsNotValued() {
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  if (!manager || manager->UnitsNotValuedList.Count() == 0) return;
  std::string text =
      "The following units have been excluded from the valuation because they appear to contain errors. "
      "Please check them and then do the valuation again:\r\r";
  // Units A and B give the heading, then "A\rB\r", one name to a line.
  for (int i = 0; i < manager->UnitsNotValuedList.Count(); ++i) text += manager->UnitsNotValuedList[i] + "\r";
  UserInteraction().ShowMessage(text);
}
