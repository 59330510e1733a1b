// Portfolio cases: DCF and IRR over several estates, a portfolio valued
// back from a value, early sales of estates and tenancies, loans repaid from
// sale proceeds, merged files and the portfolio's aggregate scenarios.

#include <cmath>
#include <memory>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "platform/StringList.h"
#include "regression/KestroCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

// Registers the portfolio cases and holds their bodies. Most cases build the standard portfolio,
// add estates, loans or sale terms to it and then run a valuation through ValueByDCF or an IRR
// through RunIRR. DCF figures are read from FMainRecord and FMainHoldingRecord, IRR figures from
// the very holding that was run. Settings have to be changed before the run they are meant to
// affect. The merge case writes three files and loads them back in two ways, and the aggregate
// cases compare a portfolio scenario with the sum of its estates' own runs.
void TORUPortfolioTestsScenarioApproach::Cases(TTestCaseList<TORUPortfolioTestsScenarioApproach>& c) {
  using T = TORUPortfolioTestsScenarioApproach;
  c.Add("BasicMulptipleEstatesDCF", &T::BasicMulptipleEstatesDCF);
  c.Add("BasicMulptipleEstatesIRR", &T::BasicMulptipleEstatesIRR);
  c.Add("TwoEstatesCostAndLoanIRR", &T::TwoEstatesCostAndLoanIRR);
  c.Add("PortfolioDCFFromValue", &T::PortfolioDCFFromValue);
  c.Add("SellingEstateIRR", &T::SellingEstateIRR);
  c.Add("RepayingEstateLoanFromEstateSale", &T::RepayingEstateLoanFromEstateSale);
  c.Add("RepayingPortfolioLoanFromEstateSale", &T::RepayingPortfolioLoanFromEstateSale);
  c.Add("RepayingPortfolioLoanFromTenancySale", &T::RepayingPortfolioLoanFromTenancySale);
  c.Add("MergingPortfolioManagers", &T::MergingPortfolioManagers);
  c.Add("AggregateDCFScenario", &T::AggregateDCFScenario);
  c.Add("AggregateTradScenario", &T::AggregateTradScenario);
}

namespace {

// The text is read day first, so this is 1 September 2006, the start of the standard lease. Sale
// and loan dates are counted from it.
TDateTime StartDay() { return FlexibleStrToDate("1/9/2006"); }
// Five years after the start, one day before.
TDateTime FiveYearsLessADay() { return IncValuationPeriods(5, vpYEARLY, StartDay()) - 1; }

// Sets both figures in whole currency units. When they are equal, current and reversionary income
// are the same, which keeps the expected yields easy to work out by hand.
void SetRentAndERV(TORUTenancy* ATenancy, int ARent, int AERV) {
  ATenancy->SetCurrentRentPA(Currency::FromInt(ARent));
  ATenancy->ERV()->SetAmount(Currency::FromInt(AERV));
}

}  // namespace

// Adds an estate to FPort with the standard rent of 10,000 and the given ERV. FEstate and FTenancy
// stay on the objects they had; a case that needs the new ones sets them itself. The portfolio
// owns the estate that is returned.
TORUEstate* TORUPortfolioTestsScenarioApproach::AddEstateWithStandardTenancy(int AERV) {
  TORUEstate* estate = FPort->AddEstate();
  std::unique_ptr<TORUTenancy> tenancy = NewStandardTenancy();
  tenancy->ERV()->SetAmount(Currency::FromInt(AERV));
  // The estate becomes the owner only when AddChild accepts the tenancy. If it refuses, the
  // unique_ptr still holds the tenancy and frees it on return.
  if (estate->AddChild(tenancy.get())) tenancy.release();
  return estate;
}

// Puts a loan of 80,000 at 10% a year on an estate or a portfolio: received on 1 September 2006,
// repaid monthly from 1 October 2006, amortised. The holding owns the loan; the pointer is for
// changing it or taking its id.
TORULoan* TORUPortfolioTestsScenarioApproach::AddStandardLoan(TORUHoldingObject& AHolding) {
  auto* loan = dynamic_cast<TORULoan*>(AHolding.AddALoan());
  Check(loan != nullptr, "No loan was added");
  loan->SetPrincipal(80000);
  loan->SetLoanRecievedDate(std::trunc(StartDay()));
  loan->SetFirstPaymentDate(std::trunc(IncValuationPeriods(1, vpMONTHLY, StartDay())));
  // Repayment is tied to the hold period, so no number of repayments is set here.
  loan->RePayOverHoldPeriod = true;
  loan->SetAnnualInterestRate(0.1);
  loan->SetMonthsBetweenRepayments(1);
  loan->SetLoanType(ltAmortised);
  return loan;
}

// Runs the IRR of AHolding from a purchase price and a sale price. The scenario is kept in
// FIRRScenario, but the callers read IRRValue and the simple yields from AHolding itself, where
// the next run replaces them.
void TORUPortfolioTestsScenarioApproach::RunIRR(TORUHoldingObject& AHolding, double APrice, double ASale) {
  FIRRScenario = IRRRun(AHolding, APrice, ASale);
  Check(FIRRScenario != nullptr, "The IRR run gave no scenario");
}

// Values the object from its own rates and points the record fields at the new scenario. The main
// record is required; the holding record may be null, so cases that use it check it first.
void TORUPortfolioTestsScenarioApproach::ValueByDCF(TORUCashFlowObject& AObject) {
  FScenario = AObject.GetDCFScenarioFromObjectsYields();
  Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr, "The DCF run gave no record");
  FMainRecord = FScenario->MainCFDataRecord();
  FMainHoldingRecord = FScenario->MainHoldingCFRecord();
}

void TORUPortfolioTestsScenarioApproach::BasicMulptipleEstatesDCF() {
  SetUpStandardPortfolio();
  // Two estates now bring in rent of 20,000 and an ERV of 12,000 + 15,000 = 27,000.
  TORUEstate* second = AddEstateWithStandardTenancy(15000);
  ValueByDCF(*FPort);
  const double value = FMainRecord->DCFValueWithoutPurchaseCosts();
  const double withCosts = FMainRecord->DCFValueWithPurchaseCosts();
  const double initial = FMainRecord->InitYieldValueWithoutPurchaseCosts();
  const double reversionary = FMainRecord->RevYieldValueWithoutPurchaseCosts();
  // The four figures hang together: 243,464 / 1.05 = 231,871 with 5% purchase costs, 20,000 /
  // 243,464 = 8.21% initial yield and 27,000 / 243,464 = 11.09% reversionary yield.
  Check(Rounded(value) == 243464, "Basic DCF Value <> 243464 " + Text(Rounded(value)));
  Check(Rounded(withCosts) == 231871, "DCF Value with Costs <> 231871 " + Text(Rounded(withCosts)));
  Check(Yield(initial) == 821, "Initial Yield <> 8.21 " + YieldText(initial));
  Check(Yield(reversionary) == 1109, "Rev Yield <> 11.09 " + YieldText(reversionary));
  FPort->DeleteEstate(second);
}

void TORUPortfolioTestsScenarioApproach::BasicMulptipleEstatesIRR() {
  SetUpStandardPortfolio();
  AddEstateWithStandardTenancy(15000);
  // The second pass repeats the run with 4% sale costs. They lower the IRR from 13.29 to 13.04,
  // while the two simple yields must stay as they were.
  for (const bool saleCosts : {false, true}) {
    if (saleCosts) FHOValSets->SetSaleCosts(0.04);
    RunIRR(*PM, 190000, 220000);
    if (saleCosts)
      Check(Yield(PM->IRRValue) == 1304, "Irr <> 13.04 " + YieldText(PM->IRRValue));
    else
      Check(Yield(PM->IRRValue) == 1329, "Irr <> 13.29 " + YieldText(PM->IRRValue));
    // Rent of 20,000 over the price with 5% costs, 190,000 * 1.05 = 199,500, gives 10.03%.
    Check(Yield(PM->PurchaseSimpleYield) == 1003,
          "IRR Initial Yield <> 10.03 " + YieldText(PM->PurchaseSimpleYield));
    // The exit yield rests on the ERV: 27,000 / (220,000 * 1.05) = 11.69%. Sale costs play no part
    // in it.
    Check(Yield(PM->SaleSimpleYield) == 1169, "IRR Exit Yield <> 11.69 " + YieldText(PM->SaleSimpleYield));
  }
}

void TORUPortfolioTestsScenarioApproach::TwoEstatesCostAndLoanIRR() {
  SetUpStandardPortfolio();
  FHOValSets->SetSaleCosts(0.04);
  auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate->AddAdvancedCost());
  Check(cost != nullptr, "No advanced cost was added");
  cost->SetCostStartDate(FlexibleStrToDate("2/9/2006"));
  cost->SetCostPerPeriod(Currency::FromInt(500));
  // With the end date unused, the number of payments sets the length: 40 payments three months
  // apart cover ten years.
  cost->UseEndDate = false;
  cost->SetNumberOfPayments(40);
  cost->SetMonthsBetweenPayments(3);
  cost->CostRate = 0.1;
  // Called once the cost's fields are filled in by hand, before the cost takes part in a run.
  cost->PostLoadingInitialisation();

  // From here the fixture handles mean the second estate, so the cost lies on the first estate and
  // the loan on the second. The run on PM has to bring both together.
  FEstate = AddEstateWithStandardTenancy(15000);
  FTenancy = FEstate->GetTenancy(0);
  auto* loan = dynamic_cast<TORULoan*>(FEstate->AddALoan());
  Check(loan != nullptr, "No loan was added");
  loan->SetLoanRecievedDate(FlexibleStrToDate("2/9/2006"));
  loan->SetFirstPaymentDate(FlexibleStrToDate("2/10/2006"));
  loan->SetPrincipal(30000);
  loan->RePayOverHoldPeriod = true;
  loan->SetAnnualInterestRate(0.1);
  loan->SetMonthsBetweenRepayments(4);
  loan->SetLoanType(ltAmortised);

  RunIRR(*PM, 200000, 300000);
  Check(Yield(PM->IRRValue) == 1309, "Irr <> 13.09 " + YieldText(PM->IRRValue));
  // Neither the cost nor the loan enters the simple yields: 20,000 / 210,000 = 9.52% on purchase
  // and 27,000 / 315,000 = 8.57% on exit, with 5% costs on both prices.
  Check(Yield(PM->PurchaseSimpleYield) == 952,
        "IRR Initial Yield <> 9.52 " + YieldText(PM->PurchaseSimpleYield));
  Check(Yield(PM->SaleSimpleYield) == 857, "IRR Exit Yield <> 8.57 " + YieldText(PM->SaleSimpleYield));
}

void TORUPortfolioTestsScenarioApproach::PortfolioDCFFromValue() {
  SetUpStandardPortfolio();
  // Rent and ERV of 10,000, no purchase costs and rates of 10% make the value exactly 10,000 /
  // 0.10 = 100,000, with every yield at 10%.
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  FHOValSets->SetPurchaseCosts(0);

  ValueByDCF(*FEstate);
  Check(FMainHoldingRecord != nullptr, "The estate's run gave no holding record");
  Check(
      Rounded(FMainHoldingRecord->DCFValueWithPurchaseCosts()) == 100000,
      "Basic valuation failed, 100000 <> " + Text(Rounded(FMainHoldingRecord->DCFValueWithPurchaseCosts())));

  // A second estate with the same figures doubles the value to 200,000 and leaves the yields
  // alone.
  TORUEstate* second = AddEstateWithStandardTenancy(10000);
  ValueByDCF(*FPort);
  Check(Rounded(FMainRecord->DCFValueWithPurchaseCosts()) == 200000,
        "Basic portfolio valuation failed, 200000 <> " +
            Text(Rounded(FMainRecord->DCFValueWithPurchaseCosts())));

  // The yields of the portfolio's record and of the second estate's, each as a whole number of percent.
  auto checkYields = [this](long long APercent, bool AWithInitialWithoutCosts) {
    const std::string p = Text(APercent) + " <> ";
    // Yield gives hundredths of a percent, so 10 percent is compared as 1000.
    const long long scaled = APercent * 100;
    TORUCFDataRecord* portfolio = FMainRecord;
    if (AWithInitialWithoutCosts)
      Check(Yield(portfolio->InitYieldValueWithoutPurchaseCosts()) == scaled,
            "Initial Yield for portfolio valuation wrong, " + p +
                YieldText(portfolio->InitYieldValueWithoutPurchaseCosts()));
    Check(Yield(portfolio->InitYieldValueWithPurchaseCosts()) == scaled,
          "Initial Yield for portfolio valuation wrong, " + p +
              YieldText(portfolio->InitYieldValueWithPurchaseCosts()));
    Check(Yield(portfolio->RevYieldValueWithoutPurchaseCosts()) == scaled,
          "Rev Yield for portfolio valuation wrong, " + p +
              YieldText(portfolio->RevYieldValueWithoutPurchaseCosts()));
    Check(Yield(portfolio->EquivalentYieldWithoutPurchaseCosts()) == scaled,
          "Eq Yield for portfolio valuation wrong from DCF Value, " + p +
              YieldText(portfolio->EquivalentYieldWithoutPurchaseCosts()));
    // Estates are counted from 0, so Estate(1) below exists only when the record holds more than
    // one.
    Check(FMainHoldingRecord != nullptr && FMainHoldingRecord->NumberOfEstates() > 1,
          "The portfolio's record holds no second estate");
    TORUCFDataRecord* estate = FMainHoldingRecord->Estate(1);
    Check(Yield(estate->InitYieldValueWithPurchaseCosts()) == scaled,
          "Initial Yield for prop in portfolio valuation wrong, " + p +
              YieldText(estate->InitYieldValueWithPurchaseCosts()));
    Check(Yield(estate->RevYieldValueWithoutPurchaseCosts()) == scaled,
          "Rev Yield for prop in portfolio valuation wrong, " + p +
              YieldText(estate->RevYieldValueWithoutPurchaseCosts()));
    Check(Yield(estate->EquivalentYieldWithoutPurchaseCosts()) == scaled,
          "Eq Yield for prop in portfolio valuation wrong from DCF Value, " + p +
              YieldText(estate->EquivalentYieldWithoutPurchaseCosts()));
  };
  checkYields(10, true);

  // Works back from a given value. At 400,000 the income of 20,000 yields 5%, and the second
  // estate must show 5% as well, which means that the value is shared evenly between two equal
  // estates.
  FScenario = FPort->GetDCFScenarioFromDCFValue(400000, true, -1);
  Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
        "The from-value run gave no record");
  // Both record fields are moved to the new scenario before the check. Otherwise checkYields would
  // read the 10% run again.
  FMainRecord = FScenario->MainCFDataRecord();
  FMainHoldingRecord = FScenario->MainHoldingCFRecord();
  checkYields(5, false);
  FPort->DeleteEstate(second);
}

// Runs three IRRs on one portfolio: from prices with the first estate sold early, from simple
// yields with nothing sold early, and from the same yields with the second estate sold early. Each
// stage changes what the one before left behind, so their order matters.
void TORUPortfolioTestsScenarioApproach::SellingEstateIRR() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0);
  FTenancy->ERV()->SetAmount(Currency::FromInt(10000));
  // The first estate and its tenancy are kept in locals, because FEstate and FTenancy move on to
  // the second.
  TORUEstate* first = FEstate;
  TORUTenancy* firstTenancy = FTenancy;
  first->SetPurchasePrice(100000);
  first->SalePrice = 100000;
  first->SetSaleDate(FiveYearsLessADay());
  first->SellPropertyEarly = true;
  FEstate = AddEstateWithStandardTenancy(15000);
  FTenancy = FEstate->GetTenancy(0);
  SetRentAndERV(FTenancy, 15000, 15000);
  FEstate->SetPurchasePrice(150000);
  FEstate->SalePrice = 150000;

  // The purchase price covers both estates, 100,000 + 150,000. The sale price is that of the
  // second alone, since the first has already gone on 31 August 2011.
  RunIRR(*FPort, 250000, 150000);
  Check(Yield(FPort->IRRValue) == 1172, "Irr <> 11.72 " + YieldText(FPort->IRRValue));

  // Both estates now earn 10,000 with an equal ERV and neither is sold early, so the portfolio's
  // income is a level 20,000.
  SetRentAndERV(firstTenancy, 10000, 10000);
  SetRentAndERV(FTenancy, 10000, 10000);
  first->SellPropertyEarly = false;
  FEstate->SellPropertyEarly = false;
  auto simpleYieldRun = [this] {
    // The reset comes before the two yields are set, so that the run starts from them and not from
    // figures of the run before. The prices are then results: 20,000 / 0.05 = 400,000.
    FPort->ResetIRR();
    FPort->PurchaseSimpleYield = 0.05;
    FPort->SaleSimpleYield = 0.05;
    FIRRScenario = FPort->CompleteIRRValues();
    Check(FIRRScenario != nullptr, "The IRR run gave no scenario");
    Check(Rounded(FPort->PurchasePrice()) == 400000,
          "Purch <> 400000 " + Text(Rounded(FPort->PurchasePrice())));
  };
  simpleYieldRun();
  Check(Yield(FPort->PurchaseEqYield) == 500, "Purch Eq <> 5.0 " + YieldText(FPort->PurchaseEqYield));
  Check(Rounded(FPort->SalePrice) == 400000, "Sale <> 400000 " + Text(Rounded(FPort->SalePrice)));
  Check(Yield(FPort->SaleEqYield) == 500, "Sale Eq <> 5.0 " + YieldText(FPort->SaleEqYield));
  Check(Yield(FPort->IRRValue) == 526, "Irr <> 5.26 " + YieldText(FPort->IRRValue));

  FEstate->SellPropertyEarly = true;
  // The sale falls on 1 September 2011 itself, one day later than the early sale in the first
  // stage.
  FEstate->SetSaleDate(IncValuationPeriods(5, vpYEARLY, StartDay()));
  FEstate->SalePrice = 210000;
  simpleYieldRun();
  // Only the first estate is left at the end, so the final sale is 10,000 / 0.05 = 200,000. The
  // purchase still covers both estates at 400,000.
  Check(Rounded(FPort->SalePrice) == 200000, "Sale <> 200000 " + Text(Rounded(FPort->SalePrice)));
  Check(Yield(FPort->SaleEqYield) == 500, "Sale Eq <> 5.0 " + YieldText(FPort->SaleEqYield));
  // Compared to three decimals, so 5.604 is held as 5604. The second estate went for 210,000,
  // above the 200,000 that a 5% yield gives, which lifts the IRR over the 5.26 of the stage
  // before.
  Check(Yield(FPort->IRRValue, 3) == 5604, "Irr <> 5.604 " + YieldText(FPort->IRRValue, 3));
  Check(Yield(FPort->PurchaseEqYield) == 500, "Purch Eq <> 5.0 " + YieldText(FPort->PurchaseEqYield));
}

// The loan lies on the estate that is sold, so no loan id is named for repayment here, unlike in
// the portfolio-loan cases. The final sale price of 120,000 is for the second estate only.
void TORUPortfolioTestsScenarioApproach::RepayingEstateLoanFromEstateSale() {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0.05);
  FHOValSets->SetSaleCosts(0.02);
  FEstate->SalePrice = 110000;
  FEstate->SetSaleDate(FiveYearsLessADay());
  FEstate->SellPropertyEarly = true;
  AddStandardLoan(*FEstate);
  FEstate = AddEstateWithStandardTenancy(12000);
  RunIRR(*FPort, 190000, 120000);
  // Saved before the check, so the file is there to look at even when the figure is wrong.
  SaveCurrentPortfolio(WorkFolder() + "EstSellTest.OKF");
  Check(Yield(FPort->IRRValue) == 1333, "Irr <> 13.33 " + YieldText(FPort->IRRValue));
}

// The loan lies on the portfolio and the sale is made further down, either by the estate or by its
// only tenancy. Both ways must give the same IRRs, so price, date and costs are kept equal in the
// two branches.
void TORUPortfolioTestsScenarioApproach::RepayingPortfolioLoanFromSale(bool ATenancySale) {
  SetUpStandardPortfolio();
  FHOValSets->SetPurchaseCosts(0.05);
  FHOValSets->SetSaleCosts(0.02);
  TORULoan* loan = AddStandardLoan(*FPort);
  if (ATenancySale) {
    FTenancy->TenancySalePrice = 110000;
    FTenancy->TenancySaleDate = FiveYearsLessADay();
    FTenancy->SellTenancyEarly = true;
    // The id ties the sale to a loan held higher up in the tree, so the loan has to be added
    // before the sale terms are written.
    FTenancy->RepayFromSaleLoanID = loan->ORUID();
    // A tenancy sale carries its own cost rate. It matches the 2% in the holding settings; with
    // another rate the two branches would no longer share their expected figures.
    FTenancy->TenancySaleCosts = 0.02;
  } else {
    FEstate->SalePrice = 110000;
    FEstate->SetSaleDate(FiveYearsLessADay());
    FEstate->SellPropertyEarly = true;
    FEstate->RepayFromSaleLoanID = loan->ORUID();
  }
  FEstate = AddEstateWithStandardTenancy(12000);
  RunIRR(*FPort, 190000, 120000);
  Check(Yield(FPort->IRRValue) == 1343, "Irr <> 13.43 " + YieldText(FPort->IRRValue));
  // The second run borrows the whole purchase price. The loan of 190,000 is now larger than the
  // early sale of 110,000, where the first loan of 80,000 was smaller.
  loan->SetPrincipal(190000);
  RunIRR(*FPort, 190000, 120000);
  Check(Yield(FPort->IRRValue) == 1514, "Irr <> 15.14 " + YieldText(FPort->IRRValue));
  loan->Test();
}

void TORUPortfolioTestsScenarioApproach::RepayingPortfolioLoanFromEstateSale() {
  RepayingPortfolioLoanFromSale(false);
}

void TORUPortfolioTestsScenarioApproach::RepayingPortfolioLoanFromTenancySale() {
  RepayingPortfolioLoanFromSale(true);
}

// Saves three managers with one tenancy each, then merges them twice: with the portfolios kept
// apart and into a single portfolio. Both merges must give the same total value.
void TORUPortfolioTestsScenarioApproach::MergingPortfolioManagers() {
  struct TFile {
    const char* Name;
    int Rent, ERV;
    double Rate;
  };
  // Each file has its own rent and its own rate, so a tenancy can be matched with its settings
  // after the merge.
  const TFile files[] = {{"MergePortMan1.OKF", 10000, 11000, 0.11},
                         {"MergePortMan2.OKF", 12000, 13000, 0.13},
                         {"MergePortMan3.OKF", 14000, 15000, 0.15}};
  TStringList names;
  bool first = true;
  for (const TFile& file : files) {
    if (first)
      SetUpStandardPortfolio();
    else
      ResetToStandardPortfolio();
    first = false;
    SetRentAndERV(FTenancy, file.Rent, file.ERV);
    FTenValSets->SetDiscountRate(file.Rate);
    FTenValSets->SetExitCapRate(file.Rate);
    // Each manager is prepared before it is saved, and the merged one again before it is valued.
    PM->PrepareForValuation();
    const std::string path = WorkFolder() + file.Name;
    TORUObjectSaver::SaveObject(PM.get(), path);
    names.Add(path);
  }

  for (const bool onePortfolio : {false, true}) {
    // The old manager is freed before the files are loaded. Of the handles only FPort is set
    // again, so the checks below go through PM and FPort.
    FreePortfolioManager();
    PM.reset(
        onePortfolio
            ? TORUObjectLoader::LoadAndMergePortfolioManagersIntoOnePortfolio<TORUPortfolioManager>(names)
            : TORUObjectLoader::LoadAndMergePortfolioManagers<TORUPortfolioManager>(names));
    Check(PM != nullptr, "The merged files gave no portfolio manager");
    FPort = PM->GetPortfolio(0);
    PM->PrepareForValuation();
    if (onePortfolio) {
      const int count = FPort->GetNumberOfTenancies();
      Check(count == 3, "Number of Tenancies in Portfolio <> 3 " + Text(count));
      // Three different rates need three sets of settings. Fewer would mean that a tenancy had
      // taken over the rate of another file.
      const int sets = PM->ValuationSettingsManager()->TenancyValuationSettingsList()->NumberOfTenValSets();
      Check(sets == 3, "Number of tenancy valuation settings sets <> 3 " + Text(sets));
    } else {
      const int count = PM->GetNumberOfTenancies();
      Check(count == 3, "Number of Tenancies in PortfolioManager <> 3 " + Text(count));
      for (int i = 0; i < 3; ++i) CheckMergedEstate(i);
    }
    ValueByDCF(*PM);
    const double value = FMainRecord->DCFValueWithoutPurchaseCosts();
    // The same figure is expected on both passes: how the tenancies are grouped must not change
    // the total.
    Check(Rounded(value) == 289435, "DCF Value without PurchaseCosts <> 289435 " + Text(Rounded(value)));
  }
}

// Recognises the tenancy by its rent and checks that it kept its own file's discount rate, so the
// order in which the files were merged doesn't matter. A rent found in none of the files fails the
// case.
void TORUPortfolioTestsScenarioApproach::CheckMergedEstate(int AIndex) {
  TORUEstate* estate = PM->GetEstate(AIndex);
  TORUTenancy* tenancy = estate ? estate->GetTenancy(0) : nullptr;
  Check(tenancy != nullptr, "No tenancy in estate " + Text(AIndex));
  const double rate = tenancy->TenValSets()->DiscountRate();
  const long long rent = Rounded(tenancy->CurrentRentPA().ToDouble());
  const std::string truncated = Text(Truncated(rate * 100));
  if (rent == 10000)
    Check(Truncated(rate * 100) == 11, "<> 0.11 " + truncated);
  else if (rent == 12000)
    Check(Truncated(rate * 100) == 13, "<> 0.13 " + truncated);
  else if (rent == 14000)
    Check(Truncated(rate * 100 + 0.1) == 15, "<> 0.15 " + Text(Truncated(rate * 100 + 0.1)));
  else
    Check(false, "wrong rent " + Text(rent));
}

// Values three estates, each from a different starting point, and compares their sum with the
// portfolio's aggregate scenario. ATraditional selects both the runs and the figure that is read
// from the records.
void TORUPortfolioTestsScenarioApproach::AggregateCase(bool ATraditional) {
  SetUpStandardPortfolio();
  TORUEstate* standard = FEstate;
  TORUEstate* second = AddEstateWithStandardTenancy(12000);
  TORUEstate* third = AddEstateWithStandardTenancy(12000);
  // A missing scenario or record counts as 0, so a failed estate run shows up as a difference
  // between sum and aggregate.
  auto value = [ATraditional](TORUScenario* AScenario) {
    if (!AScenario || !AScenario->MainCFDataRecord()) return 0.0;
    return ATraditional ? AScenario->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts()
                        : AScenario->MainCFDataRecord()->DCFValueWithoutPurchaseCosts();
  };
  double sum = 0;
  if (ATraditional) {
    sum += value(standard->GetTradScenarioFromObjectsYields());
    // The second estate starts from a fixed value and the third from an initial yield of 7.6%, so
    // the aggregate can't be matched by valuing all three from their own rates.
    sum += value(second->GetTradScenarioFromDCFValue(107777, true, -1));
    third->PrepareForValuation();
    sum += value(third->GetTradScenarioFromInitYield(0.076));
    // Asked for after the three estate runs whose results it is compared with.
    FScenario = FPort->GetAggregateTradScenario();
  } else {
    sum += value(standard->GetDCFScenarioFromObjectsYields());
    sum += value(second->GetDCFScenarioFromDCFValue(107777, true, -1));
    third->PrepareForValuation();
    sum += value(third->GetDCFScenarioFromInitYield(0.076));
    FScenario = FPort->GetAggregateDCFScenario();
  }
  Check(FScenario != nullptr && FScenario->MainCFDataRecord() != nullptr,
        "The aggregate scenario has no record");
  const double aggregate = value(FScenario);
  // Both sides are cut to whole units and may differ slightly. In the DCF case a gap of 4 passes
  // and 5 fails; in the traditional case 9 passes and 10 fails.
  const long long s = Truncated(sum);
  const long long a = Truncated(aggregate);
  if (ATraditional)
    Check(std::llabs(a - s) < 10, "Trad Value <> " + Text(s) + ", " + Text(a));
  else
    Check(std::llabs(a - s) < 5, "DCF Value <> " + Text(s) + ", " + Text(a));
}

void TORUPortfolioTestsScenarioApproach::AggregateDCFScenario() { AggregateCase(false); }

void TORUPortfolioTestsScenarioApproach::AggregateTradScenario() { AggregateCase(true); }
