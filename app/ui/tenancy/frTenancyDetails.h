#pragma once
// TTenancyDetailsFrame: the detail frame of a tenancy (a lettable unit and
// its lease). The simple view edits the lease terms, from which the model
// builds the event chain; embedded frames edit the break clauses, fixed
// uplifts, payment terms and an early sale. Every commit writes the whole
// view, prepares the tenancy for valuation and shows what follows from it.

#include <QStringList>
#include <array>
#include <vector>

#include "app/ui/ORUBaseFrame.h"
#include "model/tree/ORUNotify.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class QAction;
class TAccZonedFrame;
class TEventListFrame;
class TORUTenancy;
class TORUcxPopUpEdit;
class TORUrzEdit;
class TOtherTenancyEventsFrame;
class TTenancyAnalysisFrame;
class TTenancyRentChartFrame;
class TUnitSaleDetailsFrame;

class TTenancyDetailsFrame : public TBaseFrame {
  Q_OBJECT
 public:
  TTenancyDetailsFrame(QWidget* AOwner, TORUSaveableObject* iObject);
  ~TTenancyDetailsFrame() override;

  TORUSaveableObject* GetDisplayObject() const override;
  void SetDisplayObject(TORUSaveableObject* Value) override;
  void SetMultiSelect(bool) override {}  // always one tenancy
  void UpdateFrame() override;
  void UpdateObject() override;
  void SetTenancyObject(TORUTenancy* ATenancy);
  bool InAdvancedMode() const;
  void ValSetsChanged();
  void SetERVSay(double iERVSay);

  // The shared commit of the simple controls.
  void TenancyControlChange();

  QTabWidget* pcTenancy;
  QWidget* tsTenancySimple;
  QWidget* tsOtherSimple;
  QWidget* tsValAnalysis;

  QLineEdit* eUnitName;
  QLabel* lblTenantName;
  QLineEdit* eTenant;
  QCheckBox* cbVacant;
  QLabel* lblLeaseStart;
  TORUrzEdit* eLeaseStart;
  TORUrzEdit* eLeaseEnd;
  std::array<QPushButton*, 6> sbInc{};  // 3, 5, 10, 15, 20, 25 years
  TORUrzEdit* eRRFreq;
  QPushButton* btnResetRR;
  TORUcxPopUpEdit* eNextReview;
  QCheckBox* chkOutstandingReview;
  QCheckBox* cbRentImmediate;
  std::array<QPushButton*, 4> btnRentFree{};  // 3, 6, 9, 12 months
  QLabel* lblRentFrom;
  QLineEdit* eRentFrom;
  QLabel* lblRent;
  TORUrzEdit* eRent;
  QLabel* lblERV;
  TORUcxPopUpEdit* eERV;
  QComboBox* edCovenant;
  QComboBox* edValuationGroup;
  QPlainTextEdit* eNotes;
  QLineEdit* edFutureUnits;
  QLabel* lbPropertyName;
  QLabel* lbRemaining;
  QLabel* lbOverrented;
  QLabel* lblOverrentedUpwardOnly;
  QWidget* pnNotes;     // the notes over pnAnalysis
  QWidget* pnAnalysis;  // holds the charts on the simple page
  // The traditional slices: shown instead of the rent chart for a
  // traditional valuation when the setting asks for them.
  QWidget* pnTradChart;
  QLabel* lbTradChartInfo;
  TTenancyRentChartFrame* ValSliceChart;
  QAction* miLayerMethod;
  QAction* miTermAndReversion;
  TTenancyAnalysisFrame* TenancyAnalysisFrame() const { return FTenancyAnalysisFrame; }
  QLabel* lbValuationSummary;
  QLabel* lbDetailedReport;
  QWidget* pnValAnalysisCharts;
  // The tenancy report of the unit in the simple viewer.
  void DisplaySummaryReport();
  void RefreshCharts();
  TOtherTenancyEventsFrame* OtherTenancyEventsFrame;
  TUnitSaleDetailsFrame* UnitSaleDetailsFrameSimple;
  QPushButton* btnSwitchToAdvanced;

  // ---- the advanced view: the events themselves, edited in a grid
  void ShowAdvancedView(bool itfFirstDisplay);
  void ShowSimpleView();
  void UpdateAdvancedDisplay(bool itfFirstDisplay);
  // The grid's rows become the tenancy's events, every one user-fixed.
  void WriteEventsFromGrid();
  void FillEventGrid();
  void AdvancedFieldWrite();
  void RebuildEventsFromAdvanced();
  // Columns of the event grid.
  enum { colEvent, colDate, colDone, colProjRent, colFormula };

  QWidget* tsAdvanced;
  QWidget* tsOther;
  QLineEdit* eUnitNameAdv;
  QLabel* lblTenantNameAdv;
  QLineEdit* eTenantAdv;
  QCheckBox* cbVacantAdv;
  QLabel* lblLeaseStartAdv;
  QLineEdit* eLeaseStartAdv;
  QLineEdit* eLeaseEndAdv;
  std::array<QPushButton*, 3> sbIncAdv{};  // 3, 5, 10 years
  QLabel* lblRentAdv;
  TORUrzEdit* eRentAdv;
  QLabel* lblERVAdv;
  TORUcxPopUpEdit* eERVAdv;
  TORUrzEdit* eRRFreqAdv;
  QCheckBox* cbUpwardOnlyReviewsAdv;
  QPushButton* bbRebuildEventsFromAdvanced;
  QPushButton* bbAdd;
  QPushButton* bbDelete;
  QPushButton* btnSwitchSimple;
  QTableWidget* grEventsCX;
  QPushButton* bbResortEvents;
  QWidget* pnAdvancedAnalysis;
  QComboBox* edAdvancedCovenant;
  QComboBox* edAdvancedValuationGroup;
  QPlainTextEdit* eNotesAdv;
  QRadioButton* rbInAdvance;
  QRadioButton* rbInArrears;
  QComboBox* cmbPayType;
  QComboBox* cmbActivityCode;
  QLineEdit* edFutureUnits2;
  TUnitSaleDetailsFrame* UnitSaleDetailsFrameAdv;
  TEventListFrame* EventListFramePopUp() const { return FEventListFramePopUp; }
  TAccZonedFrame* AccZonedFrame() const { return FAccZonedFrame; }

  static const QStringList& CovenantList();

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void BuildSimplePage();
  void BuildOtherPage();
  void BuildAnalysisPage();
  void BuildAdvancedPages();
  void AdvancedVacantClicked();
  void HandTenancyToParts();
  void WriteSimpleView();
  void RefreshERVLabel();
  void RefreshERVBold();
  void RefreshRemaining();
  void RefreshOverrented();
  void RefreshHighlights();
  void RefreshOtherCaption();
  void PlaceCharts();
  void NotesPanelResized();
  void BuildChartPanel();
  void HookSliceSeries();
  void FillValuationGroups();
  void ShowNextReview(bool AFromEvents);
  void ApplyVacancyLook();
  void VacantClicked();
  void LeaseEndExit();
  void LeaseStartExit();
  void LeaseLengthClicked(int AYears);
  void ResetReviews();
  void NextReviewExit();
  void RentImmediateClicked();
  void RentFreeClicked(int AMonths);
  void RentExit();
  void ERVExit();
  void ValuationGroupChosen(int AIndex);

  TORUTenancy* FTenancy = nullptr;  // not owned
  bool FUpdatingFrame = false;
  bool FWritingOutEvents = false;
  TAccZonedFrame* FAccZonedFrame;
  TEventListFrame* FEventListFramePopUp;
  TTenancyAnalysisFrame* FTenancyAnalysisFrame = nullptr;
  std::vector<TORUSubscription> FTickets;
};
