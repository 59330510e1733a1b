/*
 * Presents the portfolio objects to Qt views as a one-column tree and moves them by drag and drop.
 * Each index carries a plain pointer to its object, and rows and parents are asked from the
 * objects on every call, so nothing is cached that could fall out of step. The root itself has no
 * row; its children are the top level. Code that replaces or frees objects must do so between
 * BeginRebuild and EndRebuild, when the model appears empty. A move within the tree is announced
 * as a layout change instead, which lets views keep their selection and expanded nodes.
 */
#include "app/ui/PortfolioTreeModel.h"

#include <QFont>
#include <QMimeData>

#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTreeRules.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUObject.h"
#include "model/tree/ORUPropertyText.h"

TPortfolioTreeModel::TPortfolioTreeModel(QObject* AParent) : QAbstractItemModel(AParent) {}

void TPortfolioTreeModel::SetRoot(TORUObject* ARoot) {
  // Inside a rebuild already begun by the caller, only the pointer changes and the caller's
  // EndRebuild finishes the reset.
  const bool outer = !fRebuilding;
  if (outer) BeginRebuild();
  fRoot = ARoot;
  if (outer) EndRebuild();
}

void TPortfolioTreeModel::BeginRebuild() {
  // Calls do not nest: a second begin does nothing, and the first end closes the rebuild.
  if (fRebuilding) return;
  beginResetModel();
  fRebuilding = true;
  // The dragged object may be freed during the rebuild, so the pointer must not survive it.
  fDragged = nullptr;
}

void TPortfolioTreeModel::EndRebuild() {
  if (!fRebuilding) return;
  // Cleared before endResetModel, because views read the model again during that call and would
  // still find it empty.
  fRebuilding = false;
  endResetModel();
}

TORUObject* TPortfolioTreeModel::ObjectOf(const QModelIndex& AIndex) const {
  // The internal pointer of another model's index would not point to one of these objects.
  if (!AIndex.isValid() || AIndex.model() != this) return nullptr;
  return static_cast<TORUObject*>(AIndex.internalPointer());
}

// Climbs from the object to the root, which counts as contained itself. With no root set the
// result is false.
bool TPortfolioTreeModel::Contains(const TORUObject* AObject) const {
  for (const TORUObject* o = AObject; o; o = o->Parent())
    if (o == fRoot) return true;
  return false;
}

QModelIndex TPortfolioTreeModel::IndexOf(const TORUObject* AObject) const {
  if (fRebuilding || !AObject || AObject == fRoot || !Contains(AObject)) return {};
  // The object's own Index() serves as the row, so it must agree with the position Child() uses in
  // index().
  return createIndex(AObject->Index(), 0, const_cast<TORUObject*>(AObject));
}

QModelIndex TPortfolioTreeModel::index(int ARow, int AColumn, const QModelIndex& AParent) const {
  if (fRebuilding || !fRoot || AColumn != 0 || ARow < 0) return {};
  const TORUObject* parent = AParent.isValid() ? ObjectOf(AParent) : fRoot;
  if (!parent || AParent.column() > 0) return {};
  TORUObject* child = parent->Child(ARow);
  return child ? createIndex(ARow, 0, child) : QModelIndex();
}

QModelIndex TPortfolioTreeModel::parent(const QModelIndex& AIndex) const {
  const TORUObject* object = ObjectOf(AIndex);
  if (fRebuilding || !object) return {};
  // For a top-level object the parent is the root, for which IndexOf gives the invalid index Qt
  // expects there.
  return IndexOf(object->Parent());
}

int TPortfolioTreeModel::rowCount(const QModelIndex& AParent) const {
  if (fRebuilding || !fRoot || AParent.column() > 0) return 0;
  const TORUObject* parent = AParent.isValid() ? ObjectOf(AParent) : fRoot;
  return parent ? parent->NumberOfChildren() : 0;
}

int TPortfolioTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TPortfolioTreeModel::data(const QModelIndex& AIndex, int ARole) const {
  const TORUObject* object = ObjectOf(AIndex);
  if (fRebuilding || !object) return {};
  switch (ARole) {
    case Qt::DisplayRole:
      return ToQ(object->ShortName());
    case Qt::EditRole: {
      // The editor starts from the name property that setData writes, which can differ from the
      // short name displayed.
      const TORUPropInfo* prop = ORUNameProperty(object);
      return prop ? ToQ(GetPropertyText(*object, *prop)) : ToQ(object->ShortName());
    }
    case Qt::FontRole:
      if (dynamic_cast<const TORUEstate*>(object)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::ToolTipRole:
      return QStringLiteral("Select the item you want to view by clicking here");
    default:
      return {};
  }
}

bool TPortfolioTreeModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
  TORUObject* object = ObjectOf(AIndex);
  if (ARole != Qt::EditRole || !object || fRebuilding) return false;
  const TORUPropInfo* prop = ORUNameProperty(object);
  if (!prop) return false;
  SetPropertyText(*object, *prop, ToStd(AValue.toString()));
  ObjectChanged(object);
  return true;
}

void TPortfolioTreeModel::ObjectChanged(const TORUObject* AObject) {
  // A parent's short name can depend on its children.
  for (const TORUObject* o = AObject; o && o != fRoot; o = o->Parent()) {
    // Invalid while a rebuild runs, so no signal goes out then.
    const QModelIndex index = IndexOf(o);
    if (index.isValid()) emit dataChanged(index, index);
  }
}

Qt::ItemFlags TPortfolioTreeModel::flags(const QModelIndex& AIndex) const {
  const TORUObject* object = ObjectOf(AIndex);
  if (!object || fRebuilding) return Qt::NoItemFlags;
  // Every object accepts drops at this level; canDropMimeData decides for the actual pair.
  Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
  if (ORUNameProperty(object)) result |= Qt::ItemIsEditable;
  if (ORUCanDrag(object)) result |= Qt::ItemIsDragEnabled;
  return result;
}

Qt::DropActions TPortfolioTreeModel::supportedDropActions() const { return Qt::MoveAction; }
Qt::DropActions TPortfolioTreeModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList TPortfolioTreeModel::mimeTypes() const { return {QString::fromLatin1(kNodeMimeType)}; }

QMimeData* TPortfolioTreeModel::mimeData(const QModelIndexList& AIndexes) const {
  if (AIndexes.isEmpty()) return nullptr;
  TORUObject* object = ObjectOf(AIndexes.first());
  if (!object) return nullptr;
  // The drop uses this pointer; the id in the mime data only confirms that it belongs to the same
  // drag.
  fDragged = object;
  auto* data = new QMimeData;
  data->setData(kNodeMimeType, QByteArray::fromStdString(object->ORUID()));
  return data;
}

TORUObject* TPortfolioTreeModel::DraggedFor(const QMimeData* AData) const {
  // Only a drag that started in this model, for the object it started with.
  if (!AData || !fDragged || !AData->hasFormat(kNodeMimeType)) return nullptr;
  if (AData->data(kNodeMimeType).toStdString() != fDragged->ORUID() || !Contains(fDragged)) return nullptr;
  return fDragged;
}

TORUObject* TPortfolioTreeModel::TargetFor(int ARow, const QModelIndex& AParent) const {
  // A drop between rows targets the object now at that row. Below the last row there is none, so
  // the target is null; a row of -1 means a drop directly on the parent item.
  if (ARow >= 0) return ObjectOf(index(ARow, 0, AParent));
  return ObjectOf(AParent);
}

bool TPortfolioTreeModel::canDropMimeData(const QMimeData* AData, Qt::DropAction AAction, int ARow, int,
                                          const QModelIndex& AParent) const {
  if (AAction != Qt::MoveAction || fRebuilding) return false;
  return ORUCanDropOn(DraggedFor(AData), TargetFor(ARow, AParent));
}

bool TPortfolioTreeModel::dropMimeData(const QMimeData* AData, Qt::DropAction AAction, int ARow, int AColumn,
                                       const QModelIndex& AParent) {
  if (!canDropMimeData(AData, AAction, ARow, AColumn, AParent)) return false;
  TORUObject* dragged = DraggedFor(AData);
  // Forgotten before the move, so one drag cannot be dropped twice.
  fDragged = nullptr;
  return DropObject(dragged, TargetFor(ARow, AParent));
}

bool TPortfolioTreeModel::DropObject(TORUObject* ADragged, TORUObject* ATarget) {
  if (!ORUCanDropOn(ADragged, ATarget) || !Contains(ADragged) || !Contains(ATarget)) return false;
  // Read before the move, after which Parent() may name a different object.
  TORUObject* parent = ADragged->Parent();

  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  // Persistent indexes hold the old rows, so the objects behind them are remembered and looked up
  // again after the move. If object X goes from row 2 to row 0, its index (2, X) is replaced by
  // (0, X).
  std::vector<TORUObject*> held;
  held.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& index : before) held.push_back(ObjectOf(index));

  ORUDropOn(ADragged, ATarget);

  QModelIndexList after;
  after.reserve(before.size());
  // Exactly one entry is added per held object, even an invalid one, because
  // changePersistentIndexList pairs both lists by position.
  for (TORUObject* object : held) after.push_back(IndexOf(object));
  changePersistentIndexList(before, after);
  emit layoutChanged();

  // Refreshes the old ancestors first, then the dragged object with its new ones, as both chains
  // may show changed names.
  ObjectChanged(parent);
  ObjectChanged(ADragged);
  emit ObjectDropped(ADragged);
  return true;
}
