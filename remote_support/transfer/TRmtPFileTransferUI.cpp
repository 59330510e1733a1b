#include "remote_support/transfer/TRmtPFileTransferUI.h"

#include <cmath>

#include "remote_support/RmtErrors.h"

int TRmtTransferSide::KBit(uint64_t now) const {
  if (BytesTotal <= 0 || now <= StartTime) return 0;
  return static_cast<int>(
      std::llround(static_cast<double>(BytesComplete) * 8 / static_cast<double>(now - StartTime)));
}

std::string TRmtTransferSide::ETA(uint64_t now) const {
  if (BytesTotal <= 0 || now <= StartTime) return {};
  const double speed = static_cast<double>(BytesComplete) / static_cast<double>(now - StartTime) * 1000;
  if (speed <= 0) return {};
  return RmtFormatEta(std::llround(static_cast<double>(BytesTotal - BytesComplete) / speed));
}

std::string RmtFormatEta(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

void TRmtPFileTransferUI::Init() {
  Send.Reset();
  Recv.Reset();
}

void TRmtPFileTransferUI::Close() { Init(); }

void TRmtPFileTransferUI::Start(TRmtTransferSide& side, const std::string& job, int64_t size, uint64_t now) {
  if (job.empty()) throw ERmtError("Folder undefined");
  side.FirstTime = side.FileCount == 0 && side.BytesTotal == 0;
  if (side.FirstTime) side.StartTime = now;
  ++side.FileCount;
  auto& j = side.Jobs[job];
  ++j.cnt;
  j.size += size;
  side.BytesTotal += size;
  side.FileDone = 0;
  side.FileSize = size;
  side.FileName = job;
}

TRmtTransferSide::Job& TRmtPFileTransferUI::Known(TRmtTransferSide& side, const std::string& job) {
  const auto it = side.Jobs.find(job);
  if (it == side.Jobs.end()) throw ERmtError("File \"" + job + "\" not initialized for upload.");
  return it->second;
}

void TRmtPFileTransferUI::Stop(TRmtTransferSide& side, const std::string& job, int64_t n) {
  side.FileName = job;
  auto& j = side.Jobs[job];
  if (--j.cnt <= 0) {
    j.sent += n;
    side.FileDone = side.FileSize = j.sent;
    side.BytesTotal += j.sent - j.size;
    side.Jobs.erase(job);
  }
}

void TRmtPFileTransferUI::SendStart(const std::string& job, int64_t size, uint64_t now) {
  Start(Send, job, size, now);
}

void TRmtPFileTransferUI::SendData(const std::string& job, int64_t n) {
  Send.BytesPrepared += n;
  Send.FileName = job;
  auto& j = Send.Jobs[job];
  j.sent += n;
  Send.FileDone = j.sent;
  Send.FileSize = j.size;
}

void TRmtPFileTransferUI::SendUpdate() { Send.BytesComplete = Send.BytesPrepared; }

void TRmtPFileTransferUI::SendStop(const std::string& job, int64_t n) {
  --Send.FileCount;
  Send.BytesPrepared += n;
  Stop(Send, job, n);
}

void TRmtPFileTransferUI::RecvStart(const std::string& job, int64_t size, uint64_t now) {
  Start(Recv, job, size, now);
}

void TRmtPFileTransferUI::RecvData(const std::string& job, int64_t n) {
  Recv.BytesComplete += n;
  Recv.FileName = job;
  auto& j = Known(Recv, job);
  j.sent += n;
  Recv.FileDone = j.sent;
  Recv.FileSize = j.size;
}

void TRmtPFileTransferUI::RecvStop(const std::string& job, int64_t n) {
  --Recv.FileCount;
  Recv.BytesComplete += n;
  Known(Recv, job);
  Stop(Recv, job, n);
}
