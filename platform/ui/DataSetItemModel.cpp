/*
 * Presents a TDataSet as a Qt table: visible fields are columns, records are rows. The model
 * caches the field pointers, the row count and the layout version, and an observer on the data set
 * tells it when to emit changes or rebuild that cache. Edits go the other way, through setData,
 * which posts one record and holds back resets until the editor is done. The delegate in the same
 * file makes Enter commit a cell and move on to the next.
 */
#include "platform/ui/DataSetItemModel.h"

#include "platform/UserInteraction.h"
#include "platform/dataset/DataSet.h"

#include <QKeyEvent>

namespace {

QString ToQString(const std::string& s) { return QString::fromStdString(s); }

// Types outside this list are edited through their text, which setData passes to SetText.
bool IsEditableType(TFieldType t) {
  return t != TFieldType::ftBlob && t != TFieldType::ftGraphic && t != TFieldType::ftDataSet &&
         t != TFieldType::ftAggregate && t != TFieldType::ftUnknown;
}

}  // namespace

TDataSetItemModel::TDataSetItemModel(QObject* parent) : QAbstractTableModel(parent) {}

TDataSetItemModel::TDataSetItemModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

// The observer captures this, so it must be removed before the model goes away.
TDataSetItemModel::~TDataSetItemModel() { Detach(); }

void TDataSetItemModel::SetDataSet(TDataSet* dataSet) {
  // Setting the same data set again does not reset the views; Refresh does that.
  if (dataSet == dataSet_) return;
  Detach();
  dataSet_ = dataSet;
  Attach();
  Rebuild();
}

void TDataSetItemModel::Attach() {
  if (!dataSet_) return;
  observer_ = dataSet_->AddObserver([this](TDataSet&, TDataEvent e, const TField* f) { OnDataEvent(e, f); });
}

void TDataSetItemModel::Detach() {
  // An observer_ of 0 means none is registered, which makes repeated calls harmless.
  if (dataSet_ && observer_ != 0) dataSet_->RemoveObserver(observer_);
  observer_ = 0;
}

void TDataSetItemModel::Refresh() { Rebuild(); }

// Reloads the cache between beginResetModel and endResetModel, so views drop their old indexes.
// While setData is posting, it only records that a reset is needed.
void TDataSetItemModel::Rebuild() {
  if (posting_) {
    resetPending_ = true;
    return;
  }
  resetPending_ = false;
  beginResetModel();
  fields_.clear();
  rows_ = 0;
  layout_ = 0;
  if (dataSet_) {
    // Remembered together with the field pointers: they may be used only while the data set still
    // reports this version.
    layout_ = dataSet_->LayoutVersion();
    for (TField* f : dataSet_->Fields())
      if (f->Visible()) fields_.push_back(f);
    // An inactive data set still gives its columns, but no rows.
    if (dataSet_->Active()) rows_ = dataSet_->RecordCount();
  }
  endResetModel();
}

// Turns the 1-based RecNo into a model row, so record 3 is row 2. Gives -1 when there is no
// current record or when it lies beyond rows_, as can happen while a rebuild is waiting.
int TDataSetItemModel::CurrentRow() const {
  if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty()) return -1;
  const int r = dataSet_->RecNo() - 1;
  return r >= 0 && r < rows_ ? r : -1;
}

void TDataSetItemModel::OnDataEvent(TDataEvent event, const TField* field) {
  if (event == TDataEvent::deDestroying) {
    // The pointer is cleared before Rebuild so that the reset ends with an empty model and does
    // not query the data set being destroyed.
    Detach();
    dataSet_ = nullptr;
    Rebuild();
    return;
  }
  // The version is compared on other events too, so a layout change is noticed even if a different
  // event arrives first.
  if (event == TDataEvent::deLayoutChange || dataSet_->LayoutVersion() != layout_) {
    Rebuild();
    return;
  }
  const int count = dataSet_->Active() ? dataSet_->RecordCount() : 0;
  switch (event) {
    case TDataEvent::deLayoutChange:
      break;
    case TDataEvent::deDataSetChange:
      // the same rows reordered or changed in place: keep the views' cells
      if (count != rows_)
        Rebuild();
      else if (rows_ > 0 && !fields_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
      break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deFieldChange: {
      // A changed record count shifts rows, so a cell update would not be enough.
      if (count != rows_) {
        Rebuild();
        break;
      }
      const int r = CurrentRow();
      if (r < 0 || fields_.empty()) break;
      // An event without a field, or with one that is not a visible column, refreshes the whole
      // row.
      const int c = field ? ColumnOf(field) : -1;
      if (c >= 0)
        emit dataChanged(index(r, c), index(r, c));
      else
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
      break;
    }
    case TDataEvent::deDataSetScroll:
      emit currentRowChanged(CurrentRow());
      break;
    case TDataEvent::deUpdateState:
      if (count != rows_) Rebuild();
      break;
    case TDataEvent::deDestroying:
      break;
  }
}

TField* TDataSetItemModel::FieldAt(int column) const {
  // Compares versions before touching fields_, whose pointers may no longer be valid after a
  // layout change.
  if (!dataSet_ || dataSet_->LayoutVersion() != layout_) return nullptr;  // fields gone since
  return column >= 0 && column < int(fields_.size()) ? fields_[size_t(column)] : nullptr;
}

int TDataSetItemModel::ColumnOf(const TField* field) const {
  if (!dataSet_ || dataSet_->LayoutVersion() != layout_) return -1;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i] == field) return int(i);
  return -1;
}

int TDataSetItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDataSetItemModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(fields_.size());
}

// Display text and edit text come from the same call and differ in its last argument. Rows are
// read by number, without moving the data set's current record.
QVariant TDataSetItemModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const TField* f = FieldAt(index.column());
  if (!f || !dataSet_) return {};
  try {
    switch (role) {
      case Qt::DisplayRole:
        return ToQString(dataSet_->FieldTextAt(index.row(), *f, true));
      case Qt::EditRole:
        return ToQString(dataSet_->FieldTextAt(index.row(), *f, false));
      case Qt::TextAlignmentRole:
        switch (f->Alignment()) {
          case TAlignment::taRightJustify:
            return int(Qt::AlignRight | Qt::AlignVCenter);
          case TAlignment::taCenter:
            return int(Qt::AlignCenter);
          case TAlignment::taLeftJustify:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        break;
      default:
        break;
    }
  } catch (const std::exception&) {
    // A value that cannot be shown (a failing lookup) shows nothing.
  }
  return {};
}

QVariant TDataSetItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (const TField* f = FieldAt(section)) return ToQString(f->DisplayLabel());
    return {};
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSetItemModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags fl = QAbstractTableModel::flags(index);
  if (!index.isValid()) return fl;
  const TField* f = FieldAt(index.column());
  // Editing needs a modifiable data set and a writable field that holds data of its own, so
  // calculated and lookup fields stay read-only.
  if (f && dataSet_ && dataSet_->CanModify() && !f->ReadOnly() && f->FieldKind() == TFieldKind::fkData &&
      IsEditableType(f->DataType()))
    fl |= Qt::ItemIsEditable;
  return fl;
}

// Writes one cell as a complete edit of its record: leave any edit in progress, go to the row,
// edit, set the text, post. Returns false after an exception, which is shown to the user once an
// open edit has been cancelled.
bool TDataSetItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  if (!(flags(index) & Qt::ItemIsEditable)) return false;
  TField* f = FieldAt(index.column());
  const std::string text = value.toString().toStdString();
  // A view commits from inside its editor: a reset now would take the
  // editor from under it, so one needed by this post waits for the event loop.
  posting_ = true;
  try {
    // Closing an editor without a change posts nothing and does not move the current record.
    if (dataSet_->FieldTextAt(index.row(), *f, false) == text) {
      posting_ = false;
      return true;
    }
    dataSet_->CheckBrowseMode();
    dataSet_->SetRecNo(index.row() + 1);
    dataSet_->Edit();
    f->SetText(text);
    dataSet_->Post();
  } catch (const std::exception& e) {
    // The observer may have cleared dataSet_ during the post, so it is tested again before use.
    if (dataSet_) {
      const TDataSetState st = dataSet_->State();
      if (st == TDataSetState::dsEdit || st == TDataSetState::dsInsert) dataSet_->Cancel();
    }
    posting_ = false;
    UserInteraction().ShowError(e.what());
    return false;
  }
  posting_ = false;
  if (resetPending_) {
    // Queued so that the reset runs after the view has finished with its editor. With this as
    // context, Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Another Rebuild may have run in the meantime and cleared the flag, and a second reset
          // would be wasted.
          if (resetPending_) Rebuild();
        },
        Qt::QueuedConnection);
    return true;
  }
  // Controls may be disabled: say at least that this cell changed.
  if (dataSet_->Active() && dataSet_->RecordCount() == rows_ && index.row() < rows_ &&
      index.column() < columnCount())
    emit dataChanged(index, index);
  return true;
}

bool TDataSetGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The commit must precede the close, as the view reads the value from the editor. Returning
      // true keeps the key from being handled again by the base class.
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}
