// The portfolio tree's item model over an object tree: structure, in-place
// rename and the drag rules for units, checked through a real tree view.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "app/ui/PortfolioTreeModel.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUObject.h"
#include "platform/UserInteraction.h"

namespace {

struct Units {
  std::unique_ptr<TORUObject> root = std::make_unique<TORUObject>();
  TORUObject* group = nullptr;
  std::vector<TORUTenancy*> units;

  Units() {
    group = new TORUObject(root.get());
    root->AddChild(group, -1);
    for (const char* name : {"Unit 1", "Unit 2", "Unit 3"}) {
      auto* unit = new TORUTenancy(group);
      unit->TenantName = "Tenant";
      unit->UnitAddressName = name;
      group->AddChild(unit, -1);
      units.push_back(unit);
    }
  }
  std::string Order() const {
    std::string text;
    for (int i = 0; i < group->NumberOfChildren(); ++i)
      text += (i ? "," : "") + static_cast<TORUTenancy*>(group->Child(i))->UnitAddressName;
    return text;
  }
};

TEST(PortfolioTreeModelTest, PassesTheModelTesterThroughRenameAndDrop) {
  UserInteractionGuard ui;
  Units tree;
  TPortfolioTreeModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetRoot(tree.root.get());
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex group = model.index(0, 0);
  ASSERT_EQ(model.rowCount(group), 3);
  EXPECT_EQ(model.ObjectOf(model.index(2, 0, group)), tree.units[2]);
  EXPECT_EQ(model.IndexOf(tree.units[1]), model.index(1, 0, group));
  EXPECT_EQ(model.parent(model.index(1, 0, group)), group);
  EXPECT_FALSE(model.IndexOf(tree.root.get()).isValid());

  EXPECT_TRUE(model.setData(model.index(0, 0, group), "Shop A"));
  EXPECT_EQ(tree.units[0]->UnitAddressName, "Shop A");
  EXPECT_TRUE(model.index(0, 0, group).data().toString().startsWith("Shop A: "));
  EXPECT_FALSE(model.setData(group, "x")) << "a plain object has no name to give";

  struct Case { const char* name; int dragged; int target; const char* order; };
  const Case cases[] = {
      {"dropped down lands after the target", 0, 2, "Unit 2,Unit 3,Shop A"},
      {"dropped up lands before the target", 2, 0, "Shop A,Unit 2,Unit 3"},
  };
  for (const Case& c : cases) {
    TORUTenancy* dragged = static_cast<TORUTenancy*>(tree.group->Child(c.dragged));
    QPersistentModelIndex held(model.IndexOf(dragged));
    std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOf(dragged)}));
    ASSERT_TRUE(data);
    const QModelIndex target = model.index(c.target, 0, group);
    ASSERT_TRUE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, target)) << c.name;
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, target)) << c.name;
    EXPECT_EQ(tree.Order(), c.order) << c.name;
    EXPECT_EQ(model.ObjectOf(held), dragged) << c.name << ": a held index follows its object";
  }
}

TEST(PortfolioTreeModelTest, RefusesDropsItCannotPlace) {
  Units tree;
  TPortfolioTreeModel model;
  model.SetRoot(tree.root.get());
  const QModelIndex group = model.index(0, 0);
  std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0, group)}));
  EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(0, 0, group)))
      << "onto itself";
  EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, QModelIndex())) << "no node under it";
  EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::CopyAction, -1, 0, model.index(1, 0, group))) << "a copy";
  QMimeData foreign;
  foreign.setData(TPortfolioTreeModel::kNodeMimeType, QByteArray::fromStdString(tree.units[0]->ORUID()));
  TPortfolioTreeModel other;
  other.SetRoot(tree.root.get());
  EXPECT_FALSE(other.canDropMimeData(&foreign, Qt::MoveAction, -1, 0, other.index(1, 0, other.index(0, 0))))
      << "a drag from elsewhere";
  model.BeginRebuild();
  EXPECT_EQ(model.rowCount(), 0) << "nothing is shown while the tree is rebuilt";
  model.EndRebuild();
  EXPECT_EQ(model.rowCount(), 1);
}

TEST(PortfolioTreeModelTest, UnitIsRenamedInPlaceByTyping) {
  UserInteractionGuard ui;
  Units tree;
  TPortfolioTreeModel model;
  model.SetRoot(tree.root.get());
  QTreeView view;
  view.setModel(&model);
  view.setEditTriggers(QAbstractItemView::EditKeyPressed);
  view.expandAll();
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.setCurrentIndex(model.IndexOf(tree.units[1]));
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_F2);
  auto* editor = view.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "Unit 2");
  editor->selectAll();
  QTest::keyClicks(editor, "Kiosk");
  EXPECT_EQ(editor->text(), "Kiosk");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits after the key is handled
  EXPECT_EQ(tree.units[1]->UnitAddressName, "Kiosk");
}

}  // namespace
