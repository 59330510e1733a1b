/*
 * Turns a valued estate and the details of a save into one property row and a list of unit rows,
 * held as column and value pairs. BuildPropertySummary makes a short-lived builder: its
 * constructor settles the valuation basis, then Build fills the property row and appends rows for
 * the head lease, the tenancies and the property's own costs. The steps share the property row,
 * because units copy its id and tenancies and costs add to its totals. So the id must exist before
 * the first unit, and the row is complete only after the last step. Audit and error lines go to
 * lists that may be null.
 */
#include "data/database/ValuationSummaryRows.h"

#include <vector>

#include "common/ORULib.h"
#include "data/database/DBRowID.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUERV.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// Parses the text as a comma-separated list and gives it back one item to a line, so the comma
// text a,b becomes the lines a and b.
std::string CommaTextToLines(const std::string& ACommaText) {
  TStringList lines;
  lines.SetCommaText(ACommaText);
  return lines.Text();
}

// Returns the sum without changing the row, so the caller must store it. A column not yet set
// reads as null and counts as 0: a first 250 gives 250, a further 100 gives 350.
double Add(const TDBRow& ARow, const std::string& AColumn, double AAmount) {
  TVariant v = RowValue(ARow, AColumn);
  return (v.IsNull() ? 0.0 : v.AsFloat()) + AAmount;
}

// Tenancies of the estate depth first in child order, ground rents skipped.
std::vector<TORUTenancy*> TenanciesOf(TORUEstate& AEstate) {
  std::vector<TORUTenancy*> out;
  std::vector<TORUObject*> stack;
  // Pushed from last to first so that the stack gives them back in child order: A, B, C go on as
  // C, B, A and A comes off first.
  for (int i = AEstate.NumberOfChildren() - 1; i >= 0; --i) stack.push_back(AEstate.Child(i));
  while (!stack.empty()) {
    TORUObject* o = stack.back();
    stack.pop_back();
    // A ground rent is dropped with everything below it, since its children are not pushed.
    if (!o || ORUIsGroundRent(o)) continue;
    if (auto* t = dynamic_cast<TORUTenancy*>(o)) out.push_back(t);
    // The children of a tenancy are searched too, so a tenancy nested under another is listed
    // right after it.
    for (int i = o->NumberOfChildren() - 1; i >= 0; --i) stack.push_back(o->Child(i));
  }
  return out;
}

// Good for one Build, which moves the finished summary out. It keeps references to the estate, the
// details and the group function, so these must outlive it.
class TSummaryBuilder {
 public:
  TSummaryBuilder(TORUEstate& AEstate, const TValuationDetailsForDB& ADetails,
                  const std::function<std::string(const std::string&)>& AKnownGroup, TStringList* AAudit,
                  TStringList* AErrors)
      : FEstate(AEstate), FDetails(ADetails), FKnownGroup(AKnownGroup), FAudit(AAudit), FErrors(AErrors) {
    FTrad = AEstate.ValuationType() == vtTrad;
    // With a type other than these two, or a zero valuation, the property's values, yields and
    // cost totals stay unset, while names, rent, counts and notes are still filled.
    FValued = !AEstate.ValuationIsZero() && (FTrad || AEstate.ValuationType() == vtDCF);
    // The uses of this pointer test it for null and also require FValued, so the DCF scenario
    // picked here for some other valuation type is not read.
    FScenario = FTrad ? AEstate.LastTradScenario() : AEstate.LastDCFScenario();
  }

  TPropertySummary Build() {
    TDBRow& p = FOut.Property;
    // Set before anything else because NewUnit reads it back from the row to tie a unit to this
    // property.
    std::string id = MakeRowID();
    SetRowValue(p, "PropertyValuationID", id);
    SetRowValue(p, "PropertyRef", FEstate.PropertyReference);
    SetRowValue(p, "PropertyName", FEstate.EstateName);
    SetRowValue(p, "Rent", FEstate.GetTotalCurrentContractedRent(true).ToDouble());
    SetRowValue(p, "ERV", FEstate.GetTotalERV().ToDouble());
    SetRowValue(p, "Units", FEstate.GetNumberOfTenancies());
    SetRowValue(p, "Costs", FEstate.GetNumberOfAllCosts());
    SetRowValue(p, "Loans", FEstate.GetNumberOfLoans());
    // The settings hold a fraction and the column a percentage, so 0.068 is stored as 6.8. Without
    // settings the column stays unset.
    if (TORUHOValuationSettings* set = FEstate.HoldingObjectValSets())
      SetRowValue(p, "AssumedPurchaseCostsPercent", set->PurchaseCosts() * 100);
    SetRowValue(p, "AnalysisGroup1", FDetails.AnalysisGroup1);
    SetRowValue(p, "AnalysisGroup2", FDetails.AnalysisGroup2);
    SetRowValue(p, "AnalysisGroup3", FDetails.AnalysisGroup3);
    SetRowValue(p, "AnalysisGroup4", FDetails.AnalysisGroup4);
    SetRowValue(p, "FileID", FDetails.FileID);
    SetRowValue(p, "Tags", FDetails.Tags);
    SetRowValue(p, "ReportGroupID", FDetails.ReportGroup);
    // A new summary starts unlocked; locking is done later on the stored row.
    SetRowValue(p, "Locked", "F");
    SetRowValue(p, "LastUpdated", TVariant::FromDateTime(Now()));
    SetRowValue(p, "LastUpdatedBy", GetWindowsUserName());
    PreviousValuations();
    SetRowValue(p, "Notes", CommaTextToLines(FEstate.Notes()));
    if (FValued && FScenario) {
      SetRowValue(p, "InitialYield",
                  (FTrad ? FEstate.LastTradInitYieldValue : FEstate.LastInitYieldValue) * 100);
      SetRowValue(p, "EquivalentYield",
                  (FTrad ? FEstate.LastTradEqYieldValue : FEstate.LastEqYieldValue) * 100);
      SetRowValue(p, "ReversionaryYield",
                  (FTrad ? FEstate.LastTradRevYieldValue : FEstate.LastRevYieldValue) * 100);
      SetRowValue(p, "NetValue", FTrad ? FEstate.LastTradValue : FEstate.LastDCFValue);
      // Gross is the value without purchase costs and comes from the scenario's main record,
      // whereas the net value above is the estate's own last result. Without a main record only
      // the gross column stays unset.
      if (TORUCFDataRecord* main = FScenario->MainCFDataRecord())
        SetRowValue(
            p, "GrossValue",
            FTrad ? main->GetTraditionalValueWithoutPurchaseCosts() : main->DCFValueWithoutPurchaseCosts());
      // The traditional total exists only on a traditional scenario, so both the basis and the
      // cast must hold; otherwise the DCF total is taken.
      auto* trad = dynamic_cast<TORUTradScenario*>(FScenario);
      SetRowValue(p, "TotalOfTenancyValuations",
                  FTrad && trad ? trad->GetTotalOfTenancyTradValuations()
                                : FScenario->GetTotalOfTenancyDCFValuations());
    }
    if (FAudit)
      FAudit->Add("Property - Ref: " + FEstate.PropertyReference + "; Name: " + FEstate.EstateName +
                  "; PropID: " + id + " imported.");
    // The order of these calls is the order of the unit rows. They also raise totals in the
    // property row, which is why it is handed over only after them.
    HeadLease();
    // Counted here, not taken from the model, so that the closing audit line sets the model's
    // number of tenancies against the rows really made.
    int imported = 0;
    for (TORUTenancy* t : TenanciesOf(FEstate)) {
      Tenancy(*t);
      ++imported;
    }
    PropertyCosts();
    if (FAudit)
      FAudit->Add("Number of Units in Property = " + std::to_string(FEstate.GetNumberOfTenancies()) +
                  "; Number imported = " + std::to_string(imported));
    return std::move(FOut);
  }

 private:
  // Walks back from the most recent entry, asking each time for the one before the date just
  // written, and stops at the first gap. With two entries the columns of the third stay unset.
  void PreviousValuations() {
    TORUPreviousValuations* list = FEstate.PreviousValuations();
    TORUPreviousValuationEntry* e = list ? list->GetMostRecentPreviousValuation() : nullptr;
    if (!e) return;
    TDBRow& p = FOut.Property;
    SetRowValue(p, "PreviousValuation", FEstate.ValuationIsZero() ? 0.0 : e->NetValue);
    SetRowValue(p, "PreviousValuationDate", TVariant::FromDateTime(e->ValuationDate));
    SetRowValue(p, "PreviousValuation1_Gross", e->GrossValue);
    for (int n = 2; n <= 3; ++n) {
      e = list->GetPreviousValuationBeforeDate(e->ValuationDate);
      if (!e) return;
      // Gives names such as PreviousValuation2_Net. The first entry is written outside the loop
      // because its net and date columns carry no number.
      std::string stem = "PreviousValuation" + std::to_string(n);
      SetRowValue(p, stem + "_Date", TVariant::FromDateTime(e->ValuationDate));
      SetRowValue(p, stem + "_Net", e->NetValue);
      SetRowValue(p, stem + "_Gross", e->GrossValue);
    }
  }

  // Reads the property's id back from the property row, so Build must have set it; otherwise the
  // unit would carry a null key.
  TDBRow NewUnit() {
    TDBRow u;
    SetRowValue(u, "UnitValuationID", MakeRowID());
    SetRowValue(u, "PropertyValuationID", RowValue(FOut.Property, "PropertyValuationID"));
    SetRowValue(u, "FileID", FDetails.FileID);
    return u;
  }

  // Stores the known spelling of the group, so "office" in the model becomes "Office" if that is
  // how it is listed. An unknown group is kept as written and reported, not refused. The report
  // reads refs and names out of the unit row, so call this after they are set.
  void ValuationGroup(TDBRow& AUnit, TORUTenancyValuationSettings* ASet) {
    if (!ASet) return;
    // Without a group function the name counts as unknown.
    std::string known = FKnownGroup ? FKnownGroup(ASet->Description()) : std::string();
    SetRowValue(AUnit, "ValuationGroup", known.empty() ? ASet->Description() : known);
    if (known.empty() && FErrors)
      FErrors->Add("Property Ref: " + RowValue(FOut.Property, "PropertyRef").AsString() +
                   "; Unit Ref: " + RowValue(AUnit, "UnitRef").AsString() +
                   "; Unit Name: " + RowValue(AUnit, "UnitName").AsString() +
                   "; Tenant Ref: " + RowValue(AUnit, "TenantRef").AsString() +
                   " - UNKNOWN VALUATION GROUP: " + ASet->Description());
  }

  // Values, method and yields of a head lease or tenancy; with costs for a tenancy.
  void Values(TDBRow& AUnit, TORUObject* AObject, TORUTenancyValuationSettings* ASet, bool AWithCosts) {
    // Without a record no values are written, yet the method and yields below still come from the
    // settings.
    TORUCFDataRecord* rec = FValued && FScenario ? FScenario->GetCFDataRecordForObject(AObject) : nullptr;
    if (rec) {
      SetRowValue(
          AUnit, "GrossValue",
          FTrad ? rec->GetTraditionalValueWithoutPurchaseCosts() : rec->DCFValueWithoutPurchaseCosts());
      SetRowValue(AUnit, "NetValue",
                  FTrad ? rec->GetTraditionalValueWithPurchaseCosts() : rec->DCFValueWithPurchaseCosts());
    }
    if (ASet) {
      if (FTrad) {
        // A traditional method other than these two leaves ValuationMethod unset, while the three
        // yields are written all the same.
        if (ASet->TraditionalValuationMethod() == tvmdHARDCORE)
          SetRowValue(AUnit, "ValuationMethod",
                      ASet->UseDualRates() ? "Trad - Hardcore" : "Trad - Single Rate");
        else if (ASet->TraditionalValuationMethod() == tvmdTERMANDREVERSION)
          SetRowValue(AUnit, "ValuationMethod", "Trad - T&R");
        SetRowValue(AUnit, "Yield1", ASet->HardcoreRate() * 100);
        SetRowValue(AUnit, "Yield2", ASet->TopsliceRate() * 100);
        SetRowValue(AUnit, "Yield3", ASet->FrothRate() * 100);
      } else {
        // The meaning of the yield columns depends on the method: here Yield1 is the discount rate
        // and Yield2 the exit cap rate, and Yield3 stays unset.
        SetRowValue(AUnit, "ValuationMethod", "DCF");
        SetRowValue(AUnit, "Yield1", ASet->DiscountRate() * 100);
        SetRowValue(AUnit, "Yield2", ASet->ExitCapRate() * 100);
      }
    }
    if (AWithCosts && rec) {
      // Sums the cost records directly under the tenancy's record. Costs of 300 and 200 put 500 in
      // the unit and raise the property's total by 500; a sum of 0 leaves both columns untouched.
      double costs = 0;
      for (int i = 0; i < rec->NumberOfChildren(); ++i) {
        TORUCFDataRecord* c = rec->Child(i);
        if (!dynamic_cast<TORUCostCFDataRecord*>(c)) continue;
        costs += FTrad ? c->GetTraditionalValueWithoutPurchaseCosts() : c->DCFValueWithoutPurchaseCosts();
      }
      if (costs != 0) {
        SetRowValue(AUnit, "DiscountedCostValue", costs);
        SetRowValue(FOut.Property, "DiscountedTotalOfUnitCosts",
                    Add(FOut.Property, "DiscountedTotalOfUnitCosts", costs));
      }
    }
  }

  // Makes a row for the first ground rent alone, with the sign of the rent turned: 5,000 is stored
  // as -5,000. TenanciesOf passes ground rents over, so this one is not listed twice.
  void HeadLease() {
    TORUTenancy* ground = FEstate.GetFirstGroundRent();
    if (!ground) return;
    TDBRow u = NewUnit();
    SetRowValue(u, "UnitName", "Head Lease");
    SetRowValue(u, "Rent", -ground->CurrentRentPA().ToDouble());
    SetRowValue(u, "IsHeadLease", "T");
    ValuationGroup(u, ground->TenValSets());
    Values(u, ground, ground->TenValSets(), false);
    FOut.Units.push_back(std::move(u));
  }

  void Tenancy(TORUTenancy& T) {
    TDBRow u = NewUnit();
    SetRowValue(u, "UnitName", T.UnitAddressName);
    SetRowValue(u, "TenantName", T.TenantName);
    SetRowValue(u, "Rent", T.CurrentRentPA().ToDouble());
    if (T.ERV()) SetRowValue(u, "ERV", T.ERV()->Amount().ToDouble());
    SetRowValue(u, "Covenant", T.CovenantStrengthDescription);
    // Counts direct children only; a cost further down is not included.
    int costCount = 0;
    for (int i = 0; i < T.NumberOfChildren(); ++i)
      if (dynamic_cast<TORUAdvancedCost*>(T.Child(i))) ++costCount;
    SetRowValue(u, "AssociatedCostCount", costCount);
    TORUObject* parent = T.Parent();
    // The place among its siblings times ten, so the third child gets 20. Tenancies under
    // different parents can share an index.
    SetRowValue(u, "SortIndex", (parent ? parent->IndexOfChild(&T) : 0) * 10);
    SetRowValue(u, "UnitRef", T.UnitRef);
    SetRowValue(u, "TenantRef", Trim(T.TenantRef));
    SetRowValue(u, "UseType", T.TenantUsage);
    SetRowValue(u, "EntityType", "Unit");
    // A date of 0 stands for no date, so the column stays null instead of showing the day from
    // which TDateTime counts.
    if (T.LeaseEnd() > 0) SetRowValue(u, "LeaseEnd", TVariant::FromDateTime(T.LeaseEnd()));
    if (T.NextReview() > 0) SetRowValue(u, "NextReview", TVariant::FromDateTime(T.NextReview()));
    if (T.LeaseStart() > 0) SetRowValue(u, "LeaseStart", TVariant::FromDateTime(T.LeaseStart()));
    if (T.NextBreakClause() > 0) SetRowValue(u, "NextBreak", TVariant::FromDateTime(T.NextBreakClause()));
    ValuationGroup(u, T.TenValSets());
    Values(u, &T, T.TenValSets(), true);
    for (int i = 0; i < T.NumberOfChildren(); ++i) {
      auto* cost = dynamic_cast<TORUAdvancedCost*>(T.Child(i));
      if (!cost) continue;
      // The model's total is added with its sign turned: -1,200 raises the column by 1,200.
      if (FValued)
        SetRowValue(FOut.Property, "TotalOfUnitLevelCosts",
                    Add(FOut.Property, "TotalOfUnitLevelCosts", -cost->GetTotalOfCostPaymentsInHoldPeriod()));
      if (FAudit) FAudit->Add("Unit level cost " + cost->Description() + " imported.");
    }
    SetRowValue(u, "Notes", CommaTextToLines(T.Notes()));
    if (FAudit)
      FAudit->Add("Unit - Ref: " + T.UnitRef + "; Unit Name: " + T.UnitAddressName +
                  "; Tenant Ref: " + T.TenantRef +
                  "; Parent PropID: " + RowValue(u, "PropertyValuationID").AsString() + " imported.");
    FOut.Units.push_back(std::move(u));
  }

  // Costs directly under the estate become unit rows too, told apart by having neither IsHeadLease
  // nor EntityType set.
  void PropertyCosts() {
    int tenancies = FEstate.GetNumberOfTenancies();
    for (int i = 0; i < FEstate.NumberOfChildren(); ++i) {
      auto* cost = dynamic_cast<TORUAdvancedCost*>(FEstate.Child(i));
      if (!cost) continue;
      TDBRow u = NewUnit();
      SetRowValue(u, "UnitName", cost->Description());
      SetRowValue(u, "SortIndex", i * 10 + tenancies);
      if (FValued) {
        TORUCFDataRecord* rec = FScenario ? FScenario->GetCFDataRecordForObject(cost) : nullptr;
        if (rec) {
          double disc =
              FTrad ? rec->GetTraditionalValueWithoutPurchaseCosts() : rec->DCFValueWithoutPurchaseCosts();
          SetRowValue(u, "DiscountedCostValue", disc);
          SetRowValue(FOut.Property, "DiscountedTotalOfPropCosts",
                      Add(FOut.Property, "DiscountedTotalOfPropCosts", disc));
          // A cost row shows its discounted figure as its gross value as well.
          SetRowValue(u, "GrossValue", disc);
          SetRowValue(u, "NetValue",
                      FTrad ? rec->GetTraditionalValueWithPurchaseCosts() : rec->DCFValueWithPurchaseCosts());
        }
        // Comes from the cost itself, not from a scenario record, so it is written even when the
        // scenario has none for this cost.
        double total = -cost->GetTotalOfCostPaymentsInHoldPeriod();
        SetRowValue(u, "AssociatedCostValue", total);
        SetRowValue(FOut.Property, "TotalOfPropertyLevelCosts",
                    Add(FOut.Property, "TotalOfPropertyLevelCosts", total));
      }
      if (FAudit) FAudit->Add("Property level cost " + cost->Description() + " imported.");
      FOut.Units.push_back(std::move(u));
    }
  }

  TORUEstate& FEstate;
  const TValuationDetailsForDB& FDetails;
  const std::function<std::string(const std::string&)>& FKnownGroup;
  TStringList* FAudit;
  TStringList* FErrors;
  bool FTrad = false;
  bool FValued = false;
  TORUScenario* FScenario = nullptr;
  TPropertySummary FOut;
};

}  // namespace

// Replaces the value if the column is there in any letter case and appends it otherwise, so the
// row keeps one entry per column in the order of first setting.
void SetRowValue(TDBRow& ARow, const std::string& AColumn, const TVariant& AValue) {
  for (auto& [name, value] : ARow)
    if (SameText(name, AColumn)) {
      value = AValue;
      return;
    }
  ARow.emplace_back(AColumn, AValue);
}

// Returns a copy. The caller cannot tell an absent column from one set to null.
TVariant RowValue(const TDBRow& ARow, const std::string& AColumn) {
  for (const auto& [name, value] : ARow)
    if (SameText(name, AColumn)) return value;
  return TVariant();
}

TPropertySummary BuildPropertySummary(TORUEstate& AEstate, const TValuationDetailsForDB& ADetails,
                                      const std::function<std::string(const std::string&)>& AKnownGroup,
                                      TStringList* AAuditTrail, TStringList* AErrorLog) {
  return TSummaryBuilder(AEstate, ADetails, AKnownGroup, AAuditTrail, AErrorLog).Build();
}
