/*
 * Carries leasing data both ways between the valuation model and a flat schedule. Going out, the
 * first portfolio is walked estate by estate and tenancy by tenancy, and each tenancy appends one
 * posted row. Coming back, a copy of the schedule is read in index order, and a change of property
 * name opens a new estate. On that way back a date of 0 stands for no date, which decides how
 * missing lease dates, breaks and uplifts are treated.
 */
#include "data/schedule/dmPropertyDatasetToObjects.h"

#include <cmath>

#include "data/DataSetScopes.h"
#include "data/schedule/dmPropertyDataset.h"
#include "data/schedule/dmVarnel.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/tree/ORUObjectLoader.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace {

double Whole(Currency AValue) { return AValue.ToDouble(); }

// Scales, rounds and scales back, so 1234.56789 becomes 12345679 ten-thousandths and then
// 1234.5679.
Currency ToMoney(double AValue) { return Currency::FromDouble(std::nearbyint(AValue * 10000) / 10000); }

// The lease start of a lease ending on AEnd with no start given: the
// anniversary of the day after the end in this year, or in the year before
// when that is still to come. 29 February falls back to 28 February.
TDateTime AnniversaryStart(TDateTime AEnd) {
  const TDateTime now = Now();
  int y = 0, m = 0, d = 0, ny = 0, nm = 0, nd = 0;
  DecodeDate(AEnd + 1, y, m, d);
  DecodeDate(now, ny, nm, nd);
  auto on = [m, d](int AYear) {
    TDateTime date = 0;
    // m and d come from a real date, so encoding fails only for 29 February in a common year, and
    // d - 1 is then 28.
    if (!TryEncodeDate(AYear, m, d, date)) date = EncodeDate(AYear, m, d - 1);
    return date;
  };
  const TDateTime thisYear = on(ny);
  // With an end of 24 March 2030 and today 15 January 2025, 25 March 2025 is still to come, so the
  // start is 25 March 2024.
  return thisYear <= now ? thisYear : on(ny - 1);
}

}  // namespace

void TdmdPDToObjects::ConvertToDataset(TORUPortfolioManager& AManager, TdmdPropertyDataset& ADataset) {
  PropertyDataset = &ADataset;
  TDataSet& s = ADataset.cdSchedule;
  ControlsSuspended suspended(s);
  AManager.PrepareForValuation();
  ADataset.ResetCDSchedule();
  TORUPortfolio* portfolio = AManager.GetPortfolio(0);
  if (portfolio) {
    for (int i = 0; TORUEstate* estate = portfolio->GetEstate(i); ++i) {
      for (int j = 0; j < estate->GetNumberOfTenancies(); ++j) {
        TORUTenancy& t = *estate->GetTenancy(j);
        s.Append();
        s.FieldByName("PropertyName").SetAsString(estate->EstateName);
        if (const TORUAddress* a = estate->BS7666Address()) {
          s.FieldByName("Address1").SetAsString(a->PrimaryAddressableObject);
          s.FieldByName("Address2").SetAsString(a->SecondaryAddressableObject);
          s.FieldByName("Town").SetAsString(a->Town);
          s.FieldByName("PostCode").SetAsString(a->PostCode);
          s.FieldByName("County").SetAsString(a->Locality);
          s.FieldByName("Country").SetAsString(a->Country);
        }
        s.FieldByName("PrimaryUse").SetAsString(estate->PrimaryUse);
        s.FieldByName("Index").SetAsInteger(i);
        s.FieldByName("UnitName").SetAsString(t.UnitAddressName);
        s.FieldByName("UnitIndex").SetAsInteger(j);
        s.FieldByName("Vacant").SetAsBoolean(t.CurrentlyVacant());
        s.FieldByName("TenantName").SetAsString(t.TenantName);
        s.FieldByName("CurrentRent").SetAsFloat(Whole(t.CurrentRentPA()));
        s.FieldByName("ERV").SetAsFloat(Whole(t.ERV()->Amount()));
        s.FieldByName("LeaseStart").SetAsFloat(t.LeaseStart());
        s.FieldByName("LeaseEnd").SetAsFloat(t.LeaseEnd());
        TORUEventList* events = t.EventList();
        const TORUEvent* review = events ? events->GetFirstUncompletedActualReview() : nullptr;
        s.FieldByName("NextReview").SetAsFloat(review ? review->EventDate() : 0);
        // Left unset for an immediate start, because ConvertToPortfolio turns ImmediateRentStart
        // off for any non-zero date here.
        if (!t.ImmediateRentStart) s.FieldByName("RentStart").SetAsFloat(t.RentStart());
        s.FieldByName("ReviewPatternYears").SetAsFloat(t.ReviewPatternInYears());
        if (const TORUEvent* option = events ? events->GetFirstUncompletedBreakOption() : nullptr)
          s.FieldByName("NextBreak").SetAsFloat(option->EventDate());
        int uplift = 0;
        const TORUEvent* e =
            events ? events->GetFirstEventOfType(TORUFixedUpliftEvent::StaticClassInfo()) : nullptr;
        // The walk starts at the first fixed uplift but passes through whatever events follow it,
        // so other kinds are skipped by the cast. Three uplifts are written at most: for uplift,
        // review, uplift the second uplift goes to Uplift2, and a fourth would be left out.
        for (; e && uplift < 3; e = e->NextEvent())
          if (const auto* fixed = dynamic_cast<const TORUFixedUpliftEvent*>(e)) {
            ++uplift;
            s.FieldByName("Uplift" + IntToStr(uplift)).SetAsFloat(fixed->EventDate());
            s.FieldByName("UpliftAmount" + IntToStr(uplift)).SetAsFloat(Whole(fixed->UpLiftAmount()));
          }
        s.FieldByName("AreaSqFt").SetAsFloat(t.AccommodationTotalArea());
        s.Post();
      }
    }
  }
  ADataset.RefreshUsedFieldsLists(false);
}

std::unique_ptr<TORUPortfolioManager> TdmdPDToObjects::ConvertToPortfolio(TdmdPropertyDataset& ADataset) {
  PropertyDataset = &ADataset;
  ADataset.CreateScheduleCopy();
  TDataSet& c = ADataset.cdScheduleCopy;
  // Rows of one property must be adjacent, since an estate is opened whenever the name differs
  // from the row before. In the order A, B, A the property A would become two estates.
  c.SetIndexName("ObjectConverterIdx");
  c.First();
  ControlsSuspended suspended(c);
  auto manager = std::make_unique<TORUPortfolioManager>();
  TORUPortfolio* portfolio = manager->AddPortfolio();
  TORUEstate* estate = nullptr;
  std::string lastProperty;
  for (; !c.Eof(); c.Next()) {
    auto f = [&c](const char* AName) -> TField& { return c.FieldByName(AName); };
    const std::string property = f("PropertyName").AsString();
    // The null test opens an estate for the first row even when its name is empty and so equals
    // lastProperty. Town, address and use come from the first row of each group.
    if (!estate || property != lastProperty) {
      estate = portfolio->AddEstate();
      estate->EstateName = property;
      estate->TownName = f("Town").AsString();
      if (TORUAddress* a = estate->BS7666Address()) {
        a->PrimaryAddressableObject = f("Address1").AsString();
        a->SecondaryAddressableObject = f("Address2").AsString();
        a->Town = f("Town").AsString();
        a->PostCode = f("PostCode").AsString();
        a->Locality = f("County").AsString();
      }
      estate->PrimaryUse = f("PrimaryUse").AsString();
      lastProperty = property;
    }
    TORUTenancy& t = *estate->AddBlankTenancy();
    t.SetCurrentlyVacant(f("Vacant").AsBoolean());
    const std::string tenant = f("TenantName").AsString();
    // Any tenant name containing the word, such as "Vacant - under offer", marks the unit vacant
    // and is not kept as a tenant. This can switch vacancy on but not off.
    if (ContainsStr(AnsiUpperCase(tenant), "VACANT"))
      t.SetCurrentlyVacant(true);
    else
      t.TenantName = tenant;
    t.SetCurrentRentPA(ToMoney(f("CurrentRent").AsFloat()));
    t.SetNotes(f("Notes").AsString());
    const double erv = f("ERV").AsFloat();
    // The condition is the flag and a zero ERV together: with the flag on, ERV 0 and rent 12000
    // give 12000, while with it off the 0 stays.
    t.ERV()->SetAmountUnweighted(ToMoney(SetERVToRentIfZero && erv == 0 ? f("CurrentRent").AsFloat() : erv));
    const TDateTime start = f("LeaseStart").AsFloat(), end = f("LeaseEnd").AsFloat();
    if (start != 0) t.SetLeaseStart(start);
    if (end != 0) {
      if (start != 0) {
        t.SetLeaseEnd(end);
      } else if (Now() > end) {
        // The known lease is over, so only the start of what follows is set: an end of 30 June
        // 2024 gives a start of 1 July 2024, and no end date is passed on.
        t.SetLeaseStart(end + 1);
      } else {
        t.SetLeaseStart(AnniversaryStart(end));
        t.SetLeaseEnd(end);
      }
    } else {
      // Without an end date the unit counts as vacant, even when the row names a tenant or a
      // start.
      t.SetCurrentlyVacant(true);
    }
    t.SetNextReview(f("NextReview").AsFloat());
    if (f("RentStart").AsFloat() != 0) {
      t.ImmediateRentStart = false;
      t.SetRentStart(f("RentStart").AsFloat());
    }
    t.SetReviewPatternInYears(static_cast<int>(std::nearbyint(f("ReviewPatternYears").AsFloat())));
    if (f("NextBreak").AsFloat() != 0) t.EventList()->AddNewBreakClause(f("NextBreak").AsFloat(), true);
    for (int i = 1; i <= 3; ++i)
      if (const TDateTime date = f(("Uplift" + IntToStr(i)).c_str()).AsFloat(); date != 0)
        t.EventList()->AddNewFixedUplift(date, f(("UpliftAmount" + IntToStr(i)).c_str()).AsFloat());
    t.AccomList()->AddGFAccommodation(f("AreaSqFt").AsFloat(), f("Ratepsf").AsFloat());
    t.UnitAddressName = f("UnitName").AsString();
  }
  return manager;
}

void TdmdPDToObjects::SaveAsVarnelFile(TORUPortfolioManager& AManager, const std::string& AFileName) {
  if (AFileName.empty()) return;
  TdmdPDToObjects converter;
  TdmdVarnel varnel;
  converter.ConvertToDataset(AManager, varnel.PropertyDataset());
  varnel.SaveData(AFileName);
}

void TdmdPDToObjects::ConvertOKFFileToPropertyDataset(const std::string& AFileName,
                                                      TdmdPropertyDataset& ADataset) {
  if (AFileName.empty()) return;
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(AFileName));
  // root keeps ownership, so the manager lives until the conversion is done. A null root casts to
  // null and meets the same exception as a wrong type.
  auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
  if (!manager) throw Exception("Invalid class typecast");
  TdmdPDToObjects converter;
  converter.ConvertToDataset(*manager, ADataset);
}
