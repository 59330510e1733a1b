#pragma once
// A valuation file built in code for the holding tests: a portfolio manager
// valued at 1 June 2015, today being 1 June 2015, messages answered by a
// scripted service; helpers to let units and give an estate a head lease.

#include <memory>
#include <string>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/UserInteraction.h"
#include "tests/model/events/EventTestSupport.h"

namespace kestro_test {

struct FileFixture {
  FormatSettingsGuard formats;
  ClockGuard clock{EncodeDate(2015, 6, 1)};
  UserInteractionGuard ui;
  std::unique_ptr<TORUPortfolioManager> manager;

  FileFixture() {
    FormatSettings() = TFormatSettings();
    manager = std::make_unique<TORUPortfolioManager>(nullptr);
    manager->GlobalValuationSettings()->SetValuationDate(EncodeDate(2015, 6, 1));
    manager->GlobalValuationSettings()->SetEndDate(EncodeDate(2025, 6, 1));
  }
  TScriptedUserInteraction& Scripted() { return *ui.Scripted(); }
};

// A unit let from the date at the rent, its lease start completed.
inline TORUTenancy* LetUnit(TORUEstate& AEstate, TDateTime AFrom, double ARent) {
  TORUTenancy* t = AEstate.AddBlankTenancy();
  t->SetCurrentRentPA(Currency(ARent));
  t->SetLeaseStart(AFrom);
  t->SetLeaseLengthInYears(10);
  t->EventList()->ClearAllEvents();  // those built when the unit was added to the managed tree
  AddEvent<TORULeaseStartEvent>(*t->EventList(), AFrom, esCurrentCompleted, ARent);
  return t;
}

// A head lease paying the rent, started on the date; the estate owns it.
inline FakeGroundRent* GiveHeadLease(TORUEstate& AEstate, TDateTime AFrom, double ARent) {
  auto* groundRent = new FakeGroundRent();
  groundRent->Current = Currency(ARent);
  groundRent->SetLeaseStart(AFrom);
  AEstate.TORUObject::AddChild(groundRent, -1);
  AddEvent<TORUGroundRentStartEvent>(*groundRent->EventList(), AFrom, esCurrentCompleted, ARent);
  return groundRent;
}

}  // namespace kestro_test
