#pragma once
// TEstateDetailsFrame: the detail frame of a property beside the tree: its
// name and key figures, its BS7666 address with links to property web
// sites, early sale with the sale-price optimiser, notes, region, use,
// reference, previous valuations and the zero-valuation switch; a small rent
// chart, the rent-analysis chart and the diary.

#include <memory>

#include "app/ui/ORUBaseFrame.h"
#include "app/ui/holdings/ORUWebLinks.h"
#include "model/tree/ORUNotify.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TAnalysisByRentChartFrame;
class QToolButton;
class TClientDataSet;
class TDataSetItemModel;
class TDiaryFrame;
class TORUEstate;
class TORUcxPopUpEdit;
class TORUdit;
class TSalePricePopupFrame;
class TTenancyAnalysisFrame;

class TEstateDetailsFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TEstateDetailsFrame(QWidget* AOwner = nullptr, TORUSaveableObject* iObject = nullptr);
  ~TEstateDetailsFrame() override;

  TORUSaveableObject* GetDisplayObject() const override;
  void SetDisplayObject(TORUSaveableObject* Value) override;
  void UpdateFrame() override;
  void UpdateMultiSelectObject(TORUSaveableObject* AObject) override;
  void UpdateObject() override;

  // Refills the region and use lists from the main data module.
  void LoadLookupLists();
  void EditRegionList();
  void EditUseList();
  void AddPreviousValuation();
  void DeletePreviousValuation();

  QTabWidget* pcEstate = nullptr;
  TORUdit* eEstateName = nullptr;
  // The read-only boxes Tenancies, Total ERV, Costs, Loans, Total Borrowings, Total Area.
  QLineEdit* SummaryBoxes[6] = {};
  // Contracted Rent, GR, Rev Adj, Total, then the same passing.
  QLabel* RentLabels[8] = {};
  QLabel* lbExplanation = nullptr;
  // Secondary and primary addressable object, street, locality, town,
  // administrative area, postal county, postcode, country.
  TORUdit* AddressEdits[9] = {};
  TORUdit* edPostCode() const { return AddressEdits[7]; }
  QToolButton* btnWebLinks = nullptr;
  QCheckBox* cbSellEarly = nullptr;
  QGroupBox* grpSaleDetails = nullptr;
  TORUdit* edSaleDate = nullptr;
  TORUcxPopUpEdit* edSalePrice = nullptr;
  QComboBox* cbRepayLoan = nullptr;
  QPlainTextEdit* memNotes = nullptr;
  QComboBox* cbRegion = nullptr;
  QComboBox* cbUse = nullptr;
  TORUdit* edPropRef = nullptr;
  QTableView* grdPreviousValuations = nullptr;
  QCheckBox* cbValuationIsZero = nullptr;
  QWidget* tsAnalysis = nullptr;
  // Holds the small rent chart, shown only while the panel is high enough.
  QWidget* pnChart = nullptr;
  TTenancyAnalysisFrame* FTenancyAnalysisFrameSmall = nullptr;
  TAnalysisByRentChartFrame* FRentAnalysisFrame = nullptr;
  TDiaryFrame* FDiaryFrame = nullptr;
  TSalePricePopupFrame* FSalePriceFrame = nullptr;  // owned by the sale-price box's drop-down
  TClientDataSet& cdPreviousValuations() { return *FPreviousValuations; }
  // How often the frame has prepared its estate to show it.
  int Preparations() const { return FPreparations; }
  TORUWebLinks& WebLinks() { return FWebLinks; }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void Build();
  void SalePriceChosen();
  void Connect();
  void WriteNow();
  void FillPreviousValuations();
  // Shows the estate; with APrepare, prepared afresh first.
  void ShowEstate(bool APrepare);

  TORUEstate* FEstate = nullptr;  // not owned
  bool FtfUpdatingFrame = false;
  bool FtfUpdatingLoansList = false;
  int FPreparations = 0;
  std::unique_ptr<TClientDataSet> FPreviousValuations;
  TDataSetItemModel* FPreviousModel = nullptr;
  TORUWebLinks FWebLinks;
  std::vector<TORUSubscription> FSubscriptions;
};
