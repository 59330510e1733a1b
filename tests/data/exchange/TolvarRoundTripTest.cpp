// A valuation file written as a Tolvar Brindex file and read back: what the
// format carries comes back as it went out, compared field by field, and
// what it cannot carry is named.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "data/exchange/TolvarFormat.h"
#include "data/exchange/dmTolvarImport.h"
#include "model/costs/ORULoan.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "tests/support/PortfolioGenerator.h"
#include "tests/support/TempFolder.h"

namespace {

// What may differ after a round trip, and why.
struct TAllowedDifference {
  // Matched against the end of a figure's key. The leading blank keeps it to whole words: " area"
  // fits "zone 2 area", and " rate" fits the loan rate as well as the hardcore and discount rates.
  const char* Field;
  double Relative;  // 0: must be equal; below 0: not compared
  const char* Why;
};
constexpr TAllowedDifference kAllowed[] = {
    {" rate", 1e-12, "a percentage in the file, a fraction in the file read back"},
    {" first payment", -1, "not carried by the Tolvar format (listed after the export)"},
    {" months between", -1, "not carried by the Tolvar format (listed after the export)"},
    {" area", 1e-12, "written in square metres and read back in square feet"},
    {" ERV rate", 1e-12, "written per square metre and read back per square foot"},
};

// The size test has to come first: with AText shorter than AEnd the unsigned subtraction would
// wrap round and compare would throw.
bool EndsWith(const std::string& AText, const std::string& AEnd) {
  return AText.size() >= AEnd.size() && AText.compare(AText.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
}

// The figures of a file that the format carries, one line per field.
std::map<std::string, std::string> Figures(TORUPortfolioManager& APM) {
  // Keys are built from positions ("property 2 unit 5 rent"), so an item that comes back in
  // another place shows up as a difference. ExpectSameFigures finds tolerances by the end of the
  // key, so the field name must stay last.
  std::map<std::string, std::string> f;
  auto add = [&](const std::string& AWhere, const std::string& AField, const std::string& AValue) {
    f[AWhere + " " + AField] = AValue;
  };
  // Numbers are kept as text so that one map holds every kind of figure. Only fields with a
  // tolerance are turned back into doubles for the comparison.
  auto num = [](double AValue) { return TolvarExact(AValue); };
  add("file", "properties", IntToStr(APM.NumberOfProperties()));
  add("file", "units", IntToStr(APM.GetNumberOfTenancies()));
  TORUTenancyValuationSettingsList* sets = APM.ValuationSettingsManager()->TenancyValuationSettingsList();
  for (int i = 0; i < sets->NumberOfTenValSets(); ++i) {
    TORUTenancyValuationSettings* set = sets->GetTenValSet(i);
    const std::string where = "group " + IntToStr(i + 1);
    add(where, "description", set->Description());
    add(where, "hardcore rate", num(set->HardcoreRate()));
    add(where, "discount rate", num(set->DiscountRate()));
  }
  // GetEstate returning null ends the loop; the tenancy loop below works the same way.
  for (int e = 0; TORUEstate* estate = APM.GetEstate(e); ++e) {
    const std::string property = "property " + IntToStr(e + 1);
    add(property, "name", estate->EstateName);
    add(property, "loans", IntToStr(estate->GetNumberOfOwnLoans()));
    // The count above takes the estate's own loans, while this loop runs over the full loan list
    // and keeps those that are a TORULoan. A loan of another type is skipped but still uses up its
    // number, so the numbering can have gaps.
    for (int l = 0; l < estate->GetNumberOfLoans(); ++l)
      if (auto* loan = dynamic_cast<TORULoan*>(estate->GetLoan(l))) {
        const std::string where = property + " loan " + IntToStr(l + 1);
        add(where, "lender", loan->NameOfLender);
        add(where, "principal", num(loan->Principal()));
        add(where, "rate", num(loan->AnnualInterestRate()));
        add(where, "type", IntToStr(static_cast<int>(loan->LoanType())));
        add(where, "received", num(loan->LoanRecievedDate()));
        add(where, "first payment", num(loan->FirstPaymentDate()));
        add(where, "months between", IntToStr(loan->MonthsBetweenRepayments()));
      }
    for (int t = 0; TORUTenancy* unit = estate->GetTenancy(t); ++t) {
      const std::string where = property + " unit " + IntToStr(t + 1);
      // The format marks a vacant unit by the tenant name "Vacant".
      add(where, "tenant", unit->CurrentlyVacant() ? "" : unit->TenantName);
      add(where, "vacant", unit->CurrentlyVacant() ? "yes" : "no");
      add(where, "unit name", unit->UnitAddressName);
      add(where, "lease start", num(unit->LeaseStart()));
      add(where, "lease end", num(unit->LeaseEnd()));
      add(where, "review years", IntToStr(unit->ReviewPatternInYears()));
      add(where, "rent", num(unit->CurrentRentPA().ToDouble()));
      add(where, "ERV", num(unit->ERV()->AmountUnweighted().ToDouble()));
      add(where, "covenant", unit->CovenantStrengthDescription);
      // A unit may have no settings group; it is then entered as an empty description instead of
      // following a null pointer.
      add(where, "group", unit->TenValSets() ? unit->TenValSets()->Description() : "");
      add(where, "breaks", IntToStr(unit->NumberOfBreakClauses()));
      for (int z = 0; z < unit->AccomList()->NumberOfGFAccommodations(); ++z) {
        TORUZonedAccommodation* zone = unit->AccomList()->GFAccommodation(z);
        const std::string zoneWhere = where + " zone " + IntToStr(z + 1);
        add(zoneWhere, "area", num(zone->Area()));
        add(zoneWhere, "ERV rate", num(zone->ERVPerSqUnit()));
      }
    }
  }
  return f;
}

// Walks the figures from before the trip, strikes each one found off the second map, and then
// reports what is left there as not written.
void ExpectSameFigures(TORUPortfolioManager& ABefore, TORUPortfolioManager& AAfter,
                       const std::string& ACase) {
  const auto before = Figures(ABefore);
  auto after = Figures(AAfter);
  // One count serves both loops, so a badly broken trip gives at most 20 failures for a case
  // instead of thousands.
  int reported = 0;
  for (const auto& [name, a] : before) {
    if (reported >= 20) break;
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << ACase << ": " << name << " was " << a << ", not read back";
      ++reported;
      continue;
    }
    const std::string b = found->second;
    after.erase(found);
    // Equality is the rule unless an entry matches. The last match wins: "ERV rate" also ends in "
    // rate", so its own entry, standing later in the table, decides.
    double tolerance = 0;
    for (const TAllowedDifference& allowed : kAllowed)
      if (EndsWith(name, allowed.Field)) tolerance = allowed.Relative;
    // The value is ignored, but the figure must still exist on both sides, because the lookup
    // above has already failed if it was missing.
    if (tolerance < 0) continue;
    if (tolerance > 0) {
      const double x = std::stod(a), y = std::stod(b);
      // The allowance scales with the value from before: an area of 1000 may be off by 1e-9. For a
      // value of 0 it is 0, so the other side must be 0 too.
      if (std::fabs(x - y) <= tolerance * std::fabs(x)) continue;
    } else if (a == b) {
      continue;
    }
    ADD_FAILURE() << ACase << ": " << name << " was " << a << ", read back " << b;
    ++reported;
  }
  for (const auto& [name, b] : after)
    if (reported++ < 20) ADD_FAILURE() << ACase << ": " << name << " read back as " << b << ", not written";
}

// The caller owns the returned portfolio, which may be null and has to be tested before use.
// AText, if given, receives the written text before the conversion for reading.
std::unique_ptr<TORUPortfolioManager> RoundTrip(TORUPortfolioManager& APM, std::string* AText = nullptr) {
  TTolvarImportDM writer;
  const std::string text = writer.TolvarFileText(APM, Tolvar204);
  if (AText) *AText = text;
  // read a year later, at the file's own valuation date
  ClockGuard later(IncYear(kestro_test::GeneratedValuationDate(), 1));
  TTolvarImportDM reader;
  reader.TestMode = true;
  auto back = reader.ReadTolvarText(Utf8ToWindows1252(text), 0);
  // An EXPECT, so that a reading problem is reported and the portfolio is still returned for the
  // comparison field by field.
  EXPECT_TRUE(reader.ReadProblems().empty()) << reader.ReadProblemsText();
  return back;
}

// The parameter is the number of units asked of the generator.
class TolvarRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(TolvarRoundTrip, GeneratedSampleComesBackFieldByField) {
  kestro_test::TGeneratedWorld world;
  kestro_test::TGeneratedPortfolio counts;
  auto pm = kestro_test::GeneratePortfolio(GetParam(), &counts);
  // covenants on every third unit, and a let unit made a pre-let from next year
  const char* covenants[] = {"Good", "Strong", "Weak"};
  // Counts units across the whole file and does not start again at each property.
  int n = 0;
  TORUTenancy* preLet = nullptr;
  for (int e = 0; TORUEstate* estate = pm->GetEstate(e); ++e)
    for (int t = 0; TORUTenancy* unit = estate->GetTenancy(t); ++t, ++n) {
      // Units 0, 3 and 6 get Good, Strong and Weak (n % 9 / 3 gives 0, 1, 2), and unit 9 starts
      // again with Good.
      if (n % 3 == 0) unit->CovenantStrengthDescription = covenants[n % 9 / 3];
      if (!preLet && !unit->CurrentlyVacant()) preLet = unit;
    }
  if (preLet) {
    preLet->TenantName = "Evans Shoes";
    // This is also the day the clock shows while RoundTrip reads, so a reader that went by the
    // clock instead of the file's date would take the lease as already begun.
    preLet->SetLeaseStart(IncYear(kestro_test::GeneratedValuationDate(), 1));
    preLet->SetLeaseLengthInYears(33);
    preLet->SetCurrentRentPA(Currency(38000));
  }
  // Has to follow the changes above, so that the written file and the figures taken for comparison
  // both come from the prepared state.
  pm->PrepareForValuation();
  auto back = RoundTrip(*pm);
  ASSERT_TRUE(back);
  ExpectSameFigures(*pm, *back, IntToStr(GetParam()) + " units");
}

INSTANTIATE_TEST_SUITE_P(Units, TolvarRoundTrip, ::testing::Values(1, 250));

TEST(TolvarRoundTrip, EveryStoredCaseFileComesBackFieldByField) {
  kestro_test::TGeneratedWorld world;
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(KESTRO_FIXTURES) + "/data/tolvar")) {
    if (entry.path().extension() != ".tvx") continue;
    ++files;
    TTolvarImportDM reader;
    reader.TestMode = true;
    // The first reading is the reference here. The test compares it with a second reading of its
    // own export, so a value lost in the first reading can only show through ReadProblems.
    auto pm = reader.ReadTolvarFile(entry.path().string(), kestro_test::GeneratedValuationDate());
    ASSERT_TRUE(pm) << entry.path();
    EXPECT_TRUE(reader.ReadProblems().empty()) << entry.path() << "\n" << reader.ReadProblemsText();
    auto back = RoundTrip(*pm);
    ASSERT_TRUE(back) << entry.path();
    ExpectSameFigures(*pm, *back, entry.path().filename().string());
  }
  // Without this a wrong folder or an empty one would pass, as the loop would check nothing.
  EXPECT_GE(files, 14);
}

TEST(TolvarRoundTrip, WhatTheFormatDoesNotCarryIsNamedAfterTheSaveAndTheRead) {
  kestro_test::TGeneratedWorld world;
  auto pm = kestro_test::GeneratePortfolio(250);
  kestro_test::TempFolder folder;
  const std::string file = folder.Str() + "/sample.tvx";
  TTolvarImportDM::SaveAsTolvarFile(*pm, file, true, Tolvar204);
  const std::string expected =
      "Not carried by the Tolvar format: the loans' first payment dates and repayment intervals; the units' "
      "rent payment terms; growth, scenarios and the valuation's cash-flow settings.";
  // Checked with ASSERT because the next line indexes the list.
  ASSERT_EQ(world.UI.Scripted()->Dialogs().size(), 1u);
  EXPECT_EQ(world.UI.Scripted()->Dialogs()[0].text, "The file was saved to " + file + ".\n" + expected);
  // TestMode stays unset, unlike in the other tests here, and the read is expected to show its own
  // message.
  TTolvarImportDM reader;
  auto back = reader.ReadTolvarFile(file, 0);
  ASSERT_TRUE(back);
  // The list keeps the message from the save, so the one from the read is the second entry.
  ASSERT_EQ(world.UI.Scripted()->Dialogs().size(), 2u);
  EXPECT_EQ(world.UI.Scripted()->Dialogs()[1].text, expected);
}

}  // namespace
