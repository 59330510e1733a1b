/*
 * Turns a cash flow record into an HTML page, a filled dataset or an Excel sheet, using a
 * short-lived module object built for each request. SetReport stores the record and the type, a
 * Fill method writes rows into a client dataset, and the page producer then asks OnTag for the
 * title, table and chart. That order is needed: the Fill methods, VerticalTable and OnTag all
 * dereference the stored record, and the tables show whatever rows the dataset holds at that
 * moment. The function registered at the end picks the period type, layout and chart for the
 * report manager.
 */
#include "reports/modules/dmrpCashflow.h"

#include <cmath>
#include <functional>
#include <vector>

#include "common/ORULib.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

constexpr const char* kMoneyFormat = FigureFormat::Money;
// Sections for positive, negative (in brackets) and zero (a dash). The yields are already
// multiplied by 100 when they are stored in the rows.
constexpr const char* kYieldFormat = "##0.000%;(##0.000%);-";
// Start of the field names in the horizontal dataset, as in cdHorizontalCashflowPeriod3.
constexpr const char* kHorizontal = "cdHorizontalCashflow";

// Letter put before a period number, so the third quarter reads Q3. A value outside the listed
// cases falls through to M, like the monthly one.
std::string PeriodPrefix(TValuationPeriod APeriod) {
  switch (APeriod) {
    case vpQUARTERLY:
    case vpTHREEMONTHLY:
      return "Q";
    case vpYEARLY:
    case vpTWELVEMONTHLY:
      return "Y";
    case vpMONTHLY:
      break;
  }
  return "M";
}

// The cast also succeeds for derived classes, so a narrower kind has to be tested before this one,
// as PreferenceName does with portfolios.
bool IsHoldingRecord(const TORUCFDataRecord& ARecord) {
  return dynamic_cast<const TORUHoldingObjectCFDataRecord*>(&ARecord) != nullptr;
}

bool IsTenancyRecord(const TORUCFDataRecord& ARecord) {
  return dynamic_cast<const TORUTenancyCFDataRecord*>(&ARecord) != nullptr;
}

// The holding's global settings include loans in DCF.
bool LoansInDCF(const TORUCFDataRecord& ARecord) {
  // A record whose object is not a holding, or a holding without settings, counts as loans left
  // out.
  auto* holding = dynamic_cast<TORUHoldingObject*>(ARecord.ORUObject());
  TORUGlobalValuationSettings* global = holding ? holding->GlobalValuationSettings() : nullptr;
  return global && global->IncludeLoansInDCF();
}

// The record of the valuation itself: a record drawn at another period type
// (a report run) has no discounted figures of its own.
const TORUCFDataRecord& ValuedRecord(const TORUCFDataRecord& ARecord) {
  // Callers compare the address of the result with that of their own record to learn whether the
  // figures come from another one. When no scenario or record is found, the argument itself comes
  // back.
  if (!ARecord.CashflowPeriodsDifferFromValuation) return ARecord;
  auto* object = dynamic_cast<TORUCashFlowObject*>(ARecord.ORUObject());
  TORUScenario* scenario = nullptr;
  if (object)
    scenario = ARecord.ValuationType() == vtTrad ? object->LastTradScenario() : object->LastDCFScenario();
  const TORUCFDataRecord* valued = scenario ? scenario->GetCFDataRecordForObject(object) : nullptr;
  return valued ? *valued : ARecord;
}

// The discounted net income of the valuation gathered into the periods of
// a report run, each of which must be made of whole periods of the valuation
// (the same start, a whole multiple of its length); the exit period carries
// the discounted exit value. Empty when the periods do not nest so.
std::vector<double> NPVOfReportPeriods(const TORUCFDataRecord& AReport, const TORUCFDataRecord& AValued,
                                       bool AWithLoans) {
  // Dates are compared as whole days, so a time of day in the fraction cannot make two equal dates
  // differ.
  auto day = [](TDateTime ADate) { return static_cast<long long>(std::floor(ADate)); };
  const int periods = AReport.NumberOfCFPeriods(), valued = AValued.NumberOfCFPeriods();
  std::vector<double> npv;
  // Runs once over the valuation's periods and is not reset for each report period. With a monthly
  // valuation and quarterly report periods it stands at 0, 3, 6 and 9 when each quarter begins.
  int v = 0;
  for (int i = 0; i < periods; ++i) {
    const TORUCFPeriodData& r = *AReport.CFPeriodData(i);
    if (v >= valued || day(AValued.CFPeriodData(v)->StartDate) != day(r.StartDate)) return {};
    double sum = 0;
    // Adds up the valuation periods that end within this report period. The break leaves v on the
    // period whose end matches, which the check after the loop needs. For a quarter of months, the
    // first two are added and passed, the third is added with v at 2, the check succeeds, and the
    // increment moves on to month four.
    for (; v < valued && day(AValued.CFPeriodData(v)->EndDate) <= day(r.EndDate); ++v) {
      const TORUCFPeriodData& p = *AValued.CFPeriodData(v);
      sum += AWithLoans ? p.DiscountedNetIncome : p.DiscountedNetIncomeWithoutLoans;
      if (day(p.EndDate) == day(r.EndDate)) break;
    }
    if (v >= valued || day(AValued.CFPeriodData(v)->EndDate) != day(r.EndDate)) return {};
    ++v;
    npv.push_back(sum);
  }
  // Valuation periods left over mean that the report stops short of the valuation, so its sum
  // would be incomplete. The empty test also protects back() below when there are no periods.
  if (v != valued || npv.empty()) return {};
  npv.back() += AValued.ResidualValueDiscounted;
  return npv;
}

// One column of a table; the order in the list is the order across the page.
struct TColumnSpec {
  const char* Field;
  const char* Title;
  bool Hidden;
};

// Binds a table to its dataset and appends the columns without clearing earlier ones, so it is
// meant to run once per table.
void SetUpTable(TDataSetTableProducer& ATable, TClientDataSet& AData,
                std::initializer_list<TColumnSpec> ASpecs) {
  ATable.SetDataSet(&AData);
  ATable.MaxRows = 1200;
  ATable.Border = 0;
  ATable.CellSpacing = 3;
  ATable.CellPadding = 3;
  for (const TColumnSpec& spec : ASpecs) {
    const std::string field = spec.Field;
    const THTMLAlign align =
        field == "Period" || field == "Commentary" ? THTMLAlign::haLeft : THTMLAlign::haRight;
    // A hidden column stays in the list and is marked with x instead of being left out. Heading
    // and cells share one alignment.
    ATable.Columns.push_back({field, align, spec.Title, align, spec.Hidden ? "x" : ""});
  }
  ATable.OnFormatCell = ShadeEvenRows;
}

// Adds a currency field and returns it so that the caller can adjust it further. An empty label
// leaves the field's own label as it was; ALabel is dereferenced, so it must not be null.
TField& AddMoney(TClientDataSet& AData, const char* AName, const char* ALabel = "", bool ATagged = false) {
  TField& field = AData.AddField(TFieldType::ftCurrency, AName);
  field.SetDisplayFormat(kMoneyFormat);
  if (*ALabel) field.SetDisplayLabel(ALabel);
  if (ATagged) field.SetTag(1);
  return field;
}

}  // namespace

// Sets up everything that does not depend on a record. The tables keep pointers to member datasets
// and the handlers capture this, which is why the class cannot be copied. The horizontal dataset
// gets no fields here, because their number depends on the periods of the record.
TCashflowReportDM::TCashflowReportDM() {
  auto& c = cdCashflow;
  c.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  c.AddField(TFieldType::ftString, "Period", 50);
  c.AddField(TFieldType::ftDate, "PeriodStartDate").SetVisible(false);
  AddMoney(c, "GrossRent", "Gross Rent", true);
  AddMoney(c, "GroundRent", "Ground Rent", true);
  AddMoney(c, "NetRent", "Net Rent");
  AddMoney(c, "Costs", "", true);
  AddMoney(c, "RevAdjustments", "Rev Adjustments");
  AddMoney(c, "LoanInterestPayments", "Interest Payments");
  AddMoney(c, "LoanPrincipalInOut", "Loan Principal Changes");
  AddMoney(c, "Principal Remaining").SetDisplayFormat(kMoneyFormat);
  AddMoney(c, "LoanAllPayments", "Loans", true);
  AddMoney(c, "NetPayments", "Net Receipts");
  AddMoney(c, "Equity");
  AddMoney(c, "SaleOrPurchase", "Sale / Purchase", true);
  AddMoney(c, "SaleOrPurchaseCosts", "Purchase Costs");
  AddMoney(c, "NetIncome", "Net Income", true);
  AddMoney(c, "NPV", "", true);
  TField& running = c.AddField(TFieldType::ftFloat, "RunningYield");
  running.SetDisplayFormat(kYieldFormat);
  running.SetDisplayLabel("YieldOnPurchaseCost");
  c.AddField(TFieldType::ftFloat, "YieldOnEquity").SetDisplayFormat(kYieldFormat);
  AddMoney(c, "ERV", "", true);
  c.AddField(TFieldType::ftString, "Commentary", 500);
  c.AddField(TFieldType::ftString, "PeriodCount", 10);
  c.CreateDataSet();

  // The four vertical tables read the same dataset and differ only in their columns, so one fill
  // serves whichever table VerticalTable picks.
  SetUpTable(tbEstateDCFCashflow, c,
             {{"Period", "", false},
              {"GrossRent", "", false},
              {"GroundRent", "Gd Rent", false},
              {"RevAdjustments", "", false},
              {"NetRent", "", true},
              {"Costs", "", false},
              {"LoanPrincipalInOut", "", false},
              {"LoanInterestPayments", "", false},
              {"LoanAllPayments", "", false},
              {"NetIncome", "Net Income", false},
              {"RunningYield", "Running Yield", false},
              {"NPV", "", false},
              {"ERV", "", true},
              {"Commentary", "", false}});
  SetUpTable(tbEstateIRRCashflow, c,
             {{"Period", "", false},
              {"SaleOrPurchase", "Sale/Purchase", false},
              {"SaleOrPurchaseCosts", "", true},
              {"GrossRent", "", false},
              {"RevAdjustments", "", false},
              {"GroundRent", "Gd Rent", false},
              {"NetRent", "", true},
              {"Costs", "", false},
              {"LoanPrincipalInOut", "", true},
              {"LoanInterestPayments", "", true},
              {"LoanAllPayments", "Loans", false},
              {"NetPayments", "", true},
              {"NetIncome", "Net Income", false},
              {"RunningYield", "Running Yield", false},
              {"YieldOnEquity", "Yield on Equity", false},
              {"ERV", "", true},
              {"Commentary", "", false},
              {"Principal Remaining", "", true},
              {"Equity", "", true}});
  SetUpTable(tbTenancyCashflowDCF, c,
             {{"Period", "", false},
              {"GrossRent", "", false},
              {"RevAdjustments", "", false},
              {"Costs", "", false},
              {"NetRent", "", false},
              {"NetPayments", "", true},
              {"ERV", "ERV", false},
              {"NPV", "", false},
              {"Commentary", "", false}});
  SetUpTable(tbTenancyCashflowIRR, c,
             {{"Period", "", false},
              {"GrossRent", "", false},
              {"RevAdjustments", "", false},
              {"NetRent", "", false},
              {"ERV", "ERV", false},
              {"NPV", "", false},
              {"Commentary", "", false}});

  tbHorizonCashflow.SetDataSet(&cdHorizontalCashflow);
  tbHorizonCashflow.MaxRows = 2000;
  tbHorizonCashflow.Border = 0;
  tbHorizonCashflow.CellSpacing = 3;
  tbHorizonCashflow.CellPadding = 3;
  // Formats body cells and leaves the heading, row 0, with its shading only. It looks at the
  // dataset's current record, so it relies on the dataset standing on the row being drawn.
  tbHorizonCashflow.OnFormatCell = [this](TTableCell& cell) {
    ShadeEvenRows(cell);
    if (cell.Row == 0) return;
    // Escaping has to come before the tags are added, since the cell is handed back as HTML and
    // the tags must survive.
    std::string text = HTMLEscape(cell.Text);
    // A name with no figure in the first period is a heading row, such as the property name in a
    // portfolio, and is set in italics.
    if (cell.Column == 0 && !text.empty() && cdHorizontalCashflow.FieldCount() > 1 &&
        cdHorizontalCashflow.Fields()[1].IsNull())
      text = "<i>" + text + "</i>";
    if (text.empty()) text = "&nbsp;";
    // The heading is row 0, so the last record has a row number equal to the record count. For a
    // single holding that is the Net Income row.
    if (cell.Row == cdHorizontalCashflow.RecordCount()) text = "<B>" + text + "</B>";
    cell.Text = text;
    cell.IsHTML = true;
  };

  // The two pages share this frame and differ only in the table tag between head and tail. The
  // chart tag carries its image markup as a parameter, in which OnTag replaces the word
  // ChartFileName.
  const std::string head =
      "<h4>Cashflow - <#ObjectName></h4>\n<hr width=200 align=left>\n<p>\n<table width=100%><tr><td>\n";
  const std::string tail = "</td></tr></table>\n<p>&nbsp;<p>\n<#Chart Code=\"<IMG SRC=ChartFileName>\">\n";
  ppCashflow.HTMLDoc = head + "<#Cashflow>" + tail;
  ppHorizonCashflow.HTMLDoc = head + "<#HCashflow>" + tail;
  auto handler = [this](const std::string& tag, const TTagParams& params, std::string& text) {
    OnTag(tag, params, text);
  };
  ppCashflow.OnHTMLTag = handler;
  ppHorizonCashflow.OnHTMLTag = handler;
}

TCashflowReportDM::~TCashflowReportDM() = default;

// Keeps the addresses of the record and the scenario, so both must outlive the use of this module.
// It must be called before any fill, table choice or page content.
void TCashflowReportDM::SetReport(TORUCFDataRecord& ARecord, TValType AType, TORUIRRScenario* ABasisScenario,
                                  const std::string& AChartFileName) {
  fRecord = &ARecord;
  fChartFileName = AChartFileName;
  // Any type other than IRR, a traditional valuation included, is reported in the DCF form.
  fValType = AType == vtIRR ? vtIRR : vtDCF;
  fBasisScenario = ABasisScenario;
}

// Portfolios and estates share a table here; only their preference names keep their column choices
// apart.
TDataSetTableProducer& TCashflowReportDM::VerticalTable() {
  if (IsTenancyRecord(*fRecord)) return fValType == vtIRR ? tbTenancyCashflowIRR : tbTenancyCashflowDCF;
  return fValType == vtIRR ? tbEstateIRRCashflow : tbEstateDCFCashflow;
}

// Builds names such as ReportPrefs_Cashflow_Estate_IRR. They must stay spelt as in
// DisplayCustomiser, or the columns a user edits there would not be the ones looked up for the
// page.
std::string TCashflowReportDM::PreferenceName() const {
  std::string kind = "Tenancy";
  if (dynamic_cast<const TORUPortfolioCFDataRecord*>(fRecord))
    kind = "Portfolio";
  else if (IsHoldingRecord(*fRecord))
    kind = "Estate";
  return "ReportPrefs_Cashflow_" + kind + (fValType == vtIRR ? "_IRR" : "_DCF");
}

// Replaces the rows with one per period. A DCF report then has its last period renamed to Exit and
// a TOTAL row added; an IRR report ends with its Sale row.
void TCashflowReportDM::FillVerticalCashflow() {
  TORUCFDataRecord& record = *fRecord;
  auto& c = cdCashflow;
  c.EmptyDataSet();
  const bool irr = fValType == vtIRR;
  const bool holding = IsHoldingRecord(record);
  const bool tenancy = IsTenancyRecord(record);
  const bool withLoans = holding && LoansInDCF(record);
  const std::string prefix = PeriodPrefix(record.CashflowPeriods);
  // Brings the ERV down to one period: 12,000 with 4 periods a year is shown as 3,000.
  const int perYear = PeriodsPerYear(record.CashflowPeriods);
  const TORUCFDataRecord& valued = ValuedRecord(record);
  // The amount that yields are measured against. It stays 0 for an IRR report without a basis
  // scenario, and the yield and equity fields are then left null.
  double basis = 0;
  if (!irr)
    basis = valued.DCFValueWithoutPurchaseCosts();
  else if (fBasisScenario)
    basis = fBasisScenario->PurchPriceWithCostsForYieldCalcs();
  // A report run has no discounted income of its own: its rows show the
  // valuation's, where its periods are made of the valuation's.
  const std::vector<double> reportNPV =
      !irr && &valued != &record ? NPVOfReportPeriods(record, valued, withLoans) : std::vector<double>();
  // Null for a tenancy record, whose rows therefore carry no equity figures.
  auto* holdingRecord = dynamic_cast<TORUHoldingObjectCFDataRecord*>(&record);
  double sumGross = 0, sumNet = 0, sumAdj = 0, sumNPV = 0, sumIncome = 0;
  const int periods = record.NumberOfCFPeriods();
  for (int i = 0; i < periods; ++i) {
    const TORUCFPeriodData& p = *record.CFPeriodData(i);
    const bool sale = irr && i == periods - 1;
    c.Append();
    auto set = [&c](const char* name, double value) { c.FieldByName(name).SetAsFloat(value); };
    c.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    std::string period;
    // If the dates cannot be put into words, the row keeps an empty period name and the report
    // goes on.
    try {
      period = sale ? "Sale" : p.StartAndEndDatesAsText();
    } catch (const std::exception&) {
    }
    c.FieldByName("Period").SetAsString(period);
    // Ground rent and costs are stored negated, so a ground rent of 500 becomes -500 beside a
    // positive gross rent. Capital expenditure is taken off the net receipts only for a tenancy; a
    // holding's Net Receipts column leaves it out.
    c.FieldByName("PeriodStartDate").SetAsDateTime(p.StartDate);
    set("GrossRent", p.GrossRent);
    set("GroundRent", -p.GR());
    set("NetRent", p.NetRent());
    set("Costs", -p.CapitalExpenditureCosts);
    set("RevAdjustments", -p.RevenueAdjustment());
    set("LoanInterestPayments", -p.LoanPayments());
    set("LoanPrincipalInOut", -p.LoanPrin());
    set("Principal Remaining", -p.LoanPrincipalRemaining());
    set("LoanAllPayments", p.LoanPrin() - p.LoanPayments());
    set("NetPayments", p.NetRent() - p.LoanPayments() - p.GR() - (tenancy ? p.CapitalExpenditureCosts : 0));
    set("SaleOrPurchase", p.SalePrice() - p.PurchasePrice());
    set("SaleOrPurchaseCosts", -p.PurchaseAndSaleCosts());
    set("NetIncome", p.NetIncome());
    // The gathered list is either empty or has exactly one entry per period, so the index is
    // within range.
    if (!reportNPV.empty())
      set("NPV", reportNPV[i]);
    else
      set("NPV", withLoans ? p.DiscountedNetIncome : p.DiscountedNetIncomeWithoutLoans);
    // Needs a positive basis to divide by, and passes over the sale row, which is not a period of
    // letting.
    if (basis > 0 && !sale) {
      set("RunningYield", p.RunningYieldOnNetRent(basis) * 100);
      if (holdingRecord) {
        // Basis less the loan principal still owed in this period: 1,000,000 with 600,000
        // outstanding leaves an equity of 400,000.
        const double equity = basis - holdingRecord->GetTotalLoanRemainingPrincipalForPeriod(i);
        set("Equity", equity);
        set("YieldOnEquity", p.RunningYieldOnNetRent(equity) * 100);
      }
    }
    set("ERV", p.ERVAtStart / perYear);
    // An IRR report leaves the commentary of an extra period blank.
    if (!(irr && p.ExtraPeriod)) c.FieldByName("Commentary").SetAsString(p.Commentary());
    c.FieldByName("PeriodCount").SetAsString(prefix + IntToStr(i + 1));
    c.Post();
    // The totals are read back from the fields just posted, so they add up what the dataset holds
    // and not the raw figures.
    sumGross += c.FieldByName("GrossRent").AsFloat();
    sumNet += c.FieldByName("NetRent").AsFloat();
    sumAdj += c.FieldByName("RevAdjustments").AsFloat();
    sumNPV += c.FieldByName("NPV").AsFloat();
    sumIncome += c.FieldByName("NetIncome").AsFloat();
  }
  if (!irr) {
    // The last period is the exit: it is shown with the discounted exit
    // value in its NPV, so that the column adds up to the TOTAL row.
    const double exitValue = &valued == &record ? record.ResidualValueDiscounted : 0;
    // exitValue is 0 when the discounted income came from another record, because
    // NPVOfReportPeriods has already put the exit value into its last entry and adding it again
    // would count it twice. Otherwise a last period of 800 with a discounted exit of 10,000 shows
    // 10,800.
    if (c.RecordCount() > 0) {
      c.Last();
      c.Edit();
      c.FieldByName("Period").SetAsString("Exit");
      c.FieldByName("NPV").SetAsFloat(c.FieldByName("NPV").AsFloat() + exitValue);
      c.Post();
    }
    // Added even when there are no periods, with zero sums. Fields that are not summed, such as
    // the yields, stay null.
    c.Append();
    c.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    c.FieldByName("Period").SetAsString("TOTAL:");
    c.FieldByName("GrossRent").SetAsFloat(sumGross);
    c.FieldByName("NetRent").SetAsFloat(sumNet);
    c.FieldByName("RevAdjustments").SetAsFloat(sumAdj);
    // The TOTAL is the sum of the rows shown; rows that cannot show the
    // valuation's discounted income leave it as "-" too.
    const bool npvShown = &valued == &record || !reportNPV.empty();
    // sumNPV was gathered before the Exit row was edited, so the exit value is added here as well
    // to agree with the column.
    c.FieldByName("NPV").SetAsFloat(npvShown ? sumNPV + exitValue : 0);
    c.FieldByName("NetIncome").SetAsFloat(sumIncome);
    c.Post();
  }
  c.First();
}

// Rebuilds the dataset from its fields up, since the columns follow the number of periods. Four
// periods give six fields: the name at 0, the periods at 1 to 4 and the total at 5.
// AddBreakdownRows relies on these positions.
void TCashflowReportDM::FillHorizontalCashflow() {
  TORUCFDataRecord& record = *fRecord;
  auto& h = cdHorizontalCashflow;
  // The old fields must go first, or a second fill would add the same names again.
  h.Close();
  h.ClearFields();
  const int periods = record.NumberOfCFPeriods();
  const std::string prefix = PeriodPrefix(record.CashflowPeriods);
  const std::string name = kHorizontal;
  TField& entity = h.AddField(TFieldType::ftString, name + "EntityName", 100);
  const TORUObject* object = record.ORUObject();
  entity.SetDisplayLabel(object ? object->DisplayName() : record.DisplayName);
  for (int i = 1; i <= periods; ++i) {
    TField& field = h.AddField(TFieldType::ftCurrency, name + "Period" + IntToStr(i));
    field.SetDisplayLabel(prefix + IntToStr(i));
    field.SetDisplayFormat(kMoneyFormat);
  }
  h.AddField(TFieldType::ftCurrency, name + "Total").SetDisplayFormat(kMoneyFormat);
  h.FieldByName(name + "Total").SetDisplayLabel("Total");
  h.CreateDataSet();

  // Each property gets a row with its name, its breakdown and a spacer. A property without a
  // record of its own still gets the name and the spacer.
  if (auto* portfolio = dynamic_cast<TORUPortfolioCFDataRecord*>(&record)) {
    auto* holding = dynamic_cast<TORUPortfolio*>(portfolio->ORUObject());
    for (int i = 0; holding && i < holding->NumberOfProperties(); ++i) {
      TORUEstate* estate = holding->GetEstate(i);
      h.Append();
      h.Fields()[0].SetAsString(estate->DisplayName());
      h.Post();
      if (auto* estateRecord =
              dynamic_cast<TORUHoldingObjectCFDataRecord*>(portfolio->GetCFDataRecordForObject(estate)))
        AddBreakdownRows(*estateRecord);
      h.Append();
      h.Fields()[0].SetAsString(" ");
      h.Post();
    }
  } else if (auto* holding = dynamic_cast<TORUHoldingObjectCFDataRecord*>(&record)) {
    AddBreakdownRows(*holding);
  }
  h.First();

  using enum THTMLAlign;
  tbHorizonCashflow.Columns.clear();
  for (int i = 0; i < h.FieldCount(); ++i) {
    const THTMLAlign align = i == 0 ? haLeft : haRight;
    tbHorizonCashflow.Columns.push_back({h.Fields()[i].FieldName(), align, "", align, ""});
  }
  // Takes out the exit period's column, which stands just before the total: with four periods,
  // index 4 of six. The field itself stays in the dataset. Without periods, the second column from
  // the end would be the name, hence the test.
  if (fValType != vtIRR && periods > 0) tbHorizonCashflow.Columns.erase(tbHorizonCashflow.Columns.end() - 2);
}

// Appends the rows of one holding. The fields must already exist, made by FillHorizontalCashflow
// for the reported record.
void TCashflowReportDM::AddBreakdownRows(TORUHoldingObjectCFDataRecord& AHolding) {
  auto& h = cdHorizontalCashflow;
  // Taken from the reported record and not from AHolding, because the columns were made for the
  // former.
  const int periods = fRecord->NumberOfCFPeriods();
  // A DCF page leaves out the exit period's column: the total is of the
  // periods shown.
  const int shown = fValType == vtIRR ? periods : periods - 1;
  // One row of a figure per period of the record, and its total.
  auto addRow = [&](const std::string& label, const TORUCFDataRecord& record,
                    const std::function<double(const TORUCFPeriodData&)>& figure) {
    h.Append();
    h.Fields()[0].SetAsString(label);
    double sum = 0;
    // A record with fewer periods leaves its remaining columns null, and periods beyond the
    // columns are ignored.
    for (int i = 0; i < periods && i < record.NumberOfCFPeriods(); ++i) {
      const double value = figure(*record.CFPeriodData(i));
      h.Fields()[i + 1].SetAsFloat(value);
      // On a DCF page with four periods of 10 each, shown is 3 and the total is 30, though all
      // four values are stored.
      if (i < shown) sum += h.Fields()[i + 1].AsFloat();
    }
    h.Fields()[periods + 1].SetAsFloat(sum);
    h.Post();
  };
  auto* object = dynamic_cast<TORUHoldingObject*>(AHolding.ORUObject());
  if (!object) return;
  const bool irr = fValType == vtIRR;
  for (int i = 0; i < object->GetNumberOfTenancies(); ++i) {
    TORUTenancy* tenancy = object->GetTenancy(i);
    const TORUCFDataRecord* record = AHolding.GetCFDataRecordForObject(tenancy);
    // A tenancy without results in this holding gets no rows.
    if (!record) continue;
    addRow(tenancy->DisplayName(), *record, [](const TORUCFPeriodData& p) { return p.GrossRent; });
    // Adjustments and costs follow the tenancy's rent row and appear only where the tenancy has
    // them.
    if (tenancy->HasRevenueAdjustment())
      addRow("Adjustments", *record, [](const TORUCFPeriodData& p) { return -p.RevenueAdjustment(); });
    if (tenancy->HasCapitalExpenditure())
      addRow("Costs", *record, [](const TORUCFPeriodData& p) { return -p.CapitalExpenditureCosts; });
  }
  TORUGlobalValuationSettings* global = object->GlobalValuationSettings();
  // Ground rent gets a row of its own unless it is allocated to the units. A holding without
  // settings counts as not allocated.
  if (object->IsLeasehold() && !(global && global->AllocateGroundRentToUnits())) {
    TORUTenancy* groundRent = object->GetFirstGroundRent();
    if (const TORUCFDataRecord* record = AHolding.GetCFDataRecordForObject(groundRent))
      addRow(groundRent->DisplayName(), *record, [](const TORUCFPeriodData& p) { return -p.GR(); });
  }
  // An IRR page shows the costs row even when the holding lists no costs; a DCF page shows it only
  // when there are some.
  if (irr || object->NumberOfCosts() > 0)
    addRow("Costs", AHolding, [](const TORUCFPeriodData& p) { return -p.AllCosts(); });
  // Principal less payments: 1,000 drawn with 50 paid gives 950, and a period with payments alone
  // is negative.
  if (object->NumberOfLoans() > 0)
    addRow("Loans", AHolding, [](const TORUCFPeriodData& p) { return p.LoanPrin() - p.LoanPayments(); });
  if (irr)
    addRow("Sale/Purchase", AHolding,
           [](const TORUCFPeriodData& p) { return p.SalePrice() - p.PurchasePrice(); });
  // Must stay last, since the table sets its final row in bold.
  addRow("Net Income", AHolding, [](const TORUCFPeriodData& p) { return p.NetIncome(); });
}

// Called for each tag while a page's content is produced. A tag not handled here leaves AText as
// it came in.
void TCashflowReportDM::OnTag(const std::string& ATag, const TTagParams& AParams, std::string& AText) {
  if (SameText(ATag, "ObjectName")) {
    AText = HTMLEscape(fRecord->DisplayName);
  } else if (SameText(ATag, "Cashflow")) {
    TDataSetTableProducer& table = VerticalTable();
    // The saved choice of columns is applied first and ground rent removed after it, so that a
    // saved choice cannot bring the column back for an estate that is not leasehold.
    TReportCustomiser::CustomiseColumns(PreferenceName(), table);
    auto* estate = dynamic_cast<TORUHoldingObject*>(fRecord->ORUObject());
    if (dynamic_cast<TORUEstateCFDataRecord*>(fRecord) && estate && !estate->IsLeasehold())
      std::erase_if(table.Columns, [](const TTableColumn& c) { return c.FieldName == "GroundRent"; });
    AText = table.Content();
  } else if (SameText(ATag, "HCashflow")) {
    AText = tbHorizonCashflow.Content();
  } else if (SameText(ATag, "Chart") && !fChartFileName.empty()) {
    // The quotes around the file name are added here because the template has none. Without a
    // chart file this branch is not reached.
    AText = StringReplace(AParams.Value("Code"), "ChartFileName", "\"" + HTMLEscape(fChartFileName) + "\"",
                          true, true);
  }
}

namespace {

// The holding's last IRR scenario when the record is a holding's.
TORUIRRScenario* BasisScenarioOf(const TORUCFDataRecord& ARecord) {
  // A tenancy has no basis scenario, so its IRR rows carry no yields.
  if (!IsHoldingRecord(ARecord)) return nullptr;
  auto* holding = dynamic_cast<TORUHoldingObject*>(ARecord.ORUObject());
  return holding ? holding->LastIRRScenario() : nullptr;
}

// Copies the rows and, by name, each field's visibility, label and format.
void CopyVertical(const TClientDataSet& ASource, TClientDataSet& ADest) {
  // The rows go in first and the display settings follow, field by field. A field with no namesake
  // in the source keeps its own settings.
  ADest.SetData(ASource.Data());
  for (int i = 0; i < ADest.FieldCount(); ++i)
    if (const TField* from = ASource.FindField(ADest.Fields()[i].FieldName())) {
      ADest.Fields()[i].SetVisible(from->Visible());
      ADest.Fields()[i].SetDisplayLabel(from->DisplayLabel());
      ADest.Fields()[i].SetDisplayFormat(from->DisplayFormat());
      ADest.Fields()[i].SetTag(from->Tag());
    }
}

// Runs one vertical report from start to end. The basis scenario is looked up for IRR only, since
// a DCF fill takes its basis from the valued record. A null ADataSet skips the copy.
std::string VerticalReport(TORUCFDataRecord& ARecord, TValType AType, const std::string& AChart,
                           TClientDataSet* ADataSet) {
  TCashflowReportDM module;
  module.SetReport(ARecord, AType, AType == vtIRR ? BasisScenarioOf(ARecord) : nullptr, AChart);
  module.FillVerticalCashflow();
  if (ADataSet) CopyVertical(module.cdCashflow, *ADataSet);
  return module.ppCashflow.Content();
}

// No basis scenario is needed, since the horizontal layout has no yields.
std::string HorizontalReport(TORUCFDataRecord& ARecord, TValType AType, const std::string& AChart) {
  TCashflowReportDM module;
  module.SetReport(ARecord, AType, nullptr, AChart);
  module.FillHorizontalCashflow();
  return module.ppHorizonCashflow.Content();
}

}  // namespace

std::string TCashflowReportDM::GetCashflowReportForDCF(TORUCFDataRecord& ACFDataRecord,
                                                       const std::string& ChartFileName,
                                                       TClientDataSet* ADataSet) {
  return VerticalReport(ACFDataRecord, vtDCF, ChartFileName, ADataSet);
}

std::string TCashflowReportDM::GetCashflowReportForIRR(TORUCFDataRecord& ACFDataRecord,
                                                       const std::string& ChartFileName,
                                                       TClientDataSet* ADataSet) {
  return VerticalReport(ACFDataRecord, vtIRR, ChartFileName, ADataSet);
}

std::string TCashflowReportDM::GetDetailedCashflowReportForDCF(TORUCFDataRecord& ACFDataRecord,
                                                               const std::string& ChartFileName) {
  return HorizontalReport(ACFDataRecord, vtDCF, ChartFileName);
}

std::string TCashflowReportDM::GetDetailedCashflowReportForIRR(TORUCFDataRecord& ACFDataRecord,
                                                               const std::string& ChartFileName) {
  return HorizontalReport(ACFDataRecord, vtIRR, ChartFileName);
}

void TCashflowReportDM::GetDataSetForCashflow(TORUCFDataRecord& ACFDataRecord, TClientDataSet& AClientDataSet,
                                              bool DeleteTotalsLine) {
  TCashflowReportDM module;
  // The type comes from the record itself. No basis scenario is passed, so for an IRR record the
  // yield and equity fields stay null.
  module.SetReport(ACFDataRecord, ACFDataRecord.ValuationType(), nullptr, "");
  module.FillVerticalCashflow();
  CopyVertical(module.cdCashflow, AClientDataSet);
  if (DeleteTotalsLine && AClientDataSet.RecordCount() > 0) {
    AClientDataSet.Last();
    AClientDataSet.Delete();
  }
  AClientDataSet.First();
}

// Fills the dataset itself, so a caller needs only SetReport first.
void TCashflowReportDM::ExportToExcel(TCashflowLayout ALayout) {
  TClientDataSet* data = &cdCashflow;
  if (ALayout == clHorizontalWithBreakdown) {
    FillHorizontalCashflow();
    data = &cdHorizontalCashflow;
  } else {
    FillVerticalCashflow();
    TReportCustomiser::CustomiseColumns(PreferenceName(), VerticalTable());
  }
  TORUDataSetToExcel excel;
  excel.SetDataSet(data);
  excel.Title1 = "ORU Kestro";
  excel.Title2 = "Cashflow Export";
  // A record without an object is titled with its own display name.
  const TORUObject* object = fRecord->ORUObject();
  excel.Title3 = object ? object->ShortName() : fRecord->DisplayName;
  excel.GridLines = TORUGridLines::grNone;
  excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  excel.PrintToSinglePage = true;
  excel.TotalTagValue = 9999;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  excel.Execute();
}

void TCashflowReportDM::ExportDCFCashflowToExcel(TORUCFDataRecord& ACFDataRecord,
                                                 TCashflowLayout CashflowLayout) {
  TCashflowReportDM module;
  module.SetReport(ACFDataRecord, vtDCF, nullptr, "");
  module.ExportToExcel(CashflowLayout);
}

void TCashflowReportDM::ExportIRRCashflowToExcel(TORUCFDataRecord& ACFDataRecord,
                                                 TCashflowLayout CashflowLayout) {
  TCashflowReportDM module;
  // The scenario is passed so that the yields in the sheet have a purchase price to be measured
  // against.
  module.SetReport(ACFDataRecord, vtIRR, BasisScenarioOf(ACFDataRecord), "");
  module.ExportToExcel(CashflowLayout);
}

// Opens the column editor for codes 80 to 85 and does nothing for any other index. Estate and
// portfolio entries share a table but save under separate names.
void TCashflowReportDM::DisplayCustomiser(int ReportIndex) {
  TCashflowReportDM module;
  struct TEntry {
    int Index;
    TDataSetTableProducer* Table;
    const char* Name;
  };
  const TEntry entries[] = {{80, &module.tbEstateDCFCashflow, "ReportPrefs_Cashflow_Estate_DCF"},
                            {81, &module.tbTenancyCashflowDCF, "ReportPrefs_Cashflow_Tenancy_DCF"},
                            {82, &module.tbEstateDCFCashflow, "ReportPrefs_Cashflow_Portfolio_DCF"},
                            {83, &module.tbEstateIRRCashflow, "ReportPrefs_Cashflow_Estate_IRR"},
                            {84, &module.tbTenancyCashflowIRR, "ReportPrefs_Cashflow_Tenancy_IRR"},
                            {85, &module.tbEstateIRRCashflow, "ReportPrefs_Cashflow_Portfolio_IRR"}};
  for (const TEntry& entry : entries)
    if (entry.Index == ReportIndex) TReportCustomiser::ShowColumnsEditor(entry.Name, *entry.Table);
}

// The report kinds of this module: the cash flows, 80 to 89.
namespace {

// The record at the manager's period type; the detailed layouts for 86 to 89
// (an empty one falls back to the ordinary layout, which fills the export).
std::string CashflowBody(THTMLReportManagerDM& AManager, TORUSaveableObject* AObject, int ACode) {
  auto& record = ReportObjectAs<TORUCFDataRecord>(AObject, "TORUCFDataRecord");
  // When there is no record for the chosen period type, the record is reported as it stands.
  TORUCFDataRecord* reported = record.GetCFDataRecordForReport(AManager.CashflowBasis);
  if (!reported) reported = &record;
  // The page refers to the picture only by its file name, so the file must outlast this function;
  // the manager is given it to delete later.
  const std::string chart =
      AManager.IncludeChartsWithCashflows ? ReportCharts::CashflowChart(*reported, 350, 600) : "";
  AManager.AddFileToBeDeleted(chart);
  std::string body;
  // Even codes take the DCF form and odd ones the IRR form.
  if (ACode == 86 || ACode == 88) body = TCashflowReportDM::GetDetailedCashflowReportForDCF(*reported, chart);
  if (ACode == 87 || ACode == 89) body = TCashflowReportDM::GetDetailedCashflowReportForIRR(*reported, chart);
  if (!body.empty()) return body;
  // Here the valuation type of the original record decides, not the code: 80 and 83 give the same
  // page for the same record. These are also the only paths that fill the manager's export data.
  if (record.ValuationType() != vtIRR)
    return TCashflowReportDM::GetCashflowReportForDCF(*reported, chart, &AManager.cdExportData);
  return TCashflowReportDM::GetCashflowReportForIRR(*reported, chart, &AManager.cdExportData);
}

// Registration happens as a side effect of initialising this constant when the program starts; its
// value is not read, hence the attribute.
[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({80, 81, 82, 83, 84, 85, 86, 87, 88, 89}, &CashflowBody);
// Stops the build if the range of cash flow codes no longer matches the ends of the list above.
static_assert(ReportCode::CashflowFirst == 80 && ReportCode::CashflowLast == 89);

}  // namespace
