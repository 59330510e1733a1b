#pragma once
// TORUGroundRent: the ground rent of a property held on a head lease. It is
// a tenancy whose event list belongs to a ground rent; its rent at review
// comes from a review formula over the property's figures plus a fixed
// amount, and its payments are an outgoing of the estate. Its sinking-fund
// and tax rates feed the dual-rate valuation of the estate's tenancies.

#include <functional>
#include <memory>
#include <string>

#include "model/events/ORUGroundRentSource.h"
#include "model/holdings/ORUTenancy.h"

class TORUBaseCashflowPeriod;
class TORUGroundRentAtDate;

class TORUGroundRent : public TORUTenancy, public TORUGroundRentSource {
 public:
  explicit TORUGroundRent(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  // While the rent tracks the property, reading works it out from the review
  // formula at the valuation date first.
  Currency CurrentRentPA() override;
  void SetCurrentRentPA(Currency AValue) override;
  bool CurrentRentTracksProperty = true;
  const std::string& ReviewFormula() const { return FReviewFormula; }
  // A formula naming the old variable G is cleared and reported after loading.
  void SetReviewFormula(const std::string& AValue);
  double FixedAmount = 0;
  TValuationSliceMethod ValuationMethod = YPSR;
  double ValuationTaxRate = 0;
  bool UseDefaultRates = true;
  int PiscesLeaseholdBasis = 0;
  double PiscesReviewPercentage() const { return FPiscesReviewPercentage; }
  void SetPiscesReviewPercentage(double AValue);  // above 1 taken as a percentage
  double MinimumGRValue = 0;
  bool UseSinkingFund = false;
  double TaxRate = 0;
  double SinkingFund = 0.04;
  std::optional<TORUGroundRentSinkingFund> GroundRentSinkingFund() override {
    if (!UseSinkingFund) return std::nullopt;
    return TORUGroundRentSinkingFund{SinkingFund, TaxRate};
  }

  // ---- public, not stored
  // The tenancy whose share is being worked out; null outside that work.
  TORUTenancy* ParentTenancy() const { return FParentTenancy; }
  bool GuessedFormula() const { return FGuessedFormula; }
  const std::string& OldFormula() const { return FOldFormula; }
  // The message of a formula cleared on loading.
  std::string GuessedFormulaMessage() const;
  void BuildFormulaFromPiscesParameters();

  // ---- names
  std::string ShortName() const override;
  std::string DisplayName() const override;

  // ---- construction and links
  void SetEventListOwner(TORUEventList* AList) override;
  void PrepareIfManaged() override {}
  void PostLoadingInitialisation() override;

  // ---- rents
  double GetERVAtDate(TDateTime ADate) override;
  double GetRevYieldExitERV() override;
  double GetInitYieldForInitialRent() override;
  double GetInitYieldForContracted() override;
  double GetNetRentAtDate(TDateTime ADate, bool AIncludeRevAdj, bool AIncludeGroundRent) override;
  double GetCurrentGroundRent() const;
  bool PrepareForValuation() override;
  void SetUpListOfIncomeChanges(TORUScenario* AScenario) override;
  std::unique_ptr<TORUResidual> GetResidualObject() override;
  void GetIncomeChanges() override;
  // Books the period's ground-rent payments through iAddRecord (a new record
  // of the period); the extra period only builds the income changes.
  using TAddGroundRentRecord = std::function<TORUGroundRentAtDate*()>;
  void SetUpNewCashflowForPeriod(TORUBaseCashflowPeriod& iIncome) override;
  void SetUpNewCashflowUsingAtDates(TORUBaseCashflowPeriod& iIncome, const TAddGroundRentRecord& iAddRecord);

  // ---- what the ground-rent events ask
  double GroundRentMinimum() override { return MinimumGRValue; }
  double GroundRentFixedAmount() override { return FixedAmount; }
  std::string GroundRentReviewFormula() override { return FReviewFormula; }
  bool GroundRentUpwardOnlyReviews() override { return UpwardOnlyRentReviews; }
  Currency GroundRentCurrentRentPA() override { return fCurrentRent; }
  TORUTenancySource* GroundRentParentTenancy() override { return FParentTenancy; }
  int PropertyNumberOfTenancies() override;
  double PropertyRentAtDate(TDateTime ADate) override;
  double PropertyERVAtDate(TDateTime ADate) override;
  double PropertyTotalArea() override;
  double GetGroundRentForDateForTenancy(TORUTenancy* ATenancy, TDateTime ADate) override;

 private:
  bool Included() const { return IncludeInValuation(); }

  TORUTenancy* FParentTenancy = nullptr;
  bool FGuessedFormula = false;
  std::string FOldFormula;
  std::string FReviewFormula;
  double FPiscesReviewPercentage = 0;
};

// True when the formula names the variable G (any case) as a name of its
// own; a function or variable whose name merely contains the letter does not.
bool FormulaNamesVariableG(const std::string& AFormula);
