#pragma once
// TORUEventBuilder: rebuilds a lease's event chain from its terms before a
// valuation. It keeps the events the user fixed, copies the user's fixed
// uplifts and break options into the chain, then projects rent starts,
// reviews and lease ends of the current lease and, when leases are renewed,
// voids and new leases up to the date asked for, giving each event the
// status of a past, current or projected lease. Lives for one rebuild.

#include "platform/TDateTime.h"

class TORUEvent;
class TORUEventList;

enum TBuilderType : int { btTenancy, btGroundRent };
enum TBuilderLeaseStatus : int { lsHistoric, lsCurrent, lsProjected };

class TORUEventBuilder {
 public:
  TORUEventBuilder() = default;
  TORUEventBuilder(const TORUEventBuilder&) = delete;
  TORUEventBuilder& operator=(const TORUEventBuilder&) = delete;

  void Initialise(TORUEventList* iCurrentEventList, double iCurrentRent, TDateTime iStartDate,
                  TDateTime iEndDate, TDateTime iRentStart, TDateTime iNextReview, int iReviewPattern,
                  int iNewLeaseLengthInMonths, int iLettingVoidInMonths, bool iRenewLeases,
                  bool iOperateBreakClause, int iNewReviewPattern);
  void InitialiseForGroundRent(TORUEventList* iCurrentEventList, double iCurrentRent, TDateTime iStartDate,
                               TDateTime iEndDate, TDateTime iNextReview, int iReviewPattern);

  TDateTime GroundRentEndDate = 0;
  bool CurrentlyVacant = false;
  TDateTime HoldPeriodEndDate = 0;
  TDateTime UnitSaleDate = 0;
  TDateTime EffectiveDate = 0;
  TDateTime ValuationDate = 0;
  int RentFreeReletPeriod = 0;

  void BuildList(TDateTime iDateToBuildTo);
  // The next event of the projection, not yet in the list; null when none.
  TORUEvent* GetNextEventInSequence();

  TBuilderType BuilderType() const { return FBuilderType; }
  TBuilderLeaseStatus LeaseStatus() const { return FLeaseStatus; }
  TORUEvent* LastEvent() const { return FLastEvent; }
  bool StopBuilding() const { return FStopBuilding; }
  TDateTime NextReviewDate() const { return FNextReviewDate; }

 private:
  TORUEvent* MakeLeaseStart(TDateTime ADate);
  TORUEvent* MakeReview(TDateTime ADate);
  TORUEvent* MakeLeaseEnd(TDateTime ADate);
  TORUEvent* MakeRentStart(TDateTime ADate);
  // Adds to the list; the event is freed when the list refuses it.
  void Add(TORUEvent* AEvent);
  TORUEvent* CurrentLeaseStart() const;
  TDateTime CurrentLeaseEndDate() const;
  TORUEvent* NextEventInLease();
  TORUEvent* RenewalLeaseStart();
  bool CutAtActivatedBreakClause(TORUEvent* AEvent);
  void PutCurrentRentInPlace();

  TDateTime FStartDate = 0;
  TDateTime FEndDate = 0;
  TDateTime FRentStart = 0;
  int FReviewPatternInMonths = 0;
  int FNewLeaseLengthInMonths = 0;
  int FLettingVoidInMonths = 0;
  TORUEventList* FEventList = nullptr;
  TORUEvent* FLastEvent = nullptr;
  TBuilderType FBuilderType = btTenancy;
  TBuilderLeaseStatus FLeaseStatus = lsHistoric;
  bool FRenewLeases = false;
  bool FStopBuilding = false;
  bool FOperateBreakClause = false;
  double FCurrentRent = 0;
  TDateTime FNextReviewDate = 0;
  int FNewReviewPattern = 0;
  // The end of a renewed lease last worked out, by its start.
  mutable bool FRenewedKnown = false;
  mutable TDateTime FRenewedFrom = 0;
  mutable TDateTime FRenewedEnd = 0;
};
