#include "data/exchange/dmTolvarImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ORULib.h"
#include "data/exchange/TolvarFormat.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

constexpr double kSquareFeetPerSquareMetre = 10.763910417;

const std::string kErrorPrefix = "Error reading Tolvar File: ";

bool IsTrueText(const std::string& AText) { return AText == "True" || AText == "T"; }

std::string WithQuotes(const std::string& AText) { return StringReplace(AText, "&squot", "'", true, true); }

// A cost's amount is kept as the input its formula is made from.
void SetCostAmount(TORUAdvancedCost& ACost, double AAmount) {
  ACost.CostFormulaType = cftAmount;
  ACost.InputAmount = AAmount;
  ACost.SetFormulaFromInputDetails();
}

// The value of a header line "KEY=value" of the file; found false when absent.
std::string HeaderValue(const std::vector<std::string>& ALines, const std::string& AKey, bool& AFound) {
  const std::string prefix = AKey + "=";
  for (const std::string& line : ALines) {
    if (line.size() >= prefix.size() && SameText(line.substr(0, prefix.size()), prefix)) {
      AFound = true;
      return Trim(line.substr(prefix.size()));
    }
  }
  AFound = false;
  return "";
}

TORUTenancyValuationSettingsList* TenancySetsOf(TORUPortfolioManager& APM) {
  TORUValuationSettingsManager* manager = APM.ValuationSettingsManager();
  return manager ? manager->TenancyValuationSettingsList() : nullptr;
}

void SelectBreak(TORUTenancy& ATenancy, int AIndex) {
  TORUBreakClauseList* breaks = ATenancy.EventList()->BreakClauseList();
  if (!breaks) return;
  for (int i = 0; TORUBreakClauseEvent* b = breaks->BreakClause(i); ++i) b->SelectedBreakClause = i == AIndex;
}

int NumberOfBreaks(TORUTenancy& ATenancy) {
  TORUBreakClauseList* breaks = ATenancy.EventList()->BreakClauseList();
  int count = 0;
  while (breaks && breaks->BreakClause(count)) ++count;
  return count;
}

// Renames "[LEASE]" records of the latest tenure's interest "[HEADLEASE]".
void MarkHeadLeases(std::vector<TTolvarSection>& ASections) {
  bool tenure = false;
  std::string headLeaseID;
  for (TTolvarSection& s : ASections) {
    if (SameText(s.Name, "[TENURE(0)]")) {
      tenure = true;
      headLeaseID = s.Values.empty() ? std::string() : s.Values.front();
    } else if (tenure && SameText(s.Name, "[LEASE]") && s.Value("PROPINT_ID") == headLeaseID) {
      s.Name = "[HEADLEASE]";
    }
  }
}

}  // namespace

std::function<bool(TTolvarFilter&)> TTolvarImportDM::OnGetFilter;
std::function<std::string()> TTolvarImportDM::OnAskOpenFileName;
std::function<std::string()> TTolvarImportDM::OnAskSaveFileName;

TTolvarImportDM::TTolvarImportDM() = default;
TTolvarImportDM::~TTolvarImportDM() = default;

std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::ImportTolvarFile(const std::string& FileName,
                                                                        TDateTime ValuationDate,
                                                                        bool lTestMode) {
  TTolvarImportDM module;
  module.TestMode = lTestMode;
  return module.ReadTolvarFile(FileName, ValuationDate);
}

std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::ReadTolvarFile(const std::string& FileName,
                                                                      TDateTime ValuationDate) {
  std::string name = FileName;
  if (name.empty()) {
    name = OnAskOpenFileName ? OnAskOpenFileName() : std::string();
    if (name.empty()) return nullptr;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return nullptr;
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) throw Exception(kErrorPrefix + "the file cannot be read");
  return ReadTolvarText(bytes.str(), ValuationDate);
}

std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::ReadTolvarText(const std::string& ABytes,
                                                                      TDateTime ValuationDate) {
  TolvarFilter = TTolvarFilter{tvxCosts, tvxValuation};
  if (!TestMode && OnGetFilter && !OnGetFilter(TolvarFilter)) TolvarFilter = TTolvarFilter();
  if (!TestMode) UserInteraction().FlashMessage("Converting file... please wait", 0.5);

  std::vector<TTolvarSection> sections;
  std::vector<std::string> headerLines;
  try {
    if (ABytes.find('\0') != std::string::npos) throw Exception("this is not a Tolvar Brindex file");
    const std::string text = Windows1252ToUtf8(ABytes);
    sections = ParseTolvarSections(text);
    MarkHeadLeases(sections);
    headerLines = sections.front().Lines;
    bool found = false;
    const std::string properties = HeaderValue(headerLines, "NO_PROPERTIES", found);
    fPropertyCount = StrToInt(properties);
    fCurrentTenancyCount = TolvarStrToInt(HeaderValue(headerLines, "NO_TENANTS", found));
  } catch (const std::exception& e) {
    throw Exception(kErrorPrefix + e.what());
  }

  if (!TestMode) UserInteraction().FlashMessage("Creating data...", 0.5);
  std::unique_ptr<TORUPortfolioManager> pm;
  try {
    pm = BuildPortfolioManager(sections, headerLines, ValuationDate);
    pm->PrepareForValuation();
  } catch (const std::exception& e) {
    throw Exception(kErrorPrefix + e.what());
  }
  return pm;
}

std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::BuildPortfolioManager(
    const std::vector<TTolvarSection>& ASections, const std::vector<std::string>& AHeaderLines,
    TDateTime ValuationDate) {
  auto pm = std::make_unique<TORUPortfolioManager>();
  if (ValuationDate != 0) pm->GlobalValuationSettings()->SetValuationDate(ValuationDate);
  const TDateTime comparisonDate = ValuationDate != 0 ? ValuationDate : Now();
  TORUPortfolio* portfolio = pm->AddPortfolio();
  bool found = false;
  portfolio->PortfolioName = WithQuotes(HeaderValue(AHeaderLines, "TITLE", found));
  TORUTenancyValuationSettingsList* sets = TenancySetsOf(*pm);
  std::vector<TORUTenancyValuationSettings*> importedSets;
  fValSetIDs.clear();

  TORUEstate* estate = nullptr;
  TORUTenancy* groundRent = nullptr;
  TORUTenancy* tenancy = nullptr;
  bool leasehold = false;
  bool outstandingReview = false;
  bool rentFree = false;

  for (size_t index = 0; index < ASections.size(); ++index) {
    const TTolvarSection& s = ASections[index];
    const std::string& name = s.Name;
    if (SameText(name, "[PROPERTY]")) {
      estate = portfolio->AddEstate();
      estate->EstateName = WithQuotes(s.Value("NAME"));
      estate->BS7666Address()->Town = s.Value("TOWN");
      estate->BS7666Address()->AdministrativeArea = s.Value("COUNTY");
      estate->BS7666Address()->Country = s.Value("COUNTRY");
      estate->Region = s.Value("REGION_ID");
      estate->PrimaryUse = s.Value("MAST_USE_ID");
      fTolvarMeasurementType = s.Value("MEASURE_TYPE");
      pm->DefaultSettings()->SetHardcoreRate(TolvarStrToFloat(s.Value("EQUIV_YIELD")) / 100);
    } else if (SameText(name, "[TENURE(0)]")) {
      if (!estate) continue;
      groundRent = nullptr;
      for (const std::string& v : s.Values) {
        if (SameText(v, "Leasehold")) {
          groundRent = estate->AddGroundRent();
          leasehold = true;
          break;
        }
      }
    } else if (SameText(name, "[HEADLEASE]")) {
      if (!groundRent) continue;
      groundRent->SetLeaseStart(TolvarStrToDate(s.Value("LEASE_START_DATE")));
      groundRent->SetLeaseEnd(TolvarStrToDate(s.Value("LEASE_END_DATE")));
      if (IsTrueText(s.Value("GEARED_TO_SS"))) {
        if (auto* rent = dynamic_cast<TORUGroundRent*>(groundRent)) {
          rent->SetReviewFormula("R * " +
                                 TolvarFixed(TolvarStrToFloat(s.Value("GEARED_TO_SS_PERC")) / 100, 3));
          rent->SetReviewPatternInMonths(1);
        }
      }
    } else if (SameText(name, "[VALSET]")) {
      if (!TolvarFilter.Contains(tvxValuation) || !sets) continue;
      if (!(TolvarStrToFloat(s.Value("METH_YLD1")) > 0)) continue;
      TORUTenancyValuationSettings* set = sets->AddNewTenValSet();
      if (!set) continue;
      const std::string label = s.Value("LABEL");
      std::string description = label;
      auto taken = [&](const std::string& ADescription) {
        for (TORUTenancyValuationSettings* other : importedSets)
          if (SameText(other->Description(), ADescription)) return true;
        return false;
      };
      for (int n = 1; taken(description); ++n) description = label + " " + IntToStr(n);
      if (description == "Private") description = "Private " + IntToStr(sets->NumberOfTenValSets());
      set->SetDescription(description);
      set->SetHardcoreRate(TolvarStrToFloat(s.Value("METH_YLD1")) / 100);
      set->SetTopsliceRate(TolvarStrToFloat(s.Value("TOPSLICE")) / 100);
      set->SetExitCapRate(TolvarStrToFloat(s.Value("DCFEXIT")) / 100);
      set->SetDiscountRate(TolvarStrToFloat(s.Value("METH_YLD2")) / 100);
      if (set->ExitCapRate() == 0) set->SetExitCapRate(set->DiscountRate());
      importedSets.push_back(set);
      fValSetIDs[s.Value("ID")] = set->ORUID();
    } else if (SameText(name, "[TENANT]")) {
      if (!estate) continue;
      tenancy = estate->AddBlankTenancy();
      if (!tenancy) continue;
      tenancy->TenantName = WithQuotes(s.Value("NAME"));
      tenancy->SetCurrentlyVacant(UpperCase(tenancy->TenantName).rfind("VACANT", 0) == 0);
      TStringList notes;
      notes.SetText(Trim(s.Value("NOTES")));
      tenancy->SetNotes(StringReplace(notes.CommaText(), "\n", " "));
      if (!s.Value("IPD_ACTIVITY_CODE").empty()) tenancy->PiscesActivityCode = s.Value("IPD_ACTIVITY_CODE");
      if (s.Values.size() > 16) tenancy->UnitAddressName = s.Value("UNIT_DESCRIPTION");
      rentFree = false;
    } else if (SameText(name, "[LEASE]")) {
      if (!tenancy) continue;
      tenancy->TolvarValuationID = s.Value("GROUP_ID");
      tenancy->ImportedReference = s.Value("PROPINT_ID");
      tenancy->SetLeaseStart(TolvarStrToDate(s.Value("LEASE_START_DATE")));
      fLastEventDate = tenancy->LeaseStart();
      tenancy->SetLeaseEnd(TolvarStrToDate(s.Value("LEASE_END_DATE")));
      const int cycle = TolvarStrToInt(s.Value("REVIEW_CYCLE"));
      tenancy->SetReviewPatternInYears(cycle > 50 || cycle < 0 ? 0 : cycle);
      outstandingReview = IsTrueText(s.Value("OUTSTANDING_RR"));
      if (outstandingReview)
        tenancy->SetCurrentRentPA(Currency::FromDouble(TolvarStrToFloat(s.Value("ASSUMED_RENT"))));
      tenancy->ERV()->SetAmountUnweighted(Currency::FromDouble(TolvarStrToFloat(s.Value("RENTAL_VALUE"))));
      tenancy->UpwardOnlyRentReviews = TextIsTrue(s.Value("UPWARDS_ONLY"));
      TORUEventList* events = tenancy->EventList();
      for (int j = 1; j <= 5; ++j) {
        const std::string text = s.Value("BREAK_" + IntToStr(j));
        if (text.empty()) continue;
        const TDateTime date = TolvarStrToDate(text);
        if (!(date > 10)) continue;
        TORUBreakClauseEvent* clause = events->AddNewBreakClause(date, false);
        if (!clause) continue;
        const std::string type = s.Value("BTYPE_" + IntToStr(j));
        if (type == "1")
          clause->BreakClauseType = bctLandlord;
        else if (type == "2")
          clause->BreakClauseType = bctTenant;
        else if (type == "3")
          clause->BreakClauseType = bctEither;
      }
      if (TORUBreakClauseList* breaks = events->BreakClauseList()) {
        breaks->PostLoadingInitialisation();
        const int on = TolvarStrToInt(s.Value("BREAKON_NUM"));
        const int count = NumberOfBreaks(*tenancy);
        if (on < 1) {
          if (count > 0) SelectBreak(*tenancy, 0);
        } else if (count >= on) {
          SelectBreak(*tenancy, on - 1);
        }
        breaks->PostLoadingInitialisation();
      }
    } else if (SameText(name, "[COSTS]")) {
      if (!TolvarFilter.Contains(tvxCosts) || !estate) continue;
      const bool onTenancy = tenancy && tenancy->Parent() == estate && !s.Value("INTER_ID").empty() &&
                             s.Value("INTER_ID") == tenancy->ImportedReference;
      auto newCost = [&]() -> TORUAdvancedCost* {
        TORUObject* made =
            onTenancy ? static_cast<TORUObject*>(tenancy->AddAdvancedCost()) : estate->AddAdvancedCost();
        return dynamic_cast<TORUAdvancedCost*>(made);
      };
      TORUAdvancedCost* cost = newCost();
      if (!cost) continue;
      if (index + 1 < ASections.size() && SameText(ASections[index + 1].Name, "[MANDIST]")) {
        const TTolvarSection& schedule = ASections[++index];
        bool first = true;
        for (const std::string& entry : schedule.Values) {
          if (entry.size() < 11) continue;
          TORUAdvancedCost* target = first ? cost : newCost();
          if (!target) continue;
          first = false;
          target->SetCostStartDate(TolvarStrToDate(entry.substr(0, 10)));
          target->SetNumberOfPayments(1);
          SetCostAmount(*target, TolvarStrToFloat(entry.substr(11)));
        }
      } else {
        ReadCost(*cost, s);
      }
    } else if (SameText(name, "[MANDIST]")) {
      continue;  // read with its cost, or skipped without costs
    } else if (SameText(name, "[RHIST]")) {
      if (!tenancy) continue;
      TTolvarSection step = s;
      if (!step.HasColumnNames()) {
        const char* columns[] = {"YEARS", "MONTHS", "DAYS", "RENT", "EVENT", "FROZEN"};
        for (size_t i = 0; i < step.Names.size() && i < 6; ++i) step.Names[i] = columns[i];
      }
      const int years = TolvarStrToInt(step.Value("YEARS"));
      const int months = TolvarStrToInt(step.Value("MONTHS"));
      if (years < -10000 || years > 10000 || months < -120000 || months > 120000)
        throw Exception("a rent-history step is out of range");
      const TDateTime d = fLastEventDate;
      const TDateTime e = AddPeriodsToDate(12 * years + months, 1, d);
      const Currency r = Currency::FromDouble(TolvarStrToFloat(step.Value("RENT")));
      const std::string event = step.Value("EVENT");
      if (SameText(event, "Review")) {
        if (rentFree) {
          if (!outstandingReview) tenancy->SetCurrentRentPA(r);
          rentFree = false;
        }
      } else if (SameText(event, "Fixed") || SameText(event, "Indexed")) {
        tenancy->EventList()->AddNewFixedUplift(d, r.ToDouble());
      } else if (SameText(event, "Interim")) {
        if (!outstandingReview) tenancy->SetCurrentRentPA(r);
        rentFree = false;
      } else if (SameText(event, "Rent Free")) {
        tenancy->ImmediateRentStart = false;
        tenancy->SetRentStart(e);
        rentFree = true;
      } else if (SameText(event, "ResumeERV")) {
        if (!tenancy->CurrentlyVacant() && comparisonDate < d) {
          tenancy->ImmediateRentStart = false;
          tenancy->SetRentStart(d);
          if (!outstandingReview) tenancy->SetCurrentRentPA(r);
        }
      }
      if (d < comparisonDate && !outstandingReview) tenancy->SetCurrentRentPA(r);
      fLastEventDate = AddPeriodsToDate(months, 1, AddPeriodsToDate(years, 0, d));
      tenancy->PrepareForValuation();
    } else if (SameText(name, "[AREAS]")) {
      if (!tenancy) continue;
      // Zones count in the unit's area only in a zoned schedule.
      tenancy->AccomList()->SetAccommodationType(accZoned);
      TORUZonedAccommodation* zone = tenancy->AccomList()->AddGFAccommodation();
      if (!zone) continue;
      zone->SetSortIndex(tenancy->AccomList()->NumberOfGFAccommodations() + 1);
      const bool metric = fTolvarMeasurementType == "1";
      const double area = TolvarStrToFloat(s.Value("AREA"));
      zone->SetArea(metric ? area * kSquareFeetPerSquareMetre : area);
      zone->SetAccUnitName(s.Value("LABEL"));
      const double rate = TolvarStrToFloat(s.Value("ERV_RATE"));
      zone->SetERVPerSqUnit(metric ? rate / kSquareFeetPerSquareMetre : rate);
      const std::string weighting = s.Value("ZONE_ADJUSTED");
      zone->SetERVWeighting(weighting.empty() ? 1 : TolvarStrToFloat(weighting) / 100);
    }
  }

  if (TolvarFilter.Contains(tvxValuation)) LinkValuationSets(*pm);
  if (estate) {
    estate->PrepareForValuation();
  } else if (!TestMode) {
    UserInteraction().ShowMessage("No data found in this file.");
  }
  if (!TestMode) {
    if (pm->NumberOfProperties() != fPropertyCount)
      UserInteraction().ShowMessage(
          "Warning: possible error importing - number of properties does not match");
    if (pm->GetNumberOfTenancies() != fCurrentTenancyCount)
      UserInteraction().ShowMessage("Warning: possible error importing - number of units does not match");
    if (leasehold)
      UserInteraction().ShowMessage(
          "One or more properties in this import were LEASEHOLD. You should check the leasehold terms "
          "carefully, as only basic data has been imported.");
  }
  return pm;
}

void TTolvarImportDM::LinkValuationSets(TORUPortfolioManager& APM) {
  TStringList tenancies;
  for (int p = 0; TORUPortfolio* portfolio = APM.GetPortfolio(p); ++p) {
    portfolio->GetListOfAllTenanciesInPortfolio(tenancies);
    for (int i = 0; i < tenancies.Count(); ++i) {
      auto* tenancy = static_cast<TORUTenancy*>(tenancies.Objects(i));
      const auto found = fValSetIDs.find(tenancy->TolvarValuationID);
      if (found != fValSetIDs.end()) tenancy->SetTenancyValuationSettingsID(found->second);
    }
  }
  TORUTenancyValuationSettingsList* sets = TenancySetsOf(APM);
  if (!sets) return;
  for (int i = sets->NumberOfTenValSets() - 2; i >= 1; --i) {
    TORUTenancyValuationSettings* set = sets->GetTenValSet(i);
    if (set && APM.GetNumberOfTenanciesThatFollowTenValSets(set) == 0) sets->DeleteTenValSet(set);
  }
}

void TTolvarImportDM::ReadCost(TORUAdvancedCost& ACost, const TTolvarSection& ASection) {
  const auto& v = [&](const char* AColumn) -> const std::string& { return ASection.Value(AColumn); };
  SetCostAmount(ACost, TolvarStrToFloat(v("FIXED_AMOUNT")));
  ACost.SetCostStartDate(TolvarStrToDate(v("COST_START_DATE")));
  std::string note = "Cost/Adjustment is from " + DateToStr(ACost.CostStartDate()) + "\r";
  ACost.SetDescription("Cost: " + v("LABEL"));
  ACost.SetNumberOfPayments(1);
  ACost.SetMonthsBetweenPayments(1);
  const std::string imported = StringReplace(StringReplace(Trim(v("NOTES")), "\r", " "), "\n", " ");

  // At most 1200 months apart and 1200 payments: a hundred years monthly.
  constexpr int kMostPayments = 1200;
  const int every = std::min(TolvarStrToInt(v("REPEAT_EVERY")), kMostPayments);
  if (every > 1) {
    ACost.SetMonthsBetweenPayments(every);
    note += "Repeating every " + IntToStr(every) + " month(s)";
  }
  const int until = TolvarStrToInt(v("UNTIL_MONTHS"));
  if (until != 0 && every > 0)
    ACost.SetNumberOfPayments(std::clamp(static_cast<int>(std::lround(static_cast<double>(until) / every)),
                                         -kMostPayments, kMostPayments));

  ACost.SetAdvancedCostType(actFromDate);
  if (v("UNTIL_CODE") == "2") {
    ACost.SetAdvancedCostType(actUnitLet);
    note += "Continues until end of lease, imported as cost when let\r";
  } else if (v("UNTIL_CODE") == "3") {
    ACost.SetContinuous(true);
  }
  if (SameText(v("WHEN_RENT_PAID"), "TRUE")) ACost.SetAdvancedCostType(actUnitLet);
  ACost.SetIsCapitalExpenditure(v("COST_TYPE") == "0");
  const std::string startOption = v("COST_START_OPTION");
  if (startOption == "1" || startOption == "2")
    ACost.SetCostStartDate(TolvarStrToDate(v("COST_START_DATE")));
  else if (startOption == "5")
    ACost.SetAdvancedCostType(actUnitVacant);

  // A share of the unit's or the property's ERV or rent, as the cost's parent is.
  const double percentOfERV = TolvarStrToFloat(v("PERC_OF_ERV"));
  if (percentOfERV > 0) {
    ACost.CostFormulaType = cftERVPerc;
    ACost.InputERVPercentage = percentOfERV / 100;
  }
  const double percentOfRent = TolvarStrToFloat(v("PERC_OF_RP"));
  if (percentOfRent > 0) {
    ACost.CostFormulaType = cftRentPerc;
    ACost.InputRentPercentage = percentOfRent / 100;
  }
  ACost.SetFormulaFromInputDetails();

  if (IsTrueText(v("COST_DESCRIBED_ANNUALLY"))) {
    ACost.CostPaymentType = cptYearly;
  } else {
    ACost.CostPaymentType = cptPerPeriod;
    note += "Not an annualised cost\r";
  }
  if (IsTrueText(v("REVENUE"))) {
    // The amount or share is negated; the trigger and the payment type stay.
    ACost.InputAmount = -ACost.InputAmount;
    ACost.InputERVPercentage = -ACost.InputERVPercentage;
    ACost.InputRentPercentage = -ACost.InputRentPercentage;
    ACost.SetFormulaFromInputDetails();
    note += "Marked as being \"Revenue\" so is negative cost\r";
  }
  ACost.SetNotes(Trim(imported).empty() ? note : note + "\rImported Notes:\r" + imported);
}
