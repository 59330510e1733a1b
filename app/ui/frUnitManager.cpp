/*
 * Shows the portfolio tree beside a detail frame for the selected object and carries out the
 * commands that add, copy, delete and find objects. Toolbar and menu entries mostly send notices
 * through the main data module, and the frame's own subscriptions turn these into calls on itself.
 * A change of the tree's current row runs SelectionChanged, which swaps or refills the detail
 * frame and publishes the object to the module. Commands that add objects go through AddAndSelect,
 * which wraps the change in a model rebuild, while loading and deleting use the two phases of
 * NotifyNewFileLoaded. FInitialising and the model's Rebuilding() keep half-built states from
 * being published.
 */
#include "app/ui/frUnitManager.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dmKestro.h"
#include "app/ui/DetailsFrameFactory.h"
#include "app/ui/ORUBaseFrame.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/fmFindInTreeView.h"
#include "app/ui/tenancy/fmQuickAdd.h"
#include "app/ui/valuation/YieldHints.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORUCost.h"
#include "model/costs/ORUGroundRent.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/holdings/ORUTreeRules.h"
#include "model/tree/ORUObjectCopier.h"
#include "platform/UserInteraction.h"

namespace {

// The least width of the details area; a wider frame raises only the maximum and the size hint,
// through SetWantedWidth.
constexpr int kDetailsWidth = 428;
constexpr int kTreeMinWidth = 160;

// Asks for the width its frame wants, but gives way down to the panel's own
// width in a narrow window, scrolling the frame sideways.
class TDetailsScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  void SetWantedWidth(int AWidth) {
    FWantedWidth = AWidth;
    setMaximumWidth(AWidth);
    // The layout caches size hints, so it has to be told that sizeHint() now gives another width.
    updateGeometry();
  }
  QSize sizeHint() const override { return {FWantedWidth, QScrollArea::sizeHint().height()}; }

 private:
  int FWantedWidth = kDetailsWidth;
};

// The object itself when it is of kind T, else its nearest ancestor of that kind.
template <class T>
T* Nearest(TORUObject* AObject) {
  // The walk starts at AObject itself and ends after the root; a null object gives null at once.
  for (TORUObject* o = AObject; o; o = o->Parent())
    if (auto* found = dynamic_cast<T*>(o)) return found;
  return nullptr;
}

// The unit a unit's cost goes to: the selected tenancy (ground rents count),
// else the tenancy the selected object belongs to.
TORUTenancy* UnitOf(TORUObject* AObject) {
  if (auto* tenancy = dynamic_cast<TORUTenancy*>(AObject)) return tenancy;
  // Looks one level up and no further: a cost directly under a tenancy finds it, while an object
  // nested deeper, or one under an estate, gives null.
  return AObject ? dynamic_cast<TORUTenancy*>(AObject->Parent()) : nullptr;
}

// Gives the main data module as a reference, or throws std::logic_error when there is none. The
// frame's constructor calls it too, so the module has to exist before the frame is built.
TKestroDM& DM() {
  TKestroDM* dm = KestroDM();
  if (!dm) throw std::logic_error("The main data module does not exist");
  return *dm;
}

}  // namespace

// Builds the widgets first, then the actions, then the subscriptions to the data module, and gives
// the model its root last. No row is selected here; that waits for a load notice or
// OnMainProgramShow.
TUnitManagerFrame::TUnitManagerFrame(QWidget* AOwner) : TUnitManagerBaseFrame(AOwner) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("tbUnitManager");
  layout->addWidget(toolbar);

  auto* body = new QHBoxLayout;
  tvPortfolio = new QTreeView(this);
  tvPortfolio->setObjectName("tvPortfolio");
  tvPortfolio->setHeaderHidden(true);
  tvPortfolio->setIndentation(19);
  // Every row is one line of text: the place of a unit among thousands is found
  // without measuring the rows before it.
  tvPortfolio->setUniformRowHeights(true);
  tvPortfolio->setMinimumWidth(kTreeMinWidth);  // the detail frame gives way first
  tvPortfolio->setToolTip("Select the item you want to view by clicking here");
  tvPortfolio->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tvPortfolio->setDragEnabled(true);
  tvPortfolio->setAcceptDrops(true);
  tvPortfolio->setDropIndicatorShown(true);
  tvPortfolio->setDragDropMode(QAbstractItemView::DragDrop);  // the model takes only its own drags
  tvPortfolio->setDragDropOverwriteMode(true);
  tvPortfolio->setDefaultDropAction(Qt::MoveAction);
  FModel = new TPortfolioTreeModel(this);
  tvPortfolio->setModel(FModel);
  // The frame scrolls when the window is smaller than it, so it never holds
  // the window at its own size.
  scDetails = new TDetailsScrollArea(this);
  scDetails->setObjectName("scDetails");
  scDetails->setFrameShape(QFrame::NoFrame);
  scDetails->setWidgetResizable(true);
  // Minimum and maximum start equal, which fixes the area at 428 pixels until a wider detail frame
  // raises the maximum.
  scDetails->setMinimumWidth(kDetailsWidth);
  scDetails->setMaximumWidth(kDetailsWidth);
  pnlDetails = new QWidget;
  pnlDetails->setObjectName("pnlDetails");
  auto* detailsLayout = new QVBoxLayout(pnlDetails);
  detailsLayout->setContentsMargins(0, 0, 0, 0);
  scDetails->setWidget(pnlDetails);
  // The stretch factor of 1 gives spare width to the tree, so the details area stays near its
  // wanted width.
  body->addWidget(tvPortfolio, 1);
  body->addWidget(scDetails);
  layout->addLayout(body, 1);

  // This has to follow setModel, because a view gets a new selection model with each model and a
  // connection to the earlier one would hear nothing.
  connect(tvPortfolio->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex&, const QModelIndex&) { SelectionChanged(); });
  // Selecting the dropped object emits no currentChanged if its row is already current, so the
  // frame is also told directly to show the object's new state.
  connect(FModel, &TPortfolioTreeModel::ObjectDropped, this, [this](TORUObject* AObject) {
    SelectNodeByObject(AObject);
    if (FDetailsFrame) FDetailsFrame->SetDisplayObject(AObject);
  });
  // Only a change that begins at the current row counts as a change of the displayed object;
  // changes made while the tree is being filled are ignored.
  connect(FModel, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& AIndex) {
    if (!FInitialising && AIndex == tvPortfolio->currentIndex())
      DM().NotifyCurrentlyDisplayedObjectChange.SendAfterChangeMessage();
  });

  auto action = [this, toolbar](const QString& caption, auto handler) {
    QAction* a = toolbar->addAction(caption);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  // A false answer from the save prompt stops the command, so the current file stays open.
  action("Create New Valuation", [] {
    if (DM().PromptToSaveIfDataChanged(false)) DM().CreateNewFile(true);
  });
  action("Open File...", [] {
    if (!DM().PromptToSaveIfDataChanged(false)) return;
    try {
      DM().LoadORUKestroFile("");
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  });
  action("Save", [] { DM().SaveCurrentFile(); });

  auto* addButton = new QToolButton(toolbar);
  addButton->setText("Add New");
  addButton->setToolTip("Click here to add new units, fixed costs, loans or properties to your valuation");
  addButton->setPopupMode(QToolButton::InstantPopup);
  auto* addMenu = new QMenu(addButton);
  QAction* addProperty =
      addMenu->addAction("Property", [] { DM().NotifyAddNewProperty.SendAfterChangeMessage(); });
  addProperty->setShortcut(QKeySequence("Ctrl+R"));
  QAction* addUnit =
      addMenu->addAction("Unit / Tenancy", [] { DM().NotifyAddNewTenancy.SendAfterChangeMessage(); });
  addUnit->setShortcut(QKeySequence("Ctrl+T"));
  addMenu->addAction("Loan", [] { DM().NotifyAddNewLoan.SendAfterChangeMessage(); });
  QAction* addHead =
      addMenu->addAction("Head Lease", [] { DM().NotifyAddNewHeadLease.SendAfterChangeMessage(); });
  addHead->setShortcut(QKeySequence("Ctrl+H"));
  addMenu->addSeparator();
  addMenu->addAction("Cost For Portfolio", [] { DM().NotifyAddNewCostForPortfolio.SendAfterChangeMessage(); })
      ->setVisible(false);
  // The notices are captured by reference and used when an entry is clicked, long after this
  // lambda has returned. They are members of the data module, which is why it must outlive the
  // frame.
  const auto costMenu = [addMenu](const QString& ACaption, TORUNotify& ALet, TORUNotify& AVacant,
                                  TORUNotify& AFromDate) {
    QMenu* menu = addMenu->addMenu(ACaption);
    menu->addAction("Let Unit Cost", [&ALet] { ALet.SendAfterChangeMessage(); });
    menu->addAction("Vacant Unit Cost", [&AVacant] { AVacant.SendAfterChangeMessage(); });
    menu->addAction("Cost from date", [&AFromDate] { AFromDate.SendAfterChangeMessage(); });
  };
  costMenu("Cost For Property", DM().NotifyAddNewLetUnitCostForProperty,
           DM().NotifyAddNewVacantUnitCostForProperty, DM().NotifyAddNewFromDateCostForProperty);
  costMenu("Cost For Unit", DM().NotifyAddNewLetUnitCostForTenancy, DM().NotifyAddNewVacantUnitCostForTenancy,
           DM().NotifyAddNewFromDateCostForTenancy);
  addMenu->addSeparator();
  addMenu->addAction("Quick Add...", [this] { DoQuickAdd(); });
  addButton->setMenu(addMenu);
  toolbar->addWidget(addButton);
  // An action that lives only in a popup menu belongs to that menu. Adding it to the frame as
  // well, with this context, lets its shortcut work whenever the focus is in the frame or one of
  // its children.
  for (QAction* a : {addProperty, addUnit, addHead}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }

  anDeleteCurrentObject = action("Delete", [this] { DeleteItem(); });
  anDeleteCurrentObject->setToolTip("Delete the currently selected item");
  anDeleteCurrentObject->setShortcut(QKeySequence("Ctrl+D"));
  anDeleteCurrentObject->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(anDeleteCurrentObject);

  btnExcel = new QToolButton(toolbar);
  btnExcel->setObjectName("btnExcel");
  btnExcel->setText("Excel");
  btnExcel->setToolTip("Export to or import data from Microsoft Excel");
  btnExcel->setPopupMode(QToolButton::InstantPopup);
  btnExcel->setMenu(new QMenu(btnExcel));
  toolbar->addWidget(btnExcel);

  // With this policy the tree's context menu is made of the actions added to tvPortfolio, in the
  // order they are added below.
  tvPortfolio->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto treeAction = [this](const QString& caption, const char* keys, auto handler) {
    auto* a = new QAction(caption, tvPortfolio);
    a->setShortcut(QKeySequence(keys));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, handler);
    tvPortfolio->addAction(a);
  };
  treeAction("Collapse to Portfolio View", "Ctrl+Shift+F1", [this] { CollapseWholeTree(); });
  treeAction("Expand All", "Ctrl+Shift+F2", [this] { tvPortfolio->expandAll(); });
  treeAction("Collapse to Property View", "Ctrl+Shift+F3", [this] {
    CollapseWholeTree();
    tvPortfolio->expand(FModel->index(0, 0));
  });
  treeAction("Copy Selected Object", "Ctrl+Shift+C", [this] { CopySelectedObject(); });
  treeAction("Delete Current Item", "", [this] { DeleteItem(); });
  treeAction("Find Item...", "Ctrl+F", [] { DM().NotifyShowFindForm.SendAfterChangeMessage(); });
  miShowValuationSummaryInHints = new QAction("Show Valuation Summary in Hints", tvPortfolio);
  miShowValuationSummaryInHints->setCheckable(true);
  miShowValuationSummaryInHints->setChecked(true);
  tvPortfolio->addAction(miShowValuationSummaryInHints);
  // In a scroll area the mouse and tooltip events arrive at the viewport, not at the view, so the
  // filter goes there.
  tvPortfolio->viewport()->installEventFilter(this);

  TKestroDM& dm = DM();
  // Wraps a handler without parameters as a notify event and drops the sender argument.
  const auto call = [](auto AHandler) { return TORUNotifyEvent([AHandler](TORUNotify*) { AHandler(); }); };
  // The subscriptions are kept in FSubscriptions for the life of the frame. A null handler means
  // the frame takes no part in that phase of the notice.
  const auto subscribe = [this](TORUNotify& ANotify, TORUNotifyEvent ABefore, TORUNotifyEvent AAfter) {
    FSubscriptions.push_back(ANotify.Subscribe("UnitManagerFrame", std::move(ABefore), std::move(AAfter)));
  };
  // Before a load the objects on screen may be about to go, so the detail frame lets go of its
  // object and the model enters a rebuild. Clearing FShownManager makes the second phase build the
  // rows anew even if the manager's address is the same as before.
  subscribe(dm.NotifyNewFileLoaded, call([this] {
              DropDetailsFrame();
              FModel->BeginRebuild();
              FShownManager = nullptr;
            }),
            call([this] { RebuildForNewFile(); }));
  // Moving and saving act in the first phase of their notices, whereas the commands that add
  // objects act in the second.
  subscribe(dm.NotifyMoveToNextItem, call([this] { MoveToNextItem(this); }), nullptr);
  subscribe(dm.NotifyMoveToPreviousItem, call([this] { MoveToPreviousItem(this); }), nullptr);
  subscribe(dm.NotifySaveCurrentData, call([this] { CommitDetailsFrame(); }), nullptr);
  subscribe(dm.NotifyAddNewProperty, nullptr, call([this] { AddNewProperty(this); }));
  subscribe(dm.NotifyAddNewTenancy, nullptr, call([this] { AddNewTenancy(this); }));
  subscribe(dm.NotifyAddNewHeadLease, nullptr, call([this] { AddHeadLease(this); }));
  subscribe(dm.NotifyAddNewLoan, nullptr, call([this] { AddNewLoan(this); }));
  subscribe(dm.NotifyAddNewCostForPortfolio, nullptr, call([this] { AddNewCostForPortfolio(this); }));
  subscribe(dm.NotifyAddNewCostForProperty, nullptr, call([this] { AddNewCostForProperty(this); }));
  subscribe(dm.NotifyAddNewCostForTenancy, nullptr, call([this] { AddNewCostForTenancy(this); }));
  const std::pair<TORUNotify*, TORUAdvCostType> costKinds[] = {
      {&dm.NotifyAddNewVacantUnitCostForProperty, actUnitVacant},
      {&dm.NotifyAddNewLetUnitCostForProperty, actUnitLet},
      {&dm.NotifyAddNewFromDateCostForProperty, actFromDate}};
  // The capture is written as kind = kind because a structured binding cannot be captured by its
  // plain name before C++20.
  for (auto [notify, kind] : costKinds)
    subscribe(*notify, nullptr, call([this, kind = kind] { AddCostOfKind(kind, false); }));
  const std::pair<TORUNotify*, TORUAdvCostType> unitCostKinds[] = {
      {&dm.NotifyAddNewVacantUnitCostForTenancy, actUnitVacant},
      {&dm.NotifyAddNewLetUnitCostForTenancy, actUnitLet},
      {&dm.NotifyAddNewFromDateCostForTenancy, actFromDate}};
  for (auto [notify, kind] : unitCostKinds)
    subscribe(*notify, nullptr, call([this, kind = kind] { AddCostOfKind(kind, true); }));
  // The frame of the cost's new kind takes over.
  subscribe(dm.NotifyCostTypeChanged, nullptr, call([this] { ShowDetailsFrameFor(CurrentObject()); }));
  subscribe(dm.NotifyShowFindForm, nullptr, call([this] { ShowFindForm(); }));

  FModel->SetRoot(PortfolioManager());
  UpdateDeleteAction();
}

TUnitManagerFrame::~TUnitManagerFrame() = default;

TORUPortfolioManager* TUnitManagerFrame::PortfolioManager() const { return DM().PortfolioManager(); }

// Runs in the second phase of NotifyNewFileLoaded. The rows are kept only if no rebuild is open,
// the manager is the one last shown and the children revision has not moved since; the current
// object is published in either case.
void TUnitManagerFrame::RebuildForNewFile() {
  // A second notice of the same load (start-up sends one after the loader's)
  // finds the file's tree shown as it stands: it keeps the tree and selection.
  const bool shown = !FModel->Rebuilding() && FShownManager == PortfolioManager() &&
                     FShownTree == TORUObject::ChildrenRevision();
  if (!shown) {
    // While this flag is set SelectionChanged does not publish, so the module hears of the new
    // selection once, from the call at the end, and not during the build.
    FInitialising = true;
    InitialiseTreeDisplay();
    FInitialising = false;
  }
  PublishCurrentObject();
}

// Refills the model from the current manager and selects the first unit in tree order. The manager
// and revision are noted so that RebuildForNewFile can tell later whether the rows are still up to
// date.
void TUnitManagerFrame::InitialiseTreeDisplay() {
  DropDetailsFrame();
  FModel->BeginRebuild();
  FModel->SetRoot(PortfolioManager());
  FModel->EndRebuild();
  FShownManager = PortfolioManager();
  FShownTree = TORUObject::ChildrenRevision();
  // The first unit is shown, its node expanded one level.
  for (const QModelIndex& index : NodesInOrder()) {
    if (ORUIsTenancyKind(FModel->ObjectOf(index))) {
      tvPortfolio->expand(index);
      SelectAndReveal(index);
      return;
    }
  }
  // A file without units ends with no current row; CurrentObject() then falls back to the row at
  // the top of the view.
  tvPortfolio->setCurrentIndex(QModelIndex());
}

// Fills the tree if it has no rows yet, then selects the last node in tree order. SelectionChanged
// is called directly because the view emits nothing when that node was already current or the tree
// is empty.
void TUnitManagerFrame::OnMainProgramShow() {
  if (FModel->rowCount() == 0) InitialiseTreeDisplay();
  const std::vector<QModelIndex> nodes = NodesInOrder();
  if (!nodes.empty()) SelectAndReveal(nodes.back());
  SelectionChanged();
}

// Lists the nodes depth first, each parent before its children, whether or not they are expanded.
// Rows are pushed last to first so that the first is popped first: for A with children A1 and A2,
// followed by B, the stack gives A, A1, A2, B. The indexes hold only until the model is next
// rebuilt.
std::vector<QModelIndex> TUnitManagerFrame::NodesInOrder() const {
  std::vector<QModelIndex> nodes;
  std::vector<QModelIndex> stack;
  for (int row = FModel->rowCount() - 1; row >= 0; --row) stack.push_back(FModel->index(row, 0));
  while (!stack.empty()) {
    const QModelIndex index = stack.back();
    stack.pop_back();
    nodes.push_back(index);
    for (int row = FModel->rowCount(index) - 1; row >= 0; --row)
      stack.push_back(FModel->index(row, 0, index));
  }
  return nodes;
}

void TUnitManagerFrame::SelectAndReveal(const QModelIndex& AIndex) {
  // An invalid index leaves the selection as it is, so callers may pass the result of a lookup
  // that found nothing.
  if (!AIndex.isValid()) return;
  // Ancestors are expanded first, because a row under a collapsed parent has no place on screen to
  // scroll to.
  for (QModelIndex p = AIndex.parent(); p.isValid(); p = p.parent()) tvPortfolio->expand(p);
  tvPortfolio->setCurrentIndex(AIndex);
  tvPortfolio->scrollTo(AIndex);
}

// Without a current row, the row at the viewport's top left corner stands in, which depends on how
// far the tree is scrolled. The result is null for an empty tree or an object that is not a
// TORUCashFlowObject, so callers have to check it.
TORUCashFlowObject* TUnitManagerFrame::CurrentObject() const {
  QModelIndex index = tvPortfolio->currentIndex();
  if (!index.isValid()) index = tvPortfolio->indexAt(QPoint(1, 1));
  return dynamic_cast<TORUCashFlowObject*>(FModel->ObjectOf(index));
}

void TUnitManagerFrame::CommitDetailsFrame() {
  // Tests the real current row and not CurrentObject(), whose fallback could name a row the user
  // never selected.
  if (FDetailsFrame && tvPortfolio->currentIndex().isValid()) FDetailsFrame->UpdateObject();
}

// The listener is called first, then the delete action, the detail frame and the data module
// follow. CurrentObject() is read anew at each step, so a listener that moves the selection does
// not leave the later steps with the earlier object.
void TUnitManagerFrame::SelectionChanged() {
  if (FModel->Rebuilding()) return;
  if (OnCurrentObjectChanged) {
    if (TORUCashFlowObject* current = CurrentObject()) OnCurrentObjectChanged(this, current);
  }
  UpdateDeleteAction();
  ShowDetailsFrameFor(CurrentObject());
  if (!FInitialising) PublishCurrentObject();
}

// Reuses the present frame when it suits the object's kind, which avoids building a new one for
// each step between similar rows. Otherwise the old frame is dropped and a new one made; if the
// kind has none, the panel stays empty.
void TUnitManagerFrame::ShowDetailsFrameFor(TORUCashFlowObject* AObject) {
  if (FDetailsFrame && DetailsFrameFits(FDetailsFrame, AObject)) {
    FDetailsFrame->SetDisplayObject(AObject);
    return;
  }
  DropDetailsFrame();
  FDetailsFrame = CreateDetailsFrameFor(AObject, pnlDetails);
  if (!FDetailsFrame) return;
  pnlDetails->layout()->addWidget(FDetailsFrame);
  // The panel widens to the frame's preferred width while the tree can give it up.
  const int frameWidth =
      std::max(FDetailsFrame->sizeHint().width(), FDetailsFrame->minimumSizeHint().width());
  // The scroll bar's width is added so that the bar does not cover part of the frame. With a 17
  // pixel bar, a frame of 500 asks for 517, while one of 380 comes to 397 and gets the floor of
  // 428. The cast holds because the constructor creates scDetails as a TDetailsScrollArea.
  static_cast<TDetailsScrollArea*>(scDetails)->SetWantedWidth(
      std::max(kDetailsWidth, frameWidth + scDetails->verticalScrollBar()->sizeHint().width()));
  // The tree row follows every edit of the object in the frame.
  FDetailsFrame->OnUpdatedObject = [this](TBaseFrame* AFrame) {
    if (auto* object = dynamic_cast<TORUObject*>(AFrame->GetDisplayObject())) FModel->ObjectChanged(object);
  };
  // The callback is already set at this point, so an update made while the object is first
  // displayed reaches the tree row as well.
  FDetailsFrame->SetDisplayObject(AObject);
  FDetailsFrame->show();
}

void TUnitManagerFrame::DoQuickAdd() { ShowQuickAdd(this); }

void TUnitManagerFrame::DropDetailsFrame() {
  if (!FDetailsFrame) return;
  // The frame may hold an object that is about to be freed: it forgets it first.
  FDetailsFrame->SetDisplayObject(nullptr);
  FDetailsFrame->hide();
  // Deletion waits for the event loop, so a call that came from one of the frame's own handlers
  // can still return into it. Clearing the pointer at once keeps the rest of the class from using
  // the frame meanwhile.
  FDetailsFrame->deleteLater();
  FDetailsFrame = nullptr;
}

void TUnitManagerFrame::PublishCurrentObject() {
  TORUCashFlowObject* current = CurrentObject();
  // With no current object nothing is sent, and the module keeps the object it had.
  if (current) DM().SetCurrentlyDisplayedObjectForEditing(current);
}

void TUnitManagerFrame::UpdateDeleteAction() {
  const TORUCashFlowObject* current = CurrentObject();
  anDeleteCurrentObject->setEnabled(ORUCommandApplies(TORUTreeCommand::tcDelete, current));
}

// Repaints the visible rows only; the model, the selection and the detail frame stay as they are.
void TUnitManagerFrame::RefreshTreeView(QObject*) { tvPortfolio->viewport()->update(); }

void TUnitManagerFrame::SelectNodeByObject(TORUObject* iObj) { SelectAndReveal(FModel->IndexOf(iObj)); }

// The object pointer outlives the rebuild because only the rows are remade, not the objects.
// InitialiseTreeDisplay selects the first unit on the way, so the former object has to be selected
// again afterwards.
void TUnitManagerFrame::RefreshAndReSelectCurrentNode(QObject*) {
  TORUObject* current = CurrentObject();
  InitialiseTreeDisplay();
  SelectNodeByObject(current);
}

void TUnitManagerFrame::ClearTreeView() {
  DropDetailsFrame();
  FModel->SetRoot(nullptr);
  // Forgetting the manager makes the next load notice rebuild the rows, even for the same file.
  FShownManager = nullptr;
}

// Counts the steps from the current row to the root: -1 with no selection, 0 for a top row, 1 for
// its child.
int TUnitManagerFrame::GetTreeViewSelectedLevel() const {
  int level = -1;
  for (QModelIndex i = tvPortfolio->currentIndex(); i.isValid(); i = i.parent()) ++level;
  return level;
}

// Steps through the whole tree in NodesInOrder, collapsed branches included, and wraps from the
// last node to the first. With no current row it does nothing.
void TUnitManagerFrame::MoveToNextItem(QObject*) {
  const QModelIndex current = tvPortfolio->currentIndex();
  if (!current.isValid()) return;
  const std::vector<QModelIndex> nodes = NodesInOrder();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i] == current) {
      SelectAndReveal(i + 1 < nodes.size() ? nodes[i + 1] : nodes.front());
      return;
    }
  }
}

void TUnitManagerFrame::MoveToPreviousItem(QObject*) {
  const QModelIndex current = tvPortfolio->currentIndex();
  if (!current.isValid()) return;
  const std::vector<QModelIndex> nodes = NodesInOrder();
  // Starting at 1 means the first node has no predecessor: unlike MoveToNextItem, this one stops
  // there and does not wrap.
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (nodes[i] == current) {
      SelectAndReveal(nodes[i - 1]);
      return;
    }
  }
}

// AAdd gets the current object and returns the one to select, or null if nothing was added, in
// which case the old selection comes back. It is not called at all without a current object. While
// it runs the model is in a rebuild, so selection changes are ignored until the rows match the
// objects again.
void TUnitManagerFrame::AddAndSelect(const std::function<TORUObject*(TORUObject* ACurrent)>& AAdd) {
  TORUObject* current = CurrentObject();
  if (!current) return;
  FModel->BeginRebuild();
  TORUObject* added = nullptr;
  try {
    added = AAdd(current);
  } catch (...) {
    // The rebuild has to be closed on this path too, or Rebuilding() would stay set and later
    // selections would be ignored. The caller still gets the exception.
    FModel->EndRebuild();
    SelectNodeByObject(current);
    throw;
  }
  FModel->EndRebuild();
  SelectNodeByObject(added ? added : current);
}

void TUnitManagerFrame::CollapseWholeTree() {
  QModelIndex top = tvPortfolio->currentIndex();
  tvPortfolio->collapseAll();
  // A top row stays visible after the collapse, so it remains selected and needs no move.
  if (!top.isValid() || !top.parent().isValid()) return;
  while (top.parent().isValid()) top = top.parent();
  tvPortfolio->setCurrentIndex(top);
}

void TUnitManagerFrame::AddNewProperty(QObject*) {
  // With a unit or a cost selected, the collapse leaves its portfolio selected.
  CollapseWholeTree();
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    // This test also guards the unchecked cast below: a current object that is not itself a
    // portfolio must have one as its parent.
    if (!ORUCommandApplies(TORUTreeCommand::tcAddProperty, current)) return nullptr;
    auto* portfolio = dynamic_cast<TORUPortfolio*>(current);
    return (portfolio ? portfolio : static_cast<TORUPortfolio*>(current->Parent()))->AddEstate();
  });
  tvPortfolio->expand(FModel->index(0, 0));
}

void TUnitManagerFrame::AddNewTenancy(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    TORUEstate* estate = ORUNearestEstate(current);
    TORUTenancy* tenancy = estate ? estate->AddBlankTenancy() : nullptr;
    // The name is set inside the callback, before the rebuild ends and the new unit is selected
    // and displayed.
    if (tenancy) tenancy->TenantName = "New Tenant";
    return tenancy;
  });
  // Called after AddAndSelect, so the listener finds the tree rebuilt and the selection settled.
  if (OnNewTenancy) OnNewTenancy(this);
}

void TUnitManagerFrame::AddHeadLease(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    TORUEstate* estate = ORUNearestEstate(current);
    if (!estate) return nullptr;
    // If no ground rent is added, the estate's first existing one is returned, so the command then
    // leads the user to it.
    if (TORUTenancy* groundRent = estate->AddGroundRent()) return groundRent;
    return estate->GetFirstGroundRent();
  });
}

// Chooses the owner of the new cost from the selection. An advanced cost gets a sibling under its
// own parent; other costs, loans and ground rents pass it to the nearest holding; a tenancy or
// holding takes it directly.
void TUnitManagerFrame::AddNewAdvancedCost(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    if (dynamic_cast<TORUAdvancedCost*>(current)) {
      if (auto* tenancy = dynamic_cast<TORUTenancy*>(current->Parent())) return tenancy->AddAdvancedCost();
      auto* estate = dynamic_cast<TORUHoldingObject*>(current->Parent());
      return estate ? estate->AddAdvancedCost() : nullptr;
    }
    // Ground rents are tested here, ahead of the tenancy case, because they also count as
    // tenancies and would otherwise take the cost themselves.
    if (dynamic_cast<TORUCost*>(current) || dynamic_cast<TORULoan*>(current) ||
        dynamic_cast<TORUGroundRent*>(current)) {
      TORUHoldingObject* holding = Nearest<TORUHoldingObject>(current);
      return holding ? holding->AddAdvancedCost() : nullptr;
    }
    if (auto* tenancy = dynamic_cast<TORUTenancy*>(current)) return tenancy->AddAdvancedCost();
    if (auto* holding = dynamic_cast<TORUHoldingObject*>(current)) return holding->AddAdvancedCost();
    return nullptr;
  });
}

void TUnitManagerFrame::AddNewCostForPortfolio(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    TORUPortfolio* portfolio = Nearest<TORUPortfolio>(current);
    return portfolio ? portfolio->AddAdvancedCost() : nullptr;
  });
}

void TUnitManagerFrame::AddNewCostForProperty(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    TORUEstate* estate = ORUNearestEstate(current);
    return estate ? estate->AddAdvancedCost() : nullptr;
  });
}

void TUnitManagerFrame::AddNewCostForTenancy(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    // With an estate or portfolio selected there is no unit to charge, so nothing is added and the
    // selection stays.
    TORUTenancy* tenancy = UnitOf(current);
    return tenancy ? tenancy->AddAdvancedCost() : nullptr;
  });
}

// Serves the six notices for let, vacant and from-date costs. Any kind other than actUnitVacant
// and actUnitLet ends in a from-date cost, so a new kind needs its own branch in both halves.
void TUnitManagerFrame::AddCostOfKind(TORUAdvCostType AKind, bool AForUnit) {
  AddAndSelect([AKind, AForUnit](TORUObject* current) -> TORUObject* {
    if (AForUnit) {
      TORUTenancy* tenancy = UnitOf(current);
      if (!tenancy) return nullptr;
      return AKind == actUnitVacant ? tenancy->AddVacantUnitCost()
             : AKind == actUnitLet  ? tenancy->AddLetUnitCost()
                                    : tenancy->AddFromDateCost();
    }
    TORUEstate* estate = ORUNearestEstate(current);
    if (!estate) return nullptr;
    return AKind == actUnitVacant ? estate->AddVacantUnitCost()
           : AKind == actUnitLet  ? estate->AddLetUnitCost()
                                  : estate->AddFromDateCost();
  });
}

void TUnitManagerFrame::AddNewLoan(QObject*) {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    // The selection itself counts if it is a holding; otherwise the loan goes to the first holding
    // above it.
    TORUHoldingObject* holding = Nearest<TORUHoldingObject>(current);
    return holding ? holding->AddALoan() : nullptr;
  });
}
void TUnitManagerFrame::SetEmailReportsAsPDFAction(QAction*) {}

void TUnitManagerFrame::AdoptExcelCommands(const QList<QAction*>& ACommands) {
  QMenu* menu = btnExcel->menu();
  // Clearing deletes the separators, which the menu owns, but only detaches commands owned
  // elsewhere. The method can therefore be called again with a new list.
  menu->clear();
  for (QAction* command : ACommands) {
    if (command)
      menu->addAction(command);
    else
      menu->addSeparator();
  }
}

// Deletes the current object between the two phases of NotifyNewFileLoaded. The first makes this
// frame release its detail frame and open a rebuild; the second fills the tree again through
// RebuildForNewFile. Once the first is sent, the second has to follow on every path, including a
// refusal and an exception.
void TUnitManagerFrame::DeleteItem() {
  TORUObject* current = CurrentObject();
  if (!ORUCommandApplies(TORUTreeCommand::tcDelete, current)) return;
  TKestroDM& dm = DM();
  // Read before the deletion, since current must not be dereferenced once it is destroyed;
  // afterwards it serves only as an address to compare.
  TORUObject* parent = current->Parent();
  dm.NotifyNewFileLoaded.SendBeforeChangeMessage();
  bool destroyed = false;
  try {
    destroyed = parent->DestroyChild(current, !dm.TestingMode());
  } catch (...) {
    dm.NotifyNewFileLoaded.SendAfterChangeMessage();
    throw;
  }
  if (destroyed) {
    // The module never keeps showing a freed object.
    if (dm.CurrentlyDisplayedObjectForEditing() == current)
      dm.SetCurrentlyDisplayedObjectForEditing(dynamic_cast<TORUCashFlowObject*>(parent));
    if (OnNewTenancy) OnNewTenancy(this);
  }
  dm.NotifyNewFileLoaded.SendAfterChangeMessage();
}

void TUnitManagerFrame::CopySelectedObject() {
  AddAndSelect([](TORUObject* current) -> TORUObject* {
    if (!ORUCommandApplies(TORUTreeCommand::tcCopy, current)) return nullptr;
    TORUObject* parent = current->Parent();
    std::unique_ptr<TORUSaveableObject> copy(TORUObjectCopier::CopyObject(current));
    auto* object = dynamic_cast<TORUObject*>(copy.get());
    // The copy goes in at the next index: for an object at 2 it is placed at 3. If the cast or
    // AddChild fails, the unique_ptr still owns the copy and frees it.
    if (!object || !parent->AddChild(object, current->Index() + 1)) return nullptr;
    copy.release();  // the parent owns it now
    return object;
  });
}

void TUnitManagerFrame::ShowFindForm() {
  // The form is made on first use and then reused. The QPointer turns null if the form is
  // destroyed, so the next call makes a new one.
  if (!fFindInTreeViewForm) fFindInTreeViewForm = new TFindInTreeViewForm(this);
  fFindInTreeViewForm->ShowSearchForm(tvPortfolio);
}

// Selects every node in turn, letting pending events run so that each detail frame is really
// shown, then runs the add commands. Each of these starts from the selection the one before it
// left, and the objects stay in the open file.
void TUnitManagerFrame::TestFrame() {
  tvPortfolio->expandAll();
  for (const QModelIndex& index : NodesInOrder()) {
    tvPortfolio->setCurrentIndex(index);
    UserInteraction().ProcessMessages();
  }
  AddNewProperty(this);
  AddNewTenancy(this);
  AddHeadLease(this);
  AddNewLoan(this);
  AddNewAdvancedCost(this);
}

// APos is in viewport coordinates, as indexAt expects. The hint is empty when the option is off,
// when no cash flow object lies there, when its valuation is zero, or when it is not a unit.
QString TUnitManagerFrame::HintAt(const QPoint& APos) const {
  if (!miShowValuationSummaryInHints->isChecked()) return {};
  auto* object = dynamic_cast<TORUCashFlowObject*>(FModel->ObjectOf(tvPortfolio->indexAt(APos)));
  if (!object || object->ValuationIsZero()) return {};
  auto* tenancy = dynamic_cast<TORUTenancy*>(object);
  return tenancy ? HintToRichText(DM().CreateHTMLHintForTenancy(tenancy)) : QString();
}

bool TUnitManagerFrame::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == tvPortfolio->viewport()) {
    // When the mouse leaves the tree, the time a hint stays up is set to 3500 milliseconds, which
    // the next showText call uses.
    if (AEvent->type() == QEvent::Leave) DM().HintHidePause = 3500;
    if (AEvent->type() == QEvent::ToolTip) {
      const auto* help = static_cast<QHelpEvent*>(AEvent);
      const QString hint = HintAt(help->pos());
      if (hint.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), hint, tvPortfolio->viewport(), {}, DM().HintHidePause);
      // The event ends here, so the view does not go on to show a tooltip of its own in place of
      // the hint.
      return true;
    }
  }
  return TUnitManagerBaseFrame::eventFilter(AWatched, AEvent);
}
