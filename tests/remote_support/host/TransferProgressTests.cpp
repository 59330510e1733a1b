/*
 * Tests the progress figures of a file transfer and the link between a progress object and its
 * module. The tests call the report methods directly, in the order start, data, stop or failure,
 * and replace the clock through Now so that speed and time left come out exact. Received and sent
 * bytes are kept on separate sides, Recv_ and Send_, which hold the running jobs and their totals.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../RmtTestSupport.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "remote_support/transfer/TRmtPFileTransferUI.h"

TEST(RmtTransferProgress, TimeLeftText) {
  // 3661 seconds are one hour, one minute and one second. Hours are not turned into days and may
  // take three digits, as 360000 seconds show.
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {3661, "01:01:01"}, {59, "00:00:59"}, {60, "00:01:00"}, {0, "00:00:00"}, {360000, "100:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(RmtFormatEta(c.seconds), c.text) << c.seconds;
}

TEST(RmtTransferProgress, SpeedAndTimeLeftFromCompletedBytes) {
  TRmtPFileTransferUI ui;
  uint64_t now = 1000;
  ui.Now = [&] { return now; };
  ui.DoRecvStart(nullptr, "big.bin", 250000);
  ui.DoRecv(nullptr, "big.bin", 102400);
  // The clock is in milliseconds and the job began at 1000. 102400 bytes are 819200 bits, which
  // gives 819 kilobits; 147600 / 102400 is 1.44, shown as one second.
  EXPECT_EQ(ui.Recv_.KBit(2000), 819) << "102,400 bytes in one second";
  EXPECT_EQ(ui.Recv_.ETA(2000), "00:00:01") << "147,600 bytes left at 102,400 a second";
  ui.DoRecv(nullptr, "big.bin", 102400);
  int64_t complete = 0;
  // The totals are copied inside the handler because they are cleared after it. The job is already
  // gone by then, but its bytes still stand.
  ui.OnRecvStop = [&](TRmtPFileTransferUI* u) {
    complete = u->Recv_.BytesComplete;
    EXPECT_EQ(u->Recv_.FileCount, 0);
    EXPECT_TRUE(u->Recv_.Jobs.empty());
  };
  // The stop report brings the last bytes: 102400 + 102400 + 45200 = 250000.
  ui.DoRecvStop(nullptr, "big.bin", 45200);
  EXPECT_EQ(complete, 250000);
  EXPECT_EQ(ui.Recv_.BytesTotal, 0) << "the side starts afresh once everything arrived";
}

TEST(RmtTransferProgress, ReportsForUnknownJobsAreRefused) {
  TRmtPFileTransferUI ui;
  ui.Now = [] { return uint64_t{0}; };
  EXPECT_EQ(ErrorOf([&] { ui.DoRecvStop(nullptr, "x", 1); }), "File \"x\" not initialized for upload.");
  EXPECT_EQ(ErrorOf([&] { ui.DoSendStart(nullptr, "", 1); }), "Folder undefined");
  ui.DoSendStart(nullptr, "a", 10);
  ui.DoSendStart(nullptr, "b", 10);
  EXPECT_EQ(ui.Send_.FileCount, 2) << "two jobs at once";
  // DoSend just notes the bytes; DoSendUpdate adds them to the total.
  ui.DoSend(nullptr, "b", 10);
  ui.DoSendUpdate(nullptr);
  EXPECT_EQ(ui.Send_.BytesComplete, 10) << "sent bytes count once the next cycle confirms them";
}

TEST(RmtTransferProgress, AFailedJobEndsAsFailed) {
  TRmtPFileTransferUI ui;
  ui.Now = [] { return uint64_t{0}; };
  ui.DoRecvStart(nullptr, "a.txt", 100);
  ui.DoRecv(nullptr, "a.txt", 40);
  std::string shown;
  // Read in the handler: of 100 announced bytes 40 arrived, and the total drops from 100 to 40, so
  // the failed job leaves nothing open.
  ui.OnRecvFailed = [&](TRmtPFileTransferUI* u) {
    shown = u->Recv_.FailedWhy + " " + std::to_string(u->Recv_.Failed) + " " +
            std::to_string(u->Recv_.BytesComplete) + "/" + std::to_string(u->Recv_.BytesTotal);
  };
  ui.DoRecvFailed(nullptr, "a.txt", "The file cannot be written.");
  EXPECT_EQ(shown, "The file cannot be written. 1 40/40") << "the total is what arrived";
}

TEST(RmtTransferProgress, OnePartnerObjectPerUserAndModule) {
  TRmtPFileTransferUI first, second;
  // Held by pointer so that the test can end the module before the two objects.
  auto module = std::make_unique<TRmtPFileTransfer>();
  EXPECT_EQ(ErrorOf([&] { first.SetModule(module.get()); }),
            "Set \"UserName\" before linking to RmtPFileTransfer");
  first.SetUserName("staff");
  first.SetModule(module.get());
  // The name is the key under which the module finds the object, so it may change while linked but
  // not become empty.
  EXPECT_EQ(ErrorOf([&] { first.SetUserName(""); }),
            "Can not clear \"UserName\" while linked to RmtPFileTransfer");
  // The lookup ignores case.
  EXPECT_EQ(module->UI("STAFF"), &first);
  second.SetUserName("staff");
  second.SetModule(module.get());
  EXPECT_EQ(module->UI("staff"), &second);
  EXPECT_EQ(first.Module(), nullptr) << "the second object for a user unlinks the first";
  // Renaming a linked object moves it to the new key and frees the old one.
  second.SetUserName("other");
  EXPECT_EQ(module->UI("staff"), nullptr);
  EXPECT_EQ(module->UI("other"), &second);
  module.reset();
  EXPECT_EQ(second.Module(), nullptr) << "a module that goes unlinks its objects";
}
