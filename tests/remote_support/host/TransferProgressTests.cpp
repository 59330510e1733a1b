#include <gtest/gtest.h>

#include "../RmtTestSupport.h"
#include "remote_support/transfer/TRmtPFileTransferUI.h"

TEST(RmtTransferProgress, TimeLeftText) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {3661, "01:01:01"}, {59, "00:00:59"}, {60, "00:01:00"}, {0, "00:00:00"}, {360000, "100:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(RmtFormatEta(c.seconds), c.text) << c.seconds;
}

TEST(RmtTransferProgress, SpeedAndTimeLeftFromCompletedBytes) {
  TRmtPFileTransferUI ui;
  ui.RecvStart("big.bin", 250000, 1000);
  ui.RecvData("big.bin", 102400);
  EXPECT_EQ(ui.Recv.KBit(2000), 819) << "102,400 bytes in one second";
  EXPECT_EQ(ui.Recv.ETA(2000), "00:00:01") << "147,600 bytes left at 102,400 a second";
  ui.RecvData("big.bin", 102400);
  ui.RecvStop("big.bin", 45200);
  EXPECT_EQ(ui.Recv.BytesComplete, 250000);
  EXPECT_EQ(ui.Recv.FileCount, 0);
  EXPECT_TRUE(ui.Recv.Jobs.empty());
}

TEST(RmtTransferProgress, ReportsForUnknownJobsAreRefused) {
  TRmtPFileTransferUI ui;
  EXPECT_EQ(ErrorOf([&] { ui.RecvStop("x", 1); }), "File \"x\" not initialized for upload.");
  EXPECT_EQ(ErrorOf([&] { ui.SendStart("", 1, 0); }), "Folder undefined");
  ui.SendStart("a", 10, 0);
  ui.SendStart("b", 10, 0);
  EXPECT_EQ(ui.Send.FileCount, 2) << "two jobs at once";
  ui.SendData("b", 10);
  ui.SendUpdate();
  EXPECT_EQ(ui.Send.BytesComplete, 10) << "sent bytes count once the next cycle confirms them";
}
