#pragma once
// TGrowthEditorFrame: the drop-down of the valuation panel's growth edit. It
// edits a group's ERV growth, an initial rate and further rates from dates,
// in a table it writes back when the drop-down closes. The table shows the
// rows by date; they are written in the order they were entered.

#include <QFrame>

class QCheckBox;
class QPushButton;
class QTableWidget;
class TORUGrowth;
class TORUrzEdit;
class QLineEdit;

class TGrowthEditorFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TGrowthEditorFrame(QWidget* AOwner = nullptr);

  TORUGrowth* ERVGrowth() const { return FERVGrowth; }
  // Keeps the growth (not owned) and shows it.
  void SetERVGrowth(TORUGrowth* AGrowth);
  void ConvertFromGrowthToCDS();
  void ConvertFromCDSToGrowth();
  // Appends a row dated today.
  void AddRow();
  void DeleteRow();

  QLineEdit* EditControl = nullptr;  // mirrors the initial growth; not owned
  TORUrzEdit* edInitialGrowth;
  QCheckBox* cbContinueBeyond;
  QTableWidget* grGrowth;
  QPushButton* btnOK;
  QPushButton* btnDelete;
  QPushButton* btnAdd;

 signals:
  void OkClicked();

 private:
  int AppendRow(double ADate, double AGrowthPercent);

  TORUGrowth* FERVGrowth = nullptr;
  int FNextSerial = 0;
};
