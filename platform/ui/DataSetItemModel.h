// A table model over a dataset, for grids. Columns are the dataset's visible
// fields (headed by their display labels), rows the records of its current
// view (filter, index and range applied). Cells show the fields' display
// text and edit through the fields' text setters. The model follows the
// dataset's change notices and lets go of a dataset that is freed; it resets
// only when the rows or fields change, so views keep their current cell.
// Field pointers are used only while the dataset's LayoutVersion is the one
// they were taken in.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

class TDataSet;
class TField;
enum class TDataEvent;

class TDataSetItemModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TDataSetItemModel(QObject* parent = nullptr);
  explicit TDataSetItemModel(TDataSet* dataSet, QObject* parent = nullptr);
  ~TDataSetItemModel() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  // The field shown in a column (null outside the columns).
  TField* FieldAt(int column) const;
  int ColumnOf(const TField* field) const;
  // Shows the dataset afresh (after fields were shown or hidden).
  void Refresh();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Moves the dataset to the row, edits the field through its text setter
  // and posts; a refused value is cancelled and shown as an error.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The dataset's current record moved to this row (-1: none).
  void currentRowChanged(int row);

 private:
  void Attach();
  void Detach();
  void Rebuild();
  void OnDataEvent(TDataEvent event, const TField* field);
  int CurrentRow() const;

  TDataSet* dataSet_ = nullptr;
  int observer_ = 0;
  std::vector<TField*> fields_;
  uint64_t layout_ = 0;  // LayoutVersion of the dataset when fields_ was taken
  int rows_ = 0;
  bool posting_ = false;       // inside setData
  bool resetPending_ = false;  // a reset waits until setData is over
};

// Editing in a grid over a dataset: Enter, like Tab, commits the cell (the
// model posts it at once) and moves on to the next cell.
class TDataSetGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override;
};
