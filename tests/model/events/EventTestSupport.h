#pragma once
// A tenancy with its event list for the event tests, a ground rent whose
// terms the tests set, and small helpers to add dated events.

#include <memory>
#include <string>

#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/events/ORUGroundRentSource.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace kestro_test {

inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
inline Currency Money(double v) { return Currency(v); }

// Adds an event of class T at the date with a status and a stored rent.
template <class T>
T* AddEvent(TORUBaseEventList& AList, TDateTime ADate, TORUEventStatus AStatus = esCurrentProjected,
            double ARent = 0) {
  auto* e = new T(&AList);
  e->SetEventDate(ADate);
  e->SetStatus(AStatus);
  e->SetNewRent(Currency(ARent));
  AList.AddANewEvent(e);
  return e;
}

// A let tenancy with an ERV of 100,000, valued at 1 June 2015, today being 1 June 2015.
struct LeaseFixture {
  FormatSettingsGuard formats;
  ClockGuard clock{EncodeDate(2015, 6, 1)};
  std::unique_ptr<TORUTenancy> tenancy = std::make_unique<TORUTenancy>(nullptr);
  TORUEventList& list = *tenancy->EventList();

  LeaseFixture() {
    FormatSettings() = TFormatSettings();
    tenancy->ERV()->SetAmountUnweighted(Money(100000));
    tenancy->ERV()->SetUseGrowth(false);
    tenancy->SetCurrentRentPA(Money(90000));
    list.ValuationDate = EncodeDate(2015, 6, 1);
  }
};

// A ground rent whose review terms and property figures the test sets.
class FakeGroundRent : public TORUTenancy, public TORUGroundRentSource {
 public:
  FakeGroundRent() : TORUTenancy(nullptr) {
    EventList()->SetParentTenancy(nullptr);
    EventList()->SetParentGroundRent(this);
  }
  double GroundRentMinimum() override { return Minimum; }
  double GroundRentFixedAmount() override { return Fixed; }
  std::string GroundRentReviewFormula() override { return Formula; }
  bool GroundRentUpwardOnlyReviews() override { return UpwardOnly; }
  Currency GroundRentCurrentRentPA() override { return Current; }
  TORUTenancySource* GroundRentParentTenancy() override { return Share; }
  int PropertyNumberOfTenancies() override { return Units; }
  double PropertyRentAtDate(TDateTime) override { return PropertyRent; }
  double PropertyERVAtDate(TDateTime) override { return PropertyERV; }
  double PropertyTotalArea() override { return PropertyArea; }
  double GetGroundRentForDateForTenancy(TORUTenancy* ATenancy, TDateTime ADate) override {
    Share = ATenancy;
    TORUEvent* e = EventList()->GetEventBeforeDate(ADate + 1);
    double share = 0;
    if (e) {
      e->PassingRent();
      if (auto* g = dynamic_cast<TORUGroundRentEvent*>(e)) share = g->AllocatedGRForCurrentParentTenancy;
    }
    Share = nullptr;
    return share;
  }

  double Minimum = 0, Fixed = 0, PropertyRent = 0, PropertyERV = 0, PropertyArea = 0;
  std::string Formula;
  bool UpwardOnly = false;
  Currency Current;
  TORUTenancy* Share = nullptr;
  int Units = 1;
};

}  // namespace kestro_test
