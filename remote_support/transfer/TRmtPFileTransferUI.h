#pragma once
// The partner objects of the file-transfer module: one per user, linked to
// the module under the user's name, told of every report about that
// partner; TRmtPFileTransferUI turns the reports into progress figures
// (jobs, bytes, speed, time left) and events for a window.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "remote_support/portal/TRmtPartner.h"

class TRmtPFileTransfer;

class TRmtAbsPFileTransferUI : public TRmtPartner {
 public:
  TRmtPFileTransfer* Module() const;
  // Links under UserName, which must be set first ("Set "UserName" before
  // linking to RmtPFileTransfer"); nullptr unlinks.
  void SetModule(TRmtPFileTransfer* module);

  // Reports of the module, with the connection that delivers them.
  virtual void DoInit(Sender) {}
  virtual void DoOpen(Sender) {}
  virtual void DoClose(Sender) {}
  virtual void DoSendStart(Sender, const std::string& /*job*/, int64_t /*size*/) {}
  virtual void DoSend(Sender, const std::string& /*job*/, int64_t /*size*/) {}
  virtual void DoSendUpdate(Sender) {}
  virtual void DoSendStop(Sender, const std::string& /*job*/, int64_t /*size*/) {}
  virtual void DoRecvStart(Sender, const std::string& /*job*/, int64_t /*size*/) {}
  virtual void DoRecv(Sender, const std::string& /*job*/, int64_t /*size*/) {}
  virtual void DoRecvStop(Sender, const std::string& /*job*/, int64_t /*size*/) {}
  // A job that was refused or could not be written, by either side.
  virtual void DoSendFailed(Sender, const std::string& /*job*/, const std::string& /*why*/) {}
  virtual void DoRecvFailed(Sender, const std::string& /*job*/, const std::string& /*why*/) {}

  // The local user sends a file or folder to this partner; nothing without a module.
  void Send(const std::string& path);
};

// One direction of the transfers with a partner.
struct TRmtTransferSide {
  std::string FileName;
  int64_t FileDone = 0, FileSize = 0;  // the current job
  int FileCount = 0;
  bool FirstTime = false;
  uint64_t StartTime = 0;
  int64_t BytesComplete = 0, BytesPrepared = 0, BytesTotal = 0;
  int Failed = 0;         // jobs refused or failed since the last reset
  std::string FailedWhy;  // the reason of the last one
  struct Job {
    int cnt = 0;
    int64_t size = 0, sent = 0;
  };
  std::map<std::string, Job> Jobs;

  void Reset() { *this = TRmtTransferSide(); }
  // kbit/s since the start; 0 before any time passed.
  int KBit(uint64_t now) const;
  // Time left as "hh:mm:ss"; empty while unknown.
  std::string ETA(uint64_t now) const;
};

// Hours, minutes and seconds joined by ":", two digits at least.
std::string RmtFormatEta(int64_t seconds);

class TRmtPFileTransferUI : public TRmtAbsPFileTransferUI {
 public:
  using TRmtPFileTransUIEvent = std::function<void(TRmtPFileTransferUI* sender)>;
  // The tick count in ms (default: the platform's).
  using Clock = std::function<uint64_t()>;

  TRmtPFileTransferUI();

  TRmtTransferSide Send_, Recv_;  // the published Send_... and Recv_... figures
  Clock Now;

  // Open count above 0; true requests open, false close.
  bool Active() const { return openCount_ > 0; }
  void SetActive(bool v);

  TRmtPFileTransUIEvent OnInit, OnOpen, OnClose, OnError, OnLogOut, OnSendStart, OnSend, OnSendUpdate,
      OnSendStop, OnRecvStart, OnRecv, OnRecvStop, OnSendFailed, OnRecvFailed;

  void DoLogOut(Sender s) override;
  void DoError(Sender s) override;
  void DoInit(Sender s) override;
  void DoOpen(Sender s) override;
  void DoClose(Sender s) override;
  // Raises "Folder undefined" for an empty job name.
  void DoSendStart(Sender s, const std::string& job, int64_t size) override;
  void DoSend(Sender s, const std::string& job, int64_t n) override;
  void DoSendUpdate(Sender s) override;
  void DoSendStop(Sender s, const std::string& job, int64_t n) override;
  void DoRecvStart(Sender s, const std::string& job, int64_t size) override;
  // Raise "File "<job>" not initialized for upload." for an unknown job.
  void DoRecv(Sender s, const std::string& job, int64_t n) override;
  void DoRecvStop(Sender s, const std::string& job, int64_t n) override;
  void DoSendFailed(Sender s, const std::string& job, const std::string& why) override;
  void DoRecvFailed(Sender s, const std::string& job, const std::string& why) override;

 private:
  void Raise(const TRmtPFileTransUIEvent& e);
  static void Start(TRmtTransferSide& side, const std::string& job, int64_t size, uint64_t now);
  static TRmtTransferSide::Job& Known(TRmtTransferSide& side, const std::string& job);
  static void Stop(TRmtTransferSide& side, const std::string& job, int64_t n);
  static void Fail(TRmtTransferSide& side, const std::string& job, const std::string& why);

  int openCount_ = 0;
};
