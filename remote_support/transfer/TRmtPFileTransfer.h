#pragma once
// The portal module that moves files and folders between the host and its
// partners: offers ("putfile"), acceptances ("pfile") and chunks ("file")
// sent inside the portal client's send cycles; a job refused or failed on
// either side is reported to the other ("filefail"). Received files go into
// the inbox folder only. Each partner can have one partner object
// (TRmtAbsPFileTransferUI), which the module keeps informed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "remote_support/portal/TRmtPartner.h"

class TRmtPFileTransfer;
class TRmtAbsPFileTransferUI;

using TRmtPFileTransUserEvent = std::function<void(TRmtPFileTransfer* sender, const std::string& user)>;
using TRmtPFileTransFolderEvent = std::function<void(TRmtPFileTransfer* sender, const std::string& user,
                                                     const std::string& folder, int64_t size)>;
// A job refused or failed: the job name and the reason.
using TRmtPFileTransFailEvent = std::function<void(TRmtPFileTransfer* sender, const std::string& user,
                                                   const std::string& folder, const std::string& why)>;

class TRmtPFileTransfer : public TRmtPartnerModule {
 public:
  TRmtPFileTransfer() : TRmtPartnerModule("RmtPFileTransfer") {}

  bool BeTheHost = false;
  bool GwStoreParams = false;
  bool AccessControl = true;
  std::string FileInboxPath;
  int MinSendChunkSize = 4096;
  int MaxSendChunkSize = 102400;
  // The largest job a partner may announce; larger ones are refused.
  int64_t MaxReceiveSize = int64_t{4} << 30;

  bool GAllowUpload() const { return allowUpload_; }
  void SetGAllowUpload(bool v);
  bool GAllowUpload_Super() const { return allowUploadSuper_; }
  void SetGAllowUpload_Super(bool v);
  bool GAllowDownload() const { return allowDownload_; }
  void SetGAllowDownload(bool v);
  bool GAllowDownload_Super() const { return allowDownloadSuper_; }
  void SetGAllowDownload_Super(bool v);

  TRmtPModuleUserEvent OnUserJoined, OnUserLeft;
  TRmtPFileTransUserEvent OnNewUI;
  TRmtPFileTransUserEvent On_FileTransInit, On_FileTransOpen, On_FileTransClose;
  TRmtPFileTransFolderEvent On_FileSendStart, On_FileSend, On_FileSendUpdate, On_FileSendStop;
  TRmtPFileTransFolderEvent On_FileRecvStart, On_FileRecv, On_FileRecvStop;
  TRmtPFileTransFailEvent On_FileSendFail, On_FileRecvFail;

  // The user's partner object, nothing when there is none.
  TRmtAbsPFileTransferUI* UI(const std::string& user);

  void Open(const std::string& user) override;
  void Close(const std::string& user) override;
  // A file, a folder with everything below it, or a wildcard selection.
  void Send(const std::string& user, const std::string& path);

  bool MayUpload(const std::string& user);
  bool MayDownload(const std::string& user);

  void ModuleStart(Sender s, TRmtValueObject* data) override;
  void ModuleParams(Sender s, TRmtRecord* params) override;
  void UserJoinedMyGroup(Sender s, const std::string& group, const std::string& user) override;
  void UserLeftMyGroup(Sender s, const std::string& group, const std::string& user) override;
  void JoinedUsersGroup(Sender s, const std::string& group, const std::string& user) override;
  void LeftUsersGroup(Sender s, const std::string& group, const std::string& user) override;
  void DataReceived(Sender s, const std::string& user, TRmtFunctionInfo& call) override;
  bool WantsToSend(Sender s) override;
  void PrepareSend(Sender s) override;
  void ExecuteSend(Sender s) override;

 private:
  struct Row {
    std::string name;  // relative to the job's folder, "/" between parts
    TDateTime age = 0;
    int attr = 0;
    int64_t size = 0;
    int64_t sent = 0;
  };
  struct Job {
    std::string user, path, folder;
    std::vector<Row> files;
    int64_t size = 0;
    bool start = false;
  };
  // What a partner announced it would send under one job name.
  struct Incoming {
    int64_t size = 0;
    int64_t received = 0;
    bool failed = false;  // the rest of the job is dropped
  };
  using UIStep = std::function<void(TRmtAbsPFileTransferUI&)>;

  void StoreBool(bool& field, bool v, const char* param);
  std::unique_ptr<Job> MakeJob(const std::string& user, const std::string& path) const;
  void Fire(const TRmtPFileTransUserEvent& e, const std::string& user);
  void Fire(const TRmtPModuleUserEvent& e, const std::string& user);
  // Fires the event, then tells the user's partner object.
  void Report(const TRmtPFileTransFolderEvent& e, const std::string& user, const std::string& folder,
              int64_t size, const UIStep& step);
  void ReportFailed(const TRmtPFileTransFailEvent& e, const std::string& user, const std::string& folder,
                    const std::string& why, bool sending);
  // Init and open: the partner object is asked for first when there is none.
  void PartnerStep(const TRmtPFileTransUserEvent& e, const std::string& user, const UIStep& step);
  void Joined(Sender s, const std::string& user, bool mine);
  void Left(const std::string& user, bool mine);
  void CancelJobs(const std::string& user);  // under the lock
  void Receive(Sender s, const std::string& user, TRmtFunctionInfo& call);
  void Offered(Sender s, const std::string& user, TRmtFunctionInfo& call);
  // Tells the partner that a job it sends failed here.
  void SendFailure(Sender s, const std::string& user, const std::string& job, const std::string& why,
                   const TRmtFunctionInfo* offer);
  void PartnerFailed(Sender s, const std::string& user, TRmtFunctionInfo& call);
  bool SendStep(Sender s, int64_t& budget, int64_t& half);

  bool allowUpload_ = true, allowUploadSuper_ = true, allowDownload_ = true, allowDownloadSuper_ = true;

  std::mutex stateLock_;
  std::set<std::string> myGroup_;                                    // names in capitals
  std::map<std::string, std::vector<std::unique_ptr<Job>>> offers_;  // by name in capitals
  std::map<std::string, std::vector<std::string>> waiting_;          // by name in capitals
  std::vector<std::unique_ptr<Job>> queue_;
  int activeJobs_ = 0;
  bool hasData_ = false;
  std::set<std::string> progress_;
  std::map<std::string, Incoming> incoming_;  // user in capitals, "\n", job name
  std::set<std::string> finished_;            // jobs sent whole, keyed the same way

  // State of the current send cycle.
  std::vector<std::string> updates_;
  bool sendingActive_ = false;
};
