// The valuation groups column of TValuationPanelWithAdjustments: the groups
// grid, the selected group's settings and the group commands.
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/valuation/frValDCFNew.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

using namespace valuation_ui;

namespace {

// Column count shared by the header labels, the cell texts and the width fitting. The order is
// Group, Units, two rates, ERV %, Growth, Voids, Breaks, and FitGroupsGridColumns hides columns
// from the right, so the later a column stands, the sooner it disappears on a narrow panel.
constexpr int kGroupColumns = 8;

// Runs AHandler after each resize of the watched widget.
class TResizeFilter : public QObject {
 public:
  TResizeFilter(QObject* AOwner, std::function<void()> AHandler)
      : QObject(AOwner), FHandler(std::move(AHandler)) {}
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Resize) FHandler();
    return QObject::eventFilter(AWatched, AEvent);
  }

 private:
  std::function<void()> FHandler;
};

// AValue is formatted as it comes: callers multiply a stored fraction by 100 first and add the
// percent sign themselves, so 0.0725 with 4 decimals ends up as 7.2500%.
std::string Number(double AValue, int ADecimals) {
  return FloatToStrF(AValue, TFloatFormat::ffNumber, 12, ADecimals);
}

// The link from a grid row back to its group is a raw pointer in the user data of the row's first
// cell. Row 0, a row past the end and a row without a first cell give null, which is how the blank
// row of an empty grid reads as no group. The grid does not own the groups, so it has to be
// refilled when one is deleted.
TORUTenancyValuationSettings* GroupOfRow(const QTableWidget* AGrid, int ARow) {
  const QTableWidgetItem* item = ARow > 0 ? AGrid->item(ARow - 1, 0) : nullptr;  // row 0 is the header
  return item ? static_cast<TORUTenancyValuationSettings*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

// Builds the grid with its buttons on the left and the selected group's details on the right, then
// connects them. The choice handlers use signals that fire for the user and not for code (clicked,
// activated, triggered), so ShowSelectedGroup can set these controls without storing them back.
QWidget* TValuationPanelWithAdjustments::BuildGroupsColumn() {
  auto* column = new QWidget(this);
  column->setObjectName("pnValGroups");
  auto* layout = new QHBoxLayout(column);
  layout->setContentsMargins(2, 0, 2, 0);

  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  auto* buttons = new QHBoxLayout;
  btnNewGroup = new QPushButton("New", column);
  btnNewGroup->setObjectName("btnNewGroup");
  btnNewGroup->setToolTip("Add new valuation group");
  btnDeleteGroup = new QPushButton("Delete", column);
  btnDeleteGroup->setObjectName("btnDeleteGroup");
  btnDeleteGroup->setToolTip("Delete the currently selected valuation group");
  btnDefaultGroup = new QPushButton("Make Default", column);
  btnDefaultGroup->setObjectName("btnDefaultGroup");
  btnDefaultGroup->setToolTip("Make current group the default for new units");
  cbJustThisProperty = new QCheckBox("Just this property", column);
  cbJustThisProperty->setObjectName("cbJustThisProperty");
  cbJustThisProperty->setToolTip("Just show valuation groups used by the currently selected property");
  for (QWidget* w :
       std::initializer_list<QWidget*>{btnNewGroup, btnDeleteGroup, btnDefaultGroup, cbJustThisProperty})
    buttons->addWidget(w);
  buttons->addStretch();
  left->addLayout(buttons);
  sgTenValGroups = new QTableWidget(column);
  sgTenValGroups->setObjectName("sgTenValGroups");
  sgTenValGroups->setColumnCount(kGroupColumns);
  sgTenValGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgTenValGroups->setSelectionMode(QAbstractItemView::SingleSelection);
  sgTenValGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgTenValGroups->verticalHeader()->hide();
  sgTenValGroups->verticalHeader()->setDefaultSectionSize(17);
  sgTenValGroups->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // With the scroll bar permanently shown, the viewport keeps its width when rows come and go.
  // FitGroupsGridColumns chooses the visible columns from that width.
  sgTenValGroups->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OnEvent(sgTenValGroups, QEvent::Resize, [this] { FitGroupsGridColumns(); });
  sgTenValGroups->setMinimumWidth(200);
  left->addWidget(sgTenValGroups, 1);
  layout->addLayout(left, 3);

  auto* details = new QGridLayout;
  details->setVerticalSpacing(1);
  details->setHorizontalSpacing(4);
  cbValGroupName = new QComboBox(column);
  cbValGroupName->setObjectName("cbValGroupName");
  cbValGroupName->setEditable(true);
  // A typed name renames the selected group through the editingFinished handler; it must not also
  // become an entry of the drop-down list.
  cbValGroupName->setInsertPolicy(QComboBox::NoInsert);
  details->addWidget(NewLabel(column, "Val Group Name"), 0, 0);
  details->addWidget(cbValGroupName, 0, 1, 1, 3);
  lbRate1 = NewLabel(column, "&Capitalise at", "lbRate1");
  edHardcoreRate = NewEdit(column, "edHardcoreRate", dtPercentage, 4);
  lbRate1->setBuddy(edHardcoreRate);
  lbRate2 = NewLabel(column, "Topslice Rate", "lbRate2");
  edTopsliceRate = NewEdit(column, "edTopsliceRate", dtPercentage, 4);
  details->addWidget(lbRate1, 1, 0);
  details->addWidget(edHardcoreRate, 1, 1);
  details->addWidget(lbRate2, 1, 2);
  details->addWidget(edTopsliceRate, 1, 3);
  lbFrothRate = NewLabel(column, "Froth Rate", "lbFrothRate");
  edFrothRate = NewEdit(column, "edFrothRate", dtPercentage, 4);
  lbGrowth = NewLabel(column, "ERV Growth", "lbGrowth");
  edGrowth = new TORUcxPopUpEdit(column);
  edGrowth->setObjectName("edGrowth");
  edGrowth->SetDataType(dtPercentage);
  edGrowth->SetDecimalPlaces(3);
  details->addWidget(lbFrothRate, 2, 0);
  details->addWidget(edFrothRate, 2, 1);
  details->addWidget(lbGrowth, 2, 2);
  details->addWidget(edGrowth, 2, 3);
  lbVoids = NewLabel(column, "Assumed Voids", "lbVoids");
  edVoids = NewEdit(column, "edVoids", dtNumberSuffix, 0, " months");
  lbBreakClauses = NewLabel(column, "Break Clauses", "lbBreakClauses");
  cbBreakClauses = new QComboBox(column);
  cbBreakClauses->setObjectName("cbBreakClauses");
  // The order matters: ShowSelectedGroup and StoreSelectedGroup treat index 0 as break clauses
  // being operated and index 1 as not.
  cbBreakClauses->addItems({"Taken", "Not Taken"});
  details->addWidget(lbVoids, 3, 0);
  details->addWidget(edVoids, 3, 1);
  details->addWidget(lbBreakClauses, 3, 2);
  details->addWidget(cbBreakClauses, 3, 3);
  cbRelet = new QCheckBox("Relet units on expiry", column);
  cbRelet->setObjectName("cbRelet");
  cbRelet->setChecked(true);
  edTriggeredCosts = new TORUcxPopUpEdit(column);
  edTriggeredCosts->setObjectName("edTriggeredCosts");
  edTriggeredCosts->SetDataType(dtText);
  edTriggeredCosts->setText("Triggered Costs & Other Settings");
  edTriggeredCosts->setCursorPosition(0);
  edTriggeredCosts->setReadOnly(true);
  edTriggeredCosts->setMinimumWidth(190);
  edTriggeredCosts->setToolTip(
      "To enter costs which are triggered by events such as Rent Reviews, click here");
  details->addWidget(cbRelet, 4, 0, 1, 4);
  btnTradOptions = new QToolButton(column);
  btnTradOptions->setObjectName("btnTradOptions");
  btnTradOptions->setText("Options");
  btnTradOptions->setToolTip(
      "Other options relating to your traditional valuation, eg. Layer, Term and Reversion");
  btnTradOptions->setPopupMode(QToolButton::InstantPopup);
  auto* method = new QMenu(btnTradOptions);
  // An action group is exclusive by default, so checking one method unchecks the other two.
  // StoreSelectedGroup relies on this when it derives both the dual rate flag and the method from
  // the check marks.
  auto* methods = new QActionGroup(method);
  mnuEquivalentYield = method->addAction("Equivalent Yield (Single Cap Rate)");
  mnuLayerHardcore = method->addAction("Layer / Hardcore && Topslice");
  mnuTermAndReversion = method->addAction("Term && Reversion");
  for (QAction* a : {mnuEquivalentYield, mnuLayerHardcore, mnuTermAndReversion}) {
    a->setCheckable(true);
    methods->addAction(a);
    connect(a, &QAction::triggered, this, [this] {
      // The choice goes into the group before the page controls are shown again for the new
      // method.
      StoreChoice();
      ShowPageControls();
    });
  }
  mnuEquivalentYield->setChecked(true);
  btnTradOptions->setMenu(method);
  details->addWidget(btnTradOptions, 5, 0);
  details->addWidget(edTriggeredCosts, 5, 1, 1, 3);
  details->setRowStretch(6, 1);
  layout->addLayout(details, 2);

  pmnuGroupDetails = new QMenu(column);
  mnuApplyYield1 = pmnuGroupDetails->addAction("Apply Yield 1 as discount rate for all costs");
  connect(mnuApplyYield1, &QAction::triggered, this, [this] {
    // The rate comes from the edit box, not from the group, so a figure still being typed is the
    // one applied.
    if (TKestroDM* dm = KestroDM()) dm->ApplyCommonRateToAllCosts(edHardcoreRate->UserPercentageDisplay());
  });
  column->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(column, &QWidget::customContextMenuRequested, this,
          [this, column](const QPoint& AAt) { pmnuGroupDetails->popup(column->mapToGlobal(AAt)); });

  pmnuGroups = new QMenu(sgTenValGroups);
  pmnuGroups->setObjectName("pmnuGroups");
  sgTenValGroups->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sgTenValGroups, &QWidget::customContextMenuRequested, this, [this](const QPoint& AAt) {
    // The menu is empty until AdoptGroupCommands fills it. A table reports the click position in
    // viewport coordinates, hence the mapping through the viewport and not the grid itself.
    if (!pmnuGroups->isEmpty()) pmnuGroups->popup(sgTenValGroups->viewport()->mapToGlobal(AAt));
  });

  connect(btnNewGroup, &QPushButton::clicked, this, [this] { NewGroup(); });
  connect(btnDeleteGroup, &QPushButton::clicked, this, [this] { DeleteGroup(); });
  connect(btnDefaultGroup, &QPushButton::clicked, this, [this] { MakeDefaultGroup(); });
  connect(cbJustThisProperty, &QCheckBox::clicked, this, [this](bool AChecked) {
    FShowOnlyCurrentPropertysValGroups = AChecked;
    RefillGroupsAndShow();
  });
  connect(sgTenValGroups, &QTableWidget::itemSelectionChanged, this, [this] {
    // Filling the grid and selecting a row in code also change the selection. The flag keeps those
    // changes from showing a group halfway through; the code shows it itself afterwards.
    if (!FUpdatingFrame) ShowSelectedGroup();
  });
  connect(edHardcoreRate, &QLineEdit::editingFinished, this, [this] { RateEditLeft(edHardcoreRate); });
  connect(edFrothRate, &QLineEdit::editingFinished, this, [this] { RateEditLeft(edHardcoreRate); });
  connect(edTopsliceRate, &QLineEdit::editingFinished, this, [this] { RateEditLeft(edTopsliceRate); });
  connect(edVoids, &QLineEdit::editingFinished, this, [this] {
    StoreAllSettings();
    RefreshSelectedRow();
  });
  connect(cbBreakClauses, QOverload<int>::of(&QComboBox::activated), this, [this] {
    StoreChoice();
    RefreshSelectedRow();
  });
  connect(cbValGroupName->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // An emptied name box is ignored, so the group keeps its old name and its row stays as it is.
    if (cbValGroupName->currentText().isEmpty()) return;
    StoreAllSettings();
    RefreshSelectedRow();
  });
  connect(cbRelet, &QCheckBox::clicked, this, [this] { StoreChoice(); });
  connect(edGrowth, &QLineEdit::editingFinished, this, [this] { GrowthLeft(); });
  connect(edGrowth, &QLineEdit::returnPressed, edGrowth, &TORUcxPopUpEdit::DroppedDown);
  return column;
}

// The order counts: the row is drawn from the group's stored values, so the edit has to be stored
// before the row is refreshed.
void TValuationPanelWithAdjustments::RateEditLeft(TORUrzEdit* AEdit) {
  StoreAllSettings();
  RefreshSelectedRow();
  ShowRateColour(AEdit);
}

// Redraws the row from the model, not from the controls. Does nothing until the first resize has
// filled the grid, or while no group is selected.
void TValuationPanelWithAdjustments::RefreshSelectedRow() {
  if (FExtendedTenValSets && SelectedGroup()) ShowGroupRow(SelectedRow(), SelectedGroup());
}

// Growth has its own path because StoreSelectedGroup does not write it. The box stands for the
// first rate alone, the one ShowSelectedGroup reads as Rate(0); further rates belong to the growth
// editor.
void TValuationPanelWithAdjustments::GrowthLeft() {
  TORUTenancyValuationSettings* group = SelectedGroup();
  // Merely passing through the box writes nothing: without an edit by the user the method ends
  // here, before the growth rate is touched.
  if (!group || FUpdatingFrame || !FControlsEdited) return;
  group->Growth()->SetInitialRate(edGrowth->UserPercentageDisplay());
  edGrowth->FormatData();
  StoreAllSettings();
  RefreshSelectedRow();
  // The DCF page is set up again after the new growth is stored, so that it starts from the new
  // rate.
  if (FActivePage == pgDCF) DCFFrame()->InitialiseFrame();
}

// Null when no file's settings are attached, when nothing is selected or when the selected row is
// the blank one. Callers test for null before using the group.
TORUTenancyValuationSettings* TValuationPanelWithAdjustments::SelectedGroup() const {
  if (!FTenValSetList) return nullptr;
  return GroupOfRow(sgTenValGroups, SelectedRow());
}

// Returns 0 for no selection, which GroupOfRow turns into null. With the third table row selected,
// topRow is 2 and the result is 3.
int TValuationPanelWithAdjustments::SelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = sgTenValGroups->selectedRanges();
  // Row 0 of the grid is its header: grid rows are table rows + 1.
  return ranges.isEmpty() ? 0 : ranges.first().topRow() + 1;
}

// Rebuilds the rows for the active page and then selects the group of the displayed object. The
// selection may end up empty, for instance when that object's group is filtered out;
// RefillGroupsAndShow adds the fallback to the first row.
void TValuationPanelWithAdjustments::FillGroupsGrid() {
  const bool saved = FUpdatingFrame;
  FUpdatingFrame = true;
  sgTenValGroups->clearContents();
  sgTenValGroups->setRowCount(0);
  // ShowGroupRow makes the same choice for the cells, so the headings and the figures agree only
  // if the grid is refilled or redrawn after a change between the traditional page and the others.
  const bool trad = FActivePage == pgTraditional;
  sgTenValGroups->setHorizontalHeaderLabels({"Group", "Units", trad ? "Rate 1" : "Discnt",
                                             trad ? "Rate 2" : "Exit Cap", "ERV %", "Growth", "Voids",
                                             "Breaks"});
  FTotalTenValSetsBeingShown = 0;
  if (FTenValSetList) {
    TKestroDM* dm = KestroDM();
    auto* estate = dm ? dynamic_cast<TORUEstate*>(dm->CurrentHoldingObject()) : nullptr;
    // Filtering needs an estate as the current holding object. With the box ticked but another
    // kind of object current, the full list is shown.
    if (cbJustThisProperty->isChecked() && estate) {
      TStringList ids;
      FTenValSetList->FillListOfTenValSetsForEstate(estate, ids, true);
      for (int i = 0; i < FTenValSetList->NumberOfTenValSets(); ++i) {
        TORUTenancyValuationSettings* group = FTenValSetList->GetTenValSet(i);
        // Groups are matched by object and not by name, so two groups with the same description
        // are kept apart. Going through the full list keeps its order in the filtered grid.
        if (ids.IndexOfObject(group) >= 0) AddGroupRow(group);
      }
    } else {
      for (int i = 0; i < FTenValSetList->NumberOfTenValSets(); ++i)
        AddGroupRow(FTenValSetList->GetTenValSet(i));
    }
    // Counted before the blank row is added, so an empty list gives 0 although the table then has
    // one row. RefillGroupsAndShow uses this to avoid selecting the blank row.
    FTotalTenValSetsBeingShown = sgTenValGroups->rowCount();
  }
  if (sgTenValGroups->rowCount() == 0) sgTenValGroups->setRowCount(1);
  // The earlier value is put back, not simply false, so a caller that is itself updating stays
  // protected. This comes before the selection below, which shows the chosen group's settings.
  FUpdatingFrame = saved;
  SelectGroupOfDisplayedObject();
}

void TValuationPanelWithAdjustments::RefillGroupsAndShow() {
  FillGroupsGrid();
  if (!SelectedGroup() && FTotalTenValSetsBeingShown > 0) SelectGroupRow(1);
  ShowSelectedGroup();
}

// Returns the grid row for SelectGroupRow. With 3 groups in the table the new one gets grid row 4,
// which is table row 3.
int TValuationPanelWithAdjustments::AddGroupRow(TORUTenancyValuationSettings* AGroup) {
  const int row = sgTenValGroups->rowCount() + 1;
  sgTenValGroups->setRowCount(row);
  ShowGroupRow(row, AGroup);
  FitGroupsGridColumns();
  return row;
}

// Serves both new and existing rows: setItem takes ownership of the new cell and deletes the one
// it replaces. The table row must already exist.
void TValuationPanelWithAdjustments::ShowGroupRow(int ARow, TORUTenancyValuationSettings* AGroup) {
  if (ARow < 1 || !AGroup) return;
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  const bool trad = FActivePage == pgTraditional;
  // Pages other than the traditional one show the discount and exit cap rates. Growth and break
  // clauses are replaced by a dash on the traditional page. Without a portfolio manager the unit
  // count reads 0.
  const std::string cells[kGroupColumns] = {
      AGroup->Description(),
      IntToStr(manager ? manager->GetNumberOfTenanciesThatFollowTenValSets(AGroup) : 0),
      Number((trad ? AGroup->HardcoreRate() : AGroup->DiscountRate()) * 100, 4) + "%",
      Number((trad ? AGroup->TopsliceRate() : AGroup->ExitCapRate()) * 100, 4) + "%",
      Number(AGroup->ERVPercentage() * 100, 0) + "%",
      trad ? std::string("-") : Number(AGroup->Growth()->Rate(0) * 100, 3) + "%",
      IntToStr(AGroup->LettingVoidInMonths()) + " Months",
      trad ? std::string("-") : std::string(AGroup->OperateBreakClauses() ? "Taken" : "Not Taken")};
  for (int c = 0; c < kGroupColumns; ++c) {
    auto* item = new QTableWidgetItem(ToQ(cells[c]));
    // The first cell alone carries the group pointer; without it SelectedGroup would find nothing
    // for this row.
    if (c == 0) item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(AGroup)));
    sgTenValGroups->setItem(ARow - 1, c, item);
  }
}

// Selects the row silently and then shows its group once. A row outside the table is ignored and
// the old selection stays.
void TValuationPanelWithAdjustments::SelectGroupRow(int ARow) {
  if (ARow < 1 || ARow > sgTenValGroups->rowCount()) return;
  {
    const bool saved = FUpdatingFrame;
    FUpdatingFrame = true;
    // Through the selection model: selectRow needs a laid-out header.
    QAbstractItemModel* model = sgTenValGroups->model();
    const QModelIndex first = model->index(ARow - 1, 0);
    sgTenValGroups->selectionModel()->select(QItemSelection(first, model->index(ARow - 1, kGroupColumns - 1)),
                                             QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell, where the keyboard continues, without disturbing the
    // selection just made.
    sgTenValGroups->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    FUpdatingFrame = saved;
  }
  sgTenValGroups->scrollToItem(sgTenValGroups->item(ARow - 1, 0), QAbstractItemView::PositionAtTop);
  ShowSelectedGroup();
}

// A tenancy leads to the group it follows, a holding to the first row. If no row holds the
// tenancy's group, the selection is left alone.
void TValuationPanelWithAdjustments::SelectGroupOfDisplayedObject() {
  TKestroDM* dm = KestroDM();
  TORUCashFlowObject* shown = dm ? dm->CurrentlyDisplayedObjectForEditing() : nullptr;
  if (!shown || !FExtendedTenValSets) return;
  if (auto* tenancy = dynamic_cast<TORUTenancy*>(shown)) {
    for (int row = 1; row <= sgTenValGroups->rowCount(); ++row)
      if (GroupOfRow(sgTenValGroups, row) == tenancy->TenValSets()) {
        SelectGroupRow(row);
        return;
      }
  } else if (dynamic_cast<TORUHoldingObject*>(shown)) {
    SelectGroupRow(1);
  }
}

// Copies the selected group into the controls, the counterpart of StoreSelectedGroup.
// FUpdatingFrame is set throughout, because StoreSelectedGroup refuses to run while it is, so
// half-filled controls cannot be written into the group.
void TValuationPanelWithAdjustments::ShowSelectedGroup() {
  TORUTenancyValuationSettings* group = SelectedGroup();
  if (!group) return;
  const bool saved = FUpdatingFrame;
  FUpdatingFrame = true;
  ShowPageControls();
  edGrowth->SetUserPercentageDisplay(group->Growth()->Rate(0));
  QFont growthFont = edGrowth->font();
  // The box has room for the first rate only; bold type tells the user that further rates exist.
  growthFont.setBold(group->Growth()->NumberOfExtraRates() > 0);
  edGrowth->setFont(growthFont);
  QFont costsFont = edTriggeredCosts->font();
  costsFont.setBold(group->AdjustmentsAreActive());
  edTriggeredCosts->setFont(costsFont);
  // The method matters only with dual rates. A single-rate group shows as Equivalent Yield
  // whatever method it holds.
  if (group->UseDualRates())
    (group->TraditionalValuationMethod() == tvmdTERMANDREVERSION ? mnuTermAndReversion : mnuLayerHardcore)
        ->setChecked(true);
  else
    mnuEquivalentYield->setChecked(true);
  edVoids->SetValue(group->LettingVoidInMonths());
  cbBreakClauses->setCurrentIndex(group->OperateBreakClauses() ? 0 : 1);
  if (TKestroDM* dm = KestroDM()) dm->SetCurrentlyDisplayedValuationSettingGroup(group);
  if (FExtendedTenValSets) {
    if (cbValGroupName->isEditable())
      cbValGroupName->setEditText(ToQ(group->Description()));
    else
      cbValGroupName->setCurrentIndex(cbValGroupName->findText(ToQ(group->Description())));
    cbRelet->setChecked(group->RenewLease());
  }
  UpdateDefaultButton();
  FUpdatingFrame = saved;
}

// Writes the controls into the selected group, so it must run before the selection moves to
// another group. The two main rate boxes change meaning with the page, so FActivePage must still
// be the page they were filled for. On the IRR page no rates are stored.
void TValuationPanelWithAdjustments::StoreSelectedGroup() {
  TORUTenancyValuationSettings* group = SelectedGroup();
  if (FUpdatingFrame || !group) return;
  if (FActivePage == pgTraditional) {
    group->SetHardcoreRate(edHardcoreRate->UserPercentageDisplay());
    group->SetTopsliceRate(edTopsliceRate->UserPercentageDisplay());
    // The term and reversion rates share the two boxes with the hardcore and topslice rates, so
    // both pairs receive the same values whichever method is chosen.
    group->SetTermRate(edHardcoreRate->UserPercentageDisplay());
    group->SetReversionRate(edTopsliceRate->UserPercentageDisplay());
    group->SetUseDualRates(!mnuEquivalentYield->isChecked());
    group->SetFrothRate(edFrothRate->UserPercentageDisplay());
    group->SetTraditionalValuationMethod(mnuTermAndReversion->isChecked() ? tvmdTERMANDREVERSION
                                                                          : tvmdHARDCORE);
  } else if (FActivePage == pgDCF) {
    group->SetDiscountRate(edHardcoreRate->UserPercentageDisplay());
    group->SetExitCapRate(edTopsliceRate->UserPercentageDisplay());
  }
  // Whole months are kept and a fraction is dropped, not rounded: 3.7 becomes 3.
  group->SetLettingVoidInMonths(static_cast<int>(std::trunc(edVoids->Value())));
  group->SetOperateBreakClauses(cbBreakClauses->currentIndex() == 0);
  // Until the first resize ShowSelectedGroup does not fill the name and relet controls, so they
  // must not be stored either.
  if (FExtendedTenValSets) {
    if (!cbValGroupName->currentText().isEmpty()) group->SetDescription(ToStd(cbValGroupName->currentText()));
    group->SetRenewLease(cbRelet->isChecked());
  }
}

// Reads the flag back from the group. With no group selected the button stays enabled, and
// MakeDefaultGroup then does nothing.
void TValuationPanelWithAdjustments::UpdateDefaultButton() {
  TORUTenancyValuationSettings* group = SelectedGroup();
  const bool isDefault = group && group->DefaultSetting();
  btnDefaultGroup->setEnabled(!isDefault);
  btnDefaultGroup->setText(isDefault ? "Default Group" : "Make Default");
}

void TValuationPanelWithAdjustments::NewGroup() {
  if (!FTenValSetList) return;
  // Edits to the old group are stored first, since selecting the new row below overwrites the
  // controls with the new group's values.
  StoreAllSettings();
  TORUTenancyValuationSettings* group = FTenValSetList->AddNewTenValSet();
  const int row = AddGroupRow(group);
  SelectGroupRow(row);
  cbValGroupName->setFocus();
  AnnounceValSetsChanged();
  sgTenValGroups->horizontalScrollBar()->setValue(0);
}

void TValuationPanelWithAdjustments::DeleteGroup() {
  TORUTenancyValuationSettings* group = SelectedGroup();
  if (!group) return;
  // The default group is refused before anything changes. To delete it, the user must first make
  // another group the default.
  if (group->DefaultSetting()) {
    UserInteraction().MessageDlg("Cannot delete the default setting", TMsgDlgType::mtInformation, mbOKOnly);
    return;
  }
  FTenValSetList->DeleteTenValSet(group);
  TKestroDM* dm = KestroDM();
  if (TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr) manager->PrepareForValuation();
  // The refill removes the deleted group's pointer from the grid and reads the unit counts again.
  // It comes before the announcement, so listeners that ask for the selected group do not get the
  // deleted one.
  RefillGroupsAndShow();
  AnnounceValSetsChanged();
}

void TValuationPanelWithAdjustments::AdoptGroupCommands(const QList<QAction*>& AGroupCommands,
                                                        QAction* ASlicesChart) {
  // Clearing deletes the separators this menu owns, but the commands survive because their owner
  // is the main window. The grid's menu can therefore be filled again.
  pmnuGroups->clear();
  for (QAction* command : AGroupCommands) {
    if (command)
      pmnuGroups->addAction(command);
    else
      pmnuGroups->addSeparator();
  }
  if (ASlicesChart) {
    btnTradOptions->menu()->addSeparator();
    btnTradOptions->menu()->addAction(ASlicesChart);
  }
}

void TValuationPanelWithAdjustments::MakeDefaultGroup() {
  TORUTenancyValuationSettings* group = SelectedGroup();
  if (!group) return;
  FTenValSetList->SetDefault(group);
  UpdateDefaultButton();
}

void TValuationPanelWithAdjustments::ConfigureForVantel() {
  TKestroDM* dm = KestroDM();
  // Without the data module the flag stays unset, so a later call can still do the configuration.
  if (fHaveConfiguredForVantel || !dm) return;
  fHaveConfiguredForVantel = true;
  cbValGroupName->clear();
  if (!dm->IsVantelUser()) {
    cbValGroupName->setEditable(true);
    cbValGroupName->setCompleter(nullptr);
    return;
  }
  TStringList names;
  dm->GetValuationGroupNamesListForVantel(names);
  names.SetSorted(true);
  // Making the box a fixed list destroys its line edit, and with it the editingFinished connection
  // made in BuildGroupsColumn. The activated connection below takes over storing the name.
  cbValGroupName->setEditable(false);
  for (int i = 0; i < names.Count(); ++i) cbValGroupName->addItem(ToQ(names[i]));
  connect(cbValGroupName, QOverload<int>::of(&QComboBox::activated), this, [this] {
    StoreChoice();
    RefreshSelectedRow();
  });
}

// Chooses how many columns fit the viewport: a width of 300 gives 6, hiding Voids and Breaks, and
// 450 gives 7, hiding Breaks alone. Columns are hidden or shown before the visible ones are
// measured.
void TValuationPanelWithAdjustments::FitGroupsGridColumns() {
  const int width = sgTenValGroups->viewport()->width();
  int shown = kGroupColumns;
  if (width <= 225)
    shown = 2;
  else if (width <= 420)
    shown = 6;
  else if (width <= 478)
    shown = 7;
  for (int c = 0; c < kGroupColumns; ++c) sgTenValGroups->setColumnHidden(c, c >= shown);
  if (shown == 2) {
    // With two columns the name takes what the unit count leaves. At a width of 200, 3 rows give
    // 200 - 75 + 25 = 150, while 6 or more rows give 125.
    sgTenValGroups->setColumnWidth(0, width - 75 + (sgTenValGroups->rowCount() + 1 < 7 ? 25 : 0));
  } else {
    sgTenValGroups->setColumnWidth(0, 85);
    for (int c = 1; c < shown; ++c) sgTenValGroups->resizeColumnToContents(c);
  }
}

void TValuationPanelWithAdjustments::resizeEvent(QResizeEvent* AEvent) {
  QFrame::resizeEvent(AEvent);
  ArrangeForWidth(AEvent->size().width());
  // The first resize completes the set-up: the grid is filled once the panel has a size. The flag
  // is set before the refill, because SelectGroupOfDisplayedObject and the name and relet controls
  // are skipped while it is false.
  if (!FExtendedTenValSets) {
    FExtendedTenValSets = true;
    RefillGroupsAndShow();
  }
}
