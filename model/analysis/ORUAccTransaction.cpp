/*
 * Holds rent transactions and their analyses as a tree: a manager owns one budget-rent transaction
 * beside its ordinary child transactions, and the children of a transaction are its analyses.
 * Address, town and similar details flow downwards, from manager to transactions to analyses, when
 * they change or when a child is added. A request to make an analysis the master flows upwards
 * through callbacks to the manager, which then sets or clears the flag across the whole tree. The
 * manager therefore has to wire the callbacks of each transaction it takes in.
 */
#include "model/analysis/ORUAccTransaction.h"

#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectLoader.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

// The result says whether the field really changed, so that setters mark or notify only then.
// Equality is exact for doubles too: 100.0 over 100.0 is no change, while a NaN never equals
// itself and counts as a change each time.
template <class V>
bool Store(V& AField, const V& AValue) {
  if (AField == AValue) return false;
  AField = AValue;
  return true;
}

const char* const kDescriptionPrompt = "Enter the description for the new analysis";

}  // namespace

// ---- TORUAccTransaction -------------------------------------------------------------

ORU_REGISTER_CLASS(TORUAccTransaction);
const TORUClassInfo& TORUAccTransaction::StaticClassInfo() {
  using T = TORUAccTransaction;
  // Built once, on the first call. IsBudgetRent, LandlordName and TenantName are bound to the bare
  // field; the other properties name a getter and a setter.
  static const TORUClassInfo info =
      TORUClassInfo::Make<T, TORUObject>("TORUAccTransaction", [](TORUPropertyTable<T>& p) {
        p.Boolean("IsBudgetRent", &T::FIsBudgetRent);
        p.String("EventType", &T::EventType, &T::SetEventType);
        p.Date("EventDate", &T::EventDate, &T::SetEventDate);
        p.Double("NewRent", &T::NewRent, &T::SetNewRent);
        p.Double("OldRent", &T::OldRent, &T::SetOldRent);
        p.Double("Rent", &T::Rent, &T::SetRent);
        p.String("Comments", &T::Comments, &T::SetComments);
        p.String("LandlordName", &T::FLandlordName);
        p.String("LandlordCode", &T::LandlordCode, &T::SetLandlordCode);
        p.String("LandlordAgentName", &T::LandlordAgentName, &T::SetLandlordAgentName);
        p.String("LandlordAgentCode", &T::LandlordAgentCode, &T::SetLandlordAgentCode);
        p.String("TenantAgentName", &T::TenantAgentName, &T::SetTenantAgentName);
        p.String("TenantAgentCode", &T::TenantAgentCode, &T::SetTenantAgentCode);
        p.String("TenantName", &T::FTenantName);
        p.String("TenantCode", &T::TenantCode, &T::SetTenantCode);
        p.String("ThirdPartyName", &T::ThirdPartyName, &T::SetThirdPartyName);
        p.String("ThirdPartyCode", &T::ThirdPartyCode, &T::SetThirdPartyCode);
        p.String("TenancyCode", &T::TenancyCode, &T::SetTenancyCode);
        p.Double("ZoneA", &T::ZoneA, &T::SetZoneA);
        p.Double("Premium", &T::Premium, &T::SetPremium);
        p.Boolean("ReversePremium", &T::ReversePremium, &T::SetReversePremium);
        p.String("RentFree", &T::RentFree, &T::SetRentFree);
        p.String("Incentives", &T::Incentives, &T::SetIncentives);
        p.Boolean("IncentivesFlag", &T::IncentivesFlag, &T::SetIncentivesFlag);
        p.String("Source", &T::Source, &T::SetSource);
        p.String("AccUser", &T::AccUser, &T::SetAccUser);
        p.String("Planning", &T::Planning, &T::SetPlanning);
        p.Boolean("LandlordInHouse", &T::LandlordInHouse, &T::SetLandlordInHouse);
        p.Boolean("TenantInHouse", &T::TenantInHouse, &T::SetTenantInHouse);
        p.String("Address", &T::Address, &T::SetAddress);
        p.String("Town", &T::Town, &T::SetTown);
      });
  return info;
}

// The fields are written directly, so no callback runs during construction. The event date starts
// with the time of day as well as the date, since it comes from Now().
TORUAccTransaction::TORUAccTransaction(TORUObject* AParent) : TORUObject(AParent) {
  FEventDate = Now();
  FEventType = "Not Set";
}

// Generates the setters whose value stays in this object and is not passed on to the analyses. For
// example, (double, Rent) gives SetRent, which writes FRent and marks the transaction modified
// only when the value differs.
#define ORU_MODIFYING_SETTER(Type, Name)            \
  void TORUAccTransaction::Set##Name(Type AValue) { \
    if (Store(F##Name, AValue)) MarkModified();     \
  }
ORU_MODIFYING_SETTER(const std::string&, AccUser)
ORU_MODIFYING_SETTER(const std::string&, Comments)
ORU_MODIFYING_SETTER(const std::string&, Incentives)
ORU_MODIFYING_SETTER(bool, IncentivesFlag)
ORU_MODIFYING_SETTER(const std::string&, LandlordAgentCode)
ORU_MODIFYING_SETTER(const std::string&, LandlordAgentName)
ORU_MODIFYING_SETTER(const std::string&, LandlordCode)
ORU_MODIFYING_SETTER(bool, LandlordInHouse)
ORU_MODIFYING_SETTER(double, NewRent)
ORU_MODIFYING_SETTER(double, OldRent)
ORU_MODIFYING_SETTER(const std::string&, Planning)
ORU_MODIFYING_SETTER(double, Premium)
ORU_MODIFYING_SETTER(double, Rent)
ORU_MODIFYING_SETTER(const std::string&, RentFree)
ORU_MODIFYING_SETTER(bool, ReversePremium)
ORU_MODIFYING_SETTER(const std::string&, Source)
ORU_MODIFYING_SETTER(const std::string&, TenancyCode)
ORU_MODIFYING_SETTER(const std::string&, TenantAgentCode)
ORU_MODIFYING_SETTER(const std::string&, TenantAgentName)
ORU_MODIFYING_SETTER(const std::string&, TenantCode)
ORU_MODIFYING_SETTER(bool, TenantInHouse)
ORU_MODIFYING_SETTER(const std::string&, ThirdPartyCode)
ORU_MODIFYING_SETTER(const std::string&, ThirdPartyName)
ORU_MODIFYING_SETTER(double, ZoneA)
#undef ORU_MODIFYING_SETTER

void TORUAccTransaction::SetAddress(const std::string& AValue) {
  // An unchanged address stops here, so an analysis that was given an address of its own keeps it.
  // A changed one overwrites the address of each analysis.
  if (!Store(FAddress, AValue)) return;
  MarkModified();
  ForEachAnalysis([&AValue](TORUAccommodationList& a) { a.SetAddress(AValue); });
}

void TORUAccTransaction::SetTown(const std::string& AValue) {
  if (!Store(FTown, AValue)) return;
  MarkModified();
  ForEachAnalysis([&AValue](TORUAccommodationList& a) { a.SetTown(AValue); });
}

void TORUAccTransaction::SetEventDate(TDateTime AValue) {
  if (!Store(FEventDate, AValue)) return;
  // The analyses take the new date before the callback runs, so a listener that reads them sees
  // dates matching the transaction.
  ForEachAnalysis([AValue](TORUAccommodationList& a) { a.SetTransactionDate(AValue); });
  RaiseDisplayChanged();
}

void TORUAccTransaction::SetEventType(const std::string& AValue) {
  if (!Store(FEventType, AValue)) return;
  ForEachAnalysis([&AValue](TORUAccommodationList& a) { a.SetTransaction(AValue); });
  RaiseDisplayChanged();
}

void TORUAccTransaction::RaiseDisplayChanged() {
  if (OnTransactionDisplayChanged) OnTransactionDisplayChanged(this);
}

// The count is read again on each pass and children of another class are skipped. The action must
// not add or remove analyses, because the walk goes by index.
void TORUAccTransaction::ForEachAnalysis(const std::function<void(TORUAccommodationList&)>& AAction) const {
  for (int i = 0; i < NumberOfAnalyses(); ++i) {
    if (TORUAccommodationList* analysis = Analysis(i)) AAction(*analysis);
  }
}

// The cast gives null for a child that is not an analysis, so callers have to test the result.
TORUAccommodationList* TORUAccTransaction::Analysis(int iIndex) const {
  return dynamic_cast<TORUAccommodationList*>(Child(iIndex));
}

std::string TORUAccTransaction::AskForDescription(const std::string& ADefault) const {
  return UserInteraction().AskForText("", kDescriptionPrompt, ADefault);
}

// The description is settled before the analysis is added: if the prompt throws, nothing has
// joined the child list and the unique_ptr frees the new analysis. Under a budget rent, "New
// Budget Rent" becomes the default text of the prompt.
TORUAccommodationList* TORUAccTransaction::AddAnalysis(bool iAskForDescription) {
  auto analysis = std::make_unique<TORUAccommodationList>(this);
  if (FIsBudgetRent) analysis->SetDescription("New Budget Rent");
  if (iAskForDescription) analysis->SetDescription(AskForDescription(analysis->Description()));
  return AddAnalysis(std::move(analysis), true);
}

TORUAccommodationList* TORUAccTransaction::AddAnalysis(std::unique_ptr<TORUAccommodationList> iAnalysis,
                                                       bool iUpdateAnalysisTransactionDetails) {
  if (!iAnalysis) return nullptr;
  TORUAccommodationList* analysis = iAnalysis.get();
  // release() hands ownership to the child list and leaves iAnalysis empty, which is why the raw
  // pointer was taken first.
  AddChild(iAnalysis.release(), -1);
  MarkModified();
  // Without this flag the analysis keeps the address, town, transaction type and date it came
  // with, until one of them next changes on the transaction.
  if (iUpdateAnalysisTransactionDetails) {
    analysis->SetAddress(FAddress);
    analysis->SetTown(FTown);
    analysis->SetTransaction(FEventType);
    analysis->SetTransactionDate(FEventDate);
  }
  // The lambda captures this transaction, so it must be cleared on an analysis that leaves alive.
  // It reads the transaction's own OnMakeMasterAnalysis only when called, so a manager can wire
  // the transaction after its analyses were added.
  analysis->OnMakeMasterAnalysis = [this](TORUObject* ASender) {
    if (OnMakeMasterAnalysis) OnMakeMasterAnalysis(ASender);
  };
  RaiseDisplayChanged();
  return analysis;
}

TORUAccommodationList* TORUAccTransaction::AddCopyOfAnalysis(TORUAccommodationList* iAnalysis) {
  if (!iAnalysis) return nullptr;
  std::unique_ptr<TORUSaveableObject> copied(TORUObjectCopier::CopyObject(iAnalysis));
  auto* typed = dynamic_cast<TORUAccommodationList*>(copied.get());
  // Until the cast has succeeded, copied still owns the object, so a wrong class throws without a
  // leak. Ownership then passes to copy, and copied must be released or both would free it.
  if (!typed) throw Exception("Invalid class typecast");
  std::unique_ptr<TORUAccommodationList> copy(typed);
  copied.release();
  copy->SetAnalysisDate(Now());
  // With the original's external references left in place, a search by external reference could
  // find either of the two.
  copy->ClearExternalReferences();
  // The default offered for "Shop rent" is "Shop rent - COPY".
  copy->SetDescription(AskForDescription(iAnalysis->Description() + " - COPY"));
  // A copy made from the master must not be a second master, since GetMasterAnalysis stops at the
  // first one it meets.
  copy->SetIsMasterAnalysis(false);
  return AddAnalysis(std::move(copy), true);
}

// The master is asked for through the callback, so it may belong to another transaction of the
// same manager. The result is null when no callback is set or no master exists.
TORUAccommodationList* TORUAccTransaction::AddAnalysisFromMaster() {
  TORUAccommodationList* master = OnGetMasterAnalysis ? OnGetMasterAnalysis(this) : nullptr;
  return master ? AddCopyOfAnalysis(master) : nullptr;
}

// The loaded object stays with root and is freed on return; what joins this transaction is a copy
// of it, with a new analysis date and without the master flag. A missing file or one holding
// another class throws before anything is added.
TORUAccommodationList* TORUAccTransaction::LoadAnalysisFromFile(const std::string& iFileName) {
  if (!FileExists(iFileName)) throw EInOutError("File " + iFileName + " does not exist");
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(iFileName));
  auto* loaded = dynamic_cast<TORUAccommodationList*>(root.get());
  if (!loaded) {
    throw Exception("Invalid class typecast: the file " + iFileName + " does not hold a rent analysis");
  }
  // AddCopyOfAnalysis returns null only for a null argument, which the check above rules out, so
  // the result is used untested.
  TORUAccommodationList* copy = AddCopyOfAnalysis(loaded);
  std::string name = ExtractFileName(iFileName);
  // The name is cut at its first dot, not its last: "Unit4.v2.xml" gives "Unit4". A name without a
  // dot is used whole.
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  copy->SetDescription(name);
  return copy;
}

void TORUAccTransaction::DeleteAnalysis(int iIndex) {
  if (iIndex < 0 || iIndex >= NumberOfAnalyses()) return;
  DestroyChild(iIndex, false);
  RaiseDisplayChanged();
  MarkModified();
}

// With iFreeObject false the analysis is only detached, and the caller has to take over its
// ownership. An analysis that is not a child of this transaction is ignored.
void TORUAccTransaction::DeleteAnalysis(TORUAccommodationList* iAnalysis, bool iFreeObject) {
  const int index = IndexOfChild(iAnalysis);
  if (index < 0) return;
  if (iFreeObject) {
    DestroyChild(index, false);
  } else {
    RemoveReferenceToChild(index, false);
    // The callback points back at this transaction, which the detached analysis may outlive.
    iAnalysis->OnMakeMasterAnalysis = nullptr;
  }
  MarkModified();
}

void TORUAccTransaction::DeleteAnalysis(const std::string& iORUID) {
  for (int i = 0; i < NumberOfAnalyses(); ++i) {
    if (Child(i)->ORUID() == iORUID) {
      // Only the first match is deleted, and the loop ends at once because the child list it walks
      // has just changed.
      DeleteAnalysis(i);
      return;
    }
  }
}

// Each analysis is given the result of the comparison, so the flag is cleared as well as set. An
// ORUID that belongs to another transaction leaves no master here, which MakeMaster in the manager
// relies on.
void TORUAccTransaction::MakeAnalysisMaster(const std::string& iORUID) {
  ForEachAnalysis([&iORUID](TORUAccommodationList& a) { a.SetIsMasterAnalysis(a.ORUID() == iORUID); });
}

TORUAccommodationList* TORUAccTransaction::GetMasterAnalysis() const {
  for (int i = 0; i < NumberOfAnalyses(); ++i) {
    TORUAccommodationList* analysis = Analysis(i);
    if (analysis && analysis->IsMasterAnalysis()) return analysis;
  }
  return nullptr;
}

// The first match in child order wins when several analyses carry the same external reference.
// Null means none matched.
TORUAccommodationList* TORUAccTransaction::GetAnalysisForID(const std::string& iID,
                                                            bool iUseExternalReference) const {
  for (int i = 0; i < NumberOfAnalyses(); ++i) {
    TORUAccommodationList* analysis = Analysis(i);
    if (!analysis) continue;
    const std::string& id = iUseExternalReference ? analysis->ExternalReference() : analysis->ORUID();
    if (id == iID) return analysis;
  }
  return nullptr;
}

void TORUAccTransaction::CalculateZoneARateFromERVSay() {
  ForEachAnalysis([](TORUAccommodationList& a) { a.CalculateZoneARateFromERVSay(); });
}

void TORUAccTransaction::ClearExternalReferences() {
  SetExternalReference("");
  ForEachAnalysis([](TORUAccommodationList& a) { a.ClearExternalReferences(); });
}

// An edit made directly in an analysis shows up here without the analysis having to tell its
// parent, because the answer is worked out on each call.
bool TORUAccTransaction::Modified() const {
  if (FModified) return true;
  for (int i = 0; i < NumberOfAnalyses(); ++i) {
    const TORUAccommodationList* analysis = Analysis(i);
    if (analysis && analysis->Modified()) return true;
  }
  return false;
}

// The flag has to go down to the analyses as well: if only FModified were cleared, Modified()
// would stay true for as long as one analysis was still marked.
void TORUAccTransaction::SetModifiedFlag(bool iModified) {
  FModified = iModified;
  ForEachAnalysis([iModified](TORUAccommodationList& a) { a.SetModified(iModified); });
}

// Takes ownership of a linked analysis and leaves an object of another class alone. Going through
// AddAnalysis gives the analysis its master callback and the transaction's current details.
void TORUAccTransaction::LinkChild(TORUSaveableObject* AChild) {
  if (auto* analysis = dynamic_cast<TORUAccommodationList*>(AChild)) {
    AddAnalysis(std::unique_ptr<TORUAccommodationList>(analysis), true);
  }
}

// ---- TORUAccTransactionManager --------------------------------------------------------

ORU_REGISTER_CLASS(TORUAccTransactionManager);
const TORUClassInfo& TORUAccTransactionManager::StaticClassInfo() {
  using M = TORUAccTransactionManager;
  static const TORUClassInfo info =
      TORUClassInfo::Make<M, TORUObject>("TORUAccTransactionManager", [](TORUPropertyTable<M>& p) {
        p.String("Address", &M::Address, &M::SetAddress);
        p.String("Town", &M::Town, &M::SetTown);
        p.String("TenancyCode", &M::TenancyCode, &M::SetTenancyCode);
        p.String("Landlord", &M::Landlord, &M::SetLandlord);
        p.String("LandlordCode", &M::LandlordCode, &M::SetLandlordCode);
        p.String("Tenant", &M::Tenant, &M::SetTenant);
        p.String("TenantCode", &M::TenantCode, &M::SetTenantCode);
      });
  return info;
}

// The budget rent exists from here on and is used elsewhere without a null test, so whatever
// replaces it must keep FBudgetRent filled. It is held apart from the child transactions, so work
// on the whole tree has to include it separately.
TORUAccTransactionManager::TORUAccTransactionManager(TORUObject* AParent) : TORUObject(AParent) {
  FBudgetRent = std::make_unique<TORUAccTransaction>(this);
  FBudgetRent->SetEventType("Budget Rents");
  FBudgetRent->SetIsBudgetRent(true);
  Wire(*FBudgetRent);
}

// The budget rent is freed while the manager's other members still exist, since its callbacks
// refer back to the manager.
TORUAccTransactionManager::~TORUAccTransactionManager() { FBudgetRent.reset(); }

// Both lambdas capture this manager, so they must be cleared on a transaction that leaves it
// alive, as SetBudgetRent does. Wiring a transaction again merely replaces them.
void TORUAccTransactionManager::Wire(TORUAccTransaction& ATrans) {
  ATrans.OnMakeMasterAnalysis = [this](TORUObject* AAnalysis) { MakeMaster(AAnalysis); };
  ATrans.OnGetMasterAnalysis = [this](TORUObject*) { return FindMasterAnalysis(); };
}

// Each transaction and the budget rent get the same ORUID, so the old master loses its flag in the
// pass that sets the new one, wherever the two are.
void TORUAccTransactionManager::MakeMaster(TORUObject* AAnalysis) {
  if (!AAnalysis) return;
  const std::string id = AAnalysis->ORUID();
  ForEachTransaction([&id](TORUAccTransaction& t) { t.MakeAnalysisMaster(id); });
  FBudgetRent->MakeAnalysisMaster(id);
}

// The budget rent is searched before the ordinary transactions, and these in child order.
// GetAnalysisForID looks in the same order.
TORUAccommodationList* TORUAccTransactionManager::FindMasterAnalysis() const {
  if (TORUAccommodationList* master = FBudgetRent->GetMasterAnalysis()) return master;
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    TORUAccTransaction* trans = Transaction(i);
    if (TORUAccommodationList* master = trans ? trans->GetMasterAnalysis() : nullptr) return master;
  }
  return nullptr;
}

// Visits the ordinary transactions only; a caller that means the whole tree must also handle
// FBudgetRent.
void TORUAccTransactionManager::ForEachTransaction(
    const std::function<void(TORUAccTransaction&)>& AAction) const {
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    if (TORUAccTransaction* trans = Transaction(i)) AAction(*trans);
  }
}

void TORUAccTransactionManager::SetAddress(const std::string& AValue) {
  if (!Store(FAddress, AValue)) return;
  MarkModified();
  // Each transaction passes the address on to its own analyses, so one call here reaches the
  // bottom of the tree.
  ForEachTransaction([&AValue](TORUAccTransaction& t) { t.SetAddress(AValue); });
  FBudgetRent->SetAddress(AValue);
}

void TORUAccTransactionManager::SetTown(const std::string& AValue) {
  if (!Store(FTown, AValue)) return;
  MarkModified();
  ForEachTransaction([&AValue](TORUAccTransaction& t) { t.SetTown(AValue); });
  FBudgetRent->SetTown(AValue);
}

// The code is passed on even when it equals the manager's own, which brings a transaction with a
// differing code back into line. Each transaction marks itself modified only if its code changed,
// and Modified() picks that up.
void TORUAccTransactionManager::SetTenancyCode(const std::string& AValue) {
  FTenancyCode = AValue;
  ForEachTransaction([&AValue](TORUAccTransaction& t) { t.SetTenancyCode(AValue); });
  FBudgetRent->SetTenancyCode(AValue);
}

// Landlord and tenant details are not passed on to existing transactions. They serve as the values
// AddTransaction copies into a new one on request.
void TORUAccTransactionManager::SetLandlord(const std::string& AValue) {
  if (Store(FLandlord, AValue)) MarkModified();
}
void TORUAccTransactionManager::SetLandlordCode(const std::string& AValue) {
  if (Store(FLandlordCode, AValue)) MarkModified();
}
void TORUAccTransactionManager::SetTenant(const std::string& AValue) {
  if (Store(FTenant, AValue)) MarkModified();
}
void TORUAccTransactionManager::SetTenantCode(const std::string& AValue) {
  if (Store(FTenantCode, AValue)) MarkModified();
}

// The caller receives the previous budget rent and owns it from then on. A null argument changes
// nothing and comes back as null, which keeps FBudgetRent from becoming empty.
std::unique_ptr<TORUAccTransaction> TORUAccTransactionManager::SetBudgetRent(
    std::unique_ptr<TORUAccTransaction> AValue) {
  if (!AValue || AValue == FBudgetRent) return AValue;
  std::unique_ptr<TORUAccTransaction> previous = std::move(FBudgetRent);
  // The previous transaction may outlive this manager, so its callbacks and its parent link must
  // no longer point here.
  previous->OnMakeMasterAnalysis = nullptr;
  previous->OnGetMasterAnalysis = nullptr;
  previous->SetParent(nullptr);
  FBudgetRent = std::move(AValue);
  FBudgetRent->SetParent(this);
  Wire(*FBudgetRent);
  MarkModified();
  return previous;
}

TORUAccTransaction* TORUAccTransactionManager::Transaction(int iIndex) const {
  return dynamic_cast<TORUAccTransaction*>(Child(iIndex));
}

// Analyses under the budget rent are not counted: with 2 and 3 in two ordinary transactions and 4
// under the budget rent, the result is 5.
int TORUAccTransactionManager::NumberOfAnalyses() const {
  int count = 0;
  ForEachTransaction([&count](TORUAccTransaction& t) { count += t.NumberOfAnalyses(); });
  return count;
}

TORUAccTransaction* TORUAccTransactionManager::AddTransaction(bool iAddLLandTenantData,
                                                              TDateTime iTransactDate) {
  auto trans = std::make_unique<TORUAccTransaction>(this);
  // A date of 0 stands for "none given" and leaves the current time set by the constructor.
  if (iTransactDate != 0) trans->SetEventDate(iTransactDate);
  return AddTransaction(std::move(trans), iAddLLandTenantData);
}

TORUAccTransaction* TORUAccTransactionManager::AddTransaction(std::unique_ptr<TORUAccTransaction> iTrans,
                                                              bool iAddLLandTenantData) {
  if (!iTrans) return nullptr;
  TORUAccTransaction* trans = iTrans.get();
  // Tenancy code, address and town replace whatever the transaction brought along, and the last
  // two also reach analyses it already holds. Landlord and tenant are replaced only when
  // iAddLLandTenantData is set.
  trans->SetTenancyCode(FTenancyCode);
  trans->SetAddress(FAddress);
  trans->SetTown(FTown);
  if (iAddLLandTenantData) {
    trans->SetTenantName(FTenant);
    trans->SetTenantCode(FTenantCode);
    trans->SetLandlordName(FLandlord);
    trans->SetLandlordCode(FLandlordCode);
  }
  AddChild(iTrans.release(), -1);
  MarkModified();
  Wire(*trans);
  return trans;
}

void TORUAccTransactionManager::MoveTransactionBasedOnEventDate(TORUAccTransaction* iTrans) {
  const int current = IndexOfChild(iTrans);
  if (current < 0) return;
  int target = -1;
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    const TORUAccTransaction* other = Transaction(i);
    // The target is the first other transaction with a strictly earlier event date, and iTrans is
    // to stand directly before it. Equal dates do not count as earlier.
    if (other && other != iTrans && other->EventDate() < iTrans->EventDate()) {
      target = i;
      break;
    }
  }
  if (target < 0) return;
  // The target was found with iTrans still in the list. Moving it from 0 to stand before the one
  // at 3 first takes it out, which shifts that one to 2, so the index drops by one. A move towards
  // the front needs no correction.
  if (current < target) --target;
  MoveChild(iTrans, target);
}

void TORUAccTransactionManager::DeleteTransaction(int iIndex) {
  if (iIndex < 0 || iIndex >= NumberOfTransactions()) return;
  DestroyChild(iIndex, false);
  MarkModified();
}

// A pointer that is not a child gives a negative index, which the range check of the index
// overload ignores.
void TORUAccTransactionManager::DeleteTransaction(TORUAccTransaction* iTrans) {
  DeleteTransaction(IndexOfChild(iTrans));
}

// Only the ordinary transactions are searched, so the ORUID of the budget rent deletes nothing.
void TORUAccTransactionManager::DeleteTransaction(const std::string& iORUID) {
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    if (Child(i)->ORUID() == iORUID) {
      DeleteTransaction(i);
      return;
    }
  }
}

// The budget rent can be found here by its ORUID, unlike in DeleteTransaction.
TORUAccTransaction* TORUAccTransactionManager::GetTransactionForID(const std::string& iORUID) const {
  if (FBudgetRent->ORUID() == iORUID) return FBudgetRent.get();
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    if (Child(i)->ORUID() == iORUID) return Transaction(i);
  }
  return nullptr;
}

TORUAccommodationList* TORUAccTransactionManager::GetAnalysisForID(const std::string& iID,
                                                                   bool iUseExternalReference) const {
  if (TORUAccommodationList* found = FBudgetRent->GetAnalysisForID(iID, iUseExternalReference)) return found;
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    TORUAccTransaction* trans = Transaction(i);
    if (TORUAccommodationList* found =
            trans ? trans->GetAnalysisForID(iID, iUseExternalReference) : nullptr) {
      return found;
    }
  }
  return nullptr;
}

void TORUAccTransactionManager::CalculateZoneARateFromERVSay() {
  ForEachTransaction([](TORUAccTransaction& t) { t.CalculateZoneARateFromERVSay(); });
  FBudgetRent->CalculateZoneARateFromERVSay();
}

void TORUAccTransactionManager::ClearExternalReferences() {
  SetExternalReference("");
  ForEachTransaction([](TORUAccTransaction& t) { t.ClearExternalReferences(); });
  FBudgetRent->ClearExternalReferences();
}

// Each transaction asks its own analyses in turn, so one changed analysis anywhere in the tree
// makes the manager modified.
bool TORUAccTransactionManager::Modified() const {
  if (FModified || FBudgetRent->Modified()) return true;
  for (int i = 0; i < NumberOfTransactions(); ++i) {
    const TORUAccTransaction* trans = Transaction(i);
    if (trans && trans->Modified()) return true;
  }
  return false;
}

// The budget rent and the transactions must follow, because Modified() consults them as well as
// the manager's own flag.
void TORUAccTransactionManager::SetModifiedFlag(bool iModified) {
  FModified = iModified;
  ForEachTransaction([iModified](TORUAccTransaction& t) { t.SetModifiedFlag(iModified); });
  FBudgetRent->SetModifiedFlag(iModified);
}

void TORUAccTransactionManager::LinkChild(TORUSaveableObject* AChild) {
  auto* trans = dynamic_cast<TORUAccTransaction*>(AChild);
  if (!trans) return;
  // Resetting FBudgetRent to the pointer it already holds would free the object and leave the
  // pointer dangling; adding it as a child would give it two owners.
  if (trans == FBudgetRent.get()) return;
  // The file's budget-rent transaction replaces the one made at creation; a
  // second one in the same file is kept as an ordinary transaction, since
  // freeing a loaded object while the file is still being linked is unsafe.
  if (trans->IsBudgetRent() && !FBudgetRentLoaded) {
    FBudgetRentLoaded = true;
    // This frees the transaction made in the constructor, so pointers to it taken before loading
    // are no longer valid.
    FBudgetRent.reset(trans);
    FBudgetRent->SetParent(this);
    // The callbacks of the replaced transaction went with it, so the loaded one needs its own
    // before its analyses can reach the manager.
    Wire(*FBudgetRent);
  } else {
    AddTransaction(std::unique_ptr<TORUAccTransaction>(trans), true);
  }
}

// The budget rent is not reached through the child transactions, so it is reported here. The list
// gets a plain pointer: ownership stays with the manager, and the pointer goes stale when the
// budget rent is replaced and freed.
void TORUAccTransactionManager::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) {
  AList.push_back(FBudgetRent.get());
}
