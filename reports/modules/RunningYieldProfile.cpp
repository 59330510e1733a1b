/*
 * Prepares the yield profile in steps that share one events dataset. LoadYieldProfileEvents fills
 * it, cuts it to the valuation period and sorts it by date; YieldProfileSeries then walks it in
 * that order, so loading has to come first. The remaining functions supply the value behind the
 * yields, the text for a point and the value a wanted yield implies.
 */
#include "reports/modules/RunningYieldProfile.h"

#include <cmath>

#include "model/holdings/ORUHoldingObject.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/SysUtils.h"
#include "reports/modules/dmrpEvents.h"

// Value stays 0 when there is no scenario, and for DCF and traditional valuations also when the
// scenario has no main record, so a set Scenario does not promise a value.
TYieldProfileBasis YieldProfileBasis(TORUCashFlowObject& AObject) {
  TYieldProfileBasis basis;
  switch (AObject.ValuationType()) {
    case vtIRR:
      if (TORUIRRScenario* irr = AObject.LastIRRScenario()) {
        basis.Scenario = irr;
        basis.Value = irr->PurchPrice;
      }
      break;
    case vtDCF:
      basis.Scenario = AObject.LastDCFScenario();
      if (basis.Scenario && basis.Scenario->MainCFDataRecord())
        basis.Value = basis.Scenario->MainCFDataRecord()->DCFValueWithPurchaseCosts();
      break;
    case vtTrad:
      // the value the events' yields relate to: the traditional value before costs
      basis.Scenario = AObject.LastTradScenario();
      if (basis.Scenario && basis.Scenario->MainCFDataRecord())
        basis.Value = basis.Scenario->MainCFDataRecord()->GetTraditionalValueWithoutPurchaseCosts();
      break;
  }
  return basis;
}

void LoadYieldProfileEvents(TORUHoldingObject& AHolding, TClientDataSet& AEvents) {
  AEvents.SetIndexName("");
  AEvents.SetXMLData(TEventsListDM::GetEventsDataAsXMLForClientDataSet(AHolding, true));
  const TORUGlobalValuationSettings* global = AHolding.GlobalValuationSettings();
  // Dropping the time of day keeps an event at 45000.75 when the end date is 45000. Without
  // settings both limits are 0.
  const double first = global ? std::floor(global->ValuationDate()) : 0;
  const double last = global ? std::floor(global->EndDate()) : 0;
  // Keys are collected first and the rows deleted afterwards, because a deletion moves the cursor
  // and would upset the walk.
  std::vector<std::string> outside;
  for (AEvents.First(); !AEvents.Eof(); AEvents.Next()) {
    const double day = std::floor(AEvents.FieldByName("EventDate").AsFloat());
    if (day < first || day > last) outside.push_back(AEvents.FieldByName("PKField").AsString());
  }
  for (const std::string& key : outside)
    if (AEvents.Locate("PKField", TVariant(key))) AEvents.Delete();
  // A dataset loaded before may still have the index, so it is added only when absent.
  if (!AEvents.IndexDefs().Find("DateIndex")) AEvents.AddIndex("DateIndex", "EventDate");
  AEvents.SetIndexName("DateIndex");
  AEvents.First();
}

TYieldProfileSeries YieldProfileSeries(TClientDataSet& AEvents) {
  TYieldProfileSeries series;
  for (AEvents.First(); !AEvents.Eof(); AEvents.Next()) {
    const TDateTime date = AEvents.FieldByName("EventDate").AsFloat();
    const std::string key = AEvents.FieldByName("PKField").AsString();
    const double yield = AEvents.FieldByName("RunningYield").AsFloat();
    const double onEquity = AEvents.FieldByName("YieldOnEquity").AsFloat();
    // The two yields are tested separately, so the series can differ in length; match their points
    // by Key, not by position.
    if (std::trunc(yield) != 0) series.Simple.push_back({date, yield, key});
    if (std::trunc(onEquity) != 0) series.Equity.push_back({date, onEquity, key});
  }
  AEvents.First();
  return series;
}

// AYield is already a percentage and is printed unscaled.
std::string YieldPointCommentary(double AYield, TDateTime ADate, const std::string& AUnit,
                                 const std::string& AEventType) {
  return FormatFloat("0.00", AYield) + "%  " + FormatDateTime("mmm-yy", ADate) + " - " + AUnit + " " +
         AEventType;
}

std::optional<double> TargetValueForYield(TORUHoldingObject& AHolding, double ARent, double AYieldPercent) {
  // Zero would divide by zero, and an infinite or NaN yield has no usable value. A rent of 50,000
  // at 6.25 gives 50,000 / 0.0625 = 800,000 before the purchase costs come off.
  if (AYieldPercent == 0 || !std::isfinite(AYieldPercent)) return std::nullopt;
  return AHolding.ReduceByPurchaseCosts(ARent / (AYieldPercent / 100), false);
}
