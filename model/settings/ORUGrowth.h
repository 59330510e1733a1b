#pragma once
// Growth assumptions of a tenancy settings set: an initial annual rate and
// further rates from given dates. Grows an amount between two dates by
// compounding over whole calendar months, and stops at the end of the
// analysis period unless told to continue.
//
// Rates are given and returned as fractions (0.05 for five per cent); each
// entry stores the rate divided by 100, which is what the file holds.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/tree/ORUObject.h"

class TORUGrowth;

// One rate entry of a growth.
class TORUAmountDate : public TORUSaveableObject {
 public:
  explicit TORUAmountDate(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime AValue);  // keeps the day only
  double Amount() const { return FAmount; }
  void SetAmount(double AValue);
  std::string DateAsStr() const;  // short date of the user's locale

 private:
  friend class TORUGrowth;
  TDateTime FDate = 0;
  double FAmount = 0;
  TORUGrowth* FGrowth = nullptr;  // the growth holding the entry, told of each change
};

class TORUGrowth : public TORUObject {
 public:
  explicit TORUGrowth(TORUObject* AParent = nullptr);
  ~TORUGrowth() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published (the first three are kept for the settings screens)
  bool UseERVGrowth() const { return FUseERVGrowth; }
  void SetUseERVGrowth(bool AValue) { FUseERVGrowth = AValue; }
  double InitialERV() const { return FInitialERV; }
  void SetInitialERV(double AValue) { FInitialERV = AValue; }
  bool CanUseERVGrowth() const { return FCanUseERVGrowth; }
  void SetCanUseERVGrowth(bool AValue) { FCanUseERVGrowth = AValue; }
  bool ContinueBeyondAnalysisPeriod() const { return FContinueBeyondAnalysisPeriod; }
  void SetContinueBeyondAnalysisPeriod(bool AValue);
  TDateTime ValuationEndDate() const { return FValuationEndDate; }
  void SetValuationEndDate(TDateTime AValue);

  // ---- rates (index 0 is the initial rate)
  void SetInitialRate(double ARate);
  void AddNewRate(double ARate, TDateTime ADate);
  void ClearRates();
  double Rate(int AIndex) const;
  TDateTime RateDate(int AIndex) const;
  int NumberOfExtraRates() const { return static_cast<int>(FRates.size()) - 1; }
  double MaxValue() const;
  double MinValue() const;
  bool ContainsNoEntries() const { return MaxValue() <= 0; }
  bool GrowthOtherThanInitialHasBeenSpecified() const;
  std::string TextSummary() const;
  std::string TestString() const { return {}; }

  // The start amount grown from the start date to the date.
  double GetERVForDate(TDateTime ADate, TDateTime AStartDate, double AStartAmount) const;
  // A number that changes with every change to what GetERVForDate reads of
  // the growth (its rates, their dates, the end date and whether growth stops
  // there); no two states of any growths share one.
  unsigned long long StateSerial() const { return FStateSerial; }

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;

 private:
  friend class TORUAmountDate;
  TORUAmountDate& Entry(int AIndex) const;  // EArgumentError when out of range
  void AppendInitialEntry();
  // Adds the entry at the end of the rates, as this growth's.
  void AppendEntry(std::string ALabel, std::unique_ptr<TORUAmountDate> AEntry);
  void StateChanged();

  bool FUseERVGrowth = false;
  double FInitialERV = 0;
  bool FCanUseERVGrowth = true;
  bool FContinueBeyondAnalysisPeriod = false;
  TDateTime FValuationEndDate = 0;
  std::vector<std::pair<std::string, std::unique_ptr<TORUAmountDate>>> FRates;
  bool FCreationEntryReplaced = false;
  unsigned long long FStateSerial = 0;
};
