// The "TVX Import Filter" dialog, driven through its widgets.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

#include "data/ui/fmTolvarImportFilter.h"

namespace {

// Runs AAction on the filter dialog once it is shown modally.
void WhenShown(std::function<void(TTolvarFilterForm*)> AAction) {
  // The timer lives on the heap because it must outlast this function: the caller goes on to
  // GetFilter, which blocks in the dialog's own event loop, and the timer fires from within that
  // loop.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, AAction] {
    if (auto* form = qobject_cast<TTolvarFilterForm*>(QApplication::activeModalWidget())) {
      // Stopped before the action runs, so the action cannot be started twice. Deletion is
      // deferred because this code runs inside the timer's own signal.
      timer->stop();
      timer->deleteLater();
      AAction(form);
    }
  });
  timer->start();
}

void Untick(QListWidget* AList, int ARow) {
  QListWidgetItem* item = AList->item(ARow);
  const QRect rect = AList->visualItemRect(item);
  // the check box sits at the left of the row
  QTest::mouseClick(AList->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
}

TEST(TolvarFilterForm, ShowsTheThreePartsAllChecked) {
  TTolvarFilterForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "TVX Import Filter");
  QListWidget* list = form.CheckList();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "Tenancy and Unit Data (Required)");
  // The required row is disabled, so a click cannot clear it.
  EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsEnabled);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i)->checkState(), Qt::Checked) << i;
  // The choice names only the two optional parts; the required one is not part of it.
  EXPECT_EQ(form.Choice(), (TTolvarFilter{tvxCosts, tvxValuation}));
  if (const char* shot = std::getenv("KESTRO_SCREENSHOT_DIR"))
    form.grab().save(QString(shot) + "/TolvarFilterForm.png");
}

TEST(TolvarFilterForm, OKGivesTheCheckedParts) {
  WhenShown([](TTolvarFilterForm* AForm) {
    // Row 2 stands for the costs: clearing it leaves only the valuation in the filter.
    Untick(AForm->CheckList(), 2);
    Untick(AForm->CheckList(), 0);  // required: stays checked
    QTest::mouseClick(AForm->OKButton(), Qt::LeftButton);
  });
  // Starts with a value that differs from the expected one, to show that the result replaces it.
  TTolvarFilter filter{tvxCosts};
  EXPECT_TRUE(TTolvarFilterForm::GetFilter(filter));
  EXPECT_EQ(filter, TTolvarFilter{tvxValuation});
}

TEST(TolvarFilterForm, ClosingImportsNoOptionalPart) {
  WhenShown([](TTolvarFilterForm* AForm) { AForm->reject(); });
  // Starts with both parts set, so an empty filter afterwards can only come from the rejected
  // dialog.
  TTolvarFilter filter{tvxCosts, tvxValuation};
  EXPECT_FALSE(TTolvarFilterForm::GetFilter(filter));
  EXPECT_TRUE(filter.Empty());
}

}  // namespace
