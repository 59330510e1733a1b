// kestro-make-stored-files FOLDER: writes the stored valuation files that the
// loading cases read. Each valuation is built in code with one free input
// (a rent, a cost amount or a rate); the input is searched until the file,
// written and read back, values to the figure the cases pin. Files of the
// older layout then get their costs in the older key forms: "TORUCost"
// sections without the keys that later versions added.

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Currency.h"
#include "platform/StringList.h"
#include "platform/TDateTime.h"
#include "platform/TextFile.h"
#include "regression/KestroTestSettings.h"
#include "regression/uORUObjectBaseTests.h"

namespace {

TDateTime Day(int AYear, int AMonth, int ADay) { return EncodeDate(AYear, AMonth, ADay); }

// Keys a cost section of the older layout does not have.
const std::set<std::string> kNewerCostKeys = {"VoidCostRepeatedForEachPeriod",
                                              "IncludeInInitialYieldRent",
                                              "VacantCostPaymentInterval",
                                              "LetCostPaymentInterval",
                                              "FromDateCostPaymentInterval",
                                              "FromDateCostPaymentsEnd",
                                              "CostFormulaType",
                                              "InputAmount",
                                              "InputRentPercentage",
                                              "InputERVPercentage",
                                              "InputCustomFormula"};

// The file's lines with every advanced cost in the older layout.
TStringList OlderCostLayout(const TStringList& ALines) {
  TStringList out;
  bool inCost = false;
  for (int i = 0; i < ALines.Count(); ++i) {
    std::string line = ALines[i];
    if (!line.empty() && line.front() == '[') {
      inCost = line.rfind("[TORUAdvancedCost:", 0) == 0;
      if (inCost) line = "[TORUCost:" + line.substr(18);
    } else if (inCost) {
      const auto eq = line.find('=');
      if (eq != std::string::npos && kNewerCostKeys.count(line.substr(0, eq))) continue;
    }
    out.Add(line);
  }
  return out;
}

enum TFigure { fgTrad, fgDCF, fgDCFWithPurchaseCosts };

// What the loading case sets on the loaded manager before it values it.
using TAfterLoad = std::function<void(TORUPortfolioManager&)>;

// A valuation built in code (the standard portfolio first), written out as
// text and read back the way the loading cases read it.
class TStoredFile : public TORUBaseTestScenarioApproach {
 public:
  explicit TStoredFile(bool AOlderLayout) : FOlderLayout(AOlderLayout) {
    SetUp();
    SetUpStandardPortfolio();
  }
  ~TStoredFile() override { TearDown(); }

  TORUPortfolioManager& Manager() { return *PM; }
  TORUEstate* Estate() { return FEstate; }
  TORUTenancy* Tenancy() { return FTenancy; }
  TORUTenancyValuationSettings* TenancySets() { return FTenValSets; }
  TORUGlobalValuationSettings* Global() { return FGlobalValSets; }
  TORUHOValuationSettings* HoldingSets() { return FHOValSets; }

  // The standard tenancy removed: the estate holds what the file adds.
  void DropTenancy() {
    FEstate->DestroyChild(FTenancy, false);
    FTenancy = nullptr;
  }

  TStringList Lines() {
    TStringList lines;
    TORUObjectSaver::SaveObject(PM.get(), lines);
    return FOlderLayout ? OlderCostLayout(lines) : lines;
  }

  void Save(const std::string& AFileName) {
    TORUObjectSaver::SaveObject(PM.get(), AFileName);
    if (!FOlderLayout) return;
    TStringList lines;
    lines.LoadFromFile(AFileName);
    OlderCostLayout(lines).SaveToFile(AFileName, TTextEncoding::Windows1252);
  }

 private:
  bool FOlderLayout;
};

// The figure of a loaded valuation: its first estate (or first portfolio).
// Prepared first when the case prepares the loaded file before it changes it.
double Figure(std::unique_ptr<TORUPortfolioManager> APM, TFigure AFigure, const TAfterLoad& AAfterLoad,
              bool APrepare, bool APortfolio = false) {
  if (!APM) throw std::runtime_error("the file did not load as a valuation file");
  if (APrepare) APM->PrepareForValuation();
  if (AAfterLoad) AAfterLoad(*APM);
  TORUPortfolio* portfolio = APM->GetPortfolio(0);
  TORUCashFlowObject* object = APortfolio ? static_cast<TORUCashFlowObject*>(portfolio)
                                          : static_cast<TORUCashFlowObject*>(portfolio->GetEstate(0));
  TORUScenario* scenario = AFigure == fgTrad ? object->GetTradScenarioFromObjectsYields()
                                             : object->GetDCFScenarioFromObjectsYields();
  if (!scenario || !scenario->MainCFDataRecord()) throw std::runtime_error("the valuation gave no record");
  const TORUCFDataRecord* r = scenario->MainCFDataRecord();
  if (AFigure == fgTrad) return r->GetTraditionalValueWithoutPurchaseCosts();
  if (AFigure == fgDCF) return r->DCFValueWithoutPurchaseCosts();
  return r->DCFValueWithPurchaseCosts();
}

std::unique_ptr<TORUPortfolioManager> Loaded(const TStringList& ALines) {
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(ALines)));
}

std::unique_ptr<TORUPortfolioManager> Loaded(const std::string& AFileName) {
  return std::unique_ptr<TORUPortfolioManager>(
      dynamic_cast<TORUPortfolioManager*>(TORUObjectLoader::LoadObject(AFileName)));
}

// One stored file: its valuation built from two inputs (x is searched, y
// is given), and the figure a loading case reads of it.
struct TFileRecipe {
  std::string Name;
  bool OlderLayout = false;
  std::function<void(TStoredFile&, double, double)> Build;
  TFigure Kind = fgTrad;
  TAfterLoad AfterLoad;
  bool Prepare = true;
  bool Portfolio = false;

  double FigureFor(double x, double y) const {
    TStoredFile file(OlderLayout);
    Build(file, x, y);
    return Figure(Loaded(file.Lines()), Kind, AfterLoad, Prepare, Portfolio);
  }
  double FigureOf(const std::string& AFileName) const {
    return Figure(Loaded(AFileName), Kind, AfterLoad, Prepare, Portfolio);
  }
  void Write(const std::string& AFileName, double x, double y) const {
    TStoredFile file(OlderLayout);
    Build(file, x, y);
    file.Save(AFileName);
  }
};

// Bisects x in [lo, hi] (the figure monotone in x) until the figure lies
// within a cent of the target.
double Solve(const std::function<double(double)>& AFigure, double lo, double hi, double ATarget) {
  const bool rising = AFigure(hi) > AFigure(lo);
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    const double v = AFigure(mid);
    if (std::fabs(v - ATarget) < 0.01) return mid;
    if ((v < ATarget) == rising)
      lo = mid;
    else
      hi = mid;
  }
  throw std::runtime_error("no input in the range reaches " + std::to_string(ATarget));
}

TORUAdvancedCost* AddCost(TORUHoldingObject* AHolder) {
  return dynamic_cast<TORUAdvancedCost*>(AHolder->AddAdvancedCost());
}

// A from-date capital cost of one payment on a date.
TORUAdvancedCost* OneOffCost(TORUHoldingObject* AHolder, TDateTime ADate, double AAmount,
                             const std::string& ADescription, bool AReceipt = false) {
  TORUAdvancedCost* cost = AddCost(AHolder);
  cost->SetDescription(ADescription);
  cost->SetCostStartDate(ADate);
  cost->SetNumberOfPayments(1);
  cost->SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
  cost->IsReceipt = AReceipt;
  cost->CostFormulaType = cftAmount;
  cost->InputAmount = AAmount;
  cost->SetFormulaFromInputDetails();
  return cost;
}

// A continuous from-date cost of a yearly amount or formula.
TORUAdvancedCost* YearlyCost(TORUHoldingObject* AHolder, TDateTime AStart, const std::string& AFormula,
                             const std::string& ADescription, bool ACapital) {
  TORUAdvancedCost* cost = AddCost(AHolder);
  cost->SetDescription(ADescription);
  cost->SetIsCapitalExpenditure(ACapital);
  cost->SetCostStartDate(AStart);
  cost->SetFromDateCostPaymentInterval(dpiMonthly);
  cost->SetMonthsBetweenPayments(12);
  cost->SetFromDateCostPaymentsEnd(dpeContinuous);
  cost->CostPaymentType = cptYearly;
  cost->SetFormula(AFormula);
  return cost;
}

void SetRent(TORUTenancy* ATenancy, double ARent) { ATenancy->SetCurrentRentPA(Currency::FromDouble(ARent)); }

// Eight yearly fixed uplifts from the lease's second year, each a step above the last.
void EightUplifts(TORUTenancy* ATenancy, double AFirst, double AStep) {
  ATenancy->SetReviewPatternInYears(0);
  for (int k = 0; k < 8; ++k)
    ATenancy->EventList()->AddNewFixedUplift(IncValuationPeriods(k + 1, vpYEARLY, ATenancy->LeaseStart()),
                                             AFirst + k * AStep);
}

TORUGroundRent* HeadLeaseWithUplifts(TORUEstate* AEstate, double ARent) {
  auto* headLease = dynamic_cast<TORUGroundRent*>(AEstate->AddGroundRent());
  headLease->UnitAddressName = "Head lease";
  headLease->SetLeaseStart(Day(2001, 3, 25));
  headLease->SetLeaseEnd(IncValuationPeriods(99, vpYEARLY, Day(2001, 3, 25)) - 1);
  headLease->RentInAdvanceOrArrears = pdInAdvance;
  headLease->SetReviewPatternInYears(0);
  SetRent(headLease, ARent);
  for (int k = 0; k < 8; ++k)
    headLease->EventList()->AddNewFixedUplift(Day(2007 + k, 3, 25), ARent * (1 + 0.1 * (k + 1)));
  return headLease;
}

// The default tenancy settings set of a loaded file with the rates a case sets.
TAfterLoad DefaultRates(double ADiscount, double AExit, double AHardcore, double ATopslice) {
  return [=](TORUPortfolioManager& APM) {
    TORUTenancyValuationSettings* sets =
        APM.ValuationSettingsManager()->TenancyValuationSettingsList()->GetDefaultTenValSet();
    if (ADiscount > 0) sets->SetDiscountRate(ADiscount);
    if (AExit > 0) sets->SetExitCapRate(AExit);
    if (AHardcore > 0) sets->SetHardcoreRate(AHardcore);
    if (ATopslice > 0) sets->SetTopsliceRate(ATopslice);
  };
}

std::vector<TFileRecipe> Recipes() {
  std::vector<TFileRecipe> r;

  // Costs only: a capital receipt and two equal capital costs on one day.
  r.push_back({"CapExOnlyFile.OKF", false,
               [](TStoredFile& f, double x, double y) {
                 f.DropTenancy();
                 f.Estate()->EstateName = "Development site";
                 // A new cost goes before the last child: the receipt ends first.
                 OneOffCost(f.Estate(), Day(2007, 9, 1), x, "Site clearance");
                 OneOffCost(f.Estate(), Day(2007, 9, 1), y, "Sale of land", true);
                 OneOffCost(f.Estate(), Day(2007, 9, 1), x, "Demolition");
               },
               fgTrad, nullptr});

  // Older layout: a let unit and one large capital cost.
  r.push_back({"CostsFileFrom1721.OKF", true,
               [](TStoredFile& f, double x, double) {
                 f.Estate()->EstateName = "Riverside House";
                 OneOffCost(f.Estate(), Day(2007, 3, 1), x, "Roof replacement");
               },
               fgTrad, nullptr});

  // Older layout: a continuous cost given by a formula with the old bare variable.
  r.push_back({"CostsFileFrom1721WithFormula.OKF", true,
               [](TStoredFile& f, double x, double) {
                 f.Estate()->EstateName = "Mill Lane";
                 SetRent(f.Tenancy(), x);
                 f.Tenancy()->ERV()->SetAmount(Currency::FromDouble(1.2 * x));
                 YearlyCost(f.Estate(), Day(2006, 9, 1), "Rent * 0.1", "Management", false);
               },
               fgTrad, nullptr});

  // A unit whose lease ends in the hold period, with a void cost per period.
  auto voidRevAdj = [](TStoredFile& f, double x, double y) {
    f.Estate()->EstateName = "Kings Court";
    TORUTenancy* t = f.Tenancy();
    t->SetLeaseStart(Day(2001, 9, 1));
    t->SetLeaseLengthInYears(10);
    t->ERV()->SetAmount(Currency::FromInt(1150000));
    SetRent(t, x);
    f.TenancySets()->SetDiscountRate(y);
    TORUAdvancedCost* cost = t->AddAdvancedCost();
    cost->SetDescription("Void rates and service charge");
    cost->SetIsCapitalExpenditure(false);
    cost->SetAdvancedCostType(actUnitVacant);
    cost->CostPaymentType = cptPerPeriod;
    cost->SetVacantCostPaymentInterval(vpiMonthly);
    cost->CostFormulaType = cftERVPerc;
    cost->InputERVPercentage = 0.01;
    cost->SetFormulaFromInputDetails();
  };
  r.push_back({"VoidRevAdjPerPeriod.OKF", false, voidRevAdj, fgTrad, nullptr});
  r.push_back({"VoidRevAdjPerPeriod.OKF", false, voidRevAdj, fgDCF, nullptr});

  r.push_back({"TestFileWith8Uplifts.okf", false,
               [](TStoredFile& f, double x, double) { EightUplifts(f.Tenancy(), 10000 + x, x); },
               fgDCFWithPurchaseCosts, DefaultRates(0.1, 0.1, 0, 0), false});
  r.push_back({"TestFileWithGRUplifts.okf", false,
               [](TStoredFile& f, double x, double) { HeadLeaseWithUplifts(f.Estate(), x); },
               fgDCFWithPurchaseCosts, DefaultRates(0.1, 0.1, 0, 0), false});
  r.push_back({"TestFileWith8UpliftsAnd8GRUplifts.okf", false,
               [](TStoredFile& f, double x, double) {
                 EightUplifts(f.Tenancy(), 11400, 1400);
                 HeadLeaseWithUplifts(f.Estate(), x);
               },
               fgDCFWithPurchaseCosts, DefaultRates(0.1, 0.1, 0, 0), false});

  // Older layout: a one-off and a continuous capital cost.
  r.push_back({"CostsImport.okf", true,
               [](TStoredFile& f, double x, double) {
                 f.Estate()->EstateName = "Station Road";
                 SetRent(f.Tenancy(), x);
                 OneOffCost(f.Estate(), Day(2008, 3, 1), 5000, "Lift refurbishment");
                 YearlyCost(f.Estate(), Day(2006, 9, 1), "1000", "Insurance", true);
               },
               fgTrad, DefaultRates(0, 0, 0.1, 0.1), false});

  // A let unit bought with two loans; the case values it at 3 June 2008.
  r.push_back(
      {"dcfwithloans.okf", false,
       [](TStoredFile& f, double x, double) {
         f.Estate()->EstateName = "Loan test property";
         f.Global()->SetValuationDate(Day(2008, 1, 1));
         f.Global()->SetEndDate(Day(2018, 6, 3));
         f.Global()->SetIncludeLoansInDCF(true);
         f.HoldingSets()->SetPurchaseCosts(0);
         TORUTenancy* t = f.Tenancy();
         t->SetLeaseStart(Day(2008, 6, 3));
         t->SetLeaseLengthInYears(25);
         t->ERV()->SetAmount(Currency::FromInt(10000));
         f.TenancySets()->SetDiscountRate(x);
         for (const double principal : {40000.0, 20000.0}) {
           auto* loan = dynamic_cast<TORULoan*>(f.Estate()->AddALoan());
           loan->SetLoanRecievedDate(Day(2008, 6, 3));
           loan->SetFirstPaymentDate(Day(2008, 7, 3));
           loan->SetPrincipal(principal);
           loan->RePayOverHoldPeriod = true;
           loan->SetAnnualInterestRate(0.06);
           loan->SetMonthsBetweenRepayments(1);
           loan->SetLoanType(ltInterestOnly);
         }
       },
       fgDCF,
       [](TORUPortfolioManager& APM) { APM.GlobalValuationSettings()->SetValuationDate(Day(2008, 6, 3)); }});
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: kestro-make-stored-files FOLDER [FILE]" << std::endl;
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  const std::string only = argc == 3 ? argv[2] : "";
  auto wanted = [&](const std::string& AName) { return only.empty() || only == AName; };
  TSuiteEnvironment environment;
  std::cout.precision(12);
  const std::vector<TFileRecipe> recipes = Recipes();
  auto recipe = [&](const std::string& AName, TFigure AKind) -> const TFileRecipe& {
    for (const TFileRecipe& r : recipes)
      if (r.Name == AName && r.Kind == AKind) return r;
    throw std::logic_error(AName);
  };
  auto report = [&](const TFileRecipe& r, double x, double y) {
    std::cout << r.Name << " x=" << x << " y=" << y << ": " << r.FigureOf(folder + r.Name) << std::endl;
  };
  try {
    if (wanted(
            "CapExOnlyFile.OKF")) {  // two equal costs x, a receipt y: 1367661, and 878661 once one cost is 800000
      const TFileRecipe& r = recipe("CapExOnlyFile.OKF", fgTrad);
      const double y0 = 3000000;
      const double x = Solve([&](double x) { return r.FigureFor(x, y0) - r.FigureFor((x + 800000) / 2, y0); },
                             0, 800000, 1367661.0 - 878661.0);
      const double y = Solve([&](double y) { return r.FigureFor(x, y); }, 0, 1e7, 1367661);
      r.Write(folder + r.Name, x, y);
      report(r, x, y);
      std::unique_ptr<TORUPortfolioManager> pm = Loaded(folder + r.Name);
      dynamic_cast<TORUAdvancedCost*>(pm->GetPortfolio(0)->GetEstate(0)->Child(2))->InputAmount = 800000;
      std::cout << "  with its third cost 800000: " << Figure(std::move(pm), fgTrad, nullptr, true)
                << std::endl;
    }
    for (const auto& [name, lo, hi, target] : std::vector<std::tuple<std::string, double, double, double>>{
             {"CostsFileFrom1721.OKF", 0, 1e6, -958},
             {"CostsFileFrom1721WithFormula.OKF", 0, 1e5, 40000},
             {"TestFileWith8Uplifts.okf", 0, 5000, 158616},
             {"TestFileWithGRUplifts.okf", 0, 5000, 93833},
             {"TestFileWith8UpliftsAnd8GRUplifts.okf", 0, 5000, 143414},
             {"CostsImport.okf", 0, 1e5, 125588},
             {"dcfwithloans.okf", 0.05, 0.2, 100253.5}}) {
      if (!wanted(name)) continue;
      const TFileRecipe* r = nullptr;
      for (const TFileRecipe& c : recipes)
        if (c.Name == name) r = &c;
      const double x = Solve([&](double x) { return r->FigureFor(x, 0); }, lo, hi, target);
      r->Write(folder + r->Name, x, 0);
      report(*r, x, 0);
    }
    if (wanted(
            "VoidRevAdjPerPeriod.OKF")) {  // rent for the traditional figure, then the discount rate for the DCF one
      const TFileRecipe& trad = recipe("VoidRevAdjPerPeriod.OKF", fgTrad);
      const TFileRecipe& dcf = recipe("VoidRevAdjPerPeriod.OKF", fgDCF);
      const double x = Solve([&](double x) { return trad.FigureFor(x, 0.1); }, 0, 3e6, 11767173);
      const double y = Solve([&](double y) { return dcf.FigureFor(x, y); }, 0.05, 0.2, 11830036);
      trad.Write(folder + trad.Name, x, y);
      report(trad, x, y);
      report(dcf, x, y);
    }
  } catch (const std::exception& e) {
    std::cerr << "kestro-make-stored-files: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
