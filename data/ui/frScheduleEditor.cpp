/*
 * Edits an estate's tenancy schedule as a grid of units. SetEstate has FSchedule turn the estate
 * into rows of cdTenancyData, the grid model and the notes box edit those rows, and WriteBack
 * turns them back into the estate when OK is pressed. The current row is known to the dataset, the
 * grid and the model's SelectedRow, and the selection handler and CurrentRowChanged bring them
 * into step. An observer on the dataset refreshes the footer totals and the lock messages. The
 * destructors store the grid layout, the font and the window's place for the next opening.
 */
#include "data/ui/frScheduleEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "common/ui/Orufont.h"
#include "model/holdings/ORUEstate.h"
#include "model/settings/ORUFolders.h"
#include "platform/Clock.h"
#include "platform/FigureFormat.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

// Ties a dataset field to its heading. The order of the table below sets the initial column order
// and the order of the list in ChooseColumns.
struct TGridColumn {
  const char* Field;
  const char* Caption;  // null: a hidden column
};

// The grid's columns, in order.
const TGridColumn kGridColumns[] = {{"PKField", nullptr},
                                    {"UnitName", "Unit"},
                                    {"IsVacant", "Vacant"},
                                    {"Tenant", "Tenant"},
                                    {"Index", "Pos"},
                                    {"Area", "Area"},
                                    {"Rent", "Rent"},
                                    {"ERVpsf", "ERV psu"},
                                    {"RentPSF", "Rent psu"},
                                    {"ERV", "ERV"},
                                    {"LeaseStart", "Lease Start"},
                                    {"LeaseLength", "Length"},
                                    {"Uplift1", nullptr},
                                    {"Uplift2", nullptr},
                                    {"Uplift3", nullptr},
                                    {"UpliftAmount1", nullptr},
                                    {"UpliftAmount2", nullptr},
                                    {"UpliftAmount3", nullptr},
                                    {"UpwardsOnlyReviews", nullptr},
                                    {"LeaseEnd", "Lease End"},
                                    {"BreakClause", "Break Clause"},
                                    {"UnexpiredTerm", "Unexpired"},
                                    {"ReviewPatternYears", "Reviews"},
                                    {"NextReview", nullptr},
                                    {"ValuationGroup", "Valuation Group"},
                                    {"Notes", "Notes"},
                                    {"TimeToNextBreak", "Until Next Break"},
                                    {"LockedAdvancedView", nullptr},
                                    {"LockedAccommodation", nullptr}};

// The part after the semicolon formats negative figures and puts the minus sign before the pound
// sign.
const char* const kMoneyCell = "£,0.00;-£,0.00";
const char* const kFooterMoney = FigureFormat::Money;

// Null means that the table has no entry for the field; BuildGrid then hides the column and
// headerData falls back to the inherited heading.
const TGridColumn* GridColumn(const TField* AField) {
  if (!AField) return nullptr;
  for (const TGridColumn& c : kGridColumns)
    if (SameText(c.Field, AField->FieldName())) return &c;
  return nullptr;
}

bool Is(const TField* AField, const char* AName) { return AField && SameText(AField->FieldName(), AName); }

bool IsMoneyCell(const TField* AField) {
  return Is(AField, "Rent") || Is(AField, "ERVpsf") || Is(AField, "RentPSF") || Is(AField, "ERV");
}

// Cells with a line under each row only (horizontal grid lines).
class TRowLineDelegate : public TDataSetGridDelegate {
 public:
  using TDataSetGridDelegate::TDataSetGridDelegate;
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override {
    TDataSetGridDelegate::paint(APainter, AOption, AIndex);
    // The view paints its cells with one shared painter, so a pen left changed here would carry
    // over into the cells painted next.
    APainter->save();
    APainter->setPen(QColor(0xD0, 0xD0, 0xD0));
    APainter->drawLine(AOption.rect.bottomLeft(), AOption.rect.bottomRight());
    APainter->restore();
  }
};

// The names are joined as plain text, so both directories must already end in a separator.
std::string SettingsFile(const char* AName) { return TORUFolders::SettingsDirectory() + AName; }
std::string ProgramIniFile() { return TORUFolders::HomeDirectory() + "orukestro.ini"; }

}  // namespace

// ---------------------------------------------------------------- grid model

bool TScheduleGridModel::ReadOnlyCell(int ARow, const TField* AField, bool AWithCurrentRow) const {
  TDataSet* ds = DataSet();
  if (!ds || !AField) return true;
  // Reads a flag from a given row without moving the dataset's current record. A missing field, a
  // null or a row out of range counts as false, which covers a SelectedRow that no longer exists.
  auto flag = [ds](int ARowAt, const char* AName) {
    const TField* f = ds->FindField(AName);
    if (ARowAt < 0 || ARowAt >= ds->RecordCount() || !f) return false;
    const TVariant v = ds->FieldValueAt(ARowAt, *f);
    return !v.IsNull() && v.AsBoolean();
  };
  // With AWithCurrentRow set, an advanced lock on the selected row makes the cells of every row
  // read-only. The background colour in data passes false, so its grey follows the row's own lock.
  if (flag(ARow, "LockedAdvancedView") || (AWithCurrentRow && flag(SelectedRow, "LockedAdvancedView")))
    return true;
  // This lock covers only the area and ERV figures, because the unit has several accommodation
  // lines behind them; tenant, rent and dates stay editable.
  if (flag(ARow, "LockedAccommodation") && (Is(AField, "Area") || Is(AField, "ERVpsf") || Is(AField, "ERV")))
    return true;
  // The rent per unit and the unexpired term are refused by name, whatever kind of field they are.
  return Is(AField, "RentPSF") || Is(AField, "UnexpiredTerm") || AField->Calculated() || AField->Lookup();
}

Qt::ItemFlags TScheduleGridModel::flags(const QModelIndex& AIndex) const {
  Qt::ItemFlags result = TDataSetItemModel::flags(AIndex);
  const TField* field = FieldAt(AIndex.column());
  // Both flags are removed, so that a locked row's vacant box cannot be toggled either.
  if (ReadOnlyCell(AIndex.row(), field)) return result & ~Qt::ItemIsEditable & ~Qt::ItemIsUserCheckable;
  // The vacant column is a check box without a text editor; a click reaches setData with
  // CheckStateRole.
  if (Is(field, "IsVacant")) result = (result | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable;
  return result;
}

QVariant TScheduleGridModel::data(const QModelIndex& AIndex, int ARole) const {
  TDataSet* ds = DataSet();
  const TField* field = FieldAt(AIndex.column());
  if (!ds || !field || !AIndex.isValid()) return TDataSetItemModel::data(AIndex, ARole);
  const int row = AIndex.row();
  switch (ARole) {
    case Qt::DisplayRole:
      // No text is given, so that the cell shows its check box alone.
      if (Is(field, "IsVacant")) return QVariant();
      if (IsMoneyCell(field)) {
        // A null figure gives an empty cell, which keeps it distinct from a real zero.
        const TVariant v = ds->FieldValueAt(row, *field);
        return v.IsNull() ? QString() : ToQ(FormatFloat(kMoneyCell, v.AsFloat()));
      }
      break;
    case Qt::CheckStateRole:
      if (Is(field, "IsVacant")) {
        const TVariant v = ds->FieldValueAt(row, *field);
        return !v.IsNull() && v.AsBoolean() ? Qt::Checked : Qt::Unchecked;
      }
      break;
    case Qt::BackgroundRole:
      if (ReadOnlyCell(row, field, false)) return QBrush(QColor(0xF0, 0xF0, 0xF0));  // button face
      break;
    // Rent above ERV is tested first and wins over vacancy: rent 12,000 against ERV 10,000 is blue
    // even on a vacant unit, while equal figures fall through to the vacancy test.
    case Qt::ForegroundRole: {
      const TField* rent = ds->FindField("Rent");
      const TField* erv = ds->FindField("ERV");
      const TField* vacant = ds->FindField("IsVacant");
      if (rent && erv && ds->FieldValueAt(row, *rent).AsFloat() > ds->FieldValueAt(row, *erv).AsFloat())
        return QBrush(Qt::blue);
      if (vacant && !ds->FieldValueAt(row, *vacant).IsNull() && ds->FieldValueAt(row, *vacant).AsBoolean())
        return QBrush(QColor(0, 128, 0));
      break;
    }
    default:
      break;
  }
  return TDataSetItemModel::data(AIndex, ARole);
}

QVariant TScheduleGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole)
    if (const TGridColumn* c = GridColumn(FieldAt(ASection)); c && c->Caption) return QString(c->Caption);
  return TDataSetItemModel::headerData(ASection, AOrientation, ARole);
}

bool TScheduleGridModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
  const TField* field = FieldAt(AIndex.column());
  // Checked again here because setData can be called directly, without the view having asked
  // flags.
  if (ReadOnlyCell(AIndex.row(), field)) return false;
  // The tick is passed on as the text of an ordinary edit, so it is stored by the same route as a
  // typed value.
  if (ARole == Qt::CheckStateRole && Is(field, "IsVacant"))
    return TDataSetItemModel::setData(AIndex, AValue.toInt() == Qt::Checked ? "True" : "False", Qt::EditRole);
  if (ARole == Qt::EditRole && field && IsDateTimeType(field->DataType())) {
    // An unreadable date becomes today; an empty one clears the cell.
    const std::string text = Trim(ToStd(AValue.toString()));
    TDateTime date = 0;
    if (!text.empty() && !TryStrToDate(text, date))
      return TDataSetItemModel::setData(AIndex, ToQ(DateToStr(Date())), ARole);
  }
  return TDataSetItemModel::setData(AIndex, AValue, ARole);
}

// ---------------------------------------------------------------- frame

TScheduleEditorFrame::TScheduleEditorFrame(QWidget* AParent)
    : QWidget(AParent), FSchedule(std::make_unique<TCDStoObjectsDM>()) {
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Property name:"));
  FPropertyName = new QLineEdit;
  FPropertyName->setObjectName("PropertyName");
  top->addWidget(FPropertyName, 1);
  layout->addLayout(top);

  // The order counts: BuildActions adds its actions to FGrid, and the buttons below look those
  // actions up by name.
  BuildGrid();
  BuildActions();
  for (const char* name : {"anAddUnit", "anDeleteUnit", "anCopyCurrentUnit"}) {
    auto* button = new QPushButton(Action(name)->text());
    button->setToolTip(Action(name)->toolTip());
    // The buttons trigger the actions instead of doing the work, so button, shortcut and context
    // menu share one handler.
    connect(button, &QPushButton::clicked, Action(name), &QAction::trigger);
    top->addWidget(button);
  }
  auto* print = new QPushButton("Print...");
  connect(print, &QPushButton::clicked, this, &TScheduleEditorFrame::Print);
  top->addWidget(print);

  auto* splitter = new QSplitter(Qt::Vertical);
  auto* gridBox = new QWidget;
  auto* gridLayout = new QVBoxLayout(gridBox);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  gridLayout->addWidget(FGrid, 1);
  gridLayout->addWidget(FFooter);
  splitter->addWidget(gridBox);
  FNotes = new QPlainTextEdit;
  FNotes->setObjectName("Notes");
  FNotes->setToolTip("Notes for a unit can be edited here");
  splitter->addWidget(FNotes);
  splitter->setStretchFactor(0, 4);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  auto* bottom = new QHBoxLayout;
  FAccommodationLock = new QLabel(
      "This unit has multiple lines of accommodation currently entered, and you cannot edit area or ERV "
      "details "
      "here.");
  FAdvancedLock = new QLabel(
      "This unit is set to using the \"Advanced View\" (where all events are entered manually) and you "
      "cannot "
      "edit it here.");
  for (QLabel* label : {FAccommodationLock, FAdvancedLock}) {
    label->setWordWrap(true);
    label->setStyleSheet("color: maroon");
    label->hide();
    bottom->addWidget(label, 1);
  }
  bottom->addStretch();
  FOK = new QPushButton("OK");
  FCancel = new QPushButton("Cancel");
  auto* font = new QPushButton("Set Font...");
  font->hide();
  auto* columns = new QPushButton("Add/Remove Columns...");
  for (QPushButton* b : {FOK, FCancel, font, columns}) bottom->addWidget(b);
  layout->addLayout(bottom);
  connect(FOK, &QPushButton::clicked, this, &TScheduleEditorFrame::OKPressed);
  connect(FCancel, &QPushButton::clicked, this, &TScheduleEditorFrame::CancelPressed);
  connect(columns, &QPushButton::clicked, this, &TScheduleEditorFrame::ChooseColumns);
  FFontDlg = new TORUFontDlg(this, "ORUScheduleEditorFont");
  FFontDlg->IniFileName = ToQ(ProgramIniFile());
  connect(font, &QPushButton::clicked, this, [this] {
    if (FFontDlg->Execute(this)) ApplyFont(FFontDlg->Font);
  });
  connect(FNotes, &QPlainTextEdit::textChanged, this, [this] {
    if (!FFillingNotes) StoreNotes();
  });

  // The default must be set before loading; set afterwards, it would replace the stored font.
  FFontDlg->Font = QFont("Tahoma");
  FFontDlg->LoadFromIniFile();
  ApplyFont(FFontDlg->Font);
  // This needs the finished grid header, and it must run before SetEstate, which looks at
  // FLayoutRestored to decide whether to fit the columns.
  LoadLayout();
  RunLockMonitors();
}

TScheduleEditorFrame::~TScheduleEditorFrame() {
  // The child widgets are still alive here, as the QWidget destructor deletes them only after this
  // body, so the header and row height can still be read.
  SaveLayout();
  FFontDlg->SaveToIniFile();
  // The observer's lambda uses this frame and its widgets, so it is detached before FSchedule and
  // its dataset are destroyed.
  FSchedule->cdTenancyData.RemoveObserver(FObserver);
}

void TScheduleEditorFrame::BuildGrid() {
  FModel = new TScheduleGridModel(&FSchedule->cdTenancyData, this);
  FGrid = new QTableView;
  FGrid->setObjectName("ScheduleGrid");
  FGrid->setModel(FModel);
  FGrid->setItemDelegate(new TRowLineDelegate(FGrid));
  // The built-in grid would add vertical lines as well; the delegate draws just the one under each
  // row.
  FGrid->setShowGrid(false);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  FGrid->verticalHeader()->setDefaultSectionSize(20);
  FGrid->verticalHeader()->hide();  // the footer lines up under the columns
  // The context menu is made up of the actions that BuildActions adds to FGrid.
  FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);

  // Columns in the grid's order; those the grid does not show are hidden.
  QHeaderView* header = FGrid->horizontalHeader();
  header->setSectionsMovable(true);
  // Counts screen positions and advances only for fields that exist, so a missing field leaves no
  // gap: UnitName goes to position 1, or to 0 if PKField is absent. moveSection takes screen
  // positions, while ColumnOf gives the model's column number.
  int at = 0;
  for (const TGridColumn& c : kGridColumns) {
    const TField* field = FSchedule->cdTenancyData.FindField(c.Field);
    const int column = field ? FModel->ColumnOf(field) : -1;
    if (column < 0) continue;
    header->moveSection(header->visualIndex(column), at++);
    if (!c.Caption) FGrid->setColumnHidden(column, true);
  }
  // Dataset fields that the table does not list are hidden too, so a new field stays out of sight
  // until it is added there.
  for (int column = 0; column < FModel->columnCount(); ++column)
    if (!GridColumn(FModel->FieldAt(column))) FGrid->setColumnHidden(column, true);

  // The footer has the model's column numbers, so one ColumnOf result serves both grid and footer.
  FFooter = new QTableWidget(1, FModel->columnCount());
  FFooter->setObjectName("ScheduleFooter");
  FFooter->horizontalHeader()->hide();
  FFooter->verticalHeader()->hide();
  FFooter->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFooter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFooter->setFixedHeight(FFooter->verticalHeader()->defaultSectionSize() + 4);
  FFooter->setFocusPolicy(Qt::NoFocus);
  // Copies visibility, width, order and scroll position from grid to footer. Widths and visibility
  // go by model column, order by screen position. The loop stops at the smaller column count
  // because the footer's is fixed here, while a model reset may change the model's.
  auto syncFooter = [this] {
    QHeaderView* grid = FGrid->horizontalHeader();
    QHeaderView* foot = FFooter->horizontalHeader();
    for (int column = 0; column < FModel->columnCount() && column < FFooter->columnCount(); ++column) {
      FFooter->setColumnHidden(column, FGrid->isColumnHidden(column));
      FFooter->setColumnWidth(column, grid->sectionSize(column));
      const int visual = grid->visualIndex(column);
      if (foot->visualIndex(column) != visual) foot->moveSection(foot->visualIndex(column), visual);
    }
    FFooter->horizontalScrollBar()->setValue(FGrid->horizontalScrollBar()->value());
  };
  connect(header, &QHeaderView::sectionResized, this, syncFooter);
  connect(header, &QHeaderView::sectionMoved, this, syncFooter);
  connect(FGrid->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(FModel, &QAbstractItemModel::modelReset, this, syncFooter);
  // Runs from the event loop, after the constructor has restored the saved layout, so the footer
  // starts out matching it.
  QTimer::singleShot(0, this, syncFooter);

  connect(FModel, &TDataSetItemModel::currentRowChanged, this, &TScheduleEditorFrame::CurrentRowChanged);
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& ACurrent) {
            if (!ACurrent.isValid()) return;
            TDataSet& d = FSchedule->cdTenancyData;
            // Record numbers start at 1 and grid rows at 0, so row 4 is record 5. The move is
            // skipped when the dataset is already there, and CheckBrowseMode settles a pending
            // edit before the record changes.
            if (d.RecNo() != ACurrent.row() + 1 && ACurrent.row() < d.RecordCount()) {
              d.CheckBrowseMode();
              d.SetRecNo(ACurrent.row() + 1);
            }
            CurrentRowChanged(ACurrent.row());
          });
  FObserver = FSchedule->cdTenancyData.AddObserver([this](TDataSet&, TDataEvent AEvent, const TField*) {
    // While the dataset is being destroyed its rows must not be read, and both calls below read
    // them.
    if (AEvent == TDataEvent::deDestroying) return;
    RefreshFooter();
    RunLockMonitors();
  });
}

void TScheduleEditorFrame::BuildActions() {
  // Creates a named action that Action can find later. It is added to the frame so that its
  // shortcut works wherever focus is inside it, and to the grid for the context menu.
  auto add = [this](const char* AName, const QString& ACaption, const QString& AHint,
                    const QKeySequence& AKey, auto AOnTrigger) {
    auto* action = new QAction(ACaption, this);
    action->setObjectName(AName);
    action->setToolTip(AHint);
    action->setStatusTip(AHint);
    if (!AKey.isEmpty()) {
      action->setShortcut(AKey);
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(action, &QAction::triggered, this, AOnTrigger);
    addAction(action);
    FGrid->addAction(action);
    return action;
  };
  add("anAddUnit", "Add Unit", "Add a unit", QKeySequence("Ctrl+A"), [this] {
    FSchedule->cdTenancyData.CheckBrowseMode();
    FSchedule->cdTenancyData.Append();
    // Posting at once makes the new row a stored record before anything is typed into it.
    FSchedule->cdTenancyData.Post();
  });
  add("anCopyCurrentUnit", "Copy Unit", "Makes a copy of the current unit and inserts it", QKeySequence(),
      [this] { FSchedule->CopyCurrentUnit(); });
  add("anDeleteUnit", "Delete Unit", "Delete current unit", QKeySequence("Ctrl+D"), [this] {
    TDataSet& d = FSchedule->cdTenancyData;
    d.CheckBrowseMode();
    // An empty schedule has no current record to delete, so the command then does nothing.
    if (!d.IsEmpty()) d.Delete();
  });
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  FGrid->addAction(separator);
  // LoadLayout accepts the same range, 17 to 20. A height of 22 offered only here would work until
  // the next opening and then fall back to 20.
  for (int height = 17; height <= 20; ++height)
    add(qPrintable(QString("anRowHeight%1").arg(height)), QString("Row Height = %1").arg(height), QString(),
        QKeySequence(), [this, height] { SetRowHeight(height); });
}

// An unknown name gives null. The constructor uses the result unchecked, so the names listed there
// must match those in BuildActions.
QAction* TScheduleEditorFrame::Action(const QString& AName) const { return findChild<QAction*>(AName); }

int TScheduleEditorFrame::ColumnOf(const char* AFieldName) const {
  // Gives the model's column number, not the position on screen, so it stays right after the user
  // drags columns; -1 means there is no such field.
  const TField* field = FSchedule->cdTenancyData.FindField(AFieldName);
  return field ? FModel->ColumnOf(field) : -1;
}

void TScheduleEditorFrame::SetEstate(TORUEstate* AEstate) {
  FEstate = AEstate;
  FPropertyName->setText(AEstate ? ToQ(AEstate->EstateName) : QString());
  UserInteraction().FlashMessage("Converting to schedule view...", 1);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Qt stacks override cursors, so this one must also be taken off when the conversion throws;
  // otherwise the whole application would keep the wait cursor.
  try {
    FSchedule->SetEstate(AEstate);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  // Without a restored layout the columns are fitted to the rows just loaded, but to no less than
  // 72 pixels: a column fitted to 40 becomes 72.
  if (!FLayoutRestored) {
    FGrid->resizeColumnsToContents();
    for (int column = 0; column < FModel->columnCount(); ++column)
      FGrid->setColumnWidth(column, std::max(FGrid->columnWidth(column), 72));
  }
  FSchedule->cdTenancyData.First();
  if (FModel->rowCount() > 0) FGrid->setCurrentIndex(FModel->index(0, ColumnOf("UnitName")));
  // Called directly as well, because in an empty schedule no cell becomes current and the notes
  // and lock messages of an earlier estate would remain.
  CurrentRowChanged(0);
  RefreshFooter();
}

void TScheduleEditorFrame::WriteBack() {
  if (!FEstate) return;
  // StoreNotes returns early when the text is unchanged, so CheckBrowseMode still has to settle a
  // pending cell edit before CDSToEstate reads the rows.
  StoreNotes();
  FSchedule->cdTenancyData.CheckBrowseMode();
  FEstate->EstateName = ToStd(FPropertyName->text());
  FSchedule->CDSToEstate();
}

void TScheduleEditorFrame::CurrentRowChanged(int ARow) {
  FModel->SelectedRow = ARow;
  TDataSet& d = FSchedule->cdTenancyData;
  // setPlainText raises textChanged, whose handler would store the text straight back into the
  // record; the flag holds it off while the box is filled.
  FFillingNotes = true;
  FNotes->setPlainText(d.IsEmpty() ? QString() : ToQ(d.FieldByName("Notes").AsString()));
  FFillingNotes = false;
  RunLockMonitors();
  // SelectedRow changes without a signal from the model, so the visible cells are repainted by
  // hand.
  FGrid->viewport()->update();
}

void TScheduleEditorFrame::StoreNotes() {
  TDataSet& d = FSchedule->cdTenancyData;
  if (d.IsEmpty() || FFillingNotes) return;
  const std::string text = ToStd(FNotes->toPlainText());
  // This runs on each change to the notes box, so equal text returns before an edit and post that
  // would change nothing.
  if (d.FieldByName("Notes").AsString() == text) return;
  if (d.FieldByName("LockedAdvancedView").AsBoolean()) return;
  // An edit or insert already under way is continued, and the Post below then stores its other
  // changes along with the notes.
  if (d.State() == TDataSetState::dsBrowse) d.Edit();
  d.FieldByName("Notes").SetAsString(text);
  d.Post();
}

void TScheduleEditorFrame::RunLockMonitors() {
  TDataSet& d = FSchedule->cdTenancyData;
  // Both flags depend on this test, so no field is read when the dataset is closed or has no
  // current record.
  const bool rows = d.Active() && !d.IsEmpty();
  const bool accommodation = rows && d.FieldByName("LockedAccommodation").AsBoolean();
  const bool advanced = rows && d.FieldByName("LockedAdvancedView").AsBoolean();
  FAccommodationLock->setVisible(accommodation);
  FAdvancedLock->setVisible(advanced);
  // Only the advanced lock closes the notes; a unit locked for its accommodation lines can still
  // have them edited.
  FNotes->setReadOnly(advanced);
}

void TScheduleEditorFrame::RefreshFooter() {
  if (!FFooter) return;
  const TCDStoObjectsDM& s = *FSchedule;
  const double area = s.GetTotalArea(), rent = s.GetTotalRent(), erv = s.GetTotalERV();
  auto put = [this](const char* AField, const std::string& AText) {
    const int column = ColumnOf(AField);
    if (column < 0) return;
    auto* item = new QTableWidgetItem(ToQ(AText));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table owns its items and deletes the one replaced, so repeated refreshes do not pile up.
    FFooter->setItem(0, column, item);
  };
  // Counts rows with a unit name, not all rows: five rows of which two have a null name give 3.
  // Reading by row number leaves the current record where it is.
  int units = 0;
  const TDataSet& d = s.cdTenancyData;
  if (const TField* unit = d.FindField("UnitName"))
    for (int i = 0; i < d.RecordCount(); ++i)
      if (!d.FieldValueAt(i, *unit).IsNull()) ++units;
  put("UnitName", "Units: " + IntToStr(units));
  put("Area", FormatFloat(kFooterMoney, area));
  put("Rent", FormatFloat(kFooterMoney, rent));
  put("ERV", FormatFloat(kFooterMoney, erv));
  // The total is divided by the total area, so larger units weigh more: ERV 20,000 on 1,000 and
  // 30,000 on 3,000 give 50,000 / 4,000 = 12.50, not the average of 20 and 10. Without any area
  // the footer shows 0 instead of dividing by zero.
  put("ERVpsf", area > 0 ? FormatFloat("0.00", erv / area) : "0");
  put("RentPSF", area > 0 ? FormatFloat("0.00", rent / area) : "0");
}

void TScheduleEditorFrame::SetRowHeight(int AHeight) {
  FGrid->verticalHeader()->setDefaultSectionSize(AHeight);
}

void TScheduleEditorFrame::ApplyFont(const QFont& AFont) {
  FGrid->setFont(AFont);
  FGrid->horizontalHeader()->setFont(AFont);
  FFooter->setFont(AFont);
}

void TScheduleEditorFrame::Print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setPageSize(QPageSize(QPageSize::A4));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Opening a painter on the printer starts the print job, so this waits until the dialog has been
  // accepted.
  QPainter painter(&printer);
  const QPixmap picture = FGrid->grab();
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  const double scale = std::min(1.0, page.width() / picture.width()) * printer.resolution() / 96.0;
  painter.scale(scale, scale);
  painter.drawPixmap(0, 0, picture);
}

void TScheduleEditorFrame::ChooseColumns() {
  QDialog dialog(this);
  dialog.setWindowTitle("Add/Remove Columns");
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget;
  for (const TGridColumn& c : kGridColumns) {
    const int column = ColumnOf(c.Field);
    if (!c.Caption || column < 0) continue;
    auto* item = new QListWidgetItem(c.Caption, list);
    // The column number is kept with the item, because skipped entries such as PKField make list
    // rows differ from model columns.
    item->setData(Qt::UserRole, column);
    item->setCheckState(FGrid->isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel leaves here before any column is touched; after OK the choice outlives the session
  // through the header state that SaveLayout writes.
  if (dialog.exec() != QDialog::Accepted) return;
  for (int i = 0; i < list->count(); ++i)
    FGrid->setColumnHidden(list->item(i)->data(Qt::UserRole).toInt(),
                           list->item(i)->checkState() != Qt::Checked);
}

void TScheduleEditorFrame::LoadLayout() {
  QSettings layout(ToQ(SettingsFile("ScheduleGrid.ini")), QSettings::IniFormat);
  const QByteArray state = layout.value("Grid/Header").toByteArray();
  // The flag becomes true only if the header accepts the stored state; with no state or a rejected
  // one, SetEstate fits the columns instead.
  if (!state.isEmpty()) FLayoutRestored = FGrid->horizontalHeader()->restoreState(state);
  const int height = layout.value("Grid/RowHeight", 20).toInt();
  // A stored height outside the menu's range is replaced: 18 is kept, 30 becomes 20.
  SetRowHeight(height >= 17 && height <= 20 ? height : 20);
}

void TScheduleEditorFrame::SaveLayout() const {
  QSettings layout(ToQ(SettingsFile("ScheduleGrid.ini")), QSettings::IniFormat);
  // The header state holds order, widths and hidden columns together. The keys must stay the same
  // as in LoadLayout.
  layout.setValue("Grid/Header", FGrid->horizontalHeader()->saveState());
  layout.setValue("Grid/RowHeight", FGrid->verticalHeader()->defaultSectionSize());
}

// ---------------------------------------------------------------- window

TScheduleEditorForm::TScheduleEditorForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle("Tenancy Schedule View");
  setObjectName("ScheduleEditorForm");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FFrame = new TScheduleEditorFrame(this);
  layout->addWidget(FFrame);
  connect(FFrame, &TScheduleEditorFrame::OKPressed, this, &TScheduleEditorForm::PressOK);
  connect(FFrame, &TScheduleEditorFrame::CancelPressed, this, &TScheduleEditorForm::reject);

  TMemIniFile ini(ProgramIniFile());
  const int w = ini.ReadInteger("ScheduleEditorForm", "Width", 1134);
  const int h = ini.ReadInteger("ScheduleEditorForm", "Height", 684);
  // Width and height are checked separately, so a stored 150 by 500 opens as 1134 by 500.
  resize(w > 200 ? w : 1134, h > 150 ? h : 684);
  // With no stored position the placement is left to the window system.
  if (ini.ValueExists("ScheduleEditorForm", "Left"))
    move(ini.ReadInteger("ScheduleEditorForm", "Left", 0), ini.ReadInteger("ScheduleEditorForm", "Top", 0));
}

TScheduleEditorForm::~TScheduleEditorForm() {
  TMemIniFile ini(ProgramIniFile());
  // x and y include the window frame, as move expects, while width and height leave it out, as
  // resize expects, so the window does not creep from one opening to the next.
  ini.WriteInteger("ScheduleEditorForm", "Left", x());
  ini.WriteInteger("ScheduleEditorForm", "Top", y());
  ini.WriteInteger("ScheduleEditorForm", "Width", width());
  ini.WriteInteger("ScheduleEditorForm", "Height", height());
  // TMemIniFile holds the values in memory until this call writes them to disk.
  ini.UpdateFile();
}

void TScheduleEditorForm::PressOK() {
  // Writing back comes first, so if it throws, the dialog stays open with the edits still in it.
  FFrame->WriteBack();
  accept();
}

void TScheduleEditorForm::reject() {
  // Cancel, Escape and closing the window all arrive here, so each asks first; any answer but Yes
  // keeps the dialog open.
  if (UserInteraction().MessageDlg("Are you sure you want to cancel your changes?",
                                   TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes)
    QDialog::reject();
}

void TScheduleEditorForm::DisplayEditor(TORUEstate* AnEstate, QWidget* AParent) {
  TScheduleEditorForm form(AParent);
  form.SetEstate(AnEstate);
  form.exec();
}

void TScheduleEditorForm::Test(TORUEstate* AnEstate) {
  TScheduleEditorForm form;
  form.SetEstate(AnEstate);
  form.show();
  // The form is shown without exec, so events are pumped by hand to get it painted. After a second
  // PressOK ends it, which writes the rows back to the estate as a real OK would.
  QApplication::processEvents();
  QThread::msleep(1000);
  QApplication::processEvents();
  form.PressOK();
}

void ShowScheduleEditor(QWidget* AParent, TORUEstate* AnEstate) {
  // A null estate opens no window at all.
  if (AnEstate) TScheduleEditorForm::DisplayEditor(AnEstate, AParent);
}
