#pragma once
// The gateway protocol of the portal client: login, hosting start, the
// "Get" message loop, batched "Put" of the modules' output, the gateway's
// stored parameters and logout, over two remote-call client modules (the
// receiving one carries login, "Host"/"Control" and "Get"; the sending one
// the parameters, "Put" and "Logout").

#include <memory>
#include <mutex>
#include <string>

#include "remote_support/TRmtDataSet.h"
#include "remote_support/gateway/TRmtClientModule.h"
#include "remote_support/gateway/TRmtResult.h"
#include "remote_support/portal/TAbsPortalClient.h"

enum class TrmtpCompressLevel { rmtpCompNormal = 0, rmtpCompMax = 1, rmtpCompFast = 2, rmtpCompOff = 3 };

class TRmtPortalCli : public TAbsPortalClient {
 public:
  TRmtPortalCli();
  ~TRmtPortalCli() override;

  TRmtClientModule& ReceivingModule() { return receiving_; }
  TRmtClientModule& SendingModule() { return sending_; }

  // Logged in. Setting true starts (log in and host); false logs out.
  bool Active() const override;
  void SetActive(bool v) override;
  bool UserVisible() const override { return userVisible_; }
  void SetUserVisible(bool v) override;
  bool UserNotify() const override { return userNotify_; }
  void SetUserNotify(bool v) override;
  std::string LoginUserName() const override { return loginUserName_; }
  void SetLoginUserName(const std::string& v) override;
  const std::string& LoginPassword() const { return loginPassword_; }
  void SetLoginPassword(const std::string& v);
  bool GParamsLoaded() const override;
  // True issues "User.Get"; false only clears the flag.
  void SetGParamsLoaded(bool v) override;

  TrmtpCompressLevel DataCompress = TrmtpCompressLevel::rmtpCompNormal;
  int DataEncrypt() const { return receiving_.EncryptionKey(); }
  void SetDataEncrypt(int v);
  bool DataForceEncrypt() const { return receiving_.ForceEncryption(); }
  void SetDataForceEncrypt(bool v);
  const std::string& DataSecureKey() const { return receiving_.SecureKey(); }
  void SetDataSecureKey(const std::string& v);
  int RetryFirstLogin = 0;
  int RetryOtherCalls = 0;
  bool AutoSyncEvents = false;  // events already run on the client's thread

  std::string SessionGuid() const;
  int CallNumber() const;
  // The module's last error code: -1 after a reset or a lost connection,
  // -2 to -5 for the encryption and rejection failures, else the HTTP status.
  int LastErrorCode(bool receiving) const;
  // The text an error code is reported with.
  static std::string ErrorMessage(int code);

  // A new session; rows queued for sending go with the old one unless kept
  // (logging in again after a failure sends them once logged in).
  void ResetPortalSession(bool keepQueued = false);

  bool ClaimSendSlot() override;
  void SetUserParam(Sender s, const std::string& name, const TRmtValueObject* value) override;
  void AddUserParam(Sender s, const std::string& name, const TRmtValueObject* value) override;
  void DelUserParam(Sender s, const std::string& name, const TRmtValueObject* value) override;
  void BeginReceive() override;
  void EndReceive(Sender s) override;
  void FlushSend(Sender s) override;
  void SendToUser(Sender s, const std::string& user, std::unique_ptr<TRmtFunctionInfo> call) override;
  void SendToGroup(Sender s, const std::string& group, std::unique_ptr<TRmtFunctionInfo> call) override;
  void AddUserToGroup(Sender s, const std::string& user, const std::string& group) override;
  void RemoveUserFromGroup(Sender s, const std::string& user, const std::string& group) override;
  void RemoveGroup(Sender s, const std::string& group) override;
  void LeaveUserGroup(Sender s, const std::string& user, const std::string& group) override;

 protected:
  virtual void DoStart();
  virtual void DoLogout();
  // Lets events run until the module's connection has no requests left or
  // the time is up; true when it finished. The base has nothing to wait for.
  virtual bool WaitForModule(TRmtClientModule& module, int milliseconds);

 private:
  void BindModule(TRmtClientModule& m, bool receiving);
  void Issue(TRmtClientModule& m, const char* function, const TRmtResult& handler,
             const std::function<void(TRmtFunctionInfo&)>& fill = {});
  void IssueStartCall(const TRmtResult& controlOrHost, bool viaControl);
  void IssueGet();
  void IssueUserCall(const char* function, const std::string& name, const TRmtValueObject* value);
  int NextCallNumber();  // under the lock
  void SetLoggedIn(bool v);
  void ClearStartState();
  void FailWith(Sender s, const std::string& msg, bool fatal, bool logOut);
  void HandleGetResult(Sender s, TRmtValue* result);
  void DispatchMessages(Sender s, TRmtRecord& messages);
  void MaybeSend(Sender s);
  void SendPut(Sender s);
  void PackPendingRow();  // under the lock
  TRmtDataSet& Batch();   // under the lock
  void QueueRow(const std::function<void(TRmtDataSet&)>& fill);

  TRmtClientModule receiving_, sending_;
  TRmtResult logoutResult_, putResult_, controlResult_, hostResult_, getResult_, userSetResult_,
      userGetResult_;

  bool userVisible_ = false;
  bool userNotify_ = false;
  std::string loginUserName_, loginPassword_;

  mutable std::mutex lock_;
  std::string sessionGuid_;
  bool startPending_ = false;
  bool gParamsLoaded_ = false;
  bool loggedIn_ = false;
  int callNumber_ = 0;
  int receiveNesting_ = 0;
  bool sending_flag_ = false;
  bool sendClaimed_ = false;
  std::unique_ptr<TRmtDataSet> putBatch_;
  bool openRow_ = false;
  std::string openTarget_;
  bool openIsGroup_ = false;
  bool openHoldsArray_ = false;
  int errorCode_[2] = {-1, -1};  // receiving, sending
};
