// The writer of TTolvarImportDM: a valuation file as a Tolvar Brindex file.

#include <map>
#include <set>

#include "data/exchange/TolvarFormat.h"
#include "data/exchange/TolvarLayout.h"
#include "data/exchange/dmTolvarImport.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

constexpr double kSquareFeetPerSquareMetre = 10.763910417;

// A value written as it is (already quoted, coded or a memo).
struct TRaw {
  std::string Text;
};

// Text as a value can hold it: one line, and no memo marks, which the reader
// would take for the start or end of a memo.
std::string OneLine(const std::string& AText) {
  std::string text = StringReplace(StringReplace(AText, "\r", " "), "\n", " ");
  text = StringReplace(text, "[MEMO]", "(MEMO)", true, true);
  return StringReplace(text, "[ENDMEMO]", "(ENDMEMO)", true, true);
}

// Code and label are quoted apart with a bare "!" between them, so the result has to reach Record
// through ARaw; as an ordinary value it would be quoted a second time. An empty label goes out as
// "[NOTFOUND]".
std::string Coded(const std::string& ACode, const std::string& ALabel) {
  return TolvarQuoted(ACode) + "!" + TolvarQuoted(ALabel.empty() ? "[NOTFOUND]" : OneLine(ALabel));
}

// A memo of the text's lines; quotes doubled, and a line that would open a
// section starts with a blank.
std::string Memo(const std::vector<std::string>& ALines) {
  // The opening mark starts on a line of its own and the closing mark ends with a line break,
  // which is why Record puts no comma after a memo. An empty list gives the two marks with nothing
  // between them.
  std::string text = "\n[MEMO]\n";
  for (std::string line : ALines) {
    line = StringReplace(OneLine(line), "\"", "\"\"");
    // A note line "[TENANT] called" goes out as " [TENANT] called", so it cannot be taken for the
    // start of a record.
    if (!line.empty() && line[0] == '[') line.insert(line.begin(), ' ');
    text += line + "\n";
  }
  return text + "[ENDMEMO]\n";
}

// Splits at CR, LF or the pair CR LF. A bare CR has to count, because ReadCost in the importer
// ends the lines of its cost notes that way. Empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& AText) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      // The LF of a CR LF pair is skipped, or the pair would give an extra empty line.
      if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // A last line without a line break is kept, while a closing line break adds no empty line:
  // "a\n\nb\n" gives "a", "" and "b".
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// The model holds rates as fractions and the file as percentages: 0.0725 is written as 7.25, to
// four decimals. The reader divides by 100 again.
std::string Rate(double AFraction) { return TolvarFixed(AFraction * 100, 4); }

}  // namespace

// Writes one file's text. Text first sets the valuation date, the manager's id and the ids of the
// valuation sets, because the record methods below read those fields without checking them. The
// portfolio manager is held by reference and has to outlive the writer.
class TTolvarImportDM::TWriter {
 public:
  TWriter(TORUPortfolioManager& APM, TTolvarVersion AVersion) : fPMForExport(APM), fTolvarVersion(AVersion) {}

  // Puts the file together in the order header, portfolio, properties. The first portfolio is the
  // one written; without one the text is the header alone.
  std::string Text() {
    TORUPortfolio* portfolio = fPMForExport.GetPortfolio(0);
    fExportValuationDate =
        fPMForExport.GlobalValuationSettings() ? fPMForExport.GlobalValuationSettings()->ValuationDate() : 0;
    // No settings, or a date of zero or less, counts as no valuation date, and the present time
    // stands in for it.
    if (!(fExportValuationDate > 0)) fExportValuationDate = Now();
    // "1000" is the fixed interest id that Estate gives to a freehold. Reserving it first makes ID
    // step past it, so no object can share it.
    fUsed.insert("1000");
    // The negative index keeps this id's key apart from those of objects numbered by their
    // position.
    fManagerID = ID(fPMForExport.ORUID(), -100);
    if (TORUValuationSettingsManager* m = fPMForExport.ValuationSettingsManager())
      fSets = m->TenancyValuationSettingsList();
    // The groups' ids are made before any property is written, since Estate writes a record for
    // each group and GroupID looks up the same ids for the leases.
    if (fSets)
      for (int i = 0; i < fSets->NumberOfTenValSets(); ++i) {
        TORUTenancyValuationSettings* set = fSets->GetTenValSet(i);
        fSetIDs[set] = ID(set->ORUID(), i + 1);
      }

    std::string text = Header();
    // A file of one property has no [PORTFOLIO] record; the reader then takes the valuation date
    // from [PROPERTY].
    if (portfolio && portfolio->NumberOfProperties() > 1) text += Portfolio(*portfolio) + "\n";
    // The index that goes into a property's id is its place among its parent's children, or its
    // place in this loop when it has no parent.
    if (portfolio)
      for (int i = 0; TORUEstate* estate = portfolio->GetEstate(i); ++i)
        text += Estate(*estate, estate->Parent() ? estate->Parent()->IndexOfChild(estate) : i);
    // The text is built with plain LF, memos included, and the line ends are converted once here,
    // so the methods below should not write CR LF themselves.
    return ToCRLF(text);
  }

 private:
  // A unique id for the object and index within this file.
  std::string ID(const std::string& AORUID, int AIndex) {
    // The same object and index give the same id again. Cost relies on this: it asks anew for a
    // unit's id and has to get the one Tenant wrote.
    const auto key = std::make_pair(AORUID, AIndex);
    const auto found = fIDs.find(key);
    if (found != fIDs.end()) return found->second;
    std::string id = ConvertORUToTolvarID(AORUID, AIndex);
    // When the converted id is taken, the numbers after it are tried in turn: with 5000 and 5001
    // in use, a base of 5000 ends as 5002. The converted id therefore has to be text that reads as
    // a whole number.
    long long bump = 0;
    while (fUsed.count(id)) id = IntToStr(StrToInt64(ConvertORUToTolvarID(AORUID, AIndex)) + (++bump));
    fUsed.insert(id);
    fIDs[key] = id;
    return id;
  }

  // One record: "[NAME]" and the values of its description's columns, each
  // named value in its place, the others empty (or AMissing).
  std::string Record(const std::string& AName, const std::string& AHeader,
                     const std::map<std::string, std::string>& AValues,
                     const std::map<std::string, TRaw>& ARaw = {}, const std::string& AMissing = "") {
    std::string text = AName + "\n";
    // The description decides which values are written and in what order. A name in AValues or
    // ARaw that is not among these columns is dropped without notice, so a misspelt key loses its
    // value.
    const std::vector<std::string>& columns = TolvarColumns(fTolvarVersion, AHeader);
    bool afterMemo = false;
    for (size_t i = 0; i < columns.size(); ++i) {
      // Ten values stand on a line: the comma before the values at index 10, 20 and so on is
      // followed by a line break. After a memo the comma is left out, as the memo has already
      // ended its line.
      if (i > 0 && !afterMemo) text += (i % 10 == 0) ? ",\n" : ",";
      afterMemo = false;
      const auto raw = ARaw.find(columns[i]);
      // A raw text wins over an ordinary value of the same name and is written without quoting, so
      // whoever passes it has to have made it fit for the file.
      if (raw != ARaw.end()) {
        text += raw->second.Text;
        afterMemo = raw->second.Text.find("[ENDMEMO]") != std::string::npos;
        continue;
      }
      const auto value = AValues.find(columns[i]);
      text += TolvarQuoted(OneLine(value != AValues.end() ? value->second : AMissing));
    }
    return text + "\n";
  }

  // Writes the lines that stand before the records: the "KEY=value" lines, the column descriptions
  // and the configuration. TITLE, NO_PROPERTIES and NO_TENANTS are the keys that ReadTolvarText
  // and BuildPortfolioManager look up.
  std::string Header() {
    const bool v204 = fTolvarVersion == Tolvar204;
    const int properties = fPMForExport.NumberOfProperties();
    std::string text = "[TVX FILE]\n";
    text += "TITLE=" + OneLine(fPMForExport.ShortName()) + "\n";
    text += "AUTHOR=ORU\n";
    text += "DATECREATED=" + TolvarDate(Now()) + "\n";
    text += std::string("CREATINGVERSION=") + (v204 ? "2.04.006" : "2.03.000") + "\n";
    text += std::string("VERSION=") + (v204 ? "2.04.006" : "2.03.000") + "\n";
    text += std::string("MINTARGETVER=") + (v204 ? "2.04" : "2.03") + "\n";
    // Level 2 stands for exactly one property, the case in which Text writes no [PORTFOLIO]
    // record; zero or several properties give level 1.
    text += std::string("LEVEL=") + (properties == 1 ? "2" : "1") + "\n";
    text += "INCLUDE_LOG=False\n";
    // The reader compares this count and the next with what it has built, and warns the user when
    // they differ.
    text += "NO_PROPERTIES=" + IntToStr(properties) + "\n";
    text += "NO_TENANTS=" + IntToStr(fPMForExport.GetNumberOfTenancies()) + "\n";
    text += "INSTALLATION_ID=1_1" + std::string(20, ' ') + "\n";
    text += "[NOTES]\n[END_HEADER]\n";
    if (v204) text += "\n";
    // Each description is a section name followed by its quoted column names, wrapped ten to a
    // line as Record wraps the values.
    for (const auto& [name, columns] : TolvarDescriptions(fTolvarVersion)) {
      text += name + "\n";
      std::string line;
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) line += (i % 10 == 0) ? ",\n" : ",";
        line += TolvarQuoted(columns[i]);
      }
      text += line + "\n";
    }
    text += "[END_DATASET_DESC]\n";
    for (const std::string& line : TolvarConfiguration(fTolvarVersion)) text += line + "\n";
    return text;
  }

  // PORT_ID is the manager's id, which the properties, valuation sets and loans repeat to point
  // back here.
  std::string Portfolio(TORUPortfolio& APortfolio) {
    return Record("[PORTFOLIO]", "[PORTFOLIO_HEADER]",
                  {{"PORT_ID", fManagerID},
                   {"INSTALLATION_ID", "1_1"},
                   {"CREATOR_ID", "0"},
                   {"PORT_NAME", APortfolio.DisplayName()},
                   {"VALUATION_DATE", TolvarDate(fExportValuationDate)},
                   {"CURRENCY_CODE", APortfolio.Currency}},
                  {{"NOTES", {Memo({})}}});
  }

  // Serves two kinds of record. A group has the interest "0", while the rates of a single interest
  // carry that interest's id, and the reader may later remove such a set when no unit follows it.
  std::string ValSet(const std::string& AID, const std::string& APropertyID, const std::string& AInterestID,
                     const std::string& ALabel, const TORUTenancyValuationSettings* ASet) {
    std::map<std::string, std::string> v{
        {"ID", AID},       {"PORT_ID", fManagerID}, {"PROP_ID", APropertyID}, {"PROPINT_ID", AInterestID},
        {"LABEL", ALabel}, {"METHOD_ID", "1"}};
    // Without a set the rates stay empty. The reader passes over a record whose METH_YLD1 is not
    // above zero, so an empty one makes no group.
    if (ASet) {
      v["METH_YLD1"] = Rate(ASet->HardcoreRate());
      v["METH_YLD2"] = Rate(ASet->DiscountRate());
      v["TOPSLICE"] = Rate(ASet->TopsliceRate());
      v["DCFEXIT"] = Rate(ASet->ExitCapRate());
    }
    return Record("[VALSET]", "[VALSET_HEADER]", v);
  }

  // The id of the group the unit follows, as written in its [VALSET] record; the reader links the
  // two through it. A set that is not in the manager's list gives an empty id.
  std::string GroupID(TORUTenancy& ATenancy) {
    const auto found = fSetIDs.find(ATenancy.TenValSets());
    return found != fSetIDs.end() ? found->second : std::string();
  }

  // The order of the records carries meaning, because the reader attaches each record to the
  // property or unit it met last: the property, its groups, the head lease, the property's own
  // costs and loans, then each unit with its costs.
  std::string Estate(TORUEstate& AEstate, int AIndex) {
    const std::string propertyID = ID(AEstate.ORUID(), AIndex);
    TORUAddress* address = AEstate.BS7666Address();
    TORUHOValuationSettings* hoSets = AEstate.HoldingObjectValSets();
    // A property without a purchase date is written as bought on the valuation date.
    const TDateTime purchaseDate = AEstate.PurchaseDate > 0 ? AEstate.PurchaseDate : fExportValuationDate;
    // MEASURE_TYPE "1" tells the reader that areas are metric, so it has to agree with the
    // conversion in Tenant.
    std::string text = Record("[PROPERTY]", "[PROPERTY_HEADER]",
                              {{"PORT_ID", fManagerID},
                               {"PROP_ID", propertyID},
                               {"INSTALLATION_ID", "1_1"},
                               {"NAME", AEstate.ShortName()},
                               {"ADDRESS_1", address->SecondaryAddressableObject},
                               {"ADDRESS_2", address->PrimaryAddressableObject},
                               {"DISTRICT", address->Locality},
                               {"TOWN", address->Town},
                               {"COUNTY", address->PostalCounty},
                               {"COUNTRY", address->Country},
                               {"POSTCODE", address->PostCode},
                               {"IS_ACTIVE", "True"},
                               {"MEASURE_TYPE", "1"},
                               {"EQUITY_OWNED", "100"},
                               {"VALUATION_DATE", TolvarDate(fExportValuationDate)},
                               {"AGENT_FEE", hoSets ? Rate(hoSets->PurchaseCosts()) : ""},
                               {"ACQUI_COSTS", "0"},
                               {"PURCH_PRICE", TolvarFixed(AEstate.PurchasePrice(), 0)},
                               {"PURCH_DATE", TolvarDate(purchaseDate)},
                               {"SALE_PRICE", TolvarFixed(AEstate.SalePrice, 0)},
                               {"SALE_DATE", TolvarDate(AEstate.SaleDate())}});
    // The groups are written again under each property with the same ids; the reader skips an id
    // it has already taken in.
    if (fSets)
      for (int i = 0; i < fSets->NumberOfTenValSets(); ++i) {
        TORUTenancyValuationSettings* set = fSets->GetTenValSet(i);
        text += ValSet(fSetIDs[set], propertyID, "0", set->DisplayName(), set);
      }

    // The head lease: its interest, its lease and its group.
    TORUTenancy* groundRent = AEstate.GetFirstGroundRent();
    // The index -1 gives the head lease an id of its own. The units' PARENT_ID and valuation
    // records refer to this id, and so does the [LEASE] that follows.
    const std::string headLeaseID = groundRent ? ID(groundRent->ORUID(), -1) : "1000";
    // The reader looks for the word "Leasehold" among the record's values to decide whether to add
    // a ground rent.
    const std::string tenure = groundRent ? "Leasehold" : "Freehold";
    std::string tenureText = Record("[TENURE(0)]", "[PROPINT_HEADER]",
                                    {{"INTER_ID", headLeaseID},
                                     {"PARENT_ID", "-" + propertyID},
                                     {"INSTALLATION_ID", "1_1"},
                                     {"PROP_ID", propertyID},
                                     {"NAME", tenure},
                                     {"IS_ACTIVE", "True"},
                                     {"INT_TYPE", tenure},
                                     {"ALLOW_VALUE_OVERRIDE", "False"},
                                     {"VALUE_OVERRIDE", "0"},
                                     {"ITZA", "0"},
                                     {"TOTAL_AREA", "100"},
                                     {"APPORTION_BY", "1"},
                                     {"GLVAL_AS_RENT_REDUCT", "False"}},
                                    {{"STATUS_ID", {Coded("0", "")}},
                                     {"COVENANT_ID", {Coded("0", "")}},
                                     {"OTHCOV_ID", {Coded("0", "")}},
                                     {"USE_ID", {Coded("0", "")}},
                                     {"NOTES", {Memo({"", "", "", ""})}}});
    // An id can be negative itself: "-" before "-5" gives "--5", which has to become "-5". The
    // other texts in this record are fixed words and ids, so the replacement does not reach into a
    // user's text.
    tenureText = StringReplace(tenureText, "--", "-");
    text += tenureText;
    // A freehold still gets a [LEASE] record, with just its interest id. It shares that id with
    // the tenure, by which the reader knows it as the head lease and not a unit's.
    std::map<std::string, std::string> headLease{{"PROPINT_ID", headLeaseID}};
    if (groundRent) {
      headLease["LEASE_START_DATE"] = TolvarDate(groundRent->LeaseStart());
      headLease["LEASE_END_DATE"] = TolvarDate(groundRent->LeaseEnd());
      headLease["TERM_YRS"] = IntToStr(groundRent->LeaseLengthInYears());
      headLease["REVIEW_CYCLE"] = IntToStr(groundRent->ReviewPatternInYears());
      headLease["GROUP_ID"] = GroupID(*groundRent);
    }
    text += Record("[LEASE]", "[LEASE_HEADER]", headLease);
    // The index -101 keeps the id of these rates apart from the head lease's own, which is made
    // from the same object with -1.
    text += ValSet(groundRent ? ID(groundRent->ORUID(), -101) : "1000", propertyID, headLeaseID, "",
                   groundRent ? groundRent->TenValSets() : nullptr);

    // One count runs through the property's costs and then those of its units. It is the ORDER_ID
    // and also the index in the cost's id.
    int costNumber = 1;
    // Costs that hang directly on the property are passed without a unit and so get the interest
    // "0".
    for (int i = 0; i < AEstate.NumberOfChildren(); ++i)
      if (auto* cost = dynamic_cast<TORUAdvancedCost*>(AEstate.Child(i)))
        text += Cost(*cost, propertyID, nullptr, costNumber++);
    for (int i = 0; i < AEstate.NumberOfChildren(); ++i)
      if (auto* loan = dynamic_cast<TORULoan*>(AEstate.Child(i))) text += Loan(*loan, propertyID, i);
    int tenantNumber = 1;
    for (int i = 0; TORUTenancy* tenancy = AEstate.GetTenancy(i); ++i) {
      // Ground rents are listed among the tenancies but belong to the tenure above, so they are
      // passed over and use up no tenant number.
      if (dynamic_cast<TORUGroundRent*>(tenancy)) continue;
      // The index has to be the unit's place among the property's children, as Cost works out the
      // same place to name the unit.
      text += Tenant(*tenancy, AEstate.IndexOfChild(tenancy), tenantNumber, propertyID, headLeaseID);
      ++tenantNumber;
      // A unit's costs come before the next [TENANT], because the reader compares their INTER_ID
      // with the latest unit alone.
      for (int c = 0; c < tenancy->GetNumberOfCosts(); ++c)
        if (TORUAdvancedCost* cost = tenancy->GetCost(c))
          text += Cost(*cost, propertyID, tenancy, costNumber++);
    }
    return text;
  }

  // Writes a unit as [TENANT], [LEASE], its [AREAS], its own [VALSET] and its [RHIST] steps. The
  // lease has to come right after its tenant and before the steps, since the reader counts the
  // steps on from the lease's start.
  std::string Tenant(TORUTenancy& ATenancy, int AIndex, int ATenantNumber, const std::string& APropertyID,
                     const std::string& AHeadLeaseID) {
    const std::string tenancyID = ID(ATenancy.ORUID(), AIndex);
    const bool vacant = ATenancy.CurrentlyVacant();
    // A vacant unit is named "Vacant" whatever its tenant's name is; the reader knows a vacant
    // unit by a name that begins so.
    std::string text = Record("[TENANT]", "[PROPINT_HEADER]",
                              {{"INTER_ID", tenancyID},
                               {"PARENT_ID", AHeadLeaseID},
                               {"PROP_ID", APropertyID},
                               {"NAME", vacant ? "Vacant" : ATenancy.TenantName},
                               {"IS_ACTIVE", "True"},
                               {"INT_TYPE", "Tenant"},
                               {"MANUAL_ORDER", IntToStr(ATenantNumber)},
                               {"UNIT_DESCRIPTION", ATenancy.UnitAddressName},
                               {"LAST_USER", "A"},
                               {"ALLOW_VALUE_OVERRIDE", "False"},
                               {"ITZA", "0"},
                               {"TOTAL_AREA", "0"},
                               {"GLVAL_AS_RENT_REDUCT", "False"},
                               {"IPD_ACTIVITY_CODE", ATenancy.PiscesActivityCode}},
                              {{"STATUS_ID", {Coded("3", vacant ? "Vacant Unlet" : "Occupied and Let")}},
                               {"COVENANT_ID", {Coded("10121", ATenancy.CovenantStrengthDescription)}},
                               {"OTHCOV_ID", {Coded("0", "")}},
                               {"USE_ID", {Coded("10005", "Other Property")}},
                               {"NOTES", {Memo(LinesOf(ATenancy.Notes()))}}});

    // OUTSTANDING_RR is not filled in, so the reader takes the rent from the [RHIST] steps and not
    // from ASSUMED_RENT.
    std::map<std::string, std::string> lease{
        {"PROPINT_ID", tenancyID},
        {"LEASE_START_DATE", TolvarDate(ATenancy.LeaseStart())},
        {"LEASE_END_DATE", TolvarDate(ATenancy.LeaseEnd())},
        {"TERM_YRS", IntToStr(ATenancy.LeaseLengthInYears())},
        {"REVIEW_CYCLE", IntToStr(ATenancy.ReviewPatternInYears())},
        {"RENTAL_VALUE", TolvarFixed(ATenancy.ERV()->Amount().ToDouble(), 0)},
        {"ASSUMED_RENT", TolvarFixed(ATenancy.CurrentRentPA().ToDouble(), 0)},
        {"UPWARDS_ONLY", ATenancy.UpwardOnlyRentReviews ? "True" : "False"},
        {"GROUP_ID", GroupID(ATenancy)}};
    if (TORUBreakClauseList* breaks = ATenancy.EventList()->BreakClauseList()) {
      // The format has columns for five breaks, numbered from 1, while the list counts from 0. A
      // sixth break and later ones are not written.
      for (int j = 0; j < 5; ++j) {
        TORUBreakClauseEvent* clause = breaks->BreakClause(j);
        if (!clause) break;
        lease["BREAK_" + IntToStr(j + 1)] = TolvarDate(clause->EventDate());
        // The codes are 1 for the landlord, 2 for the tenant and 3 for either; a type that is
        // neither of the last two is written as 1.
        lease["BTYPE_" + IntToStr(j + 1)] = clause->BreakClauseType == bctTenant   ? "2"
                                            : clause->BreakClauseType == bctEither ? "3"
                                                                                   : "1";
      }
      // Numbered from 1, like the columns. The reader takes a number below 1 as no choice and
      // selects the first break.
      lease["BREAKON_NUM"] = IntToStr(breaks->SelectedBreakClauseIndex() + 1);
    }
    text += Record("[LEASE]", "[LEASE_HEADER]", lease);

    TORUAccommodationList* zones = ATenancy.AccomList();
    for (int z = 0; zones && z < zones->NumberOfGFAccommodations(); ++z) {
      TORUZonedAccommodation* zone = zones->GFAccommodation(z);
      // The weighting goes out as a whole percentage, so 0.5 is written as 50 and 0.333 as 33.
      // Area and rate are converted to metric in opposite directions.
      text += Record("[AREAS]", "[AREA_HEADER]",
                     {{"PROP_ID", APropertyID},
                      {"TENT_ID", tenancyID},
                      {"LABEL", zone->AccUnitName()},
                      {"NO_OF_UNITS", "1"},
                      {"AREA", TolvarExact(zone->Area() / kSquareFeetPerSquareMetre)},
                      {"ZONE_ADJUSTED", TolvarFixed(zone->ERVWeighting() * 100, 0)},
                      {"ERV_RATE", TolvarExact(zone->ERVPerSqUnit() * kSquareFeetPerSquareMetre)}});
    }
    // Adding 1000 to the tenant number keeps this id's key apart from the unit's own, which uses
    // its place among the children. The record names the head lease as its interest; the unit's
    // group is named by GROUP_ID in its lease.
    text += ValSet(ID(ATenancy.ORUID(), ATenantNumber + 1000), APropertyID, AHeadLeaseID, "PRIVATE",
                   ATenancy.TenValSets());
    text += RentHistory(ATenancy);
    return text;
  }

  // Relies on the order of the status values: those before esProjected are written. Breaks are
  // left out because they stand in the lease's columns, and a lease end because it serves just as
  // the end of the step before it.
  static bool Written(const TORUEvent& AEvent) {
    return AEvent.Status() < esProjected && !dynamic_cast<const TORULeaseEndEvent*>(&AEvent) &&
           !dynamic_cast<const TORUBreakClauseEvent*>(&AEvent);
  }

  // Turns the unit's events into steps that carry a length and no date, which the reader adds up
  // from the lease's start.
  std::string RentHistory(TORUTenancy& ATenancy) {
    std::string text;
    const std::string header = "[RHIST_HEADER]";
    std::set<const TORUEvent*> seen;  // a chain that loops is walked once
    for (TORUEvent* event = ATenancy.EventList()->GetFirstEvent(); event && seen.insert(event).second;
         event = event->NextEvent()) {
      if (!Written(*event)) continue;
      // The step runs to the next event of the chain that is not a break.
      TORUEvent* next = event->NextEvent();
      while (next && dynamic_cast<TORUBreakClauseEvent*>(next)) next = next->NextEvent();
      // With a lease start, a break after three years and a review after five, the start is one
      // step of five years. An event with nothing after it gets a length of zero.
      const TTolvarTerm term =
          next ? TolvarTermBetween(event->EventDate(), next->EventDate()) : TTolvarTerm{};
      // "Rent Free" is written for a lease start whose rent begins later; the reader then puts the
      // start of rent at the end of that step. Events of other kinds keep "0".
      std::string kind = "0";
      if (dynamic_cast<TORULeaseStartEvent*>(event))
        kind = ATenancy.ImmediateRentStart ? "Review" : "Rent Free";
      else if (dynamic_cast<TORURentReviewEvent*>(event) || dynamic_cast<TORURentStartEvent*>(event))
        kind = "Review";
      else if (dynamic_cast<TORUFixedUpliftEvent*>(event))
        kind = "Fixed";
      const bool frozen = event->Status() == esHistorical || event->Status() == esCurrentCompleted;
      // Columns without a value here are filled with "0", where other records leave them empty.
      text += Record("[RHIST]", header,
                     {{"YEARS", IntToStr(term.Years)},
                      {"MONTHS", IntToStr(term.Months)},
                      {"DAYS", "0"},
                      {"RENT", TolvarFixed(event->NewRent().ToDouble(), 0)},
                      {"EVENT", kind},
                      {"FROZEN", frozen ? "True" : "False"},
                      {"MINUPLIFT", "0"}},
                     {}, "0");
    }
    return text;
  }

  // The loan's lender, amount, type, date and rate; the repayment dates have no column.
  std::string Loan(TORULoan& ALoan, const std::string& APropertyID, int AIndex) {
    // Loan types other than interest-only are written as "1". The rate becomes a percentage, 0.055
    // to 5.5.
    return Record("[LOANS]", "[LOANS_HEADER]",
                  {{"PORT_ID", fManagerID},
                   {"PROP_ID", APropertyID},
                   {"LOAN_ID", ID(ALoan.ORUID(), AIndex)},
                   {"DESCRIPTION", ALoan.NameOfLender},
                   {"LOAN_TYPE", ALoan.LoanType() == ltInterestOnly ? "2" : "1"},
                   {"SPECIFIC_AMOUNT", TolvarExact(ALoan.Principal())},
                   {"LOAN_DATE", TolvarDate(ALoan.LoanRecievedDate())},
                   {"INT1_DEB", TolvarExact(ALoan.AnnualInterestRate() * 100)}});
  }

  // Writes a cost of the property when ATenancy is null, and otherwise one of that unit. ANumber
  // has to differ between costs of one property, as it sets their order.
  std::string Cost(TORUAdvancedCost& ACost, const std::string& APropertyID, TORUTenancy* ATenancy,
                   int ANumber) {
    const std::string interest =
        ATenancy ? ID(ATenancy->ORUID(), ATenancy->Parent()->IndexOfChild(ATenancy)) : "0";
    const Currency amount = ACost.CostPerPeriod();
    return Record("[COSTS]", "[COSTS_HEADER]",
                  {{"PROP_ID", APropertyID},
                   {"INTER_ID", interest},
                   {"COST_ID", ID(ACost.ORUID(), ANumber)},
                   {"ORDER_ID", IntToStr(ANumber)},
                   {"LABEL", ACost.Description()},
                   {"TENANT_LEVEL", "F"},
                   {"APPLY_DCF", "True"},
                   {"APPLY_TV", "True"},
                   {"COST_TYPE", "0"},
                   {"REVENUE", amount.ToDouble() < 0 ? "T" : "F"},
                   {"COST_START_OPTION", "1"},
                   {"COST_START_DATE", TolvarDate(ACost.CostStartDate())},
                   {"REPEAT_EVERY", IntToStr(ACost.MonthsBetweenPayments())},
                   {"UNTIL_MONTHS", IntToStr(ACost.NumberOfPayments())},
                   {"DCF_DISC_RATE", TolvarFixed(ACost.CostRate, 4)},
                   {"TV_DISC_RATE", TolvarFixed(ACost.CostRate, 4)},
                   {"FIXED_AMOUNT", TolvarFixed(amount.ToDouble(), 2)},
                   {"APPLY_VAT", "F"},
                   {"FINANCE_ONLY", "F"},
                   {"USE_BREAK_PENALTY", "F"}},
                  {{"NOTES", {Memo(LinesOf(ACost.Notes()))}}});
  }

  TORUPortfolioManager& fPMForExport;
  TTolvarVersion fTolvarVersion;
  TDateTime fExportValuationDate = 0;
  std::string fManagerID;
  // Stays null when the manager has no valuation settings manager; no group is written then.
  TORUTenancyValuationSettingsList* fSets = nullptr;
  std::map<const TORUTenancyValuationSettings*, std::string> fSetIDs;  // each set's FTolvarID
  // Ids already given, by object and index, so that later records can refer to earlier ones.
  std::map<std::pair<std::string, int>, std::string> fIDs;
  // Ids in use in this file, the reserved "1000" among them.
  std::set<std::string> fUsed;
};

std::string TTolvarImportDM::ConvertORUToTolvarID(const std::string& AORUID, int AIndex) {
  // The leading "::" calls the free function; without it the method would call itself.
  return ::ConvertORUToTolvarID(AORUID, AIndex);
}

std::string TTolvarImportDM::TolvarFileText(TORUPortfolioManager& PM, TTolvarVersion Version) {
  // A new writer for each call, so ids used in one file do not shift those of the next.
  TWriter writer(PM, Version);
  return writer.Text();
}

// Confirm does not ask before writing; it turns on the messages after a save. An empty FileName
// asks for a name, and without a handler or an answer nothing is written.
void TTolvarImportDM::SaveAsTolvarFile(TORUPortfolioManager& PM, const std::string& FileName, bool Confirm,
                                       TTolvarVersion Version) {
  (void)Version;  // always written in 2.04
  std::string name = FileName;
  if (name.empty()) {
    name = OnAskSaveFileName ? OnAskSaveFileName() : std::string();
    if (name.empty()) return;
  }
  TTolvarImportDM module;
  const std::string text = module.TolvarFileText(PM, Tolvar204);
  // Windows-1252 is what ReadTolvarText assumes for a file without a byte-order mark, so the two
  // have to change together.
  WriteTextFile(name, text, TTextEncoding::Windows1252);
  if (Confirm) {
    UserInteraction().FlashMessage("Saved to TVX OK", 1);
    UserInteraction().MessageDlg("The file was saved to " + name + ".\n" + NotCarriedText(PM),
                                 TMsgDlgType::mtInformation, mbOKOnly);
  }
}

// Lists what is lost in an exchange, for the message after a save and the one after an import. The
// list always has an entry, since the last part is added without a condition.
std::vector<std::string> TTolvarImportDM::NotCarried(TORUPortfolioManager& PM) {
  std::vector<std::string> parts;
  int portfolios = 0;
  while (PM.GetPortfolio(portfolios)) ++portfolios;
  if (portfolios > 1) parts.push_back("the portfolios after the first (" + IntToStr(portfolios - 1) + ")");
  bool loans = false;
  for (int e = 0; TORUEstate* estate = PM.GetEstate(e); ++e)
    loans = loans || estate->GetNumberOfOwnLoans() > 0;
  if (loans) parts.push_back("the loans' first payment dates and repayment intervals");
  if (PM.GetNumberOfTenancies() > 0) parts.push_back("the units' rent payment terms");
  parts.push_back("growth, scenarios and the valuation's cash-flow settings");
  return parts;
}

std::string TTolvarImportDM::NotCarriedText(TORUPortfolioManager& PM) {
  std::string text = "Not carried by the Tolvar format: ";
  const std::vector<std::string> parts = NotCarried(PM);
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  return text + ".";
}
