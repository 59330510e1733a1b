/*
 * Carries lettings between an estate's object tree and a flat in-memory schedule with one row per
 * tenancy. SetEstate rebuilds the valuation group list and fills the schedule; while rows are
 * edited, field and post handlers keep derived figures in step; CDSToEstate writes the rows back,
 * matching them by PKField. A second path, CDSToEstateMultiple, builds a new portfolio from
 * imported rows, applies their rates and saves either one file or one per estate. FBuilding is the
 * shared switch that silences the field handlers while code fills a row.
 */
#include "data/schedule/dmCDStoObjects.h"

#include <cmath>
#include <filesystem>
#include <set>

#include "common/ORULib.h"
#include "data/DataSetScopes.h"
#include "data/schedule/DataSetTotals.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

const char* const kMoney = FigureFormat::Money;
const char* const kDate = "dd-mmm-yyyy";

// One row of kColumns, from which CreateTenancyData makes one field. An empty Label leaves the
// field's own label alone. Kind and Visible default to a stored, visible field, so a row gives
// them only where it differs.
struct TColumn {
  const char* Name;
  TFieldType Type;
  int Size;
  const char* Label;
  const char* Format;
  TFieldKind Kind = TFieldKind::fkData;
  bool Visible = true;
};

using T = TFieldType;
using K = TFieldKind;

// The schedule's fields, in order.
const TColumn kColumns[] = {
    {"PKField", T::ftString, 20, "", "", K::fkData, false},
    {"UnitName", T::ftString, 75, "Unit", ""},
    {"Tenant", T::ftString, 50, "", ""},
    {"Rent", T::ftCurrency, 0, "", kMoney},
    {"Area", T::ftFloat, 0, "", "###.##"},
    {"ERV", T::ftCurrency, 0, "", kMoney},
    {"ERVpsf", T::ftCurrency, 0, "ERV psf", FigureFormat::MoneyPerArea},
    {"NextReview", T::ftDate, 0, "Next Review", kDate},
    {"LeaseStart", T::ftDate, 0, "Lease Start", kDate},
    {"LeaseLength", T::ftInteger, 0, "Length", ""},
    {"Notes", T::ftMemo, 0, "", ""},
    {"BreakClause", T::ftDate, 0, "Break Clause", kDate},
    {"Uplift1", T::ftDate, 0, "Uplift 1", kDate},
    {"Uplift2", T::ftDate, 0, "Uplift 2", ""},
    {"Uplift3", T::ftDate, 0, "Uplift 3", ""},
    {"UpliftAmount1", T::ftCurrency, 0, "Uplift Amount 1", kMoney},
    {"UpliftAmount2", T::ftCurrency, 0, "Uplift Amount 2", kMoney},
    {"UpliftAmount3", T::ftCurrency, 0, "Uplift Amount 3", kMoney},
    {"UpwardsOnlyReviews", T::ftBoolean, 0, "", ""},
    {"LeaseEnd", T::ftDate, 0, "Lease End", kDate},
    {"ReviewPatternYears", T::ftFloat, 0, "Review Pattern", "# yearly"},
    {"IsVacant", T::ftBoolean, 0, "", ""},
    {"Index", T::ftInteger, 0, "Pos", ""},
    {"CovenantWeight", T::ftInteger, 0, "Covenant Weight", ""},
    {"CovenantDescription", T::ftString, 50, "Covenant Description", ""},
    {"TenValSetsID", T::ftString, 50, "", "", K::fkData, false},
    {"EstateID", T::ftString, 15, "", "", K::fkData, false},
    {"PropertyName", T::ftString, 50, "", ""},
    {"LastValuation", T::ftFloat, 0, "", "###,###,###;(###,###,###);0"},
    {"UseTypeIndex", T::ftInteger, 0, "", ""},
    {"RegionIndex", T::ftInteger, 0, "", ""},
    {"RentPSF", T::ftCurrency, 0, "Rent PSF", "", K::fkInternalCalc},
    {"UnexpiredTerm", T::ftString, 20, "Unexpired", "", K::fkInternalCalc},
    {"TimeToNextBreak", T::ftString, 20, "Time To Next Break", ""},
    {"LockedAdvancedView", T::ftBoolean, 0, "", ""},
    {"LockedAccommodation", T::ftBoolean, 0, "", ""},
    {"TermRate", T::ftFloat, 0, "Term Rate", ""},
    {"ReversionRate", T::ftFloat, 0, "Reversion Rate", ""},
    {"CapRate", T::ftFloat, 0, "Cap Rate", ""},
    {"PurchaseCosts", T::ftFloat, 0, "Purchase Costs", ""},
    {"SaleCosts", T::ftFloat, 0, "Sale Costs", ""},
    {"ValuationGroup", T::ftString, 50, "Valuation Group", "", K::fkLookup},
    {"ValuationGroupName", T::ftString, 50, "Valuation Group Name", ""},
    {"ValuationDate", T::ftDate, 0, "Valuation Date", ""},
    {"PreviousValuation1Net", T::ftFloat, 0, "Prev Valuation 1 Net", ""},
    {"PreviousValuation2Net", T::ftFloat, 0, "Prev Valuation 2 Net", ""},
    {"PreviousValuation3Net", T::ftFloat, 0, "Prev Valuation 3 Net", ""},
    {"PreviousValuation4Net", T::ftFloat, 0, "Prev Valuation 4 Net", ""},
    {"PreviousValuation5Net", T::ftFloat, 0, "Prev Valuation 5 Net", ""},
    {"PreviousValuation1Date", T::ftDateTime, 0, "Prev Valuation 1 Date", kDate},
    {"PreviousValuation2Date", T::ftDateTime, 0, "Prev Valuation 2 Date", kDate},
    {"PreviousValuation3Date", T::ftDateTime, 0, "Prev Valuation 3 Date", kDate},
    {"PreviousValuation4Date", T::ftDateTime, 0, "Prev Valuation 4 Date", kDate},
    {"PreviousValuation5Date", T::ftDateTime, 0, "Prev Valuation 5 Date", kDate},
    {"SurveyorName", T::ftString, 50, "Surveyor Name", ""},
    {"Uplift4", T::ftDate, 0, "Uplift 4", ""},
    {"Uplift5", T::ftDate, 0, "Uplift 5", kDate},
    {"Uplift6", T::ftDate, 0, "Uplift 6", kDate},
    {"Uplift7", T::ftDate, 0, "Uplift 7", kDate},
    {"Uplift8", T::ftDate, 0, "Uplift 8", kDate},
    {"UpliftAmount4", T::ftFloat, 0, "Uplift Amount 4", kMoney},
    {"UpliftAmount5", T::ftFloat, 0, "Uplift Amount 5", kMoney},
    {"UpliftAmount6", T::ftFloat, 0, "Uplift Amount 6", kMoney},
    {"UpliftAmount7", T::ftFloat, 0, "Uplift Amount 7", kMoney},
    {"UpliftAmount8", T::ftFloat, 0, "Uplift Amount 8", ""},
    {"PreviousValuation5Gross", T::ftFloat, 0, "Prev Valuation 5 Gross", ""},
    {"PreviousValuation4Gross", T::ftFloat, 0, "Prev Valuation 4 Gross", ""},
    {"PreviousValuation3Gross", T::ftFloat, 0, "Prev Valuation 3 Gross", ""},
    {"PreviousValuation2Gross", T::ftFloat, 0, "Prev Valuation 2 Gross", ""},
    {"PreviousValuation1Gross", T::ftFloat, 0, "Prev Valuation 1 Gross", ""},
    {"EarliestOfBreakAndExpiry", T::ftDateTime, 0, "Earliest Of Break And Expiry", ""},
    {"NumberOfUnits", T::ftString, 20, "Number Of Units", ""},
    {"Usage", T::ftString, 50, "", ""},
    {"UnitRef", T::ftString, 50, "", ""},
};

// A date cell of an imported row counts when set and not 1 January 1901.
bool DateGiven(const TField& AField) {
  // An empty cell reads as 0, and 1 January 1901 is treated as the same blank, so both give false;
  // 2 January 1901 already counts as a date.
  const double d = AField.AsFloat();
  return d != 0 && d != EncodeDate(1901, 1, 1);
}

int IndexOfName(const std::vector<std::string>& AList, const std::string& AName) {
  // Case is ignored and the first match wins, so "retail" finds "Retail". An absent name gives -1,
  // which EstatetoCDS stores in the row as it is.
  for (size_t i = 0; i < AList.size(); ++i)
    if (SameText(AList[i], AName)) return static_cast<int>(i);
  return -1;
}

TDateTime ValuationDateOf(TORUCashFlowObject* AObject) {
  // Without an object or its global settings the result is 0; a test such as "break date >
  // valuation date" then accepts any date after day 0.
  TORUGlobalValuationSettings* global = AObject ? AObject->GlobalValuationSettings() : nullptr;
  return global ? global->ValuationDate() : 0;
}

}  // namespace

// ---------------------------------------------------------------- creation

TCDStoObjectsDM::TCDStoObjectsDM() : DefaultLeaseEnd(EncodeDate(2200, 12, 31)) {
  cdTenancyData.Name = "cdTenancyData";
  // The order matters: the schedule's lookup field points at cdValGroups, which the first call
  // sets up, and the row rules attach to schedule fields by name, so those fields must exist by
  // then.
  CreateSmallDataSets();
  CreateTenancyData();
  WireRowRules();
}

TCDStoObjectsDM::~TCDStoObjectsDM() = default;

void TCDStoObjectsDM::CreateSmallDataSets() {
  cdEstates.AddField(T::ftString, "EstateID", 15);
  cdEstates.AddField(T::ftString, "ShortName", 100);
  cdEstates.AddField(T::ftString, "Address1", 50);
  cdEstates.AddField(T::ftString, "Address2", 50);
  cdEstates.AddField(T::ftString, "Region", 50);
  cdEstates.AddField(T::ftString, "PrimaryUse", 50);
  // Moving to another estate narrows the schedule to that estate's tenancies. The filter is left
  // alone during a portfolio export, while EstatetoCDS is appending an estate row whose EstateID
  // is still blank, and when there is no estate to read.
  cdEstates.AfterScroll = [this](TDataSet& d) {
    if (!PortfolioExport && !FAddingEstate && !d.IsEmpty())
      SetFilterForTenancies(d.FieldByName("EstateID").AsString());
  };
  // The scroll caused by appending an estate is ignored, so the post of the new row has to apply
  // the filter instead.
  cdEstates.AfterPost = cdEstates.AfterScroll;

  auto indexField = [](TDataSet& ADataSet, const char* AName) {
    TField& f = ADataSet.AddField(T::ftInteger, AName);
    f.SetDisplayLabel("Index");
    f.SetDisplayWidth(6);
  };
  indexField(cdRegionList, "RegionIndex");
  cdRegionList.AddField(T::ftString, "Region", 50).SetDisplayWidth(35);
  indexField(cdUseList, "UseIndex");
  TField& use = cdUseList.AddField(T::ftString, "PrimaryUse", 50);
  use.SetDisplayLabel("Use");
  use.SetDisplayWidth(35);
  cdRegionAndUseList.AddField(T::ftInteger, "RegionIndex");
  cdRegionAndUseList.AddField(T::ftString, "Region", 50);
  cdRegionAndUseList.AddField(T::ftInteger, "UseIndex");
  cdRegionAndUseList.AddField(T::ftString, "PrimaryUse", 50);
  cdValGroups.AddField(T::ftString, "ValGroupID", 30);
  cdValGroups.AddField(T::ftString, "ValGroupName", 100);
  // cdEstates is left closed here on purpose: EstatetoCDS takes a closed cdEstates as the sign
  // that the schedule has not been set up yet, and creates both then.
  for (TClientDataSet* ds : {&cdRegionList, &cdUseList, &cdRegionAndUseList, &cdValGroups})
    ds->CreateDataSet();
}

void TCDStoObjectsDM::CreateTenancyData() {
  for (const TColumn& c : kColumns) {
    TField& f = cdTenancyData.AddField(c.Type, c.Name, c.Size, c.Kind);
    if (*c.Label) f.SetDisplayLabel(c.Label);
    f.SetDisplayFormat(c.Format);
    f.SetVisible(c.Visible);
    // The group name is not stored in the row: the row's TenValSetsID is looked up as ValGroupID
    // in cdValGroups and the matching ValGroupName is shown. The list must therefore be filled for
    // the estate in hand, which SetEstate does before it adds rows.
    if (c.Kind == K::fkLookup) {
      f.SetLookupDataSet(&cdValGroups);
      f.SetKeyFields("TenValSetsID");
      f.SetLookupKeyFields("ValGroupID");
      f.SetLookupResultField("ValGroupName");
    }
  }
  if (auto* psf = dynamic_cast<TFloatField*>(cdTenancyData.FindField("ERVpsf"))) psf->SetCurrency(false);
  // The three totals are kept by the dataset itself; GetTotalRent, GetTotalArea and GetTotalERV
  // read them back by these names, so a renamed aggregate must be renamed there too.
  AddSumAggregate(cdTenancyData, "TotalRent", "Sum(Rent)");
  AddSumAggregate(cdTenancyData, "TotalArea", "Sum(Area)");
  AddSumAggregate(cdTenancyData, "TotalERV", "Sum(ERV)");
  cdTenancyData.SetAggregatesActive(true);
  cdTenancyData.CreateDataSet();
}

void TCDStoObjectsDM::RecreateTenancyData() {
  // Empties the schedule and puts it back in "Index" order. The active index is let go before its
  // definition is cleared, and an old estate's filter is switched off so that it cannot hide the
  // rows added next.
  cdTenancyData.SetIndexName("");
  cdTenancyData.Close();
  cdTenancyData.IndexDefs().Clear();
  cdTenancyData.SetFiltered(false);
  cdTenancyData.CreateDataSet();
  cdTenancyData.AddIndex("Index", "Index");
  cdTenancyData.SetIndexName("Index");
}

// A lookup of the valuation group turned into a field holding the name (for
// copies of the schedule that leave the module).
void TCDStoObjectsDM::ValuationGroupAsData() {
  // The dataset has to be closed while its fields change. Clearing the field definitions makes
  // CreateDataSet take them from the fields as they now stand, with ValuationGroup as stored text.
  // EstatetoCDS checks the field's kind and writes the group's description into it only in this
  // form.
  cdTenancyData.Close();
  cdTenancyData.RemoveField(cdTenancyData.FieldByName("ValuationGroup"));
  TField& f = cdTenancyData.AddField(T::ftString, "ValuationGroup", 50);
  f.SetDisplayLabel("Valuation Group");
  cdTenancyData.FieldDefs().Clear();
  cdTenancyData.CreateDataSet();
}

// ---------------------------------------------------------------- row rules

std::string TCDStoObjectsDM::YearsAndMonths(int AMonths) {
  // The sign is dropped, so the text gives a distance and not a direction: 30 gives "2y 6m", and
  // -5 gives "0y 5m".
  const int m = std::abs(AMonths);
  return IntToStr(m / 12) + "y " + IntToStr(m % 12) + "m";
}

void TCDStoObjectsDM::WireRowRules() {
  TDataSet& ds = cdTenancyData;
  // A row added by hand gets a fresh key, which matches no tenancy, so CDSToEstate creates one for
  // it. Its position follows the last: with 7 rows present it becomes 8. The EstateID keeps the
  // row inside the estate filter.
  ds.OnNewRecord = [this](TDataSet& d) {
    d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    d.FieldByName("Index").SetAsInteger(d.RecordCount() + 1);
    if (FEstate) d.FieldByName("EstateID").SetAsString(FEstate->ORUID());
  };
  ds.BeforePost = [](TDataSet& d) {
    // An empty covenant description is replaced together with its weight, so "Not Set" goes with
    // weight 0 whatever weight was there before.
    if (d.FieldByName("CovenantDescription").AsString().empty()) {
      d.FieldByName("CovenantDescription").SetAsString("Not Set");
      d.FieldByName("CovenantWeight").SetAsInteger(0);
    }
    const double breakDate = d.FieldByName("BreakClause").AsFloat();
    // A let row takes its break date when it has one and its lease end otherwise; a vacant row's
    // value is not touched.
    if (!d.FieldByName("IsVacant").AsBoolean()) {
      TField& earliest = d.FieldByName("EarliestOfBreakAndExpiry");
      earliest.SetValue(d.FieldByName("LeaseEnd").Value());
      if (breakDate != 0) earliest.SetAsFloat(breakDate);
    }
    const TDateTime now = Now();
    if (breakDate > now)
      d.FieldByName("TimeToNextBreak").SetAsString(YearsAndMonths(MonthsBetween(now, breakDate)));
  };
  ds.OnCalcFields = [](TDataSet& d) {
    // RentPSF and UnexpiredTerm are internally calculated fields, whose values are stored with the
    // row, so they are worked out only in that pass and other calculation passes are ignored.
    if (d.State() != TDataSetState::dsInternalCalc) return;
    const double area = d.FieldByName("Area").AsFloat();
    // A rent of 50,000 on an area of 2,000 gives 25. An area of zero or less is skipped, which
    // avoids dividing by zero.
    if (area > 0) d.FieldByName("RentPSF").SetAsFloat(d.FieldByName("Rent").AsFloat() / area);
    const TDateTime start = d.FieldByName("LeaseStart").AsFloat(), end = d.FieldByName("LeaseEnd").AsFloat();
    if (!d.FieldByName("IsVacant").AsBoolean() && start < end)
      d.FieldByName("UnexpiredTerm").SetAsString(YearsAndMonths(MonthsBetween(Date(), end)));
  };
  // Only these six fields drive others. ERV is not among them, so typing an ERV leaves ERVpsf as
  // it is until Area or ERVpsf changes.
  for (const char* name : {"Rent", "Area", "ERVpsf", "IsVacant", "LeaseEnd", "LeaseLength"})
    ds.FieldByName(name).OnChange = [this](TField& f) { FieldChanged(f); };
}

void TCDStoObjectsDM::FieldChanged(TField& AField) {
  // Set while EstatetoCDS or CopyCurrentUnit fills a row, and while this method itself writes.
  // Without it, the Rent branch below would post a row that is only half filled.
  if (FBuilding) return;
  TDataSet& d = cdTenancyData;
  const std::string& name = AField.FieldName();
  if (name == "Rent") {
    // Outside an import a changed rent posts the row at once; an import leaves the row open so
    // that its remaining cells can still be written.
    if (!FImportMode) d.Post();
    return;
  }
  if (d.State() != TDataSetState::dsEdit && d.State() != TDataSetState::dsInsert) return;
  // The handlers below change other fields of the row; those changes run no
  // handler of their own, so a derived figure never feeds back into its source.
  bool post = false;
  {
    FlagScope building(FBuilding, true);
    if (name == "Area" || name == "ERVpsf") {
      const double area = d.FieldByName("Area").AsFloat();
      if (area != 0) {
        const double erv = d.FieldByName("ERV").AsFloat(), psf = d.FieldByName("ERVpsf").AsFloat();
        // With an ERV of 50,000, an area of 1,000 and no rate, the rate is worked back as 50. In
        // the other cases the rate leads: 12.5 on an area of 2,000 gives an ERV of 25,000. An area
        // of 0 changes neither figure.
        if (erv != 0 && psf == 0 && area > 0) {
          d.FieldByName("ERVpsf").SetAsFloat(erv / area);
          post = !FImportMode;
        } else {
          d.FieldByName("ERV").SetAsFloat(psf * area);
        }
      }
    } else if (name == "IsVacant") {
      // Marking a row vacant overwrites the tenant and the rent. Clearing the mark only empties
      // the tenant name; the former rent does not come back and has to be entered again.
      if (AField.AsBoolean()) {
        d.FieldByName("Tenant").SetAsString("VACANT");
        d.FieldByName("Rent").SetAsFloat(0);
      } else {
        d.FieldByName("Tenant").SetAsString("");
      }
    } else if (name == "LeaseEnd") {
      const double days = AField.AsFloat() - d.FieldByName("LeaseStart").AsFloat();
      // Rounded to the nearest whole year, with 365.25 days allowing for leap years: 3,652 days is
      // 9.999 and becomes 10, while 3,800 days is 10.4 and also becomes 10.
      d.FieldByName("LeaseLength").SetAsInteger(static_cast<int>(std::nearbyint(days / 365.25)));
    } else if (name == "LeaseLength") {
      const TDateTime end = IncYear(d.FieldByName("LeaseStart").AsFloat(), AField.AsInteger());
      // The end is only pulled back, and only when it lies more than 365 days past the new term.
      // For a start of 1 January 2020 and a length of 5 the term ends on 1 January 2025: an end in
      // December 2029 moves to that day, while one in June 2025 stays.
      if (d.FieldByName("LeaseEnd").AsFloat() > end + 365) d.FieldByName("LeaseEnd").SetAsFloat(end);
    }
  }
  // Posted only after the block above has ended, so the row is complete and FBuilding has its
  // former value again.
  if (post) d.Post();
}

// ---------------------------------------------------------------- estate to schedule

void TCDStoObjectsDM::SetEstate(TORUEstate* AEstate) {
  FEstate = AEstate;
  // The group list comes first because the schedule's ValuationGroup lookup reads from it.
  BuildValGroupsList();
  EstatetoCDS(false);
}

void TCDStoObjectsDM::SetImportMode(bool AValue) {
  FImportMode = AValue;
  // The two group columns stand in for each other: the looked-up one is shown for an estate's
  // rows, the plain text one for imported rows. Turning the mode on also empties the groups and
  // the schedule; turning it off clears nothing.
  if (TField* f = cdTenancyData.FindField("ValuationGroup")) f->SetVisible(!AValue);
  cdTenancyData.FieldByName("ValuationGroupName").SetVisible(AValue);
  if (AValue) {
    cdValGroups.Close();
    cdValGroups.CreateDataSet();
    RecreateTenancyData();
  }
}

void TCDStoObjectsDM::BuildValGroupsList() {
  // The old list is emptied before anything is checked, so an estate without settings, or no
  // estate at all, leaves an empty list and not the groups of the previous estate.
  cdValGroups.Close();
  cdValGroups.CreateDataSet();
  TORUValuationSettingsManager* settings = FEstate ? FEstate->ValuationSettingsManager() : nullptr;
  TORUTenancyValuationSettingsList* sets = settings ? settings->TenancyValuationSettingsList() : nullptr;
  if (!sets) return;
  for (int i = 0; i < sets->NumberOfTenValSets(); ++i) {
    const TORUTenancyValuationSettings* set = sets->GetTenValSet(i);
    cdValGroups.AppendRecord({set->ORUID(), set->Description()});
  }
}

void TCDStoObjectsDM::InitialiseRegionAndUseDataSets() {
  for (TClientDataSet* ds : {&cdRegionList, &cdUseList, &cdRegionAndUseList}) {
    ds->Close();
    ds->CreateDataSet();
  }
  // The number stored beside each name is its position in Regions or Uses, counted from 0.
  // EstatetoCDS writes the same positions into RegionIndex and UseTypeIndex, so the vectors must
  // not be reordered between the two.
  for (size_t i = 0; i < Regions.size(); ++i) cdRegionList.AppendRecord({static_cast<int>(i), Regions[i]});
  for (size_t i = 0; i < Uses.size(); ++i) cdUseList.AppendRecord({static_cast<int>(i), Uses[i]});
  // The combined list sets two unrelated lists side by side. With 3 regions and 5 uses it has 5
  // rows, and the region cells of the last two stay empty.
  const size_t rows = std::max(Regions.size(), Uses.size());
  for (size_t i = 0; i < rows; ++i) {
    cdRegionAndUseList.Append();
    if (i < Regions.size()) {
      cdRegionAndUseList.FieldByName("RegionIndex").SetAsInteger(static_cast<int>(i));
      cdRegionAndUseList.FieldByName("Region").SetAsString(Regions[i]);
    }
    if (i < Uses.size()) {
      cdRegionAndUseList.FieldByName("UseIndex").SetAsInteger(static_cast<int>(i));
      cdRegionAndUseList.FieldByName("PrimaryUse").SetAsString(Uses[i]);
    }
    cdRegionAndUseList.Post();
  }
}

void TCDStoObjectsDM::EstatetoCDS(bool AIncludeNextReview) {
  FAdvancedDataMayBeLostWarning = false;
  // The first call always sets up the datasets because cdEstates is still closed. Later calls
  // start afresh only when ClearOnNewObject is set; otherwise the new estate's rows join those
  // already there, which is how several estates share one schedule.
  if (ClearOnNewObject || !cdEstates.Active()) {
    RecreateTenancyData();
    cdEstates.Close();
    cdEstates.CreateDataSet();
  }
  if (!FEstate) return;
  TORUEstate& estate = *FEstate;
  TORUScenario* scenario = estate.ValuationType() == vtDCF    ? estate.LastDCFScenario()
                           : estate.ValuationType() == vtTrad ? estate.LastTradScenario()
                                                              : nullptr;
  FAddingEstate = true;  // the new row's scroll filters nothing; its post does
  cdEstates.Append();
  FAddingEstate = false;
  cdEstates.FieldByName("ShortName").SetAsString(estate.EstateName);
  if (TORUAddress* address = estate.BS7666Address()) {
    cdEstates.FieldByName("Address1").SetAsString(address->SecondaryAddressableObject);
    cdEstates.FieldByName("Address2").SetAsString(address->PrimaryAddressableObject);
  }
  cdEstates.FieldByName("PrimaryUse").SetAsString(estate.PrimaryUse);
  cdEstates.FieldByName("Region").SetAsString(estate.Region);
  cdEstates.FieldByName("EstateID").SetAsString(estate.ORUID());
  // Unless PortfolioExport is set, this post filters the schedule to the estate by reading
  // EstateID from the row, so the id has to be filled in beforehand.
  cdEstates.Post();

  const TDateTime valuationDate = ValuationDateOf(&estate);
  // With the flag on, the assignments below run no field handlers, and ERV, ERVpsf, the lease
  // length and the lease end arrive exactly as the tenancy holds them.
  FlagScope building(FBuilding, true);
  ControlsSuspended suspended(cdTenancyData);
  {
    for (int i = 0; i < estate.GetNumberOfTenancies(); ++i) {
      TORUTenancy& t = *estate.GetTenancy(i);
      TDataSet& d = cdTenancyData;
      const TORUAccommodationList& accom = *t.AccomList();
      const double area = t.AccommodationTotalArea();
      d.Append();
      d.FieldByName("EstateID").SetAsString(estate.ORUID());
      // Replaces the random key given by OnNewRecord. CDSToEstate finds the tenancy again by this
      // id; a row without it would be taken for a new tenancy and the old one destroyed.
      d.FieldByName("PKField").SetAsString(t.ORUID());
      d.FieldByName("Tenant").SetAsString(t.TenantName);
      d.FieldByName("UnitName").SetAsString(t.UnitAddressName);
      d.FieldByName("Rent").SetAsCurrency(t.CurrentRentPA());
      d.FieldByName("ERV").SetAsCurrency(t.ERV()->AmountUnweighted());
      d.FieldByName("Area").SetAsFloat(area);
      d.FieldByName("ReviewPatternYears").SetAsFloat(t.ReviewPatternInYears());
      if (AIncludeNextReview) d.FieldByName("NextReview").SetAsFloat(t.NextReview());
      d.FieldByName("LeaseStart").SetAsFloat(t.LeaseStart());
      d.FieldByName("LeaseLength").SetAsInteger(t.LeaseLengthInYears());
      d.FieldByName("LeaseEnd").SetAsFloat(t.LeaseEnd());
      if (area > 0)
        d.FieldByName("ERVpsf").SetAsFloat(RoundToDecimals(t.ERV()->Amount().ToDouble() / area, 4));
      d.FieldByName("IsVacant").SetAsBoolean(t.CurrentlyVacant());
      if (t.CurrentlyVacant()) d.FieldByName("Tenant").SetAsString("VACANT");
      d.FieldByName("Index").SetAsInteger(i + 1);
      d.FieldByName("CovenantWeight").SetAsInteger(t.CovenantStrengthWeight);
      d.FieldByName("CovenantDescription").SetAsString(t.CovenantStrengthDescription);
      d.FieldByName("TenValSetsID").SetAsString(t.TenancyValuationSettingsID());
      // In the usual schedule this field is a lookup and fills itself; it is written only after
      // ValuationGroupAsData has made it a stored field.
      if (TField* group = d.FindField("ValuationGroup"); group && group->FieldKind() == K::fkData)
        if (TORUTenancyValuationSettings* set = t.TenValSets()) group->SetAsString(set->Description());
      d.FieldByName("Notes").SetAsString(t.Notes());
      d.FieldByName("Usage").SetAsString(t.TenantUsage);
      d.FieldByName("UnitRef").SetAsString(t.UnitRef);
      if (t.EventList())
        if (const TORUEvent* option = t.EventList()->GetNextBreakOption(valuationDate))
          d.FieldByName("BreakClause").SetAsFloat(option->EventDate());
      // The row has a single area and a single rate, which cannot describe several accommodations.
      // The lock makes CDSToEstate leave the tenancy's accommodation list alone, and the warning
      // flag records that such a row exists.
      if (accom.NumberOfAncillaryAccommodations() > 1 || accom.NumberOfGFAccommodations() > 0) {
        d.FieldByName("LockedAccommodation").SetAsBoolean(true);
        FAdvancedDataMayBeLostWarning = true;
      }
      if (accom.NumberOfAncillaryAccommodations() == 1) {
        const TORUAncillaryAccommodation& only = *accom.AncillaryAccommodation(0);
        d.FieldByName("ERVpsf").SetAsFloat(only.UseOtherRate() ? only.OtherRate() : only.ERVPerSqUnit());
      }
      // Events entered by the user have no columns here, so CDSToEstate skips the whole row and
      // keeps the tenancy as it is.
      if (t.UserDefinedEvents) {
        d.FieldByName("LockedAdvancedView").SetAsBoolean(true);
        FAdvancedDataMayBeLostWarning = true;
      }
      d.FieldByName("PropertyName").SetAsString(estate.EstateName);
      // The figure comes from the estate's last scenario but is picked by the tenancy's own
      // valuation type. Without a scenario, a record or a matching type, LastValuation stays
      // empty.
      if (scenario) {
        if (TORUCFDataRecord* record = scenario->GetCFDataRecordForObject(&t)) {
          if (t.ValuationType() == vtDCF)
            d.FieldByName("LastValuation").SetAsFloat(record->DCFValueWithoutPurchaseCosts());
          else if (t.ValuationType() == vtTrad && record->TradValuationObject())
            d.FieldByName("LastValuation").SetAsFloat(record->TradValuationObject()->GetTotalValue());
        }
      }
      if (!Regions.empty() || !Uses.empty()) {
        d.FieldByName("UseTypeIndex").SetAsInteger(IndexOfName(Uses, estate.PrimaryUse));
        d.FieldByName("RegionIndex").SetAsInteger(IndexOfName(Regions, estate.Region));
      }
      d.Post();
    }
  }
}

void TCDStoObjectsDM::PortfolioToCDS() {
  if (!FPortfolio) return;
  // GetEstate returns null past the last estate, which ends the loop. ClearOnNewObject has to be
  // off here, since otherwise each estate would empty the schedule of the one before.
  for (int i = 0; TORUEstate* estate = FPortfolio->GetEstate(i); ++i) SetEstate(estate);
  cdTenancyData.SetIndexName("");
  cdTenancyData.IndexDefs().Clear();
  // Index restarts at 1 for each estate, so the property name has to lead the sort order to keep
  // an estate's units together.
  cdTenancyData.AddIndex("PropertyThenIndex", "PropertyName;Index", {TIndexOption::ixCaseInsensitive});
  cdTenancyData.SetIndexName("PropertyThenIndex");
  cdTenancyData.First();
}

void TCDStoObjectsDM::SetFilterForTenancies(const std::string& AnEstateCode) {
  // Quoting makes the id a text literal inside the filter expression: an id of E1 gives
  // EstateID='E1'.
  cdTenancyData.SetFilter("EstateID=" + QuotedStr(AnEstateCode));
  cdTenancyData.SetFiltered(true);
}

void TCDStoObjectsDM::RemoveFilter() { cdTenancyData.SetFiltered(false); }

double TCDStoObjectsDM::GetTotalRent() const { return AggregateValue(cdTenancyData, "TotalRent"); }
double TCDStoObjectsDM::GetTotalArea() const { return AggregateValue(cdTenancyData, "TotalArea"); }
double TCDStoObjectsDM::GetTotalERV() const { return AggregateValue(cdTenancyData, "TotalERV"); }

// ---------------------------------------------------------------- copying a row

void TCDStoObjectsDM::CopyCurrentUnit() {
  TDataSet& d = cdTenancyData;
  // Settles a pending edit first, so the values copied are those of a row that has been stored.
  d.CheckBrowseMode();
  if (d.IsEmpty()) return;
  // The values and the row count are taken before Append moves the cursor to the new row. Only
  // stored fields are copied; lookup and calculated fields follow from them.
  std::vector<std::pair<TField*, TVariant>> values;
  for (TField* f : d.Fields())
    if (f->FieldKind() == K::fkData) values.emplace_back(f, f->Value());
  const std::string unitName = d.FieldByName("UnitName").AsString();
  const int count = d.RecordCount();
  FlagScope building(FBuilding, true);
  {
    d.Append();
    for (auto& [field, value] : values) field->SetValue(value);
    // The copy needs its own key: two rows sharing one would both be written to the same tenancy
    // by CDSToEstate.
    d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    d.FieldByName("Index").SetAsInteger(count + 1);
    // The copy is named after its position. In a schedule of 7 rows, a copy of "Unit 4" becomes
    // "Unit 8" and a copy of "Shop" becomes "8"; an empty name stays empty.
    if (ContainsStr(unitName, "Unit"))
      d.FieldByName("UnitName").SetAsString("Unit " + IntToStr(count + 1));
    else if (!unitName.empty())
      d.FieldByName("UnitName").SetAsString(IntToStr(count + 1));
    d.Post();
  }
}

// ---------------------------------------------------------------- schedule to estate

void TCDStoObjectsDM::CDSToEstate() {
  if (!FEstate) return;
  TORUEstate& estate = *FEstate;
  TDataSet& d = cdTenancyData;
  d.CheckBrowseMode();
  TStringList ids;
  // The ids are listed before the walk adds any tenancy, so a tenancy created below can never be
  // mistaken for one whose row was deleted. Only rows that pass the filter are visited, so a
  // tenancy hidden by it counts as deleted.
  estate.GetListOfTenancyIDs(ids);
  std::set<std::string> kept;
  const TDateTime valuationDate = ValuationDateOf(&estate);
  {
    ControlsSuspended suspended(d);
    for (d.First(); !d.Eof(); d.Next()) {
      TORUTenancy* t = estate.GetTenancyByORUID(d.FieldByName("PKField").AsString());
      if (t)
        kept.insert(t->ORUID());
      else
        t = estate.AddBlankTenancy();
      if (d.FieldByName("LockedAdvancedView").AsBoolean()) continue;
      t->UnitAddressName = d.FieldByName("UnitName").AsString();
      t->TenantName = d.FieldByName("Tenant").AsString();
      t->SetCurrentlyVacant(d.FieldByName("IsVacant").AsBoolean());
      t->SetCurrentRentPA(Currency::FromDouble(RoundToDecimals(d.FieldByName("Rent").AsFloat(), 4)));
      t->TenantUsage = d.FieldByName("Usage").AsString();
      t->UnitRef = d.FieldByName("UnitRef").AsString();
      if (!d.FieldByName("LockedAccommodation").AsBoolean()) {
        t->AccomList()->ClearAllAccommodations();
        t->AccomList()->AddAncillaryAccommodation(d.FieldByName("Area").AsFloat(),
                                                  d.FieldByName("ERVpsf").AsFloat());
      }
      t->ERV()->SetAmountUnweighted(d.FieldByName("ERV").AsCurrency());
      const double start = d.FieldByName("LeaseStart").AsFloat();
      t->SetLeaseStart(start != 0 ? start : Now());
      // A length, end or next review of 0 means that nothing was given, and the tenancy keeps the
      // value it has.
      if (d.FieldByName("LeaseLength").AsInteger() > 0)
        t->SetLeaseLengthInYears(d.FieldByName("LeaseLength").AsInteger());
      if (d.FieldByName("LeaseEnd").AsFloat() > 0) t->SetLeaseEnd(d.FieldByName("LeaseEnd").AsFloat());
      t->SetReviewPatternInYears(static_cast<int>(d.FieldByName("ReviewPatternYears").AsFloat()));
      if (d.FieldByName("NextReview").AsFloat() > 0) t->SetNextReview(d.FieldByName("NextReview").AsFloat());
      t->SetNotes(d.FieldByName("Notes").AsString());
      const double breakDate = d.FieldByName("BreakClause").AsFloat();
      if (breakDate > valuationDate && t->EventList())
        t->EventList()->BreakClauseList()->AddNewBreakClause(breakDate, true);
      t->CovenantStrengthDescription = d.FieldByName("CovenantDescription").AsString();
      t->CovenantStrengthWeight = d.FieldByName("CovenantWeight").AsInteger();
      t->SetTenancyValuationSettingsID(d.FieldByName("TenValSetsID").AsString());
    }
  }
  // Whatever was in the estate at the start but had no row is removed now, after the walk. Looking
  // each one up by id again means that earlier removals cannot shift the search.
  for (int i = 0; i < ids.Count(); ++i)
    if (!kept.count(ids[i]))
      if (TORUTenancy* gone = estate.GetTenancyByORUID(ids[i])) gone->Parent()->DestroyChild(gone, false);
}

// ---------------------------------------------------------------- import into new files

void TCDStoObjectsDM::Progress(int AStep) {
  // The total is two steps per row, one for reading it and one for applying its rates, so 10 rows
  // make 20. Messages are processed on each call, so other handlers may run in the middle of an
  // import.
  FProgress += AStep;
  if (ProgressBar) ProgressBar(FProgress, FProgressMax, true);
  UserInteraction().ProcessMessages();
}

void TCDStoObjectsDM::CDSToEstateMultiple() {
  TDataSet& d = cdTenancyData;
  d.CheckBrowseMode();
  FSavedFiles.clear();
  FileToLoadAfterImport.clear();
  // The pointer is cleared before the old manager is destroyed by the assignment below, so it is
  // not left pointing into a tree that has gone.
  FPortfolio = nullptr;
  FPortfolioManager = std::make_unique<TORUPortfolioManager>();
  TORUPortfolio* portfolio = FPortfolioManager->AddPortfolio();
  FPortfolio = portfolio;
  if (!d.IsEmpty()) portfolio->SurveyorName = d.FieldByName("SurveyorName").AsString();
  FProgress = 0;
  FProgressMax = 2 * d.RecordCount();
  if (ProgressBar) ProgressBar(0, FProgressMax, true);
  TORUGlobalValuationSettings* global = FPortfolioManager->GlobalValuationSettings();

  d.DisableControls();
  try {
    for (d.First(); !d.Eof(); d.Next()) {
      if (d.FieldByName("LockedAdvancedView").AsBoolean()) continue;
      auto field = [&d](const char* AName) -> TField& { return d.FieldByName(AName); };
      const std::string propertyName = field("PropertyName").AsString();
      TORUEstate* estate = nullptr;
      if (propertyName.empty()) {
        // A row without a property name joins the first estate, whatever that is called, and an
        // estate is created only if there is none. Named rows join the estate with exactly the
        // same name, case included.
        estate = portfolio->GetEstate(0);
        if (!estate) estate = portfolio->AddEstate();
      } else {
        for (int i = 0; TORUEstate* e = portfolio->GetEstate(i); ++i)
          if (e->EstateName == propertyName) {
            estate = e;
            break;
          }
        if (!estate) {
          estate = portfolio->AddEstate();
          estate->EstateName = propertyName;
        }
      }
      // Purchase costs start from 0 for an imported estate. ApplyImportedRates runs after this
      // walk, so costs given in the import are set later and are not wiped here.
      if (TORUHOValuationSettings* ho = estate->HoldingObjectValSets()) ho->SetPurchaseCosts(0);
      estate->SurveyorName = field("SurveyorName").AsString();
      if (field("ValuationDate").AsFloat() > 0 && global)
        global->SetValuationDate(field("ValuationDate").AsFloat());
      for (int i = 1; i <= 5; ++i) {
        const TDateTime date = field(("PreviousValuation" + IntToStr(i) + "Date").c_str()).AsFloat();
        TORUPreviousValuations* previous = estate->PreviousValuations();
        // Each unit of a property may repeat the property's past valuations, so a date already
        // recorded for the estate is skipped: ten rows with the same date give one entry.
        if (date == 0 || !previous || previous->GetPreviousValuationForDate(date)) continue;
        TORUPreviousValuationEntry* entry = previous->AddPreviousValuation();
        entry->NetValue = field(("PreviousValuation" + IntToStr(i) + "Net").c_str()).AsFloat();
        entry->GrossValue = field(("PreviousValuation" + IntToStr(i) + "Gross").c_str()).AsFloat();
        entry->ValuationDate = date;
      }

      TORUTenancy& t = *estate->AddBlankTenancy();
      t.ExcelImportID = field("PKField").AsString();
      t.UnitAddressName = field("UnitName").AsString();
      t.TenantUsage = field("Usage").AsString();
      t.UnitRef = field("UnitRef").AsString();
      const std::string tenant = field("Tenant").AsString();
      const std::string upper = AnsiUpperCase(tenant);
      // Any of these marks anywhere in the tenant text, in any case, makes the unit vacant, even
      // if IsVacant is off. The text is then kept as TenantRef and not as a tenant's name.
      if (ContainsStr(upper, "VOID") || ContainsStr(upper, "U/O") || ContainsStr(upper, "VACANT")) {
        t.SetCurrentlyVacant(true);
        t.TenantRef = tenant;
      } else {
        t.TenantName = tenant;
        t.SetCurrentlyVacant(field("IsVacant").AsBoolean());
      }
      t.SetCurrentRentPA(field("Rent").AsCurrency());
      if (!field("LockedAccommodation").AsBoolean()) {
        t.AccomList()->ClearAllAccommodations();
        t.AccomList()->AddAncillaryAccommodation(field("Area").AsFloat(), field("ERVpsf").AsFloat());
      }
      t.ERV()->SetAmountUnweighted(field("ERV").AsCurrency());
      // A given start wins. Failing that, a vacant unit may start in the future: with
      // VacantLeaseStartAfterYears at 2 it starts two years from today. Everything else starts
      // today. Vacancy has to be settled before this point.
      if (DateGiven(field("LeaseStart")))
        t.SetLeaseStart(field("LeaseStart").AsFloat());
      else if (t.CurrentlyVacant() && VacantLeaseStartAfterYears > 0)
        t.SetLeaseStart(IncYear(Date(), VacantLeaseStartAfterYears));
      else
        t.SetLeaseStart(Date());
      if (field("LeaseLength").AsInteger() > 0) t.SetLeaseLengthInYears(field("LeaseLength").AsInteger());
      t.SetLeaseEnd(DateGiven(field("LeaseEnd")) ? field("LeaseEnd").AsFloat() : DefaultLeaseEnd);
      t.SetReviewPatternInYears(static_cast<int>(field("ReviewPatternYears").AsFloat()));
      const TDateTime nextReview = field("NextReview").AsFloat();
      if (DateGiven(field("NextReview")) && nextReview > 0) {
        if (nextReview < Now()) t.SetRentReviewOutstanding(true);
        t.SetNextReview(nextReview);
      }
      // Rebuilt once the lease and review dates are in place, and before the uplifts and the break
      // clause are added to the event list below; keep that order.
      t.ReBuildEvents();
      for (int i = 1; i <= 8; ++i) {
        TField& date = field(("Uplift" + IntToStr(i)).c_str());
        // An uplift counts by its date alone: without one it is dropped, whatever its amount.
        if (DateGiven(date))
          t.EventList()->FixedUpliftList()->AddNewFixedUplift(
              date.AsFloat(), field(("UpliftAmount" + IntToStr(i)).c_str()).AsFloat());
      }
      const TDateTime valuationDate = global ? global->ValuationDate() : 0;
      TStringList notes;
      if (!field("Notes").AsString().empty()) notes.Add(field("Notes").AsString());
      if (nextReview > 0 && nextReview < valuationDate)
        notes.Add("IMPORT NOTE: Review date was " + FormatDateTime("dd-mmm-yyyy", nextReview));
      t.SetNotes(notes.CommaText());
      if (DateGiven(field("BreakClause")) && field("BreakClause").AsFloat() > valuationDate)
        t.EventList()->BreakClauseList()->AddNewBreakClause(field("BreakClause").AsFloat(), true);
      t.CovenantStrengthDescription = field("CovenantDescription").AsString();
      t.CovenantStrengthWeight = field("CovenantWeight").AsInteger();
      t.SetTenancyValuationSettingsID(field("TenValSetsID").AsString());
      if (!field("NumberOfUnits").AsString().empty())
        t.NumberOfFutureUnits = field("NumberOfUnits").AsString();
      t.ExcelValuationGroup = field("ValuationGroupName").AsString();
      t.ExcelTermRate = field("TermRate").AsFloat();
      t.ExcelReversionRate = field("ReversionRate").AsFloat();
      t.ExcelCapRate = field("CapRate").AsFloat();
      t.ExcelPurchaseCosts = field("PurchaseCosts").AsFloat();
      t.ExcelValuationDate = field("ValuationDate").AsFloat();
      Progress(1);
    }
  } catch (...) {
    d.EnableControls();
    if (ProgressBar) ProgressBar(FProgress, FProgressMax, false);
    throw;
  }
  d.EnableControls();

  if (CDStoObjectsMode == ctomAddAllToOnePortfolio) {
    // All estates stay in the one portfolio and are saved together under MainFileName, which is
    // also the file to load afterwards.
    portfolio->SetChildrenUseIndividualValuationSettings(true);
    for (TORUTenancy* t : portfolio->AllTenancyKinds()) ApplyImportedRates(*t);
    if (ProgressBar) ProgressBar(FProgress, FProgressMax, false);
    FileToLoadAfterImport = SaveImportedFile(*FPortfolioManager, MainFileName);
    return;
  }
  std::vector<TORUEstate*> estates;
  // The estates are gathered first because the loop below takes each one out of the portfolio;
  // walking by position while doing so would skip estates.
  for (int i = 0; TORUEstate* e = portfolio->GetEstate(i); ++i) estates.push_back(e);
  try {
    for (TORUEstate* estate : estates) {
      auto manager = std::make_unique<TORUPortfolioManager>();
      TORUPortfolio* own = manager->AddPortfolio();
      // The estate leaves the shared portfolio before it joins its own, so it never hangs in two
      // trees. Its settings are looked up again after the move, because its parent has changed.
      estate->Parent()->RemoveReferenceToChild(estate, false);
      own->AddChild(estate);
      estate->LookUpHoldingObjectValSets();
      own->SurveyorName = estate->SurveyorName;
      own->PortfolioName = estate->EstateName;
      own->SetChildrenUseIndividualValuationSettings(false);
      if (TORUHOValuationSettings* ho = own->HoldingObjectValSets()) ho->SetPurchaseCosts(0);
      // The new manager has its own global settings, so the valuation date read during the walk
      // has to be carried over.
      if (TORUGlobalValuationSettings* theirs = manager->GlobalValuationSettings(); theirs && global)
        theirs->SetValuationDate(global->ValuationDate());
      for (TORUTenancy* t : estate->AllTenancyKinds()) ApplyImportedRates(*t);
      const std::string file = SaveImportedFile(*manager, estate->EstateName);
      // The first file saved is the one to load when the import is done.
      if (FileToLoadAfterImport.empty()) FileToLoadAfterImport = file;
    }
  } catch (...) {
    if (ProgressBar) ProgressBar(FProgress, FProgressMax, false);
    throw;
  }
  if (ProgressBar) ProgressBar(FProgress, FProgressMax, false);
}

void TCDStoObjectsDM::ApplyImportedRates(TORUTenancy& ATenancy) {
  TORUGlobalValuationSettings* global = ATenancy.GlobalValuationSettings();
  // The date and the purchase costs are applied before the rates are checked, so a row without any
  // rates still passes them on. The costs go to the tenancy's parent, where a later unit's costs
  // replace an earlier one's.
  if (ATenancy.ExcelValuationDate != 0 && global) global->SetValuationDate(ATenancy.ExcelValuationDate);
  if (ATenancy.ExcelPurchaseCosts != 0)
    if (auto* parent = dynamic_cast<TORUHoldingObject*>(ATenancy.Parent()))
      if (TORUHOValuationSettings* ho = parent->HoldingObjectValSets())
        ho->SetPurchaseCosts(ATenancy.ExcelPurchaseCosts);
  const double term = ATenancy.ExcelTermRate, reversion = ATenancy.ExcelReversionRate,
               cap = ATenancy.ExcelCapRate;
  if (term == 0 && reversion == 0 && cap == 0) return;
  TORUValuationSettingsManager* settings = ATenancy.ValuationSettingsManager();
  TORUTenancyValuationSettingsList* sets = settings ? settings->TenancyValuationSettingsList() : nullptr;
  if (!sets) return;
  TORUTenancyValuationSettings* set = nullptr;
  const std::string& group = ATenancy.ExcelValuationGroup;
  // Rows naming the same group share one settings set, and the rates of the last one applied
  // stand. A row without a group always gets a set of its own, described by its unit name.
  if (!group.empty())
    for (int i = 0; i < sets->NumberOfTenValSets() && !set; ++i)
      if (sets->GetTenValSet(i)->Description() == group) set = sets->GetTenValSet(i);
  if (!set) {
    set = sets->AddNewTenValSet();
    set->SetDescription(group.empty() ? ATenancy.UnitAddressName : group);
  }
  // A cap rate outranks the other two: 6.5 is put into all five rates. Without it, a term rate of
  // 6 and a reversion rate of 7 give hardcore and term 6, and topslice, reversion and froth 7.
  if (cap != 0) {
    set->SetTraditionalValuationMethod(tvmdHARDCORE);
    set->SetUseDualRates(false);
    set->SetHardcoreRate(cap);
    set->SetTopsliceRate(cap);
    set->SetTermRate(cap);
    set->SetReversionRate(cap);
    set->SetFrothRate(cap);
  } else {
    set->SetTraditionalValuationMethod(tvmdTERMANDREVERSION);
    set->SetUseDualRates(true);
    set->SetHardcoreRate(term);
    set->SetTermRate(term);
    set->SetTopsliceRate(reversion);
    set->SetReversionRate(reversion);
    set->SetFrothRate(reversion);
  }
  ATenancy.SetTenancyValuationSettingsID(set->ORUID());
  Progress(1);
}

// The file of an import: a name made safe for one file inside the save
// folder ("\" and "/" become "-"; no empty, "." or ".." name; no name
// written twice in one import).
std::string TCDStoObjectsDM::SaveImportedFile(TORUPortfolioManager& AManager, const std::string& AName) {
  namespace fs = std::filesystem;
  std::string folder = SaveDirectory;
  // Both folder checks come before any name is built, so a missing folder stops the import with a
  // message and nothing is written.
  if (folder.empty()) throw Exception("Sorry, no folder was chosen to save the imported files in.");
  if (!ForceDirectories(folder)) throw Exception("Sorry, the folder " + folder + " could not be created.");
  std::string name = StringReplace(StringReplace(AName, "\\", "-", true), "/", "-", true);
  std::string cleaned;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= ' ') cleaned += c;
  name = Trim(cleaned);
  if (name.empty() || name == "." || name == "..") name = "Import";
  std::string file = (fs::path(folder) / (name + ".okf")).string();
  // "12/14 High Street" is saved as "12-14 High Street.okf"; if this import has already written
  // that name, the next becomes "12-14 High Street (2).okf", then (3) and so on.
  for (int n = 2; std::find(FSavedFiles.begin(), FSavedFiles.end(), file) != FSavedFiles.end(); ++n)
    file = (fs::path(folder) / (name + " (" + IntToStr(n) + ").okf")).string();
  TORUObjectSaver::SaveObject(&AManager, file);
  // Recorded only after the save has returned, so a name whose save failed is not counted as used.
  FSavedFiles.push_back(file);
  return file;
}

// ---------------------------------------------------------------- class methods

void TCDStoObjectsDM::ConvertEstateToCDS(TClientDataSet& ADataSet, TORUEstate* AnEstate) {
  TCDStoObjectsDM dm;
  // The packet outlives this temporary module and its group list, so the group name has to be
  // stored in the rows. This comes before SetEstate, which fills them.
  dm.ValuationGroupAsData();
  dm.SetEstate(AnEstate);
  ADataSet.Close();
  ADataSet.SetData(dm.cdTenancyData.Data());
}

void TCDStoObjectsDM::ConvertCDSToEstate(TClientDataSet& ATenancyData, TORUEstate* AnEstate) {
  TCDStoObjectsDM dm;
  dm.ValuationGroupAsData();
  // Sets the estate that CDSToEstate will write to. Tenancies of that estate whose ids are missing
  // from the loaded rows are destroyed by that call.
  dm.SetEstate(AnEstate);
  dm.cdTenancyData.LoadDataByFieldName(ATenancyData.Data());
  dm.RemoveFilter();  // every given row is written, whichever estate it came from
  dm.CDSToEstate();
}

void TCDStoObjectsDM::Test(TORUEstate* AnEstate) {
  TCDStoObjectsDM dm;
  dm.SetEstate(AnEstate);
  const int before = dm.cdTenancyData.RecordCount();
  // Three copies and two blank rows make five, so 4 tenancies must become 9. The estate needs at
  // least one tenancy, since CopyCurrentUnit does nothing on an empty schedule. CDSToEstate is not
  // called, so the estate keeps its tenancies.
  for (int i = 0; i < 3; ++i) dm.CopyCurrentUnit();
  for (int i = 0; i < 2; ++i) {
    dm.cdTenancyData.Append();
    dm.cdTenancyData.Post();
  }
  const int after = dm.cdTenancyData.RecordCount();
  if (after != before + 5)
    throw Exception("Tenancy Count not correct, should be " + IntToStr(before + 5) + ", is " +
                    IntToStr(after));
}
