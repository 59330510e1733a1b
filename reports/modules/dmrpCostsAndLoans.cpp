#include "reports/modules/dmrpCostsAndLoans.h"

#include "common/ORULib.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/FigureFormat.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportFigures.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

constexpr const char* kAmountFormat = FigureFormat::Money;
constexpr const char* kRateFormat = "0.000%;(0.000%);-";

TField& Add(TClientDataSet& AData, TFieldType AType, const char* AName, const char* ALabel = "",
            const char* AFormat = "", int ASize = 0) {
  TField& field = AData.AddField(AType, AName, ASize);
  if (*ALabel) field.SetDisplayLabel(ALabel);
  if (*AFormat) field.SetDisplayFormat(AFormat);
  return field;
}

void SetUp(TDataSetTableProducer& ATable, TClientDataSet& AData, int AMaxRows, bool ASpacing) {
  ATable.SetDataSet(&AData);
  ATable.MaxRows = AMaxRows;
  if (ASpacing) {
    ATable.CellSpacing = 3;
    ATable.CellPadding = 3;
  }
}

std::string LinesOf(const std::string& ACommaText) {
  TStringList list;
  list.SetCommaText(ACommaText);
  std::string text;
  for (int i = 0; i < list.Count(); ++i) text += (i ? "\r\n" : "") + list[i];
  return text;
}

std::string AdjustmentText(const TORUBaseAdjustment* AAdjustment, const std::string& AOff) {
  return AAdjustment && AAdjustment->Enabled() ? AAdjustment->Formula() : AOff;
}

}  // namespace

TCostsAndLoansReportDM::TCostsAndLoansReportDM() {
  using enum TFieldType;
  auto& c = cdCosts;
  Add(c, ftString, "PKField", "", "", 15);
  Add(c, ftString, "Description", "", "", 50);
  Add(c, ftString, "LinkedTo", "Linked To", "", 50);
  Add(c, ftDate, "StartDate", "", "dd-mmm-yyyy");
  Add(c, ftString, "Formula", "", "", 50);
  Add(c, ftCurrency, "Amount", "", kAmountFormat);
  Add(c, ftString, "Recurrence", "", "", 50);
  Add(c, ftString, "EndDate", "", "", 20);
  Add(c, ftFloat, "DiscountRate", "Discount Rate", kRateFormat);
  Add(c, ftString, "Notes", "", "", 200);
  c.CreateDataSet();

  auto& d = cdCostsDetail;
  Add(d, ftString, "PKField", "", "", 15);
  Add(d, ftString, "CostName", "Description", "", 50);
  Add(d, ftDate, "PaymentDate", "Date", "dd-mmm-yy");
  Add(d, ftCurrency, "Amount", "", kAmountFormat);
  Add(d, ftCurrency, "DiscountedAmount", "Discounted Value");
  Add(d, ftString, "AppliedTo", "Applied To", "", 50);
  Add(d, ftString, "Formula", "Formula/Amount", "", 30).SetAlignment(TAlignment::taRightJustify);
  Add(d, ftInteger, "SortIndex");
  Add(d, ftString, "FormulaDisplay", "Formula", "", 100);
  Add(d, ftString, "Annualised", "", "", 3);
  Add(d, ftFloat, "DiscountRate", "Discount Rate", kRateFormat);
  Add(d, ftString, "Notes", "", "", 200);
  d.CreateDataSet();

  auto& l = cdLoans;
  Add(l, ftString, "PKField", "", "", 15);
  Add(l, ftString, "Lender", "", "", 30);
  Add(l, ftCurrency, "Amount", "", kAmountFormat);
  Add(l, ftString, "InterestRate", "", "", 150);
  Add(l, ftString, "Type", "", "", 15);
  Add(l, ftFloat, "Gearing", "", "##.00%");
  Add(l, ftFloat, "AmortiseDownTo", "Amortise Down To", kAmountFormat);
  Add(l, ftDate, "StartDate", "Start Date", "dd-mmm-yy");
  Add(l, ftFloat, "ArrangementPercentage", "Fee %", "###0.000%;(###0.000%);-");
  Add(l, ftCurrency, "ArrangementFixedAmount", "Fee Fixed", kAmountFormat);
  Add(l, ftCurrency, "ArrangementTotalFee", "Total Fee", kAmountFormat);
  Add(l, ftCurrency, "TotalBorrowing", "Total Borrowing", kAmountFormat);
  l.CreateDataSet();

  auto& r = cdRevAdjustments;
  Add(r, ftString, "PKField", "", "", 15);
  Add(r, ftString, "ValuationGroup", "Valuation Group", "", 50);
  Add(r, ftInteger, "Units");
  Add(r, ftString, "RentReviewAdjustments", "Reviews", "", 50);
  Add(r, ftString, "NewLettingAdjustments", "New Lettings", "", 50);
  Add(r, ftString, "LeaseExpiryAdjustments", "Lease Expiries", "", 50);
  Add(r, ftString, "FixedUpliftAdjustment", "Fixed Uplifts", "", 50);
  r.CreateDataSet();

  using enum THTMLAlign;
  SetUp(tbCosts, c, 100, true);
  tbCosts.Columns = {{"Description", haLeft, "", haLeft, ""},
                     {"LinkedTo", haLeft, "", haLeft, ""},
                     {"Formula", haLeft, "", haLeft, ""},
                     {"Amount", haRight, "Amount*", haRight, ""},
                     {"StartDate", haCenter, "Start", haCenter, ""},
                     {"Recurrence", haCenter, "", haCenter, ""},
                     {"EndDate", haCenter, "Until", haCenter, ""}};
  SetUp(tbCostsDetail, d, 5000, true);
  tbCostsDetail.Columns = {{"CostName", haLeft, "", haLeft, ""},
                           {"PaymentDate", haLeft, "", haLeft, ""},
                           {"AppliedTo", haLeft, "", haLeft, ""},
                           {"Annualised", haCenter, "", haCenter, ""},
                           {"FormulaDisplay", haRight, "Calculation Basis", haRight, ""},
                           {"Amount", haRight, "", haRight, ""},
                           {"DiscountRate", haRight, "", haRight, ""},
                           {"Notes", haLeft, "", haLeft, ""}};
  tbCostsDetail.Footer =
      "<p>\n<i><small>Note that the deductions are the non-discounted amounts. For the discounted amounts, "
      "see the "
      "valuation analysis.</small></i>\n<br><i><small>Annualised payments are calculated to give the monthly "
      "equivalent payment for that figure.</small></i>\n\n</p>\n";
  SetUp(tbLoans, l, 100, true);
  tbLoans.Columns = {{"Lender", haLeft, "", haLeft, ""},
                     {"StartDate", haLeft, "", haLeft, ""},
                     {"Amount", haRight, "", haRight, ""},
                     {"InterestRate", haRight, "Rate", haRight, ""},
                     {"Type", haCenter, "", haCenter, ""},
                     {"Gearing", haRight, "", haRight, ""},
                     {"AmortiseDownTo", haRight, "", haRight, ""},
                     {"ArrangementPercentage", haRight, "", haRight, ""},
                     {"ArrangementFixedAmount", haRight, "", haRight, ""},
                     {"ArrangementTotalFee", haRight, "", haRight, ""},
                     {"TotalBorrowing", haRight, "", haRight, ""}};
  SetUp(tbRevAdjustments, r, 100, false);
  tbRevAdjustments.Columns = {{"ValuationGroup", haLeft, "", haLeft, ""},
                              {"Units", haLeft, "", haLeft, ""},
                              {"RentReviewAdjustments", haCenter, "", haCenter, ""},
                              {"NewLettingAdjustments", haCenter, "", haCenter, ""},
                              {"LeaseExpiryAdjustments", haCenter, "", haCenter, ""},
                              {"FixedUpliftAdjustment", haCenter, "", haCenter, ""}};
  for (TDataSetTableProducer* table : {&tbCosts, &tbCostsDetail, &tbLoans})
    table->OnFormatCell = [this](TTableCell& cell) { FormatCell(cell); };
  tbRevAdjustments.OnFormatCell = ShadeEvenRows;

  ppCosts.HTMLDoc =
      "<h4>Costs</h4>\n<hr width=200 align=left>\n<p>\n<#ListOfCosts>\n</p>\n<p><i>* For triggered costs "
      "(when a "
      "unit is vacant or let) the deductions may vary over time depending on the formula used.</i></p>\n";
  ppCostsDetail.HTMLDoc = "<h4>Costs</h4>\n<hr width=200 align=left>\n<p>\n<#CostsDetail>\n</p>\n";
  ppLoans.HTMLDoc = "<h4>Loans</h4>\n<hr width=200 align=left>\n<p>\n<#ListOfLoans>\n";
  ppRevAdjustments.HTMLDoc =
      "<h4>Triggered Costs</h4>\n<hr width=200 align=left>\n<p>\n<#ListOfAdjustments>\n";
  for (TPageProducer* page : {&ppCosts, &ppCostsDetail, &ppLoans, &ppRevAdjustments})
    page->OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
      OnTag(tag, text);
    };
}

TCostsAndLoansReportDM::~TCostsAndLoansReportDM() = default;

// Shaded even rows, "&nbsp;" in empty cells, the payment schedule's TOTAL row bold.
void TCostsAndLoansReportDM::FormatCell(TTableCell& ACell) const {
  ShadeEvenRows(ACell);
  if (ACell.Row == 0) return;
  std::string text = HTMLEscape(ACell.Text);
  if (cdCostsDetail.RecordCount() > 0 && ACell.Row == cdCostsDetail.RecordCount())
    text = "<B>" + text + "</B>";
  if (ACell.Text.empty()) text = "&nbsp;";
  ACell.Text = text;
  ACell.IsHTML = true;
}

void TCostsAndLoansReportDM::OnTag(const std::string& ATag, std::string& AText) {
  if (!ReportingObject) return;
  if (SameText(ATag, "ListOfCosts")) {
    FillCosts();
    TReportCustomiser::CustomiseColumns("ReportPrefs_Costs", tbCosts);
    AText = tbCosts.Content();
  } else if (SameText(ATag, "CostsDetail")) {
    if (!dynamic_cast<TORUEstate*>(ReportingObject)) return;
    FillCostsDetail();
    AText = tbCostsDetail.Content();
  } else if (SameText(ATag, "ListOfLoans")) {
    FillLoans();
    TReportCustomiser::CustomiseColumns("ReportPrefs_Loans", tbLoans);
    AText = tbLoans.Content();
  } else if (SameText(ATag, "ListOfAdjustments")) {
    FillRevAdjustments();
    AText = tbRevAdjustments.Content();
  }
}

void TCostsAndLoansReportDM::FillCosts() {
  auto& c = cdCosts;
  c.EmptyDataSet();
  TORUHoldingObject& holding = *ReportingObject;
  for (int i = 0; i < holding.GetNumberOfAllCosts(); ++i) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(holding.GetCostAll(i));
    if (!cost) continue;
    c.Append();
    c.FieldByName("PKField").SetAsString(cost->ORUID());
    c.FieldByName("Description").SetAsString(cost->DisplayName());
    c.FieldByName("Amount").SetAsFloat(-cost->CostPerPeriod().ToDouble());
    c.FieldByName("Formula").SetAsString(cost->Formula());
    c.FieldByName("DiscountRate").SetAsFloat(cost->CostRate * 100);
    c.FieldByName("LinkedTo").SetAsString(cost->Parent() ? cost->Parent()->DisplayName() : "");
    if (cost->CostStartDate() > 0) c.FieldByName("StartDate").SetAsDateTime(cost->CostStartDate());
    c.FieldByName("Recurrence").SetAsString("Every " + IntToStr(cost->MonthsBetweenPayments()) + " month(s)");
    std::string until;
    if (cost->Continuous())
      until = "Ongoing";
    else if (cost->CostEndDate() > 0)
      until = "Until " + FormatDateTime("mmm-yyyy", cost->CostEndDate());
    if (cost->AdvancedCostType() == actUnitVacant) until = "When unit is vacant";
    if (cost->AdvancedCostType() == actUnitLet) until = "When unit is let";
    c.FieldByName("EndDate").SetAsString(until);
    if (cost->Parent() == &holding && cost->AdvancedCostType() != actFromDate)
      c.FieldByName("Amount").SetAsFloat(0);
    c.Post();
  }
  c.First();
}

void TCostsAndLoansReportDM::FillCostsDetail() {
  auto& d = cdCostsDetail;
  d.EmptyDataSet();
  TORUHoldingObject& holding = *ReportingObject;
  double total = 0;
  auto append = [&d] {
    d.Append();
    d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  };
  for (int i = 0; i < holding.GetNumberOfAllCosts(); ++i) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(holding.GetCostAll(i));
    if (!cost) continue;
    cost->PrepareForValuation();
    TORUExplicitPaymentDates& dates = cost->GetExpPayDatesList();
    auto* tenancy = dynamic_cast<TORUTenancy*>(cost->Parent());
    for (int p = 0; p < dates.GetNumberOfPaymentsInHoldPeriod(); ++p) {
      append();
      d.FieldByName("CostName").SetAsString(cost->DisplayName());
      d.FieldByName("Amount").SetAsFloat(-cost->GetCostForPaymentIndex(p));
      d.FieldByName("PaymentDate").SetAsDateTime(dates.GetPayment(p));
      std::string appliedTo;
      if (const auto* object = static_cast<const TORUObject*>(dates.GetObjectForPayment(p)))
        appliedTo = object->VeryShortDisplayName();
      if (tenancy) appliedTo = tenancy->VeryShortDisplayName();
      if (cost->Parent() == &holding && appliedTo.empty()) appliedTo = "Entire Property";
      d.FieldByName("AppliedTo").SetAsString(appliedTo);
      d.FieldByName("Formula").SetAsString(cost->Formula());
      d.FieldByName("FormulaDisplay").SetAsString(cost->FormulaForReports());
      d.FieldByName("DiscountRate").SetAsFloat(cost->CostRate * 100);
      d.FieldByName("Annualised").SetAsString(cost->CostPaymentType == cptYearly ? "Yes" : "No");
      if (p == 0) d.FieldByName("Notes").SetAsString(LinesOf(cost->Notes()));
      d.Post();
      total += d.FieldByName("Amount").AsFloat();
    }
    append();
    d.Post();
  }
  append();
  d.FieldByName("CostName").SetAsString("TOTAL");
  d.FieldByName("Amount").SetAsFloat(total);
  d.Post();
  d.First();
}

void TCostsAndLoansReportDM::FillLoans() {
  auto& l = cdLoans;
  l.EmptyDataSet();
  for (int i = 0; i < ReportingObject->GetNumberOfLoans(); ++i) {
    auto* loan = dynamic_cast<TORULoan*>(ReportingObject->GetLoan(i));
    if (!loan) continue;
    l.Append();
    l.FieldByName("PKField").SetAsString(loan->ORUID());
    l.FieldByName("Lender").SetAsString(loan->NameOfLender);
    l.FieldByName("Amount").SetAsFloat(loan->LoanReceived());
    l.FieldByName("TotalBorrowing").SetAsFloat(loan->Principal());
    l.FieldByName("ArrangementFixedAmount").SetAsFloat(loan->ArrangementFeeFixedAmount);
    l.FieldByName("ArrangementPercentage").SetAsFloat(loan->ArrangementFeePercentage * 100);
    l.FieldByName("ArrangementTotalFee")
        .SetAsFloat(loan->ArrangementFeePercentage * loan->LoanReceived() + loan->ArrangementFeeFixedAmount);
    l.FieldByName("InterestRate").SetAsString(loan->GetLoanRatesAsText());
    l.FieldByName("Gearing").SetAsFloat(loan->Gearing() * 100);
    l.FieldByName("AmortiseDownTo").SetAsFloat(loan->AmortisationExitAmount);
    l.FieldByName("StartDate").SetAsDateTime(loan->LoanRecievedDate());
    l.FieldByName("Type").SetAsString(loan->LoanType() == ltInterestOnly ? "Interest Only" : "Amortised");
    l.Post();
  }
  l.First();
}

void TCostsAndLoansReportDM::FillRevAdjustments() {
  auto& r = cdRevAdjustments;
  r.EmptyDataSet();
  TORUValuationSettingsManager* settings = ReportingObject->ValuationSettingsManager();
  TORUPortfolioManager* manager = ReportFigures::ManagerOf(ReportingObject);
  if (!settings || !settings->TenancyValuationSettingsList()) return;
  const TORUTenancyValuationSettingsList& sets = *settings->TenancyValuationSettingsList();
  for (int i = 0; i < sets.NumberOfTenValSets(); ++i) {
    const TORUTenancyValuationSettings& set = *sets.GetTenValSet(i);
    r.Append();
    r.FieldByName("PKField").SetAsString(MakeUniqueID(4));
    r.FieldByName("ValuationGroup").SetAsString(set.Description());
    r.FieldByName("RentReviewAdjustments").SetAsString(AdjustmentText(set.RentReviewAdjustment(), "-"));
    r.FieldByName("LeaseExpiryAdjustments").SetAsString(AdjustmentText(set.LeaseEndAdjustment(), "-"));
    r.FieldByName("FixedUpliftAdjustment").SetAsString(AdjustmentText(set.FixedUpliftAdjustment(), "-"));
    r.FieldByName("NewLettingAdjustments").SetAsString(AdjustmentText(set.NewLettingAdjustment(), ""));
    r.FieldByName("Units").SetAsInteger(manager ? manager->GetNumberOfTenanciesThatFollowTenValSets(&set)
                                                : 0);
    r.Post();
  }
  r.First();
}

namespace {

template <class TObject>
std::string Page(TObject& AObject, TPageProducer TCostsAndLoansReportDM::*APage) {
  TCostsAndLoansReportDM module;
  module.ReportingObject = &AObject;
  return (module.*APage).Content();
}

}  // namespace

std::string TCostsAndLoansReportDM::GetCostsReportForEstate(TORUEstate& AnEstate) {
  return Page(AnEstate, &TCostsAndLoansReportDM::ppCosts);
}

std::string TCostsAndLoansReportDM::GetCostsAnalysisForEstate(TORUEstate& AnEstate) {
  return Page(AnEstate, &TCostsAndLoansReportDM::ppCostsDetail);
}

std::string TCostsAndLoansReportDM::GetRevenueAdjustmentsReportForEstate(TORUEstate& AnEstate) {
  return Page(AnEstate, &TCostsAndLoansReportDM::ppRevAdjustments);
}

std::string TCostsAndLoansReportDM::GetLoansReportForHoldingObject(TORUHoldingObject& AHoldingObject) {
  return Page(AHoldingObject, &TCostsAndLoansReportDM::ppLoans);
}

// The report kinds of this module.
namespace {

std::string LoansBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  return TCostsAndLoansReportDM::GetLoansReportForHoldingObject(
      ReportObjectAs<TORUHoldingObject>(AObject, "TORUHoldingObject"));
}

// The payment schedule when the estate has costs; the triggered costs when
// any valuation group adjusts revenue.
std::string CostsBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  auto& estate = ReportObjectAs<TORUEstate>(AObject, "TORUEstate");
  std::string body;
  if (estate.GetNumberOfAllCosts() > 0)
    body = TCostsAndLoansReportDM::GetCostsAnalysisForEstate(estate) + "<p></p>&nbsp";
  TORUValuationSettingsManager* settings = estate.ValuationSettingsManager();
  if (settings && settings->TenancyValuationSettingsList() &&
      settings->TenancyValuationSettingsList()->RevenueAdjustmentsEnabledForAnyTenValSet())
    body += TCostsAndLoansReportDM::GetRevenueAdjustmentsReportForEstate(estate);
  return body;
}

[[maybe_unused]] const bool kRegistered = ReportRegistry::Register({ReportCode::Loans}, &LoansBody) &&
                                          ReportRegistry::Register({ReportCode::Costs}, &CostsBody);

}  // namespace
