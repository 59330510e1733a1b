#pragma once
// TValuationPanelWithAdjustments: the lower part of the valuation screen. Its
// three pages (Traditional, DCF, IRR) value the object selected in the tree;
// beside them it shows the file's valuation-wide settings, the holding's
// purchase and sale costs, and the valuation groups with the settings of the
// selected group. Edits are written back into the model when a control is
// left and before the page changes; a run starts on NotifyNewCalculation.
// The settings objects belong to the current file and are forgotten before
// a new file loads.

#include <QFrame>
#include <functional>
#include <vector>

#include "app/ui/valuation/ValuationUi.h"
#include "model/tree/ORUNotify.h"
#include "model/tree/ORUValuationsLib.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QAction;
class QLabel;
class QMenu;
class TDashboardFrame;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TORUCashFlowObject;
class TORUGlobalValuationSettings;
class TORUHOValuationSettings;
class TORUHOValuationSettingsList;
class TORUObject;
class TORUTenancyValuationSettings;
class TORUTenancyValuationSettingsList;
class TORUcxPopUpEdit;
class TORUrzEdit;
class TAdvancedValuationSettingsFrame;
class TGrowthEditorFrame;
class TPurchaseAndSaleCostsFrame;
class TTraditionalValuationFrame;
class TValDCFFrame;
class TValIRRFrame;

class TValuationPanelWithAdjustments : public QFrame {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  enum TPage { pgTraditional = 0, pgDCF = 1, pgIRR = 2 };

  explicit TValuationPanelWithAdjustments(QWidget* AOwner = nullptr);
  ~TValuationPanelWithAdjustments() override;

  void RefreshDisplay() { LoadDisplay(); }
  void LoadDisplay();
  void ShowGlobalSettings();
  void StoreGlobalSettings();
  void ShowHoldingObjectSettings();
  void StoreHoldingObjectSettings();
  void StoreAllSettings();
  void AnnounceValSetsChanged();
  void SetValuedObject(TORUCashFlowObject* AObject);
  TORUCashFlowObject* ValuedObject() const { return FCurrentObject; }
  void ShowPageControls();
  void ShowPeriodControls();
  void ShowDashboardButton(bool AVisible);
  void SetDashboardToggleHandler(std::function<void()> AHandler) {
    FDisplayDashboardEvent = std::move(AHandler);
  }
  void ChangeDisplayInResponseToNewFileLoaded();
  void ChangeDisplayForBeforeNewFileLoaded();
  void ChangeDisplayForValSetsChanged() { RefreshDisplay(); }
  void ChangeDisplayInResponseToTreeViewChange();
  void RunCalculation();
  void ValuationBasisChanged(bool ALocked);
  void PropertyTargetRequested();
  // Selects a page as a tab click would.
  void SelectPage(int AIndex);
  // Lays the panel out for a row of AWidth pixels.
  void ArrangeForWidth(int AWidth);
  TPage ActivePage() const { return static_cast<TPage>(FActivePage); }

  // ---- valuation groups
  TORUTenancyValuationSettings* SelectedGroup() const;
  int SelectedRow() const;
  void FillGroupsGrid();
  void RefillGroupsAndShow();
  int AddGroupRow(TORUTenancyValuationSettings* AGroup);
  void ShowGroupRow(int ARow, TORUTenancyValuationSettings* AGroup);
  void SelectGroupRow(int ARow);
  void SelectGroupOfDisplayedObject();
  void ShowSelectedGroup();
  void StoreSelectedGroup();
  void UpdateDefaultButton();
  void NewGroup();
  void DeleteGroup();
  void MakeDefaultGroup();
  // The name box: a fixed list of the Vantel group names for a Vantel user, else free text. Once per panel.
  void ConfigureForVantel();
  // The main window's group commands become the grid's pop-up menu (a null
  // entry is a separator) and its slices-chart command ends the traditional
  // options menu. The actions stay the main window's.
  void AdoptGroupCommands(const QList<QAction*>& AGroupCommands, QAction* ASlicesChart);

  // ---- test hooks of the regression suite
  int GetDCFTestValue();
  int GetTradTestValue();
  double GetIRRValue(double ASaleEquivalentYield, double APurchasePrice);
  void TestFrame();

  TNotifyEvent OnValSetsChange;

  TTraditionalValuationFrame* TraditionalFrame() const { return FTraditional; }
  TValDCFFrame* DCFFrame() const { return FDCF; }
  TDashboardFrame* DashboardFrame() const { return FDashboardFrame; }
  TValIRRFrame* IRRFrame() const { return FIRR; }

  QTabWidget* pcValuation;
  TORUrzEdit* edValuationDate;
  QComboBox* cbCashflowPeriods;
  QRadioButton* rbInAdvance;
  QRadioButton* rbInArrears;
  QLabel* lbPeriod;
  TORUrzEdit* edPeriod;
  TORUrzEdit* edEndDate;
  QLabel* lbPurchaseCosts;
  TORUcxPopUpEdit* edPurchaseCosts;
  QLabel* lbSaleCosts;
  TORUcxPopUpEdit* edSaleCosts;
  QLabel* lbStampDuty;
  QLabel* lbVoidExtension;
  TORUrzEdit* edVoidExtension;
  QLabel* lbBasis;
  QLabel* lbValuationStatus;
  QPushButton* btnShowDashboard;
  QWidget* pnDashboard;
  QMenu* pmnuPeriod;
  QAction* mnuToEndOfHeadlease;

  QTableWidget* sgTenValGroups;
  QPushButton* btnNewGroup;
  QPushButton* btnDeleteGroup;
  QPushButton* btnDefaultGroup;
  QCheckBox* cbJustThisProperty;
  QComboBox* cbValGroupName;
  QLabel* lbRate1;
  TORUrzEdit* edHardcoreRate;
  QLabel* lbRate2;
  TORUrzEdit* edTopsliceRate;
  QLabel* lbFrothRate;
  TORUrzEdit* edFrothRate;
  QLabel* lbGrowth;
  TORUcxPopUpEdit* edGrowth;
  QLabel* lbVoids;
  TORUrzEdit* edVoids;
  QLabel* lbBreakClauses;
  QComboBox* cbBreakClauses;
  QCheckBox* cbRelet;
  TORUcxPopUpEdit* edTriggeredCosts;
  QToolButton* btnTradOptions;
  QAction* mnuEquivalentYield;
  QAction* mnuLayerHardcore;
  QAction* mnuTermAndReversion;
  QMenu* pmnuGroupDetails;
  QAction* mnuApplyYield1;
  QMenu* pmnuGroups;  // the grid's pop-up menu

  TGrowthEditorFrame* GrowthEditor() const { return FGrowthEditor; }
  TPurchaseAndSaleCostsFrame* PurchaseCostsPopUp() const { return FPurchaseCostsPopUp; }
  TPurchaseAndSaleCostsFrame* SaleCostsPopUp() const { return FSaleCostsPopUp; }
  TAdvancedValuationSettingsFrame* AdvancedValSettingsFrame() const { return FAdvancedValSettingsFrame; }

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  QWidget* BuildSettingsColumn();
  QWidget* BuildGroupsColumn();
  void BuildPopups();
  void SetDisplayToDCF();
  void UpdateDashboardIfShown();
  void SetDisplayToIRR();
  void ShowGrowthVoidsAndPeriod();
  void SetDisplayToTraditional();
  void PageChanged(int AIndex);
  void ShowStampDuty(bool ADCF);
  void ToggleDashboard();
  void SwitchPeriodMode();
  void SetPeriodYears(int AYears);
  void PeriodToEndOfHeadlease();
  void RateEditLeft(TORUrzEdit* AEdit);
  void GrowthLeft();
  void RefreshSelectedRow();
  void FitGroupsGridColumns();
  void PrepareTestRun(int APage);

  TORUGlobalValuationSettings* FGlobalValSets = nullptr;
  TORUTenancyValuationSettingsList* FTenValSetList = nullptr;
  TORUHOValuationSettingsList* FHOValSetsList = nullptr;
  TORUHOValuationSettings* FHOValSets = nullptr;
  TORUCashFlowObject* FCurrentObject = nullptr;
  TORUObject* FParent = nullptr;

  TTraditionalValuationFrame* FTraditional;
  TValDCFFrame* FDCF;
  TValIRRFrame* FIRR;
  TGrowthEditorFrame* FGrowthEditor = nullptr;
  TPurchaseAndSaleCostsFrame* FPurchaseCostsPopUp = nullptr;
  TPurchaseAndSaleCostsFrame* FSaleCostsPopUp = nullptr;
  TAdvancedValuationSettingsFrame* FAdvancedValSettingsFrame = nullptr;
  TDashboardFrame* FDashboardFrame = nullptr;  // a child of pnDashboard
  QStackedLayout* FPeriodStack = nullptr;
  QHBoxLayout* FPanelRow = nullptr;
  QWidget* FSettingsColumn = nullptr;
  QWidget* FGroupsColumn = nullptr;
  QLabel* FSettingsHeading = nullptr;
  int FSettingsWidth = 0;
  int FGroupsWidth = 0;

  bool FUpdatingFrame = false;
  // The user changed a control since the settings were shown: only then are they stored.
  bool FControlsEdited = false;
  void TrackEdits();
  // A choice (list, button, menu) made by the user: stored at once.
  void StoreChoice();
  bool FDontWriteOutValSets = false;
  bool FExtendedTenValSets = false;
  bool FHoldPeriodDateMode = false;
  bool FShowOnlyCurrentPropertysValGroups = false;
  int FTotalTenValSetsBeingShown = 0;
  bool FDisplayDashboardButton = false;
  std::function<void()> FDisplayDashboardEvent;
  int FActivePage = pgTraditional;
  bool fHaveConfiguredForVantel = false;

  std::vector<TORUSubscription> FSubscriptions;
};
