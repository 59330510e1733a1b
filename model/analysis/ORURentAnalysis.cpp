// Rent analysis on an accommodation schedule: the adjustments, the
// incentives spread over the amortisation period, and the zone A rate that
// an agreed rent implies.

#include <string>

#include "model/holdings/ORUAccommodation.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

bool IsPercentage(const TORUAccAdjustment& AAdj) { return AAdj.AdjustmentModel() == amPercentage; }

// These types reach ancillary areas as a whole, so SumOfAncillaryAdjustments applies them to its
// AAllAreas figure instead of looking up one area.
bool AppliesToAllAncillary(TORUAccAdjustmentType AType) {
  return AType == atAncillary || AType == atOverall || AType == atOverallAndGFAdj;
}

// The percentage adjustments among the other adjustments, applied to the
// ancillary areas with their own rate (AOwnRate) or to those linked to zone
// A: a particular area's figure, or AAllAreas for adjustments on all of them.
template <class TMeasure>
double SumOfAncillaryAdjustments(const TORUAccommodationList& AList, bool AOwnRate, double AAllAreas,
                                 TMeasure AMeasure) {
  double total = 0;
  for (int i = 0; i < AList.NumberOfAncillaryAdjustments(); ++i) {
    const TORUAccAdjustment& adj = *AList.AncillaryAdjustment(i);
    if (!IsPercentage(adj)) continue;
    // Used as a fraction: 0.1 on an area measuring 2,000 adds 200.
    const double p = adj.PercentageAdjustment();
    if (adj.AppliesTo() == atParticularAncillary) {
      const TORUAncillaryAccommodation* area = AList.GetAncillaryAccomForID(adj.ParticularAccID());
      // Matching the rate kind puts a particular area's adjustment in just one of the two sums,
      // rent or weighted area, so it is not counted twice. An ID that finds no area adds nothing.
      if (area && area->UseOtherRate() == AOwnRate) total += AMeasure(*area) * p;
    }
    if (AppliesToAllAncillary(adj.AppliesTo())) total += AAllAreas * p;
  }
  return total;
}

}  // namespace

// ---- adjustments

double TORUAccommodationList::GetGFAdjustmentsTotal() const {
  double total = 0;
  for (const auto& adj : FGFAdjustments) total += adj->GetValue();
  return total;
}

double TORUAccommodationList::GetAncillaryAdjustmentsTotal() const {
  double total = 0;
  for (const auto& adj : FOtherAdjustments) total += adj->GetValue();
  return total;
}

// Ground-floor adjustments count only on a zoned schedule; on other types any that are held are
// left out of the total.
double TORUAccommodationList::GetTotalAdjustments() const {
  double total = GetAncillaryAdjustmentsTotal();
  if (FAccommodationType == accZoned) total += GetGFAdjustmentsTotal();
  return total;
}

// Amounts only: the percentage adjustments reach the zone A calculation through the partial sums
// further down.
double TORUAccommodationList::GetTotalFixedAmountOfOtherAdj() const {
  double total = 0;
  for (const auto& adj : FOtherAdjustments) {
    if (adj->AdjustmentModel() == amAmount) total += adj->AmountAdjustment();
  }
  return total;
}

double TORUAccommodationList::GetTotalERVAndAdjustments() const {
  return GetTotalERV() + GetTotalAdjustments();
}

// The deductions are worked out at the stored target rent, not at the ERV, so the result depends
// on the last target set.
double TORUAccommodationList::GetTotalERVAndDeductions() const {
  return GetTotalERV() + GetTotalOfDeductions(FTargetRentForDeductions.ToDouble());
}

double TORUAccommodationList::GetTotalERVDeductionsAndAdjustments() const {
  return GetTotalERVAndDeductions() + GetTotalAdjustments();
}

// ---- incentives

double TORUAccommodationList::GetValueOfRentFreeDeductionFromRent(double TargetRent) const {
  // The rent-free months as a share of the amortisation period, applied to the rent: 6 months over
  // 60 at a rent of 50,000 gives 5,000. With no amortisation period the deduction is 0.
  const double months = FAmortisationPeriodInMonths;
  const double factor = months > 0 ? FRentFreePeriodInMonths / months : 0;
  return factor * TargetRent;
}

double TORUAccommodationList::GetValueOfFitOutRentFreeDeductionFromRent(double TargetRent) const {
  const double months = FAmortisationPeriodInMonths;
  // The minus sign makes an explicit fit-out period offset the rent-free deduction: 3 months over
  // 60 at 50,000 gives -2,500, leaving 2,500 of a 5,000 rent-free deduction. A period that is not
  // explicit has no effect.
  const double factor = months > 0 && FFitOutPeriodExplicit ? -FFitOutPeriodInMonths / months : 0;
  return factor * TargetRent;
}

double TORUAccommodationList::GetValueOfCapitalContribution() const {
  // Spreads the capital sum evenly over the period in years: 50,000 over 60 months is 10,000 a
  // year. Dividing by 12.0 keeps part years, so 18 months counts as 1.5.
  const double years = FAmortisationPeriodInMonths / 12.0;
  return years > 0 ? FCapitalContributionCurrency / years : 0;
}

double TORUAccommodationList::GetValueOfFitOutAllowance() const {
  const double years = FAmortisationPeriodInMonths / 12.0;
  return years > 0 ? FFitOutAllowanceCurrency / years : 0;
}

// The first two parts scale with the target rent, while the last two are fixed yearly sums. The
// total can be negative when the fit-out offset outweighs the rest.
double TORUAccommodationList::GetTotalOfDeductions(double iTargetRent) const {
  return GetValueOfRentFreeDeductionFromRent(iTargetRent) +
         GetValueOfFitOutRentFreeDeductionFromRent(iTargetRent) + GetValueOfCapitalContribution() +
         GetValueOfFitOutAllowance();
}

// Tests the entered figures, not the spread ones, so it is true even when an amortisation period
// of 0 makes every deduction 0.
bool TORUAccommodationList::AreThereIncentives() const {
  return FCapitalContributionCurrency != 0 || FFitOutAllowanceCurrency != 0 || FRentFreePeriodInMonths != 0 ||
         (FFitOutPeriodInMonths != 0 && FFitOutPeriodExplicit);
}

// ---- partial sums of the analysis

double TORUAccommodationList::GetTotalAncillaryRentOfOtherAdjNotLinkedToRate() const {
  return SumOfAncillaryAdjustments(*this, true, GetTotalOfAncillaryRentNotLinkedToRate(),
                                   [](const TORUAncillaryAccommodation& a) { return a.TotalERV(); });
}

// Other income has no link to the zone A rate, so its percentage adjustments are all money here,
// with no split by rate as for ancillary areas.
double TORUAccommodationList::GetTotalOtherIncomeRentOfOtherAdjNotLinkedToRate() const {
  const double otherIncome = GetOtherIncomeTotal();
  double total = 0;
  for (const auto& adj : FOtherAdjustments) {
    if (!IsPercentage(*adj)) continue;
    const double p = adj->PercentageAdjustment();
    const TORUAccAdjustmentType type = adj->AppliesTo();
    if (type == atParticularOther) {
      if (const TORUOtherAccommodation* income = GetOtherIncomeForID(adj->ParticularAccID())) {
        total += income->Rent() * p;
      }
    }
    if (type == atOverall || type == atOtherIncome || type == atOverallAndGFAdj) total += otherIncome * p;
  }
  return total;
}

// Fixed ground-floor amounts, each raised by the percentages that also cover ground-floor
// adjustments. These add up and do not compound: 1,000 with 5% and 10% gives 1,150.
double TORUAccommodationList::GetTotalRentOfGFAdjNotLinkedToRate() const {
  double total = 0;
  for (const auto& gf : FGFAdjustments) {
    if (gf->AdjustmentModel() != amAmount) continue;
    const double amount = gf->AmountAdjustment();
    total += amount;
    for (const auto& adj : FOtherAdjustments) {
      if (adj->AppliesTo() == atOverallAndGFAdj && IsPercentage(*adj))
        total += amount * adj->PercentageAdjustment();
    }
  }
  return total;
}

double TORUAccommodationList::GetTotalWeightedAncillaryAreaOfOtherAdjLinkedToRate() const {
  return SumOfAncillaryAdjustments(*this, false, GetTotalWeightedAncillaryAreaLinkedToRate(),
                                   [](const TORUAncillaryAccommodation& a) { return a.WeightedArea(); });
}

// Expresses percentage ground-floor adjustments as extra weighted area, so that the zone A rate
// can be solved by one division. Fixed amounts are handled in GetTotalRentOfGFAdjNotLinkedToRate.
double TORUAccommodationList::GetTotalWeightedAreaOfGFAdjLinkedToRate() const {
  double total = 0;
  for (const auto& gf : FGFAdjustments) {
    if (!IsPercentage(*gf)) continue;
    const double p = gf->PercentageAdjustment();
    double own = 0;
    if (gf->AppliesTo() == atParticularZone) {
      // With a manual ITZA no zone is looked up, so an adjustment on a particular zone adds no
      // area.
      const TORUZonedAccommodation* zone = FManualITZA ? nullptr : GetGFAccomForID(gf->ParticularAccID());
      if (zone) own = zone->WeightedArea() * p;
    } else if (gf->AppliesTo() == atGroundFloor) {
      own = GetGFWeightedArea() * p;
    }
    total += own;
    // The overall percentage acts on the adjustment itself: 10% of a ground-floor area of 100 is
    // 10, and a further 5% on it makes 10.5.
    for (const auto& adj : FOtherAdjustments) {
      if (adj->AppliesTo() == atOverallAndGFAdj && IsPercentage(*adj))
        total += own * adj->PercentageAdjustment();
    }
  }
  return total;
}

// Covers the ground-floor area before its own adjustments; the share of atOverallAndGFAdj that
// falls on those is added in GetTotalWeightedAreaOfGFAdjLinkedToRate.
double TORUAccommodationList::GetTotalWeightedGFAreaOfOtherAdjLinkedToRate() const {
  const double gfArea = GetGFWeightedArea();
  double total = 0;
  for (const auto& adj : FOtherAdjustments) {
    const TORUAccAdjustmentType type = adj->AppliesTo();
    if (IsPercentage(*adj) && (type == atOverall || type == atOverallAndGFAdj)) {
      total += gfArea * adj->PercentageAdjustment();
    }
  }
  return total;
}

// ---- the zone A rate of a rent

TZoneACalcRec TORUAccommodationList::CalculateZoneARateFromTargetRent(double iTargetRent,
                                                                      bool iSetZoneARate) {
  // Done ahead of the type check, so the target rent is passed on for offices and industrial
  // schedules too, although they get no zone A rate.
  SetTargetRentForDeductions(Currency::FromDouble(iTargetRent));
  TZoneACalcRec result;
  if (FAccommodationType == accOffices || FAccommodationType == accIndustrial) return result;
  const bool zoned = FAccommodationType == accZoned;

  // Takes off every part of the rent that does not move with the zone A rate. What is left must
  // equal the rate times the weighted area: a target of 50,000 with 4,000 of own-rate ancillary
  // rent and a fixed adjustment of 1,000 leaves 45,000.
  double rent = iTargetRent - GetTotalOfAncillaryRentNotLinkedToRate() -
                GetTotalAncillaryRentOfOtherAdjNotLinkedToRate() - GetTotalFixedAmountOfOtherAdj() -
                GetOtherIncomeTotal() - GetTotalOtherIncomeRentOfOtherAdjNotLinkedToRate();
  if (zoned) rent -= GetTotalRentOfGFAdjNotLinkedToRate();

  // Based on the whole target rent, not on the remainder just found. With deductions of 5,000 the
  // 45,000 becomes 40,000.
  const double deductions = GetTotalOfDeductions(iTargetRent);
  double rentAfterDeductions = rent;
  if (deductions != 0) {
    result.AreDeductions = true;
    rentAfterDeductions = rent - deductions;
  }

  // Must hold the counterpart of what was left in the rent above: a part counted in both places,
  // or in neither, would skew the rate.
  double weightedArea =
      GetTotalWeightedAncillaryAreaLinkedToRate() + GetTotalWeightedAncillaryAreaOfOtherAdjLinkedToRate();
  if (zoned) {
    weightedArea += GetTotalWeightedGroundFloorArea(false) + GetTotalWeightedAreaOfGFAdjLinkedToRate() +
                    GetTotalWeightedGFAreaOfOtherAdjLinkedToRate();
  }
  // Without weighted area there is nothing to divide by, and both rates keep their initial values.
  // With an area of 1,000 the example gives 40 with deductions and 45 without.
  if (weightedArea > 0) {
    result.ZoneAWithDeductions = rentAfterDeductions / weightedArea;
    result.ZoneAWithoutDeductions = rent / weightedArea;
  }
  // The schedule's own rate changes only on request, and only after the totals have been read. The
  // rate without incentives is stored either way.
  if (iSetZoneARate) SetZoneARate(result.ZoneAWithDeductions);
  FZoneARateNoIncentives = result.ZoneAWithoutDeductions;
  return result;
}

// Leaves the schedule's zone A rate alone, but still replaces the target rent for deductions and,
// except for offices and industrial, the rate without incentives.
void TORUAccommodationList::CalculateZoneARateFromERVSay() {
  CalculateZoneARateFromTargetRent(FERVSay, false);
}

// ---- external references

void TORUAccommodationList::SetAdjustmentParticularIDsToORUIDsFromExtRef() {
  // Swaps each ID that finds its line for that line's ORUID; an ID that finds none stays as it
  // was.
  for (const auto& adj : FGFAdjustments) {
    if (adj->AppliesTo() != atParticularZone) continue;
    if (const TORUAccommodation* zone = GetGFAccomForID(adj->ParticularAccID()))
      adj->SetParticularAccID(zone->ORUID());
  }
  for (const auto& adj : FOtherAdjustments) {
    const TORUAccommodation* line = nullptr;
    // Adjustments of the general types point at no single line, so line stays null and their ID is
    // untouched.
    switch (adj->AppliesTo()) {
      case atParticularAncillary:
        line = GetAncillaryAccomForID(adj->ParticularAccID());
        break;
      case atParticularOther:
        line = GetOtherIncomeForID(adj->ParticularAccID());
        break;
      case atParticularBasic:
        line = GetBasicAccommodationForID(adj->ParticularAccID());
        break;
      default:
        break;
    }
    if (line) adj->SetParticularAccID(line->ORUID());
  }
}

void TORUAccommodationList::ClearExternalReferences() {
  // Must come first: adjustments that name a line by its external reference could no longer be
  // matched once the references are blank.
  SetAdjustmentParticularIDsToORUIDsFromExtRef();
  SetExternalReference("");
  std::vector<TORUSaveableObject*> parts;
  GetListOfContainedObjects(parts);
  // The cast is unchecked, so everything GetListOfContainedObjects reports for a schedule has to
  // be a TORUObject.
  for (TORUSaveableObject* part : parts) static_cast<TORUObject*>(part)->SetExternalReference("");
}

// ---- lists for screens

void TORUAccommodationList::GetListOfOtherAdjustments(TStringList& AList, bool iAddOverallEntry,
                                                      bool iAddAllAncillary, bool iAddAllOtherIncome) const {
  // General entries come first and carry no object; the lines after them carry a pointer to the
  // schedule's own line, so the list must not be used once those lines are gone. Positions shift
  // with the flags and the schedule type.
  AList.Clear();
  const bool zoned = FAccommodationType == accZoned;
  if (iAddOverallEntry) {
    AList.Add("Overall excl. GF Adj");
    if (zoned) AList.Add("Overall");
  }
  if (iAddAllAncillary) AList.Add(zoned ? "All Ancillary" : "All Areas");
  if (iAddAllOtherIncome) AList.Add("All Other Income");
  if (FAccommodationType == accOffices || FAccommodationType == accIndustrial) {
    for (const auto& line : FBasic) AList.AddObject(line->AccUnitName(), line.get());
  } else {
    for (const auto& area : FAncillary) AList.AddObject(area->AccUnitName(), area.get());
  }
  for (const auto& income : FOtherIncomes) AList.AddObject(income->AccUnitName(), income.get());
}

// ---- exchange codes

TORUAccommodationType TORUAccommodationList::GetAccTypeFromZelmoraCode(const std::string& iCode) {
  // Case is ignored. Both S and O become accGeneric, which is written back as S, so an O does not
  // survive a round trip. An unknown or empty code falls through to accZoned.
  if (SameText(iCode, "S") || SameText(iCode, "O")) return accGeneric;
  if (SameText(iCode, "A")) return accA3;
  if (SameText(iCode, "F")) return accOffices;
  if (SameText(iCode, "I")) return accIndustrial;
  return accZoned;
}

std::string TORUAccommodationList::GetZelmoraCodeFromAccType(TORUAccommodationType iType) {
  switch (iType) {
    case accZoned:
      return "Z";
    case accA3:
      return "A";
    case accOffices:
      return "F";
    case accIndustrial:
      return "I";
    case accGeneric:
      return "S";
  }
  // Reached only by a value outside the listed types, which is written as generic, whereas reading
  // an unknown code gives zoned.
  return "S";
}
