#pragma once
// TORUPortfolio: a group of estates (and sub-portfolios and loans). It names
// the portfolio, carries its currency and unit system and lists its
// properties. Positional access to estates and the property count read lists
// kept until the tree changes, so loops over them stay linear.

#include <string>
#include <vector>

#include "model/holdings/ORUHoldingObject.h"

class TORUEstate;
class TORUScenario;
class TORUTradScenario;

class TORUPortfolio : public TORUHoldingObject {
 public:
  explicit TORUPortfolio(TORUObject* AParent = nullptr);
  ~TORUPortfolio() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  std::string PortfolioName;
  std::string SurveyorName;
  std::string Currency = "GBP";
  bool DimensionsAreMetric = false;
  bool ChildrenUseIndividualValuationSettings() const { return FChildrenUseIndividualValuationSettings; }
  // Stores, then switches each property to its own set (true) or the default set (false).
  void SetChildrenUseIndividualValuationSettings(bool AValue);
  bool UseAggregateDCF = false;
  bool UseAggregateTrad = false;

  // ---- public, not stored (the scenario manager owns them)
  TORUScenario* AggregateDCFScenario = nullptr;
  TORUScenario* AggregateTradScenario = nullptr;

  // ---- valued as the sum of its properties
  // Refresh each property's scenario of the kind, in GetEstate order.
  void RefreshChildDCFScenarios();
  void RefreshChildTradScenarios();
  // True when there is a property and every property has its own scenario of the kind.
  bool CanDoAggregateDCFScenario() const;
  bool CanDoAggregateTradScenario() const;
  // Refreshes the properties, values the portfolio as their sum, keeps its
  // last value and initial yield as the user's and sets the aggregate flag.
  TORUScenario* GetAggregateDCFScenario();
  TORUTradScenario* GetAggregateTradScenario();
  void ForgetScenarios() override;

  // ---- children
  TORUEstate* AddEstate();
  TORUEstate* InsertEstate(int AIndex);
  TORUPortfolio* AddANewPortfolio();
  // The index-th estate among the direct children; null when none.
  virtual TORUEstate* GetEstate(int AIndex) const;
  // Removes the estate's own settings set, then destroys it; false when it is not a child.
  virtual bool DeleteEstate(TORUEstate* AEstate);

  // ---- lists (depth-first; sub-portfolios walked in place)
  void GetListOfAllPropertiesInPortfolio(TStringList& AList) const;
  void GetListOfAllNonArchivedPropsInPort(TStringList& AList) const;
  void GetListOfAllPortfoliosInPortfolio(TStringList& AList) const;
  int NumberOfProperties() const;
  int NumberOfPortfolios() const;
  void GetListOfAllDataObjectTypeInPortfolio(TStringList& AList, const std::string& AClassName) const;
  void GetListOfAllTenanciesInPortfolio(TStringList& AList) const;
  void GetListOfAllCostsInPortfolio(TStringList& AList) const;
  void GetListOfAllLoansInPortfolio(TStringList& AList) const;
  void GetListOfAllDataObjectsInPortfolio(TStringList& AList) const;
  void GetListOfPropertiesPurchasedInRange(TStringList& AList, TDateTime AStart, TDateTime AEnd) const;
  void GetListOfPropertiesSoldInRange(TStringList& AList, TDateTime AStart, TDateTime AEnd) const;
  TORUEstate* GetEstateByName(const std::string& AName) const;
  std::string TenureSummary() const;
  void ConvertAllAreasToImperial();
  void ConvertAllAreasToMetric();

  // ---- overrides
  std::string ShortName() const override;
  void LinkChild(TORUSaveableObject* AChild) override;
  TORUObject* GetObjectToAddSiblingTo(TORUObject* ADropped) override;
  bool ValidateListOfChildren() override;
  bool UseIndividualHOValSets() override;

 protected:
  // Every estate below, depth-first, sub-portfolios walked in place.
  const std::vector<TORUEstate*>& AllProperties() const;

 private:
  struct TEstateCache {
    unsigned long long Revision = ~0ull;
    std::vector<TORUEstate*> Own;  // direct estate children
    std::vector<TORUEstate*> All;
  };
  const TEstateCache& Estates() const;
  void CollectProperties(std::vector<TORUEstate*>& AList) const;

  bool FChildrenUseIndividualValuationSettings = false;
  mutable TEstateCache FEstates;
};
