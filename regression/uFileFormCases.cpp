// The file cases of "Kestro Tests 2" that open windows: the schedule editor
// on a property of random tenancies, and the comparison summary, portfolio
// valuation, Excel import, IRR optimiser, loan optimiser and sensitivity
// analysis windows on the second main data module's file. Each window shows,
// lets pending messages run, stays for about a second and closes; nothing
// may raise.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "app/dmKestro.h"
#include "app/ui/analysis/fmIRROptimisation.h"
#include "app/ui/analysis/fmPortfolioKestro.h"
#include "app/ui/analysis/fmSensitivityAnalysis.h"
#include "app/ui/holdings/frLoanOptimiser.h"
#include "data/ui/fmExcelImportWizard.h"
#include "data/ui/frScheduleEditor.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Currency.h"
#include "regression/uORUKestroInterfaceTests.h"
#include "reports/ui/comparison/fmComparisonSummary.h"

namespace {

// Shows the window, runs its main action, lets messages run for about a
// second and closes it.
void ShowForAMoment(QWidget& AWindow, const std::function<void()>& AMainAction) {
  AWindow.show();
  QApplication::processEvents();
  if (AMainAction) AMainAction();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  AWindow.close();
  QApplication::processEvents();
}

}  // namespace

void TORUFileTestsScenarioApproach::CheckScheduleEditor() {
  SetUpStandardPortfolio();
  FEstate->CreateRandomTenancies(30, false);
  TScheduleEditorForm::Test(FEstate);
}

void TORUFileTestsScenarioApproach::OtherFormsTests() {
  TORUPortfolioManager* manager = fDM->PortfolioManager();
  Check(manager != nullptr, "The data module holds no file");
  TComparisonListForm::TestForm();
  {
    TPortfolioKestroForm form;
    form.SetPortfolio(manager->GetPortfolio(0));
    ShowForAMoment(form, [&form] { form.RefreshAllValuations(); });
  }
  TExcelImportForm::TestForm();
  {
    TIRROptimisationForm form;
    form.SetPortfolioManager(manager);
    form.SetHoldingObject(fDM->CurrentEstate());
    ShowForAMoment(form, [&form] { form.Frame()->btnBuild->click(); });
  }
  TLoanOptimiserFrame::TestForm();
  TORUTenancyValuationSettings* set0 =
      manager->ValuationSettingsManager()->TenancyValuationSettingsList()->GetTenValSet(0);
  set0->SetTraditionalValuationMethod(tvmdHARDCORE);
  set0->SetUseDualRates(true);
  if (TORUTenancy* tenancy = manager->GetEstate(0) ? manager->GetEstate(0)->GetTenancy(0) : nullptr) {
    tenancy->SetCurrentRentPA(Currency::FromDouble(10000));
    tenancy->ERV()->SetAmount(Currency::FromDouble(12000));
  }
  {
    TSensitivityAnalysisForm form(nullptr, fDM->CurrentEstate(), manager, false);
    ShowForAMoment(form, [&form] { form.Frame()->TestFrame(); });
  }
}
