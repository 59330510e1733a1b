/*
 * Builds the valuation summary reports: HTML pages for DCF, traditional and IRR valuations of one
 * holding, a portfolio table with an Excel export, and datasets of the same figures. Each class
 * operation makes its own module, points it at a scenario or cash flow record, fills the tag map
 * and then asks page producers for their content. The templates hold only tag names, which OnTag
 * looks up in that map, so the tags must be filled before Content is called. The type-specific
 * fill runs after the common one and may replace its entries. The registrations at the end connect
 * report codes to these operations.
 */
#include "reports/modules/dmrpValuationSummary.h"

#include <cmath>
#include <memory>

#include "common/ORULib.h"
#include "model/engine/ORUTraditionalValue.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/StringList.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/ReportFigures.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

using namespace ReportFigures;

namespace {

constexpr const char* kMoneyFormat = FigureFormat::Money;
// The parts give the layout for positive, negative and zero figures. The yields stored under this
// format have already been multiplied by 100, so a yield of 0.0625 is held as 6.25.
constexpr const char* kYieldFormat = "##0.000%;(###.000%);-";

// This head is shared by the DCF, traditional and single-holding IRR pages. The ground rent and
// adjustment tags stand for whole table rows rather than cell text, which lets a row vanish when
// its amount is zero. The area tag follows the unit count directly because its text brings its own
// leading space and brackets.
constexpr const char* kCommon = R"(<h4>Property Valuation Summary</h4>
<hr width=200 align=left>
<p><b><#ObjectName></b><br><i><#Address></i><br><#SurveyorName></p>
<table width=500>
<tr><td>Valuation Date:</td><td align=right><#ValuationDate></td></tr>
<tr><td>Valuation Method:</td><td align=right><#ValuationMethod> <#ValuationMethod2></td></tr>
<tr><td></td><td align=right><#ValuationBasis></td></tr>
</table>
<table width=500>
<tr><td>Number of units:</td><td align=right><#UnitCount><#Area></td></tr>
<tr><td>&nbsp;</td><td></td></tr>
<tr><td><u>Contracted Rent</u></td><td></td></tr>
<tr><td>Units:</td><td align=right><#ContractedRent></td></tr>
<#ContractedGRLabel><#ContractedRevAdj>
<tr><td><b>Total Contracted:</b></td><td align=right><b><#TotalContractedRent></b></td></tr>
<tr><td><u>Passing Rent at Valuation Date</u></td><td></td></tr>
<tr><td>Units:</td><td align=right><#PassingRent></td></tr>
<#PassingGRLabel><#PassingRevAdjLabel>
<tr><td><b>Total Passing:</b></td><td align=right><b><#TotalPassingRent></b></td></tr>
<tr><td>&nbsp;</td><td></td></tr>
<tr><td>Estimated Rental Value (ERV):</td><td align=right><#ERV></td></tr>
<tr><td>Tenure</td><td align=right><#Tenure></td></tr>
</table>
)";

// One value row of the three-column details table.
std::string Row(const std::string& ALabel, const std::string& ATag, bool ABold = false) {
  // The tag with suffix 2 goes in the middle column and the plain tag in the right-hand one, so
  // Row("Total NPV of Cashflow:", "NPV") asks for NPV2 and then NPV. The column lambdas in the
  // fill methods write under the same two suffixes. A label may itself contain a tag, since it
  // becomes part of the template before the page is produced.
  const std::string open = ABold ? "<b>" : "", close = ABold ? "</b>" : "";
  return "<tr><td>" + ALabel + "</td><td align=right width=25%>" + open + "<#" + ATag + "2>" + close +
         "</td><td align=right width=25%>" + open + "<#" + ATag + ">" + close + "</td></tr>\n";
}

constexpr const char* kBlankRow = "<tr><td>&nbsp;</td><td></td><td></td></tr>\n";
// Opens the details table that kPreviousRow closes, so a template that begins with one has to end
// with the other.
constexpr const char* kDetailsHead = "<p><b>Valuation Details</b></p>\n<table width=500>\n";
// Label2 heads the middle column and Label1 the right-hand one, matching the order in which Row
// places its suffixed and plain tags. Label2 is filled only when there is a second record to
// compare.
constexpr const char* kColumnHeads =
    "<tr><td></td><td align=right><i><#Label2></i></td><td align=right><i><#Label1></i></td></tr>\n";
// The fill methods supply both tags only for a holding that uses stamp duty bands.
constexpr const char* kBandedRow =
    "<tr><td><#BandedStampDutyLabel></td><td></td><td align=right><#BandedStampDutyAmount></td></tr>\n";
// The tag spans all three columns because it receives a complete nested table, which FillTradTags
// adds only when the estate has earlier valuations.
constexpr const char* kPreviousRow = "<tr><td colspan=3><#PreviousValuations></td></tr>\n</table>\n";

// These rows are common to the DCF and traditional pages, so a change here shows in both. The
// capital value row is written out because its label is a tag that depends on the holding's area
// unit and is filled only when the area is above zero.
std::string YieldRows() {
  return Row("Initial Yield:", "InitialYield") + Row("Reversionary Yield:", "ReversionaryYield") +
         Row("Equivalent Yield:", "EqYield") + Row("True Equivalent Yield:", "TrueEqYield") +
         "<tr><td><#CapitalCostPSULabel></td><td align=right><#CapitalCostsPSU2></td>"
         "<td align=right><#CapitalCostsPSU></td></tr>\n";
}

std::string DCFTemplate() {
  // The net value row is written out instead of using Row because only its right-hand figure is
  // bold, while Row makes both figures bold or neither.
  return std::string(kDetailsHead) +
         "<tr><td>Analysis Period:</td><td colspan=2 align=right><#HoldPeriod></td></tr>\n" + kBlankRow +
         kColumnHeads + YieldRows() + Row("<#MiscCostsLabel>", "MiscCostsAmount") + kBlankRow +
         Row("Total NPV of Cashflow:", "NPV") + Row("Exit Value at <#EndDate>:", "Residual") + kBlankRow +
         Row("Total before acquisition costs:", "TotalValueWithoutCosts") +
         Row("Less acquisition costs of:", "PurchaseCosts") + kBandedRow +
         "<tr><td>Net Value:</td><td align=right><#TotalValueWithCosts2></td>"
         "<td align=right><b><#TotalValueWithCosts></b></td></tr>\n" +
         kPreviousRow;
}

std::string TradTemplate() {
  // The gross value before capital expenditure has a figure in the middle column only. The Net and
  // Gross captions come from tags of their own, filled when a second record exists, so a page with
  // one column carries no such captions.
  return std::string(kDetailsHead) + kColumnHeads + YieldRows() + kBlankRow +
         "<tr><td><#GrossLabel></td><td align=right><#GrossValueBeforeCosts></td><td></td></tr>\n" +
         Row("<#MiscCostsLabel>", "MiscCostsAmount") + kBlankRow +
         Row("Total before acquisition costs:", "TotalValueWithoutCosts") +
         Row("Less acquisition costs of:", "PurchaseCosts") + kBandedRow +
         "<tr><td></td><td align=right><i><#NetValueLabel></i></td>"
         "<td align=right><i><#GrossValueLabel></i></td></tr>\n" +
         Row("Value:", "TotalValueWithCosts", true) + kPreviousRow;
}

// The purchase and sale cost tags come from FillCommonTags and the prices, yields and rates from
// FillIRRTags, so a page using this template needs both calls.
constexpr const char* kIRR = R"(<table width=500 cellspacing=2 cellpadding=2>
<tr><td>Hold Period:</td><td align=right><#HoldPeriod></td></tr>
<tr><td>Purchase Costs:</td><td align=right><#PurchaseCosts></td></tr>
<tr><td>Sale Costs:</td><td align=right><#SaleCosts></td></tr>
</table>
<table>
<tr><td width=100></td><td width=100></td><td width=100 align=right>Rate</td><td width=100 align=right>Initial Yield</td><td width=100 align=right>Eq Yield</td></tr>
<tr><td>Purchase Price</td><td align=right><#PurchasePrice></td><td align=right><#PurchasePricePSU></td><td align=right><#InitialYieldSimple></td><td align=right><#InitialYieldEq></td></tr>
<tr><td>Sale Price</td><td align=right><#SalePrice></td><td align=right><#SalePricePSU></td><td align=right><#ExitYieldSimple></td><td align=right><#ExitYieldEq></td></tr>
<tr><td><b>IRR <#GearedLabel></b></td><td align=right><b><#IRR></b></td><td></td><td align=right><#UngearedLabel></td><td align=right><#UngearedIRR></td></tr>
</table>
)";

// Takes the place of the common head for a portfolio: it shows a property count and has no
// address, surveyor or passing rent. FillCommonTags supplies its tags, the property count only
// when the object is a portfolio.
constexpr const char* kPortfolioIRR = R"(<h4>Portfolio Valuation Summary</h4>
<hr width=200 align=left>
<p><b><#ObjectName></b></p>
<table width=500>
<tr><td>Valuation Date:</td><td align=right><#ValuationDate></td></tr>
<tr><td>Valuation Method:</td><td align=right><#ValuationMethod></td></tr>
</table>
<table width=500>
<tr><td>Number of properties:</td><td align=right><#PropertyCount></td></tr>
<tr><td>Number of units:</td><td align=right><#UnitCount></td></tr>
<tr><td>Contracted Rent:</td><td align=right><#ContractedRent></td></tr>
<tr><td>Estimated Rental Value (ERV):</td><td align=right><#ERV></td></tr>
<tr><td>Tenure</td><td align=right><#Tenure></td></tr>
</table>
)";

// A page complete in itself, with its own heading, so it is not joined to the common head. It is
// the one template here with the chart tag, which means that producing the other pages never
// causes the chart to be drawn.
constexpr const char* kValSummary2 = R"(<h4>Valuation Summary</h4>
<hr width=200 align=left>
<p><b><#ObjectName></b><br><i><#Address></i><br><#SurveyorName></p>
<table width=500>
<tr><td>Valuation Date:</td><td align=right><#ValuationDate></td></tr>
<tr><td>Net Purchase Price:</td><td align=right><#PurchasePrice></td></tr>
<tr><td>Purchase Costs @ <#PurchaseCosts>:</td><td align=right><#PurchaseCostsAsAmount></td></tr>
<tr><td>Gross Price:</td><td align=right><#PurchasePriceAfterCosts></td></tr>
<tr><td>Gross Rent:</td><td align=right><#ContractedRent></td></tr>
<tr><td>Net Rent:</td><td align=right><#PassingRent></td></tr>
<tr><td>Net Initial Yield:</td><td align=right><#InitialYield></td></tr>
<tr><td>Reversionary Yield:</td><td align=right><#ExitYield></td></tr>
<tr><td>Equivalent Yield:</td><td align=right><#EquivalentYield></td></tr>
<tr><td>&nbsp;</td><td></td></tr>
<tr><td>Average Lease Time to Expiry (Weighted):</td><td align=right><#AverageLeaseTime></td></tr>
<tr><td>Average Lease Time to Breaks (Weighted):</td><td align=right><#AverageLeaseTimeWithBreaks></td></tr>
<tr><td>IRR (Ungeared):</td><td align=right><#UngearedIRR></td></tr>
<tr><td>IRR (Geared):</td><td align=right><#IRR></td></tr>
<tr><td>Gearing:</td><td align=right><#Gearing></td></tr>
<tr><td>Hold Period:</td><td align=right><#HoldPeriod></td></tr>
<tr><td>Interest Rate:</td><td align=right><#InterestRate></td></tr>
<tr><td>Sales Yield:</td><td align=right><#ExitEqYield></td></tr>
<tr><td>Net Receipt:</td><td align=right><#SalePrice></td></tr>
</table>
<#MajorTenantsChart>
)";

// The results tag receives the finished output of tbPortfolioDCFSummary, so the dataset must be
// filled before that tag is set.
constexpr const char* kPortfolioSummary =
    "<p><h4>Portfolio Valuation Summary</h4></p>\n<hr width=200 align=left>\n<p><b><#PortfolioName></b></p>\n"
    "<p>\n<#Results>\n</p>\n";

// The text is for display on the page. FillValuationSummaryRow uses it too, but replaces the
// traditional wording with its own.
std::string ValuationMethodText(TValType AType) {
  switch (AType) {
    case vtIRR:
      return "Internal Rate of Return (IRR)";
    case vtDCF:
      return "Discounted Cashflow (DCF)";
    case vtTrad:
      break;
  }
  // The traditional case breaks out of the switch to reach this line, and a value outside the
  // listed cases ends here as well, so the function always returns a text.
  return "Capitalisation";
}

std::string PeriodTypeText(TValuationPeriod APeriod) {
  switch (APeriod) {
    case vpMONTHLY:
      return "Monthly";
    case vpQUARTERLY:
      return "Quarterly";
    case vpTHREEMONTHLY:
      return "Three Monthly";
    case vpYEARLY:
      return "Annually";
    case vpTWELVEMONTHLY:
      break;
  }
  // Reached by vpTWELVEMONTHLY and by a value that matches no case. Yearly and twelve monthly are
  // separate settings and keep separate wording.
  return "Twelve Monthly";
}

// Used for both the page tag and the dataset field, so the two agree. The expiry date is read only
// for a leasehold.
std::string EstateTenure(const TORUEstate& AEstate) {
  return AEstate.IsLeasehold() ? "Leasehold - Expires " + Date(AEstate.HeadLeaseExpiryDate()) : "Freehold";
}

// Takes the amount as a deduction and negates it, so a ground rent held as 5,000 is shown as minus
// 5,000. The result is a full table row and goes into the tag map unescaped, which is why the
// label should be fixed text.
std::string MinusRow(const char* ALabel, double AAmount) {
  return std::string("<TR><TD>") + ALabel + "</TD><TD align=right>" + Money(-AAmount) + "</TD></TR>";
}

// The traditional value with purchase costs; a value solved from a target
// whose computed figure is exactly 0 shows the holding's last traditional value.
double TradValueWithCosts(const TORUCFDataRecord& ARecord) {
  // The fallback needs three things together: a figure of exactly 0, a calculation type of
  // dcfYieldFromValue, and a record whose object is a holding. In other cases the computed figure
  // is returned, including a true 0. Page and dataset both call this function, so they show the
  // same value.
  const double value = ARecord.GetTraditionalValueWithPurchaseCosts();
  if (value == 0 && ARecord.TradOrDCFCalculationType == dcfYieldFromValue)
    if (auto* holding = dynamic_cast<TORUHoldingObject*>(ARecord.ORUObject())) return holding->LastTradValue;
  return value;
}

// A record without a traditional valuation object counts as having no capital expenditure. The
// sign of the total is passed on unchanged, and FillTradTags relies on that when it works back to
// the gross value.
double TotalOfCapitalExpenditures(const TORUCFDataRecord& ARecord) {
  TORUTraditionalValueBase* trad = ARecord.TradValuationObject();
  return trad ? trad->GetTotalValueOfCapitalExpenditures() : 0;
}

// Row 0 is left out, so data rows count from 1 and the last one has the number RecordCount. With
// two estates and a portfolio total there are 3 records, and row 3 is made bold.
// FillPortfolioSummary must therefore add the total last.
void ShadeAndBoldLast(TTableCell& ACell, const TDataSet& ADataSet) {
  ShadeEvenRows(ACell);
  if (ACell.Row > 0 && ACell.Row == ADataSet.RecordCount()) {
    // The text is escaped by hand because the cell is then marked as HTML. Without the escape, a
    // name containing an ampersand or angle bracket would be read as markup.
    ACell.Text = "<B>" + HTMLEscape(ACell.Text) + "</B>";
    ACell.IsHTML = true;
  }
}

TField& AddMoney(TClientDataSet& AData, const char* AName, const char* ALabel = "") {
  TField& field = AData.AddField(TFieldType::ftCurrency, AName);
  field.SetDisplayFormat(kMoneyFormat);
  // An empty label leaves the field with whatever display label it already has, so callers pass
  // one only where the field name would not do as a heading.
  if (*ALabel) field.SetDisplayLabel(ALabel);
  return field;
}

TField& AddFloat(TClientDataSet& AData, const char* AName, const char* AFormat, const char* ALabel = "") {
  TField& field = AData.AddField(TFieldType::ftFloat, AName);
  field.SetDisplayFormat(AFormat);
  if (*ALabel) field.SetDisplayLabel(ALabel);
  return field;
}

}  // namespace

// Sets up the dataset fields, table columns and templates before a report is filled. The fill
// methods find fields by name, so a field renamed here must be renamed there and in the column
// lists too. The formatting and tag handlers capture this, so the module has to stay at the same
// address while its producers are in use.
TValuationSummaryReportDM::TValuationSummaryReportDM() {
  auto& p = cdPortfolioDCFSummary;
  // Holds the holding's ORUID to identify the row. It is hidden and is not among the HTML table's
  // columns.
  p.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  p.AddField(TFieldType::ftString, "PropertyName", 75);
  p.AddField(TFieldType::ftInteger, "Units");
  AddFloat(p, "Area", kMoneyFormat);
  // The cast is needed because AddFloat returns the base field type, while the currency setting
  // belongs to TFloatField. It holds as long as a field added as ftFloat is of that class.
  auto& rent = static_cast<TFloatField&>(AddFloat(p, "Rent", kMoneyFormat));
  rent.SetCurrency(true);
  AddMoney(p, "ERV");
  AddFloat(p, "InitialYield", kYieldFormat);
  AddFloat(p, "RevYield", kYieldFormat);
  AddFloat(p, "EqYield", kYieldFormat);
  AddMoney(p, "TotalWithoutCosts");
  AddMoney(p, "TotalWithCosts");
  AddFloat(p, "PurchaseCostsPercentage", "##0.0000%;(###.0000%);-", "Costs %");
  // Filled for each estate but not listed in the HTML table's columns, which show the percentage
  // only. It is available to readers of the dataset itself.
  AddMoney(p, "PurchaseCostsAmount", "Purchase Costs");
  AddFloat(p, "CapitalValuePSU", "0.00;(0.00);-", "Capital Value psf");
  AddFloat(p, "RentPSU", "0.00;(0.00);-", "Rent psf");
  AddFloat(p, "ERVPSU", "0.00;(0.00);-", "ERV psf");
  // The fields must all be added before the dataset is created, and the dataset created before
  // rows are appended. The other two datasets follow the same order.
  p.CreateDataSet();

  // One row describes one valuation of whichever kind, so this is the union of the DCF,
  // traditional and IRR fields. FillValuationSummaryRow sets those that belong to the valuation's
  // type and leaves the others untouched.
  auto& v = cdValuationSummary;
  v.AddField(TFieldType::ftString, "ValuationID", 15);
  v.AddField(TFieldType::ftString, "ValuationName", 100);
  v.AddField(TFieldType::ftDate, "ValuationDate");
  v.AddField(TFieldType::ftString, "ValuationMethod", 30);
  v.AddField(TFieldType::ftInteger, "UnitCount");
  v.AddField(TFieldType::ftCurrency, "TotalContractedRent");
  v.AddField(TFieldType::ftCurrency, "TotalERV");
  v.AddField(TFieldType::ftString, "Tenure", 100);
  v.AddField(TFieldType::ftInteger, "AnalysisOrHoldPeriodInMonths");
  v.AddField(TFieldType::ftFloat, "AnalysisOrHoldPeriodInYears");
  v.AddField(TFieldType::ftCurrency, "TotalPVofCashflow");
  v.AddField(TFieldType::ftDate, "CashflowEndDate");
  v.AddField(TFieldType::ftCurrency, "ExitValuation");
  v.AddField(TFieldType::ftCurrency, "PVofExitValuation");
  v.AddField(TFieldType::ftCurrency, "TotalValueWithoutCosts");
  v.AddField(TFieldType::ftFloat, "PurchaseCosts");
  v.AddField(TFieldType::ftCurrency, "TotalValueWithCosts");
  for (const char* name : {"InitialYield", "ReversionaryYield", "EquivOrEquatedYield"})
    v.AddField(TFieldType::ftFloat, name);
  v.AddField(TFieldType::ftCurrency, "RentAtCashflowEnd");
  v.AddField(TFieldType::ftCurrency, "ERVatCashflowEnd");
  v.AddField(TFieldType::ftFloat, "IRRInitialYield");
  v.AddField(TFieldType::ftCurrency, "IRRPurchasePrice");
  v.AddField(TFieldType::ftFloat, "IRRPurchaseEqYield");
  v.AddField(TFieldType::ftCurrency, "IRRSalePrice");
  for (const char* name :
       {"IRRSaleExitYield", "IRRSaleEqYield", "IRRValue", "IRRUngearedValue", "TrueEqYield"})
    v.AddField(TFieldType::ftFloat, name);
  v.AddField(TFieldType::ftMemo, "Address");
  // The label travels with the row because the unit of area depends on the holding, so a reader of
  // the dataset cannot use fixed wording.
  v.AddField(TFieldType::ftString, "CapitalValuePSULabel", 25);
  AddFloat(v, "CapitalValuePSU", "###.00;(###.00);-");
  v.CreateDataSet();

  // Carries the gross value and the entry's ORUID as well as the two fields the HTML table prints,
  // since the same dataset is handed to callers by GetPreviousValuationsDataSetForEstate.
  auto& pv = cdPreviousValuations;
  pv.AddField(TFieldType::ftString, "ORUID", 15);
  auto& net = static_cast<TFloatField&>(AddFloat(pv, "NetValue", "###,###,###", "Net Value"));
  net.SetCurrency(true);
  // AddMoney first applies the usual money format, and the second call replaces it so that net and
  // gross values share the same pattern.
  AddMoney(pv, "GrossValue", "Gross Value").SetDisplayFormat("###,###,###");
  pv.AddField(TFieldType::ftDateTime, "Date").SetDisplayFormat("dd-mmm-yyyy");
  pv.CreateDataSet();

  using enum THTMLAlign;
  tbPortfolioDCFSummary.SetDataSet(&cdPortfolioDCFSummary);
  tbPortfolioDCFSummary.MaxRows = 500;
  tbPortfolioDCFSummary.Border = 0;
  tbPortfolioDCFSummary.CellSpacing = 3;
  tbPortfolioDCFSummary.CellPadding = 3;
  // The order here is the order on the page and need not follow the fields. An empty title leaves
  // the heading to the field, such as the display labels given to the per-area figures above.
  tbPortfolioDCFSummary.Columns = {{"PropertyName", haLeft, "Property", haLeft, ""},
                                   {"Units", haRight, "", haDefault, ""},
                                   {"Area", haRight, "", haDefault, ""},
                                   {"Rent", haRight, "", haDefault, ""},
                                   {"RentPSU", haRight, "", haRight, ""},
                                   {"ERV", haRight, "", haDefault, ""},
                                   {"ERVPSU", haRight, "", haRight, ""},
                                   {"InitialYield", haRight, "Init Yield", haDefault, ""},
                                   {"RevYield", haRight, "Rev Yield", haDefault, ""},
                                   {"EqYield", haRight, "Eq Yield", haDefault, ""},
                                   {"TotalWithoutCosts", haRight, "Total before costs", haDefault, ""},
                                   {"PurchaseCostsPercentage", haRight, "", haRight, ""},
                                   {"TotalWithCosts", haRight, "After Costs", haDefault, ""},
                                   {"CapitalValuePSU", haRight, "", haRight, ""}};
  // The handler looks at the dataset when a cell is formatted, so the record count it tests is the
  // one present when Content runs.
  tbPortfolioDCFSummary.OnFormatCell = [this](TTableCell& cell) {
    ShadeAndBoldLast(cell, cdPortfolioDCFSummary);
  };

  tbPreviousValuations.SetDataSet(&cdPreviousValuations);
  tbPreviousValuations.Columns = {{"Date", haLeft, "", haDefault, ""},
                                  {"NetValue", haRight, "", haRight, ""}};
  tbPreviousValuations.Header = "<p>&nbsp;</p>\n<p>&nbsp;</p>\n<p><b>Previous Valuations</b><br>\n";

  // One handler serves all seven page producers, so they share a single tag map and a tag name
  // means the same thing in each template.
  auto handler = [this](const std::string& tag, const TTagParams&, std::string& text) { OnTag(tag, text); };
  ppValSummaryCommon.HTMLDoc = kCommon;
  ppDCFSummary.HTMLDoc = DCFTemplate();
  ppTradSummary.HTMLDoc = TradTemplate();
  ppIRRSummary.HTMLDoc = kIRR;
  ppPortfolioIRRSummary.HTMLDoc = kPortfolioIRR;
  ppValSummary2.HTMLDoc = kValSummary2;
  ppPortfolioDCFSummary.HTMLDoc = kPortfolioSummary;
  for (TPageProducer* producer : {&ppValSummaryCommon, &ppDCFSummary, &ppTradSummary, &ppIRRSummary,
                                  &ppPortfolioIRRSummary, &ppValSummary2, &ppPortfolioDCFSummary})
    producer->OnHTMLTag = handler;
}

TValuationSummaryReportDM::~TValuationSummaryReportDM() = default;

void TValuationSummaryReportDM::OnTag(const std::string& ATag, std::string& AText) {
  // The chart is tested before the map because it is made on demand. Had it been filled like the
  // other tags, pages without a chart would pay for drawing it.
  if (SameText(ATag, "MajorTenantsChart")) {
    AText = ReportCharts::ImageElement(MajorTenantsChart());
    return;
  }
  const auto found = fTags.find(ATag);
  // A tag with no entry leaves AText as the producer passed it in. The fill methods count on this:
  // they leave out an entry when a figure does not apply instead of storing a blank.
  if (found != fTags.end()) AText = found->second;
}

// The holding's tenants by rent, drawn when a page first asks for it.
const std::string& TValuationSummaryReportDM::MajorTenantsChart() {
  // The result is kept even when it is the empty string used for a missing holding, so the test is
  // whether a value was ever set, not whether it has content. The holding must therefore be set
  // before the first request, because a later change would not redraw the chart.
  if (!fMajorTenantsChart)
    fMajorTenantsChart = fReportingObject ? ReportCharts::AnalysisChart(
                                                *fReportingObject, TAnalysisType::atTenantRent,
                                                "ChartRn" + IntToStr(fReportingObject->Index()), 300, 400)
                                          : std::string();
  return *fMajorTenantsChart;
}

// Makes the scenario's main record the subject of the report. That record must exist and belong to
// a holding object; otherwise an exception is thrown whose message is the class name found, or nil
// when there was no object. The scenario pointers are borrowed, so the scenario must outlive the
// report.
void TValuationSummaryReportDM::SetScenario(TORUScenario& AScenario) {
  fScenario = &AScenario;
  TORUCFDataRecord* record = AScenario.MainCFDataRecord();
  TORUObject* object = record ? record->ORUObject() : nullptr;
  auto* holding = dynamic_cast<TORUHoldingObject*>(object);
  if (!holding) throw Exception(object ? object->ClassName() : std::string("nil"));
  fReportingObject = holding;
  fGlobalValSettings = holding->GlobalValuationSettings();
  fCFDataRecord = record;
  // The scenario without capital expenditure supplies the second column of figures. A null here,
  // or a scenario with no record for the holding, makes the fill methods fall back to one column.
  FScenarioGross = AScenario.GetScenarioWithNoCapEx();
}

// Reports on the given record while taking the surrounding scenario from AMainScenario. A null
// scenario, or one without a main record, is passed over, and the report then has no comparison
// scenario from this call.
void TValuationSummaryReportDM::SetCFDataRecord(TORUCFDataRecord& ARecord, TORUScenario* AMainScenario) {
  // This has to come first, because SetScenario also sets the record, holding and settings to
  // those of the scenario's main record. The lines below then put the requested record in their
  // place. In the other order, an estate's report within a portfolio scenario would show the
  // portfolio's figures.
  if (AMainScenario && AMainScenario->MainCFDataRecord()) SetScenario(*AMainScenario);
  auto* holding = dynamic_cast<TORUHoldingObject*>(ARecord.ORUObject());
  if (!holding) throw Exception(ARecord.ORUObject() ? ARecord.ORUObject()->ClassName() : std::string("nil"));
  fCFDataRecord = &ARecord;
  fReportingObject = holding;
  fGlobalValSettings = holding->GlobalValuationSettings();
}

// Fills the tags that do not depend on the kind of valuation. Some entries in the map are
// ready-made HTML rows, so names, addresses and other free text are escaped here on their way in.
// A holding must already have been set, since it is used without a check; the settings and the
// record may be missing.
void TValuationSummaryReportDM::FillCommonTags() {
  TORUHoldingObject& object = *fReportingObject;
  auto* estate = dynamic_cast<TORUEstate*>(&object);
  auto* portfolio = dynamic_cast<TORUPortfolio*>(&object);
  const TORUPortfolio* first = FirstPortfolioOf(&object);
  if (first && !first->SurveyorName.empty())
    fTags["SurveyorName"] = "Surveyor: " + HTMLEscape(first->SurveyorName);
  if (fGlobalValSettings) {
    fTags["ValuationDate"] = Date(fGlobalValSettings->ValuationDate());
    fTags["ValuationBasis"] =
        PeriodTypeText(fGlobalValSettings->CashflowPeriods()) +
        (fGlobalValSettings->ValuationInAdvanceOrArrears() == valInArrears ? " In Arrears" : " In Advance");
  }
  fTags["ObjectName"] = HTMLEscape(object.DisplayName());
  // The record's own type is preferred, because a record may have been valued by a method other
  // than the one now set on the holding.
  const TValType type = fCFDataRecord ? fCFDataRecord->ValuationType() : object.ValuationType();
  fTags["ValuationMethod"] = ValuationMethodText(type);
  // The note says which way the figure was worked out, from a yield to a value or back from a
  // target value. An IRR valuation never gets it, nor does a record with another calculation type.
  if (type != vtIRR && fCFDataRecord) {
    if (fCFDataRecord->TradOrDCFCalculationType == dcfValueFromInitYield)
      fTags["ValuationMethod2"] = "(from initial yield)";
    else if (fCFDataRecord->TradOrDCFCalculationType == dcfYieldFromValue)
      fTags["ValuationMethod2"] = "(derived from target value)";
  }
  // Lease lengths and an address exist only for an estate, and the property count only for a
  // portfolio. An object that is neither gets none of these tags.
  if (estate) {
    fTags["AverageLeaseTime"] = Fixed(estate->AverageWeightedRemainingLeaseLength(), 1) + " yrs";
    fTags["AverageLeaseTimeWithBreaks"] =
        Fixed(estate->AverageWeightedRemainingLeaseLengthIncludingBreaks(), 1) + " yrs";
    fTags["Address"] = HTMLEscape(estate->GetAbbreviatedAddress());
    fTags["Tenure"] = EstateTenure(*estate);
  } else if (portfolio) {
    fTags["PropertyCount"] = IntToStr(portfolio->NumberOfProperties());
    fTags["Tenure"] = HTMLEscape(portfolio->TenureSummary());
  }
  fTags["UnitCount"] = IntToStr(object.GetNumberOfTenancies());
  const double area = object.GetTotalArea();
  if (area > 0) fTags["Area"] = " (" + WholeNumber(area) + " " + AreaUnit(&object) + ")";
  if (TORUHOValuationSettings* settings = object.HoldingObjectValSets()) {
    // A first setting of the purchase costs, taken from the holding's settings. FillDCFTags and
    // FillTradTags replace it with the rate held on the record, while the IRR pages keep this one.
    fTags["PurchaseCosts"] = Percent(settings->PurchaseCosts(), 4);
    fTags["SaleCosts"] = Percent(settings->SaleCosts(), 4);
  }
  const THORentSummaryRec rents = object.GetInitialRentSummaryRec();
  fTags["ContractedRent"] = Money(rents.ContractedGrossRent);
  fTags["TotalContractedRent"] = Money(rents.ContractedTotal);
  fTags["PassingRent"] = Money(rents.PassingGrossRent);
  fTags["TotalPassingRent"] = Money(rents.PassingTotal);
  // A zero amount gives no row at all. The contracted ground rent also needs a leasehold estate,
  // so a portfolio does not show it, whereas the passing ground rent depends on its amount alone.
  if (rents.ContractedGroundRent != 0 && estate && estate->IsLeasehold())
    fTags["ContractedGRLabel"] = MinusRow("Ground Rent:", rents.ContractedGroundRent);
  if (rents.PassingGroundRent != 0)
    fTags["PassingGRLabel"] = MinusRow("Ground Rent:", rents.PassingGroundRent);
  if (rents.ContractedRevAdj != 0) fTags["ContractedRevAdj"] = MinusRow("Rev Adj:", rents.ContractedRevAdj);
  if (rents.PassingRevAdj != 0) fTags["PassingRevAdjLabel"] = MinusRow("Rev Adj:", rents.PassingRevAdj);
  fTags["ERV"] = Money(object.GetTotalERV().ToDouble());
}

// Adds the DCF figures in one column or two. It must follow FillCommonTags, whose purchase cost
// entry it replaces, and needs both a holding and a record.
void TValuationSummaryReportDM::FillDCFTags() {
  // Missing settings count as leaving loans out.
  const bool loans = fGlobalValSettings && fGlobalValSettings->IncludeLoansInDCF();
  // Writes one record's figures under tags ending in the given suffix. An empty suffix fills the
  // right-hand column and 2 the middle one, so the same code serves both records.
  auto column = [&](const TORUCFDataRecord& record, const std::string& suffix) {
    fTags["NPV" + suffix] =
        Money(loans ? record.DiscountedNetIncome() : record.DiscountedNetIncomeWithoutLoans());
    fTags["Residual" + suffix] = Money(record.ResidualValueDiscounted);
    fTags["TotalValueWithoutCosts" + suffix] = Money(record.DCFValueWithoutPurchaseCosts());
    fTags["TotalValueWithCosts" + suffix] = Money(record.DCFValueWithPurchaseCosts());
    fTags["PurchaseCosts" + suffix] = Percent(record.PurchaseCosts, 4);
    fTags["InitialYield" + suffix] = Percent(record.InitYieldValueWithoutPurchaseCosts(), 4);
    fTags["ReversionaryYield" + suffix] = Percent(record.RevYieldValueWithoutPurchaseCosts(), 4);
    fTags["EqYield" + suffix] = Percent(record.EquivalentYieldWithoutPurchaseCosts(), 4);
    fTags["TrueEqYield" + suffix] = Percent(record.TrueEquivalentYieldWithoutLoans, 4);
  };
  TORUCFDataRecord* gross =
      FScenarioGross ? FScenarioGross->GetCFDataRecordForObject(fReportingObject) : nullptr;
  fTags["Label1"] = "Net";
  // With a second record, the report's own figures move to the middle column and those of the
  // scenario without capital expenditure take the right-hand one. Without it, the report's own
  // figures go on the right and the middle tags stay unset.
  if (gross) {
    fTags["Label2"] = "Net Net";
    column(*fCFDataRecord, "2");
    column(*gross, "");
    const int costs = fReportingObject->NumberOfCosts();
    // The label counts the cost items, so three of them give "Misc/Capital Costs x 3". With none,
    // the label becomes a blank and no amounts are set.
    fTags["MiscCostsLabel"] = costs == 0 ? "&nbsp" : "Misc/Capital Costs x " + IntToStr(costs);
    if (costs > 0) {
      const std::string total = Money(fReportingObject->GetTotalOfCosts().ToDouble());
      fTags["MiscCostsAmount2"] = total;
      fTags["MiscCostsAmount"] = total;
    }
  } else {
    column(*fCFDataRecord, "");
  }
  const double area = fReportingObject->GetTotalArea();
  // The check keeps out a division by zero as well as a meaningless label. A value of 1,200,000
  // over an area of 8,000 gives 150.00 per unit of area.
  if (area > 0) {
    fTags["CapitalCostPSULabel"] = "Capital Value per " + AreaUnit(fReportingObject) + ":";
    fTags["CapitalCostsPSU"] = Money(fCFDataRecord->DCFValueWithPurchaseCosts() / area, 2);
  }
  if (fGlobalValSettings) {
    fTags["HoldPeriod"] = IntToStr(fGlobalValSettings->HoldPeriod()) + " months";
    fTags["EndDate"] = Date(fGlobalValSettings->EndDate());
  }
  // The duty is worked from the value before and after costs and the holding's purchase cost rate,
  // with 0 used when the holding has no settings. The label is set together with the amount, so
  // neither appears alone.
  if (fReportingObject->UseStampDutyBands()) {
    const double without = fCFDataRecord->DCFValueWithoutPurchaseCosts();
    const double with = fCFDataRecord->DCFValueWithPurchaseCosts();
    const TORUHOValuationSettings* settings = fReportingObject->HoldingObjectValSets();
    const double rate = settings ? settings->PurchaseCosts() : 0;
    fTags["BandedStampDutyLabel"] = "Banded Stamp Duty:";
    fTags["BandedStampDutyAmount"] = Money(BandedStampDuty(without, with, rate));
  }
}

// The traditional counterpart of FillDCFTags, with the same use of suffixes. The value with costs
// goes through TradValueWithCosts throughout, so the total, the stamp duty and the value per area
// rest on the same figure.
void TValuationSummaryReportDM::FillTradTags() {
  auto column = [&](const TORUCFDataRecord& record, const std::string& suffix) {
    fTags["TotalValueWithoutCosts" + suffix] = Money(record.GetTraditionalValueWithoutPurchaseCosts());
    fTags["TotalValueWithCosts" + suffix] = Money(TradValueWithCosts(record));
    fTags["InitialYield" + suffix] = Percent(record.InitYieldValueWithoutPurchaseCosts(), 4);
    fTags["ReversionaryYield" + suffix] = Percent(record.RevYieldValueWithoutPurchaseCosts(), 4);
    fTags["EqYield" + suffix] = Percent(record.EquivalentYieldWithoutPurchaseCosts(), 4);
    fTags["TrueEqYield" + suffix] = Percent(record.TrueEquivalentYieldWithoutLoans, 4);
  };
  const TORUCFDataRecord& record = *fCFDataRecord;
  TORUCFDataRecord* gross =
      FScenarioGross ? FScenarioGross->GetCFDataRecordForObject(fReportingObject) : nullptr;
  fTags["Label1"] = "Net";
  // Replaces the rate that FillCommonTags took from the settings. The column lambda here does not
  // write purchase costs, so the middle column's rate is set separately below.
  fTags["PurchaseCosts"] = Percent(record.PurchaseCosts, 4);
  if (gross) {
    fTags["Label2"] = "Net Net";
    fTags["NetValueLabel"] = "Net";
    fTags["GrossValueLabel"] = "Gross";
    fTags["GrossLabel"] = "Gross Value Before CapEx";
    const double capEx = TotalOfCapitalExpenditures(record);
    // Subtracting undoes the effect of an expenditure total held as a negative amount: with a
    // value of 950,000 and a total of -50,000, the gross value is 1,000,000. The sign convention
    // of the total therefore matters to this line.
    fTags["GrossValueBeforeCosts"] = Money(record.GetTraditionalValueWithoutPurchaseCosts() - capEx);
    fTags["MiscCostsLabel"] = "Less Cap Ex of";
    fTags["MiscCostsAmount2"] = Money(capEx);
    fTags["PurchaseCosts2"] = Percent(record.PurchaseCosts, 4);
    column(record, "2");
    column(*gross, "");
  } else {
    column(record, "");
  }
  if (fGlobalValSettings) fTags["HoldPeriod"] = IntToStr(fGlobalValSettings->HoldPeriod()) + " months";
  if (fReportingObject->UseStampDutyBands()) {
    const double without = record.GetTraditionalValueWithoutPurchaseCosts();
    const double with = TradValueWithCosts(record);
    const TORUHOValuationSettings* settings = fReportingObject->HoldingObjectValSets();
    const double rate = settings ? settings->PurchaseCosts() : 0;
    fTags["BandedStampDutyLabel"] = "Banded Stamp Duty:";
    fTags["BandedStampDutyAmount"] = Money(BandedStampDuty(without, with, rate));
  }
  const double area = fReportingObject->GetTotalArea();
  if (area > 0) {
    fTags["CapitalCostPSULabel"] = "Capital Value per " + AreaUnit(fReportingObject) + ":";
    fTags["CapitalCostsPSU"] = Money(TradValueWithCosts(record) / area, 2);
  }
  // Earlier valuations belong to estates only. The table is built only when there is at least one
  // entry, so its heading does not appear over an empty list.
  if (auto* estate = dynamic_cast<TORUEstate*>(fReportingObject))
    if (estate->PreviousValuations() && estate->PreviousValuations()->NumberOfPreviousValuations() > 0)
      fTags["PreviousValuations"] = PreviousValuationsTable();
}

void TValuationSummaryReportDM::FillIRRTags() {
  // The cast gives null both for a scenario of another kind and when no scenario was set. The
  // method then adds nothing, and the common tags stand as they were.
  auto* irr = dynamic_cast<TORUIRRScenario*>(fScenario);
  if (!irr) return;
  fTags["PurchasePrice"] = Money(irr->PurchPrice);
  fTags["SalePrice"] = Money(irr->SalePrice);
  const double area = fReportingObject->GetTotalArea();
  if (area > 0) {
    const TORUPortfolio* first = FirstPortfolioOf(fReportingObject);
    // The unit follows the first portfolio the holding belongs to, and is square feet when there
    // is none.
    const std::string unit = first && first->DimensionsAreMetric ? " psfm" : " psf";
    fTags["PurchasePricePSU"] = Money(irr->PurchPrice / area, 2) + unit;
    fTags["SalePricePSU"] = Money(irr->SalePrice / area, 2) + unit;
  }
  fTags["InitialYieldSimple"] = Percent(irr->PurchInit, 3);
  fTags["InitialYieldEq"] = Percent(irr->PurchEq, 3);
  fTags["ExitYieldSimple"] = Percent(irr->SaleInit, 3);
  fTags["ExitYieldEq"] = Percent(irr->SaleEq, 3);
  fTags["IRR"] = Percent(irr->IRRValue, 3);
  // The ungeared rate and both captions appear only if the two rates differ after rounding to a
  // tenth of a percent. Rates of 0.0812 and 0.0814 both round to 81, so one IRR is shown; 0.0812
  // and 0.0816 give 81 and 82, so both are. Comparing the raw values would print two rates over a
  // trivial difference.
  if (std::nearbyint(irr->IRRValueUngeared * 1000) != std::nearbyint(irr->IRRValue * 1000)) {
    fTags["GearedLabel"] = "(Geared)";
    fTags["UngearedLabel"] = "(Ungeared)";
    fTags["UngearedIRR"] = Percent(irr->IRRValueUngeared, 3);
  }
  if (fGlobalValSettings) fTags["HoldPeriod"] = IntToStr(fGlobalValSettings->HoldPeriod()) + " months";
}

// Appends to a page that is already complete, so it must be called after the producers have run.
// Nothing is added when the settings, their list or the portfolio manager is missing, or when no
// group qualifies.
void TValuationSummaryReportDM::FillGrowthAssumptions(std::string& AText) const {
  TORUValuationSettingsManager* settings = fReportingObject->ValuationSettingsManager();
  TORUPortfolioManager* manager = ManagerOf(fReportingObject);
  if (!settings || !manager || !settings->TenancyValuationSettingsList()) return;
  const TORUTenancyValuationSettingsList& sets = *settings->TenancyValuationSettingsList();
  std::string lines;
  for (int i = 0; i < sets.NumberOfTenValSets(); ++i) {
    TORUTenancyValuationSettings* set = sets.GetTenValSet(i);
    const int count = manager->GetNumberOfTenanciesThatFollowTenValSets(set);
    // A group is listed only if some unit follows it and its growth has entries; the others have
    // no bearing on the valuation or nothing to say.
    if (count == 0 || !set->Growth() || set->Growth()->ContainsNoEntries()) continue;
    lines += "Valuation Group " + HTMLEscape(set->Description()) + " - " + IntToStr(count) +
             " unit(s): " + HTMLEscape(set->Growth()->TextSummary()) + "<br>";
  }
  // The heading is written only after the lines are known, so it never stands alone.
  if (!lines.empty())
    AText += "<br>&nbsp;\n<p>\n<small><b>Growth Assumptions</b></small>\n<br><small>\n" + lines + "</small>";
}

std::string TValuationSummaryReportDM::PreviousValuationsTable() {
  // The static cast has no check of its own. It depends on the caller, FillTradTags, having
  // already found that the reporting object is an estate.
  GetEstatePreviousValuationsInCDS(*static_cast<TORUEstate*>(fReportingObject));
  return tbPreviousValuations.Content();
}

// Fills the dataset from the estate's list, for both the page table and callers who want the data.
// An estate with no list leaves it empty.
void TValuationSummaryReportDM::GetEstatePreviousValuationsInCDS(TORUEstate& iEstate) {
  auto& pv = cdPreviousValuations;
  // Emptied first so that a second call replaces the rows instead of adding to them.
  pv.EmptyDataSet();
  if (const TORUPreviousValuations* list = iEstate.PreviousValuations())
    for (int i = 0; i < list->NumberOfPreviousValuations(); ++i) {
      const TORUPreviousValuationEntry& entry = *list->PreviousValuation(i);
      pv.Append();
      pv.FieldByName("NetValue").SetAsFloat(entry.NetValue);
      pv.FieldByName("GrossValue").SetAsFloat(entry.GrossValue);
      pv.FieldByName("Date").SetAsDateTime(entry.ValuationDate);
      pv.FieldByName("ORUID").SetAsString(entry.ORUID());
      pv.Post();
    }
  // Appending leaves the cursor on the last row, so it is moved back for whoever reads the dataset
  // next.
  pv.First();
}

// Writes a row for each estate record and then one for the portfolio. It works from the portfolio
// record alone, so neither SetScenario nor SetCFDataRecord is needed beforehand.
void TValuationSummaryReportDM::FillPortfolioSummary(TORUPortfolioCFDataRecord& APortfolioCFDR) {
  auto& p = cdPortfolioDCFSummary;
  p.EmptyDataSet();
  // The portfolio record's type decides for the estate rows too, so a table never mixes DCF and
  // traditional values.
  const bool dcf = APortfolioCFDR.ValuationType() == vtDCF;
  // The values before and after costs are passed in because their source differs between estates
  // and the portfolio. The other figures are read the same way from the record and its holding.
  auto addRow = [&](const TORUCFDataRecord& record, TORUHoldingObject& holding, double without, double with,
                    bool costs) {
    p.Append();
    p.FieldByName("PKField").SetAsString(holding.ORUID());
    p.FieldByName("PropertyName").SetAsString(holding.DisplayName());
    p.FieldByName("Units").SetAsInteger(holding.GetNumberOfTenancies());
    const double area = holding.GetTotalArea();
    const double rent = holding.GetTotalCurrentContractedRent(false).ToDouble();
    const double erv = holding.GetTotalERV().ToDouble();
    p.FieldByName("Area").SetAsFloat(area);
    p.FieldByName("Rent").SetAsFloat(rent);
    p.FieldByName("ERV").SetAsFloat(erv);
    // Stored as a percentage to suit the display format, as are the other yields and the cost
    // rate.
    p.FieldByName("InitialYield").SetAsFloat(record.InitYieldValueWithoutPurchaseCosts() * 100);
    p.FieldByName("RevYield").SetAsFloat(record.RevYieldValueWithoutPurchaseCosts() * 100);
    p.FieldByName("EqYield").SetAsFloat(record.EquivalentYieldWithoutPurchaseCosts() * 100);
    p.FieldByName("TotalWithoutCosts").SetAsFloat(without);
    p.FieldByName("TotalWithCosts").SetAsFloat(with);
    // The cost amount is the difference between the two values, so 1,000,000 before and 945,000
    // after gives 55,000. The portfolio row passes false and leaves both cost fields unset.
    if (costs) {
      p.FieldByName("PurchaseCostsAmount").SetAsFloat(without - with);
      p.FieldByName("PurchaseCostsPercentage").SetAsFloat(record.PurchaseCosts * 100);
    }
    // A holding without area keeps its row, but the three per-area fields stay unset, which avoids
    // dividing by zero.
    if (area > 0) {
      p.FieldByName("CapitalValuePSU").SetAsFloat(with / area);
      p.FieldByName("RentPSU").SetAsFloat(rent / area);
      p.FieldByName("ERVPSU").SetAsFloat(erv / area);
    }
    p.Post();
  };
  double total = 0;
  for (int i = 0; i < APortfolioCFDR.NumberOfEstates(); ++i) {
    const TORUEstateCFDataRecord& record = *APortfolioCFDR.Estate(i);
    auto* estate = dynamic_cast<TORUHoldingObject*>(record.ORUObject());
    // A record whose object is not a holding gets no row and adds nothing to the running total.
    if (!estate) continue;
    const double without =
        dcf ? record.DCFValueWithoutPurchaseCosts() : record.GetTraditionalValueWithoutPurchaseCosts();
    const double with =
        dcf ? record.DCFValueWithPurchaseCosts() : record.GetTraditionalValueWithPurchaseCosts();
    total += without;
    addRow(record, *estate, without, with, true);
  }
  // Added after the estates because the formatter makes the last row bold as the total.
  if (auto* portfolio = dynamic_cast<TORUHoldingObject*>(APortfolioCFDR.ORUObject())) {
    // An aggregate scenario takes the sum of the estate rows instead of a figure from the
    // portfolio record, so estates of 1,000,000 and 2,500,000 give 3,500,000. The value after
    // costs comes from the last value stored on the portfolio itself in both cases.
    const double without = APortfolioCFDR.IsAggregateScenario
                               ? total
                               : (dcf ? APortfolioCFDR.DCFValueWithoutPurchaseCosts()
                                      : APortfolioCFDR.GetTraditionalValueWithoutPurchaseCosts());
    addRow(APortfolioCFDR, *portfolio, without, dcf ? portfolio->LastDCFValue : portfolio->LastTradValue,
           false);
  }
  p.First();
}

// Appends one row for the current record. The holding and record must be set first; the IRR fields
// also need fScenario to be an IRR scenario. Names go in unescaped because this is data and not
// HTML.
void TValuationSummaryReportDM::FillValuationSummaryRow() {
  auto& v = cdValuationSummary;
  TORUHoldingObject& object = *fReportingObject;
  const TValType type = fCFDataRecord->ValuationType();
  v.Append();
  v.FieldByName("ValuationID").SetAsString(MakeUniqueID(4));
  v.FieldByName("ValuationName").SetAsString(object.DisplayName());
  if (fGlobalValSettings) v.FieldByName("ValuationDate").SetAsDateTime(fGlobalValSettings->ValuationDate());
  // The dataset says Traditional where the page says Capitalisation. A reader matching on this
  // text should expect the dataset's wording.
  v.FieldByName("ValuationMethod").SetAsString(type == vtTrad ? "Traditional" : ValuationMethodText(type));
  v.FieldByName("UnitCount").SetAsInteger(object.GetNumberOfTenancies());
  v.FieldByName("TotalContractedRent").SetAsFloat(object.GetTotalCurrentContractedRent(true).ToDouble());
  v.FieldByName("TotalERV").SetAsFloat(object.GetTotalERV().ToDouble());
  if (auto* estate = dynamic_cast<TORUEstate*>(&object)) {
    TStringList lines;
    if (estate->BS7666Address()) estate->BS7666Address()->GetAsStrings(lines);
    std::string address;
    // The line break is added before every line except the first, so the memo neither starts nor
    // ends with an empty line.
    for (int i = 0; i < lines.Count(); ++i) address += (i ? "\r\n" : "") + lines[i];
    v.FieldByName("Address").SetAsString(address);
    v.FieldByName("Tenure").SetAsString(EstateTenure(*estate));
  } else if (auto* portfolio = dynamic_cast<TORUPortfolio*>(&object)) {
    v.FieldByName("Tenure").SetAsString(portfolio->TenureSummary());
  }
  const TORUCFDataRecord& record = *fCFDataRecord;
  auto field = [&v](const char* name, double value) { v.FieldByName(name).SetAsFloat(value); };
  // A traditional valuation has no analysis or hold period, so these fields stay unset for it.
  if (fGlobalValSettings && type != vtTrad) {
    v.FieldByName("AnalysisOrHoldPeriodInMonths").SetAsInteger(fGlobalValSettings->HoldPeriod());
    // Dividing by 12.0 keeps part years: 66 months becomes 5.5, where whole-number division would
    // give 5.
    field("AnalysisOrHoldPeriodInYears", fGlobalValSettings->HoldPeriod() / 12.0);
    v.FieldByName("CashflowEndDate").SetAsDateTime(fGlobalValSettings->EndDate());
  }
  // Sets the label and figure together, or neither when the holding has no area.
  auto capitalValue = [&](double withCosts) {
    const double area = object.GetTotalArea();
    if (area <= 0) return;
    v.FieldByName("CapitalValuePSULabel").SetAsString("Capital Value per " + AreaUnit(&object) + ":");
    field("CapitalValuePSU", withCosts / area);
  };
  // Shared by the DCF and traditional branches so that both store the same four figures, each as a
  // percentage. The IRR branch stores the purchase cost rate itself and puts its yields in fields
  // of their own.
  auto yields = [&] {
    field("PurchaseCosts", record.PurchaseCosts * 100);
    field("InitialYield", record.InitYieldValueWithoutPurchaseCosts() * 100);
    field("ReversionaryYield", record.RevYieldValueWithoutPurchaseCosts() * 100);
    field("EquivOrEquatedYield", record.EquivalentYieldWithoutPurchaseCosts() * 100);
  };
  if (type == vtDCF) {
    field("TotalPVofCashflow", record.DiscountedNetIncomeWithoutLoans());
    field("RentAtCashflowEnd", record.ExitYieldRent());
    field("ERVatCashflowEnd", record.RevYieldRent);
    field("ExitValuation", record.ResidualValueNoDiscount);
    field("PVofExitValuation", record.ResidualValueDiscounted);
    field("TotalValueWithoutCosts", record.DCFValueWithoutPurchaseCosts());
    field("TotalValueWithCosts", record.DCFValueWithPurchaseCosts());
    yields();
    capitalValue(record.DCFValueWithPurchaseCosts());
  } else if (type == vtTrad) {
    field("TotalValueWithoutCosts", record.GetTraditionalValueWithoutPurchaseCosts());
    field("TotalValueWithCosts", TradValueWithCosts(record));
    yields();
    capitalValue(TradValueWithCosts(record));
  } else if (auto* irr = dynamic_cast<TORUIRRScenario*>(fScenario)) {
    field("PurchaseCosts", record.PurchaseCosts * 100);
    field("IRRInitialYield", irr->PurchInit * 100);
    field("IRRPurchaseEqYield", irr->PurchEq * 100);
    field("IRRPurchasePrice", irr->PurchPrice);
    field("IRRSaleEqYield", irr->SaleEq * 100);
    field("IRRSaleExitYield", irr->SaleInit * 100);
    field("IRRSalePrice", irr->SalePrice);
    field("IRRValue", irr->IRRValue * 100);
    field("IRRUngearedValue", irr->IRRValueUngeared * 100);
  }
  v.Post();
}

// ---- class operations

std::string TValuationSummaryReportDM::GetDCFValuationSummary(TORUCFDataRecord& ACFDataRecord,
                                                              TORUScenario* iScenario) {
  // The module lives only for this call, so tags, datasets and the cached chart cannot carry over
  // from one report to the next. The other class operations work the same way.
  TValuationSummaryReportDM module;
  // The subject is chosen first, then the common tags, then the DCF tags that replace some of
  // them. The producers run last, when the map is complete.
  module.SetCFDataRecord(ACFDataRecord, iScenario);
  module.FillCommonTags();
  module.FillDCFTags();
  module.FillValuationSummaryRow();
  return module.ppValSummaryCommon.Content() + module.ppDCFSummary.Content();
}

std::string TValuationSummaryReportDM::GetTraditionalValuationSummary(TORUCFDataRecord& ACFDataRecord,
                                                                      TORUScenario* iScenario) {
  TValuationSummaryReportDM module;
  module.SetCFDataRecord(ACFDataRecord, iScenario);
  module.FillCommonTags();
  module.FillTradTags();
  module.FillValuationSummaryRow();
  return module.ppValSummaryCommon.Content() + module.ppTradSummary.Content();
}

std::string TValuationSummaryReportDM::GetTraditionalValuationSummary(TORUScenario& AScenario) {
  TValuationSummaryReportDM module;
  // This overload reports on the scenario's main record, while the other can report on a single
  // record within a scenario.
  module.SetScenario(AScenario);
  module.FillCommonTags();
  module.FillTradTags();
  module.FillValuationSummaryRow();
  return module.ppValSummaryCommon.Content() + module.ppTradSummary.Content();
}

std::string TValuationSummaryReportDM::GetIRRValuationSummary(TORUScenario& AScenario) {
  TValuationSummaryReportDM module;
  module.SetScenario(AScenario);
  module.FillCommonTags();
  module.FillIRRTags();
  std::string html = module.ppValSummaryCommon.Content() + module.ppIRRSummary.Content();
  // Follows the page content because the method appends to the text it is given.
  module.FillGrowthAssumptions(html);
  return html;
}

std::string TValuationSummaryReportDM::GetIRRValuationSummary2(TORUScenario& AScenario) {
  TValuationSummaryReportDM module;
  module.SetScenario(AScenario);
  module.FillCommonTags();
  module.FillIRRTags();
  // Only this one template is produced, since it carries its own heading and holding details.
  return module.ppValSummary2.Content();
}

std::string TValuationSummaryReportDM::GetIRRPortfolioValuationSummary(TORUScenario& AScenario) {
  TValuationSummaryReportDM module;
  module.SetScenario(AScenario);
  module.FillCommonTags();
  module.FillIRRTags();
  return module.ppPortfolioIRRSummary.Content() + module.ppIRRSummary.Content();
}

std::string TValuationSummaryReportDM::GetPortfolioValuationSummary(
    TORUPortfolioCFDataRecord& APortfolioCFDR) {
  TValuationSummaryReportDM module;
  // The tag map is not filled by FillCommonTags here. The page has just two tags, both set below,
  // so no reporting object is needed.
  module.FillPortfolioSummary(APortfolioCFDR);
  const TORUObject* portfolio = APortfolioCFDR.ORUObject();
  module.fTags["PortfolioName"] =
      HTMLEscape(portfolio ? portfolio->DisplayName() : APortfolioCFDR.DisplayName);
  module.fTags["Results"] = module.tbPortfolioDCFSummary.Content();
  return module.ppPortfolioDCFSummary.Content();
}

void TValuationSummaryReportDM::ExportPortfolioValuationSummaryToExcel(
    TORUPortfolioCFDataRecord& APortfolioCFDR) {
  // The module is declared before the exporter and so is destroyed after it, which keeps the
  // dataset valid for as long as the exporter holds its address.
  TValuationSummaryReportDM module;
  module.FillPortfolioSummary(APortfolioCFDR);
  TORUDataSetToExcel excel;
  excel.SetDataSet(&module.cdPortfolioDCFSummary);
  excel.GridLines = TORUGridLines::grNone;
  excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  excel.TotalTagValue = 12;
  excel.ShowExcel = TShowExcel::seAtEnd;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  // The export reads the options set above, so they all have to be in place before this call.
  excel.Execute();
}

void TValuationSummaryReportDM::GetDataSetForValuationSummary(TORUScenario& AScenario,
                                                              TClientDataSet& ADataSet) {
  TValuationSummaryReportDM module;
  // An IRR valuation needs the scenario itself, because its prices and rates are kept there. The
  // other types are read from the main record alone, so no scenario is passed on.
  if (AScenario.ValuationType == vtIRR) {
    module.SetScenario(AScenario);
  } else {
    TORUCFDataRecord* record = AScenario.MainCFDataRecord();
    // Checked here because the record is about to be passed by reference. The message matches the
    // one SetScenario gives for a missing object.
    if (!record) throw Exception("nil");
    module.SetCFDataRecord(*record, nullptr);
  }
  module.FillValuationSummaryRow();
  ADataSet.SetData(module.cdValuationSummary.Data());
}

void TValuationSummaryReportDM::GetPreviousValuationsDataSetForEstate(TORUEstate& AnEstate,
                                                                      TClientDataSet& ADataSet) {
  TValuationSummaryReportDM module;
  // Needs only the estate, so the module is used without a scenario or record being set.
  module.GetEstatePreviousValuationsInCDS(AnEstate);
  ADataSet.SetData(module.cdPreviousValuations.Data());
}

// The report kinds of this module.
namespace {

std::string PortfolioSummaryBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  return TValuationSummaryReportDM::GetPortfolioValuationSummary(
      ReportObjectAs<TORUPortfolioCFDataRecord>(AObject, "TORUPortfolioCFDataRecord"));
}

std::string IRRSummaryBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int ACode) {
  auto& scenario = ReportObjectAs<TORUIRRScenario>(AObject, "TORUIRRScenario");
  // One function serves the three IRR codes. The first two are tested by name and
  // IRRValuationSummary2 is what remains, so a further code registered for this function would get
  // that last layout unless a test is added.
  if (ACode == ReportCode::IRRSummary)
    return TValuationSummaryReportDM::GetIRRPortfolioValuationSummary(scenario);
  if (ACode == ReportCode::ValuationSummaryLayout1)
    return TValuationSummaryReportDM::GetIRRValuationSummary(scenario);
  return TValuationSummaryReportDM::GetIRRValuationSummary2(scenario);
}

std::string ValuationSummaryBody(THTMLReportManagerDM& AManager, TORUSaveableObject* AObject, int) {
  auto& record = ReportObjectAs<TORUEstateCFDataRecord>(AObject, "TORUEstateCFDataRecord");
  // The record's type picks the page, so one report code covers both methods. The manager's main
  // scenario is passed along to supply the comparison column.
  if (record.ValuationType() == vtDCF)
    return TValuationSummaryReportDM::GetDCFValuationSummary(record, AManager.MainScenario);
  if (record.ValuationType() == vtTrad)
    return TValuationSummaryReportDM::GetTraditionalValuationSummary(record, AManager.MainScenario);
  // An estate record valued by another method, such as IRR, gives an empty body and not an error.
  return "";
}

// The constant exists for the side effect of its initialiser, which registers the report bodies as
// the program loads. The calls are joined with &&, so one that answers false stops those after it.
// A new report kind needs its code in one of these lists as well as a body function that handles
// it.
[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({ReportCode::PortfolioSummaryTrad, ReportCode::PortfolioSummaryDCF},
                             &PortfolioSummaryBody) &&
    ReportRegistry::Register(
        {ReportCode::IRRSummary, ReportCode::ValuationSummaryLayout1, ReportCode::IRRValuationSummary2},
        &IRRSummaryBody) &&
    ReportRegistry::Register({ReportCode::ValuationSummary}, &ValuationSummaryBody);

}  // namespace
