#pragma once
// Income changes: the dated income steps of a tenancy, a ground rent or a
// holding object. From each step's date to the next, the gross rent, the
// revenue adjustments and the ground rent stay the same; neighbouring steps
// of equal net income are merged. Revenue adjustments wait in holders until
// the steps are built.

#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUNodePool.h"
#include "platform/TDateTime.h"

class TORUEvent;
class TORUEventList;
class TORUGlobalValuationSettings;
class TORUGroundRentSource;
class TORUTenancy;
class TORUTenancySource;

class TORUIncomeChange {
 public:
  ORU_NODE_POOL_OPERATORS
  TDateTime Date = 0;
  double GrossRent = 0;
  double RevenueAdjustments = 0;
  double GroundRent = 0;
  std::string Description;

  double GetIncome(bool AIncludeRevAdj, bool AIncludeGroundRent) const;
  // Appends a carriage return and the text.
  void AddDescription(const std::string& AText);
};

class TORURevAdjDataHolder {
 public:
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime AValue);  // the end date follows one year later
  TDateTime EndDate = 0;           // 0: never ends
  double Amount = 0;
  std::string Description;

 private:
  TDateTime FDate = 0;
};

class TORUIncomeChanges {
 public:
  TORUIncomeChanges();
  virtual ~TORUIncomeChanges();
  TORUIncomeChanges(const TORUIncomeChanges&) = delete;
  TORUIncomeChanges& operator=(const TORUIncomeChanges&) = delete;

  TORUTenancy* Tenancy() const { return FTenancy; }
  // Also takes the first ground rent beside the tenancy, the two event lists
  // and the valuation-wide settings.
  void SetTenancy(TORUTenancySource* AValue);

  virtual void GetIncomeChanges();

  int NumberOfIncomeChanges() const { return static_cast<int>(FSteps.size()); }
  TORUIncomeChange* IncomeChange(int AIndex) const;       // null at or past the end
  TORUIncomeChange* IncomeChange(TDateTime ADate) const;  // exact date; null when none
  TORUIncomeChange* GetIncomeChangeForDate(TDateTime ADate) const;
  double GetIncome(int AIndex, bool AIncludeRevAdj, bool AIncludeGroundRent) const;
  double GetIncomeForDate(TDateTime ADate, bool AIncludeRevAdj, bool AIncludeGroundRent) const;
  void RemoveIncomeChange(TORUIncomeChange* AChange);

  void AddRevAdj(TDateTime ADate, double AAmount, bool AContinuous, const std::string& ADescription);
  // Counts the revenue adjustments added on this thread.
  static unsigned long long RevAdjsAdded();
  void ClearRevAdjList() { FHolders.clear(); }
  TORURevAdjDataHolder* RevAdj(int AIndex) const;
  int GetNumberOfRevAdj() const { return static_cast<int>(FHolders.size()); }

  bool NetRentDiffersFromGrossInDateRange(TDateTime AStart, TDateTime AEnd) const;

 protected:
  // Inserts before the first later step; a step without gross rent takes the
  // previous step's (and, with the second flag, its ground rent).
  void InsertStep(std::unique_ptr<TORUIncomeChange> AStep, bool AInheritGross, bool AInheritGroundRent);
  void ClearSteps() { FSteps.clear(); }
  void BuildFromChain(TORUEventList* AList);
  void ApplyRevenueAdjustments();
  void MergeUnchangedSteps();
  bool AllocateGroundRent() const;

  std::vector<std::unique_ptr<TORUIncomeChange>> FSteps;
  std::vector<std::unique_ptr<TORURevAdjDataHolder>> FHolders;

 private:
  TORUTenancy* FTenancy = nullptr;
  TORUTenancySource* FSource = nullptr;  // the same tenancy
  TORUTenancySource* FGroundRent = nullptr;
  TORUEventList* FEventList = nullptr;
  TORUEventList* FGroundRentEventList = nullptr;
  TORUGlobalValuationSettings* FGlobal = nullptr;
};
