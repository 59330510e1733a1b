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

// A plain root object, one group and three units, built directly so the tests need no portfolio
// file. Only root is held by a unique_ptr; group and units are bare pointers into the tree, kept
// so that a test can compare what the model returns with the very object it put in.
struct Units {
  std::unique_ptr<TORUObject> root = std::make_unique<TORUObject>();
  TORUObject* group = nullptr;
  std::vector<TORUTenancy*> units;

  // Each object names its parent in the constructor and must still be added to that parent's child
  // list, because the model's rows follow the list. Adding with -1 keeps the order of creation:
  // row 2 is expected to be units[2].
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
  // The names are read from the objects themselves and not through the model, so a drop that only
  // reordered the model's rows would not pass. The cast is unchecked, so the group may hold
  // nothing but units.
  std::string Order() const {
    std::string text;
    for (int i = 0; i < group->NumberOfChildren(); ++i)
      text += (i ? "," : "") + static_cast<TORUTenancy*>(group->Child(i))->UnitAddressName;
    return text;
  }
};

// One tree runs through all the steps, so each step starts from what the one before left. The
// rename to "Shop A" comes first and is why that name stands in the drop cases.
TEST(PortfolioTreeModelTest, PassesTheModelTesterThroughRenameAndDrop) {
  UserInteractionGuard ui;
  Units tree;
  TPortfolioTreeModel model;
  // The tester is attached while the model is still empty, so it also watches the reset in
  // SetRoot. In Fatal mode a broken model signal ends the run instead of only being logged.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetRoot(tree.root.get());
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex group = model.index(0, 0);
  ASSERT_EQ(model.rowCount(group), 3);
  EXPECT_EQ(model.ObjectOf(model.index(2, 0, group)), tree.units[2]);
  EXPECT_EQ(model.IndexOf(tree.units[1]), model.index(1, 0, group));
  EXPECT_EQ(model.parent(model.index(1, 0, group)), group);
  // The root has no row of its own: the group is the single top row, and the root answers to the
  // invalid index that views use for the top.
  EXPECT_FALSE(model.IndexOf(tree.root.get()).isValid());

  EXPECT_TRUE(model.setData(model.index(0, 0, group), "Shop A"));
  EXPECT_EQ(tree.units[0]->UnitAddressName, "Shop A");
  // The shown text is the name, a colon and more, while setData takes the name alone.
  EXPECT_TRUE(model.index(0, 0, group).data().toString().startsWith("Shop A: "));
  EXPECT_FALSE(model.setData(group, "x")) << "a plain object has no name to give";

  struct Case {
    const char* name;
    int dragged;
    int target;
    const char* order;
  };
  // The cases run in turn on the same tree, and the numbers are rows at that moment. The first
  // moves row 0, Shop A, to the end; the second takes it from row 2 and drops it on Unit 2 at row
  // 0, which puts it back in front.
  const Case cases[] = {
      {"dropped down lands after the target", 0, 2, "Unit 2,Unit 3,Shop A"},
      {"dropped up lands before the target", 2, 0, "Shop A,Unit 2,Unit 3"},
  };
  for (const Case& c : cases) {
    TORUTenancy* dragged = static_cast<TORUTenancy*>(tree.group->Child(c.dragged));
    // Taken before the move. A model that did not update its persistent indexes would leave this
    // one on row 0, where Unit 2 stands after the first drop.
    QPersistentModelIndex held(model.IndexOf(dragged));
    std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOf(dragged)}));
    ASSERT_TRUE(data);
    const QModelIndex target = model.index(c.target, 0, group);
    // Row -1 with a valid parent means dropped on that item, not in the gap between two rows.
    ASSERT_TRUE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, target)) << c.name;
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, target)) << c.name;
    EXPECT_EQ(tree.Order(), c.order) << c.name;
    EXPECT_EQ(model.ObjectOf(held), dragged) << c.name << ": a held index follows its object";
  }
}

// Nothing is dropped here, only asked, so the tree keeps its order and each refusal has one cause.
// The first unit is the one dragged throughout.
TEST(PortfolioTreeModelTest, RefusesDropsItCannotPlace) {
  Units tree;
  TPortfolioTreeModel model;
  model.SetRoot(tree.root.get());
  const QModelIndex group = model.index(0, 0);
  std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0, group)}));
  EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(0, 0, group)))
      << "onto itself";
  EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, QModelIndex())) << "no node under it";
  EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::CopyAction, -1, 0, model.index(1, 0, group)))
      << "a copy";
  // This payload has the right type and the id of a real unit, but the model asked has started no
  // drag. Type and id alone must not be enough.
  QMimeData foreign;
  foreign.setData(TPortfolioTreeModel::kNodeMimeType, QByteArray::fromStdString(tree.units[0]->ORUID()));
  TPortfolioTreeModel other;
  other.SetRoot(tree.root.get());
  EXPECT_FALSE(other.canDropMimeData(&foreign, Qt::MoveAction, -1, 0, other.index(1, 0, other.index(0, 0))))
      << "a drag from elsewhere";
  // BeginRebuild and EndRebuild work as a pair: the rows go at the first call and come back at the
  // second from the same root, with no new SetRoot.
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
  // The view creates its editor as a widget inside itself when F2 is pressed, so it can be looked
  // up only after the key.
  auto* editor = view.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Editing starts from the bare name, not from the longer text the row shows.
  EXPECT_EQ(editor->text(), "Unit 2");
  editor->selectAll();
  QTest::keyClicks(editor, "Kiosk");
  EXPECT_EQ(editor->text(), "Kiosk");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits after the key is handled
  EXPECT_EQ(tree.units[1]->UnitAddressName, "Kiosk");
}

}  // namespace

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"

namespace {

// One portfolio: estate "E1" with units a1, a2; estate "E2" with unit b1.
struct File {
  std::unique_ptr<TORUPortfolioManager> manager = std::make_unique<TORUPortfolioManager>();
  TORUPortfolio* portfolio = nullptr;
  TORUEstate* e1 = nullptr;
  TORUEstate* e2 = nullptr;

  // The portfolio has to be there first, since Estate adds to it.
  File() {
    portfolio = manager->AddPortfolio();
    e1 = Estate("E1", {"a1", "a2"});
    e2 = Estate("E2", {"b1"});
  }
  TORUEstate* Estate(const char* name, std::initializer_list<const char*> units) {
    TORUEstate* estate = portfolio->AddEstate();
    estate->EstateName = name;
    for (const char* unit : units) estate->AddBlankTenancy()->UnitAddressName = unit;
    return estate;
  }
  // "P" stands for the portfolio; any other name is matched against the estates and then against
  // the units directly below them. The first match wins, so names must differ across the whole
  // file. An unknown name gives nullptr.
  TORUObject* Named(const std::string& name) const {
    for (TORUObject* o :
         {static_cast<TORUObject*>(portfolio), static_cast<TORUObject*>(e1), static_cast<TORUObject*>(e2)}) {
      if (name == "P" && o == portfolio) return o;
      if (auto* e = dynamic_cast<TORUEstate*>(o); e && e->EstateName == name) return e;
      for (int i = 0; i < o->NumberOfChildren(); ++i)
        if (auto* t = dynamic_cast<TORUTenancy*>(o->Child(i)); t && t->UnitAddressName == name) return t;
    }
    return nullptr;
  }
  // Writes the tree in child order on one line, such as "E1(a1,a2) E2(b1)", so that a case can
  // state the whole expected result. Children that are not estates or units are left out.
  std::string Layout() const {
    std::string text;
    for (int i = 0; i < portfolio->NumberOfChildren(); ++i) {
      auto* estate = dynamic_cast<TORUEstate*>(portfolio->Child(i));
      if (!estate) continue;
      text += (text.empty() ? "" : " ") + estate->EstateName + "(";
      for (int j = 0; j < estate->NumberOfChildren(); ++j)
        if (auto* t = dynamic_cast<TORUTenancy*>(estate->Child(j)))
          text += (j ? "," : "") + t->UnitAddressName;
      text += ")";
    }
    return text;
  }
};

// Every case builds its own File and model, so each layout is the effect of a single drop on
// "E1(a1,a2) E2(b1)".
TEST(PortfolioTreeDropTest, DropsFollowTheTreeRules) {
  struct Case {
    const char* name;
    const char* dragged;
    const char* target;
    bool accepted;
    const char* layout;
  };
  // A refused case repeats the starting layout. So does a1 dropped on E1, which is accepted though
  // the unit is already there. Dropped on E2, a1 goes behind the units already in it, giving
  // E2(b1,a1).
  const Case cases[] = {
      {"a unit onto a portfolio is refused", "a1", "P", false, "E1(a1,a2) E2(b1)"},
      {"a unit onto another estate moves there", "a1", "E2", true, "E1(a2) E2(b1,a1)"},
      {"a unit onto its own estate stays", "a1", "E1", true, "E1(a1,a2) E2(b1)"},
      {"a unit onto a unit of another estate joins that estate", "a2", "b1", true, "E1(a1) E2(b1,a2)"},
      {"a unit onto a later unit of its estate lands after it", "a1", "a2", true, "E1(a2,a1) E2(b1)"},
      {"an estate onto an estate lands after it", "E1", "E2", true, "E2(b1) E1(a1,a2)"},
      {"an estate onto a unit is refused", "E1", "b1", false, "E1(a1,a2) E2(b1)"},
      {"a portfolio is never dragged", "P", "E1", false, "E1(a1,a2) E2(b1)"},
  };
  for (const Case& c : cases) {
    File file;
    TPortfolioTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetRoot(file.manager.get());
    TORUObject* dragged = file.Named(c.dragged);
    TORUObject* target = file.Named(c.target);
    ASSERT_TRUE(dragged && target) << c.name;
    std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOf(dragged)}));
    // The drop is tried only once the model has agreed to it, in the order a view asks.
    const bool accepted = model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.IndexOf(target)) &&
                          model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, model.IndexOf(target));
    EXPECT_EQ(accepted, c.accepted) << c.name;
    EXPECT_EQ(file.Layout(), c.layout) << c.name;
    // Read after the drop, so the moved object is looked up in its new place.
    EXPECT_EQ(model.flags(model.IndexOf(dragged)).testFlag(Qt::ItemIsDragEnabled),
              std::string(c.dragged) != "P")
        << c.name;
  }
}

}  // namespace
