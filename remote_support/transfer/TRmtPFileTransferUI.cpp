/*
 * Turns the module's reports about one partner into running totals, one set per direction, and
 * raises events for a window. A job enters the side's map in Start under its name, grows with each
 * chunk report and leaves in Stop or Fail. Received bytes count as complete at once; sent bytes
 * are only prepared until DoSendUpdate or DoSendFailed moves them over. Once no job is left the
 * side's figures go back to zero, after the event, so a handler must read the last figures while
 * it runs.
 */
#include "remote_support/transfer/TRmtPFileTransferUI.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"

// ---- the partner object

TRmtPFileTransfer* TRmtAbsPFileTransferUI::Module() const {
  // The cast holds only while the link is made with a TRmtPFileTransfer, as SetModule does.
  return static_cast<TRmtPFileTransfer*>(Linked());
}

void TRmtAbsPFileTransferUI::SetModule(TRmtPFileTransfer* module) { Link(module); }

void TRmtAbsPFileTransferUI::Send(const std::string& path) {
  if (Module() && !UserName().empty()) Module()->Send(UserName(), path);
}

// ---- figures

int TRmtTransferSide::KBit(uint64_t now) const {
  if (BytesTotal <= 0 || now <= StartTime) return 0;
  // Bits per millisecond equal kbit/s: 125000 bytes in 1000 ms give 1000.
  return static_cast<int>(
      std::llround(static_cast<double>(BytesComplete) * 8 / static_cast<double>(now - StartTime)));
}

std::string TRmtTransferSide::ETA(uint64_t now) const {
  if (BytesTotal <= 0 || now <= StartTime) return {};
  const double speed = static_cast<double>(BytesComplete) / static_cast<double>(now - StartTime) * 1000;
  // With nothing complete yet the division below would be by zero. Otherwise 1000000 of 3000000
  // bytes after 2000 ms make 500000 bytes/s, so 4 seconds are left.
  if (speed <= 0) return {};
  return RmtFormatEta(std::llround(static_cast<double>(BytesTotal - BytesComplete) / speed));
}

std::string RmtFormatEta(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // Hours are not wrapped into days: 3725 gives "01:02:05", 360000 gives "100:00:00".
  return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

// ---- the progress object

TRmtPFileTransferUI::TRmtPFileTransferUI() : Now([] { return TickCount(); }) {}

void TRmtPFileTransferUI::Raise(const TRmtPFileTransUIEvent& e) {
  // Calling an empty std::function would throw, so events without a handler are skipped.
  if (e) Notify([&] { e(this); });
}

void TRmtPFileTransferUI::SetActive(bool v) {
  if (v)
    Open();
  else
    Close();
}

void TRmtPFileTransferUI::DoInit(Sender) {
  Send_.Reset();
  Recv_.Reset();
  Raise(OnInit);
}

void TRmtPFileTransferUI::DoOpen(Sender) {
  if (openCount_++ == 0) Raise(OnOpen);
}

void TRmtPFileTransferUI::DoClose(Sender) {
  // Opens nest: after two opens only the second close resets and raises OnClose. A close that
  // arrives after an error or logout has zeroed the count is ignored.
  if (openCount_ <= 0) return;
  if (--openCount_ > 0) return;
  Send_.Reset();
  Recv_.Reset();
  Raise(OnClose);
}

void TRmtPFileTransferUI::DoError(Sender) {
  openCount_ = 0;
  Send_.Reset();
  Recv_.Reset();
  Raise(OnError);
}

void TRmtPFileTransferUI::DoLogOut(Sender) {
  openCount_ = 0;
  Send_.Reset();
  Recv_.Reset();
  Raise(OnLogOut);
}

void TRmtPFileTransferUI::Start(TRmtTransferSide& side, const std::string& job, int64_t size, uint64_t now) {
  if (job.empty()) throw ERmtError("Folder undefined");
  // Must be tested before the counters below change. Later jobs keep the first one's StartTime, so
  // the speed is an average over the whole batch.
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
    // Swaps the announced size for the real one: a job announced with 100 bytes that sent 60 and
    // ends with 30 lowers the total by 10.
    side.BytesTotal += j.sent - j.size;
    side.Jobs.erase(job);
  }
}

// The job ends where it stands and counts as failed; a job never started
// (an offer refused at once) only counts.
void TRmtPFileTransferUI::Fail(TRmtTransferSide& side, const std::string& job, const std::string& why) {
  ++side.Failed;
  side.FailedWhy = why;
  side.FileName = job;
  const auto it = side.Jobs.find(job);
  if (it == side.Jobs.end()) return;
  --side.FileCount;
  // Takes only the missing bytes out of the total: failing at 60 of 100 lowers it by 40, so the
  // time left no longer waits for them.
  side.BytesTotal += it->second.sent - it->second.size;
  side.FileDone = it->second.sent;
  side.Jobs.erase(it);
}

void TRmtPFileTransferUI::DoSendStart(Sender, const std::string& job, int64_t size) {
  Start(Send_, job, size, Now());
  Raise(OnSendStart);
  Send_.FirstTime = false;
}

void TRmtPFileTransferUI::DoSend(Sender, const std::string& job, int64_t n) {
  Send_.BytesPrepared += n;
  Send_.FileName = job;
  auto& j = Send_.Jobs[job];
  j.sent += n;
  Send_.FileDone = j.sent;
  Send_.FileSize = j.size;
  Raise(OnSend);
}

void TRmtPFileTransferUI::DoSendUpdate(Sender) {
  Send_.BytesComplete = Send_.BytesPrepared;
  Raise(OnSendUpdate);
  // The reset waits until here, not in DoSendStop, because the last bytes become complete only in
  // this step.
  if (Send_.FileCount == 0) Send_.Reset();
}

void TRmtPFileTransferUI::DoSendStop(Sender, const std::string& job, int64_t n) {
  --Send_.FileCount;
  Send_.BytesPrepared += n;
  Stop(Send_, job, n);
  Raise(OnSendStop);
}

void TRmtPFileTransferUI::DoSendFailed(Sender, const std::string& job, const std::string& why) {
  Fail(Send_, job, why);
  Send_.BytesComplete = Send_.BytesPrepared;
  Raise(OnSendFailed);
  if (Send_.FileCount == 0) Send_.Reset();
}

void TRmtPFileTransferUI::DoRecvStart(Sender, const std::string& job, int64_t size) {
  Start(Recv_, job, size, Now());
  Raise(OnRecvStart);
  Recv_.FirstTime = false;
}

void TRmtPFileTransferUI::DoRecv(Sender, const std::string& job, int64_t n) {
  Recv_.BytesComplete += n;
  Recv_.FileName = job;
  auto& j = Known(Recv_, job);
  j.sent += n;
  Recv_.FileDone = j.sent;
  Recv_.FileSize = j.size;
  Raise(OnRecv);
}

void TRmtPFileTransferUI::DoRecvStop(Sender, const std::string& job, int64_t n) {
  --Recv_.FileCount;
  Recv_.BytesComplete += n;
  // Called only for its exception: Stop looks the job up with [], which would quietly create an
  // unknown one.
  Known(Recv_, job);
  Stop(Recv_, job, n);
  Raise(OnRecvStop);
  if (Recv_.FileCount == 0) Recv_.Reset();
}

void TRmtPFileTransferUI::DoRecvFailed(Sender, const std::string& job, const std::string& why) {
  Fail(Recv_, job, why);
  Raise(OnRecvFailed);
  if (Recv_.FileCount == 0) Recv_.Reset();
}
