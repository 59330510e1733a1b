// A valuation run on its worker thread and the window's own timers.
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "app/ui/valuation/RunWithProgress.h"

namespace {

// Both timers are due after 20 ms and the work takes 400 ms, so an unheld timer has ample time to
// fire during it. The other dialog's timer also proves that events are still handled while the
// work runs.
TEST(RunWithProgress, TheWindowsTimersWaitForTheRunAndOtherWindowsKeepTheirs) {
  QWidget window;
  auto* frame = new QWidget(&window);
  window.show();
  QDialog other;

  // Atomic because the work sets it while the timer slots read it from the test's thread; the
  // plain flags are touched on that thread alone.
  std::atomic<bool> running{false};
  bool frameFiredDuringRun = false, frameFired = false, otherFiredDuringRun = false;
  QTimer frameTimer(frame);
  frameTimer.setSingleShot(true);
  QObject::connect(&frameTimer, &QTimer::timeout, [&] {
    frameFired = true;
    frameFiredDuringRun = frameFiredDuringRun || running;
  });
  QTimer otherTimer(&other);
  QObject::connect(&otherTimer, &QTimer::timeout,
                   [&] { otherFiredDuringRun = otherFiredDuringRun || running; });

  frameTimer.start(20);
  otherTimer.start(20);
  RunWithProgress(frame, "Valuing", [&] {
    running = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    running = false;
  });
  EXPECT_FALSE(frameFiredDuringRun);
  EXPECT_TRUE(otherFiredDuringRun);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frameFired; }, 2000)) << "a held timer fires after the run";
}

}  // namespace
