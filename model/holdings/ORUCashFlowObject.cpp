/*
 * Keeps the state and control flow that the nodes of a valuation tree have in common. Settings and
 * flags written to a node are pushed down to its cash flow children, while requests for scenarios,
 * settings and error lists climb through CashFlowParent and end with a neutral answer at a node
 * without one. A valuation starts with BeginValuation, which opens a run and prepares the subtree
 * once, and finishes with EndValuation. Run state is held per thread and stamped with run numbers,
 * tree revisions and dates, so a later pass can tell whether earlier preparations still hold. Code
 * that changes an input of a preparation has to call PreparationInputsChanged, or stale results
 * would be reused.
 */
#include "model/holdings/ORUCashFlowObject.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>

#include "model/events/ORUIncomeChanges.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUKindTest.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

ORU_REGISTER_CLASS(TORUCashFlowObject);
const TORUClassInfo& TORUCashFlowObject::StaticClassInfo() {
  using C = TORUCashFlowObject;
  // Built on the first call and shared by later ones; the language makes concurrent first calls
  // wait for that single initialisation.
  static const TORUClassInfo info =
      TORUClassInfo::Make<C, TORUObject>("TORUCashFlowObject", [](TORUPropertyTable<C>& p) {
        p.String("DatabaseID", &C::DatabaseID, &C::SetDatabaseID);
        p.Enum("ValuationType", &C::ValuationType, &C::SetValuationType);
        p.Enum("TradOrDCFCalculationType", &C::TradOrDCFCalculationType, &C::SetTradOrDCFCalculationType);
        p.Double("LastDCFValue", &C::LastDCFValue);
        p.Double("LastEqYieldValue", &C::LastEqYieldValue);
        p.Double("LastInitYieldValue", &C::LastInitYieldValue);
        p.Double("LastRevYieldValue", &C::LastRevYieldValue);
        p.Double("LastDCFValueNoCapEx", &C::LastDCFValueNoCapEx);
        p.Double("LastEqYieldValueNoCapEx", &C::LastEqYieldValueNoCapEx);
        p.Double("LastInitYieldValueNoCapEx", &C::LastInitYieldValueNoCapEx);
        p.Double("LastRevYieldValueNoCapEx", &C::LastRevYieldValueNoCapEx);
        p.Double("LastTradValue", &C::LastTradValue);
        p.Double("LastTradEqYieldValue", &C::LastTradEqYieldValue);
        p.Double("LastTradInitYieldValue", &C::LastTradInitYieldValue);
        p.Double("LastTradRevYieldValue", &C::LastTradRevYieldValue);
        p.Double("LastTradValueNoCapEx", &C::LastTradValueNoCapEx);
        p.Double("LastTradEqYieldValueNoCapEx", &C::LastTradEqYieldValueNoCapEx);
        p.Double("LastTradInitYieldValueNoCapEx", &C::LastTradInitYieldValueNoCapEx);
        p.Double("LastTradRevYieldValueNoCapEx", &C::LastTradRevYieldValueNoCapEx);
        p.Boolean("IgnoreEarlySales", &C::IgnoreEarlySales, &C::SetIgnoreEarlySales);
        p.String("ImportedReference", &C::ImportedReference);
        p.String("ImportedReferenceOrigin", &C::ImportedReferenceOrigin);
        p.Boolean("IRRDoubleSignChangeWarning", &C::IRRDoubleSignChangeWarning);
        p.Double("UserEnteredDCFValue", &C::UserEnteredDCFValue);
        p.Double("UserEnteredDCFInitYield", &C::UserEnteredDCFInitYield);
        p.Enum("UserEnteredDCFCalculationType", &C::UserEnteredDCFCalculationType);
        p.Double("UserEnteredTradValue", &C::UserEnteredTradValue);
        p.Double("UserEnteredTradInitYield", &C::UserEnteredTradInitYield);
        p.Enum("UserEnteredTradCalculationType", &C::UserEnteredTradCalculationType);
        p.Boolean("ValuationIsZero", &C::ValuationIsZero, &C::SetValuationIsZero);
      });
  return info;
}

namespace {
// The innermost TSharedDefaults scope alive on this thread, or null outside such scopes.
thread_local TORUCashFlowObject::TSharedDefaults* tlSharedDefaults = nullptr;
}  // namespace

// Scopes nest: the new one remembers the one it covers and becomes current.
TORUCashFlowObject::TSharedDefaults::TSharedDefaults()
    : FDefaults(TORUDefaultSettings::CreateDefaultSettingsObject()), FOuter(tlSharedDefaults) {
  tlSharedDefaults = this;
}

// Puts the covered scope back, so scopes must end in the reverse order of their creation;
// otherwise the pointer could be left on a destroyed scope.
TORUCashFlowObject::TSharedDefaults::~TSharedDefaults() { tlSharedDefaults = FOuter; }

TORUCashFlowObject::TORUCashFlowObject(TORUObject* AParent) : TORUObject(AParent) {
  // Calls made from a constructor resolve to this class's own versions, so an override of
  // DefaultSettings in a derived class is not reached here.
  TORUDefaultSettings* defaults = DefaultsWhileMade();
  FValuationType = defaults ? defaults->CalcType() : vtIRR;
}

// The shared settings serve only an object with no cash flow parent; one placed in a tree takes
// its parent's. Without a scope, each parentless object would create and keep a settings object of
// its own through DefaultSettings.
TORUDefaultSettings* TORUCashFlowObject::DefaultsWhileMade() {
  return tlSharedDefaults && !CashFlowParent() ? tlSharedDefaults->FDefaults.get() : DefaultSettings();
}

// The derived parts are already destroyed when this body runs, so virtual calls the parent makes
// on the object resolve to this class.
TORUCashFlowObject::~TORUCashFlowObject() {
  // Scenarios, records and the cash flow may name this object or its subtree.
  if (TORUObject* parent = Parent()) parent->ObjectLeavingTree(this);
}

// Through the class table: every climb to the file's services passes here,
// and a dynamic cast compares type names level by level. A class table's
// answer never changes: the last few are kept per thread by its address.
TORUCashFlowObject* TORUCashFlowObject::CashFlowParent() const {
  TORUObject* parent = Parent();
  if (!parent) return nullptr;
  const TORUClassInfo* info = &parent->ClassInfo();
  struct TKept {
    const TORUClassInfo* Info = nullptr;
    bool Is = false;
  };
  thread_local std::array<TKept, 8> kept{};
  // The low four bits are dropped because alignment tends to make them equal. Address 0x1230 gives
  // 0x123 = 291, and 291 % 8 is slot 3; 0x12B0 gives 299 and also slot 3. Such a clash only costs
  // a new lookup, since the slot is checked against the full address.
  TKept& slot = kept[(reinterpret_cast<std::uintptr_t>(info) >> 4) % kept.size()];
  if (slot.Info != info) slot = {info, info->InheritsFrom(StaticClassInfo())};
  // The static cast rests on the InheritsFrom answer held in the slot.
  return slot.Is ? static_cast<TORUCashFlowObject*>(parent) : nullptr;
}

// ---- published writers ------------------------------------------------------------------
void TORUCashFlowObject::SetValuationType(TValType AValue) {
  // An object outside every tree that was never prepared (a copy being
  // made) is read by no preparation and no set-up.
  const bool read = Parent() || FHaveDonePrepareForValuation || FPreparationStartedInRun != 0;
  // The comparison has to come before the assignment. The walk over the children runs even when
  // this object's value is unchanged, because a child may hold a different one.
  if (FValuationType != AValue && read) PreparationInputsChanged();
  FValuationType = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetValuationType(AValue); });
}

void TORUCashFlowObject::SetTradOrDCFCalculationType(TTradOrDCFCalculationType AValue) {
  FTradOrDCFCalculationType = AValue;
}

void TORUCashFlowObject::SetIgnoreEarlySales(bool AValue) {
  // A change makes the preparations already recorded in the run unusable; writing the same value
  // again leaves them standing.
  if (FIgnoreEarlySales != AValue) PreparationInputsChanged();
  FIgnoreEarlySales = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetIgnoreEarlySales(AValue); });
}

void TORUCashFlowObject::SetValuationIsZero(bool AValue) {
  FValuationIsZero = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetValuationIsZero(AValue); });
}

// ---- public state -----------------------------------------------------------------------
bool TORUCashFlowObject::IncludeInValuation() const {
  // Both conditions are needed: the object's own flag and a self-validation result that contains
  // odeOK.
  return FIncludeInValuation && FValidateSelfResult.Contains(odeOK);
}

void TORUCashFlowObject::ClearLastValuedObject() {
  FLastValuedObject = false;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->ClearLastValuedObject(); });
}

// Searches depth first, the object itself before its children and the children in order, so the
// first marked object on that path wins. Null means that no object in the subtree is marked.
TORUCashFlowObject* TORUCashFlowObject::FindLastValuedObject() {
  if (FLastValuedObject) return this;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    if (auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i))) {
      if (TORUCashFlowObject* found = child->FindLastValuedObject()) return found;
    }
  }
  return nullptr;
}

// Climbs from this object, so the nearest marked one is returned, possibly this one.
TORUCashFlowObject* TORUCashFlowObject::GetObjectBeingValued() {
  for (TORUCashFlowObject* o = this; o; o = o->CashFlowParent()) {
    if (o->FObjectBeingValued) return o;
  }
  return nullptr;
}

void TORUCashFlowObject::SetLastDCFScenario(TORUScenario* AValue) {
  FLastDCFScenario = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetLastDCFScenario(AValue); });
}

void TORUCashFlowObject::SetLastTradScenario(TORUScenario* AValue) {
  FLastTradScenario = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetLastTradScenario(AValue); });
}

void TORUCashFlowObject::SetLastIRRScenario(TORUIRRScenario* AValue) {
  FLastIRRScenario = AValue;
  ForEachCashFlowChild([AValue](TORUCashFlowObject* c) { c->SetLastIRRScenario(AValue); });
}

// Zero stands for "not filled yet": BeginValuation and ForgetLastValues write it to force a refill
// here. A value that really is zero is therefore filled again on each call.
double TORUCashFlowObject::LastValueWithPurchaseCosts() {
  if (FLastValueWithPurchaseCosts == 0) FillLastValues(this);
  return FLastValueWithPurchaseCosts;
}

double TORUCashFlowObject::LastValueWithoutPurchaseCosts() {
  if (FLastValueWithoutPurchaseCosts == 0) FillLastValues(this);
  return FLastValueWithoutPurchaseCosts;
}

// Contracted rent is the fallback when no global settings can be reached, as well as the answer
// for iymContractedRent.
double TORUCashFlowObject::GetInitYieldRent() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  if (global && global->InitYieldMethod() != iymContractedRent) return GetInitYieldForInitialRent();
  return GetInitYieldForContracted();
}

// Without global settings this behaves as for eyOnLastRentReceived; other methods use the last
// passing rent.
double TORUCashFlowObject::GetExitYieldRent() {
  TORUGlobalValuationSettings* global = GlobalValuationSettings();
  if (!global || global->ExitYieldMethod() == eyOnLastRentReceived) return GetLastRentReceived();
  return GetLastPassingRent();
}

// ---- upward chains ----------------------------------------------------------------------
TORUScenarioManager* TORUCashFlowObject::ScenarioManager() {
  // Goes up one parent per call. An object with no cash flow parent answers null here, so callers
  // have to be ready for it; ScenarioManagerOrRaise turns that null into an exception.
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->ScenarioManager() : nullptr;
}

void TORUCashFlowObject::ClearLastDCFScenarios() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearLastDCFScenarios();
}

void TORUCashFlowObject::ClearLastTradScenarios() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearLastTradScenarios();
}

void TORUCashFlowObject::ClearLastIRRScenarios() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearLastIRRScenarios();
}

void TORUCashFlowObject::ResetBeforeValuation() { ClearUnitsNotValuedList(); }

void TORUCashFlowObject::ClearUnitsNotValuedList() {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->ClearUnitsNotValuedList();
}

bool TORUCashFlowObject::SetUpUnitsNotIncludedInValuationList() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->SetUpUnitsNotIncludedInValuationList() : false;
}

// AObject is passed up unchanged, so the receiver learns which object raised the error and not
// just which child forwarded it.
void TORUCashFlowObject::ReportValuationError(const std::string& AActualMessage,
                                              const std::string& AUserMessage, TORUCashFlowObject* AObject) {
  if (TORUCashFlowObject* parent = CashFlowParent())
    parent->ReportValuationError(AActualMessage, AUserMessage, AObject);
}

void TORUCashFlowObject::AddToUnitsNotValuedList(const std::string& AText) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->AddToUnitsNotValuedList(AText);
}

TORUValuationSettingsManager* TORUCashFlowObject::ValuationSettingsManager() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->ValuationSettingsManager() : nullptr;
}

TORUGlobalValuationSettings* TORUCashFlowObject::GlobalValuationSettings() {
  TORUCashFlowObject* parent = CashFlowParent();
  return parent ? parent->GlobalValuationSettings() : nullptr;
}

// A root makes its settings on the first request and keeps them, so repeated calls return the same
// object. The pointer is owned here and must not be deleted by the caller. Once the object has a
// cash flow parent, the parent's settings are used instead.
TORUDefaultSettings* TORUCashFlowObject::DefaultSettings() {
  if (TORUCashFlowObject* parent = CashFlowParent()) return parent->DefaultSettings();
  if (!FTempDefaultSettings) FTempDefaultSettings = TORUDefaultSettings::CreateDefaultSettingsObject();
  return FTempDefaultSettings.get();
}

void TORUCashFlowObject::GetListOfParentsRevenueAdjustments(std::vector<TORUObject*>& AList) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->GetListOfParentsRevenueAdjustments(AList);
}

void TORUCashFlowObject::AddToListOfGuessedChanges(const std::string& AText) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->AddToListOfGuessedChanges(AText);
}

void TORUCashFlowObject::AddToListOfGRGuessedChanges(const std::string& AText) {
  if (TORUCashFlowObject* parent = CashFlowParent()) parent->AddToListOfGRGuessedChanges(AText);
}

// ---- the object and its subtree -----------------------------------------------------------
namespace {
// The tree revision at which a BeginValuation above prepared the whole
// subtree: the objects below do not prepare it again while the tree is
// unchanged (each preparation of the subtree gives the same result).
thread_local std::optional<unsigned long long> tSubtreePreparedAt;

// The present run: its number (bumped whenever an input of every preparation
// changes), whether it is open (its BeginValuation has finished and no
// EndValuation has come), the tree as it stood when it opened, the count of
// preparations, and whether a reuse scope is alive.
// Run numbers are unique across threads: an object prepared in a run on one
// thread never looks prepared in a run of the same number on another.
std::atomic<unsigned long long> gLastRunNumber{0};
// The first number handed out is 1, which leaves 0 free to mean that no preparation was started.
unsigned long long NextRunNumber() { return ++gLastRunNumber; }

// What the opening preparation of a run was made from, when a set-up may
// keep all of it below the object that opened the run: it stands while the
// run, the preparation serial, the revenue adjustments added, the dates and
// today are as they were.
struct TKeptWhole {
  const TORUCashFlowObject* Object = nullptr;  // compared only, never followed
  unsigned long long Run = 0;
  unsigned long long Serial = 0;
  unsigned long long RevAdjs = 0;
  TDateTime ValuationDate = 0;
  TDateTime EndDate = 0;
  TDateTime Today = 0;
  bool operator==(const TKeptWhole&) const = default;
};

struct TRun {
  // Drawn when a thread first uses its run state, so two threads do not begin with the same
  // number.
  unsigned long long Number = NextRunNumber();
  bool Open = false;
  unsigned long long TreeRevision = 0;
  unsigned long long Serial = 0;
  bool Reuse = false;
  // Preparations of the run started and not recorded as succeeded, and
  // whether one was made that a set-up does not keep as it stands.
  unsigned long long Unfinished = 0;
  bool NotKeptWhole = false;
  const TORUCashFlowObject* Opener = nullptr;  // compared only, never followed
  TKeptWhole Kept;
};
thread_local TRun tRun;

// Drops the time of day, so 45000.25 and 45000.75 are both day 45000. Passing midnight changes the
// value, and what was prepared the day before no longer matches.
TDateTime Today() { return std::trunc(Now()); }

// The opening preparation of the run as the object would find it kept now.
TKeptWhole KeptWholeNow(TORUCashFlowObject& AObject) {
  // When no global settings are reachable both dates are taken as 0, which still compares equal
  // between two such calls.
  TORUGlobalValuationSettings* global = AObject.GlobalValuationSettings();
  return {&AObject,
          tRun.Number,
          tRun.Serial,
          TORUIncomeChanges::RevAdjsAdded(),
          global ? global->ValuationDate() : 0,
          global ? global->EndDate() : 0,
          Today()};
}

std::atomic<unsigned long long> gLastSetUpNumber{0};
// Number of the set-up open on this thread, or 0 when there is none.
thread_local unsigned long long tSetUp = 0;
}  // namespace

// An inner scope closing gives the outer one a fresh number instead of its old one, so anything
// tagged before or during the inner scope stops matching. If the outer scope holds 5 and the inner
// 6, the outer continues as 7; closing the outermost returns to 0.
TORUSetUpScope::TORUSetUpScope() : FSaved(tSetUp) { tSetUp = ++gLastSetUpNumber; }
TORUSetUpScope::~TORUSetUpScope() { tSetUp = FSaved != 0 ? ++gLastSetUpNumber : 0; }

unsigned long long TORUCashFlowObject::OpenSetUp() { return tSetUp; }

// The previous flag is restored at the end, so closing an inner scope does not switch reuse off
// for the outer one.
TORUReusePreparation::TORUReusePreparation() : FSaved(tRun.Reuse) { tRun.Reuse = true; }
TORUReusePreparation::~TORUReusePreparation() { tRun.Reuse = FSaved; }

// Each condition covers a different way to go stale: inputs changed (run number), the tree altered
// (revision), the object moved (parent), other dates asked for, or a new day. Outside a reuse
// scope or an open run the answer is false.
bool TORUCashFlowObject::PreparationReusable(TDateTime AValuationDate, TDateTime AEndDate) const {
  const TPreparation& p = FPreparation;
  return tRun.Reuse && tRun.Open && p.Run == tRun.Number && tRun.TreeRevision == ChildrenRevision() &&
         p.Parent == Parent() && p.ValuationDate == AValuationDate && p.EndDate == AEndDate &&
         p.Today == Today();
}

// Wipes the old record first, so a preparation that fails or throws leaves no earlier success
// behind to be reused. It counts as unfinished until PreparationSucceeded is called.
void TORUCashFlowObject::StartPreparation() {
  FPreparation = TPreparation();
  FPreparation.Serial = ++tRun.Serial;
  FPreparationStartedInRun = tRun.Number;
  ++tRun.Unfinished;
}

void TORUCashFlowObject::PreparationSucceeded(TDateTime AValuationDate, TDateTime AEndDate) {
  // The run number moved on while the object was being prepared, so the result may rest on old
  // inputs and is not recorded.
  if (FPreparationStartedInRun != tRun.Number) return;
  // Only the first success after a start lowers the count; a repeated call finds Run already set
  // and leaves it alone.
  if (FPreparation.Run != tRun.Number && tRun.Unfinished > 0) --tRun.Unfinished;
  FPreparation.Run = tRun.Number;
  FPreparation.Parent = Parent();
  FPreparation.ValuationDate = AValuationDate;
  FPreparation.EndDate = AEndDate;
  FPreparation.Today = Today();
}

// Gives a caller something to compare later to see whether the same run is still open. It is empty
// when no run is open or the tree has changed since the run opened.
std::optional<TORUCashFlowObject::TRunToken> TORUCashFlowObject::OpenRunToken() {
  if (!tRun.Open || tRun.TreeRevision != ChildrenRevision()) return std::nullopt;
  return TRunToken{tRun.Number, tRun.TreeRevision, Today()};
}

// A new number invalidates the records of every object on this thread at once, without visiting
// them. The run stays open.
void TORUCashFlowObject::PreparationInputsChanged() { tRun.Number = NextRunNumber(); }

void TORUCashFlowObject::PreparationNotKeptWhole() { tRun.NotKeptWhole = true; }

bool TORUCashFlowObject::OpenedTheRun() const { return tRun.Opener == this; }

void TORUCashFlowObject::RunEnded() {
  tRun.Open = false;
  tRun.Number = NextRunNumber();
}

bool TORUCashFlowObject::SubtreeIsPrepared() { return tSubtreePreparedAt == ChildrenRevision(); }

// Moves the mark to the present revision after the tree has changed, so a BeginValuation on an
// object below still counts as nested and does not prepare again.
void TORUCashFlowObject::SubtreePreparedWithAdditions() { tSubtreePreparedAt = ChildrenRevision(); }

void TORUCashFlowObject::BeginValuation() {
  // With no mark set, the top object opens the run and then marks, say, revision 40. Its children
  // find 40 equal to the tree's revision, so they only clear their last values and pass the call
  // on.
  const bool opensRun = tSubtreePreparedAt != ChildrenRevision();
  std::optional<TKeptWhole> before;
  if (opensRun) {
    // Comes before the snapshot and the preparations, so that both carry the new run's number and
    // records of the previous run no longer match.
    RunEnded();
    tRun.Unfinished = 0;
    tRun.NotKeptWhole = false;
    tRun.Opener = this;
    before = KeptWholeNow(*this);
    PrepareForValuation();
  }
  FLastValueWithPurchaseCosts = 0;
  FLastValueWithoutPurchaseCosts = 0;
  {
    // Restores the mark on exceptions too. It holds only during the walk below, so a later
    // BeginValuation on the same object opens a new run.
    struct TRestore {
      std::optional<unsigned long long> Saved = tSubtreePreparedAt;
      ~TRestore() { tSubtreePreparedAt = Saved; }
    } restore;
    // Read after PrepareForValuation, because preparing may itself change the tree.
    tSubtreePreparedAt = ChildrenRevision();
    ForEachCashFlowChild([](TORUCashFlowObject* c) { c->BeginValuation(); });
  }
  if (opensRun) {
    // Set only after the whole walk, so an exception on the way leaves the run closed and its
    // preparations out of reach for reuse.
    tRun.Open = true;
    tRun.TreeRevision = ChildrenRevision();
    // Kept whole when every preparation succeeded and the walk changed none of its inputs.
    TKeptWhole kept = KeptWholeNow(*this);
    // The serial rises with each preparation, so it is expected to differ, for example 12 before
    // and 57 after. Copying it limits the comparison to the run number, the adjustments and the
    // dates.
    before->Serial = kept.Serial;
    tRun.Kept = tRun.Unfinished == 0 && !tRun.NotKeptWhole && kept == *before ? kept : TKeptWhole();
  }
}

// Uses its own stack in place of recursion, so tree depth does not use up the call stack. The
// order of visits does not matter. The run is left as it is.
void TORUCashFlowObject::ForgetLastValues() {
  std::vector<TORUCashFlowObject*> stack{this};
  while (!stack.empty()) {
    TORUCashFlowObject* object = stack.back();
    stack.pop_back();
    object->FLastValueWithPurchaseCosts = 0;
    object->FLastValueWithoutPurchaseCosts = 0;
    object->ForEachCashFlowChild([&stack](TORUCashFlowObject* c) { stack.push_back(c); });
  }
}

namespace {
// At most one standing run exists per thread.
thread_local TORUStandingRun* tStandingRun = nullptr;
}  // namespace

TORUStandingRun::TORUStandingRun(TORUCashFlowObject& AObject, TKeep AKeep) : FObject(AObject), FKeep(AKeep) {
  // Thrown before the pointer is set. The destructor does not run for an object whose constructor
  // threw, so the standing run already open stays registered.
  if (tStandingRun) throw Exception("A standing run is already open");
  tStandingRun = this;
}

TORUStandingRun::~TORUStandingRun() {
  // Cleared first, so code called by EndValuation no longer finds this standing run through For.
  tStandingRun = nullptr;
  // A destructor is noexcept by default, so an exception leaving it would end the program.
  try {
    EndRun();
  } catch (...) {
  }
}

TORUStandingRun* TORUStandingRun::For(const TORUCashFlowObject* AObject) {
  return tStandingRun && &tStandingRun->FObject == AObject ? tStandingRun : nullptr;
}

bool TORUStandingRun::RunStands() const {
  // FRun is tested by itself because two empty optionals compare equal; without the test, having
  // no token would match having no open run.
  return FCashflow && FRun && TORUCashFlowObject::OpenRunToken() == FRun;
}

// Records the run as it stands now. A null cash flow clears both fields, which is how EndRun
// forgets them.
void TORUStandingRun::RunLeftOpen(TORUCashflow* ACashflow) {
  FCashflow = ACashflow;
  FRun = ACashflow ? TORUCashFlowObject::OpenRunToken() : std::nullopt;
}

void TORUStandingRun::EndRun() {
  if (!FCashflow) return;
  // Forgets the run before ending it, so a nested or repeated EndRun returns at once, even if
  // EndValuation throws.
  RunLeftOpen(nullptr);
  FObject.EndValuation();
}

// Each object in the walk draws another run number. That is harmless, since numbers are only
// compared for equality.
void TORUCashFlowObject::EndValuation() {
  RunEnded();
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->EndValuation(); });
}

double TORUCashFlowObject::GetLastRentReceived() { return 0; }
double TORUCashFlowObject::GetLastPassingRent() { return 0; }

// Adds up the children, so two of them giving 100 and 250 make 350; an object without cash flow
// children gives 0.
double TORUCashFlowObject::GetRevYieldRent() {
  double sum = 0;
  ForEachCashFlowChild([&sum](TORUCashFlowObject* c) { sum += c->GetRevYieldRent(); });
  return sum;
}

double TORUCashFlowObject::GetInitYieldForContracted() { return 0; }
double TORUCashFlowObject::GetInitYieldForInitialRent() { return 0; }

// Stops at the first child that fails, leaving the children after it unprepared, and returns
// false. When the opening preparation is kept whole, the loop is skipped and the result is true.
bool TORUCashFlowObject::PrepareForValuation() {
  bool ok = true;
  // A set-up of the run finds every object below prepared as it would prepare it.
  const bool keptWhole = tRun.Reuse && tRun.Open && tRun.TreeRevision == ChildrenRevision() &&
                         tRun.Kept.Object == this && tRun.Kept == KeptWholeNow(*this);
  // A large holding's units were last read a run ago and are out of the
  // cache: the next ones are asked for ahead of their preparations.
  const bool holding = !keptWhole && ORUKindIs<TORUHoldingObject>(this);
  for (int i = 0; i < NumberOfChildren() && ok && !keptWhole; ++i) {
    if (holding) PrefetchChildUnitsAhead(i);
    if (auto* child = ORUKindCast<TORUCashFlowObject>(Child(i))) ok = child->PrepareForValuation();
  }
  // Set on each path through here, also after a failed child; from then on SetValuationType treats
  // a change as affecting preparations.
  FHaveDonePrepareForValuation = true;
  return ok;
}

// The callback answers null past the last child and for other kinds, and the kind test is what
// justifies the static cast. At child 10, a request for 4 ahead looks at child 14, which is null
// if there are only 12 children.
void TORUCashFlowObject::PrefetchChildUnitsAhead(int iAt) const {
  TORUTenancy::PrefetchUnitsAhead(false, [&](int AAhead) -> const TORUTenancy* {
    const int at = iAt + AAhead;
    if (at >= NumberOfChildren() || !ORUIsTenancyKind(Child(at))) return nullptr;
    return static_cast<const TORUTenancy*>(Child(at));
  });
}

double TORUCashFlowObject::GetERVAtDate(TDateTime) { return 0; }
double TORUCashFlowObject::GetRentAtDate(TDateTime) { return 0; }

double TORUCashFlowObject::GetNetRentAtDate(TDateTime ADate, bool AIncludeRevAdj, bool AIncludeGroundRent) {
  // The flag is raised by CacheIncomeChanges, not here, so without a cache each call builds the
  // changes again before reading them.
  if (!FHaveBuiltIncomeChanges) GetIncomeChanges();
  TORUIncomeChanges* changes = IncomeChanges();
  if (!changes) return 0;
  // The time of day is cut off, so the look-up works on whole days.
  return changes->GetIncomeForDate(std::trunc(ADate), AIncludeRevAdj, AIncludeGroundRent);
}

// Stops at the first child that fails. Children that are not cash flow objects are skipped, and an
// object without children is valid.
bool TORUCashFlowObject::ValidateTradSettings() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (child && !child->ValidateTradSettings()) return false;
  }
  return true;
}

bool TORUCashFlowObject::ValidateDCFSettings() {
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (child && !child->ValidateDCFSettings()) return false;
  }
  return true;
}

bool TORUCashFlowObject::ValidateListOfChildren() { return true; }

void TORUCashFlowObject::SetUpListOfIncomeChanges(TORUScenario* AScenario) {
  ForEachCashFlowChild([AScenario](TORUCashFlowObject* c) { c->SetUpListOfIncomeChanges(AScenario); });
}

void TORUCashFlowObject::CheckEvents() {
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->CheckEvents(); });
}

double TORUCashFlowObject::GetDCFEquivalentYieldStartingGuess() { return 0; }
double TORUCashFlowObject::GetTradEquivalentYieldStartingGuess() { return 0; }
void TORUCashFlowObject::GetIncomeChanges() {}
bool TORUCashFlowObject::HasCapitalExpenditure() { return false; }

// Silences this object and everything below it; nothing here switches the warnings back on.
void TORUCashFlowObject::SetForSensitivityNoWarnings() {
  SetNoValuationWarnings(true);
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->SetForSensitivityNoWarnings(); });
}

void TORUCashFlowObject::PrepareForDCFSensitivity() {}
void TORUCashFlowObject::ResetAfterDCFSensitivity() {}
void TORUCashFlowObject::ChangeToDCFSensitivityValue(TDCFSensitivityField, double) {}
double TORUCashFlowObject::GetValueOfDCFSensitivityField(TDCFSensitivityField, double) { return 0; }
void TORUCashFlowObject::PrepareForTradSensitivity() {}
void TORUCashFlowObject::ResetAfterTradSensitivity() {}
void TORUCashFlowObject::ChangeToTradSensitivityValue(TTradSensitivityField, double) {}

// Reduces the children to one type. Children answering tstNone have no say, so none, X, X gives X,
// while X followed by a different type returns tstAllRates at once. With no answers at all the
// result is tstNone.
TTradSensitivityType TORUCashFlowObject::GetTradSensitivityType() {
  TTradSensitivityType shared = tstNone;
  for (int i = 0; i < NumberOfChildren(); ++i) {
    auto* child = dynamic_cast<TORUCashFlowObject*>(Child(i));
    if (!child) continue;
    const TTradSensitivityType t = child->GetTradSensitivityType();
    if (t == tstNone) continue;
    if (shared == tstNone) {
      shared = t;
    } else if (shared != t) {
      return tstAllRates;
    }
  }
  return shared;
}

double TORUCashFlowObject::GetValueOfTradSensitivityField(TTradSensitivityField, double) { return 0; }

// Builds first and marks afterwards, so the flag is not raised if building throws. The mark goes
// to the whole subtree, after which GetNetRentAtDate reads the changes without rebuilding them.
void TORUCashFlowObject::BuildIncomeChangesAndCache() {
  GetIncomeChanges();
  CacheIncomeChanges();
}

void TORUCashFlowObject::CacheIncomeChanges() {
  FHaveBuiltIncomeChanges = true;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->CacheIncomeChanges(); });
}

// Has to run once the incomes behind the cached changes are altered, or GetNetRentAtDate would go
// on answering from the old ones.
void TORUCashFlowObject::ClearIncomeChangesCache() {
  FHaveBuiltIncomeChanges = false;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->ClearIncomeChangesCache(); });
}

// The three clears climb to the parents, so their effect is not limited to this object.
void TORUCashFlowObject::ResetScenario() {
  TORUObject::ResetScenario();
  ClearLastDCFScenarios();
  ClearLastTradScenarios();
  ClearLastIRRScenarios();
}

// ---- scenarios the object refers to -------------------------------------------------------
TORUScenarioManager& TORUCashFlowObject::ScenarioManagerOrRaise() {
  TORUScenarioManager* manager = ScenarioManager();
  if (!manager) throw Exception("The object is not part of a valuation file");
  return *manager;
}

// Drops the pointers through the subtree without deleting the scenarios. The personal scenarios
// are dropped too, which the SetLast methods do not touch.
void TORUCashFlowObject::ForgetScenarios() {
  FLastDCFScenario = nullptr;
  FLastTradScenario = nullptr;
  FLastIRRScenario = nullptr;
  FPersonalDCFScenario = nullptr;
  FPersonalTradScenario = nullptr;
  ForEachCashFlowChild([](TORUCashFlowObject* c) { c->ForgetScenarios(); });
}

// Climbs like the other chains, but raises at an object without a cash flow parent instead of
// answering null.
TORUReportingScenario* TORUCashFlowObject::GetReportingScenarioFromCashflow(TORUCashflow* ACashflow) {
  TORUCashFlowObject* parent = CashFlowParent();
  if (!parent) throw Exception("The object is not part of a valuation file");
  return parent->GetReportingScenarioFromCashflow(ACashflow);
}
