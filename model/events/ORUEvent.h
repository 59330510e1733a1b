#pragma once
// Lease events: the dated links of a tenancy's or ground rent's chain. Each
// event knows the rent passing from its date (NewRent, kept up to date by
// PassingRent), its status, the rental value it is measured against (shared
// with its list) and its neighbours in the date-ordered chain.
//
// The rent rules read the owning TORUEventList (valuation date, outstanding
// review, owner) and write NewRent as a side effect of being read.

#include <memory>
#include <string>

#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUNodePool.h"
#include "platform/Currency.h"
#include "platform/TDateTime.h"

class TExpressionEvaluator;
class TORUBaseEventList;
class TORUERV;
class TORUEventList;
class TORUTenancy;
class TORUTenancySource;

enum TORUEventStatus : int {
  esHistorical,
  esCurrentCompleted,
  esCurrentProjected,
  esCurrentDateAndRentSet,
  esCurrentDateOnlySet,
  esProjected,
  esProjectedAgreed,
  esUnknown
};
enum TBreakClauseType : int { bctLandlord, bctTenant, bctEither };
enum TRentDirection : int { rdUpwards, rdDownwards, rdNoChange };

const TORUEnumInfo& EnumInfoOf(TORUEventStatus);
const TORUEnumInfo& EnumInfoOf(TBreakClauseType);
// The suffix of a status in the list of all events (" (Historical)" ...).
std::string EventStatusSuffix(TORUEventStatus AStatus);

class TORUEvent : public TORUSaveableObject {
 public:
  explicit TORUEvent(TORUSaveableObject* AParent = nullptr);
  ~TORUEvent() override;
  ORU_DECLARE_CLASS_INFO();
  ORU_NODE_POOL_OPERATORS

  // ---- published
  TORUEventStatus Status() const { return FStatus; }
  void SetStatus(TORUEventStatus AValue) { FStatus = AValue; }
  const std::string& NextEventID() const { return FNextEventID; }
  void SetNextEventID(const std::string& AValue) { FNextEventID = AValue; }
  const std::string& PreviousEventID() const { return FPreviousEventID; }
  void SetPreviousEventID(const std::string& AValue) { FPreviousEventID = AValue; }
  Currency NewRent() const { return FNewRent; }
  virtual void SetNewRent(Currency AValue);
  TDateTime EventDate() const { return FEventDate; }
  // Stores; an event now out of order with a neighbour is placed again by its list.
  void SetEventDate(TDateTime AValue);
  const std::string& ERVID() const { return FERVID; }
  void SetERVID(const std::string& AValue) { FERVID = AValue; }
  TDateTime CompletedDate = 0;
  bool NoRentIncreasesAtAll = false;
  bool NoRentReviewIncreases = false;
  bool UserDefined = false;
  bool CompletedUserDefined = false;
  bool UserFixed = false;
  virtual std::string RentFormula() const;
  virtual void SetRentFormula(const std::string& AValue);
  // A formula the program wrote (full stop decimals): stored as it is.
  void SetRentFormulaAsWritten(const std::string& AValue) { FRentFormula = AValue; }
  bool UseRentFormula = false;

  // ---- chain and links (not stored)
  // A change to the date or links tells the holding list its chain changed.
  TORUEvent* PreviousEvent() const { return FPreviousEvent; }
  void SetPreviousEvent(TORUEvent* AValue);  // an event also writes PreviousEventID
  TORUEvent* NextEvent() const { return FNextEvent; }
  void SetNextEvent(TORUEvent* AValue);
  TORUERV* ERV() const { return FERV; }
  // A rental value also writes ERVID and recomputes the passing rent.
  void SetERV(TORUERV* AValue);
  void SetERVDirect(TORUERV* AValue) { FERV = AValue; }
  TORUEventList* ParentEventList() const { return FParentEventList; }
  void SetParentEventList(TORUEventList* AValue) { FParentEventList = AValue; }
  // The list whose chain holds the event (a side list for user break
  // options and fixed uplifts); set and cleared by the lists. The list left
  // and the list joined are both told their chains changed.
  TORUBaseEventList* HoldingList() const { return FHoldingList; }
  void SetHoldingList(TORUBaseEventList* AValue);

  // ---- status predicates
  bool Historic() const;
  bool Completed() const;
  bool Current() const;
  bool CurrentCompleted() const;
  bool CurrentUncompleted() const;
  bool Projected() const;
  bool FixedDate() const;
  bool RentAgreed() const;
  bool CompletedOrRentAgreed() const;

  // ---- rent rules
  virtual double GetRentFromFormula();
  virtual void AttachToList(TORUSaveableObject* AParent);
  virtual Currency GetRentBeforeEvent();
  virtual Currency ContractedRent();
  virtual Currency PassingRent();
  virtual Currency GetERVAtEventStart();
  virtual Currency GetERVForDate(TDateTime ADate);
  virtual bool IsEventActivatedLeaseEnd() const;
  virtual bool IsEventActualRentStart() const;

  TORUEvent* GetNextSignificantEvent() const;
  TORUEvent* GetPreviousSignificantEvent() const;
  TRentDirection RentDirection() const;

  // The list's owning tenancy; null for a ground rent's list or no list.
  TORUTenancySource* ParentTenancy() const;

  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void SetChildren(const TORULoadedObjectList& AList) override;

 protected:
  // The rental value of the ERV at a date (0 without one).
  Currency ERVValueAt(TDateTime ADate) const;
  // The base passing-rent rule.
  Currency BasePassingRent();
  bool OnOrAfterValuationDay() const;
  Currency PreviousNewRent() const;
  Currency PreviousPassingRent() const;
  bool NextIsRentStart() const;

  std::unique_ptr<TExpressionEvaluator> FEvaluator;  // made at the first rent formula

 private:
  void ChainChanged();

  TORUEventStatus FStatus = esUnknown;
  std::string FNextEventID;
  std::string FPreviousEventID;
  Currency FNewRent;
  TDateTime FEventDate = 0;
  std::string FERVID;
  std::string FRentFormula;
  TORUEvent* FPreviousEvent = nullptr;
  TORUEvent* FNextEvent = nullptr;
  TORUERV* FERV = nullptr;
  TORUEventList* FParentEventList = nullptr;
  TORUBaseEventList* FHoldingList = nullptr;
};

class TORURentStartEvent : public TORUEvent {
 public:
  explicit TORURentStartEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  Currency GetRentBeforeEvent() override;
  Currency PassingRent() override;
  bool IsEventActualRentStart() const override { return true; }
};

class TORURentReviewEvent : public TORUEvent {
 public:
  explicit TORURentReviewEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  Currency UserDefinedNewRent;
  bool UpwardsOnly = false;
  bool UserDefinedNextReview = false;
  Currency ContractedRent() override;
  Currency PassingRent() override;
  Currency GetERVAtEventStart() override;
  Currency GetERVForDate(TDateTime ADate) override;
};

class TORUFixedUpliftEvent : public TORUEvent {
 public:
  explicit TORUFixedUpliftEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  Currency UpLiftAmount() const { return FUpLiftAmount; }
  void SetUpLiftAmount(Currency AValue);  // also the NewRent
  void AttachToList(TORUSaveableObject* AParent) override;
  Currency PassingRent() override;
  Currency GetERVAtEventStart() override;
  Currency GetERVForDate(TDateTime ADate) override;

 private:
  Currency FUpLiftAmount;
};

class TORUBreakClauseEvent : public TORUEvent {
 public:
  explicit TORUBreakClauseEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  TBreakClauseType BreakClauseType = bctLandlord;
  bool ActivateBreakClause = false;
  bool SelectedBreakClause = false;
  std::string IncentiveToStay;
  std::string PenaltyOnBreaking;
  void AttachToList(TORUSaveableObject* AParent) override;
  Currency ContractedRent() override;
  Currency PassingRent() override;
  Currency GetERVAtEventStart() override;
  bool IsEventActivatedLeaseEnd() const override { return ActivateBreakClause; }
};

class TORUFellVacantEvent : public TORUEvent {
 public:
  explicit TORUFellVacantEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

class TORULeaseEndEvent : public TORUEvent {
 public:
  explicit TORULeaseEndEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  std::string RentFormula() const override { return "0"; }
  Currency ContractedRent() override { return Currency(); }
  Currency PassingRent() override { return Currency(); }
  Currency GetERVAtEventStart() override;
  bool IsEventActivatedLeaseEnd() const override { return true; }
  // Regression-suite hook: reads the rent formula, changes nothing.
  void Test();
};

class TORULeaseStartEvent : public TORUEvent {
 public:
  explicit TORULeaseStartEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  bool LettingVacantUnit = false;
  Currency ContractedRent() override;
  Currency PassingRent() override;
  bool IsEventActualRentStart() const override;
};

class TORUAssignmentEvent : public TORUEvent {
 public:
  explicit TORUAssignmentEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  std::string Notes;
};

class TORUUnitSaleEvent : public TORULeaseEndEvent {
 public:
  explicit TORUUnitSaleEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  Currency GetERVAtEventStart() override { return Currency(); }
};

class TORUPropertySaleEvent : public TORUUnitSaleEvent {
 public:
  explicit TORUPropertySaleEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

class TORUGroundRentEvent : public TORUEvent {
 public:
  explicit TORUGroundRentEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  double AllocatedGRForCurrentParentTenancy = 0;
  TORUEventList* GetParentEventList() const { return ParentEventList(); }
  Currency GetERVAtEventStart() override { return PassingRent(); }
  Currency GetERVForDate(TDateTime) override { return NewRent(); }
};

class TORUGroundRentReviewEvent : public TORUGroundRentEvent {
 public:
  explicit TORUGroundRentReviewEvent(TORUSaveableObject* AParent = nullptr);
  ~TORUGroundRentReviewEvent() override;
  ORU_DECLARE_CLASS_INFO();
  Currency PassingRent() override;
  virtual std::string GetFormula();
  virtual double GetFixedAmount();

 private:
  std::unique_ptr<TExpressionEvaluator> FReviewEvaluator;
};

class TORUGroundRentStartEvent : public TORUGroundRentReviewEvent {
 public:
  explicit TORUGroundRentStartEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

class TORUGroundRentFixedUpliftEvent : public TORUGroundRentReviewEvent {
 public:
  explicit TORUGroundRentFixedUpliftEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  Currency UpLiftAmount() const { return FUpLiftAmount; }
  void SetUpLiftAmount(Currency AValue);  // also the NewRent
  // The file's form: the stored NewRent is left as it was written.
  void SetUpLiftAmountFromFile(Currency AValue) { FUpLiftAmount = AValue; }
  const std::string& UpLiftFormula() const { return FUpLiftFormula; }
  void SetUpLiftFormula(const std::string& AValue);
  void SetUpLiftFormulaAsWritten(const std::string& AValue) { FUpLiftFormula = AValue; }
  // The file's form: an uplift without a formula is written with its rent as
  // the formula, as reading it back would give it.
  std::string UpLiftFormulaForFile() const;
  std::string GetFormula() override { return FUpLiftFormula; }
  double GetFixedAmount() override { return 0; }

 private:
  Currency FUpLiftAmount;
  std::string FUpLiftFormula;
};

class TORUGroundRentEndEvent : public TORUGroundRentEvent {
 public:
  explicit TORUGroundRentEndEvent(TORUSaveableObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
  bool IsEventActivatedLeaseEnd() const override { return true; }
};

// ---- event type names -------------------------------------------------------------------
struct TORUEventTypeName {
  const char* Name;
  const TORUClassInfo* Class;  // null when the entry has no class
};
// The 19 entries in table order.
const std::vector<TORUEventTypeName>& EventTypeNames();
// The name of the first entry whose class the event is; empty when none.
std::string GetEventTypeName(const TORUEvent* AEvent);
// The class of the first entry of exactly that name; null when none or it has no class.
const TORUClassInfo* GetEventClassForTypeName(const std::string& AName);
// A new event of the class (which must be an event class), created with the parent.
TORUEvent* CreateEventOfClass(const TORUClassInfo& AClass, TORUSaveableObject* AParent);

// The shortest decimal text of an amount, with a full stop.
std::string MoneyFormulaText(Currency AAmount);
