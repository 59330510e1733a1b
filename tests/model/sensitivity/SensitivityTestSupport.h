#pragma once
// A small valuation file for the sensitivity tests: one portfolio with two
// estates of one unit each (10,000 a year let from 1 Sep 2006 for 25 years,
// ERV 10,000 without growth, every rate 10%, no purchase or sale costs),
// valued from 1 Sep 2006 over 120 months, 12-monthly in arrears. The home
// folder is a fresh temporary folder; clock, formats and the user-interaction
// service are fixed and put back afterwards.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "model/costs/ORULoan.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUFolders.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/model/engine/StandardPortfolio.h"
#include "tests/support/TempFolder.h"

namespace kestro_test {

inline std::string ReadBytes(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tree as valuation-file text (to compare a tree before and after).
inline std::string TreeText(TORUSaveableObject* ARoot) {
  TStringList lines;
  TORUObjectSaver::SaveObject(ARoot, lines);
  return lines.Text();
}

class HomeFolderGuard {
 public:
  explicit HomeFolderGuard(const std::string& AFolder) : FPrevious(TORUFolders::HomeDirectoryOverride()) {
    TORUFolders::SetHomeDirectoryOverride(AFolder);
  }
  ~HomeFolderGuard() { TORUFolders::SetHomeDirectoryOverride(FPrevious); }
  HomeFolderGuard(const HomeFolderGuard&) = delete;
  HomeFolderGuard& operator=(const HomeFolderGuard&) = delete;

 private:
  std::string FPrevious;
};

struct SensitivityFile {
  TempFolder home{"kestro_sens"};
  HomeFolderGuard homeGuard{home.Str() + "/"};
  FormatSettingsGuard formats;
  ClockGuard clock{EncodeDate(2006, 9, 1)};
  UserInteractionGuard ui;
  std::unique_ptr<TORUPortfolioManager> manager = std::make_unique<TORUPortfolioManager>(nullptr);
  TORUPortfolio* portfolio = nullptr;
  TORUEstate* estate1 = nullptr;
  TORUEstate* estate2 = nullptr;

  SensitivityFile() {
    FormatSettings() = TFormatSettings();
    TORUGlobalValuationSettings& global = *manager->GlobalValuationSettings();
    global.SetValuationDate(EncodeDate(2006, 9, 1));
    global.SetHoldPeriod(120);
    global.SetCashflowPeriods(vpTWELVEMONTHLY);
    global.SetValuationInAdvanceOrArrears(valInArrears);
    portfolio = manager->AddPortfolio();
    NoCosts(portfolio);
    estate1 = AddEstate("Unit 1");
    estate2 = AddEstate("Unit 2");
    manager->SetValuationType(vtDCF);
  }

  static void NoCosts(TORUHoldingObject* AHolding) {
    if (TORUHOValuationSettings* sets = AHolding->HoldingObjectValSets()) {
      sets->SetPurchaseCosts(0);
      sets->SetSaleCosts(0);
      sets->SetStampDutyType(sdtNone);
    }
  }

  TORUEstate* AddEstate(const std::string& AUnit) {
    TORUEstate* estate = portfolio->AddEstate();
    NoCosts(estate);
    AddUnit(estate, AUnit);
    return estate;
  }

  static TORUTenancy* AddUnit(TORUEstate* AEstate, const std::string& AUnit) {
    return kestro_test::AddStandardUnit(*AEstate, AUnit, pdInAdvance);
  }

  // A loan of 50,000 at 6% received on the valuation date, repaid yearly.
  static TORULoan* AddLoan(TORUHoldingObject* AHolding) {
    auto* loan = new TORULoan(AHolding);
    AHolding->AddChild(loan, -1);
    loan->SetPrincipal(50000);
    loan->SetAnnualInterestRate(0.06);
    loan->SetLoanRecievedDate(EncodeDate(2006, 9, 1));
    loan->SetFirstPaymentDate(EncodeDate(2007, 9, 1));
    loan->SetMonthsBetweenRepayments(12);
    return loan;
  }

  std::string TempFolderPath() const { return home.Str() + "/Temp/"; }
};

}  // namespace kestro_test
