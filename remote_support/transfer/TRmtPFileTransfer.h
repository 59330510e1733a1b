#pragma once
// The portal module that moves files and folders between the host and its
// partners: offers ("putfile"), acceptances ("pfile") and chunks ("file")
// sent inside the portal client's send cycles. Received files go into the
// inbox folder only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/TDateTime.h"
#include "remote_support/portal/TRmtPModule.h"

class TRmtPFileTransfer : public TRmtPModule {
 public:
  using UserEvent = std::function<void(TRmtPFileTransfer* sender, const std::string& user)>;
  using FolderEvent = std::function<void(TRmtPFileTransfer* sender, const std::string& user,
                                         const std::string& folder, int64_t size)>;

  TRmtPFileTransfer() = default;
  ~TRmtPFileTransfer() override;

  bool BeTheHost = false;
  bool GwStoreParams = false;
  bool AccessControl = true;
  std::string FileInboxPath;
  int MinSendChunkSize = 4096;
  int MaxSendChunkSize = 102400;

  bool GAllowUpload() const { return allowUpload_; }
  void SetGAllowUpload(bool v);
  bool GAllowUpload_Super() const { return allowUploadSuper_; }
  void SetGAllowUpload_Super(bool v);
  bool GAllowDownload() const { return allowDownload_; }
  void SetGAllowDownload(bool v);
  bool GAllowDownload_Super() const { return allowDownloadSuper_; }
  void SetGAllowDownload_Super(bool v);

  UserEvent OnUserJoined, OnUserLeft, OnNewUI;
  UserEvent On_FileTransInit, On_FileTransOpen, On_FileTransClose;
  FolderEvent On_FileSendStart, On_FileSend, On_FileSendUpdate, On_FileSendStop;
  FolderEvent On_FileRecvStart, On_FileRecv, On_FileRecvStop;

  void Open(const std::string& user);
  void Close(const std::string& user);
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
  };

  void StoreBool(bool& field, bool v, const char* param);
  std::unique_ptr<Job> MakeJob(const std::string& user, const std::string& path) const;
  void Fire(const UserEvent& e, const std::string& user);
  void Fire(const FolderEvent& e, const std::string& user, const std::string& folder, int64_t size);
  void Joined(Sender s, const std::string& user, bool mine);
  void Left(const std::string& user, bool mine);
  void CancelJobs(const std::string& user);  // under the lock
  void Receive(const std::string& user, TRmtFunctionInfo& call);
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

  // State of the current send cycle.
  std::vector<std::string> updates_;
  bool sendingActive_ = false;
};
