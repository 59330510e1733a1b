// The loan optimiser of the sensitivity module.

#include <cmath>
#include <limits>

#include "common/ORULib.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/sensitivity/ORUMainFiguresOnly.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "platform/Exceptions.h"
#include "platform/UserInteraction.h"

namespace {

const char* const kNoIRRPrices =
    "Sorry, this screen is only available if you have entered an IRR purchase and sale price.";
const char* const kNoSteps = "Sorry, the interest rate and gearing steps must be greater than zero.";
const char* const kTooManySteps =
    "Sorry, the interest rate and gearing steps are too small for their ranges.";
const char* const kBuilding = "Building... please wait";
const double kBuildingNoticeSeconds = 2;

// Steps from AStart by AStep that stay within AEnd, each taken as
// start + k x step; the end counts when reached up to rounding. -1 when the
// count does not fit an int.
int StepsWithin(double AStart, double AEnd, double AStep) {
  if (!(AEnd >= AStart)) return 0;
  const double steps = std::floor((AEnd - AStart) / AStep + 1e-9) + 1;
  if (!(steps < std::numeric_limits<int>::max())) return -1;
  return static_cast<int>(steps);
}

}  // namespace

bool TSensitivityDM::AddLoanEntriesForOptimiser(double StartIntRate, double EndIntRate, double IntIncrements,
                                                double StartGearing, double EndGearing, double IntGearing,
                                                TORUProgressBarDisplay* AProgressBar) {
  TORUHoldingObject* holding = FHoldingObject;
  if (!holding || !FLoan) throw Exception("There is no loan to optimise.");
  const double purchase = std::nearbyint(holding->PurchasePrice());
  const double sale = std::nearbyint(holding->SalePrice);
  if (purchase == 0 || sale == 0) {
    UserInteraction().ShowMessage(kNoIRRPrices);
    return false;
  }
  if (!(IntIncrements > 0) || !(IntGearing > 0)) {
    UserInteraction().ShowMessage(kNoSteps);
    return false;
  }

  const int rates = StepsWithin(StartIntRate, EndIntRate, IntIncrements);
  const int gearings = StepsWithin(StartGearing, EndGearing, IntGearing);
  if (rates < 0 || gearings < 0 ||
      static_cast<long long>(rates) * gearings > std::numeric_limits<int>::max()) {
    UserInteraction().ShowMessage(kTooManySteps);
    return false;
  }

  UserInteraction().FlashMessage(kBuilding, kBuildingNoticeSeconds);
  if (AProgressBar) {
    AProgressBar->Reset();
    AProgressBar->MaxValue = AProgressBar->MinValue + rates * gearings;
    AProgressBar->ShowBar();
  }

  cdLoanSensitivity.DisableControls();
  try {
    cdLoanSensitivity.Close();
    cdLoanSensitivity.CreateDataSet();
    // The table reads the IRRs alone: each run builds the main record only,
    // and the holding's IRR scenario keeps that of the last combination.
    TMainFiguresOnly figuresOnly(*holding->GetPersonalIRRScenario());
    for (int r = 0; r < rates; ++r) {
      const double rate = StartIntRate + r * IntIncrements;
      for (int g = 0; g < gearings; ++g) {
        const double gearing = StartGearing + g * IntGearing;
        FLoan->SetAnnualInterestRate(rate);
        FLoan->SetPrincipal(purchase * gearing);
        holding->ResetIRR();
        holding->SetPurchasePrice(purchase);
        holding->SalePrice = sale;

        cdLoanSensitivity.Append();
        cdLoanSensitivity.FieldByName("PKField").SetAsString(MakeUniqueID(4));
        cdLoanSensitivity.FieldByName("InterestRate").SetAsFloat(rate * 100);
        cdLoanSensitivity.FieldByName("Gearing").SetAsFloat(gearing * 100);
        cdLoanSensitivity.FieldByName("PurchasePrice").SetAsFloat(purchase);
        cdLoanSensitivity.FieldByName("SalePrice").SetAsFloat(sale);
        // A combination whose IRR cannot be solved shows a geared IRR of 0
        // ("n/a" in the table) and no ungeared IRR; the build goes on.
        const TORUIRRScenario* scenario = nullptr;
        try {
          scenario = holding->CompleteIRRValues();
        } catch (const std::exception&) {
          scenario = nullptr;
        }
        if (scenario) {
          cdLoanSensitivity.FieldByName("GearedIRR").SetAsFloat(scenario->IRRValue * 100);
          cdLoanSensitivity.FieldByName("UngearedIRR").SetAsFloat(scenario->IRRValueUngeared * 100);
        } else {
          cdLoanSensitivity.FieldByName("GearedIRR").SetAsFloat(0);
        }
        cdLoanSensitivity.Post();
        if (AProgressBar) AProgressBar->Increment();
        UserInteraction().ProcessMessages();
      }
    }
  } catch (...) {
    if (cdLoanSensitivity.State() == TDataSetState::dsInsert) cdLoanSensitivity.Cancel();
    cdLoanSensitivity.EnableControls();
    if (AProgressBar) AProgressBar->HideBar();
    throw;
  }
  cdLoanSensitivity.EnableControls();
  if (AProgressBar) AProgressBar->HideBar();
  return true;
}
