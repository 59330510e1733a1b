/*
 * Keeps a cost's payment dates and turns them into dated records of a cash flow period. The dates
 * sit in one list that may be filled late: a preparation can leave the work behind, and the first
 * read through Schedule() does it. SetUpNewCashflowUsingAtDates walks the payments of a period,
 * notes the payment in hand in member fields and then asks the subclass for its amount, so those
 * fields must be set before CostPerPeriod() is called. A payment that belongs to a unit is priced
 * with that unit as the cost's parent for the moment. The read position is kept between periods,
 * so one period's walk affects where the next begins.
 */
#include "model/costs/ORUCost.h"

#include <cmath>

#include "model/engine/ORUBaseCashflowPeriod.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/eval/ORUExplicitPaymentDates.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/tree/ORUKindTest.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {
// Matches by class name, so descendants count too; null gives false, which lets callers pass a
// missing parent straight in.
bool IsHolding(const TORUObject* AObject) {
  return AObject && AObject->ClassInfo().InheritsFrom("TORUHoldingObject");
}

// Walks depth first and lists a tenancy without looking below it. Ground rents are dropped before
// the tenancy test, so one that is also a tenancy does not get in. Children that are neither a
// tenancy nor a holding, such as costs, are passed over. AObject must not be null.
void AddUnitsBelow(const TORUObject* AObject, TStringList& AList, bool AWithNames) {
  for (int i = 0; i < AObject->NumberOfChildren(); ++i) {
    TORUObject* child = AObject->Child(i);
    if (ORUKindIs<TORUGroundRentSource>(child)) continue;
    if (auto* tenancy = ORUKindCast<TORUTenancy>(child)) {
      AList.AddObject(AWithNames ? tenancy->ShortName() : std::string(), tenancy);
    } else if (IsHolding(child)) {
      AddUnitsBelow(child, AList, AWithNames);
    }
  }
}
}  // namespace

// The own parent and its id are saved in the initialisers, before the body replaces the parent.
// The object must outlive this guard, which holds it by reference.
TORUTemporaryParent::TORUTemporaryParent(TORUObject& AObject, TORUObject* ATemporary)
    : FObject(AObject), FOwn(AObject.Parent()), FOwnParentID(AObject.ParentID()) {
  FObject.SetParent(ATemporary);
}

TORUTemporaryParent::~TORUTemporaryParent() {
  // The id is written after the parent, so the saved id is what stands in the end, whatever
  // SetParent does to it. Being in a destructor, this also runs when pricing throws.
  FObject.SetParent(FOwn);
  FObject.SetParentID(FOwnParentID);
}

const TORUClassInfo& TORUCost::StaticClassInfo() {
  using C = TORUCost;
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUDataObject>("TORUCost", [](TORUPropertyTable<C>& p) {
        p.Currency("CostPerPeriod", &C::CostPerPeriod, &C::SetCostPerPeriod);
        p.Boolean("Continuous", &C::Continuous, &C::SetContinuous);
        p.Integer("NumberOfPayments", &C::NumberOfPayments, &C::SetNumberOfPayments);
        p.Integer("MonthsBetweenPayments", &C::MonthsBetweenPayments, &C::SetMonthsBetweenPayments);
        p.String("Description", &C::Description, &C::SetDescription);
        p.Date("CostStartDate", &C::CostStartDate, &C::SetCostStartDate);
        // Reading gives the worked-out end, not the stored one: the value written here counts just
        // while UseEndDate is set, and even then the head lease can cut it short.
        p.Date("CostEndDate", &C::CostEndDate, &C::SetCostEndDate);
        p.Boolean("UseEndDate", &C::UseEndDate);
        p.String("CostValuationSettingsID", &C::CostValuationSettingsID);
        p.Double("CostRate", &C::CostRate);
        p.Boolean("IsCapitalExpenditure", &C::IsCapitalExpenditure, &C::SetIsCapitalExpenditure);
        p.String("Notes", &C::Notes, &C::SetNotes);
      });
  return info;
}
const TORUClassInfo& TORUCost::ClassInfo() const { return StaticClassInfo(); }

TORUCost::TORUCost(TORUObject* AParent)
    : TORUDataObject(AParent), FExplicitPaymentDates(std::make_unique<TORUExplicitPaymentDates>()) {
  FCostStartDate = Now();
  // Without defaults at hand the rate stays 0.
  if (TORUDefaultSettings* defaults = DefaultsWhileMade()) CostRate = defaults->CostRate();
}

TORUCost::~TORUCost() = default;

TORUExplicitPaymentDates& TORUCost::Schedule() const {
  // The work is taken out of the member before it runs. A fill that itself reads through
  // Schedule() then gets the list as it stands instead of starting the fill again.
  if (FScheduleOnFirstRead) {
    const auto work = std::move(FScheduleOnFirstRead);
    // A moved-from std::function has no specified content, so it is emptied explicitly; the test
    // above and PaymentsInSchedule() rely on it.
    FScheduleOnFirstRead = nullptr;
    work(*FExplicitPaymentDates);
  }
  return *FExplicitPaymentDates;
}

void TORUCost::PrefetchSchedule() const {
  // Goes to the list directly, since Schedule() would run the waiting fill.
  if (FExplicitPaymentDates) FExplicitPaymentDates->PrefetchDates();
}

TORUExplicitPaymentDates& TORUCost::ScheduleToFill() {
  // Otherwise a later first read would run the old fill over what the caller is about to write.
  FScheduleOnFirstRead = nullptr;
  return *FExplicitPaymentDates;
}

// APayments must equal the number of payments AFill will produce, because PaymentsInSchedule()
// answers with it until the first read. A second call replaces work still waiting.
void TORUCost::FillScheduleOnFirstRead(std::function<void(TORUExplicitPaymentDates&)> AFill, int APayments) {
  FScheduleOnFirstRead = std::move(AFill);
  FPaymentsOnFirstRead = APayments;
}

int TORUCost::PaymentsInSchedule() const {
  return FScheduleOnFirstRead ? FPaymentsOnFirstRead
                              : FExplicitPaymentDates->GetNumberOfPaymentsInHoldPeriod();
}

std::string TORUCost::Description() const { return Trim(FDescription); }

// Null for a cost without a parent, so callers have to test the result.
TORUObject* TORUCost::PropertyOfCost() const {
  TORUObject* parent = Parent();
  if (dynamic_cast<TORUTenancy*>(parent)) return parent->Parent();
  return parent;
}

TDateTime TORUCost::GetGroundRentEndDate() {
  TORUObject* property = PropertyOfCost();
  // The class test covers a null property and makes the cast below valid. The 0 returned here
  // means "no limit" to CostEndDate().
  if (!IsHolding(property) || property->ClassInfo().InheritsFrom("TORUPortfolio")) return 0;
  TORUTenancy* groundRent = static_cast<TORUHoldingObject*>(property)->GetFirstGroundRent();
  return groundRent ? groundRent->LeaseEnd() : 0;
}

// Picks the end by precedence: the stored date, then continuous, then the number of payments, and
// caps the result at the head lease's end.
TDateTime TORUCost::CostEndDate() {
  TDateTime end;
  if (UseEndDate) {
    end = FCostEndDate;
  } else if (Continuous()) {
    // 999 years on, in effect open-ended.
    end = IncMonth(CostStartDate(), 999 * 12);
  } else if (NumberOfPayments() != 0) {
    // The date of the last payment, hence one interval fewer than payments: 5 payments 3 months
    // apart from 1 January 2024 give 4 * 3 = 12 months, so 1 January 2025.
    end = IncMonth(CostStartDate(), (NumberOfPayments() - 1) * FMonthsBetweenPayments);
  } else {
    end = IncMonth(Now(), 10 * 12);
  }
  const TDateTime headLeaseEnd = GetGroundRentEndDate();
  // An end of 0 means there is no head lease and must not pull the date back.
  if (headLeaseEnd > 0 && end > headLeaseEnd) end = headLeaseEnd;
  return end;
}

TDateTime TORUCost::GetFirstPaymentDate() const { return Schedule().GetFirstPaymentDate(); }
TDateTime TORUCost::GetLastPaymentDate() const { return Schedule().GetLastPaymentDate(); }

void TORUCost::GetListOfTenanciesThatFollowCost(TStringList& AList, bool AWithNames) const {
  TORUObject* parent = Parent();
  if (!parent) return;
  if (IsHolding(parent)) {
    AddUnitsBelow(parent, AList, AWithNames);
  } else {
    AList.AddObject(AWithNames ? parent->ShortName() : std::string(), parent);
  }
}

int TORUCost::GetNumberOfTenanciesThatFollowCost() const {
  TStringList list;
  // Names are left out, which saves building a text per tenancy just to count them.
  GetListOfTenanciesThatFollowCost(list, false);
  return list.Count();
}

TDateTime TORUCost::GetLatestLastEventDate(const TStringList& AList) {
  TDateTime latest = 0;
  for (int i = 0; i < AList.Count(); ++i) {
    auto* object = static_cast<TORUObject*>(AList.Objects(i));
    auto* tenancy = dynamic_cast<TORUTenancy*>(object);
    // The list can hold a cost's parent that is no tenancy; such an entry has no events to look
    // at.
    if (!tenancy) continue;
    const TORUEventList* list = tenancy->EventList();
    for (int e = 0; e < list->NumberOfEvents(); ++e) {
      // The whole part of a date is the day and the fraction the time, so 45000.75 counts as
      // 45000.
      const TDateTime day = std::trunc(list->Event(e)->EventDate());
      if (day > latest) latest = day;
    }
  }
  return latest;
}

TORUObject* CostOrLoanSiblingTarget(TORUObject& ATarget, TORUObject* ADropped) {
  if (!ADropped) return nullptr;
  const TORUClassInfo& kind = ADropped->ClassInfo();
  TORUObject* parent = ATarget.Parent();
  // A ground rent is a tenancy by class but is refused here; it fails the next test as well and
  // ends at null.
  if (kind.InheritsFrom("TORUTenancy") && !kind.InheritsFrom("TORUGroundRent")) {
    const bool onEstate = parent && parent->ClassInfo().InheritsFrom("TORUEstate");
    return onEstate && ADropped->Parent() == parent ? &ATarget : nullptr;
  }
  if (kind.InheritsFrom("TORUCost") || kind.InheritsFrom("TORULoan")) {
    // The move happens during this call, so asking for the target is more than a query.
    ATarget.SortOutParents(ADropped, &ATarget);
    return &ATarget;
  }
  return nullptr;
}

TORUObject* TORUCost::GetObjectToAddSiblingTo(TORUObject* ADropped) {
  return CostOrLoanSiblingTarget(*this, ADropped);
}

void TORUCost::SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) {
  // Periods of another kind are left alone. The arena is fetched once and captured by value for
  // all records of the period.
  if (auto* period = ORUKindCast<TORUCostCashflowPeriod>(&iIncome))
    SetUpNewCashflowUsingAtDates(*period,
                                 [period, arena = period->Arena()] { return period->AddCostAtDate(arena); });
}

// With no payment in the period there is no record, and neither the first
// nor the last payment date falls inside it.
bool TORUCost::FillsNothingLike(const TORUBaseCashflowPeriod& iLike) {
  return iLike.ExtraPeriod() ||
         Schedule().NoPaymentInPeriod(iLike.StartDate(), iLike.EndDate(), FScheduleReadFrom);
}

void TORUCost::SetUpNewCashflowUsingAtDates(TORUBaseCashflowPeriod& iIncome,
                                            const TAddCostRecord& iAddRecord) {
  if (iIncome.ExtraPeriod()) return;
  const TDateTime start = iIncome.StartDate();
  const TDateTime end = iIncome.EndDate();
  // The payments of a period mostly share one unit: whether it is this
  // copy's own unit is asked once per unit met (no payment changes the
  // parent or either id: a temporary parent is put back as it was).
  const TORUObject* lastUnit = nullptr;
  bool lastIsOwn = false;
  auto visit = [&](TDateTime d, void* iUnit, int iSpreadOver) {
    // A sale date of 0 sets no limit, and a payment on the day of the sale is still booked.
    if (PropertySaleDate() > 0 && d > PropertySaleDate()) return false;
    TORUCostAtDate* record = iAddRecord();
    record->SetDate(d);
    record->SetPeriodNumber(iIncome.PeriodNumber());
    record->HardCoreRate = CostRate;
    // These three fields describe the payment to CostPerPeriod() and so come before it. They keep
    // the last payment's values after the walk.
    FCostPaymentDate = d;
    FNumPaymentsInVoidPeriod = iSpreadOver;
    auto* unit = static_cast<TORUObject*>(iUnit);
    FCostPaymentObject = unit;
    Currency amount;
    if (unit && unit != lastUnit) {
      lastUnit = unit;
      lastIsOwn = unit == Parent() && ParentID() == unit->ORUID();
    }
    // A unit's own copy of a per-unit cost is already where the amount is read.
    if (unit && !lastIsOwn) {
      // Lives until the end of this block, so the price is read under the unit and the own parent
      // is back before the next payment. The amount is declared outside to outlast it.
      TORUTemporaryParent asUnit(*this, unit);
      amount = CostPerPeriod();
    } else {
      amount = CostPerPeriod();
    }
    record->SetCostHardCore(amount.ToDouble());
    return true;
  };
  Schedule().ForEachPaymentInPeriod(start, end, visit, FScheduleReadFrom);
  // The dates first: most periods hold neither, and the count is not asked.
  const TDateTime first = GetFirstPaymentDate();
  if (first > start && first < end && NumberOfPayments() != 0)
    iIncome.AddDescription("First Payment " + ShortName());
  const TDateTime last = GetLastPaymentDate();
  // A single payment is noted as the first alone, and a continuous cost has no last one.
  if (last > start && last < end && NumberOfPayments() > 1 && !Continuous())
    iIncome.AddDescription("Last Payment " + ShortName());
}
