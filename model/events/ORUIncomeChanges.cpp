/*
 * Turns a tenancy's events, and those of the ground rent beside it, into a date-ordered list of
 * income steps. SetTenancy supplies the event lists and settings, AddRevAdj queues adjustments,
 * and GetIncomeChanges rebuilds the steps from both. A new tenancy or adjustment therefore shows
 * in the steps only after the next GetIncomeChanges. The lookup of the step in force and the
 * inheriting of rents rely on ascending dates, which InsertStep keeps.
 */
#include "model/events/ORUIncomeChanges.h"

#include <algorithm>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/events/ORUTenancySource.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "model/tree/ORUValuationsLib.h"

// ---- steps and holders ------------------------------------------------------------------
double TORUIncomeChange::GetIncome(bool AIncludeRevAdj, bool AIncludeGroundRent) const {
  double income = GrossRent;
  if (AIncludeRevAdj) income -= RevenueAdjustments;
  if (AIncludeGroundRent) income -= GroundRent;
  return income;
}

void TORUIncomeChange::AddDescription(const std::string& AText) {
  Description.reserve(Description.size() + 1 + AText.size());
  Description += '\r';
  Description += AText;
}

void TORURevAdjDataHolder::SetDate(TDateTime AValue) {
  FDate = AValue;
  EndDate = IncValuationPeriods(1, vpYEARLY, AValue);
}

// ---- TORUIncomeChanges ----------------------------------------------------------------------
TORUIncomeChanges::TORUIncomeChanges() = default;
TORUIncomeChanges::~TORUIncomeChanges() = default;

namespace {
bool IsGroundRent(TORUTenancySource* t) { return ORUKindCrossCast<TORUGroundRentSource>(t) != nullptr; }
}  // namespace

// Null clears every pointer taken from the source. Steps and holders already present are left as
// they are.
void TORUIncomeChanges::SetTenancy(TORUTenancySource* AValue) {
  FSource = AValue;
  FTenancy = AValue ? AValue->TenancyItself() : nullptr;
  FGroundRent = AValue ? AValue->TenancyGroundRentBeside() : nullptr;
  FEventList = AValue ? AValue->TenancyEventList() : nullptr;
  FGroundRentEventList = FGroundRent ? FGroundRent->TenancyEventList() : nullptr;
  FGlobal = AValue ? AValue->TenancyGlobalSettings() : nullptr;
}

bool TORUIncomeChanges::AllocateGroundRent() const { return FGlobal && FGlobal->AllocateGroundRentToUnits(); }

TORUIncomeChange* TORUIncomeChanges::IncomeChange(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfIncomeChanges()) return nullptr;
  return FSteps[static_cast<size_t>(AIndex)].get();
}

TORUIncomeChange* TORUIncomeChanges::IncomeChange(TDateTime ADate) const {
  for (const auto& step : FSteps) {
    if (step->Date == ADate) return step.get();
  }
  return nullptr;
}

// Walks from the back, so the first step not later than the date is the one in force; null when
// the date lies before the first step.
TORUIncomeChange* TORUIncomeChanges::GetIncomeChangeForDate(TDateTime ADate) const {
  for (auto it = FSteps.rbegin(); it != FSteps.rend(); ++it) {
    if (!((*it)->Date > ADate)) return it->get();
  }
  return nullptr;
}

double TORUIncomeChanges::GetIncome(int AIndex, bool AIncludeRevAdj, bool AIncludeGroundRent) const {
  TORUIncomeChange* step = IncomeChange(AIndex);
  return step ? step->GetIncome(AIncludeRevAdj, AIncludeGroundRent) : 0;
}

double TORUIncomeChanges::GetIncomeForDate(TDateTime ADate, bool AIncludeRevAdj,
                                           bool AIncludeGroundRent) const {
  TORUIncomeChange* step = GetIncomeChangeForDate(ADate);
  return step ? step->GetIncome(AIncludeRevAdj, AIncludeGroundRent) : 0;
}

// Erasing frees the step, so the caller's pointer is dead afterwards; a pointer not in the list
// does nothing.
void TORUIncomeChanges::RemoveIncomeChange(TORUIncomeChange* AChange) {
  auto it =
      std::find_if(FSteps.begin(), FSteps.end(), [AChange](const auto& s) { return s.get() == AChange; });
  if (it != FSteps.end()) FSteps.erase(it);
}

namespace {
// One running count for all objects on the thread; clearing the holders does not lower it.
thread_local unsigned long long tRevAdjsAdded = 0;
}  // namespace

unsigned long long TORUIncomeChanges::RevAdjsAdded() { return tRevAdjsAdded; }

void TORUIncomeChanges::AddRevAdj(TDateTime ADate, double AAmount, bool AContinuous,
                                  const std::string& ADescription) {
  ++tRevAdjsAdded;
  auto holder = std::make_unique<TORURevAdjDataHolder>();
  holder->SetDate(ADate);
  // Must follow SetDate, which writes an end date one year on.
  if (AContinuous) holder->EndDate = 0;
  holder->Amount = AAmount;
  holder->Description = ADescription;
  // Holders stay in date order, and those of equal date in the order added.
  auto at =
      std::find_if(FHolders.begin(), FHolders.end(), [ADate](const auto& h) { return h->Date() > ADate; });
  FHolders.insert(at, std::move(holder));
}

TORURevAdjDataHolder* TORUIncomeChanges::RevAdj(int AIndex) const {
  if (AIndex < 0 || AIndex >= GetNumberOfRevAdj()) return nullptr;
  return FHolders[static_cast<size_t>(AIndex)].get();
}

bool TORUIncomeChanges::NetRentDiffersFromGrossInDateRange(TDateTime AStart, TDateTime AEnd) const {
  bool anyInRange = false;
  for (const auto& step : FSteps) {
    if (step->Date < AStart || step->Date > AEnd) continue;
    anyInRange = true;
    if (step->RevenueAdjustments != 0 || step->GroundRent != 0) return true;
  }
  // With no step dated inside the range, the step already running at its start decides.
  if (anyInRange) return false;
  TORUIncomeChange* inForce = GetIncomeChangeForDate(AStart);
  return inForce && (inForce->RevenueAdjustments != 0 || inForce->GroundRent != 0);
}

void TORUIncomeChanges::InsertStep(std::unique_ptr<TORUIncomeChange> AStep, bool AInheritGross,
                                   bool AInheritGroundRent) {
  const TDateTime date = AStep->Date;
  auto at = std::find_if(FSteps.begin(), FSteps.end(), [date](const auto& s) { return s->Date > date; });
  TORUIncomeChange* step = AStep.get();
  at = FSteps.insert(at, std::move(AStep));
  // A gross rent of 0 counts as not set. Ground rent is inherited only along with the gross, and a
  // step placed first has nothing to inherit.
  if (AInheritGross && step->GrossRent == 0 && at != FSteps.begin()) {
    const TORUIncomeChange& before = **(at - 1);
    step->GrossRent = before.GrossRent;
    if (AInheritGroundRent) step->GroundRent = before.GroundRent;
  }
}

// Makes steps from the valuation date's event onwards, or from the first event when there is none.
// A step already on an event's date is changed in place, which lets the ground rent's chain add to
// the steps of the tenancy's own chain.
void TORUIncomeChanges::BuildFromChain(TORUEventList* AList) {
  if (!AList || !FSource) return;
  const TDateTime valuationDate = FGlobal ? FGlobal->ValuationDate() : AList->ValuationDate;
  TORUEvent* e = AList->GetEventForDate(valuationDate);
  if (!e) e = AList->GetFirstEvent();
  const bool tenancyIsGroundRent = IsGroundRent(FSource);
  const bool allocate = AllocateGroundRent();
  auto* groundRent = dynamic_cast<TORUGroundRentSource*>(FGroundRent);
  while (e) {
    TORUIncomeChange* step = IncomeChange(e->EventDate());
    std::unique_ptr<TORUIncomeChange> fresh;
    if (!step) {
      fresh = std::make_unique<TORUIncomeChange>();
      fresh->Date = e->EventDate();
      step = fresh.get();
    }
    const bool groundRentEnd = ORUKindIs<TORUGroundRentEndEvent>(e);
    bool inheritGross = false;
    if (!tenancyIsGroundRent && allocate && ORUKindIs<TORUGroundRentEvent>(e)) {
      step->GroundRent =
          groundRent ? groundRent->GetGroundRentForDateForTenancy(FTenancy, e->EventDate()) : 0;
      if (groundRentEnd) step->GrossRent = step->GroundRent = step->RevenueAdjustments = 0;
      // The event carries no rent of the tenancy, so a new step takes the gross rent of the step
      // before it.
      inheritGross = true;
    } else if (!tenancyIsGroundRent) {
      step->GrossRent = e->NewRent().ToDouble();
      if (allocate && groundRent)
        step->GroundRent = groundRent->GetGroundRentForDateForTenancy(FTenancy, e->EventDate());
      step->AddDescription(FSource->TenancyIncomeDescription(e));
    } else {
      step->GroundRent = e->NewRent().ToDouble();
      if (groundRentEnd) step->GrossRent = step->GroundRent = step->RevenueAdjustments = 0;
      step->AddDescription(FSource->TenancyIncomeDescription(e));
    }
    // The ground rent was worked out above for this very date, so the previous step's must not
    // replace it.
    if (fresh) InsertStep(std::move(fresh), inheritGross, false);

    // Skips events that leave the rent as it was: rents of 100, 100 and 120 give steps for the
    // first and third only.
    const Currency rent = e->NewRent();
    TORUEvent* next = e->GetNextSignificantEvent();
    while (next && next->NewRent() == rent) next = next->GetNextSignificantEvent();
    e = next;
  }
}

// Works in two passes, because an amount can be spread only once every start and end step exists.
// With 500 over days 100 to 465 and 200 over days 200 to 565, the first pass puts 500 on day 100
// and 200 on day 200. The second raises day 200 to 700 and gives day 465 its 200; day 565 stays at
// 0.
void TORUIncomeChanges::ApplyRevenueAdjustments() {
  for (const auto& holder : FHolders) {
    TORUIncomeChange* step = IncomeChange(holder->Date());
    std::unique_ptr<TORUIncomeChange> fresh;
    if (!step) {
      fresh = std::make_unique<TORUIncomeChange>();
      fresh->Date = holder->Date();
      step = fresh.get();
    }
    step->RevenueAdjustments += holder->Amount;
    step->AddDescription(holder->Description);
    if (fresh) InsertStep(std::move(fresh), true, true);
    // A step at the end date is needed for the income to return to its unadjusted level there.
    if (holder->EndDate != 0 && !IncomeChange(holder->EndDate)) {
      auto end = std::make_unique<TORUIncomeChange>();
      end->Date = holder->EndDate;
      InsertStep(std::move(end), true, true);
    }
  }
  for (const auto& holder : FHolders) {
    for (const auto& step : FSteps) {
      // The start date is left out, as the first pass has already added the amount there; the end
      // date no longer carries it.
      if (step->Date > holder->Date() && (holder->EndDate == 0 || step->Date < holder->EndDate)) {
        step->RevenueAdjustments += holder->Amount;
      }
    }
  }
}

// Compares net income only, so a step whose gross and ground rent rise by the same amount is
// dropped, with its description. The first step always stays.
void TORUIncomeChanges::MergeUnchangedSteps() {
  // Marked before anything moves, since moving a step out leaves a null pointer that the next
  // comparison would read.
  std::vector<bool> drop(FSteps.size(), false);
  for (size_t i = 1; i < FSteps.size(); ++i) {
    drop[i] = FSteps[i]->GetIncome(true, true) == FSteps[i - 1]->GetIncome(true, true);
  }
  size_t out = 0;
  for (size_t i = 0; i < FSteps.size(); ++i) {
    if (!drop[i]) FSteps[out++] = std::move(FSteps[i]);
  }
  FSteps.resize(out);
}

// The order matters: the tenancy's own steps come first so that ground rent steps find a gross
// rent to inherit, and merging comes last because it compares income after adjustments. Step
// pointers handed out earlier become invalid, while the holders are kept for the next rebuild.
void TORUIncomeChanges::GetIncomeChanges() {
  ClearSteps();
  BuildFromChain(FEventList);
  if (!IsGroundRent(FSource) && AllocateGroundRent() && FGroundRent) BuildFromChain(FGroundRentEventList);
  ApplyRevenueAdjustments();
  MergeUnchangedSteps();
}
