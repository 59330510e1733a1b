#pragma once
// TBandedCostsFrame: edits a stamp-duty band list in place (title, limits and
// the rate payable); rows are neither added nor removed here. The developer
// menu opens it in a window of its own.

#include <QFrame>

class QTableWidget;
class TORUBandedCostEntryList;

class TBandedCostsFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TBandedCostsFrame(QWidget* AOwner = nullptr);
  ~TBandedCostsFrame() override;

  // The list is not owned; it must outlive the frame or be replaced first.
  void SetBandedCostList(TORUBandedCostEntryList* AList);
  TORUBandedCostEntryList* BandedCostList() const { return FList; }
  // Shows AList in a modal window centred on the screen.
  static void ShowAsForm(TORUBandedCostEntryList* AList);

  void ShowBands();
  void ApplyBandGrid();

  QTableWidget* grdBanded;

 private:
  void UseDefaults(bool AScottish);

  TORUBandedCostEntryList* FList = nullptr;
  bool FShowing = false;
};
