#pragma once
// TPortfolioTreeModel: the valuation file's object tree as a Qt item model.
// Every node is a model object below the root (the portfolio manager, which
// is not shown), in the objects' own child order; a node shows its object's
// short name. Portfolios, properties and units can be renamed in place, and
// nodes can be dragged onto other nodes by the portfolio tree's rules.
//
// The model refers to the objects of the tree it shows. Whoever replaces or
// prunes that tree wraps the change in BeginRebuild/EndRebuild (the tree
// frame does so on the file-loaded messages); changes through the model keep
// it in step by themselves.

#include <QAbstractItemModel>

class TORUObject;

class TPortfolioTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr const char* kNodeMimeType = "application/x-oru-kestro-tree-node";

  explicit TPortfolioTreeModel(QObject* AParent = nullptr);

  TORUObject* Root() const { return fRoot; }
  // Shows another tree (null: nothing).
  void SetRoot(TORUObject* ARoot);
  void BeginRebuild();
  void EndRebuild();
  bool Rebuilding() const { return fRebuilding; }

  TORUObject* ObjectOf(const QModelIndex& AIndex) const;
  QModelIndex IndexOf(const TORUObject* AObject) const;  // invalid for the root or a stranger

  // Moves ADragged as a drop onto ATarget does (the rules are the model's,
  // ORUTreeRules.h); false when refused.
  bool DropObject(TORUObject* ADragged, TORUObject* ATarget);
  // Announces that an object's text (and its ancestors') may have changed.
  void ObjectChanged(const TORUObject* AObject);

  QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = {}) const override;
  QModelIndex parent(const QModelIndex& AIndex) const override;
  int rowCount(const QModelIndex& AParent = {}) const override;
  int columnCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& AIndexes) const override;
  bool canDropMimeData(const QMimeData* AData, Qt::DropAction AAction, int ARow, int AColumn,
                       const QModelIndex& AParent) const override;
  bool dropMimeData(const QMimeData* AData, Qt::DropAction AAction, int ARow, int AColumn,
                    const QModelIndex& AParent) override;

 signals:
  // After a drop moved AObject (the tree selects it again).
  void ObjectDropped(TORUObject* AObject);

 private:
  TORUObject* DraggedFor(const QMimeData* AData) const;
  TORUObject* TargetFor(int ARow, const QModelIndex& AParent) const;
  bool Contains(const TORUObject* AObject) const;

  TORUObject* fRoot = nullptr;
  bool fRebuilding = false;
  mutable TORUObject* fDragged = nullptr;
};
