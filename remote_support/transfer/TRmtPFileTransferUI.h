#pragma once
// Progress of the transfers with one partner, per direction: jobs, bytes,
// speed and time left, from the file-transfer module's reports.

#include <cstdint>
#include <map>
#include <string>

struct TRmtTransferSide {
  std::string FileName;
  int64_t FileDone = 0, FileSize = 0;  // the current job
  int FileCount = 0;
  bool FirstTime = false;
  uint64_t StartTime = 0;
  int64_t BytesComplete = 0, BytesPrepared = 0, BytesTotal = 0;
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

class TRmtPFileTransferUI {
 public:
  TRmtTransferSide Send, Recv;

  void Init();
  void Close();
  // Raise "Folder undefined" for an empty job name.
  void SendStart(const std::string& job, int64_t size, uint64_t now);
  void SendData(const std::string& job, int64_t n);
  void SendUpdate();
  void SendStop(const std::string& job, int64_t n);
  void RecvStart(const std::string& job, int64_t size, uint64_t now);
  // Raise "File "<job>" not initialized for upload." for an unknown job.
  void RecvData(const std::string& job, int64_t n);
  void RecvStop(const std::string& job, int64_t n);

 private:
  static void Start(TRmtTransferSide& side, const std::string& job, int64_t size, uint64_t now);
  static TRmtTransferSide::Job& Known(TRmtTransferSide& side, const std::string& job);
  static void Stop(TRmtTransferSide& side, const std::string& job, int64_t n);
};
