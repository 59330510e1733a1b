// Windows and pop-ups are kept inside the screen's available area.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ui/ScreenFit.h"

namespace {

// The pop-up and rectangle tests use this fixed area, so their expected numbers do not depend on
// the real screen; the window tests ask the primary screen instead.
const QRect kArea(0, 0, 1024, 768);

// A pop-up goes under its control when it fits: 100 + 22 puts its top at 122. Otherwise it goes
// above, where 700 - 200 gives 500, and its right edge lines up with the control's when it is too
// wide, so 900 + 120 - 300 gives 720. With too little room on both sides it is held inside the
// area, as 768 - 500 gives 268.
TEST(ScreenFit, PopupGoesWhereItFits) {
  struct Case {
    const char* name;
    QSize size;
    QRect anchor;
    QRect expected;
  } cases[] = {
      {"below, from the control's left edge", {300, 200}, {100, 100, 120, 22}, {100, 122, 300, 200}},
      {"above when no room below", {300, 200}, {100, 700, 120, 22}, {100, 500, 300, 200}},
      {"right-aligned when it would pass the right edge",
       {300, 200},
       {900, 100, 120, 22},
       {720, 122, 300, 200}},
      {"above and right-aligned in the bottom-right corner",
       {300, 200},
       {900, 740, 120, 22},
       {720, 540, 300, 200}},
      // The running-yield drop-down is wider and taller than room on either side.
      {"shrunk to the screen", {1066, 900}, {500, 400, 120, 22}, {0, 0, 1024, 768}},
      {"on the side with more room, inside the screen",
       {300, 500},
       {100, 300, 120, 22},
       {100, 268, 300, 500}},
  };
  for (const Case& c : cases) {
    const QRect got = PopupRect(c.size, c.anchor, kArea);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_TRUE(kArea.contains(got)) << c.name;
  }
}

// A side longer than the area is cut to it, and one that fits is only moved: the width of 1134
// becomes 1024 at x = 0, while the height of 684 stays and moves up to 768 - 684 = 84.
TEST(ScreenFit, RectanglesAreMovedAndShrunkIntoTheArea) {
  EXPECT_EQ(FitRectInto({-30, 10, 1084, 722}, kArea), QRect(0, 10, 1024, 722));
  EXPECT_EQ(FitRectInto({900, 700, 400, 300}, kArea), QRect(624, 468, 400, 300));
  EXPECT_EQ(FitRectInto({10, 10, 400, 300}, kArea), QRect(10, 10, 400, 300));
  EXPECT_EQ(FitRectInto({2000, 1500, 1134, 684}, kArea), QRect(0, 84, 1024, 684));
}

TEST(ScreenFit, AWindowFromASavedPlaceOffTheScreenIsBroughtBack) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  window.resize(area.width() + 200, area.height() / 2);
  window.move(area.right() - 50, area.top() - 40);
  // Fitted before it is shown, yet checked afterwards by frameGeometry(), so the title bar and
  // borders have to fit as well.
  FitWindowToScreen(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(area.contains(window.frameGeometry()))
      << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
}

TEST(ScreenFit, EveryWindowShownIsFittedOnceTheProgramAsksForIt) {
  // Nothing in this test calls FitWindowToScreen(), so showing the window has to trigger the
  // fitting.
  InstallScreenFitting();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  // Starts 30 pixels too far left and reaches about 200 below the area; the size check at the end
  // shows that it was moved and not shrunk.
  window.setGeometry(-30, area.bottom() - 100, 400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(area.contains(window.frameGeometry()));
  EXPECT_EQ(window.size(), QSize(400, 300));
}

}  // namespace
