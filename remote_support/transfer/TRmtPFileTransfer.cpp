/*
 * Sends files to partners and receives theirs, as small calls through the portal client. Send
 * offers a job with "putfile"; the partner's Offered answers "pfile", which moves the job from
 * offers_ to queue_; the send cycle WantsToSend, PrepareSend, ExecuteSend then cuts it into "file"
 * calls, which the partner's Receive writes to its inbox. Either side's refusal travels back as
 * "filefail". stateLock_ guards the job lists and counters, and is released before events, partner
 * objects or the client are called, since handlers may come back into this object.
 */
#include "remote_support/transfer/TRmtPFileTransfer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fnmatch.h>
#include <sys/stat.h>

#include "remote_support/RmtConvert.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/portal/TAbsPortalClient.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/transfer/RmtInbox.h"
#include "remote_support/transfer/TRmtPFileTransferUI.h"

namespace fs = std::filesystem;

namespace {

constexpr double UnixEpoch = 25569.0;  // 1 January 1970 as a date-time

// Days since the date-time epoch, with the time of day as the fraction: noon on 1 January 1970 is
// 25569.5. An unreadable file gives 0, which Receive takes as "no time known".
TDateTime AgeOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return UnixEpoch + static_cast<double>(st.st_mtim.tv_sec) / SecsPerDay;
}

// -1 marks a file that cannot be measured. MakeJob counts it as 0 bytes, and SendStep then sends
// the name without data.
int64_t SizeOf(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

// Names travel with the backslash between parts.
std::string WireName(const std::string& relative) {
  std::string s = relative;
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// One spelling per user for the maps and sets, so that a name in other letter case finds the same
// entry.
std::string Key(const std::string& user) { return RmtUpperCase(user); }

bool IsText(TRmtValueKind k) {
  return k == TRmtValueKind::String || k == TRmtValueKind::Text || k == TRmtValueKind::WideString;
}

}  // namespace

// The cast is unchecked: the object Partner returns for a user must be a TRmtAbsPFileTransferUI.
// It may be null, and callers test for that.
TRmtAbsPFileTransferUI* TRmtPFileTransfer::UI(const std::string& user) {
  return static_cast<TRmtAbsPFileTransferUI*>(Partner(user));
}

// ---- options and rights

void TRmtPFileTransfer::StoreBool(bool& field, bool v, const char* param) {
  if (field == v) return;
  if (GwStoreParams && Client()) {
    // The stored parameter is the opposite of the field: forbidding uploads stores NoUploadFiles =
    // true. ModuleParams turns it round again, so a parameter that was never stored means allowed.
    const TRmtBooleanValue value(!v);
    Client()->SetUserParam(nullptr, param, &value);
  }
  field = v;
}

void TRmtPFileTransfer::SetGAllowUpload(bool v) { StoreBool(allowUpload_, v, "NoUploadFiles"); }
void TRmtPFileTransfer::SetGAllowUpload_Super(bool v) {
  StoreBool(allowUploadSuper_, v, "NoSuperUploadFiles");
}
void TRmtPFileTransfer::SetGAllowDownload(bool v) { StoreBool(allowDownload_, v, "NoDownloadFiles"); }
void TRmtPFileTransfer::SetGAllowDownload_Super(bool v) {
  StoreBool(allowDownloadSuper_, v, "NoSuperDownloadFiles");
}

// Upload means from the partner to this side. Without access control everyone may; with it but
// without a client nobody may, because there is no one to ask about the user's rights.
bool TRmtPFileTransfer::MayUpload(const std::string& user) {
  TAbsPortalClient* c = Client();
  if (!AccessControl || !c) return !AccessControl;
  return (allowUpload_ && c->IsUserAllowed(user)) || (allowUploadSuper_ && c->IsSuperUser(user));
}

// Download means from this side to the partner, so Send asks this one. The rules are those of
// MayUpload with the download switches.
bool TRmtPFileTransfer::MayDownload(const std::string& user) {
  TAbsPortalClient* c = Client();
  if (!AccessControl || !c) return !AccessControl;
  return (allowDownload_ && c->IsUserAllowed(user)) || (allowDownloadSuper_ && c->IsSuperUser(user));
}

// Writes the fields directly and not through the setters, which would store the values just read
// back to the client.
void TRmtPFileTransfer::ModuleParams(Sender, TRmtRecord* params) {
  if (!GwStoreParams || !params) return;
  auto flag = [&](const char* name) { return params->IsNull(name) ? false : params->AsBoolean(name); };
  allowUpload_ = !flag("NoUploadFiles");
  allowDownload_ = !flag("NoDownloadFiles");
  allowUploadSuper_ = !flag("NoSuperUploadFiles");
  allowDownloadSuper_ = !flag("NoSuperDownloadFiles");
}

// Drops the jobs, offers and waiting paths of an earlier run. updates_ and sendingActive_ are not
// touched here, as WantsToSend clears them at the start of each send cycle.
void TRmtPFileTransfer::ModuleStart(Sender, TRmtValueObject*) {
  std::lock_guard<std::mutex> lock(stateLock_);
  queue_.clear();
  progress_.clear();
  offers_.clear();
  waiting_.clear();
  myGroup_.clear();
  incoming_.clear();
  finished_.clear();
  activeJobs_ = 0;
  hasData_ = false;
}

// ---- events

void TRmtPFileTransfer::Fire(const TRmtPFileTransUserEvent& e, const std::string& user) {
  CallModuleEvent([&] {
    if (e) e(this, user);
  });
}

void TRmtPFileTransfer::Fire(const TRmtPModuleUserEvent& e, const std::string& user) {
  CallModuleEvent([&] {
    if (e) e(this, user);
  });
}

// The module's event comes first, then the same step on the partner object if there is one. Must
// be called without stateLock_, as both run code from outside.
void TRmtPFileTransfer::Report(const TRmtPFileTransFolderEvent& e, const std::string& user,
                               const std::string& folder, int64_t size, const UIStep& step) {
  CallModuleEvent([&] {
    if (e) e(this, user, folder, size);
  });
  if (TRmtAbsPFileTransferUI* ui = UI(user)) {
    try {
      step(*ui);
    } catch (const ERmtError&) {
      // A report the partner object cannot place (a job it never saw start) changes nothing.
    }
  }
}

void TRmtPFileTransfer::ReportFailed(const TRmtPFileTransFailEvent& e, const std::string& user,
                                     const std::string& folder, const std::string& why, bool sending) {
  CallModuleEvent([&] {
    if (e) e(this, user, folder, why);
  });
  if (TRmtAbsPFileTransferUI* ui = UI(user)) {
    if (sending)
      ui->DoSendFailed(nullptr, folder, why);
    else
      ui->DoRecvFailed(nullptr, folder, why);
  }
}

// When the user has no partner object yet, OnNewUI gives its handler the chance to make one, and
// the lookup is repeated. The step is skipped if there is still none.
void TRmtPFileTransfer::PartnerStep(const TRmtPFileTransUserEvent& e, const std::string& user,
                                    const UIStep& step) {
  Fire(e, user);
  TRmtAbsPFileTransferUI* ui = UI(user);
  if (!ui && OnNewUI) {
    Fire(OnNewUI, user);
    ui = UI(user);
  }
  if (ui) step(*ui);
}

// ---- partners

void TRmtPFileTransfer::Open(const std::string& user) {
  if (!Client()) return;
  if (BeTheHost) {
    Client()->AddUserToGroup(nullptr, user, "file");
  } else {
    auto call = std::make_unique<TRmtFunctionInfo>();
    call->SetFunctionName("files");
    Client()->SendToUser(nullptr, user, std::move(call));
  }
}

void TRmtPFileTransfer::Close(const std::string& user) {
  bool mine;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    CancelJobs(user);
    // Whether the user was in this side's group decides the call below: remove them from ours, or
    // leave theirs. The entry is erased here, so the answer has to be kept in a local.
    mine = myGroup_.erase(Key(user)) > 0;
  }
  if (!Client()) return;
  if (mine)
    Client()->RemoveUserFromGroup(nullptr, user, "file");
  else
    Client()->LeaveUserGroup(nullptr, user, "file");
}

// The caller holds stateLock_. Offers not yet accepted go as well, so the partner's next offer
// starts at id 0 again.
void TRmtPFileTransfer::CancelJobs(const std::string& user) {
  offers_.erase(Key(user));
  progress_.erase(user);
  if (activeJobs_ > 0) {
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
      if (*it && RmtSameName((*it)->user, user)) {
        // The slot is emptied and not erased, which keeps the iterators valid. activeJobs_ counts
        // the filled slots; once it reaches 0 the queue of empty ones is cleared.
        it->reset();
        --activeJobs_;
      }
    }
    if (activeJobs_ <= 0) {
      activeJobs_ = 0;
      queue_.clear();
    }
  }
}

void TRmtPFileTransfer::Joined(Sender, const std::string& user, bool mine) {
  if (!SetSubscribed(user, true)) return;
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (mine) myGroup_.insert(Key(user));
    auto it = waiting_.find(Key(user));
    if (it != waiting_.end()) {
      // Paths that Send put aside while the user was not subscribed. They are moved out under the
      // lock but sent after it, because Send takes the same lock and std::mutex cannot be taken
      // twice by one thread.
      paths = std::move(it->second);
      waiting_.erase(it);
    }
  }
  Fire(OnUserJoined, user);
  PartnerStep(On_FileTransOpen, user, [](TRmtAbsPFileTransferUI& ui) { ui.DoOpen(nullptr); });
  for (const std::string& p : paths) Send(user, p);
}

// Jobs are cancelled before the events, so a handler no longer finds work queued for the user who
// left.
void TRmtPFileTransfer::Left(const std::string& user, bool mine) {
  if (!SetSubscribed(user, false)) return;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (mine) myGroup_.erase(Key(user));
    CancelJobs(user);
  }
  Fire(On_FileTransClose, user);
  if (TRmtAbsPFileTransferUI* ui = UI(user)) ui->DoClose(nullptr);
  Fire(OnUserLeft, user);
}

void TRmtPFileTransfer::UserJoinedMyGroup(Sender s, const std::string& group, const std::string& user) {
  if (RmtSameName(group, "file")) Joined(s, user, true);
}

void TRmtPFileTransfer::JoinedUsersGroup(Sender s, const std::string& group, const std::string& user) {
  // Entering another user's group needs at least one right for that user; otherwise the join is
  // ignored and no subscription is made.
  if (RmtSameName(group, "file") && (MayUpload(user) || MayDownload(user))) Joined(s, user, false);
}

void TRmtPFileTransfer::UserLeftMyGroup(Sender, const std::string& group, const std::string& user) {
  if (RmtSameName(group, "file")) Left(user, true);
}

void TRmtPFileTransfer::LeftUsersGroup(Sender, const std::string& group, const std::string& user) {
  if (RmtSameName(group, "file")) Left(user, false);
}

// ---- offering

std::unique_ptr<TRmtPFileTransfer::Job> TRmtPFileTransfer::MakeJob(const std::string& user,
                                                                   const std::string& path) const {
  auto job = std::make_unique<Job>();
  job->user = user;
  const fs::path given(path);
  const bool wholeFolder = !path.empty() && path.back() == '/';
  job->path = wholeFolder ? std::string() : given.filename().string();
  const fs::path base = wholeFolder ? given : given.parent_path();
  job->folder = base.string();
  if (!job->folder.empty() && job->folder.back() != '/') job->folder += '/';
  const std::string pattern = wholeFolder ? "*" : given.filename().string();

  // Adds to the announced total as well, so job->size is the sum over the listed files. Names stay
  // relative to the job's folder, for example "pics/a.png".
  auto addFile = [&](const fs::path& full, const std::string& relative) {
    Row r;
    r.name = relative;
    r.age = AgeOf(full);
    r.size = std::max<int64_t>(SizeOf(full), 0);
    job->size += r.size;
    job->files.push_back(std::move(r));
  };
  std::error_code ec;
  for (fs::directory_iterator it(base.empty() ? fs::path(".") : base, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // FNM_PERIOD keeps names with a leading dot out unless the pattern spells the dot. The plain
    // comparison admits a file whose own name holds pattern characters: "a[1].txt" as a pattern
    // matches "a1.txt" but not itself.
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0 && name != pattern) continue;
    // A matching folder is taken with its whole tree, and the pattern is not applied inside it. A
    // linked folder is passed over, while a link to a regular file counts as that file.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::error_code ec2;
      for (fs::recursive_directory_iterator sub(it->path(), ec2), e; !ec2 && sub != e; sub.increment(ec2))
        if (sub->is_regular_file(ec2))
          addFile(sub->path(), name + "/" + fs::relative(sub->path(), it->path(), ec2).string());
    } else if (it->is_regular_file(ec)) {
      addFile(it->path(), name);
    }
  }
  return job;
}

// Without a subscription the path only waits: Open starts the joining, and Joined calls Send
// again. Otherwise the job is built before the lock is taken, since walking a large folder may be
// slow.
void TRmtPFileTransfer::Send(const std::string& user, const std::string& path) {
  if (!MayDownload(user) || !Client()) return;
  if (!IsSubscribed(user)) {
    {
      std::lock_guard<std::mutex> lock(stateLock_);
      waiting_[Key(user)].push_back(path);
    }
    Open(user);
    return;
  }
  std::unique_ptr<Job> job = MakeJob(user, path);
  auto call = std::make_unique<TRmtFunctionInfo>();
  call->SetFunctionName("putfile");
  call->SetAsString("path", job->path);
  call->SetAsLargeInt("size", job->size);
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    auto& list = offers_[Key(user)];
    // The id is the index the job is about to get in the list. Answered offers therefore leave an
    // empty slot behind; erasing one would shift the ids the partner still holds.
    call->SetAsInteger("id", static_cast<int32_t>(list.size()));
    list.push_back(std::move(job));
  }
  Client()->SendToUser(nullptr, user, std::move(call));
}

// ---- receiving

void TRmtPFileTransfer::DataReceived(Sender, const std::string& user, TRmtFunctionInfo& call) {
  const std::string name = RmtUpperCase(call.FunctionName());
  // The one call accepted from a user without a subscription, as it is the request for one. Only
  // the host with a client acts on it.
  if (name == "FILES") {
    if (BeTheHost && Client() && (MayUpload(user) || MayDownload(user))) {
      Client()->AddUserToGroup(nullptr, user, "file");
      PartnerStep(On_FileTransInit, user, [](TRmtAbsPFileTransferUI& ui) { ui.DoInit(nullptr); });
    }
    return;
  }
  if (!IsSubscribed(user)) return;
  if (name == "FILEFAIL") return PartnerFailed(nullptr, user, call);
  if (name == "PFILE") {
    if (call.IsType("id") != TRmtValueKind::Integer) return;
    const int id = call.AsInteger("id");
    const std::string path = call.IsNull("path") ? std::string() : call.AsString("path");
    std::lock_guard<std::mutex> lock(stateLock_);
    auto it = offers_.find(Key(user));
    if (it == offers_.end() || id < 0 || id >= static_cast<int>(it->second.size())) return;
    std::unique_ptr<Job>& offer = it->second[static_cast<std::size_t>(id)];
    // The id must fit the path, and an offer already accepted or refused is null here, so a
    // repeated "pfile" cannot queue the job twice.
    if (!offer || offer->path != path) return;
    // Makes WantsToSend answer true until PrepareSend finds no active job left.
    hasData_ = true;
    ++activeJobs_;
    queue_.push_back(std::move(offer));
    return;
  }
  if (name == "PUTFILE" && MayUpload(user)) Offered(nullptr, user, call);
  if (name == "FILE" && MayUpload(user)) Receive(nullptr, user, call);
}

void TRmtPFileTransfer::SendFailure(Sender s, const std::string& user, const std::string& job,
                                    const std::string& why, const TRmtFunctionInfo* offer) {
  if (!Client()) return;
  auto call = std::make_unique<TRmtFunctionInfo>();
  call->SetFunctionName("filefail");
  // The id is sent only for a refused offer. PartnerFailed on the other side uses its presence to
  // search the offers, and its absence to search the jobs under way.
  if (offer)
    call->SetAsInteger("id", offer->IsType("id") == TRmtValueKind::Integer ? offer->AsInteger("id") : 0);
  call->SetAsString("path", job);
  call->SetAsString("msg", why);
  Client()->SendToUser(s, user, std::move(call));
}

void TRmtPFileTransfer::Offered(Sender s, const std::string& user, TRmtFunctionInfo& call) {
  const std::string job = call.IsNull("path") ? std::string() : call.AsString("path");
  // A missing or negative size counts as 0.
  const int64_t size = std::max<int64_t>(call.IsNull("size") ? 0 : call.AsLargeInt("size"), 0);
  // Refused before anything is written: too large, or more than the disk holds.
  std::string refused;
  if (size > MaxReceiveSize) {
    refused = "The file is larger than the host accepts (" + std::to_string(MaxReceiveSize) + " bytes).";
  } else {
    const std::optional<int64_t> free = RmtInboxFreeSpace(FileInboxPath);
    // When the free space cannot be told, the offer is not refused for it.
    if (free && size > *free) refused = "There is not enough free disk space for the file.";
  }
  if (!refused.empty()) {
    SendFailure(s, user, job, refused, &call);
    // The start is reported even for a refused job, so that the failure which follows refers to a
    // job the listeners have seen.
    Report(On_FileRecvStart, user, job, size,
           [&](TRmtAbsPFileTransferUI& ui) { ui.DoRecvStart(s, job, size); });
    ReportFailed(On_FileRecvFail, user, job, refused, false);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    // Must be recorded before the reply goes out, because Receive drops data for jobs it does not
    // find here. A new offer with the same path replaces the old entry and counts from 0.
    incoming_[Key(user) + "\n" + job] = Incoming{size, 0, false};
  }
  auto reply = std::make_unique<TRmtFunctionInfo>();
  reply->SetFunctionName("pfile");
  reply->SetAsInteger("id", call.IsNull("id") ? 0 : call.AsInteger("id"));
  reply->SetAsString("path", job);
  if (Client()) Client()->SendToUser(s, user, std::move(reply));
  Report(On_FileRecvStart, user, job, size,
         [&](TRmtAbsPFileTransferUI& ui) { ui.DoRecvStart(s, job, size); });
}

// Takes one piece of a job: checks it against the offer, writes it, sets the file's time, then
// reports. The disk work is done outside the lock, so the entry is looked up again afterwards.
void TRmtPFileTransfer::Receive(Sender s, const std::string& user, TRmtFunctionInfo& call) {
  if (!IsText(call.IsType("file"))) return;
  const std::string job = call.IsNull("path") ? std::string() : call.AsString("path");
  const std::string key = Key(user) + "\n" + job;
  const std::string file = call.AsString("file");
  const std::string data = call.IsNull("data") ? std::string() : call.AsString("data");
  const int64_t at = call.IsNull("at") ? 0 : call.AsLargeInt("at");
  const bool stop = !call.IsNull("stop") && call.AsBoolean("stop");
  std::string problem;
  {
    // Only what was offered, and no more than its announced size.
    std::lock_guard<std::mutex> lock(stateLock_);
    auto it = incoming_.find(key);
    if (it == incoming_.end()) return;
    // Pieces still on their way after a failure are dropped without another message; the one
    // marked stop removes the entry.
    if (it->second.failed) {
      if (stop) incoming_.erase(it);
      return;
    }
    const int64_t n = static_cast<int64_t>(data.size());
    // The limit covers the job, not one file: with 100 announced and 80 received, 20 bytes more
    // pass and 21 do not, even at offset 0 of a new file. Subtracting instead of adding at and n
    // keeps huge values from overflowing.
    if (at < 0 || at > it->second.size || n > it->second.size - at ||
        n > it->second.size - it->second.received)
      problem = "More data arrived than was announced.";
    else
      it->second.received += n;
  }
  // The time is set after the write, which would otherwise change it again. SendStep adds "fage"
  // only to the last piece of a file.
  if (problem.empty() && RmtWriteInboxFile(FileInboxPath, file, at, data, &problem) && !call.IsNull("fage")) {
    const double age = call.AsDateTime("fage");
    // Converts days back to Unix seconds: 25570.5 is 1.5 days, or 129600 seconds. llround evens
    // out the small error of the fraction, and values that are not finite are left out because
    // they have no integer form.
    if (age != 0 && std::isfinite(age))
      RmtSetInboxFileTime(FileInboxPath, file,
                          static_cast<int64_t>(std::llround((age - UnixEpoch) * SecsPerDay)));
  }
  if (!problem.empty()) {
    const std::string why = "\"" + file + "\": " + problem;
    {
      std::lock_guard<std::mutex> lock(stateLock_);
      auto it = incoming_.find(key);
      if (it != incoming_.end()) {
        if (stop)
          incoming_.erase(it);
        else
          it->second.failed = true;
      }
    }
    SendFailure(s, user, job, why, nullptr);
    ReportFailed(On_FileRecvFail, user, job, why, false);
    return;
  }
  if (stop) {
    std::lock_guard<std::mutex> lock(stateLock_);
    incoming_.erase(key);
  }
  // The last piece is reported once, as the stop with its byte count, and not as ordinary data
  // too.
  const int64_t n = static_cast<int64_t>(data.size());
  if (stop)
    Report(On_FileRecvStop, user, job, n, [&](TRmtAbsPFileTransferUI& ui) { ui.DoRecvStop(s, job, n); });
  else
    Report(On_FileRecv, user, job, n, [&](TRmtAbsPFileTransferUI& ui) { ui.DoRecv(s, job, n); });
}

// Only a failure that fits an offer, a queued job or a finished one is reported, so a partner
// cannot raise events for jobs this side does not know.
void TRmtPFileTransfer::PartnerFailed(Sender, const std::string& user, TRmtFunctionInfo& call) {
  const std::string job = IsText(call.IsType("path")) ? call.AsString("path") : std::string();
  const std::string why = IsText(call.IsType("msg")) ? call.AsString("msg") : "The partner refused the file.";
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    if (call.IsType("id") == TRmtValueKind::Integer) {
      // An offer refused before it was accepted.
      const int id = call.AsInteger("id");
      auto it = offers_.find(Key(user));
      if (it != offers_.end() && id >= 0 && id < static_cast<int>(it->second.size())) {
        std::unique_ptr<Job>& offer = it->second[static_cast<std::size_t>(id)];
        if (offer && offer->path == job) {
          offer.reset();
          known = true;
        }
      }
    } else {
      // A job on its way: the rest of it is not sent.
      for (auto& j : queue_) {
        if (j && RmtSameName(j->user, user) && j->path == job) {
          j.reset();
          known = true;
          if (--activeJobs_ <= 0) {
            activeJobs_ = 0;
            queue_.clear();
          }
          // Leaving the loop here is required: clearing the queue has made its iterators invalid.
          break;
        }
      }
      // Or one sent whole, which the partner could not keep.
      if (!known) known = finished_.erase(Key(user) + "\n" + job) > 0;
    }
  }
  if (known) ReportFailed(On_FileSendFail, user, job, why, true);
}

// ---- sending

bool TRmtPFileTransfer::WantsToSend(Sender) {
  updates_.clear();
  sendingActive_ = false;
  std::lock_guard<std::mutex> lock(stateLock_);
  return hasData_;
}

void TRmtPFileTransfer::PrepareSend(Sender) {
  std::lock_guard<std::mutex> lock(stateLock_);
  if (!hasData_) return;
  // The progress of earlier pieces is handed over here. After the last job hasData_ is still true
  // for one more cycle, which delivers the final updates before it is switched off.
  updates_.assign(progress_.begin(), progress_.end());
  progress_.clear();
  if (activeJobs_ == 0)
    hasData_ = false;
  else
    sendingActive_ = true;
}

void TRmtPFileTransfer::ExecuteSend(Sender s) {
  for (const std::string& u : updates_)
    Report(On_FileSendUpdate, u, std::string(), 0, [s](TRmtAbsPFileTransferUI& ui) { ui.DoSendUpdate(s); });
  updates_.clear();
  if (!sendingActive_) return;
  sendingActive_ = false;
  // Both amounts shrink by the bytes sent, and half ends the loop first. With a maximum of 1000
  // and a minimum of 100, files of 150 bytes leave half at 350, 200, then 50, so three go out; a
  // single large file may still use the full 1000 in one piece.
  int64_t budget = MaxSendChunkSize, half = MaxSendChunkSize / 2;
  while (SendStep(s, budget, half) && budget >= MinSendChunkSize && half >= MinSendChunkSize) {
  }
}

// Builds and sends at most one "file" call; false means the queue held no job. Everything the
// reports need is copied to locals under the lock and used after it.
bool TRmtPFileTransfer::SendStep(Sender s, int64_t& budget, int64_t& half) {
  std::vector<std::pair<std::string, std::pair<std::string, int64_t>>> started;
  std::unique_ptr<TRmtFunctionInfo> call;
  std::string user, job;
  int64_t sentBytes = 0;
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(stateLock_);
    // All newly accepted jobs are announced as started now, though only one of them gets a piece
    // in this step.
    for (auto& j : queue_)
      if (j && !j->start) {
        j->start = true;
        started.push_back({j->user, {j->path, j->size}});
      }
    // Searches from the back, so the job accepted last is served first; its files are taken from
    // the back of their list too.
    auto slot = std::find_if(queue_.rbegin(), queue_.rend(), [](const auto& j) { return j != nullptr; });
    if (slot != queue_.rend()) {
      Job& j = **slot;
      // Copied because the job is destroyed further down when its last file is done.
      user = j.user;
      job = j.path;
      progress_.insert(j.user);
      call = std::make_unique<TRmtFunctionInfo>();
      call->SetFunctionName("file");
      bool finish = true;
      if (!j.files.empty()) {
        Row& row = j.files.back();
        const fs::path full = fs::path(j.folder) / row.name;
        // Measured again at the first piece, as the file may have changed since the offer.
        if (row.sent == 0) row.size = SizeOf(full);
        call->SetAsString("file", WireName(row.name));
        call->SetAsString("path", j.path);
        finish = true;
        if (row.sent < row.size) {
          const int64_t want = std::min(row.size - row.sent, budget);
          std::string data(static_cast<std::size_t>(std::max<int64_t>(want, 0)), '\0');
          std::ifstream in(full, std::ios::binary);
          in.seekg(row.sent);
          in.read(data.data(), static_cast<std::streamsize>(data.size()));
          // Keeps only what was really read. If nothing was, finish stays true and the file is
          // closed at its present length, so one that shrank or vanished does not hold up the
          // queue.
          data.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
          if (!data.empty()) {
            call->SetAsLargeInt("at", row.sent);
            row.sent += static_cast<int64_t>(data.size());
            sentBytes = static_cast<int64_t>(data.size());
            budget -= sentBytes;
            half -= sentBytes;
            call->SetAsString("data", data);
            // A file of 2500 bytes with 1000 per cycle goes out at offsets 0, 1000 and 2000; the
            // third piece brings sent to 2500 and finishes it.
            finish = row.sent >= row.size;
          }
        }
        if (finish) {
          call->SetAsDateTime("fage", row.age);
          call->SetAsInteger("fattr", row.attr);
          // Ends the life of row, so nothing below may use it.
          j.files.pop_back();
        }
      } else {
        call->SetAsString("path", j.path);
      }
      if (j.files.empty()) {
        // Remembered because the partner may still report that it could not keep the last piece;
        // PartnerFailed then finds the job here.
        finished_.insert(Key(j.user) + "\n" + j.path);
        slot->reset();
        if (--activeJobs_ <= 0) {
          activeJobs_ = 0;
          queue_.clear();
        }
        // Travels with the last file's last piece, or alone with the path when the job matched no
        // files.
        call->SetAsBoolean("stop", true);
        done = true;
      }
    }
  }
  // Reported before the call is sent, so a job's start comes ahead of its data and stop reports.
  for (const auto& [u, info] : started)
    Report(On_FileSendStart, u, info.first, info.second,
           [&](TRmtAbsPFileTransferUI& ui) { ui.DoSendStart(s, info.first, info.second); });
  if (!call) return false;
  if (Client()) Client()->SendToUser(s, user, std::move(call));
  if (sentBytes > 0)
    Report(On_FileSend, user, job, sentBytes,
           [&](TRmtAbsPFileTransferUI& ui) { ui.DoSend(s, job, sentBytes); });
  if (done)
    Report(On_FileSendStop, user, job, 0, [&](TRmtAbsPFileTransferUI& ui) { ui.DoSendStop(s, job, 0); });
  return true;
}
