/*
 * Edits a tenancy's floor areas and rents in three grids: ground floor zones, ancillary areas and
 * percentage adjustments. The grids work on the datasets of a data module owned by the frame, so
 * the tenancy keeps its values while the user types. SetTenancy loads the datasets, observers on
 * them call RefreshTotals after each posted change, and SaveChanges stores the result. FRefreshing
 * is shared by loading and totalling and keeps the observers from starting a refresh inside
 * either. SetDisplayMode switches between the zoned and the standard layout and needs all pages
 * and the bottom panel to exist.
 */
#include "app/ui/tenancy/frAccZoned.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>

#include "app/dmKestro.h"
#include "app/ui/controls/FrameText.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "data/schedule/dmKestroAccommodation.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

// The "Applies To" cell: a list of the three kinds; the field keeps the letter.
class TAppliesToDelegate : public TDataSetGridDelegate {
 public:
  using TDataSetGridDelegate::TDataSetGridDelegate;
  // The first letter of each item is what the field stores, and the order must match the "GAO"
  // searched in setEditorData.
  static inline const QStringList kItems{"G = Ground Floor", "A = Ancillary", "O = Overall"};

  QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(AParent);
    combo->addItems(kItems);
    // Commits as soon as another item is chosen, because a persistent editor stays open and would
    // otherwise keep the choice to itself. The method is const and the signal is not, hence the
    // cast.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this, combo] { emit const_cast<TAppliesToDelegate*>(this)->commitData(combo); });
    return combo;
  }
  void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override {
    auto* combo = static_cast<QComboBox*>(AEditor);
    const QString letter = AIndex.data(Qt::EditRole).toString().left(1);
    // Without the blocker, showing the stored value would count as a choice and be committed
    // straight back to the dataset.
    const QSignalBlocker quiet(combo);
    // The letter "A" gives index 1. An empty letter is handled apart because indexOf finds an
    // empty string at 0, which would show Ground Floor for a field without a value.
    combo->setCurrentIndex(letter.isEmpty() ? -1 : QString("GAO").indexOf(letter));
  }
  void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override {
    const QString text = static_cast<QComboBox*>(AEditor)->currentText();
    // Writes only a real change: an unchanged letter would put the row into edit for nothing, and
    // an empty text means that no item is chosen.
    if (!text.isEmpty() && AIndex.data(Qt::EditRole).toString() != text.left(1))
      AModel->setData(AIndex, text.left(1));
  }
};

QTableView* MakeGrid(QWidget* AParent, TDataSetItemModel* AModel,
                     std::initializer_list<const char*> AColumns) {
  AModel->Refresh();  // the fields shown were set after the model was made
  auto* grid = new QTableView(AParent);
  grid->setModel(AModel);
  // The view does not take ownership of a delegate, so the grid is made its parent.
  grid->setItemDelegate(new TDataSetGridDelegate(grid));
  grid->verticalHeader()->hide();
  grid->setMinimumSize(460, 160);
  // The columns in the order given, whatever the dataset's field order.
  QHeaderView& header = *grid->horizontalHeader();
  // The next free position from the left; it advances only when a column has been placed, so a
  // skipped name leaves no gap.
  int visual = 0;
  for (const char* name : AColumns) {
    const int column = AModel->ColumnOf(&AModel->DataSet()->FieldByName(name));
    // moveSection works with visual positions, and each move shifts other columns, so the current
    // position is looked up anew. With columns 0, 1, 2 and the order 2, 0, 1 wanted, the first
    // move takes position 2 to 0, after which column 0 is found at position 1.
    if (column >= 0) header.moveSection(header.visualIndex(column), visual++);
  }
  return grid;
}

// Field captions and visibility as the grids show them.
void ShowFields(TDataSet& ADataSet, std::initializer_list<std::pair<const char*, const char*>> ALabels,
                std::initializer_list<const char*> AHidden) {
  for (const auto& [name, caption] : ALabels) ADataSet.FieldByName(name).SetDisplayLabel(caption);
  for (const char* name : AHidden) ADataSet.FieldByName(name).SetVisible(false);
}

// A new row, posted at once: the grid shows posted rows only.
void AppendRow(TDataSet& ADataSet) {
  ADataSet.Append();
  ADataSet.Post();
}

QToolButton* MenuButton(QWidget* AParent, const QString& ACaption, std::initializer_list<QAction**> AActions,
                        std::initializer_list<QString> ACaptions) {
  auto* button = new QToolButton(AParent);
  button->setText(ACaption);
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  // Captions and actions are paired by position, so both lists need the same length; too few
  // captions would be read past their end.
  auto caption = ACaptions.begin();
  // The new action is stored through the pointer in the caller's member, so the caller can connect
  // it only after this function has run.
  for (QAction** action : AActions) *action = menu->addAction(*caption++);
  button->setMenu(menu);
  return button;
}

}  // namespace

// Rounds to the nearest hundred, with a half going up for positive totals: 12,345 gives 123.95,
// cut to 123, so 12,300, while 12,350 gives 124 and so 12,400.
double TAccZonedFrame::ERVSayFor(double ATotal) { return std::trunc(ATotal / 100 + 0.5) * 100; }

TAccZonedFrame::TAccZonedFrame(QWidget* AOwner)
    : QFrame(AOwner), fAccDM(std::make_unique<TAccommodationDM>()) {
  setObjectName("AccZonedFrame");
  fAccDM->Initialise();
  TAccommodationDM& dm = *fAccDM;
  // This order fixes the index used for FModels and FObservers throughout: 0 zones, 1 ancillary, 2
  // adjustments. The destructor lists the datasets in the same order to match each observer to its
  // dataset.
  const std::array<TDataSet*, 3> sets{&dm.cdAccZones, &dm.cdAccAncillary, &dm.cdAdjustments};
  for (size_t i = 0; i < sets.size(); ++i) {
    FModels[i] = new TDataSetItemModel(sets[i], this);
    // Totals follow every posted change.
    FObservers[i] = sets[i]->AddObserver([this](TDataSet& ADataSet, TDataEvent AEvent, const TField*) {
      // Only the browse state counts: while a row is being edited or inserted its values are
      // unfinished, and the totals wait until it is posted or cancelled.
      if ((AEvent == TDataEvent::deRecordChange || AEvent == TDataEvent::deDataSetChange) &&
          ADataSet.State() == TDataSetState::dsBrowse)
        RefreshTotals();
    });
  }

  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel("Enter your areas and detailed ERVS here", this), 1);
  btnKeepOpen = new QPushButton("Keep Open", this);
  btnKeepOpen->setCheckable(true);
  btnKeepOpen->setToolTip("Press this down to keep this window open as you move between units");
  header->addWidget(btnKeepOpen);
  layout->addLayout(header);
  pcAccommodation = new QTabWidget(this);
  layout->addWidget(pcAccommodation, 1);
  BuildZonesPage();
  BuildAncillaryPage();
  BuildAdjustmentsPage();
  BuildBottomPanel();

  // The state is kept in the shared data module and not in this frame, so code outside can read
  // it.
  connect(btnKeepOpen, &QPushButton::toggled, this, [](bool ADown) {
    if (TKestroDM* kestro = KestroDM()) kestro->PinAccWindowOpen = ADown;
  });
  // Comes last because it shows, hides and checks widgets from the pages and from the bottom
  // panel.
  SetDisplayMode(accZoned);
}

TAccZonedFrame::~TAccZonedFrame() {
  const std::array<TDataSet*, 3> sets{&fAccDM->cdAccZones, &fAccDM->cdAccAncillary, &fAccDM->cdAdjustments};
  // The observers hold a pointer to this frame, so they are taken off before it goes.
  for (size_t i = 0; i < sets.size(); ++i) sets[i]->RemoveObserver(FObservers[i]);
  // The models are child objects, deleted by the base class only after the members, fAccDM among
  // them, are destroyed. Letting go of the datasets here keeps the models from pointing at
  // destroyed ones.
  for (TDataSetItemModel* model : FModels) model->SetDataSet(nullptr);
}

void TAccZonedFrame::BuildZonesPage() {
  TAccommodationDM& dm = *fAccDM;
  // Captions and visibility are set before MakeGrid, whose refresh of the model picks them up.
  ShowFields(dm.cdAccZones, {{"ZoneIndex", "No."}, {"ZoneDenominator", "A /"}},
             {"PKField", "ZoneWeightingDisplay", "TenancyID"});
  tsZoned = new QWidget;
  auto* zl = new QGridLayout(tsZoned);
  edZoneARate = MakeEdit(tsZoned, dtCurrency, 2);
  lbZoneARate = new QLabel("Zone A Rate", tsZoned);
  zl->addWidget(lbZoneARate, 0, 0);
  zl->addWidget(edZoneARate, 0, 1);
  btnZoningOptions = new QToolButton(tsZoned);
  btnZoningOptions->setText("Zoning Options");
  btnZoningOptions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btnZoningOptions);
  // The order of the menu. It must hold as many entries as anZoning, since the loop indexes both.
  const TAccommodationAction actions[] = {
      TAccommodationAction::anInsertStandardZones, TAccommodationAction::anDeleteAllZones,
      TAccommodationAction::anAddZone, TAccommodationAction::anDeleteZone};
  for (size_t i = 0; i < anZoning.size(); ++i) {
    anZoning[i] = menu->addAction(TAccommodationDM::ActionCaption(actions[i]));
    // The action is captured by value, as the array is local and gone by the time the menu is
    // used.
    connect(anZoning[i], &QAction::triggered, this, [this, action = actions[i]] {
      fAccDM->Execute(action);
      fAccDM->cdAccZones.CheckBrowseMode();  // the grid shows posted rows only
      RefreshTotals();
    });
  }
  btnZoningOptions->setMenu(menu);
  zl->addWidget(btnZoningOptions, 0, 2);
  zl->setColumnStretch(3, 1);
  grZones = MakeGrid(tsZoned, FModels[0],
                     {"ZoneIndex", "ZoneName", "ZoneArea", "ZoneDenominator", "ITZA", "ZoneTotal"});
  // Resize modes go by the logical column, so the index from ColumnOf stays right although
  // MakeGrid has moved the columns.
  grZones->horizontalHeader()->setSectionResizeMode(
      FModels[0]->ColumnOf(&dm.cdAccZones.FieldByName("ZoneName")), QHeaderView::Stretch);
  grZones->installEventFilter(this);
  zl->addWidget(grZones, 1, 0, 1, 4);
  pcAccommodation->addTab(tsZoned, "Ground Floor");

  // The rate is taken over when the user presses Enter or leaves the edit, not at each key, and
  // the totals are then worked out again with it.
  connect(edZoneARate, &QLineEdit::editingFinished, this, [this] {
    edZoneARate->FormatData();
    fAccDM->SetZoneARate(Currency::FromDouble(edZoneARate->Value()));
    RefreshTotals();
  });
}

void TAccZonedFrame::BuildAncillaryPage() {
  TAccommodationDM& dm = *fAccDM;
  const std::string currency = FormatSettings().CurrencyString;
  ShowFields(dm.cdAccAncillary,
             {{"AncillaryIndex", "Idx"},
              {"AncillaryName", "Floor/Area Name"},
              {"AncillaryRate", "Rate psu"},
              {"ERVWeighting", "Weight"},
              {"ExcludeArea", "Excl"}},
             {"PKField", "AreaForCalc", "TenancyID"});
  // The part after the semicolon is for negative amounts and puts the minus before the currency
  // sign: with "£", 1234.5 shows as £1,234.50 and its negative as -£1,234.50.
  dm.cdAccAncillary.FieldByName("AncillaryRate").SetDisplayFormat(currency + ",0.00;-" + currency + ",0.00");
  tsAncillary = new QWidget;
  auto* al = new QGridLayout(tsAncillary);
  lbUnits = new QLabel(tsAncillary);
  al->addWidget(lbUnits, 0, 0);
  // Fills the three action members, so this has to come before the connections at the end of the
  // method.
  al->addWidget(MenuButton(tsAncillary, "Add/Delete Rows",
                           {&anAddAncillaryRow, &anDeleteAncillaryRow, &anClearAncillary},
                           {"Add Accommodation Row", "Delete Accommodation Row", "Clear All"}),
                0, 1);
  al->setColumnStretch(2, 1);
  grAncillary = MakeGrid(tsAncillary, FModels[1],
                         {"AncillaryIndex", "AncillaryName", "AncillaryArea", "AncillaryRate", "ERVWeighting",
                          "ExcludeArea", "AncillaryTotal"});
  grAncillary->horizontalHeader()->setSectionResizeMode(
      FModels[1]->ColumnOf(&dm.cdAccAncillary.FieldByName("AncillaryName")), QHeaderView::Stretch);
  grAncillary->installEventFilter(this);
  al->addWidget(grAncillary, 1, 0, 1, 3);
  pcAccommodation->addTab(tsAncillary, "Ancillary");

  // No call to RefreshTotals is needed: posting the row reaches the observer set up in the
  // constructor.
  connect(anAddAncillaryRow, &QAction::triggered, this, [this] { AppendRow(fAccDM->cdAccAncillary); });
  connect(anDeleteAncillaryRow, &QAction::triggered, this, [this] {
    // Delete needs a current row, which an empty dataset does not have.
    if (!fAccDM->cdAccAncillary.IsEmpty()) fAccDM->cdAccAncillary.Delete();
  });
  connect(anClearAncillary, &QAction::triggered, this, [this] { fAccDM->cdAccAncillary.EmptyDataSet(); });
}

void TAccZonedFrame::BuildAdjustmentsPage() {
  TAccommodationDM& dm = *fAccDM;
  ShowFields(dm.cdAdjustments, {{"AppliesTo", "Applies To"}}, {"PKField"});
  tsAdjustments = new QWidget;
  auto* jl = new QGridLayout(tsAdjustments);
  jl->addWidget(MenuButton(tsAdjustments, "Add/Delete", {&anAddAdjustment, &anDeleteAdjustment},
                           {"Add Adjustment", "Delete Adjustment"}),
                0, 0);
  grAdjustments = MakeGrid(tsAdjustments, FModels[2], {"Adjustment", "AppliesTo", "Description"});
  const int appliesTo = FModels[2]->ColumnOf(&dm.cdAdjustments.FieldByName("AppliesTo"));
  // Replaces the grid's general delegate for this one column, so the cells beside it keep the
  // ordinary editors.
  grAdjustments->setItemDelegateForColumn(appliesTo, new TAppliesToDelegate(grAdjustments));
  grAdjustments->horizontalHeader()->setSectionResizeMode(appliesTo, QHeaderView::ResizeToContents);
  grAdjustments->horizontalHeader()->setSectionResizeMode(
      FModels[2]->ColumnOf(&dm.cdAdjustments.FieldByName("Description")), QHeaderView::Stretch);
  grAdjustments->setMinimumHeight(100);
  jl->addWidget(grAdjustments, 1, 0, 1, 3);
  jl->addWidget(new QLabel("Notes on Accommodation", tsAdjustments), 2, 0, 1, 3);
  mmNotes = new QPlainTextEdit(tsAdjustments);
  mmNotes->setFixedHeight(60);
  // The filter stores the text when the notes lose the focus.
  mmNotes->installEventFilter(this);
  jl->addWidget(mmNotes, 3, 0, 1, 3);
  jl->setColumnStretch(2, 1);
  pcAccommodation->addTab(tsAdjustments, "Adjustments and Notes");

  // Every row shows its list, so the kind is changed in one step.
  connect(FModels[2], &QAbstractItemModel::modelReset, this, &TAccZonedFrame::OpenAppliesToEditors);
  // A reset closes the open editors and inserted rows start without one, so these signals lead to
  // the same reopening.
  connect(FModels[2], &QAbstractItemModel::layoutChanged, this, &TAccZonedFrame::OpenAppliesToEditors);
  connect(FModels[2], &QAbstractItemModel::rowsInserted, this, &TAccZonedFrame::OpenAppliesToEditors);
  connect(anAddAdjustment, &QAction::triggered, this, [this] {
    // The new row is still open for editing after this call. The kind is filled in before Post, so
    // the observer sees a complete row.
    fAccDM->AddAdjustment(0);
    // A new adjustment applies to the ground floor until changed.
    fAccDM->cdAdjustments.FieldByName("AppliesTo").SetAsString("G");
    fAccDM->cdAdjustments.Post();
  });
  connect(anDeleteAdjustment, &QAction::triggered, this, [this] {
    if (!fAccDM->cdAdjustments.IsEmpty()) fAccDM->cdAdjustments.Delete();
  });
}

void TAccZonedFrame::OpenAppliesToEditors() {
  const int column = FModels[2]->ColumnOf(&fAccDM->cdAdjustments.FieldByName("AppliesTo"));
  // A cell whose editor is already open keeps it, so going over all rows again makes no second
  // one.
  for (int row = 0; row < FModels[2]->rowCount(); ++row)
    grAdjustments->openPersistentEditor(FModels[2]->index(row, column));
}

void TAccZonedFrame::BuildBottomPanel() {
  auto* bottom = new QGridLayout;
  edGroundFloorTotal = MakeEdit(this, dtCurrency);
  edAncillaryTotal = MakeEdit(this, dtCurrency);
  edCombinedTotal = MakeEdit(this, dtCurrency);
  lbGroundFloorTotal = new QLabel("Ground Floor Total", this);
  lbAncillaryTotal = new QLabel("Ancillary Total", this);
  // The column counter runs on through the whole panel, so a control put in earlier shifts the
  // later ones to the right.
  int c = 0;
  for (auto [caption, edit] : {std::pair<QLabel*, TORUrzEdit*>{lbGroundFloorTotal, edGroundFloorTotal},
                               {lbAncillaryTotal, edAncillaryTotal},
                               {new QLabel("Total", this), edCombinedTotal}}) {
    edit->SetORUStyle(bsOutput);
    // These three show calculated sums; RefreshTotals overwrites them, so typing into them would
    // be lost.
    edit->setReadOnly(true);
    edit->setMinimumWidth(100);
    bottom->addWidget(caption, 0, c);
    bottom->addWidget(edit, 1, c++);
  }
  lbGroundFloorAdjustments = new QLabel(this);
  lbAncillaryAdjustments = new QLabel(this);
  lbOverallAdjustments = new QLabel(this);
  // The notes take columns 0 to 2 and so stand under the ground floor, ancillary and combined
  // totals they explain.
  for (int i = 0; QLabel * note : {lbGroundFloorAdjustments, lbAncillaryAdjustments, lbOverallAdjustments})
    bottom->addWidget(note, 2, i++);
  edERVSay = MakeEdit(this, dtCurrency);
  edERVSay->setMinimumWidth(100);
  btnSetERVSay = new QPushButton("ERV Say", this);
  bottom->addWidget(btnSetERVSay, 0, c);
  bottom->addWidget(edERVSay, 1, c++);
  rgType = new QGroupBox("Accommodation Type", this);
  auto* types = new QVBoxLayout(rgType);
  rbStandard = new QRadioButton("Standard", rgType);
  rbRetailZoning = new QRadioButton("Retail Zoning", rgType);
  types->addWidget(rbStandard);
  types->addWidget(rbRetailZoning);
  bottom->addWidget(rgType, 0, c++, 3, 1);
  btnApply = new QPushButton("Apply Changes", this);
  btnCancel = new QPushButton("Cancel", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  bottom->addWidget(btnApply, 1, c++);
  bottom->addWidget(btnCancel, 1, c++);
  bottom->addWidget(btnOK, 1, c);
  // The cast relies on the constructor having given the frame a QVBoxLayout; the panel is added
  // after the tabs and so lies below them.
  static_cast<QVBoxLayout*>(layout())->addLayout(bottom);

  // Takes the combined total as shown and only fills the edit. The user can still type over the
  // figure, and the tenancy receives it in SaveChanges.
  connect(btnSetERVSay, &QPushButton::clicked, this,
          [this] { edERVSay->SetValue(ERVSayFor(edCombinedTotal->Value())); });
  // clicked answers to the user alone, while toggled would also fire when SetDisplayMode checks a
  // button.
  connect(rbStandard, &QRadioButton::clicked, this, [this] { SetDisplayMode(accGeneric); });
  connect(rbRetailZoning, &QRadioButton::clicked, this, [this] { SetDisplayMode(accZoned); });
  // Posts the rows still being edited and shows the new totals, but does not store anything in the
  // tenancy; that is left to OK.
  connect(btnApply, &QPushButton::clicked, this, [this] {
    fAccDM->PostAllDataSets();
    RefreshTotals();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    fAccDM->CancelAllDataSets();
    RefreshTotals();
  });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // Saving comes before the signal, so whoever handles OkClicked finds the tenancy up to date.
    SaveChanges();
    emit OkClicked();
  });
}

void TAccZonedFrame::SetDisplayMode(TORUAccommodationType AValue) {
  FDisplayMode = AValue;
  const bool zoned = AValue == accZoned;
  // Without zones the second page holds all the areas, so it goes by the name "Accommodation" and
  // the ground floor page is hidden.
  pcAccommodation->setTabText(pcAccommodation->indexOf(tsAncillary), zoned ? "Ancillary" : "Accommodation");
  pcAccommodation->setTabVisible(pcAccommodation->indexOf(tsZoned), zoned);
  for (QWidget* w : std::initializer_list<QWidget*>{
           lbGroundFloorTotal, edGroundFloorTotal, lbGroundFloorAdjustments, lbAncillaryTotal,
           edAncillaryTotal, lbAncillaryAdjustments, lbZoneARate, edZoneARate, btnZoningOptions})
    w->setVisible(zoned);
  // Moves to a page that is visible in the new mode, as the current one may just have been hidden.
  pcAccommodation->setCurrentWidget(zoned ? tsZoned : tsAncillary);
  // Keeps the buttons silent while they are brought into line with a mode that may have been set
  // by code.
  const QSignalBlocker quietStandard(rbStandard), quietZoning(rbRetailZoning);
  (zoned ? rbRetailZoning : rbStandard)->setChecked(true);
  // The data module holds the type as well, and SetTenancy reads it back from there after loading.
  fAccDM->SetAccommodationType(AValue);
}

void TAccZonedFrame::SetTenancy(TORUTenancy* ATenancy) {
  fTenancy = ATenancy;
  // Filling the datasets posts row after row. With the flag set the observers' calls return at
  // once, so no totals are worked out from a half-loaded tenancy.
  FRefreshing = true;
  fAccDM->ConvertToCDS(ATenancy);
  if (ATenancy) {
    const TORUAccommodationList& list = *ATenancy->AccomList();
    // Zones entered as area x rate carry their own rate, not the list's.
    if (fAccDM->ZoneARate() == Currency() && list.NumberOfGFAccommodations() > 0)
      fAccDM->SetZoneARate(Currency::FromDouble(list.GFAccommodation(0)->ERVPerSqUnit()));
    lbUnits->setText(list.DimensionsAreMetric() ? "Measurements are metric" : "Measurements are imperial");
    // Shows the ERV stored in the tenancy, which can differ from the calculated total because the
    // user may have rounded or typed it.
    edERVSay->SetValue(ATenancy->ERV()->AmountUnweighted().ToDouble());
  }
  // Read only now, as the rate may have been replaced just above by that of the first ground floor
  // area.
  edZoneARate->SetValue(fAccDM->ZoneARate().ToDouble());
  mmNotes->setPlainText(ToQ(fAccDM->Notes));
  // Any other type leaves the layout as it was.
  if (fAccDM->AccommodationType() == accZoned || fAccDM->AccommodationType() == accGeneric)
    SetDisplayMode(fAccDM->AccommodationType());
  // Cleared before the last call, since RefreshTotals does nothing while the flag is set.
  FRefreshing = false;
  OpenAppliesToEditors();
  RefreshTotals();
}

void TAccZonedFrame::RefreshTotals() {
  if (FRefreshing) return;
  // A change event raised by the work below would lead back here through an observer; the flag
  // ends that second call at the test above.
  FRefreshing = true;
  TAccommodationDM& dm = *fAccDM;
  // Comes before the adjusted figures are read, so that they rest on the adjustments as they now
  // stand.
  dm.RefreshAdjustmentTotals();
  edGroundFloorTotal->SetValue(dm.GroundFloorAdjustedRent());
  edAncillaryTotal->SetValue(dm.AncillaryAdjustedRent());
  edCombinedTotal->SetValue(dm.TotalAdjustedRent());
  // While the user is typing, the edit is ahead of the stored notes, and setting the text would
  // discard what was typed.
  if (!mmNotes->hasFocus()) mmNotes->setPlainText(ToQ(dm.Notes));
  lbGroundFloorAdjustments->setText(
      AdjustmentNote(dm.GroundFloorUnadjustedRent(), dm.GroundFloorAdjustments()));
  lbAncillaryAdjustments->setText(AdjustmentNote(dm.AncillaryUnadjustedRent(), dm.AncillaryAdjustments()));
  lbOverallAdjustments->setText(AdjustmentNote(dm.TotalUnadjustedRent(), dm.OverallAdjustments()));
  FRefreshing = false;
}

QString TAccZonedFrame::AdjustmentNote(double AUnadjustedRent, double APercent) {
  // Without an adjustment the label stays empty, as the total then needs no explanation.
  if (APercent == 0) return {};
  // An adjustment of 5 ends the note with "+5.000%" and one of -2.5 with "-2.500%": the plus is
  // added here, the minus comes with the number.
  return "(" + MoneyText(AUnadjustedRent) + (APercent > 0 ? " +" : " ") +
         ToQ(FormatFloat("0.000", APercent)) + "%)";
}

bool TAccZonedFrame::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::FocusIn) {
    // An empty grid gets its first row on entry.
    if (AWatched == grZones && fAccDM->cdAccZones.IsEmpty()) AppendRow(fAccDM->cdAccZones);
    // The new row gives the user a cell to type in. This also happens when the grid is entered
    // again after Clear All.
    if (AWatched == grAncillary && fAccDM->cdAccAncillary.IsEmpty()) AppendRow(fAccDM->cdAccAncillary);
  }
  if (AWatched == mmNotes && AEvent->type() == QEvent::FocusOut)
    fAccDM->Notes = ToStd(mmNotes->toPlainText());
  // The event is passed on in every case, so the grids and the notes still handle their focus as
  // usual.
  return QFrame::eventFilter(AWatched, AEvent);
}

void TAccZonedFrame::SaveChanges() {
  // With no tenancy loaded there is nowhere to store the values.
  if (!fTenancy) return;
  // What the focus leaving the edits would have stored.
  fAccDM->Notes = ToStd(mmNotes->toPlainText());
  edZoneARate->FormatData();
  // An edit button can be used while the rate edit has pending text, so the rate is compared again
  // here. The setter is called only for a different value, which leaves an unchanged rate alone.
  if (const Currency rate = Currency::FromDouble(edZoneARate->Value()); rate != fAccDM->ZoneARate())
    fAccDM->SetZoneARate(rate);
  edERVSay->FormatData();
  // The figure in the ERV Say edit is stored, not the calculated total, so the user's own rounding
  // is kept.
  fTenancy->ERV()->SetAmountUnweighted(Currency::FromDouble(edERVSay->Value()));
  // Comes last, once the notes and the rate are in the data module, so that both are part of what
  // is converted.
  fAccDM->ConvertFromCDS();
}
