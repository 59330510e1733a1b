#pragma once
// TScheduleEditorFrame: the tenancies of one estate as an editable grid over
// a tenancy schedule, with its commands (add, delete, copy units, row
// heights, print, columns, font) and the lock notices. Nothing reaches the
// estate before WriteBack. TScheduleEditorForm is the "Tenancy Schedule
// View" window around it.

#include <QDialog>
#include <QWidget>
#include <memory>

#include "data/schedule/dmCDStoObjects.h"
#include "platform/ui/DataSetItemModel.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class TORUEstate;
class TORUFontDlg;

// The schedule as the grid shows it: captions, money formats, the vacancy
// check box, read-only cells and the row colours.
class TScheduleGridModel : public TDataSetItemModel {
  Q_OBJECT
 public:
  using TDataSetItemModel::TDataSetItemModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Whether a cell may not be edited (its row locked, or a figure of its
  // own); with the current row, a row locked as a whole locks every row.
  bool ReadOnlyCell(int row, const TField* field, bool withCurrentRow = true) const;
  // The row under the cursor of the grid (its locks apply grid-wide).
  int SelectedRow = -1;
};

class TScheduleEditorFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TScheduleEditorFrame(QWidget* AParent = nullptr);
  ~TScheduleEditorFrame() override;

  void SetEstate(TORUEstate* AEstate);
  TORUEstate* Estate() const { return FEstate; }
  // The name edit and the rows back into the estate.
  void WriteBack();

  TCDStoObjectsDM& Schedule() { return *FSchedule; }
  QTableView* Grid() const { return FGrid; }
  QLineEdit* PropertyNameEdit() const { return FPropertyName; }
  QPushButton* OKButton() const { return FOK; }
  QPushButton* CancelButton() const { return FCancel; }
  QLabel* AccommodationLockMessage() const { return FAccommodationLock; }
  QLabel* AdvancedLockMessage() const { return FAdvancedLock; }
  QTableWidget* Footer() const { return FFooter; }
  QAction* Action(const QString& AName) const;
  // The grid column of a schedule field (-1 when it has none).
  int ColumnOf(const char* AFieldName) const;

 signals:
  void OKPressed();
  void CancelPressed();

 private:
  void BuildGrid();
  void BuildActions();
  void RunLockMonitors();
  void RefreshFooter();
  void CurrentRowChanged(int ARow);
  void StoreNotes();
  void SetRowHeight(int AHeight);
  void Print();
  void ChooseColumns();
  void ApplyFont(const QFont& AFont);
  void LoadLayout();
  void SaveLayout() const;

  std::unique_ptr<TCDStoObjectsDM> FSchedule;
  TORUEstate* FEstate = nullptr;  // not owned
  TScheduleGridModel* FModel = nullptr;
  QTableView* FGrid = nullptr;
  QTableWidget* FFooter = nullptr;
  QLineEdit* FPropertyName = nullptr;
  QPlainTextEdit* FNotes = nullptr;
  QLabel* FAccommodationLock = nullptr;
  QLabel* FAdvancedLock = nullptr;
  QPushButton* FOK = nullptr;
  QPushButton* FCancel = nullptr;
  TORUFontDlg* FFontDlg = nullptr;
  int FObserver = 0;
  bool FFillingNotes = false;
  bool FLayoutRestored = false;
};

class TScheduleEditorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TScheduleEditorForm(QWidget* AParent = nullptr);
  ~TScheduleEditorForm() override;

  void SetEstate(TORUEstate* AEstate) { FFrame->SetEstate(AEstate); }
  TScheduleEditorFrame* Frame() const { return FFrame; }

  // Shows the window modally for the estate; a failure writing back reaches the caller.
  static void DisplayEditor(TORUEstate* AnEstate, QWidget* AParent = nullptr);
  // Shows the window, lets it paint for a second, then presses OK.
  static void Test(TORUEstate* AnEstate);

  void reject() override;  // Cancel and Esc ask first

 private:
  void PressOK();
  TScheduleEditorFrame* FFrame = nullptr;
};

// The main window's entry to the editor for an estate (nothing without one).
void ShowScheduleEditor(QWidget* AParent, TORUEstate* AnEstate);
