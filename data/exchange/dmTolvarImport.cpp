/*
 * Reads a Tolvar file into a new portfolio manager. The bytes are decoded and split into sections,
 * and the head leases are marked; then one pass over the sections, in file order, builds the
 * properties, units, costs, loans and rent steps. A record belongs to the property or unit read
 * last, so the order of the file decides where its data goes. Values that do not read are gathered
 * as problems and shown after the import, while a broken structure ends it with an exception.
 * Units are linked to their valuation sets once all sections are read.
 */
#include "data/exchange/dmTolvarImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

#include "common/ORULib.h"
#include "data/exchange/TolvarFormat.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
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

// Has to be the same number as in the exporter, or areas and rates would drift each time a file is
// written and read back.
constexpr double kSquareFeetPerSquareMetre = 10.763910417;

const std::string kErrorPrefix = "Error reading Tolvar File: ";

// Exact and case-sensitive: "True" and "T" count, "TRUE" and "true" do not.
bool IsTrueText(const std::string& AText) { return AText == "True" || AText == "T"; }

std::string WithQuotes(const std::string& AText) { return StringReplace(AText, "&squot", "'", true, true); }

// A cost's amount is kept as the input its formula is made from.
void SetCostAmount(TORUAdvancedCost& ACost, double AAmount) {
  // The type and the amount have to be set before the last call, which makes the formula from
  // them.
  ACost.CostFormulaType = cftAmount;
  ACost.InputAmount = AAmount;
  ACost.SetFormulaFromInputDetails();
}

// The value of a header line "KEY=value" of the file; found false when absent.
std::string HeaderValue(const std::vector<std::string>& ALines, const std::string& AKey, bool& AFound) {
  // The "=" belongs to the prefix, so a longer key that begins with the same letters does not
  // match. The first matching line counts, in either case of letters; a key with nothing after the
  // "=" is found with an empty value.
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

// Null when the portfolio manager has no settings manager; callers have to check it.
TORUTenancyValuationSettingsList* TenancySetsOf(TORUPortfolioManager& APM) {
  TORUValuationSettingsManager* manager = APM.ValuationSettingsManager();
  return manager ? manager->TenancyValuationSettingsList() : nullptr;
}

// Sets the flag on one break and clears it on the others, so at most one is selected. An index
// outside the list clears them all.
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

// Reads a record's values in the file's own forms. An empty value reads as
// 0, the format's "none"; a value of any other form is noted with its
// section, line and field, and gives no value, so the field keeps its default.
class TValueReader {
 public:
  // Keeps a reference to the caller's list, so the problems of several readers gather in one place
  // and the list has to outlive the reader.
  explicit TValueReader(std::vector<std::string>& AProblems) : FProblems(AProblems) {}

  std::optional<double> Number(const TTolvarSection& ASection, const std::string& AColumn) {
    return Number(ASection, AColumn, ASection.Value(AColumn));
  }
  std::optional<double> Number(const TTolvarSection& ASection, const std::string& AField,
                               const std::string& AText) {
    if (Trim(AText).empty()) return 0.0;
    const std::optional<double> value = TolvarReadNumber(AText);
    if (!value) Note(ASection, AField, AText, "is not a number");
    return value;
  }
  // Rounded, and kept within +-1e9.
  std::optional<int> Whole(const TTolvarSection& ASection, const std::string& AColumn) {
    // Rounding goes to the nearest whole number, with halves to the even one by default: 2.5 gives
    // 2. The limit comes before the cast, because a number too large for an int must not be cast.
    const std::optional<double> value = Number(ASection, AColumn);
    if (!value) return std::nullopt;
    return static_cast<int>(std::clamp(std::nearbyint(*value), -1e9, 1e9));
  }
  // "0" is no date, as an empty value is.
  std::optional<TDateTime> Date(const TTolvarSection& ASection, const std::string& AColumn) {
    return Date(ASection, AColumn, ASection.Value(AColumn));
  }
  std::optional<TDateTime> Date(const TTolvarSection& ASection, const std::string& AField,
                                const std::string& AText) {
    if (Trim(AText).empty() || Trim(AText) == "0") return 0.0;
    const std::optional<TDateTime> value = TolvarReadDate(AText);
    if (!value) Note(ASection, AField, AText, "is not a date");
    return value;
  }
  // For problems with a whole record; the reading methods above add the field and its text through
  // the private form.
  void Note(const TTolvarSection& ASection, const std::string& AText) {
    FProblems.push_back(ASection.Name + " at line " + IntToStr(ASection.Line) + ": " + AText);
  }

 private:
  void Note(const TTolvarSection& ASection, const std::string& AField, const std::string& AText,
            const char* AWhat) {
    // The text is made valid UTF-8 before its characters are counted and cut, so the cut at 40
    // characters falls between characters.
    std::string shown = ToValidUtf8(Trim(AText));
    if (Utf8Length(shown) > 40) shown = Utf8Left(shown, 40) + "...";
    Note(ASection, AField + " \"" + shown + "\" " + AWhat + "; left empty");
  }
  std::vector<std::string>& FProblems;
};

// Renames "[LEASE]" records of the latest tenure's interest "[HEADLEASE]".
void MarkHeadLeases(std::vector<TTolvarSection>& ASections) {
  // A head lease and a unit's lease are both called "[LEASE]" in the file. They are told apart by
  // the interest they name, which is the first value of the tenure record before them.
  bool tenure = false;
  std::string headLeaseID;
  for (TTolvarSection& s : ASections) {
    if (SameText(s.Name, "[TENURE(0)]")) {
      tenure = true;
      headLeaseID = s.Values.empty() ? std::string() : s.Values.front();
    } else if (tenure && SameText(s.Name, "[LEASE]") && s.Value("PROPINT_ID") == headLeaseID) {
      // The new name sends the record to the head-lease branch of BuildPortfolioManager. Left as
      // "[LEASE]" it would be tried as the lease of the latest unit.
      s.Name = "[HEADLEASE]";
    }
  }
}

}  // namespace

// The three handlers are shared by every instance and may be left unset; without one, the default
// filter stands and an empty file name counts as cancelled.
std::function<bool(TTolvarFilter&)> TTolvarImportDM::OnGetFilter;
std::function<std::string()> TTolvarImportDM::OnAskOpenFileName;
std::function<std::string()> TTolvarImportDM::OnAskSaveFileName;

TTolvarImportDM::TTolvarImportDM() = default;
TTolvarImportDM::~TTolvarImportDM() = default;

// Runs an import with a module of its own, so no state is left over from an earlier one. lTestMode
// turns off the messages and the question about the filter.
std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::ImportTolvarFile(const std::string& FileName,
                                                                        TDateTime ValuationDate,
                                                                        bool lTestMode) {
  TTolvarImportDM module;
  module.TestMode = lTestMode;
  return module.ReadTolvarFile(FileName, ValuationDate);
}

// Returns null when no name is given or chosen, or when the name is not a regular file; the caller
// has to check for it. A file that exists but cannot be opened throws instead.
std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::ReadTolvarFile(const std::string& FileName,
                                                                      TDateTime ValuationDate) {
  std::string name = FileName;
  if (name.empty()) {
    name = OnAskOpenFileName ? OnAskOpenFileName() : std::string();
    if (name.empty()) return nullptr;
  }
  std::error_code ec;
  // The form with an error code does not throw, so a path that cannot be examined is treated like
  // a missing file.
  if (!std::filesystem::is_regular_file(name, ec)) return nullptr;
  // Opened as binary, so the bytes reach ReadTolvarText unchanged, line ends and byte-order mark
  // included.
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) throw Exception(kErrorPrefix + "the file cannot be read");
  return ReadTolvarText(bytes.str(), ValuationDate);
}

// Decodes and splits the text first and builds the model after that. Both parts pass on their
// errors with the same prefix, so the user sees one form of message.
std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::ReadTolvarText(const std::string& ABytes,
                                                                      TDateTime ValuationDate) {
  // Costs and valuation sets are both read unless the handler changes this. If the handler returns
  // false, its changes are thrown away for a newly made filter.
  TolvarFilter = TTolvarFilter{tvxCosts, tvxValuation};
  if (!TestMode && OnGetFilter && !OnGetFilter(TolvarFilter)) TolvarFilter = TTolvarFilter();
  if (!TestMode) UserInteraction().FlashMessage("Converting file... please wait", 0.5);

  std::vector<TTolvarSection> sections;
  std::vector<std::string> headerLines;
  // Emptied for each import, so that the closing message speaks of this file alone.
  fReadProblems.clear();
  try {
    // A zero byte does not occur in the text this reader expects, so its presence marks a binary
    // file, which is refused before parsing.
    if (ABytes.find('\0') != std::string::npos) throw Exception("this is not a Tolvar Brindex file");
    // A file that starts with a byte-order mark was saved as UTF-8.
    const std::string bom = "\xEF\xBB\xBF";
    // The mark itself is cut off, or it would stick to the first line. Without it the bytes are
    // taken as Windows-1252, the encoding SaveAsTolvarFile writes.
    const std::string text = ABytes.rfind(bom, 0) == 0
                                 ? ToValidUtf8(std::string_view(ABytes).substr(bom.size()))
                                 : Windows1252ToUtf8(ABytes);
    sections = ParseTolvarSections(text);
    // Has to run before the model is built, since the building chooses its branch by section name.
    MarkHeadLeases(sections);
    // The "KEY=value" lines are those of the first section.
    headerLines = sections.front().Lines;
    bool found = false;
    const std::string properties = HeaderValue(headerLines, "NO_PROPERTIES", found);
    // Both counts are kept for the comparison at the end of BuildPortfolioManager; they do not
    // limit what is read.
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
  // One dialog after the import: what could not be read, and what the format does not carry.
  if (!TestMode) {
    if (fReadProblems.empty())
      UserInteraction().MessageDlg(NotCarriedText(*pm), TMsgDlgType::mtInformation, mbOKOnly);
    else
      UserInteraction().MessageDlg(ReadProblemsText() + "\n\n" + NotCarriedText(*pm), TMsgDlgType::mtWarning,
                                   mbOKOnly);
  }
  return pm;
}

// Lists the first 25 problems and counts the rest: 30 problems give 25 lines and "and 5 more".
// Without problems the text is empty.
std::string TTolvarImportDM::ReadProblemsText() const {
  if (fReadProblems.empty()) return "";
  constexpr size_t kListed = 25;
  std::string text =
      "Some values of this file could not be read and were left empty; check them before "
      "you value the file:";
  for (size_t i = 0; i < fReadProblems.size() && i < kListed; ++i) text += "\n" + fReadProblems[i];
  if (fReadProblems.size() > kListed)
    text += "\nand " + IntToStr(static_cast<int>(fReadProblems.size() - kListed)) + " more";
  return text;
}

// Goes through the sections once and keeps the current property, ground rent and unit in local
// variables. A record that comes before the property or unit it needs is skipped.
std::unique_ptr<TORUPortfolioManager> TTolvarImportDM::BuildPortfolioManager(
    const std::vector<TTolvarSection>& ASections, const std::vector<std::string>& AHeaderLines,
    TDateTime ValuationDate) {
  auto pm = std::make_unique<TORUPortfolioManager>();
  TValueReader read(fReadProblems);
  // Without a date of the caller's, the file's own valuation date.
  for (const TTolvarSection& s : ASections) {
    // A date given by the caller wins. Otherwise the first portfolio or property record decides,
    // even when its date does not read; later records are not tried.
    if (ValuationDate != 0) break;
    if (!SameText(s.Name, "[PORTFOLIO]") && !SameText(s.Name, "[PROPERTY]")) continue;
    ValuationDate = TolvarReadDate(s.Value("VALUATION_DATE")).value_or(0);
    break;
  }
  if (ValuationDate != 0) pm->GlobalValuationSettings()->SetValuationDate(ValuationDate);
  // The day that separates past rent steps from future ones. When no date is known this is the
  // present time, which is used for the comparison but not stored in the settings.
  const TDateTime comparisonDate = ValuationDate != 0 ? ValuationDate : Now();
  TORUPortfolio* portfolio = pm->AddPortfolio();
  bool found = false;
  portfolio->PortfolioName = WithQuotes(HeaderValue(AHeaderLines, "TITLE", found));
  TORUTenancyValuationSettingsList* sets = TenancySetsOf(*pm);
  std::vector<TORUTenancyValuationSettings*> importedSets;
  // LinkValuationSets reads both after the loop, so entries left from an earlier file would link
  // units to sets of another manager.
  fValSetIDs.clear();
  fInterestSets.clear();
  std::string tenantID;  // INTER_ID of the current tenancy's record

  // These carry over from one record to the next. The unit is not cleared at a new property, which
  // is why the cost branch also checks whose child it is.
  TORUEstate* estate = nullptr;
  TORUTenancy* groundRent = nullptr;
  TORUTenancy* tenancy = nullptr;
  bool leasehold = false;
  // Set by each lease: while true, the rent comes from ASSUMED_RENT and the rent steps do not
  // change it.
  bool outstandingReview = false;
  // True from a "Rent Free" step until the review or interim step that ends it.
  bool rentFree = false;
  bool firstStep = false;  // the next rent step is the lease's first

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
      // Kept for the [AREAS] records that follow, where "1" means metric.
      fTolvarMeasurementType = s.Value("MEASURE_TYPE");
      // This is a default of the whole file and not of one property, so with several properties
      // the last one read stands.
      if (const auto yield = read.Number(s, "EQUIV_YIELD"))
        pm->DefaultSettings()->SetHardcoreRate(*yield / 100);
    } else if (SameText(name, "[TENURE(0)]")) {
      if (!estate) continue;
      // Cleared for each tenure, so the head lease of a freehold is skipped and does not change
      // the ground rent of the property before it.
      groundRent = nullptr;
      for (const std::string& v : s.Values) {
        if (SameText(v, "Leasehold")) {
          groundRent = estate->AddGroundRent();
          // Stays true for the rest of the import; it asks for the leasehold warning at the end.
          leasehold = true;
          break;
        }
      }
    } else if (SameText(name, "[HEADLEASE]")) {
      if (!groundRent) continue;
      if (const auto start = read.Date(s, "LEASE_START_DATE")) groundRent->SetLeaseStart(*start);
      if (const auto end = read.Date(s, "LEASE_END_DATE")) groundRent->SetLeaseEnd(*end);
      if (IsTrueText(s.Value("GEARED_TO_SS"))) {
        const auto share = read.Number(s, "GEARED_TO_SS_PERC");
        auto* rent = dynamic_cast<TORUGroundRent*>(groundRent);
        if (rent && share) {
          // A ground rent geared to the rents: a share of 12.5 gives the formula "R * 0.125". The
          // review each month lets it follow changes in the rent.
          rent->SetReviewFormula("R * " + TolvarFixed(*share / 100, 3));
          rent->SetReviewPatternInMonths(1);
        }
      }
    } else if (SameText(name, "[VALSET]")) {
      if (!TolvarFilter.Contains(tvxValuation) || !sets) continue;
      const auto hardcore = read.Number(s, "METH_YLD1");
      const auto topslice = read.Number(s, "TOPSLICE");
      const auto exit = read.Number(s, "DCFEXIT");
      const auto discount = read.Number(s, "METH_YLD2");
      // A record without a positive METH_YLD1 holds no usable rates and makes no group, as with
      // the empty records the exporter writes for a freehold.
      if (!hardcore || !(*hardcore > 0)) continue;
      // A group is written again after every property: its later records are the same group.
      if (fValSetIDs.count(s.Value("ID"))) continue;
      const std::string label = s.Value("LABEL");
      // The new file's own group of that name takes the file's group, so it is not there twice.
      TORUTenancyValuationSettings* set = nullptr;
      // Applies to the first imported group alone. Once one has been taken in, later groups are
      // added as new sets.
      if (importedSets.empty() && sets->NumberOfTenValSets() > 0 &&
          SameText(sets->GetTenValSet(0)->Description(), label))
        set = sets->GetTenValSet(0);
      else
        set = sets->AddNewTenValSet();
      if (!set) continue;
      std::string description = label;
      auto taken = [&](const std::string& ADescription) {
        for (TORUTenancyValuationSettings* other : importedSets)
          if (SameText(other->Description(), ADescription)) return true;
        return false;
      };
      // Finds a free name by counting up: if "Office" and "Office 1" are taken, the next becomes
      // "Office 2". The comparison ignores case and looks at the imported sets.
      for (int n = 1; taken(description); ++n) description = label + " " + IntToStr(n);
      // Tests this exact spelling; "PRIVATE", as the exporter writes it, keeps its name. The
      // number added is the count of sets, the new one included.
      if (description == "Private") description = "Private " + IntToStr(sets->NumberOfTenValSets());
      set->SetDescription(description);
      set->SetHardcoreRate(*hardcore / 100);
      if (topslice) set->SetTopsliceRate(*topslice / 100);
      if (exit) set->SetExitCapRate(*exit / 100);
      if (discount) set->SetDiscountRate(*discount / 100);
      // An exit rate of zero takes the discount rate, so this has to come after the discount rate
      // is set.
      if (exit && set->ExitCapRate() == 0) set->SetExitCapRate(set->DiscountRate());
      importedSets.push_back(set);
      const std::string interest = s.Value("PROPINT_ID");
      // An interest other than "0" means the rates belong to one interest and not to a group.
      // LinkValuationSets may delete these sets again.
      if (!interest.empty() && interest != "0") fInterestSets.insert(set);
      // Translates the file's id into the model's own, which the units are given once all records
      // are read.
      fValSetIDs[s.Value("ID")] = set->ORUID();
    } else if (SameText(name, "[TENANT]")) {
      if (!estate) continue;
      tenancy = estate->AddBlankTenancy();
      // Kept to check that the next [LEASE] belongs to this unit.
      tenantID = s.Value("INTER_ID");
      if (!tenancy) continue;
      tenancy->TenantName = WithQuotes(s.Value("NAME"));
      // The vacancy is read from the name: one that begins with "vacant", in either case of
      // letters, marks the unit as empty, and rent steps then set no rent for it.
      tenancy->SetCurrentlyVacant(UpperCase(tenancy->TenantName).rfind("VACANT", 0) == 0);
      TStringList notes;
      // Notes of several lines are joined into one through the list's comma text.
      notes.SetText(Trim(s.Value("NOTES")));
      tenancy->SetNotes(StringReplace(notes.CommaText(), "\n", " "));
      if (!s.Value("IPD_ACTIVITY_CODE").empty()) tenancy->PiscesActivityCode = s.Value("IPD_ACTIVITY_CODE");
      // A record of sixteen values or fewer leaves the unit's address name as it was.
      if (s.Values.size() > 16) tenancy->UnitAddressName = s.Value("UNIT_DESCRIPTION");
      // "code:label"; a code without label leaves the covenant unset.
      const std::string covenant = s.Value("COVENANT_ID");
      const size_t colon = covenant.find(':');
      if (colon != std::string::npos && colon + 1 < covenant.size())
        tenancy->CovenantStrengthDescription = covenant.substr(colon + 1);
      // Cleared so that a rent-free period left open by the unit before does not affect this one.
      rentFree = false;
    } else if (SameText(name, "[LEASE]")) {
      // A lease names its tenant's interest; one that is not the tenant
      // before it would overwrite another unit's lease.
      const std::string interest = s.Value("PROPINT_ID");
      // The interests are compared only when both are filled in; a lease without an id is accepted
      // for the latest unit. A refused lease is noted as a problem and does not end the import.
      if (!tenancy || (!interest.empty() && !tenantID.empty() && interest != tenantID)) {
        read.Note(s, "a lease (PROPINT_ID \"" + interest + "\") that does not follow its [TENANT]; left out");
        continue;
      }
      // The group's id as the file gives it; LinkValuationSets looks it up after the loop.
      tenancy->TolvarValuationID = s.Value("GROUP_ID");
      // The costs below find their unit by this interest id.
      tenancy->ImportedReference = interest;
      if (const auto start = read.Date(s, "LEASE_START_DATE")) tenancy->SetLeaseStart(*start);
      // Read back from the unit and not from the record, so that the steps still have a start when
      // the date in the file does not read.
      fLastEventDate = tenancy->LeaseStart();
      firstStep = true;
      if (const auto end = read.Date(s, "LEASE_END_DATE")) tenancy->SetLeaseEnd(*end);
      if (const auto cycle = read.Whole(s, "REVIEW_CYCLE"))
        tenancy->SetReviewPatternInYears(*cycle > 50 || *cycle < 0 ? 0 : *cycle);
      outstandingReview = IsTrueText(s.Value("OUTSTANDING_RR"));
      if (outstandingReview)
        if (const auto assumed = read.Number(s, "ASSUMED_RENT"))
          tenancy->SetCurrentRentPA(Currency::FromDouble(*assumed));
      if (const auto erv = read.Number(s, "RENTAL_VALUE"))
        tenancy->ERV()->SetAmountUnweighted(Currency::FromDouble(*erv));
      tenancy->UpwardOnlyRentReviews = TextIsTrue(s.Value("UPWARDS_ONLY"));
      TORUEventList* events = tenancy->EventList();
      for (int j = 1; j <= 5; ++j) {
        const auto date = read.Date(s, "BREAK_" + IntToStr(j));
        // Dates of 10 or less are taken as an empty field. The pass goes on to the next column, so
        // a gap between breaks does no harm.
        if (!date || !(*date > 10)) continue;
        TORUBreakClauseEvent* clause = events->AddNewBreakClause(*date, false);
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
        // Counted from 1: 3 selects the break at index 2. A value below 1 or one that does not
        // read selects the first break, and a number beyond the last break leaves the selection
        // alone.
        const int on = read.Whole(s, "BREAKON_NUM").value_or(0);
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
      // A cost goes to the unit when it names that unit's interest and the unit belongs to the
      // current property; otherwise it goes to the property. Without the check on the parent, a
      // cost could land on the last unit of the property before.
      const bool onTenancy = tenancy && tenancy->Parent() == estate && !s.Value("INTER_ID").empty() &&
                             s.Value("INTER_ID") == tenancy->ImportedReference;
      // Makes further costs with the same owner, for a schedule that needs more than one.
      auto newCost = [&]() -> TORUAdvancedCost* {
        TORUObject* made =
            onTenancy ? static_cast<TORUObject*>(tenancy->AddAdvancedCost()) : estate->AddAdvancedCost();
        return dynamic_cast<TORUAdvancedCost*>(made);
      };
      TORUAdvancedCost* cost = newCost();
      if (!cost) continue;
      if (index + 1 < ASections.size() && SameText(ASections[index + 1].Name, "[MANDIST]")) {
        // Moving the index on takes the schedule out of the loop's path, since it has been read
        // with its cost here.
        const TTolvarSection& schedule = ASections[++index];
        bool first = true;
        for (const std::string& entry : schedule.Values) {
          // An entry is a date of ten characters, one separator and the amount. The length check
          // keeps both calls to substr within the text; with exactly eleven characters the amount
          // is empty and reads as 0.
          if (entry.size() < 11) continue;
          // The first usable entry fills the cost already made, and each later one gets a cost of
          // its own with a single payment, as the dates and amounts of a schedule need not be
          // regular.
          TORUAdvancedCost* target = first ? cost : newCost();
          if (!target) continue;
          first = false;
          const auto date = read.Date(schedule, "payment date", entry.substr(0, 10));
          const auto amount = read.Number(schedule, "payment amount", entry.substr(11));
          if (date) target->SetCostStartDate(*date);
          target->SetNumberOfPayments(1);
          if (amount) SetCostAmount(*target, *amount);
        }
      } else {
        ReadCost(*cost, s);
      }
    } else if (SameText(name, "[MANDIST]")) {
      continue;  // read with its cost, or skipped without costs
    } else if (SameText(name, "[RHIST]")) {
      if (!tenancy) continue;
      // A copy, because the names of its columns may be replaced below.
      TTolvarSection step = s;
      // Without a description in the file the first six values are named by position, so that the
      // lines below can ask for them by name.
      if (!step.HasColumnNames()) {
        const char* columns[] = {"YEARS", "MONTHS", "DAYS", "RENT", "EVENT", "FROZEN"};
        for (size_t i = 0; i < step.Names.size() && i < 6; ++i) step.Names[i] = columns[i];
      }
      const int years = read.Whole(step, "YEARS").value_or(0);
      const int months = read.Whole(step, "MONTHS").value_or(0);
      // Keeps the sum in months within an int and the dates within reach: at the limits it is 12 *
      // 10000 + 120000 = 240000. Unlike a value that does not read, this ends the import.
      if (years < -10000 || years > 10000 || months < -120000 || months > 120000)
        throw Exception("a rent-history step is out of range");
      // The step has no date of its own: it starts at d, where the step before it ended, and runs
      // to e.
      const TDateTime d = fLastEventDate;
      const TDateTime e = AddPeriodsToDate(12 * years + months, 1, d);
      // Kept apart from r so that a rent that does not read can be told from a rent of 0.
      const std::optional<double> rent = read.Number(step, "RENT");
      const Currency r = Currency::FromDouble(rent.value_or(0));
      // A rent that does not read sets nothing, and a vacant unit has no rent.
      const bool takesRent = rent && !outstandingReview && !tenancy->CurrentlyVacant();
      const std::string event = step.Value("EVENT");
      // A lease that starts on or after the date is let at its first step's rent.
      if (firstStep && takesRent && !(d < comparisonDate) && !SameText(event, "Rent Free"))
        tenancy->SetCurrentRentPA(r);
      // Used up by the first step even when that step set no rent.
      firstStep = false;
      if (SameText(event, "Review")) {
        // The first review after a rent-free period gives the rent that starts then, even when it
        // lies after the comparison date.
        if (rentFree) {
          if (takesRent) tenancy->SetCurrentRentPA(r);
          rentFree = false;
        }
      } else if (SameText(event, "Fixed") || SameText(event, "Indexed")) {
        // Tests the rent itself and not takesRent, so an uplift is also added for a vacant unit or
        // one with a review outstanding.
        if (rent) tenancy->EventList()->AddNewFixedUplift(d, r.ToDouble());
      } else if (SameText(event, "Interim")) {
        if (takesRent) tenancy->SetCurrentRentPA(r);
        rentFree = false;
      } else if (SameText(event, "Rent Free")) {
        tenancy->ImmediateRentStart = false;
        // Rent starts where the rent-free step ends.
        tenancy->SetRentStart(e);
        rentFree = true;
      } else if (SameText(event, "ResumeERV")) {
        // Matters when the step is still to come and the unit is let: rent then starts at the
        // step's own date.
        if (!tenancy->CurrentlyVacant() && comparisonDate < d) {
          tenancy->ImmediateRentStart = false;
          tenancy->SetRentStart(d);
          if (takesRent) tenancy->SetCurrentRentPA(r);
        }
      }
      // Steps that began before the date overwrite one another in file order, so the latest of
      // them leaves its rent. For steps begun 12, 7 and 2 years ago at 100, 120 and 140, the
      // current rent is 140.
      if (d < comparisonDate && takesRent) tenancy->SetCurrentRentPA(r);
      // The next step starts here. Years are added before months, and the DAYS column is not used.
      fLastEventDate = AddPeriodsToDate(months, 1, AddPeriodsToDate(years, 0, d));
      tenancy->PrepareForValuation();
    } else if (SameText(name, "[LOANS]")) {
      if (!estate) continue;
      auto* loan = dynamic_cast<TORULoan*>(estate->AddALoan());
      if (!loan) continue;
      loan->NameOfLender = s.Value("DESCRIPTION");
      // A type other than 1 or 2 leaves the loan's own default.
      if (s.Value("LOAN_TYPE") == "2") loan->SetLoanType(ltInterestOnly);
      if (s.Value("LOAN_TYPE") == "1") loan->SetLoanType(ltAmortised);
      if (const auto amount = read.Number(s, "SPECIFIC_AMOUNT")) loan->SetPrincipal(*amount);
      if (const auto date = read.Date(s, "LOAN_DATE")) loan->SetLoanRecievedDate(*date);
      // The file holds a percentage: 5.5 is set as 0.055.
      if (const auto rate = read.Number(s, "INT1_DEB")) loan->SetAnnualInterestRate(*rate / 100);
    } else if (SameText(name, "[AREAS]")) {
      if (!tenancy) continue;
      // Zones count in the unit's area only in a zoned schedule.
      tenancy->AccomList()->SetAccommodationType(accZoned);
      TORUZonedAccommodation* zone = tenancy->AccomList()->AddGFAccommodation();
      if (!zone) continue;
      zone->SetSortIndex(tenancy->AccomList()->NumberOfGFAccommodations() + 1);
      const bool metric = fTolvarMeasurementType == "1";
      // The reverse of the exporter: 100 square metres become about 1076 square feet, and the rate
      // below is divided where the area is multiplied.
      if (const auto area = read.Number(s, "AREA"))
        zone->SetArea(metric ? *area * kSquareFeetPerSquareMetre : *area);
      zone->SetAccUnitName(s.Value("LABEL"));
      if (const auto rate = read.Number(s, "ERV_RATE"))
        zone->SetERVPerSqUnit(metric ? *rate / kSquareFeetPerSquareMetre : *rate);
      const std::string weighting = s.Value("ZONE_ADJUSTED");
      // Has to be tested before the number is read, because an empty value reads as 0 and would
      // take away the zone's whole weight. An empty field means full weight, and 50 means 0.5.
      if (weighting.empty())
        zone->SetERVWeighting(1);
      else if (const auto share = read.Number(s, "ZONE_ADJUSTED"))
        zone->SetERVWeighting(*share / 100);
    }
  }

  // Done after the loop, when the units and the sets they name are both known whatever their order
  // in the file.
  if (TolvarFilter.Contains(tvxValuation)) LinkValuationSets(*pm);
  if (estate) {
    estate->PrepareForValuation();
  } else if (!TestMode) {
    UserInteraction().ShowMessage("No data found in this file.");
  }
  if (!TestMode) {
    // A difference in the counts gives a warning; the imported data is returned all the same.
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

// Links the units first and then removes unused sets. The order matters, since a set counts as
// unused when no unit follows it.
void TTolvarImportDM::LinkValuationSets(TORUPortfolioManager& APM) {
  TStringList tenancies;
  for (int p = 0; TORUPortfolio* portfolio = APM.GetPortfolio(p); ++p) {
    portfolio->GetListOfAllTenanciesInPortfolio(tenancies);
    for (int i = 0; i < tenancies.Count(); ++i) {
      auto* tenancy = static_cast<TORUTenancy*>(tenancies.Objects(i));
      const auto found = fValSetIDs.find(tenancy->TolvarValuationID);
      // A unit whose group was not imported, or which names none, keeps the settings it already
      // has.
      if (found != fValSetIDs.end()) tenancy->SetTenancyValuationSettingsID(found->second);
    }
  }
  TORUTenancyValuationSettingsList* sets = TenancySetsOf(APM);
  if (!sets) return;
  // The rates of single interests that no unit follows go; the file's groups stay.
  for (int i = sets->NumberOfTenValSets() - 1; i >= 1; --i) {
    // The loop runs from the end, so a deletion does not shift the sets still to be visited. It
    // stops at 1, so the first set stays.
    TORUTenancyValuationSettings* set = sets->GetTenValSet(i);
    if (set && fInterestSets.count(set) && APM.GetNumberOfTenanciesThatFollowTenValSets(set) == 0)
      sets->DeleteTenValSet(set);
  }
}

// Fills a cost that has no payment schedule. Several fields can set the same property and the
// later one wins, so the order of the steps below is part of the result.
void TTolvarImportDM::ReadCost(TORUAdvancedCost& ACost, const TTolvarSection& ASection) {
  const auto& v = [&](const char* AColumn) -> const std::string& { return ASection.Value(AColumn); };
  TValueReader read(fReadProblems);
  const auto amount = read.Number(ASection, "FIXED_AMOUNT");
  const auto start = read.Date(ASection, "COST_START_DATE");
  if (amount) SetCostAmount(ACost, *amount);
  if (start) ACost.SetCostStartDate(*start);
  // Built after the start date is set, so the note shows the date the cost really has. The note's
  // lines end with a bare CR.
  std::string note = "Cost/Adjustment is from " + DateToStr(ACost.CostStartDate()) + "\r";
  ACost.SetDescription("Cost: " + v("LABEL"));
  // One payment, a month apart, is the starting point; the repeat fields below change it.
  ACost.SetNumberOfPayments(1);
  ACost.SetMonthsBetweenPayments(1);
  const std::string imported = StringReplace(StringReplace(Trim(v("NOTES")), "\r", " "), "\n", " ");

  // At most 1200 months apart and 1200 payments: a hundred years monthly.
  constexpr int kMostPayments = 1200;
  const int every = std::min(read.Whole(ASection, "REPEAT_EVERY").value_or(0), kMostPayments);
  if (every > 1) {
    ACost.SetMonthsBetweenPayments(every);
    note += "Repeating every " + IntToStr(every) + " month(s)";
  }
  const int until = read.Whole(ASection, "UNTIL_MONTHS").value_or(0);
  // Months divided by the interval and rounded: 60 months with a payment every 3 give 20 payments,
  // and 10 months every 4 give 3. An interval of zero or less would make the division useless, so
  // the single payment stays.
  if (until != 0 && every > 0)
    ACost.SetNumberOfPayments(std::clamp(static_cast<int>(std::lround(static_cast<double>(until) / every)),
                                         -kMostPayments, kMostPayments));

  // The default, replaced below by the end code, then by WHEN_RENT_PAID, then by start option 5. A
  // cost with all three is one for a vacant unit.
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
  if (startOption == "1" || startOption == "2") {
    if (start) ACost.SetCostStartDate(*start);
  } else if (startOption == "5")
    ACost.SetAdvancedCostType(actUnitVacant);

  // A share of the unit's or the property's ERV or rent, as the cost's parent is.
  const double percentOfERV = read.Number(ASection, "PERC_OF_ERV").value_or(0);
  // A positive share replaces the fixed amount as the basis of the formula. The rent share is read
  // after it, so with both filled in the rent share counts.
  if (percentOfERV > 0) {
    ACost.CostFormulaType = cftERVPerc;
    ACost.InputERVPercentage = percentOfERV / 100;
  }
  const double percentOfRent = read.Number(ASection, "PERC_OF_RP").value_or(0);
  if (percentOfRent > 0) {
    ACost.CostFormulaType = cftRentPerc;
    ACost.InputRentPercentage = percentOfRent / 100;
  }
  // The inputs have changed since SetCostAmount, so the formula has to be made again.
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
    // Made once more, because the new signs are in the inputs and not yet in the formula.
    ACost.SetFormulaFromInputDetails();
    note += "Marked as being \"Revenue\" so is negative cost\r";
  }
  // The file's own notes go last, under a heading, and the heading is left out when there are
  // none.
  ACost.SetNotes(Trim(imported).empty() ? note : note + "\rImported Notes:\r" + imported);
}
