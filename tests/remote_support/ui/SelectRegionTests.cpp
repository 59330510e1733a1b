/*
 * Draws a rectangle with the mouse over a plain picture, once forwards and once backwards, and
 * checks that releasing the button accepts the dialog with a normalised region.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "remote_support/ui/TdmSelectRegion.h"

TEST(SelectRegion, RectangleDrawnBackwardsIsNormalised) {
  struct Case {
    const char* name;
    QPoint press, release;
    QRect region;  // corners as the picker sets them: the far one at the pointer plus one
  };
  // QRect includes both corners, so the first drag gives 50 by 30 pixels. Backwards from (60,50)
  // to (10,20), the pointer end moves to (11,21) and the pressed end to (59,49), which gives 49 by
  // 29.
  const Case cases[] = {
      {"top-left to bottom-right", {10, 20}, {59, 49}, QRect(QPoint(10, 20), QPoint(59, 49))},
      {"bottom-right to top-left", {60, 50}, {10, 20}, QRect(QPoint(11, 21), QPoint(59, 49))},
  };
  for (const Case& c : cases) {
    QImage screen(100, 80, QImage::Format_RGB32);
    screen.fill(Qt::darkGreen);
    TdmSelectRegion picker(screen);
    picker.show();
    QTest::mousePress(&picker, Qt::LeftButton, {}, c.press);
    QTest::mouseMove(&picker, (c.press + c.release) / 2);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, c.release);
    EXPECT_EQ(picker.result(), QDialog::Accepted) << c.name;
    EXPECT_EQ(picker.Region(), c.region) << c.name;
  }
}
