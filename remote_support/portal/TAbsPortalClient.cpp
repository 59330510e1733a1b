/*
 * Keeps the access lists and passes what the gateway reports on to the modules and the published
 * events. Each list has a stored twin holding what the gateway is taken to know, and a change
 * sends only the difference between them. Group events and data from a supporter who is on neither
 * list are held as closures while the local user is asked, and AnswerUser replays them through the
 * same Fire methods. The answers and held messages are guarded by confirmLock_, which is released
 * before handlers or modules are called.
 */
#include "remote_support/portal/TAbsPortalClient.h"

#include <algorithm>

#include "remote_support/RmtConvert.h"
#include "remote_support/RmtFileUtils.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/gateway/RmtTransportLog.h"

namespace {

// Messages of one supporter kept while the local user is asked.
constexpr std::size_t MaxHeldMessages = 1000;

bool Less(const std::string& a, const std::string& b) { return RmtUpperCase(a) < RmtUpperCase(b); }

bool Holds(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return RmtSameName(n, name); });
}

// Names are kept trimmed; empty names are left out.
void InsertSorted(std::vector<std::string>& list, const std::string& raw) {
  const std::string name = RmtTrim(raw);
  // The first spelling of a name stays, since a later one that counts as the same is not inserted.
  // upper_bound needs the list already in the order of Less, so names should enter the lists only
  // through here.
  if (!name.empty() && !Holds(list, name))
    list.insert(std::upper_bound(list.begin(), list.end(), name, Less), name);
}

std::vector<std::string> SortedOf(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) InsertSorted(out, n);
  return out;
}

// Names travel as 8-bit text.
std::string ToWire(const std::string& utf8) {
  // An empty conversion result falls back to the name as given, so a field name is not lost on the
  // way.
  const std::string ansi = Utf8TextToAnsi(utf8);
  return ansi.empty() ? utf8 : ansi;
}

}  // namespace

TAbsPortalClient::~TAbsPortalClient() {
  // The loop walks a copy of the module list, so it stays valid even if a module leaves the list
  // during SetClient.
  for (TRmtPModule* m : ModulesNow()) m->SetClient(nullptr);
}

void TAbsPortalClient::SetGRestrictAccess(bool v) {
  // The comparison comes before the assignment below, so setting the same value again sends
  // nothing.
  if (v != restrictAccess_ && GwStoreParams) {
    TRmtBooleanValue value(v);
    SetUserParam(nullptr, "RestrictAccess", &value);
  }
  restrictAccess_ = v;
}

// Brings the stored twin in line with the list, additions first. With list {Anna, Carl} and stored
// {Anna, Bob}, Carl is added, then Bob is deleted. The twin follows even while GwStoreParams is
// off, so switching it on later does not send the changes made before.
void TAbsPortalClient::SyncList(std::vector<std::string>& list, std::vector<std::string>& stored,
                                const char* param) {
  for (const std::string& name : std::vector<std::string>(list)) {
    const std::string t = RmtTrim(name);
    if (t.empty() || Holds(stored, t)) continue;
    if (GwStoreParams) {
      TRmtRecord rec;
      rec.SetAsBoolean(ToWire(t), true);
      AddUserParam(nullptr, param, &rec);
    }
    InsertSorted(stored, t);
  }
  // Walking from the end keeps the indexes still to be visited valid after an erase. The test is
  // made before the decrement takes effect, so an empty list never enters the loop.
  for (std::size_t i = stored.size(); i-- > 0;) {
    if (Holds(list, stored[i])) continue;
    if (GwStoreParams) {
      TRmtRecord rec;
      rec.SetAsBoolean(ToWire(stored[i]), false);
      DelUserParam(nullptr, param, &rec);
    }
    stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TAbsPortalClient::SetGUsers(const std::vector<std::string>& names) {
  users_ = SortedOf(names);
  SyncList(users_, storedUsers_, "AllowUsers");
}

void TAbsPortalClient::SetGSuperUsers(const std::vector<std::string>& names) {
  superUsers_ = SortedOf(names);
  SyncList(superUsers_, storedSuperUsers_, "SuperUsers");
}

void TAbsPortalClient::AddGUser(const std::string& name) {
  InsertSorted(users_, name);
  SyncList(users_, storedUsers_, "AllowUsers");
}

void TAbsPortalClient::DeleteGUser(const std::string& name) {
  users_.erase(std::remove_if(users_.begin(), users_.end(),
                              [&](const std::string& n) { return RmtSameName(n, name); }),
               users_.end());
  SyncList(users_, storedUsers_, "AllowUsers");
}

void TAbsPortalClient::AddGSuperUser(const std::string& name) {
  InsertSorted(superUsers_, name);
  SyncList(superUsers_, storedSuperUsers_, "SuperUsers");
}

void TAbsPortalClient::DeleteGSuperUser(const std::string& name) {
  superUsers_.erase(std::remove_if(superUsers_.begin(), superUsers_.end(),
                                   [&](const std::string& n) { return RmtSameName(n, name); }),
                    superUsers_.end());
  SyncList(superUsers_, storedSuperUsers_, "SuperUsers");
}

bool TAbsPortalClient::IsUserAllowed(const std::string& user) {
  if (Holds(users_, user)) return true;
  // The place of this test matters: it comes after the allowed users, who pass regardless, and
  // before super users and confirmed names, who are shut out while access is restricted.
  if (restrictAccess_) return false;
  if (Holds(superUsers_, user)) return true;
  std::lock_guard<std::mutex> lock(confirmLock_);
  return confirmed_.count(RmtUpperCase(user)) > 0;
}

bool TAbsPortalClient::IsAsking(const std::string& user) {
  std::lock_guard<std::mutex> lock(confirmLock_);
  return held_.count(RmtUpperCase(user)) > 0;
}

// While a question is open the name is in neither answer set, so further messages wait too. After
// a "no" this returns false as well: later messages reach the modules, and it is IsUserAllowed
// that turns the user down.
bool TAbsPortalClient::NeedsAnswer(const std::string& user) {
  if (!OnAskUser || restrictAccess_ || user.empty() || RmtSameName(user, LoginUserName()) ||
      Holds(users_, user) || Holds(superUsers_, user))
    return false;
  const std::string key = RmtUpperCase(user);
  std::lock_guard<std::mutex> lock(confirmLock_);
  return !confirmed_.count(key) && !refused_.count(key);
}

void TAbsPortalClient::HoldForAnswer(const std::string& user, std::function<void(Sender)> deliver) {
  bool ask = false;
  {
    std::lock_guard<std::mutex> lock(confirmLock_);
    // Only the first message for a name creates the entry, and that alone raises the question.
    // Messages beyond the limit are dropped, but the entry and its question stay.
    auto [it, opened] = held_.try_emplace(RmtUpperCase(user));
    // A stranger cannot fill the host's memory while the question is open.
    if (it->second.size() < MaxHeldMessages) it->second.push_back(std::move(deliver));
    ask = opened;
  }
  // The handler runs with the lock released because it may call AnswerUser at once, which takes
  // the same non-recursive mutex.
  if (ask) OnAskUser(this, user);
}

void TAbsPortalClient::AnswerUser(const std::string& user, bool yes) {
  const std::string key = RmtUpperCase(user);
  std::vector<std::function<void(Sender)>> waiting;
  {
    std::lock_guard<std::mutex> lock(confirmLock_);
    const auto it = held_.find(key);
    if (it == held_.end()) return;
    // The messages are taken out and the answer recorded before any is delivered. Delivery goes
    // back through the Fire methods, which take the lock again and would hold the message once
    // more if the question still looked open.
    waiting = std::move(it->second);
    held_.erase(it);
    (yes ? confirmed_ : refused_).insert(key);
  }
  // Answered inside a received batch, the messages join it; otherwise they
  // form a batch of their own, as a "Get" result does.
  const bool ownBatch = !inBatch_;
  if (ownBatch) {
    BeginReceive();
    FireBeginReceived(nullptr);
  }
  bool delivered = false;
  try {
    // The first message that throws ends the loop, and those after it are dropped. Inside a
    // received batch the error is only logged and the batch goes on.
    for (const auto& deliver : waiting) deliver(nullptr);
    delivered = true;
  } catch (const std::exception& e) {
    RmtTransportLog(std::string("GET > ") + e.what());
  }
  if (!ownBatch) return;
  // After a failure the modules get no EndReceived; only the batch flag is cleared. EndReceive is
  // called either way to match BeginReceive.
  if (delivered)
    FireEndReceived(nullptr);
  else
    AbandonReceived();
  EndReceive(nullptr);
}

bool TAbsPortalClient::IsSuperUser(const std::string& user) const { return Holds(superUsers_, user); }

// An answer that arrives after this finds no open question and is ignored; the next message from
// the same name asks afresh.
void TAbsPortalClient::ForgetConfirmedUsers() {
  std::lock_guard<std::mutex> lock(confirmLock_);
  confirmed_.clear();
  refused_.clear();
  held_.clear();
}

void TAbsPortalClient::LoadAccessLists(TRmtRecord& params) {
  // The member is set directly, since SetGRestrictAccess could send the value straight back to the
  // gateway.
  restrictAccess_ = params.AsBoolean("RestrictAccess");
  auto load = [&](const char* name, std::vector<std::string>& list, std::vector<std::string>& stored) {
    list.clear();
    stored.clear();
    // A list that is missing or not a record stays empty, so nothing from an earlier load
    // survives.
    if (params.IsType(name) != TRmtValueKind::Record) return;
    TRmtRecord* rec = params.AsRecord(name);
    for (int i = 0; i < rec->Count(); ++i) {
      if (rec->FieldObject(i) == nullptr) continue;
      const std::string user = AnsiToUtf8Text(rec->FieldName(i));
      // The list and its twin get the same names, so the next SyncList sends nothing for what was
      // just loaded.
      InsertSorted(list, user);
      InsertSorted(stored, user);
    }
  };
  load("AllowUsers", users_, storedUsers_);
  load("SuperUsers", superUsers_, storedSuperUsers_);
}

// ---- event fan-out ----

void TAbsPortalClient::FireLoggedIn(Sender s) {
  for (TRmtPModule* m : ModulesNow()) m->ModuleLoggedIn(s);
  if (OnLogIn) OnLogIn(this);
}

void TAbsPortalClient::FireLoggedOut(Sender s) {
  for (TRmtPModule* m : ModulesNow()) {
    // Each module has its subscriptions reset before it is told of the logout; errors and the
    // start event keep the same order.
    m->ResetSubscriptions(s);
    m->ModuleLoggedOut(s);
  }
  if (OnLogOut) OnLogOut(this);
}

void TAbsPortalClient::FireError(Sender s, const std::string& msg) {
  for (TRmtPModule* m : ModulesNow()) {
    m->ResetSubscriptions(s);
    m->ModuleError(s, msg);
  }
  if (OnError) OnError(this, msg);
}

void TAbsPortalClient::FireFatalError(Sender s, const std::string& msg) {
  for (TRmtPModule* m : ModulesNow()) {
    m->ResetSubscriptions(s);
    m->ModuleFatalError(s, msg);
  }
  if (OnFatalError) OnFatalError(this, msg);
}

void TAbsPortalClient::FireStart(Sender s, TRmtValueObject* data) {
  for (TRmtPModule* m : ModulesNow()) {
    m->ResetSubscriptions(s);
    m->ModuleStart(s, data);
  }
  if (OnStart) OnStart(this, data);
}

void TAbsPortalClient::FireParams(Sender s, TRmtRecord* params) {
  // The lists are loaded first, so a module that calls IsUserAllowed from ModuleParams gets the
  // answer under the new parameters.
  if (params) LoadAccessLists(*params);
  for (TRmtPModule* m : ModulesNow()) m->ModuleParams(s, params);
  if (OnParams) OnParams(this, params);
}

void TAbsPortalClient::FireUserLoggedIn(Sender s, const std::string& user, bool in) {
  // Logging in to the gateway asks nothing; it only keeps its place behind
  // what already waits for an answer.
  if (IsAsking(user))
    return HoldForAnswer(user, [this, user, in](Sender later) { FireUserLoggedIn(later, user, in); });
  for (TRmtPModule* m : ModulesNow()) {
    if (in)
      m->UserLoggedIn(s, user);
    else
      m->UserLoggedOut(s, user);
  }
  const auto& event = in ? OnUserLoggedIn : OnUserLoggedOut;
  if (event) event(this, user);
}

void TAbsPortalClient::FireGroupEvent(Sender s, GroupEvent e, const std::string& group,
                                      const std::string& user) {
  // The closure keeps its own copies of the names. When it is replayed the answer is already
  // recorded, so this test lets it through.
  if (NeedsAnswer(user))
    return HoldForAnswer(user,
                         [this, e, group, user](Sender later) { FireGroupEvent(later, e, group, user); });
  for (TRmtPModule* m : ModulesNow()) {
    switch (e) {
      case GroupEvent::UserJoinedMyGroup:
        m->UserJoinedMyGroup(s, group, user);
        break;
      case GroupEvent::UserLeftMyGroup:
        m->UserLeftMyGroup(s, group, user);
        break;
      case GroupEvent::JoinedUsersGroup:
        m->JoinedUsersGroup(s, group, user);
        break;
      case GroupEvent::LeftUsersGroup:
        m->LeftUsersGroup(s, group, user);
        break;
    }
  }
  const auto& event = e == GroupEvent::UserJoinedMyGroup  ? On_UserJoinedMyGroup
                      : e == GroupEvent::UserLeftMyGroup  ? On_UserLeftMyGroup
                      : e == GroupEvent::JoinedUsersGroup ? On_JoinedUsersGroup
                                                          : On_LeftUsersGroup;
  if (event) event(this, group, user);
}

void TAbsPortalClient::FireBeginReceived(Sender s) {
  // The flag is set before the modules are told, so an answer given from inside BeginReceived
  // joins this batch.
  inBatch_ = true;
  for (TRmtPModule* m : ModulesNow()) m->BeginReceived(s);
}

void TAbsPortalClient::FireEndReceived(Sender s) {
  // The flag is cleared first, so an answer given during EndReceived opens a batch of its own.
  inBatch_ = false;
  for (TRmtPModule* m : ModulesNow()) m->EndReceived(s);
}

void TAbsPortalClient::FireDataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) {
  if (NeedsAnswer(user)) {
    // The caller's object may be gone by the time the answer comes, so a copy is held. It is
    // shared because std::function needs a copyable closure, and the cast below relies on CopyOf
    // giving a TRmtFunctionInfo.
    std::shared_ptr<TRmtValueObject> copy = call.CopyOf();
    return HoldForAnswer(user, [this, user, copy](Sender later) {
      FireDataReceived(later, user, static_cast<TRmtFunctionInfo&>(*copy));
    });
  }
  for (TRmtPModule* m : ModulesNow()) m->DataReceived(s, user, call);
}
