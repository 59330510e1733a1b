// Every cell of a two-way table, and every IRR of the loan optimiser, holds
// the very figures of a whole valuation of the file at that cell's inputs,
// on a generated estate with leases, voids, costs and capital expenditure,
// and on the same estate with units on two sets of rates and a ground rent.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/sensitivity/dmSensitivity.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "tests/model/sensitivity/SensitivityTestSupport.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

// Member order matters here. The temporary home folder exists before the home guard points at it,
// and the guards are built before any estate is generated. Destruction runs the other way, so the
// manager goes while the folder, clock and seed are still in force. The estate is a bare pointer
// into the manager's tree and has to be taken again whenever the manager is replaced.
struct GeneratedEstateFile {
  kestro_test::TempFolder home{"kestro_sens_generated"};
  kestro_test::HomeFolderGuard homeGuard{home.Str() + "/"};
  FormatSettingsGuard formats;
  ClockGuard clock{kestro_test::GeneratedValuationDate()};
  RandomSeedGuard seed{1};
  UserInteractionGuard ui;
  std::unique_ptr<TORUPortfolioManager> manager;
  TORUEstate* estate = nullptr;

  // The format settings are reset in the body, after the guard member exists and before the estate
  // is generated, so that settings left by an earlier test cannot shape it.
  GeneratedEstateFile() {
    FormatSettings() = TFormatSettings();
    manager = kestro_test::GenerateEstate(5);
    estate = kestro_test::FirstEstate(*manager);
  }

  // Every other unit and a ground rent paid out of the estate on a set of rates of their own.
  void MixRatesAndAddGroundRent() {
    TORUTenancyValuationSettings* set =
        manager->ValuationSettingsManager()->TenancyValuationSettingsList()->AddNewTenValSet();
    set->SetDiscountRate(0.0925);
    set->SetExitCapRate(0.0725);
    set->SetHardcoreRate(0.0725);
    set->SetTopsliceRate(0.0825);
    // Units 0, 2, 4 and so on move to the new set. Those between keep the set they had, so one
    // valuation has to handle both.
    for (int i = 0; i < estate->GetNumberOfTenancies(); i += 2)
      estate->GetTenancy(i)->SetTenancyValuationSettingsID(set->ORUID());
    TORUGroundRent* groundRent = kestro_test::AddGeneratedGroundRent(*estate);
    // ASSERT_NE leaves only this method, so a caller must check HasFatalFailure before it goes on
    // with the estate.
    ASSERT_NE(groundRent, nullptr);
    // Discounted at rates a table changes.
    groundRent->SetTenancyValuationSettingsID(set->ORUID());
  }
};

// Filled by position in WholeRun, so the order of the members must match both initialisers there.
// The yields are fractions, whereas the tables hold them times 100.
struct Figures {
  double Net, Gross, Init, Rev, Eq;
};

// The inputs of a cell set on the caller's own file, valued whole.
Figures WholeRun(TORUHoldingObject& iObject, bool iDCF, int iField1, double iOffset1, int iField2,
                 double iOffset2) {
  // The fields arrive as plain ints because one signature serves two enum types; iDCF decides
  // which enum they are cast back to, so the two must agree.
  auto change = [&](int iField, double iOffset) {
    if (iDCF)
      iObject.ChangeToDCFSensitivityValue(static_cast<TDCFSensitivityField>(iField), iOffset);
    else
      iObject.ChangeToTradSensitivityValue(static_cast<TTradSensitivityField>(iField), iOffset);
  };
  // The order is prepare, change both inputs, value, read the figures, reset. The object is the
  // caller's own, and the next cell starts from whatever this one leaves.
  if (iDCF)
    iObject.PrepareForDCFSensitivity();
  else
    iObject.PrepareForTradSensitivity();
  change(iField2, iOffset2);
  change(iField1, iOffset1);
  // The cast to the base class lets two different scenario types share one conditional expression.
  const TORUScenario* s = iDCF ? iObject.GetDCFScenarioFromObjectsYields()
                               : static_cast<TORUScenario*>(iObject.GetTradScenarioFromObjectsYields());
  const TORUCFDataRecord* main = s ? s->MainCFDataRecord() : nullptr;
  // A non-fatal check, because ASSERT_TRUE cannot be used in a function that returns a value. With
  // no main record the caller gets zeros, and its own check that the net value is positive then
  // fails too.
  EXPECT_TRUE(main && main->NumberOfChildren() > 0) << "a whole build has the records of the parts";
  if (!main) return Figures{};
  // Copied out before the reset below. The net value and the yields come from the object's Last
  // fields, the gross value from the main record.
  const Figures f =
      iDCF ? Figures{iObject.LastDCFValue, main->DCFValueWithoutPurchaseCosts(), iObject.LastInitYieldValue,
                     iObject.LastRevYieldValue, iObject.LastEqYieldValue}
           : Figures{iObject.LastTradValue, main->GetTraditionalValueWithoutPurchaseCosts(),
                     iObject.LastTradInitYieldValue, iObject.LastTradRevYieldValue,
                     iObject.LastTradEqYieldValue};
  if (iDCF)
    iObject.ResetAfterDCFSensitivity();
  else
    iObject.ResetAfterTradSensitivity();
  return f;
}

// The fields are ints so that one array can hold DCF and traditional cases; the dcf flag says
// which enum they belong to.
struct TableCase {
  const char* name;
  bool dcf;
  int field1, field2;
  double step1, step2;
};

// Each step is the distance between neighbouring cells. The first table covers discount rate
// offsets of -0.005, 0 and 0.005 against exit cap rate offsets of -0.0025, 0 and 0.0025.
const TableCase kTables[] = {
    {"DCF: discount rate by exit cap rate", true, dcf_sen_DiscountRate, dcf_sen_ExitCapRate, 0.005, 0.0025},
    {"DCF: growth by discount rate", true, dcf_sen_Growth, dcf_sen_DiscountRate, 0.01, 0.005},
    {"traditional: hardcore by top-slice rate", false, trad_sen_HardcoreRate, trad_sen_TopsliceRate, 0.005,
     0.0025},
};

// Builds each table in a module of its own, then walks its rows and values the user's estate whole
// at the same two offsets.
void ExpectEveryCellHoldsAWholeValuation(GeneratedEstateFile& f) {
  for (const TableCase& c : kTables) {
    TSensitivityDM dm;
    if (c.dcf) {
      dm.SetPortfolioManagerAndMainObjectDCF(f.manager.get(), f.estate);
      dm.BuildDCFSensitivity2Fields(static_cast<TDCFSensitivityField>(c.field1),
                                    static_cast<TDCFSensitivityField>(c.field2), c.step1, c.step2, 1,
                                    nullptr);
    } else {
      dm.SetPortfolioManagerAndMainObjectTrad(f.manager.get(), f.estate);
      dm.BuildTradSensitivity2Fields(static_cast<TTradSensitivityField>(c.field1),
                                     static_cast<TTradSensitivityField>(c.field2), c.step1, c.step2, 1,
                                     nullptr);
    }
    // The data set belongs to dm, so this reference is good only while dm lives. The prefix picks
    // the matching columns, such as DCFValueWithPurchCosts or TradValueWithPurchCosts.
    TClientDataSet& results = c.dcf ? dm.cdsDCFResults : dm.cdsTradResults;
    const std::string prefix = c.dcf ? "DCF" : "Trad";
    // One step either side of the middle on both axes gives 3 x 3 = 9 rows. The walk below relies
    // on that count.
    ASSERT_EQ(results.RecordCount(), 9) << c.name;
    results.First();
    // The first field varies fastest. Counting rows from 0, row 5 has j = 0 and i = 1, the middle
    // value of the second field with the first one step up. Next() sits in the inner loop's
    // increment to keep the cursor in step with i; moving it would compare a cell with the wrong
    // offsets.
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i, results.Next()) {
        const Figures whole = WholeRun(*f.estate, c.dcf, c.field1, i * c.step1, c.field2, j * c.step2);
        const std::string cell =
            std::string(c.name) + ", cell " + std::to_string(i) + "/" + std::to_string(j);
        ASSERT_TRUE(results.FieldByName("IsValueValid").AsBoolean()) << cell;
        // Two zeros would satisfy the equality checks below, so the figures must first be real
        // ones.
        EXPECT_GT(whole.Net, 0) << cell;
        EXPECT_GT(whole.Gross, whole.Net) << cell << ": the gross value carries the purchase costs";
        // Exact equality on doubles is intended: a table that takes a shorter route must still do
        // the same arithmetic. A tolerance here would hide a difference in how the figures are
        // reached.
        EXPECT_EQ(results.FieldByName(prefix + "ValueWithPurchCosts").AsFloat(), whole.Net) << cell;
        EXPECT_EQ(results.FieldByName(prefix + "ValueWithoutPurchCosts").AsFloat(), whole.Gross) << cell;
        // The table holds percentages, so a yield of 0.08 appears as 8.
        EXPECT_EQ(results.FieldByName("InitYield").AsFloat(), whole.Init * 100) << cell;
        EXPECT_EQ(results.FieldByName("RevYield").AsFloat(), whole.Rev * 100) << cell;
        EXPECT_EQ(results.FieldByName("EqYield").AsFloat(), whole.Eq * 100) << cell;
      }
  }
  EXPECT_EQ(f.manager->ErrorList().Count(), 0);
}

}  // namespace

TEST(SensitivityWholeRun, EveryCellHoldsTheFiguresOfAWholeValuation) {
  GeneratedEstateFile f;
  ASSERT_NE(f.estate, nullptr);
  ASSERT_TRUE(f.estate->HasCapitalExpenditure())
      << "the estate should exercise the run without capital expenditure";
  ExpectEveryCellHoldsAWholeValuation(f);
}

// A table that keeps one set-up lays each unit's and the ground rent's own
// rates down again, cell by cell.
TEST(SensitivityWholeRun, EveryCellHoldsAWholeValuationWithUnitsOnTwoSetsOfRatesAndAGroundRent) {
  GeneratedEstateFile f;
  ASSERT_NE(f.estate, nullptr);
  f.MixRatesAndAddGroundRent();
  // A failed ASSERT in the helper returns only from the helper; without this line the test would
  // carry on with a half-changed estate.
  ASSERT_FALSE(HasFatalFailure());
  ExpectEveryCellHoldsAWholeValuation(f);
}

// Each combination valued again whole on the module's working copy gives the
// optimiser's IRRs exactly.
TEST(SensitivityWholeRun, EveryLoanOptimiserIRRIsThatOfAWholeRun) {
  GeneratedEstateFile f;
  ASSERT_TRUE(f.estate->HasCapitalExpenditure())
      << "the estate should exercise the run without capital expenditure";
  // The loan is added and filled in before the module is built, because the module works on a copy
  // made at that moment.
  auto* loan = dynamic_cast<TORULoan*>(f.estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  loan->SetLoanType(ltInterestOnly);
  loan->SetLoanRecievedDate(kestro_test::GeneratedValuationDate());
  loan->SetFirstPaymentDate(IncMonth(kestro_test::GeneratedValuationDate(), 3));
  loan->SetMonthsBetweenRepayments(3);
  f.estate->SetPurchasePrice(2500000);
  f.estate->SalePrice = 3000000;
  TSensitivityDM dm(f.estate, f.manager.get(), loan);
  // Rates from 0.04 to 0.05 in steps of 0.01 and gearings from 0.3 to 0.6 in steps of 0.3 give 2 x
  // 2 = 4 combinations.
  ASSERT_TRUE(dm.AddLoanEntriesForOptimiser(0.04, 0.05, 0.01, 0.3, 0.6, 0.3, nullptr));
  TClientDataSet& table = dm.cdLoanSensitivity;
  ASSERT_EQ(table.RecordCount(), 4);

  TORUHoldingObject* holding = dm.CurrentHoldingObject();
  ASSERT_NE(holding, nullptr);
  TORULoan* copiedLoan = nullptr;
  // Looks among the direct children of the copied holding and stops at the first loan. Changing
  // the user's loan instead would have no effect on the copy valued below.
  for (int i = 0; i < holding->NumberOfChildren() && !copiedLoan; ++i)
    copiedLoan = dynamic_cast<TORULoan*>(holding->Child(i));
  ASSERT_NE(copiedLoan, nullptr);
  for (table.First(); !table.Eof(); table.Next()) {
    // Table percentages go back to fractions: 4 becomes 0.04, and a gearing of 30 becomes 0.3,
    // which makes a principal of 2500000 x 0.3 = 750000.
    const double rate = table.FieldByName("InterestRate").AsFloat() / 100;
    const double gearing = table.FieldByName("Gearing").AsFloat() / 100;
    const std::string cell = "rate " + std::to_string(rate) + ", gearing " + std::to_string(gearing);
    copiedLoan->SetAnnualInterestRate(rate);
    copiedLoan->SetPrincipal(2500000 * gearing);
    // The reset comes after the loan is changed and before the full run, so that no figure of the
    // previous combination is taken for this one. The prices are set again after it, so each run
    // starts from the same two.
    holding->ResetIRR();
    holding->SetPurchasePrice(2500000);
    holding->SalePrice = 3000000;
    const TORUIRRScenario* whole = holding->CompleteIRRValues();
    ASSERT_NE(whole, nullptr) << cell;
    ASSERT_TRUE(whole->MainCFDataRecord() && whole->MainCFDataRecord()->NumberOfChildren() > 0) << cell;
    // If the loan were left out of the cash flow both returns would agree, and the comparisons
    // below would prove little.
    EXPECT_NE(whole->IRRValue, whole->IRRValueUngeared) << cell << ": the loan gears the return";
    EXPECT_EQ(table.FieldByName("GearedIRR").AsFloat(), whole->IRRValue * 100) << cell;
    EXPECT_EQ(table.FieldByName("UngearedIRR").AsFloat(), whole->IRRValueUngeared * 100) << cell;
  }
  // This is the error list of the working copy, where the optimiser and the runs above did their
  // work.
  EXPECT_EQ(dm.PortfolioManager()->ErrorList().Count(), 0);
}

// A file is prepared for the kind of run asked of it, not the one its units
// were last set for: its first traditional or DCF valuation (a table's first
// cell) equals the next.
TEST(SensitivityWholeRun, TheFirstValuationOfAFileEqualsTheNext) {
  for (const bool dcf : {false, true}) {
    GeneratedEstateFile f;
    // A file made afresh, its units on the defaults' kind of run.
    f.manager = kestro_test::GenerateEstate(5);
    // Replacing the manager destroyed the tree that the old estate pointer led into.
    f.estate = kestro_test::FirstEstate(*f.manager);
    ASSERT_NE(f.estate, nullptr);
    // Each call values the estate again and then reads the Last field of that kind of run.
    auto value = [&] {
      if (!dcf) {
        f.estate->GetTradScenarioFromObjectsYields();
        return f.estate->LastTradValue;
      }
      f.estate->GetDCFScenarioFromObjectsYields();
      return f.estate->LastDCFValue;
    };
    // The first result must be stored before the second call, which happens inside the comparison
    // below.
    const double first = value();
    EXPECT_GT(first, 0) << (dcf ? "DCF" : "traditional");
    EXPECT_EQ(first, value()) << (dcf ? "DCF" : "traditional");
    EXPECT_EQ(f.manager->ErrorList().Count(), 0);
  }
}
