#include "reports/modules/dmrpEvents.h"

#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/ORULib.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Exceptions.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/charts/ReportChartPainter.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/ReportFigures.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

constexpr const char* kAmountFormat = FigureFormat::Money;
constexpr const char* kYieldFormat = "0.000%;(0.000%);-";

TField& Add(TClientDataSet& AData, TFieldType AType, const char* AName, const char* ALabel = "",
            const char* AFormat = "", int ASize = 0) {
  TField& field = AData.AddField(AType, AName, ASize);
  if (*ALabel) field.SetDisplayLabel(ALabel);
  if (*AFormat) field.SetDisplayFormat(AFormat);
  return field;
}

struct TColumnSpec {
  const char* Field;
  const char* Title;
  bool Hidden;
};

void SetUpTable(TDataSetTableProducer& ATable, TClientDataSet& AData, int ARows, int ASpacing,
                std::initializer_list<TColumnSpec> ASpecs) {
  ATable.SetDataSet(&AData);
  ATable.MaxRows = ARows;
  ATable.CellSpacing = ASpacing;
  ATable.CellPadding = ASpacing;
  for (const TColumnSpec& spec : ASpecs) {
    const TField* field = AData.FindField(spec.Field);
    const bool text = !field || field->DataType() == TFieldType::ftString ||
                      field->DataType() == TFieldType::ftDate || field->DataType() == TFieldType::ftDateTime;
    const THTMLAlign align = text ? THTMLAlign::haLeft : THTMLAlign::haRight;
    ATable.Columns.push_back({spec.Field, align, spec.Title, align, spec.Hidden ? "x" : ""});
  }
  ATable.OnFormatCell = ShadeEvenRows;
}

std::string PeriodPrefix(TValuationPeriod APeriod) {
  if (APeriod == vpQUARTERLY || APeriod == vpTHREEMONTHLY) return "Q";
  if (APeriod == vpYEARLY || APeriod == vpTWELVEMONTHLY) return "Y";
  return "M";
}

int PeriodsPerYearOf(TValuationPeriod APeriod) {
  if (APeriod == vpMONTHLY) return 12;
  if (APeriod == vpQUARTERLY || APeriod == vpTHREEMONTHLY) return 4;
  return 1;
}

TORUGlobalValuationSettings& GlobalOf(TORUCashFlowObject& AObject) {
  TORUGlobalValuationSettings* global = AObject.GlobalValuationSettings();
  if (!global) throw Exception("The object has no valuation settings");
  return *global;
}

}  // namespace

TEventsListDM::TEventsListDM() {
  using enum TFieldType;
  auto& e = cdEvents;
  Add(e, ftString, "PKField", "", "", 15).SetVisible(false);
  Add(e, ftString, "EventType", "Event", "", 20);
  Add(e, ftDateTime, "EventDate", "Date", "dd-mmm-yyyy");
  Add(e, ftString, "Status", "", "", 30).SetVisible(false);
  Add(e, ftCurrency, "NewRent", "Rent", "###,###;(###,###); ###,###");
  Add(e, ftBoolean, "Completed").SetVisible(false);
  Add(e, ftString, "PropertyName", "Property", "", 50);
  Add(e, ftString, "TenancyName", "Unit/Tenancy", "", 50);
  Add(e, ftFloat, "RunningYield", "Running Yield", "##.00%;-##.00%;-");
  Add(e, ftFloat, "YieldOnEquity", "Yield On Equity", "##.00%;-##.00%;0");
  Add(e, ftString, "Formula", "", "", 50).SetVisible(false);
  Add(e, ftString, "CalculationDetails", "", "", 100).SetVisible(false);
  Add(e, ftFloat, "LoanPayment");
  Add(e, ftFloat, "NetIncome");
  Add(e, ftFloat, "Equity");
  e.CreateDataSet();
  e.AddIndex("EventDateIdx", "EventDate");

  auto& r = cdRunningYield;
  Add(r, ftString, "EntryID", "", "", 15).SetVisible(false);
  Add(r, ftString, "Period", "", "", 10);
  Add(r, ftDate, "StartDate", "Start", "dd-mmm-yy");
  Add(r, ftDate, "EndDate", "End", "dd-mmm-yy");
  Add(r, ftCurrency, "OriginalEquity", "Purchase Price", kAmountFormat);
  Add(r, ftCurrency, "AdjustedEquity", "Equity", kAmountFormat);
  Add(r, ftCurrency, "GrossRent", "Gross Rent", kAmountFormat);
  Add(r, ftCurrency, "Adjustments", "", kAmountFormat);
  Add(r, ftCurrency, "GroundRent", "Gd Rent", kAmountFormat);
  Add(r, ftCurrency, "NetRent", "Net Rent", kAmountFormat);
  Add(r, ftString, "Commentary", "", "", 100).SetVisible(false);
  Add(r, ftFloat, "UnadjustedYieldOnGrossRent", "Ungeared Yield - Gross Rent", kYieldFormat);
  Add(r, ftFloat, "YieldOnEquityOnGrossRent", "Geared Yield - Gross Rent", kYieldFormat);
  Add(r, ftFloat, "UnadjustedYieldOnNetRent", "Ungeared Yield - Net Rent", kYieldFormat);
  Add(r, ftFloat, "YieldOnEquityOnNetRent", "Geared Yield - Net Rent", kYieldFormat);
  Add(r, ftFloat, "UnadjustedYieldOnNetIncome", "Ungeared Yield - Net Income", kYieldFormat);
  Add(r, ftFloat, "YieldOnEquityOnNetIncome", "Geared Yield - Net Income", kYieldFormat);
  Add(r, ftCurrency, "LoanPrincipalRemaining", "Principal Remaining", kAmountFormat);
  Add(r, ftCurrency, "LoanPayments", "", kAmountFormat);
  Add(r, ftCurrency, "NetIncome", "", kAmountFormat);
  static_cast<TFloatField&>(Add(r, ftFloat, "CapExpenditure", "Capital Expenditure", kAmountFormat))
      .SetCurrency(true);
  r.CreateDataSet();

  auto& d = cdEventsDiary;
  Add(d, ftString, "PKField", "", "", 15).SetVisible(false);
  Add(d, ftString, "Property", "", "", 50);
  Add(d, ftString, "Unit", "", "", 20);
  Add(d, ftString, "Tenant", "", "", 30);
  Add(d, ftDate, "EventDate");
  Add(d, ftString, "EventType", "", "", 15);
  Add(d, ftString, "EventStatus", "", "", 15).SetVisible(false);
  Add(d, ftCurrency, "NewRent");
  Add(d, ftFloat, "RunningYield", "", "##0.000%");
  Add(d, ftFloat, "YieldOnEquity", "", "##0.000%");
  d.CreateDataSet();

  auto& i = cdIncomeChanges;
  Add(i, ftString, "PKField", "", "", 15);
  Add(i, ftDate, "EventDate", "Date", "dd-mmm-yyyy");
  Add(i, ftString, "Description", "", "", 50);
  Add(i, ftCurrency, "Income", "", FigureFormat::Money);
  Add(i, ftString, "Property", "", "", 50);
  Add(i, ftString, "Unit", "", "", 50);
  i.CreateDataSet();

  SetUpTable(tbEvents, e, 1200, 3,
             {{"EventType", "", false},
              {"EventDate", "", false},
              {"Formula", "Formula", false},
              {"NewRent", "", false}});
  tbEvents.Columns[1].Align = tbEvents.Columns[1].TitleAlign = THTMLAlign::haCenter;
  SetUpTable(tbRunningYieldOld, e, 1200, 3,
             {{"EventDate", "", false},
              {"EventType", "", false},
              {"TenancyName", "Unit", false},
              {"NewRent", "", false},
              {"RunningYield", "Running Yield", false},
              {"YieldOnEquity", "Yield on Equity", false}});
  SetUpTable(tbRunningYieldOldPortfolio, e, 1200, 3,
             {{"EventDate", "", false},
              {"EventType", "", false},
              {"PropertyName", "", false},
              {"TenancyName", "Unit", false},
              {"NewRent", "", false},
              {"RunningYield", "Running Yield", false},
              {"YieldOnEquity", "Yield on Equity", false}});
  SetUpTable(tbRunningYieldIRR, r, 360, 2,
             {{"Period", "Period", false},
              {"StartDate", "", true},
              {"EndDate", "", true},
              {"OriginalEquity", "", true},
              {"AdjustedEquity", "", true},
              {"GrossRent", "", false},
              {"GroundRent", "", false},
              {"Adjustments", "", false},
              {"NetRent", "", false},
              {"CapExpenditure", "", true},
              {"LoanPayments", "Payments", true},
              {"LoanPrincipalRemaining", "", true},
              {"NetIncome", "Net Income", false},
              {"UnadjustedYieldOnGrossRent", "", true},
              {"YieldOnEquityOnGrossRent", "", true},
              {"UnadjustedYieldOnNetRent", "", false},
              {"YieldOnEquityOnNetRent", "", false},
              {"UnadjustedYieldOnNetIncome", "", false},
              {"YieldOnEquityOnNetIncome", "", false}});
  SetUpTable(tbRunningYieldDCF, r, 360, 2,
             {{"Period", "Period", false},
              {"StartDate", "", true},
              {"EndDate", "", true},
              {"OriginalEquity", "", false},
              {"AdjustedEquity", "", false},
              {"GrossRent", "", false},
              {"GroundRent", "", false},
              {"Adjustments", "", false},
              {"NetRent", "", false},
              {"LoanPayments", "", true},
              {"CapExpenditure", "", true},
              {"NetIncome", "", true},
              {"UnadjustedYieldOnGrossRent", "", true},
              {"YieldOnEquityOnGrossRent", "", true},
              {"UnadjustedYieldOnNetRent", "", false},
              {"YieldOnEquityOnNetRent", "", false},
              {"UnadjustedYieldOnNetIncome", "", false},
              {"YieldOnEquityOnNetIncome", "", false},
              {"LoanPrincipalRemaining", "", true}});
  tbRunningYieldDCF.Columns[9].Align = tbRunningYieldDCF.Columns[9].TitleAlign = THTMLAlign::haLeft;
  SetUpTable(tbRunningYieldTrad, r, 360, 2,
             {{"Period", "Period", false},
              {"StartDate", "", true},
              {"EndDate", "", true},
              {"OriginalEquity", "", false},
              {"AdjustedEquity", "", false},
              {"GrossRent", "", false},
              {"GroundRent", "", false},
              {"Adjustments", "", true},
              {"NetRent", "", false},
              {"CapExpenditure", "", true},
              {"LoanPayments", "Loan Payments", true},
              {"NetIncome", "Net Income", false},
              {"LoanPrincipalRemaining", "", true},
              {"UnadjustedYieldOnGrossRent", "", true},
              {"YieldOnEquityOnGrossRent", "", true},
              {"UnadjustedYieldOnNetRent", "", false},
              {"YieldOnEquityOnNetRent", "", false},
              {"UnadjustedYieldOnNetIncome", "", false},
              {"YieldOnEquityOnNetIncome", "", false}});
  SetUpTable(
      tbIncomeChanges, i, 999, 3,
      {{"Unit", "", false}, {"EventDate", "", false}, {"Description", "", false}, {"Income", "", false}});
  tbIncomeChanges.Columns[1].Align = tbIncomeChanges.Columns[1].TitleAlign = THTMLAlign::haCenter;
  tbIncomeChanges.OnFormatCell = [](TTableCell& cell) {
    if (cell.Row == 0) cell.BgColor = "F0F0F0";
  };

  ppRunningYieldSummary.HTMLDoc =
      "<h4>Running Yield - Summary</h4>\n<hr width=200 align=left><p>\n<p><i>This shows the running yield "
      "based on "
      "the total rent or income received during the specified "
      "period.</i></p>\n<p><b><#ObjectName></b></p>\n<p>\n";
  ppRunningYieldEvent.HTMLDoc =
      "<h4>Running Yield - By Date</h4>\n<hr width=200 align=left><p>\n<p><i>This shows the running yield "
      "based on "
      "the net rent only (no revenue adjustments or capital expenditure is reflected) at key event "
      "dates.</i></p>\n"
      "<p><b><#ObjectName></b></p>\n<p>\n";
  auto handler = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "ObjectName") && fHoldingObject) text = HTMLEscape(fHoldingObject->DisplayName());
  };
  ppRunningYieldSummary.OnHTMLTag = handler;
  ppRunningYieldEvent.OnHTMLTag = handler;
}

TEventsListDM::~TEventsListDM() = default;

void TEventsListDM::ResetEvents() {
  cdEvents.SetIndexName("");
  cdEvents.EmptyDataSet();
  fInitialYieldAdded = false;
}

void TEventsListDM::SetHoldingObject(TORUHoldingObject& AValue) {
  fHoldingObject = &AValue;
  fError.clear();
  AValue.BuildIncomeChangesAndCache();
  try {
    BuildHolding();
  } catch (const std::exception& e) {
    fError = std::string("Error in Events Report ") + e.what();
  }
  AValue.ClearIncomeChangesCache();
  if (!fError.empty()) UserInteraction().ShowMessage(fError);
}

void TEventsListDM::BuildHolding() {
  TORUHoldingObject& holding = *fHoldingObject;
  const TORUCFDataRecord* record = nullptr;
  switch (holding.ValuationType()) {
    case vtDCF: {
      TORUScenario* scenario = holding.LastDCFScenario();
      if (!scenario || !scenario->MainCFDataRecord()) throw Exception("The holding has no DCF valuation.");
      record = scenario->MainCFDataRecord()->GetCFDataRecordForObject(&holding);
      fValueForRunningYield = scenario->MainCFDataRecord()->DCFValueWithoutPurchaseCosts();
      fRunningYieldTable = &tbRunningYieldDCF;
      TReportCustomiser::CustomiseColumns("ReportPrefs_RunningYieldDCF", tbRunningYieldDCF);
      break;
    }
    case vtTrad: {
      TORUScenario* scenario = holding.LastTradScenario();
      if (!scenario || !scenario->MainCFDataRecord())
        throw Exception("The holding has no traditional valuation.");
      record = scenario->MainCFDataRecord();
      fValueForRunningYield = record->GetTraditionalValueWithoutPurchaseCosts();
      fRunningYieldTable = &tbRunningYieldTrad;
      TReportCustomiser::CustomiseColumns("ReportPrefs_RunningYieldTrad", tbRunningYieldTrad);
      break;
    }
    case vtIRR: {
      TORUIRRScenario* scenario = holding.LastIRRScenario();
      if (!scenario || !scenario->MainCFDataRecord()) throw Exception("The holding has no IRR valuation.");
      record = scenario->MainCFDataRecord()->GetCFDataRecordForObject(&holding);
      fValueForRunningYield = scenario->PurchPriceWithCostsForYieldCalcs();
      fRunningYieldTable = &tbRunningYieldIRR;
      TReportCustomiser::CustomiseColumns("ReportPrefs_RunningYieldIRR", tbRunningYieldIRR);
      break;
    }
  }
  if (!record) throw Exception("The holding has no result record.");
  FillRunningYield(*record, fValueForRunningYield);

  ResetEvents();
  if (auto* estate = dynamic_cast<TORUEstate*>(&holding)) {
    AddEstateEvents(*estate);
  } else {
    for (int i = 0; i < holding.NumberOfChildren(); ++i)
      if (auto* child = dynamic_cast<TORUEstate*>(holding.Child(i))) AddEstateEvents(*child);
  }
  cdEvents.SetIndexName("EventDateIdx");
  cdEvents.First();
}

void TEventsListDM::FillRunningYield(const TORUCFDataRecord& ARecord, double AValue) {
  auto& r = cdRunningYield;
  r.EmptyDataSet();
  auto* object = dynamic_cast<TORUCashFlowObject*>(ARecord.ORUObject());
  const TORUGlobalValuationSettings* global = object ? object->GlobalValuationSettings() : nullptr;
  const int perYear = PeriodsPerYearOf(global ? global->CashflowPeriods() : vpYEARLY);
  const std::string prefix = PeriodPrefix(ARecord.CashflowPeriods);
  auto set = [&r](const char* name, double value) {
    r.FieldByName(name).SetAsFloat(value);
    return r.FieldByName(name).AsFloat();
  };
  for (int i = 0; i < ARecord.NumberOfCFPeriods(); ++i) {
    const TORUCFPeriodData& p = *ARecord.CFPeriodData(i);
    r.Append();
    r.FieldByName("EntryID").SetAsString(MakeUniqueID(4));
    const double gross = set("GrossRent", p.GrossRent);
    set("GroundRent", -p.GR());
    const double net = set("NetRent", p.NetRent() - p.GR());
    set("OriginalEquity", AValue);
    set("LoanPrincipalRemaining", p.LoanPrincipalRemaining());
    const double equity = set("AdjustedEquity", AValue - p.LoanPrincipalRemaining());
    const double payments = set("LoanPayments", -p.LoanPayments());
    const double capEx = set("CapExpenditure", Currency::FromDouble(-p.CapitalExpenditureCosts).ToDouble());
    const double income = set("NetIncome", net + payments + capEx);
    set("Adjustments", -p.RevenueAdjustment());
    auto yields = [&](double basis, const char* onGross, const char* onNet, const char* onIncome) {
      set(onGross, gross * perYear / basis * 100);
      set(onNet, net * perYear / basis * 100);
      set(onIncome, income * perYear / basis * 100);
    };
    if (AValue > 0)
      yields(AValue, "UnadjustedYieldOnGrossRent", "UnadjustedYieldOnNetRent", "UnadjustedYieldOnNetIncome");
    if (equity > 0)
      yields(equity, "YieldOnEquityOnGrossRent", "YieldOnEquityOnNetRent", "YieldOnEquityOnNetIncome");
    r.FieldByName("StartDate").SetAsDateTime(p.StartDate);
    r.FieldByName("EndDate").SetAsDateTime(p.EndDate);
    r.FieldByName("Period").SetAsString(prefix + IntToStr(i + 1));
    r.Post();
  }
  if (r.RecordCount() > 0) {
    r.Last();
    if (r.FieldByName("UnadjustedYieldOnGrossRent").AsFloat() == 0) r.Delete();
  }
  r.First();
}

void TEventsListDM::AddEstateEvents(TORUEstate& AEstate) {
  if (!fInitialYieldAdded) AddInitialYieldRow();
  for (int i = 0; i < AEstate.GetNumberOfTenancies(); ++i) AddTenancyEvents(*AEstate.GetTenancy(i));
  if (AEstate.IsLeasehold() && IncludeGroundRentEvents) AddTenancyEvents(*AEstate.GetFirstGroundRent());
}

void TEventsListDM::AddInitialYieldRow() {
  fInitialYieldAdded = true;
  TORUHoldingObject& holding = *fHoldingObject;
  const TDateTime date = GlobalOf(holding).ValuationDate();
  auto& e = cdEvents;
  e.Append();
  e.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  e.FieldByName("EventType").SetAsString("Initial Yield");
  e.FieldByName("EventDate").SetAsDateTime(date);
  const double rent = holding.GetNetRentAtDate(date, false, true);
  e.FieldByName("NewRent").SetAsFloat(rent);
  e.FieldByName("PropertyName").SetAsString(holding.DisplayName());
  e.FieldByName("TenancyName").SetAsString(holding.DisplayName());
  e.FieldByName("Completed").SetAsBoolean(true);
  const double value = fValueForRunningYield;
  if (value > 0) {
    e.FieldByName("RunningYield").SetAsFloat(rent / value * 100);
    e.FieldByName("CalculationDetails")
        .SetAsString(ReportFigures::Money(rent) + " / " + ReportFigures::Money(value));
    TORUScenario* last = holding.LastScenario();
    const TORUHoldingObjectCFDataRecord* main = last ? last->MainHoldingCFRecord() : nullptr;
    const double equity = value - (main ? main->GetLoanRemainingPrincipalForDate(date) : 0);
    if (equity > 0)
      e.FieldByName("YieldOnEquity")
          .SetAsFloat((rent - (main ? main->GetLoanPaymentsForDate(date) : 0)) / equity * 100);
  }
  e.Post();
}

void TEventsListDM::AddTenancyEvents(TORUTenancy& ATenancy) {
  TORUEventList* list = ATenancy.EventList();
  if (!list) return;
  auto& e = cdEvents;
  TORUHoldingObject* holding = fHoldingObject;
  TORUScenario* last = holding ? holding->LastScenario() : nullptr;
  const TORUHoldingObjectCFDataRecord* main = last ? last->MainHoldingCFRecord() : nullptr;
  for (const TORUEvent* event = list->GetEventAfterDate(0); event; event = event->NextEvent()) {
    const TDateTime date = event->EventDate();
    e.Append();
    e.FieldByName("PKField").SetAsString(event->ORUID());
    e.FieldByName("EventType").SetAsString(GetEventTypeName(event));
    e.FieldByName("EventDate").SetAsDateTime(date);
    const double rent =
        holding ? holding->GetNetRentAtDate(date, false, true) : ATenancy.GetNetRentAtDate(date, false, true);
    e.FieldByName("NewRent").SetAsFloat(rent);
    e.FieldByName("TenancyName").SetAsString(ATenancy.DisplayName());
    e.FieldByName("PropertyName").SetAsString(ATenancy.Parent() ? ATenancy.Parent()->DisplayName() : "");
    const std::string formula = event->RentFormula();
    e.FieldByName("Formula").SetAsString(formula.size() >= 2 ? formula : "-");
    e.FieldByName("Completed").SetAsBoolean(event->Status() == esCurrentCompleted);
    const double value = fValueForRunningYield;
    if (holding && value > 0) {
      e.FieldByName("RunningYield").SetAsFloat(rent / value * 100);
      e.FieldByName("CalculationDetails")
          .SetAsString(ReportFigures::Money(rent) + " / " + ReportFigures::Money(value));
      if (last) {
        const double equity = value - (main ? main->GetLoanRemainingPrincipalForDate(date) : 0);
        e.FieldByName("Equity").SetAsFloat(equity);
        if (equity > 0) {
          const double payments = main ? main->GetLoanPaymentsForDate(date) : 0;
          e.FieldByName("LoanPayment").SetAsFloat(payments);
          e.FieldByName("NetIncome").SetAsFloat(rent - payments);
          e.FieldByName("YieldOnEquity").SetAsFloat((rent - payments) / equity * 100);
        }
      }
    }
    e.Post();
  }
}

void TEventsListDM::SetTenancy(TORUTenancy& AValue) {
  fTenancy = &AValue;
  AValue.BuildIncomeChangesAndCache();
  ResetEvents();
  AddTenancyEvents(AValue);
  AValue.ClearIncomeChangesCache();
  cdEvents.SetIndexName("EventDateIdx");
  cdEvents.First();
}

void TEventsListDM::MoveToFirstEventAfterValuationDate() {
  const TDateTime date = GlobalOf(*fHoldingObject).ValuationDate();
  auto& e = cdEvents;
  e.First();
  while (!e.Eof() && e.FieldByName("EventDate").AsFloat() + 1 < date) {
    e.Next();
    if (e.Eof()) {
      e.Last();
      break;
    }
  }
}

namespace {

// The keys of the rows, last first, that the test picks until it first fails
// (AWhile) or of every row it picks (!AWhile).
std::vector<std::string> KeysFromTheEnd(TClientDataSet& AData, const std::function<bool(double)>& ATest,
                                        bool AWhile) {
  std::vector<std::string> keys;
  for (AData.Last(); !AData.Bof(); AData.Prior()) {
    if (ATest(AData.FieldByName("EventDate").AsFloat()))
      keys.push_back(AData.FieldByName("PKField").AsString());
    else if (AWhile)
      break;
    if (AData.RecordCount() == 0) break;
  }
  return keys;
}

// Deletes the first row of each key, as often as the key is listed, in one
// pass over the rows: the rows that locating and deleting key by key would.
void DeleteKeys(TClientDataSet& AData, const std::vector<std::string>& AKeys) {
  std::unordered_map<std::string, int> left;
  for (const std::string& key : AKeys) ++left[key];
  TField& pk = AData.FieldByName("PKField");
  for (AData.First(); !AData.Eof() && !left.empty();) {
    const auto key = pk.IsNull() ? left.end() : left.find(pk.AsString());
    if (key == left.end()) {
      AData.Next();
      continue;
    }
    if (--key->second == 0) left.erase(key);
    AData.Delete();
  }
  AData.First();
}

}  // namespace

void TEventsListDM::DeleteEventsBeyondValuationEndDate() {
  const TDateTime limit = GlobalOf(*fHoldingObject).EndDate() + 720;
  DeleteKeys(cdEvents, KeysFromTheEnd(
                           cdEvents, [limit](double date) { return date >= limit; }, true));
}

void TEventsListDM::DeleteEventsBeforeValuationDate() {
  try {
    const TDateTime date = GlobalOf(*fHoldingObject).ValuationDate();
    DeleteKeys(cdEvents, KeysFromTheEnd(
                             cdEvents, [date](double at) { return at < date; }, false));
  } catch (const std::exception&) {
    UserInteraction().ShowMessage("Please perform a valuation before creating this report");
  }
}

void TEventsListDM::RemoveAdjacentEvents() {
  auto& e = cdEvents;
  struct TRow {
    std::string Key, Type, Tenancy;
    double Date;
  };
  std::vector<TRow> rows;
  for (e.First(); !e.Eof(); e.Next())
    rows.push_back({e.FieldByName("PKField").AsString(), e.FieldByName("EventType").AsString(),
                    e.FieldByName("TenancyName").AsString(),
                    std::floor(e.FieldByName("EventDate").AsFloat())});
  std::vector<std::string> keys;
  for (size_t i = rows.size(); i-- > 1;) {
    const TRow& earlier = rows[i - 1];
    const double gap = rows[i].Date - earlier.Date;
    if (gap >= 1 && gap <= 20 && earlier.Type != "Initial Yield" && earlier.Tenancy == rows[i].Tenancy)
      keys.push_back(earlier.Key);
  }
  DeleteKeys(e, keys);
}

std::string TEventsListDM::ErrorPage(const std::string& ATitle) const {
  return "<h4>" + ATitle + "</h4>\n<hr width=200 align=left><p>\n<p>" + HTMLEscape(fError) + "</p>\n";
}

void TEventsListDM::PrepareRunningYieldReport(TORUHoldingObject& AHoldingObject, bool AIncludeGroundRent) {
  IncludeGroundRentEvents = AIncludeGroundRent;
  SetHoldingObject(AHoldingObject);
  if (!fError.empty()) return;
  DeleteEventsBeyondValuationEndDate();
  DeleteEventsBeforeValuationDate();
  RemoveAdjacentEvents();
  cdEvents.First();
}

void TEventsListDM::PrepareByDateReport(TORUHoldingObject& AHoldingObject) {
  PrepareRunningYieldReport(AHoldingObject, false);
}

std::string TEventsListDM::GetRunningYieldReport(TORUHoldingObject& AHoldingObject, bool IncludeGroundRent) {
  TEventsListDM module;
  module.PrepareRunningYieldReport(AHoldingObject, IncludeGroundRent);
  if (!module.fError.empty()) return module.ErrorPage("Running Yield - Summary");
  bool loans = AHoldingObject.NumberOfLoans() > 0;
  if (auto* portfolio = dynamic_cast<TORUPortfolio*>(&AHoldingObject))
    for (int i = 0; i < portfolio->NumberOfProperties() && !loans; ++i)
      loans = portfolio->GetEstate(i)->NumberOfLoans() > 0;
  const std::string stem =
      IntToStr(AHoldingObject.Index()) +
      (dynamic_cast<TORUEstate*>(&AHoldingObject) ? "_E_RunningYieldChart" : "_P_RunningYieldChart");
  const std::string chart = ReportCharts::AnalysisChart(
      AHoldingObject, loans ? TAnalysisType::atRunningYieldWithEquity : TAnalysisType::atRunningYieldSimple,
      stem, 400, 500);
  const std::string picture =
      chart.empty() ? "" : "<p>&nbsp;</p>\n<CENTER>\n" + ReportCharts::ImageElement(chart) + "\n</CENTER>\n";
  return module.ppRunningYieldSummary.Content() + module.fRunningYieldTable->Content() + picture;
}

std::string TEventsListDM::GetDetailedRunningYieldReport(TORUHoldingObject& AHoldingObject) {
  TEventsListDM module;
  module.PrepareByDateReport(AHoldingObject);
  if (!module.fError.empty()) return module.ErrorPage("Running Yield - By Date");
  const bool estate = dynamic_cast<TORUEstate*>(&AHoldingObject) != nullptr;
  return module.ppRunningYieldEvent.Content() +
         (estate ? module.tbRunningYieldOld : module.tbRunningYieldOldPortfolio).Content();
}

std::string TEventsListDM::GetEventsReport(TORUTenancy& ATenancy) {
  TEventsListDM module;
  module.SetTenancy(ATenancy);
  return module.tbEvents.Content();
}

std::string TEventsListDM::GetEventsReport(TORUHoldingObject& AHoldingObject) {
  TEventsListDM module;
  module.SetHoldingObject(AHoldingObject);
  return module.fError.empty() ? module.tbEvents.Content() : "";
}

std::string TEventsListDM::GetEventsDataAsXMLForClientDataSet(TORUHoldingObject& AHoldingObject,
                                                              bool RemoveAdjacentEvents) {
  TEventsListDM module;
  module.SetHoldingObject(AHoldingObject);
  if (RemoveAdjacentEvents) module.RemoveAdjacentEvents();
  module.DeleteEventsBeforeValuationDate();
  return module.cdEvents.XMLData();
}

void TEventsListDM::GetRunningYieldReportForDataSet(TORUHoldingObject& AHoldingObject,
                                                    TClientDataSet& ADataSet) {
  TEventsListDM module;
  module.SetHoldingObject(AHoldingObject);
  module.DeleteEventsBeforeValuationDate();
  ADataSet.SetData(module.cdRunningYield.Data());
}

void TEventsListDM::BuildEventsDiary(TORUCashFlowObject& ACashflowObject, TDateTime StartDate,
                                     TDateTime EndDate, TClientDataSet* ADataSet) {
  TEventsListDM module;
  if (auto* estate = dynamic_cast<TORUEstate*>(&ACashflowObject)) {
    module.AddDiaryRows(*estate, StartDate, EndDate);
  } else if (auto* portfolio = dynamic_cast<TORUPortfolio*>(&ACashflowObject)) {
    for (int i = 0; i < portfolio->NumberOfProperties(); ++i)
      module.AddDiaryRows(*portfolio->GetEstate(i), StartDate, EndDate);
  }
  module.cdEventsDiary.AddIndex("DateIndex", "EventDate");
  module.cdEventsDiary.SetIndexName("DateIndex");
  module.cdEventsDiary.First();
  if (ADataSet) ADataSet->SetData(module.cdEventsDiary.Data());
}

void TEventsListDM::AddDiaryRows(TORUEstate& AEstate, TDateTime AStart, TDateTime AEnd) {
  auto& d = cdEventsDiary;
  for (int i = 0; i < AEstate.GetNumberOfTenancies(); ++i) {
    TORUTenancy& tenancy = *AEstate.GetTenancy(i);
    TORUEventList* list = tenancy.EventList();
    for (int n = 0; list && n < list->NumberOfEvents(); ++n) {
      const TORUEvent* event = list->Event(n);
      if (!event || event->EventDate() < AStart || event->EventDate() > AEnd) continue;
      d.Append();
      d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
      d.FieldByName("EventDate").SetAsDateTime(event->EventDate());
      d.FieldByName("EventType").SetAsString(GetEventTypeName(event));
      d.FieldByName("Property").SetAsString(AEstate.ShortName());
      d.FieldByName("Unit").SetAsString(tenancy.UnitAddressName);
      d.FieldByName("Tenant").SetAsString(tenancy.TenantName);
      d.FieldByName("NewRent").SetAsFloat(event->NewRent().ToDouble());
      d.Post();
    }
  }
}

std::string TEventsListDM::GetIncomeChangesListForTenancy(TORUTenancy& ATenancy) {
  TEventsListDM module;
  ATenancy.PrepareForValuation();
  auto& c = module.cdIncomeChanges;
  if (const TORUIncomeChanges* changes = ATenancy.IncomeChanges())
    for (int i = 0; i < changes->NumberOfIncomeChanges(); ++i) {
      const TORUIncomeChange& change = *changes->IncomeChange(i);
      c.Append();
      c.FieldByName("PKField").SetAsString(MakeUniqueID(4));
      c.FieldByName("Unit").SetAsString(ATenancy.DisplayName());
      c.FieldByName("EventDate").SetAsDateTime(change.Date);
      c.FieldByName("Description").SetAsString(change.Description);
      c.FieldByName("Property").SetAsString(ATenancy.Parent() ? ATenancy.Parent()->DisplayName() : "");
      c.FieldByName("Income").SetAsFloat(Currency::FromDouble(change.GetIncome(true, true)).ToDouble());
      c.Post();
    }
  c.First();
  return module.tbIncomeChanges.Content();
}

void TEventsListDM::DisplayCustomiser(int ReportIndex) {
  TEventsListDM module;
  if (ReportIndex == 120)
    TReportCustomiser::ShowColumnsEditor("ReportPrefs_RunningYieldTrad", module.tbRunningYieldTrad);
  if (ReportIndex == 121)
    TReportCustomiser::ShowColumnsEditor("ReportPrefs_RunningYieldDCF", module.tbRunningYieldDCF);
  if (ReportIndex == 122)
    TReportCustomiser::ShowColumnsEditor("ReportPrefs_RunningYieldIRR", module.tbRunningYieldIRR);
}

void TEventsListDM::ExportToExcel(TClientDataSet& AData) {
  TORUDataSetToExcel excel;
  excel.SetDataSet(&AData);
  excel.GridLines = TORUGridLines::grNone;
  excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  excel.TotalTagValue = 2;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  excel.Execute();
}

void TEventsListDM::ExportRunningYieldReportToExcel(TORUHoldingObject& AHoldingObject,
                                                    bool IncludeGroundRent) {
  TEventsListDM module;
  module.PrepareRunningYieldReport(AHoldingObject, IncludeGroundRent);
  if (module.fError.empty()) module.ExportToExcel(module.cdRunningYield);
}

void TEventsListDM::ExportDetailedRunningYieldReportToExcel(TORUHoldingObject& AHoldingObject) {
  TEventsListDM module;
  module.PrepareByDateReport(AHoldingObject);
  if (module.fError.empty()) module.ExportToExcel(module.cdEvents);
}

// The report kinds of this module.
namespace {

// A running-yield page is kept by the manager for the portfolio's pages.
std::string RunningYieldBody(THTMLReportManagerDM& AManager, TORUSaveableObject* AObject, int ACode) {
  auto& holding = ReportObjectAs<TORUHoldingObject>(AObject, "TORUHoldingObject");
  const bool detailed = ACode == ReportCode::RunningYieldByDate;
  std::string body =
      detailed ? TEventsListDM::GetDetailedRunningYieldReport(holding)
               : TEventsListDM::GetRunningYieldReport(holding, AManager.IncludeGroundRentInRunningYield);
  AManager.KeepRunningYieldPage(detailed, body, &holding);
  return body;
}

[[maybe_unused]] const bool kRegistered =
    ReportRegistry::Register({ReportCode::RunningYieldTrad, ReportCode::RunningYieldDCF,
                              ReportCode::RunningYieldIRR, ReportCode::RunningYieldByDate},
                             &RunningYieldBody);

}  // namespace
