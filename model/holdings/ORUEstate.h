#pragma once
// TORUEstate: one property of a portfolio. Its children are the property's
// tenancies, its ground rent (when leasehold), its costs and its loans. It
// owns its postal address and its list of previous valuations, keeps its own
// holding-object settings set in the file's settings manager (keyed by its
// ORUID), and answers the statistics the dashboard and reports show.

#include <memory>
#include <string>
#include <vector>

#include "model/holdings/ORUHoldingObject.h"

class TORUHOValuationSettings;
class TORUTenancyValuationSettings;
class TORUPortfolioManager;

// A postal address laid out after BS 7666.
class TORUAddress : public TORUSaveableObject {
 public:
  explicit TORUAddress(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  std::string SecondaryAddressableObject;
  std::string PrimaryAddressableObject;
  std::string Street;
  std::string Locality;
  std::string Town;
  std::string AdministrativeArea;
  std::string PostalCounty;
  std::string PostCode;
  std::string Country;

  // The fields in file order.
  std::vector<const std::string*> Fields() const;
  // Empties the list, then adds each field that is not blank once trimmed (untrimmed).
  void GetAsStrings(TStringList& AList) const;
  bool IsPopulated() const;
};

class TORUPreviousValuationEntry : public TORUSaveableObject {
 public:
  explicit TORUPreviousValuationEntry(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  double GrossValue = 0;
  double NetValue = 0;
  TDateTime ValuationDate = 0;
  std::string Notes;
};

// The estate's earlier valuations, owned, in insertion order.
class TORUPreviousValuations : public TORUSaveableObject {
 public:
  explicit TORUPreviousValuations(TORUSaveableObject* AParent = nullptr);
  ~TORUPreviousValuations() override;
  ORU_DECLARE_CLASS_INFO();

  TORUPreviousValuationEntry* AddPreviousValuation();
  bool DeletePreviousValuation(int AIndex);
  bool DeletePreviousValuation(TORUPreviousValuationEntry* AEntry);
  void ClearList();
  int NumberOfPreviousValuations() const { return static_cast<int>(FEntries.size()); }
  TORUPreviousValuationEntry* PreviousValuation(int AIndex) const;
  TORUPreviousValuationEntry* GetMostRecentPreviousValuation() const;
  TORUPreviousValuationEntry* GetPreviousValuationBeforeDate(TDateTime ADate) const;
  TORUPreviousValuationEntry* GetPreviousValuationForDate(TDateTime ADate) const;

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;

 private:
  std::vector<std::unique_ptr<TORUPreviousValuationEntry>> FEntries;
};

class TORUEstate : public TORUHoldingObject {
 public:
  explicit TORUEstate(TORUObject* AParent = nullptr);
  ~TORUEstate() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  std::string TownName;
  std::string EstateName;
  bool Archived = false;
  TDateTime ArchivedDate = 0;
  std::string PortfolioNames;
  std::string CommaSeperatedPortfolioNames;
  std::string ImperialOrMetric;
  bool SellPropertyEarly = false;
  double PercentageOwned = 0;
  std::string PrimaryUse;
  std::string Region;
  std::string RepayFromSaleLoanID;
  std::string PropertyReference;
  std::string ReportGroup;
  std::string AnalysisGroup1;
  std::string AnalysisGroup2;
  std::string AnalysisGroup3;
  std::string AnalysisGroup4;
  std::string Tags;
  std::string SurveyorName;

  // ---- owned parts
  TORUAddress* BS7666Address() const { return FAddress; }
  TORUPreviousValuations* PreviousValuations() const { return FPreviousValuations; }
  // The estate's own holding-object set; null until made (a loaded estate
  // gets it when initialised inside a file).
  TORUHOValuationSettings* OwnValSet() const { return FOwnValSet; }

  // ---- settings set
  void UseOwnValSet();
  void UseDefaultValSet();

  // ---- children
  TORUTenancy* AddBlankTenancy();
  TORUTenancy* InsertBlankTenancy(int AIndex);
  // A new ground rent of the registered class; null when the estate already
  // has one or the class is not available.
  TORUTenancy* AddGroundRent();
  TORUTenancy* GetHeadLease() const { return GetFirstGroundRent(); }
  TDateTime HeadLeaseExpiryDate() const;
  void ClearTenancies();
  void ClearTenanciesAndKeepHeadLease();
  void SetSingleTenancyToValue(TORUTenancy* ATenancy);
  void SetAllTenanciesToFollowValuationSetting(TORUTenancyValuationSettings* ASet);
  void GetListOfTenancyIDs(TStringList& AList) const;
  TORUTenancy* GetTenancyByORUID(const std::string& AID) const;
  TORUPortfolioManager* GetPortfolioManager() const;
  bool IncludedInValuation() const;

  // ---- names
  std::string ShortName() const override;
  std::string GetAbbreviatedAddress() const;

  // ---- statistics (money in currency units)
  double TotalCurrentGrossRentPA();
  double AverageRentPassingPSU();
  double AverageERVPSU();
  double OverrentedAmount();
  double OverrentedAmountPercentage();
  double PercentageOfERVCurrentlyVoidOrVacant();
  double GetTotalOfIncomeSubjectToBreak();
  double GetProportionOfIncomeSubjectToBreak();
  double AverageWeightedRemainingLeaseLength();
  double AverageWeightedRemainingLeaseLengthIncludingBreaks();
  void GetNumberOfCurrentlyVacantAndLetUnits(int& AVacant, int& ALet) const;
  double GetGroundRentPaymentsForTenancyForDate(TORUTenancy* ATenancy, TDateTime ADate) const;
  double SalePriceNet();
  // The tenancies' traditional values at the date and rate, net of purchase costs.
  double GetResidualValueWithPurchaseCostsForDateForRate(TDateTime ADate, double ARate);
  // The price the estate sells for on ADate at AYield: its rent at that date
  // over a simple yield, or its residual value net of purchase costs at an
  // equivalent yield. Raises when the yield is not above 0.
  double GetExitValueForDateForYield(TDateTime ADate, double AYield, bool ASimpleYield);

  // ---- demonstration data
  void CreateRandomTenancies(int AHowMany, bool ANoHeadLease);

  // ---- overrides
  void SetORUID(const std::string& AValue) override;
  void SetTradOrDCFCalculationType(TTradOrDCFCalculationType AValue) override;
  void SetAllChildrenToValue(bool AToValue) override;
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void PostLoadingInitialisation() override;
  TORUObject* GetObjectToAddSiblingTo(TORUObject* ADropped) override;
  bool PrepareForValuation() override;
  bool ValidateListOfChildren() override;
  // Gives every unit a temporary copy of each per-unit advanced cost, then
  // the run's own preparation. The copies the last run took off the units
  // are given back where the units and each cost are as they were then.
  void BeginValuation() override;
  // Takes the temporary copies off the units (the file's cash flow forgets
  // a run that names them) and keeps those it gave for the next run; goes no
  // further down.
  void EndValuation() override;
  // The vacant units' share of the revenue costs paid while a unit is
  // vacant; an estate's own cost counts once per vacant unit.
  double GetRevAdjAnnualisedForInitialRent();

 private:
  void EnsureOwnValSet();
  bool SoldBeforeTheEnd() override;
  TDateTime GlobalValuationDate();
  int IndexAfterLastTenancyKind() const;
  TORUTenancy* NewBlankTenancy();

  TORUAddress* FAddress = nullptr;
  TORUPreviousValuations* FPreviousValuations = nullptr;
  TORUHOValuationSettings* FOwnValSet = nullptr;
  // The units' copies of the per-unit costs given by the last BeginValuation:
  // owned by the units until EndValuation, by the estate after it.
  struct TUnitCopies;
  std::unique_ptr<TUnitCopies> FUnitCopies;
};
