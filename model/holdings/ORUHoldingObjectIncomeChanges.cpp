/*
 * Builds the income steps of a holding object by adding up the steps its tenancies already hold.
 * The first tenancy with income changes seeds the list; later ones are laid over it date by date,
 * with a step inserted where a date is missing. Revenue adjustment holders are gathered along the
 * way and applied once to the finished sum, after which unchanged steps are merged.
 */
#include "model/holdings/ORUHoldingObjectIncomeChanges.h"

#include <memory>
#include <vector>

#include "model/events/ORUGroundRentSource.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"

namespace {
bool IsGroundRent(TORUTenancy* t) { return dynamic_cast<TORUGroundRentSource*>(t) != nullptr; }
}  // namespace

void TORUHoldingObjectIncomeChanges::GetIncomeChanges() {
  ClearSteps();
  ClearRevAdjList();
  if (!FHoldingObject) return;
  TORUGlobalValuationSettings* global = FHoldingObject->GlobalValuationSettings();
  const bool allocate = global && global->AllocateGroundRentToUnits();
  std::vector<TORUTenancy*> tenancies;
  if (auto* holding = dynamic_cast<TORUHoldingObject*>(FHoldingObject)) {
    for (TORUTenancy* t : holding->AllTenancyKinds()) {
      // When the settings allocate ground rent to units, ground rent sources stay out of the sum.
      if (!allocate || !IsGroundRent(t)) tenancies.push_back(t);
    }
  }

  auto copyHolders = [this](const TORUIncomeChanges& from) {
    for (int i = 0; i < from.GetNumberOfRevAdj(); ++i) {
      const TORURevAdjDataHolder* h = from.RevAdj(i);
      AddRevAdj(h->Date(), h->Amount, h->EndDate == 0, h->Description);
    }
  };

  bool first = true;
  for (TORUTenancy* tenancy : tenancies) {
    const TORUIncomeChanges* own = tenancy->IncomeChanges();
    if (!own) continue;
    if (first) {
      for (int i = 0; i < own->NumberOfIncomeChanges(); ++i) {
        const TORUIncomeChange* s = own->IncomeChange(i);
        auto step = std::make_unique<TORUIncomeChange>();
        step->Date = s->Date;
        step->GrossRent = s->GrossRent;
        step->GroundRent = s->GroundRent;
        InsertStep(std::move(step), false, false);
      }
      copyHolders(*own);
      first = false;
      continue;
    }
    double previousGross = 0, previousGround = 0;
    for (int j = 0; j < own->NumberOfIncomeChanges(); ++j) {
      const TORUIncomeChange* s = own->IncomeChange(j);
      TORUIncomeChange* h = IncomeChange(s->Date);
      if (!h) {
        auto step = std::make_unique<TORUIncomeChange>();
        step->Date = s->Date;
        h = step.get();
        InsertStep(std::move(step), true, true);
      }
      // The previous own rent was already added to an existing step by the loop below, so it comes
      // off again. Total 120 here, own rent rising from 10 to 15: the step became 130, and 15 +
      // 130 - 10 gives 135.
      h->GrossRent = s->GrossRent + h->GrossRent - previousGross;
      h->GroundRent = s->GroundRent + h->GroundRent - previousGround;
      previousGross = s->GrossRent;
      previousGround = s->GroundRent;
      const TORUIncomeChange* nextOwn = own->IncomeChange(j + 1);
      bool after = false;
      for (const auto& step : FSteps) {
        if (step.get() == h) {
          after = true;
          continue;
        }
        if (!after) continue;
        // A step on the next own date still gets this rent, ready for the subtraction above; hence
        // > and not >=.
        if (nextOwn && step->Date > nextOwn->Date) break;
        step->GrossRent += s->GrossRent;
        step->GroundRent += s->GroundRent;
      }
    }
    copyHolders(*own);
  }
  ApplyRevenueAdjustments();
  MergeUnchangedSteps();
}
