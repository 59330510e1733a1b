/*
 * Builds the tenancy schedule of an estate in memory and gives it out as an HTML page, a dataset
 * or an Excel sheet. The constructor lays down fields, table columns and page template; SetEstate
 * then has BuildSchedule fill one dataset with a row per tenancy and a totals row, and the other
 * with at most one head-lease row. The table producers read these datasets while the page's tags
 * are being filled, so the estate has to be set before content is asked for. The static entry
 * points each work on a temporary module of their own.
 */
#include "reports/modules/dmrpSchedule.h"

#include "model/costs/ORUGroundRent.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/ReportFigures.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

constexpr const char* kMoneyFormat = FigureFormat::Money;
constexpr const char* kDateFormat = "dd-mmm-yyyy";
// The report reads the saved column choice under this name and the column editor is opened with
// it, so both have to share it.
constexpr const char* kPreferences = "ReportPrefs_Schedule";

// An empty label or format leaves the field's default alone. The returned reference lets a caller
// chain SetVisible or SetTag.
TField& Add(TClientDataSet& AData, TFieldType AType, const char* AName, const char* ALabel = "",
            const char* AFormat = "", int ASize = 0) {
  TField& field = AData.AddField(AType, AName, ASize);
  if (*ALabel) field.SetDisplayLabel(ALabel);
  if (*AFormat) field.SetDisplayFormat(AFormat);
  return field;
}

// "psf" and "psm" in a title follow the file's unit of area.
std::string AreaTitle(const std::string& ATitle, bool AMetric) {
  // Converts both ways because the result is stored back as the column's title and may be
  // converted again: "Rent psf" becomes "Rent psm" for a metric file and can turn back later.
  return AMetric ? StringReplace(ATitle, "psf", "psm", true, true)
                 : StringReplace(ATitle, "psm", "psf", true, true);
}

}  // namespace

TScheduleReportDM::TScheduleReportDM() {
  using enum TFieldType;
  auto& c = cdTenancySchedule;
  // Holds the tenancy's ORUID, by which MoveToTenancy finds a row; the totals row has none.
  Add(c, ftString, "PKey", "", "", 20).SetVisible(false);
  Add(c, ftString, "UnitName", "Unit Name", "", 30);
  Add(c, ftString, "Tenant", "", "", 50);
  Add(c, ftDate, "LeaseStart", "Lease Start", kDateFormat);
  Add(c, ftDate, "LeaseEnd", "Lease End", kDateFormat);
  Add(c, ftFloat, "LeaseLength", "Lease Length");
  Add(c, ftCurrency, "CurrentRent", "Rent", kMoneyFormat).SetTag(1);
  Add(c, ftCurrency, "ERVpa", "ERV pa", kMoneyFormat).SetTag(1);
  Add(c, ftDate, "NextReview", "Next Review", kDateFormat);
  Add(c, ftDate, "RentStartDate", "Rent Start", kDateFormat);
  Add(c, ftFloat, "Area", "", "###,###.#;(###,###); -");
  Add(c, ftString, "CovenantStrength", "Covenant Strength", "", 25).SetVisible(false);
  Add(c, ftInteger, "CovenantStrengthWeighting", "Covenant Strength Weighting").SetVisible(false);
  Add(c, ftDate, "BreakClause", "Break Clause", kDateFormat);
  Add(c, ftString, "Notes", "", "", 500);
  Add(c, ftCurrency, "Rentpsf", "Rent psf");
  Add(c, ftCurrency, "ERVpsf", "ERV psf");
  Add(c, ftString, "FixedUplifts", "Fixed Uplifts", "", 100);
  // The three parts of the format serve positive, negative and zero values: 5 reads "5 yearly" and
  // 0 reads "-".
  Add(c, ftFloat, "ReviewFrequency", "Reviews", "# yearly;# yearly;-");
  Add(c, ftFloat, "UnexpiredTerm", "Unexpired", "###.0;(###.0);-");
  Add(c, ftString, "IsVacant", "Vacant", "", 1);
  Add(c, ftCurrency, "Excess", "", kMoneyFormat);
  // BuildSchedule stores the figure already multiplied by 100, so a quarter arrives as 25 and
  // reads "25.00%".
  Add(c, ftFloat, "ExcessPercentage", "Excess %", "0.00%;(0.00%);n/a");
  Add(c, ftInteger, "RentFreeMonths", "Rent Free", "#m;(#m);-");
  // The field list has to be complete before the dataset is created from it.
  c.CreateDataSet();

  auto& h = cdHeadLease;
  Add(h, ftString, "Pkey", "", "", 20);
  Add(h, ftDate, "LeaseStart", "Head Lease Start", kDateFormat);
  Add(h, ftDate, "LeaseEnd", "Head Lease End", kDateFormat);
  Add(h, ftFloat, "ReviewPatternYearly", "Review Pattern", "0.0 yearly");
  Add(h, ftFloat, "ReviewPatternMonthly", "Review Pattern", "Every # month(s)");
  Add(h, ftCurrency, "CurrentRent", "Current Rent", FigureFormat::Money);
  Add(h, ftString, "ReviewFormula", "Review Formula", "", 10);
  h.CreateDataSet();

  using enum THTMLAlign;
  tbSchedule.SetDataSet(&cdTenancySchedule);
  tbSchedule.MaxRows = 500;
  tbSchedule.Border = 0;
  tbSchedule.CellSpacing = 3;
  tbSchedule.CellPadding = 3;
  struct TSpec {
    const char* Field;
    const char* Title;
    THTMLAlign Align;
    bool Hidden;
  };
  // The order here is the order of the columns in the table. One alignment serves both heading and
  // cells, and Hidden ends up as an "x" in the last member of the column.
  const TSpec columns[] = {{"UnitName", "Unit", haDefault, false},
                           {"Tenant", "", haLeft, false},
                           {"Area", "", haRight, false},
                           {"CurrentRent", "Rent PA", haRight, false},
                           {"Rentpsf", "Rent psf", haRight, false},
                           {"ERVpsf", "ERV psf", haRight, false},
                           {"ERVpa", "ERV pa", haRight, false},
                           {"LeaseStart", "Lease Start", haCenter, false},
                           {"RentFreeMonths", "", haCenter, true},
                           {"RentStartDate", "Rent Start", haCenter, true},
                           {"LeaseEnd", "Lease End", haCenter, false},
                           {"LeaseLength", "Lease Length", haCenter, true},
                           {"BreakClause", "Break", haCenter, true},
                           {"NextReview", "Next Review", haCenter, false},
                           {"ReviewFrequency", "Reviews", haCenter, false},
                           {"UnexpiredTerm", "", haCenter, true},
                           {"FixedUplifts", "Fixed Uplifts", haCenter, true},
                           {"Notes", "", haLeft, true}};
  for (const TSpec& spec : columns)
    tbSchedule.Columns.push_back({spec.Field, spec.Align, spec.Title, spec.Align, spec.Hidden ? "x" : ""});
  tbSchedule.OnFormatCell = ShadeEvenRows;

  tbGroundRentSchedule.SetDataSet(&cdHeadLease);
  // Pkey holds the estate's id, but once an estate is set the format handler below writes a
  // description of the head lease over it.
  tbGroundRentSchedule.Columns = {
      {"Pkey", haLeft, " &nbsp;", haLeft, ""},    {"LeaseStart", haDefault, "", haDefault, ""},
      {"LeaseEnd", haDefault, "", haDefault, ""}, {"ReviewPatternMonthly", haCenter, "", haCenter, ""},
      {"CurrentRent", haRight, "", haRight, ""},  {"ReviewFormula", haCenter, "", haCenter, ""}};
  tbGroundRentSchedule.Footer =
      "<p><small>Review Formula: G = current ground rent, R = rent passing in property at time of review, E "
      "= "
      "erv of property at time of review, A = gross area of property</small>";
  // Row 0 is the heading and the data start at row 1. The handler keeps a pointer to this module,
  // which holds because the class cannot be copied.
  tbGroundRentSchedule.OnFormatCell = [this](TTableCell& cell) {
    ShadeEvenRows(cell);
    if (cell.Row == 0 && cell.Column == 0) {
      cell.IsHTML = true;  // the title is the program's own blank
    } else if (cell.Row > 0 && cell.Column == 0 && fEstate) {
      const TORUTenancy* head = fEstate->GetFirstGroundRent();
      cell.Text = "Head Lease (" + IntToStr(head ? head->LeaseLengthInYears() : 0) + " years)";
    }
  };

  ppTenancySchedule.HTMLDoc =
      "<h4>Tenancy Schedule</h4>\n<hr width=200 "
      "align=left><p>\n<b><#PropertyName></b>\n<p>\n<#TenancySchedule>\n"
      "<p>&nbsp;</p>\n<p>&nbsp;</p>\n<#GroundRentSchedule>\n";
  // The property name is plain text and needs escaping, whereas the two tables arrive as finished
  // HTML. For an estate that is not leasehold the ground rent tag sets no text.
  ppTenancySchedule.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (!fEstate) return;
    if (SameText(tag, "PropertyName")) text = HTMLEscape(fEstate->DisplayName());
    if (SameText(tag, "TenancySchedule")) text = ScheduleTable();
    if (SameText(tag, "GroundRentSchedule") && fEstate->IsLeasehold()) text = tbGroundRentSchedule.Content();
  };
}

TScheduleReportDM::~TScheduleReportDM() = default;

// Titles are settled at rendering time, not in the constructor, because the unit of area is known
// only through the estate's first portfolio. Without a portfolio the rates are titled psf.
std::string TScheduleReportDM::ScheduleTable() {
  const TORUPortfolio* first = ReportFigures::FirstPortfolioOf(fEstate);
  const bool metric = first && first->DimensionsAreMetric;
  for (TTableColumn& column : tbSchedule.Columns)
    column.TitleCaption = AreaTitle(tbSchedule.TitleOf(column), metric);
  return tbSchedule.Content();
}

// The test comes first, so a null estate leaves the previous estate and its rows as they were.
// Setting the same estate again rebuilds the rows from its present data.
void TScheduleReportDM::SetEstate(TORUEstate* AValue) {
  if (!AValue) throw Exception("Estate is nil");
  fEstate = AValue;
  BuildSchedule();
}

// Empties and refills both datasets from fEstate, which must be set. A figure that does not apply
// is left unwritten rather than stored as zero, for instance the rent of a vacant unit or a
// missing review date.
void TScheduleReportDM::BuildSchedule() {
  TORUEstate& estate = *fEstate;
  auto& c = cdTenancySchedule;
  c.EmptyDataSet();
  const TORUGlobalValuationSettings* global = estate.GlobalValuationSettings();
  const TDateTime valuationDate = global ? global->ValuationDate() : 0;
  double rentSum = 0, ervSum = 0, areaSum = 0;
  auto set = [&c](const char* name, double value) { c.FieldByName(name).SetAsFloat(value); };
  for (int i = 0; i < estate.GetNumberOfTenancies(); ++i) {
    TORUTenancy& t = *estate.GetTenancy(i);
    // A vacant unit is listed under the name "Vacant" without rent, excess or unexpired term, but
    // its ERV and area still count towards the totals.
    const bool vacant = t.CurrentlyVacant();
    c.Append();
    c.FieldByName("PKey").SetAsString(t.ORUID());
    c.FieldByName("UnitName").SetAsString(t.UnitAddressName);
    c.FieldByName("Tenant").SetAsString(vacant ? std::string("Vacant") : t.TenantName);
    c.FieldByName("IsVacant").SetAsString(vacant ? "T" : "F");
    c.FieldByName("LeaseStart").SetAsDateTime(t.LeaseStart());
    c.FieldByName("LeaseEnd").SetAsDateTime(t.LeaseEnd());
    set("LeaseLength", t.LeaseLengthInYears());
    // Days are divided by the mean length of a year: a lease with 1461 days left has 1461 / 365.25
    // = 4 years. A lease that has ended by the valuation date gets no figure.
    if (!vacant && t.LeaseEnd() > valuationDate)
      set("UnexpiredTerm", (t.LeaseEnd() - valuationDate) / 365.25);
    // The unweighted amount is taken; a tenancy without an ERV object counts as 0.
    const double erv = t.ERV() ? t.ERV()->AmountUnweighted().ToDouble() : 0;
    set("ERVpa", erv);
    double rent = 0;
    if (!vacant) {
      rent = t.CurrentRentPA().ToDouble();
      set("CurrentRent", rent);
      // Summed from the field and not from the local variable, so the total adds up what the rows
      // hold. ERV is summed the same way further down.
      rentSum += c.FieldByName("CurrentRent").AsFloat();
      set("Excess", erv - rent);
      // The excess is measured against ERV, which must be positive to divide by. Rent of 90
      // against ERV of 120 gives 30 and 25; rent of 150 gives -30 and -25, an over-rented unit.
      if (erv > 0) set("ExcessPercentage", (erv - rent) / erv * 100);
    }
    const double area = t.AccommodationTotalArea();
    set("Area", area);
    areaSum += area;
    set("ReviewFrequency", t.ReviewPatternInYears());
    // Rent of 50,000 on an area of 2,000 gives 25. A unit without area gets neither rate, and a
    // vacant unit with area gets a rent rate of 0.
    if (area > 0) {
      set("Rentpsf", rent / area);
      set("ERVpsf", erv / area);
    }
    // When rent runs from the start of the lease, both rent-free fields stay blank.
    if (t.RentStart() > t.LeaseStart()) {
      c.FieldByName("RentStartDate").SetAsDateTime(t.RentStart());
      c.FieldByName("RentFreeMonths").SetAsInteger(t.RentFreeInMonths());
    }
    // A review date of 0 means there is none, and writing it would show a false date.
    if (t.NextReview() > 0) c.FieldByName("NextReview").SetAsDateTime(t.NextReview());
    c.FieldByName("CovenantStrength").SetAsString(t.CovenantStrengthDescription);
    c.FieldByName("CovenantStrengthWeighting").SetAsInteger(t.CovenantStrengthWeight);
    if (TORUEventList* events = t.EventList()) {
      // Only the first break option not yet completed is shown; later ones do not appear in the
      // row.
      if (const TORUEvent* breakOption = events->GetFirstUncompletedBreakOption())
        c.FieldByName("BreakClause").SetAsDateTime(breakOption->EventDate());
      std::string uplifts;
      TStringList list;
      events->GetListOfFixedUplifts(list);
      for (int u = 0; u < list.Count(); ++u) {
        // The cast relies on GetListOfFixedUplifts attaching the event itself to each entry. The
        // entries' own text is not used.
        const auto* uplift = static_cast<const TORUEvent*>(list.Objects(u));
        uplifts += ReportFigures::Date(uplift->EventDate()) + " " +
                   ReportFigures::Money(uplift->NewRent().ToDouble()) + "; ";
      }
      c.FieldByName("FixedUplifts").SetAsString(uplifts);
    }
    TStringList notes;
    // Notes are held as comma text. Each item becomes a line of its own, so three items give three
    // lines, and Trim then drops blank space at both ends.
    notes.SetCommaText(t.Notes());
    std::string text;
    for (int n = 0; n < notes.Count(); ++n) text += (n ? "\r\n" : "") + notes[n];
    c.FieldByName("Notes").SetAsString(Trim(text));
    ervSum += c.FieldByName("ERVpa").AsFloat();
    c.Post();
  }
  // The totals must stay the last record, because GetDataSetForSchedule removes them by position.
  // They are added even for an estate without tenancies, so a built schedule has at least one
  // record, and MoveToTenancy can take an empty dataset as not built.
  c.Append();
  c.FieldByName("UnitName").SetAsString("TOTAL:");
  set("CurrentRent", rentSum);
  set("ERVpa", ervSum);
  set("Area", areaSum);
  c.Post();
  c.First();

  auto& h = cdHeadLease;
  // Emptied before the test, so the head lease of a previous estate does not linger when the new
  // one is not leasehold.
  h.EmptyDataSet();
  if (estate.IsLeasehold()) {
    TORUTenancy& head = *estate.GetFirstGroundRent();
    h.Append();
    h.FieldByName("Pkey").SetAsString(estate.ORUID());
    h.FieldByName("LeaseStart").SetAsDateTime(head.LeaseStart());
    h.FieldByName("LeaseEnd").SetAsDateTime(head.LeaseEnd());
    h.FieldByName("CurrentRent").SetAsFloat(head.CurrentRentPA().ToDouble());
    // Only a TORUGroundRent carries a review formula; for another kind of tenancy the field stays
    // blank.
    if (auto* groundRent = dynamic_cast<TORUGroundRent*>(&head))
      h.FieldByName("ReviewFormula").SetAsString(groundRent->ReviewFormula());
    // The pattern is stored in months and in years, but the ground rent table shows the monthly
    // field.
    h.FieldByName("ReviewPatternMonthly").SetAsFloat(head.ReviewPatternInMonths());
    h.FieldByName("ReviewPatternYearly").SetAsFloat(head.ReviewPatternInYears());
    h.Post();
    h.First();
  }
}

// Rows already built are reused without a look at their estate, so the tenancies given to one
// module need the same parent. When rows must be built and the parent is not an estate, the cast
// yields null and SetEstate raises.
void TScheduleReportDM::MoveToTenancy(TORUTenancy& ATenancy) {
  if (!fEstate || cdTenancySchedule.RecordCount() == 0)
    SetEstate(dynamic_cast<TORUEstate*>(ATenancy.Parent()));
  cdTenancySchedule.Locate("PKey", TVariant(ATenancy.ORUID()));
}

std::string TScheduleReportDM::GetScheduleForEstate(TORUEstate& AnEstate) {
  TScheduleReportDM module;
  module.SetEstate(&AnEstate);
  // Has to come before Content, which renders the columns as they stand at that moment.
  TReportCustomiser::CustomiseColumns(kPreferences, module.tbSchedule);
  return module.ppTenancySchedule.Content();
}

void TScheduleReportDM::GetDataSetForSchedule(TORUEstate& AnEstate, TClientDataSet& AClientDataSet,
                                              bool DeleteTotalsLine) {
  TScheduleReportDM module;
  module.SetEstate(&AnEstate);
  AClientDataSet.SetData(module.cdTenancySchedule.Data());
  // Three tenancies make four records, of which three remain once the last is deleted.
  if (DeleteTotalsLine && AClientDataSet.RecordCount() > 0) {
    AClientDataSet.Last();
    AClientDataSet.Delete();
  }
  AClientDataSet.First();
}

// A failure caught here ends as a message to the user, so the caller does not learn of it.
void TScheduleReportDM::ExportScheduleToExcel(TORUEstate& AnEstate, bool UseNewWorkbook) {
  try {
    // Declared before the exporter, so the dataset the exporter is pointed at outlives it.
    TScheduleReportDM module;
    module.SetEstate(&AnEstate);
    TORUDataSetToExcel excel;
    excel.SetDataSet(&module.cdTenancySchedule);
    excel.Title1 = "ORU Kestro";
    excel.Title2 = "Tenancy Schedule Export";
    excel.Title3 = AnEstate.ShortName();
    excel.SpreadsheetPosition = UseNewWorkbook ? TSpreadsheetPosition::spInsertNewWorkbook
                                               : TSpreadsheetPosition::spInsertNewWorksheet;
    excel.GridLines = TORUGridLines::grNone;
    excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
    // The total is already in the dataset as its last row; no field of the schedule is given this
    // tag.
    excel.TotalTagValue = 9999;
    excel.ExportFolder = ReportEnvironment::TempDirectory();
    excel.Execute();
  } catch (const std::exception&) {
    UserInteraction().ShowMessage(
        "Sorry, there was a problem creating your spreadsheet. It may help to close Excel and try again.");
  }
}

// No estate is needed, as the constructor alone sets up the columns to edit.
void TScheduleReportDM::DisplayCustomiser() {
  TScheduleReportDM module;
  TReportCustomiser::ShowColumnsEditor(kPreferences, module.tbSchedule);
}

// The report kinds of this module.
namespace {

std::string TenancyScheduleBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  return TScheduleReportDM::GetScheduleForEstate(ReportObjectAs<TORUEstate>(AObject, "TORUEstate"));
}

// The call runs while static objects are initialised; the constant exists only to make that
// happen.
[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({ReportCode::TenancySchedule}, &TenancyScheduleBody);

}  // namespace
