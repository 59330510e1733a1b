/*
 * Turns the calculated cash flow record of an estate into tables of value per unit, either
 * discounted cash flow figures or slices of a traditional valuation, today's or at exit. The
 * constructor defines two in-memory datasets, the table layouts over them and the page templates.
 * The static entry points build a short-lived module, choose the exit mode if wanted, set the
 * estate record and then ask for a page or for the filled dataset. Rendering the Analysis tag
 * refills the dataset first, whereas the dataset and XML exports call the fill methods themselves.
 * The record is only pointed to, so it must outlive the module.
 */
#include "reports/modules/dmrpValuationAnalysis.h"

#include <cmath>

#include "common/ORULib.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/engine/ORUResidual.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportFigures.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

constexpr const char* kMoneyFormat = FigureFormat::Money;
// The second section puts negative amounts in brackets, so -1234 reads (1,234); deductions in the
// Total column show this way.
constexpr const char* kTotalFormat = "###,###;(###,###);###,###";
// End value that marks a slice or cost without an end. It is written for continuous costs, and the
// cell handler of the traditional table replaces it with "Perp".
constexpr double kPerpetual = 407966;
constexpr const char* kPrefsDCF = "ReportPrefs_Analysis_DCF";
constexpr const char* kPrefsTrad = "ReportPrefs_Analysis_TRAD";

// Fields have to be added before CreateDataSet is called on the dataset. An empty format leaves
// the field's own display format alone.
TField& Add(TClientDataSet& AData, TFieldType AType, const char* AName, const char* AFormat = "",
            int ASize = 0) {
  TField& field = AData.AddField(AType, AName, ASize);
  if (*AFormat) field.SetDisplayFormat(AFormat);
  return field;
}

// Gives null when the record belongs to something other than an estate; callers test for that
// before using the result.
TORUEstate* EstateOf(const TORUEstateCFDataRecord& ARecord) {
  return dynamic_cast<TORUEstate*>(ARecord.ORUObject());
}

// True when the ground rent must appear as a line of its own: the estate is leasehold and the rent
// is not already spread over the units. Missing settings count as not spread. Both fill methods
// ask this, so they agree on when a head lease row is due.
bool HeadLeaseApart(const TORUEstate& AEstate) {
  const TORUGlobalValuationSettings* global = const_cast<TORUEstate&>(AEstate).GlobalValuationSettings();
  return AEstate.IsLeasehold() && !(global && global->AllocateGroundRentToUnits());
}

// Finds the valuation to print for one record: its own one, or for exit reports the one beneath
// its residual object. The result is null if there is no residual, no valuation, or one of another
// kind, and the callers then write no slice rows.
TORUTraditionalValueForTenancy* TradOf(const TORUCFDataRecord& ARecord, bool AExit) {
  TORUTraditionalValueBase* node = nullptr;
  if (!AExit)
    node = ARecord.TradValuationObject();
  else if (ARecord.ResidualObject())
    node = ARecord.ResidualObject()->TradValuationObject();
  return dynamic_cast<TORUTraditionalValueForTenancy*>(node);
}

}  // namespace

TValuationAnalysisReport::TValuationAnalysisReport() {
  using enum TFieldType;
  auto& d = cdValuationAnalysisDCF;
  Add(d, ftString, "PKField", "", 15);
  Add(d, ftString, "UnitName", "", 15);
  Add(d, ftString, "Tenant", "", 50);
  // The field names are also the keys used by the table columns and by the fill method, so a
  // rename has to be made in all three places.
  for (const char* name : {"NPVCashflow", "Residual", "ExitValue", "ExitERV", "ExitRent"})
    Add(d, ftCurrency, name, kMoneyFormat);
  Add(d, ftCurrency, "Total", kTotalFormat);
  d.CreateDataSet();

  auto& t = cdAnalysisTradForTenancy;
  Add(t, ftString, "PKField", "", 15);
  Add(t, ftString, "Unit", "", 75);
  Add(t, ftDateTime, "Start", "dd-mmm-yyyy");
  Add(t, ftDateTime, "End", "dd-mmm-yyyy");
  Add(t, ftFloat, "Rate", "0.000%");
  Add(t, ftFloat, "PV", "0.000");
  Add(t, ftFloat, "YP", "0.000");
  for (const char* name : {"Amount", "Value", "Total"}) Add(t, ftCurrency, name, kTotalFormat);
  Add(t, ftFloat, "AnnualRate", "0.000%").SetDisplayLabel("Rate pa");
  t.CreateDataSet();

  using enum THTMLAlign;
  // The table reads its dataset through a pointer. Both are members of this object, so the link
  // holds for as long as the module does.
  auto setUp = [](TDataSetTableProducer& table, TClientDataSet& data) {
    table.SetDataSet(&data);
    table.MaxRows = 2000;
    table.CellSpacing = 3;
    table.CellPadding = 3;
  };
  setUp(tbValAnalysisDCF, d);
  tbValAnalysisDCF.Columns = {{"UnitName", haLeft, "Unit", haLeft, ""},
                              {"Tenant", haLeft, "", haLeft, ""},
                              {"ExitRent", haRight, "Rent at End", haRight, ""},
                              {"ExitERV", haRight, "ERV at End", haRight, ""},
                              {"ExitValue", haRight, "Exit Valuation", haRight, ""},
                              {"Residual", haRight, "Residual Value", haRight, ""},
                              {"NPVCashflow", haRight, "Cashflow NPV", haRight, ""},
                              {"Total", haRight, "Total", haRight, ""}};
  tbValAnalysisDCF.OnFormatCell = ShadeEvenRows;
  setUp(tbValAnalysisTrad, t);
  tbValAnalysisTrad.Columns = {{"Unit", haLeft, "", haLeft, ""},
                               {"Start", haLeft, "", haLeft, ""},
                               {"End", haLeft, "", haLeft, ""},
                               {"AnnualRate", haRight, "Rate pa", haRight, ""},
                               {"Rate", haRight, "Adj Rate", haRight, ""},
                               {"PV", haRight, "", haRight, ""},
                               {"YP", haRight, "", haRight, ""},
                               {"Amount", haRight, "", haRight, ""},
                               {"Value", haRight, "", haRight, ""},
                               {"Total", haRight, "", haRight, ""}};
  // Runs for each cell while the table is written and looks the column up by position at that
  // moment, since customising or removing columns changes the positions after construction. It
  // reads the End field from the dataset's current record, so it depends on the table stepping
  // through the dataset row by row.
  tbValAnalysisTrad.OnFormatCell = [this](TTableCell& cell) {
    if (cell.Row == 0) {
      cell.BgColor = "F0F0F0";
      return;
    }
    const TTableColumn& column = tbValAnalysisTrad.Columns[static_cast<size_t>(cell.Column)];
    if (column.FieldName == "End") {
      const TField& end = cdAnalysisTradForTenancy.FieldByName("End");
      // The date is held as a floating-point number, hence the rounding before it is compared with
      // the marker.
      if (!end.IsNull() && std::nearbyint(end.AsFloat()) == kPerpetual) cell.Text = "Perp";
    }
    // Row 0 is the heading, so data rows run from 1 to RecordCount: with 12 records, row 12 is the
    // TOTAL row and is set in bold. This works only while TOTAL is the last record added. A
    // single-tenancy table has no such row and is left plain.
    if (!fSingleTenancy && cell.Row == cdAnalysisTradForTenancy.RecordCount()) {
      cell.Text = "<B>" + HTMLEscape(cell.Text) + "</B>";
      // Marks the text as finished markup so that the bold tags survive; that is why the text
      // itself was escaped just before.
      cell.IsHTML = true;
    }
  };

  ppValAnalysisDCF.HTMLDoc =
      "<h4>Valuation Analysis</h4>\n<hr width=200 "
      "align=left>\n<p><b><#ObjectName></b>\n<p>\n<#Analysis>\n<p>\n"
      "<i>\"Exit Valuation\" shows the non-discounted value at the end of the analysis period. \"Residual "
      "Value\" "
      "shows the discounted value of that amount. \n<br>More detail is given in the separate \"Exit "
      "Valuation\" "
      "report.</i>\n";
  ppValAnalysisTrad.HTMLDoc =
      "<h4><#Exit>Valuation Analysis<#ExitDate></h4>\n<hr width=200 "
      "align=left>\n<p><b><#ObjectName></b>\n<p>\n"
      "<#Analysis>\n<p>\n";
  ppGroundRentSettings.HTMLDoc =
      "<p>&nbsp;</p>\n<p>\n<TABLE>\n<TR><TD>Leasehold valuation basis: "
      "<#LeaseholdSettings>.</TD></TR></TABLE>\n"
      "<p>\n";
  auto dcf = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "Analysis")) {
      // The dataset is filled when the tag is met, so building a module or setting its record does
      // no calculation of rows.
      FillDCFAnalysis();
      text = tbValAnalysisDCF.Content();
    } else {
      OnTag(tag, text);
    }
  };
  auto trad = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "Analysis")) {
      FillTradAnalysis();
      const TORUEstate* estate = EstateOf(*fEstateCFDR);
      const TORUGlobalValuationSettings* global =
          estate ? const_cast<TORUEstate*>(estate)->GlobalValuationSettings() : nullptr;
      if (global && (global->CashflowPeriods() == vpYEARLY || global->CashflowPeriods() == vpTWELVEMONTHLY) &&
          tbValAnalysisTrad.Columns.size() > 4)
        tbValAnalysisTrad.Columns.erase(tbValAnalysisTrad.Columns.begin() + 4);
      text = tbValAnalysisTrad.Content();
    } else {
      OnTag(tag, text);
    }
  };
  ppValAnalysisDCF.OnHTMLTag = dcf;
  ppValAnalysisTrad.OnHTMLTag = trad;
  // This template has no Analysis tag, so sharing the handler only leads to OnTag and does not
  // fill the table a second time.
  ppGroundRentSettings.OnHTMLTag = trad;
}

TValuationAnalysisReport::~TValuationAnalysisReport() = default;

// Answers the tags that both pages and the leasehold note share. It reads the estate record
// without a null check, so the record must be set before a page is rendered. Unknown tags, and
// records without an estate, leave the text untouched.
void TValuationAnalysisReport::OnTag(const std::string& ATag, std::string& AText) {
  TORUEstate* estate = EstateOf(*fEstateCFDR);
  if (!estate) return;
  if (SameText(ATag, "ObjectName")) {
    AText = HTMLEscape(estate->DisplayName());
  } else if (SameText(ATag, "Exit")) {
    if (ResidualValuation) AText = "Exit ";
  } else if (SameText(ATag, "ExitDate")) {
    const TORUGlobalValuationSettings* global = estate->GlobalValuationSettings();
    // The exit date is the end date of the valuation settings; without settings the heading simply
    // carries no date.
    if (ResidualValuation && global) AText = " (as at " + ReportFigures::Date(global->EndDate()) + ")";
  } else if (SameText(ATag, "LeaseholdSettings")) {
    const auto* head = dynamic_cast<const TORUGroundRent*>(estate->GetFirstGroundRent());
    // The fund and tax rates are held as fractions: 0.025 is multiplied by 100 and printed as
    // "2.50%". A missing ground rent, or one of another type, falls through to the single rate
    // wording.
    if (head && head->UseSinkingFund)
      AText = "YP Dual Rate, Sinking Fund = " +
              FloatToStrF(head->SinkingFund * 100, TFloatFormat::ffFixed, 15, 2) +
              "%, Tax Rate = " + FloatToStrF(head->TaxRate * 100, TFloatFormat::ffFixed, 15, 2) + "%";
    else
      AText = "YP Single Rate (ie. no sinking fund)";
  }
}

// Keeps a pointer to the record and applies the user's saved column choice to the table of the
// estate's valuation type. Estates of other types leave both tables with the columns set in the
// constructor.
void TValuationAnalysisReport::SetEstateCFDR(TORUEstateCFDataRecord& AValue) {
  fEstateCFDR = &AValue;
  if (const TORUEstate* estate = EstateOf(AValue)) {
    if (estate->ValuationType() == vtDCF) TReportCustomiser::CustomiseColumns(kPrefsDCF, tbValAnalysisDCF);
    if (estate->ValuationType() == vtTrad) TReportCustomiser::CustomiseColumns(kPrefsTrad, tbValAnalysisTrad);
  }
}

// Writes one row per tenancy, a negative row for a separate head lease and a closing TOTAL row,
// after clearing what an earlier call left behind.
void TValuationAnalysisReport::FillDCFAnalysis() {
  auto& d = cdValuationAnalysisDCF;
  d.EmptyDataSet();
  TORUEstateCFDataRecord& e = *fEstateCFDR;
  TORUEstate* estate = EstateOf(e);
  const TORUGlobalValuationSettings* global = estate ? estate->GlobalValuationSettings() : nullptr;
  // Loans count only if the settings exist and ask for them.
  const bool loans = global && global->IncludeLoansInDCF();
  double npv = 0, residual = 0;
  // Appends one record and adds it to the running sums. The sign is 1 for income and -1 for the
  // head lease, which turns every figure of that row into a deduction. The lambda changes npv and
  // residual by reference, so the TOTAL row must come after the last call.
  auto row = [&](const std::string& unit, const std::string& tenant, const TORUCFDataRecord& r, double sign,
                 bool withLoans) {
    d.Append();
    d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    d.FieldByName("UnitName").SetAsString(unit);
    d.FieldByName("Tenant").SetAsString(tenant);
    d.FieldByName("NPVCashflow")
        .SetAsFloat(sign * (withLoans ? r.DiscountedNetIncome() : r.DiscountedNetIncomeWithoutLoans()));
    d.FieldByName("Residual").SetAsFloat(sign * r.ResidualValueDiscounted);
    d.FieldByName("ExitValue").SetAsFloat(sign * r.ResidualValueNoDiscount);
    d.FieldByName("Total").SetAsFloat(sign * r.DCFValueWithoutPurchaseCosts());
    d.FieldByName("ExitRent").SetAsFloat(sign * r.ExitYieldRent());
    d.FieldByName("ExitERV").SetAsFloat(sign * r.RevYieldRent);
    d.Post();
    // Read back from the fields, so the sums are made of the signed figures the dataset holds.
    npv += d.FieldByName("NPVCashflow").AsFloat();
    residual += d.FieldByName("Residual").AsFloat();
  };
  for (int i = 0; i < e.NumberOfTenancies(); ++i) {
    const TORUTenancyCFDataRecord& r = *e.Tenancy(i);
    const auto* tenancy = dynamic_cast<const TORUTenancy*>(r.ORUObject());
    // A record whose object is not a tenancy still gets its figures, with blank unit and tenant
    // names.
    row(tenancy ? tenancy->UnitAddressName : "", tenancy ? tenancy->TenantName : "", r, 1, loans);
  }
  // Only the first ground rent is shown, and always without loans, whatever the setting for the
  // tenancies.
  if (estate && HeadLeaseApart(*estate) && e.NumberOfGroundRents() > 0)
    row("Head Lease", estate->GetFirstGroundRent()->TenantName, *e.GroundRent(0), -1, false);
  // The closing total adds the two column sums. With tenancies of NPV 100 and 50 and residuals 400
  // and 200, and a head lease of 20 and 60, the row shows 130, 540 and 670. The exit columns stay
  // unset.
  d.Append();
  d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  d.FieldByName("UnitName").SetAsString("TOTAL");
  d.FieldByName("NPVCashflow").SetAsFloat(npv);
  d.FieldByName("Residual").SetAsFloat(residual);
  d.FieldByName("Total").SetAsFloat(npv + residual);
  d.Post();
  // Goes back to the first record so that a reader of the dataset starts at the top.
  d.First();
}

// A slice of value 0 is left out; its unit name and the unit's total then
// go on the first and last slices shown (or one row when none is shown).
double TValuationAnalysisReport::AddUnitRows(TORUTraditionalValueForTenancy& AValuation,
                                             TORUObject& AObject) {
  auto& t = cdAnalysisTradForTenancy;
  // The slices are gathered before anything is written, because the first and last visible rows
  // get special fields and are not known until all values have been read. Slices of 0, 500 and 300
  // give two rows: the name stands on the 500 row and the total of 800 on the 300 row.
  std::vector<const TORUValuationSlice*> shown;
  double total = 0;
  for (int i = 0; i < AValuation.NumberOfSlices(); ++i) {
    const TORUValuationSlice* slice = AValuation.GetSlice(i);
    const double value = slice->GetValue();
    total += value;
    if (value != 0) shown.push_back(slice);
  }
  auto append = [&] {
    t.Append();
    t.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    const TORUValuationSlice& slice = *shown[i];
    append();
    if (i == 0) t.FieldByName("Unit").SetAsString(AObject.DisplayName());
    t.FieldByName("Start").SetAsDateTime(slice.StartDate);
    t.FieldByName("End").SetAsDateTime(slice.EndDate);
    // Rates are stored as percentages, so 0.05 goes in as 5.
    t.FieldByName("Rate").SetAsFloat(slice.InterestRate() * 100);
    t.FieldByName("AnnualRate").SetAsFloat(slice.GetAnnualisedRate() * 100);
    t.FieldByName("PV").SetAsFloat(slice.PV());
    t.FieldByName("YP").SetAsFloat(slice.YP());
    t.FieldByName("Amount").SetAsFloat(slice.Amount);
    t.FieldByName("Value").SetAsFloat(slice.GetValue());
    if (i + 1 == shown.size()) t.FieldByName("Total").SetAsFloat(total);
    t.Post();
  }
  // Covers a unit whose slices are all worth 0: it still appears by name with its total. A
  // valuation without slices gets no row here.
  if (shown.empty() && AValuation.NumberOfSlices() > 0) {
    append();
    t.FieldByName("Unit").SetAsString(AObject.DisplayName());
    t.FieldByName("Total").SetAsFloat(total);
    t.Post();
  }
  // Deductions need the estate's own traditional valuation and a tenancy to ask about. A ground
  // rent fails the second cast, so a head lease ends with its slices.
  auto* estateValuation = dynamic_cast<TORUTraditionalValueForEstate*>(fEstateCFDR->TradValuationObject());
  auto* tenancy = dynamic_cast<TORUTenancy*>(&AObject);
  if (estateValuation && tenancy) {
    const std::unique_ptr<TORUTenancyTradCostReport> report =
        estateValuation->GetTradCostReportForTenancy(tenancy);
    const int entries = report ? report->NumberOfEntries() : 0;
    if (entries > 0) {
      append();
      // A heading row that carries only the number of entries; the entries themselves follow.
      t.FieldByName("Unit").SetAsString("Deductions/Receipts x " + IntToStr(entries));
      t.Post();
      for (int i = 0; i < entries; ++i) {
        const TORUTenancyTradCostEntry& entry = *report->Entry(i);
        append();
        t.FieldByName("Unit").SetAsString(entry.CostName);
        // A cost is held as a positive value and shown as a negative one, while a receipt is the
        // reverse. Starting from 800, entries of 50 and -20 print as -50 and 20, and the OVERALL
        // row shows 770.
        t.FieldByName("Total").SetAsFloat(-entry.DiscountedValue);
        t.FieldByName("Rate").SetAsFloat(entry.DiscountRate * 100);
        t.Post();
        total -= entry.DiscountedValue;
      }
      append();
      t.FieldByName("Unit").SetAsString("OVERALL");
      t.FieldByName("Total").SetAsFloat(total);
      t.Post();
    }
  }
  // The result is net of the deductions, so the caller's grand total takes them in without reading
  // the entry rows. OVERALL is written only when there are entries; otherwise the total on the
  // last slice row is the final one.
  return total;
}

// Lays out the whole traditional table: the units, a separate head lease, the estate's own capital
// costs and TOTAL. The same code serves today's and the exit valuation; ResidualValuation decides
// which valuation each part is taken from, so it must be set before this runs.
void TValuationAnalysisReport::FillTradAnalysis() {
  auto& t = cdAnalysisTradForTenancy;
  t.EmptyDataSet();
  TORUEstateCFDataRecord& e = *fEstateCFDR;
  TORUEstate* estate = EstateOf(e);
  double grand = 0, costs = 0;
  // A record with nothing but its key prints as an empty line between blocks. It is added even
  // after a unit that had no valuation.
  auto separator = [&] {
    t.Append();
    t.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    t.Post();
  };
  for (int i = 0; i < e.NumberOfTenancies(); ++i) {
    const TORUTenancyCFDataRecord& r = *e.Tenancy(i);
    if (TORUTraditionalValueForTenancy* valuation = TradOf(r, ResidualValuation); valuation && r.ORUObject())
      grand += AddUnitRows(*valuation, *r.ORUObject());
    separator();
  }
  if (estate && HeadLeaseApart(*estate) && e.NumberOfGroundRents() > 0) {
    const TORUGroundRentCFDataRecord& r = *e.GroundRent(0);
    if (TORUTraditionalValueForTenancy* valuation = TradOf(r, ResidualValuation); valuation && r.ORUObject())
      grand += AddUnitRows(*valuation, *r.ORUObject());
    separator();
  }
  if (estate && estate->GetNumberOfAllCosts() > 0) {
    separator();
    for (int i = 0; i < estate->GetNumberOfAllCosts(); ++i) {
      auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->GetCostAll(i));
      // Keeps the costs held directly by the estate that are capital expenditure and not applied
      // per unit. Costs belonging to other objects, and null entries from the failed cast, are
      // passed over.
      if (!cost || cost->Parent() != estate || cost->AppliedPerUnit() || !cost->IsCapitalExpenditure())
        continue;
      t.Append();
      t.FieldByName("PKField").SetAsString(MakeUniqueID(4));
      t.FieldByName("Unit").SetAsString(cost->DisplayName());
      t.FieldByName("Start").SetAsDateTime(cost->CostStartDate());
      // The marker makes the End cell read "Perp" for a continuous cost.
      t.FieldByName("End").SetAsDateTime(cost->Continuous() ? kPerpetual : cost->CostEndDate());
      t.FieldByName("Rate").SetAsFloat(cost->CostRate * 100);
      TORUTraditionalValueBase* node = nullptr;
      // Today's value of a cost is looked up in the estate's valuation; the exit value comes from
      // the cost's own cash flow record, if that has a residual. When neither gives a valuation,
      // the row still names the cost but has no Total and adds nothing.
      if (!ResidualValuation) {
        if (e.TradValuationObject()) node = e.TradValuationObject()->GetValuationForObject(cost);
      } else if (const TORUCFDataRecord* record = e.GetCFDataRecordForObject(cost);
                 record && record->ResidualObject()) {
        node = record->ResidualObject()->TradValuationObject();
      }
      if (node) {
        t.FieldByName("Total").SetAsFloat(node->GetTotalValue());
        costs += t.FieldByName("Total").AsFloat();
      }
      t.Post();
    }
  }
  // Must remain the last record added, since the cell handler recognises the TOTAL row by its
  // position.
  t.Append();
  t.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  t.FieldByName("Unit").SetAsString("TOTAL");
  t.FieldByName("Total").SetAsFloat(grand + costs);
  t.Post();
  t.First();
}

// Adds the note on the leasehold basis below the table for leasehold estates, in exit reports as
// well.
std::string TValuationAnalysisReport::TradPage() {
  std::string html = ppValAnalysisTrad.Content();
  const TORUEstate* estate = EstateOf(*fEstateCFDR);
  if (estate && estate->IsLeasehold()) html += ppGroundRentSettings.Content();
  return html;
}

std::string TValuationAnalysisReport::GetDCFValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR) {
  TValuationAnalysisReport module;
  module.SetEstateCFDR(AnEstateCFDR);
  return module.ppValAnalysisDCF.Content();
}

std::string TValuationAnalysisReport::GetTradValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR) {
  TValuationAnalysisReport module;
  module.SetEstateCFDR(AnEstateCFDR);
  return module.TradPage();
}

// The exit valuation of a cash flow estate is itself a set of traditional slices, so it uses the
// traditional page with the exit flag raised.
std::string TValuationAnalysisReport::GetDCFExitValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR) {
  TValuationAnalysisReport module;
  module.ResidualValuation = true;
  module.SetEstateCFDR(AnEstateCFDR);
  return module.TradPage();
}

std::string TValuationAnalysisReport::GetIRRExitValuationAnalysis(TORUEstateCFDataRecord& AnEstateCFDR) {
  return GetDCFExitValuationAnalysis(AnEstateCFDR);
}

std::string TValuationAnalysisReport::GetTradValuationAnalysisAsXML(TORUEstateCFDataRecord& AnEstateCFDR) {
  TValuationAnalysisReport module;
  module.SetEstateCFDR(AnEstateCFDR);
  // No page is rendered here, so the dataset has to be filled explicitly before it is exported.
  module.FillTradAnalysis();
  return module.cdAnalysisTradForTenancy.XMLData();
}

void TValuationAnalysisReport::GetDataSetForTradValuation(TORUEstateCFDataRecord& AnEstateCFDR,
                                                          TClientDataSet& AClientDataSet) {
  TValuationAnalysisReport module;
  module.SetEstateCFDR(AnEstateCFDR);
  module.FillTradAnalysis();
  // The data is passed on while the local module still exists; the caller receives the rows with
  // their raw values, without the table's "Perp" or bold text.
  AClientDataSet.SetData(module.cdAnalysisTradForTenancy.Data());
}

void TValuationAnalysisReport::GetDataSetForDCFValuation(TORUEstateCFDataRecord& AnEstateCFDR,
                                                         TClientDataSet& AClientDataSet) {
  TValuationAnalysisReport module;
  module.SetEstateCFDR(AnEstateCFDR);
  module.FillDCFAnalysis();
  AClientDataSet.SetData(module.cdValuationAnalysisDCF.Data());
}

void TValuationAnalysisReport::GetDataSetForDCFExitAnalysis(TORUEstateCFDataRecord& AnEstateCFDR,
                                                            TClientDataSet& AClientDataSet) {
  TValuationAnalysisReport module;
  module.ResidualValuation = true;
  module.SetEstateCFDR(AnEstateCFDR);
  module.FillTradAnalysis();
  AClientDataSet.SetData(module.cdAnalysisTradForTenancy.Data());
}

void TValuationAnalysisReport::GetDataSetForIRRExitAnalysis(TORUEstateCFDataRecord& AnEstateCFDR,
                                                            TClientDataSet& AClientDataSet) {
  GetDataSetForDCFExitAnalysis(AnEstateCFDR, AClientDataSet);
}

// Gives only the table for one tenancy, without heading or estate totals, from the last
// traditional scenario of its parent. An empty string means that some link is missing: parent,
// scenario, record, tenancy or valuation.
std::string TValuationAnalysisReport::GetTradValuationAnalysisForTenancy(TORUTenancy& ATenancy) {
  auto* parent = dynamic_cast<TORUHoldingObject*>(ATenancy.Parent());
  TORUScenario* scenario = parent ? parent->LastTradScenario() : nullptr;
  TORUCFDataRecord* main = scenario ? scenario->MainCFDataRecord() : nullptr;
  if (!main) return "";
  // The scenario may have been run on the estate itself, in which case its main record is the one
  // needed, or on another object, in which case the estate's record is looked up inside it.
  auto* estateRecord = dynamic_cast<TORUEstateCFDataRecord*>(main);
  if (!estateRecord)
    estateRecord = dynamic_cast<TORUEstateCFDataRecord*>(main->GetCFDataRecordForObject(parent));
  if (!estateRecord) return "";
  for (int i = 0; i < estateRecord->NumberOfTenancies(); ++i) {
    const TORUTenancyCFDataRecord& r = *estateRecord->Tenancy(i);
    // Matched by object identity, not by name, so tenancies with equal names are not confused.
    if (r.ORUObject() != &ATenancy) continue;
    TORUTraditionalValueForTenancy* valuation = TradOf(r, false);
    if (!valuation) return "";
    TValuationAnalysisReport module;
    module.fSingleTenancy = true;
    // The field is set directly rather than through SetEstateCFDR, so the user's column choice is
    // not applied to this table. AddUnitRows needs the record to find the deductions.
    module.fEstateCFDR = estateRecord;
    module.cdAnalysisTradForTenancy.EmptyDataSet();
    module.AddUnitRows(*valuation, ATenancy);
    module.cdAnalysisTradForTenancy.First();
    return module.tbValAnalysisTrad.Content();
  }
  return "";
}

// A fresh module supplies the table with its built-in columns for the editor, and the preference
// key is the one SetEstateCFDR reads later. Any other index does nothing.
void TValuationAnalysisReport::ShowCustomiser(int ReportIndex) {
  TValuationAnalysisReport module;
  if (ReportIndex == 60) TReportCustomiser::ShowColumnsEditor(kPrefsDCF, module.tbValAnalysisDCF);
  if (ReportIndex == 61) TReportCustomiser::ShowColumnsEditor(kPrefsTrad, module.tbValAnalysisTrad);
}

// The report kinds of this module: the valuation analysis of the estate's
// own valuation type, and the exit valuation.
namespace {

// The code only separates exit reports from ordinary ones; the valuation type then picks the
// report. An estate of type vtTrad therefore gets the traditional analysis under either of the two
// analysis codes. The type comes from the holding object, or from the record if there is none.
// Pairs without a report, such as an exit report for vtTrad, give an empty body.
std::string ValuationAnalysisBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int ACode) {
  auto& record = ReportObjectAs<TORUEstateCFDataRecord>(AObject, "TORUEstateCFDataRecord");
  const auto* estate = dynamic_cast<const TORUHoldingObject*>(record.ORUObject());
  const TValType type = estate ? estate->ValuationType() : record.ValuationType();
  const bool exit = ACode == ReportCode::ExitValuationDCF || ACode == ReportCode::ExitValuationIRR;
  if (!exit && type == vtDCF) return TValuationAnalysisReport::GetDCFValuationAnalysis(record);
  if (!exit && type == vtTrad) return TValuationAnalysisReport::GetTradValuationAnalysis(record);
  if (exit && type == vtDCF) return TValuationAnalysisReport::GetDCFExitValuationAnalysis(record);
  if (exit && type == vtIRR) return TValuationAnalysisReport::GetIRRExitValuationAnalysis(record);
  return "";
}

// The registration happens as a side effect of initialising this constant at program start.
// Nothing reads the constant afterwards, hence the attribute that silences the unused warning.
[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({ReportCode::ValuationAnalysisDCF, ReportCode::ValuationAnalysisTrad,
                              ReportCode::ExitValuationDCF, ReportCode::ExitValuationIRR},
                             &ValuationAnalysisBody);

}  // namespace
