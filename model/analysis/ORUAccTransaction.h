#pragma once
// Letting evidence: the transactions of one unit, each with one or more rent
// analyses (accommodation schedules), gathered under a manager that also
// keeps a transaction for budget rents. One analysis across the manager can
// be the master, from which new analyses are copied.
//
// A transaction owns its analyses (its children); a manager owns its
// transactions (its children) and its budget-rent transaction.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/holdings/ORUAccommodation.h"
#include "model/tree/ORUObject.h"
#include "platform/TDateTime.h"

// The master analysis of the whole manager, asked for by one of its transactions.
using TORUGetAnalysisEvent = std::function<TORUAccommodationList*(TORUObject* Sender)>;

class TORUAccTransaction : public TORUObject {
 public:
  explicit TORUAccTransaction(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  // ---- published properties
  bool IsBudgetRent() const { return FIsBudgetRent; }
  void SetIsBudgetRent(bool AValue) { FIsBudgetRent = AValue; }
  const std::string& EventType() const { return FEventType; }
  void SetEventType(const std::string& AValue);
  TDateTime EventDate() const { return FEventDate; }
  void SetEventDate(TDateTime AValue);
  double NewRent() const { return FNewRent; }
  void SetNewRent(double AValue);
  double OldRent() const { return FOldRent; }
  void SetOldRent(double AValue);
  double Rent() const { return FRent; }
  void SetRent(double AValue);
  const std::string& Comments() const { return FComments; }
  void SetComments(const std::string& AValue);
  const std::string& LandlordName() const { return FLandlordName; }
  void SetLandlordName(const std::string& AValue) { FLandlordName = AValue; }
  const std::string& LandlordCode() const { return FLandlordCode; }
  void SetLandlordCode(const std::string& AValue);
  const std::string& LandlordAgentName() const { return FLandlordAgentName; }
  void SetLandlordAgentName(const std::string& AValue);
  const std::string& LandlordAgentCode() const { return FLandlordAgentCode; }
  void SetLandlordAgentCode(const std::string& AValue);
  const std::string& TenantAgentName() const { return FTenantAgentName; }
  void SetTenantAgentName(const std::string& AValue);
  const std::string& TenantAgentCode() const { return FTenantAgentCode; }
  void SetTenantAgentCode(const std::string& AValue);
  const std::string& TenantName() const { return FTenantName; }
  void SetTenantName(const std::string& AValue) { FTenantName = AValue; }
  const std::string& TenantCode() const { return FTenantCode; }
  void SetTenantCode(const std::string& AValue);
  const std::string& ThirdPartyName() const { return FThirdPartyName; }
  void SetThirdPartyName(const std::string& AValue);
  const std::string& ThirdPartyCode() const { return FThirdPartyCode; }
  void SetThirdPartyCode(const std::string& AValue);
  const std::string& TenancyCode() const { return FTenancyCode; }
  void SetTenancyCode(const std::string& AValue);
  double ZoneA() const { return FZoneA; }
  void SetZoneA(double AValue);
  double Premium() const { return FPremium; }
  void SetPremium(double AValue);
  bool ReversePremium() const { return FReversePremium; }
  void SetReversePremium(bool AValue);
  const std::string& RentFree() const { return FRentFree; }
  void SetRentFree(const std::string& AValue);
  const std::string& Incentives() const { return FIncentives; }
  void SetIncentives(const std::string& AValue);
  bool IncentivesFlag() const { return FIncentivesFlag; }
  void SetIncentivesFlag(bool AValue);
  const std::string& Source() const { return FSource; }
  void SetSource(const std::string& AValue);
  const std::string& AccUser() const { return FAccUser; }
  void SetAccUser(const std::string& AValue);
  const std::string& Planning() const { return FPlanning; }
  void SetPlanning(const std::string& AValue);
  bool LandlordInHouse() const { return FLandlordInHouse; }
  void SetLandlordInHouse(bool AValue);
  bool TenantInHouse() const { return FTenantInHouse; }
  void SetTenantInHouse(bool AValue);
  const std::string& Address() const { return FAddress; }
  void SetAddress(const std::string& AValue);
  const std::string& Town() const { return FTown; }
  void SetTown(const std::string& AValue);

  // ---- events: the sender of OnMakeMasterAnalysis is the analysis made master
  TORUObjectNotifyEvent OnMakeMasterAnalysis;
  TORUGetAnalysisEvent OnGetMasterAnalysis;
  TORUObjectNotifyEvent OnTransactionDisplayChanged;

  // ---- analyses
  int NumberOfAnalyses() const { return NumberOfChildren(); }
  TORUAccommodationList* Analysis(int iIndex) const;  // null when out of range
  // A new analysis, its description asked of the user when iAskForDescription.
  TORUAccommodationList* AddAnalysis(bool iAskForDescription);
  TORUAccommodationList* AddAnalysis(std::unique_ptr<TORUAccommodationList> iAnalysis,
                                     bool iUpdateAnalysisTransactionDetails);
  // A deep copy with fresh ids, described "<description> - COPY" unless the user says otherwise.
  TORUAccommodationList* AddCopyOfAnalysis(TORUAccommodationList* iAnalysis);
  // A copy of the manager's master analysis; null when there is none.
  TORUAccommodationList* AddAnalysisFromMaster();
  // A copy of the analysis saved in a valuation file, named after the file.
  // Throws (and adds nothing) when the file cannot be read or holds no analysis.
  TORUAccommodationList* LoadAnalysisFromFile(const std::string& iFileName);
  void DeleteAnalysis(int iIndex);
  // Without iFreeObject the analysis is handed back to the caller, unwired.
  void DeleteAnalysis(TORUAccommodationList* iAnalysis, bool iFreeObject);
  void DeleteAnalysis(const std::string& iORUID);
  void MakeAnalysisMaster(const std::string& iORUID);
  TORUAccommodationList* GetMasterAnalysis() const;
  TORUAccommodationList* GetAnalysisForID(const std::string& iID, bool iUseExternalReference) const;
  void CalculateZoneARateFromERVSay();
  void ClearExternalReferences();

  bool Modified() const;
  void SetModifiedFlag(bool iModified);

  void LinkChild(TORUSaveableObject* AChild) override;

 private:
  void MarkModified() { FModified = true; }
  void RaiseDisplayChanged();
  void ForEachAnalysis(const std::function<void(TORUAccommodationList&)>& AAction) const;
  std::string AskForDescription(const std::string& ADefault) const;

  bool FIsBudgetRent = false;
  std::string FEventType;
  TDateTime FEventDate = 0;
  double FNewRent = 0;
  double FOldRent = 0;
  double FRent = 0;
  std::string FComments;
  std::string FLandlordName;
  std::string FLandlordCode;
  std::string FLandlordAgentName;
  std::string FLandlordAgentCode;
  std::string FTenantAgentName;
  std::string FTenantAgentCode;
  std::string FTenantName;
  std::string FTenantCode;
  std::string FThirdPartyName;
  std::string FThirdPartyCode;
  std::string FTenancyCode;
  double FZoneA = 0;
  double FPremium = 0;
  bool FReversePremium = false;
  std::string FRentFree;
  std::string FIncentives;
  bool FIncentivesFlag = false;
  std::string FSource;
  std::string FAccUser;
  std::string FPlanning;
  bool FLandlordInHouse = false;
  bool FTenantInHouse = false;
  std::string FAddress;
  std::string FTown;

  bool FModified = false;
};

class TORUAccTransactionManager : public TORUObject {
 public:
  explicit TORUAccTransactionManager(TORUObject* AParent = nullptr);
  ~TORUAccTransactionManager() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published properties
  const std::string& Address() const { return FAddress; }
  void SetAddress(const std::string& AValue);
  const std::string& Town() const { return FTown; }
  void SetTown(const std::string& AValue);
  const std::string& TenancyCode() const { return FTenancyCode; }
  void SetTenancyCode(const std::string& AValue);
  const std::string& Landlord() const { return FLandlord; }
  void SetLandlord(const std::string& AValue);
  const std::string& LandlordCode() const { return FLandlordCode; }
  void SetLandlordCode(const std::string& AValue);
  const std::string& Tenant() const { return FTenant; }
  void SetTenant(const std::string& AValue);
  const std::string& TenantCode() const { return FTenantCode; }
  void SetTenantCode(const std::string& AValue);

  // ---- the budget-rent transaction (owned; never null)
  TORUAccTransaction* BudgetRent() const { return FBudgetRent.get(); }
  // Takes a different transaction and hands the previous one back to the caller.
  std::unique_ptr<TORUAccTransaction> SetBudgetRent(std::unique_ptr<TORUAccTransaction> AValue);

  // Another manager of earlier evidence; nothing sets it.
  TORUAccTransactionManager* HistoricalTransactions = nullptr;

  // ---- transactions
  int NumberOfTransactions() const { return NumberOfChildren(); }
  TORUAccTransaction* Transaction(int iIndex) const;  // null when out of range
  // Analyses of the ordinary transactions.
  int NumberOfAnalyses() const;
  // A new transaction dated iTransactDate (now when 0).
  TORUAccTransaction* AddTransaction(bool iAddLLandTenantData, TDateTime iTransactDate);
  TORUAccTransaction* AddTransaction(std::unique_ptr<TORUAccTransaction> iTrans, bool iAddLLandTenantData);
  // Keeps the transactions newest first.
  void MoveTransactionBasedOnEventDate(TORUAccTransaction* iTrans);
  void DeleteTransaction(int iIndex);
  void DeleteTransaction(TORUAccTransaction* iTrans);
  void DeleteTransaction(const std::string& iORUID);
  TORUAccTransaction* GetTransactionForID(const std::string& iORUID) const;
  TORUAccommodationList* GetAnalysisForID(const std::string& iID, bool iUseExternalReference) const;
  void CalculateZoneARateFromERVSay();
  void ClearExternalReferences();

  bool Modified() const;
  void SetModifiedFlag(bool iModified);

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;

 private:
  void MarkModified() { FModified = true; }
  void Wire(TORUAccTransaction& ATrans);
  void MakeMaster(TORUObject* AAnalysis);
  TORUAccommodationList* FindMasterAnalysis() const;
  void ForEachTransaction(const std::function<void(TORUAccTransaction&)>& AAction) const;

  std::string FAddress;
  std::string FTown;
  std::string FTenancyCode;
  std::string FLandlord;
  std::string FLandlordCode;
  std::string FTenant;
  std::string FTenantCode;

  std::unique_ptr<TORUAccTransaction> FBudgetRent;
  bool FBudgetRentLoaded = false;  // a loaded one has replaced the one made at creation
  bool FModified = false;
};
