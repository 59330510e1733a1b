/*
 * Builds the panel where the user sets the valuation assumptions and runs one of three pages. Show
 * methods fill the controls from settings objects borrowed from the loaded file's manager;
 * StoreAllSettings writes user changes back and announces them. Notifications drive the rest: a
 * calculation request runs the active page, a tree change moves the settings shown, and a new file
 * first clears the borrowed pointers and then fetches fresh ones. FActivePage names the page in
 * use even while a settings tab is in front.
 */
#include "app/ui/valuation/frValuationPanel3.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/analysis/frDashboard.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/valuation/frAdvancedValuationSettings.h"
#include "app/ui/valuation/frGrowthEditor.h"
#include "app/ui/valuation/frPurchaseAndSaleCosts.h"
#include "app/ui/valuation/frValDCFNew.h"
#include "app/ui/valuation/frValIRRNew.h"
#include "app/ui/valuation/frValTraditional.h"
#include "common/ORULib.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/maths/ORUCashflowMaths.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUPurchaseCosts.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

using namespace valuation_ui;

namespace {

// The same height as kSmallPanel in the main frame, which sets it again on resizing; change the
// two together.
constexpr int kPanelHeight = 195;
constexpr int kPageFrame = 8;  // the tab widget's frame around a page
constexpr char kSettingsTab[] = "General Settings";
constexpr char kGroupsTab[] = "Valuation Groups";
constexpr char kPeriodModeHint[] =
    "Double-click to change between entering an explicit date and a period of time";

void OnDoubleClick(QWidget* AWidget, std::function<void()> AHandler) {
  OnEvent(AWidget, QEvent::MouseButtonDblClick, std::move(AHandler));
}

// The month is written in letters, so day and month cannot change places when the text is parsed
// again on storing.
std::string DateText(TDateTime ADate) { return FormatDateTime("dd-mmm-yyyy", ADate); }

// Black text also clears the tooltip, so a hint about individual settings does not stay behind
// when the next object uses the shared ones.
void SetLabelColour(QLabel* ALabel, bool ABlue, const char* AHint) {
  ALabel->setStyleSheet(ABlue ? "color: blue" : "");
  ALabel->setToolTip(ABlue ? AHint : "");
}

}  // namespace

// Builds in a fixed order: the columns and pages first, then the popups and edit tracking that
// attach to their controls, then the subscriptions, whose handlers use all of these. KestroDM()
// must already return a data module, as it is dereferenced here without a test.
TValuationPanelWithAdjustments::TValuationPanelWithAdjustments(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("ValuationPanel");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  pnDashboard = new QWidget(this);
  pnDashboard->setObjectName("pnDashboard");
  pnDashboard->hide();
  auto* dashboardLayout = new QVBoxLayout(pnDashboard);
  dashboardLayout->setContentsMargins(0, 0, 0, 0);
  FDashboardFrame = new TDashboardFrame(pnDashboard);
  dashboardLayout->addWidget(FDashboardFrame);
  outer->addWidget(pnDashboard, 1);

  auto* row = new QHBoxLayout;
  // Kept because ArrangeForWidth later takes the two columns out of this row and puts them back.
  FPanelRow = row;
  row->setContentsMargins(2, 2, 2, 2);
  FSettingsColumn = BuildSettingsColumn();
  FGroupsColumn = BuildGroupsColumn();
  row->addWidget(FSettingsColumn);
  row->addWidget(FGroupsColumn, 1);
  pcValuation = new QTabWidget(this);
  pcValuation->setObjectName("pcValuation");
  FTraditional = new TTraditionalValuationFrame(pcValuation);
  FDCF = new TValDCFFrame(pcValuation);
  FIRR = new TValIRRFrame(pcValuation);
  pcValuation->addTab(FTraditional, "Traditional");
  pcValuation->addTab(FDCF, "DCF");
  pcValuation->addTab(FIRR, "IRR");
  // As wide as its widest page; on a narrow window the columns beside it become its tabs.
  pcValuation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  row->addWidget(pcValuation);
  // What is still too wide scrolls sideways.
  auto* content = new QWidget;
  content->setLayout(row);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("sbValuationPanel");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  setFixedHeight(kPanelHeight);

  BuildPopups();
  ConfigureForVantel();
  TrackEdits();
  TKestroDM& dm = *KestroDM();
  FSubscriptions.push_back(dm.NotifyNewCalculation.Subscribe("ValuationPanel", nullptr,
                                                             [this](TORUNotify*) { RunCalculation(); }));
  FSubscriptions.push_back(dm.NotifyCurrentlyDisplayedObjectChange.Subscribe(
      "ValuationPanel", nullptr, [this](TORUNotify*) { ChangeDisplayInResponseToTreeViewChange(); }));
  FSubscriptions.push_back(dm.NotifyNewFileLoaded.Subscribe(
      "ValuationPanel", nullptr, [this](TORUNotify*) { ChangeDisplayInResponseToNewFileLoaded(); }));
  // The second subscription to the same notification. This one passes its handler in the earlier
  // position, which runs before the load and drops the old pointers; the one above runs after it
  // and fetches the new ones.
  FSubscriptions.push_back(dm.NotifyNewFileLoaded.Subscribe(
      "ValuationPanel", [this](TORUNotify*) { ChangeDisplayForBeforeNewFileLoaded(); }));
  FSubscriptions.push_back(
      dm.NotifySaveCurrentData.Subscribe("ValuationPanel", [this](TORUNotify*) { StoreAllSettings(); }));
  FSubscriptions.push_back(dm.NotifyValSettingsChanged.Subscribe(
      "ValuationPanel", nullptr, [this](TORUNotify*) { ChangeDisplayForValSetsChanged(); }));
  FSubscriptions.push_back(dm.notifyPropertyValueTargetRequest.Subscribe(
      "ValuationPanel", nullptr, [this](TORUNotify*) { PropertyTargetRequested(); }));
  FTraditional->OnChangeValuationBasis = [this](bool ALocked) { ValuationBasisChanged(ALocked); };
  FDCF->OnChangeValuationBasis = [this](bool ALocked) { ValuationBasisChanged(ALocked); };

  TORUPortfolioManager* manager = dm.PortfolioManager();
  TORUDefaultSettings* defaults = manager ? manager->DefaultSettings() : nullptr;
  // Without default settings the panel starts on Traditional. A calculation type other than vtDCF
  // and vtTrad leads to the IRR page.
  const TValType start = defaults ? defaults->CalcType() : vtTrad;
  FActivePage = start == vtDCF ? pgDCF : start == vtTrad ? pgTraditional : pgIRR;
  // The index is set before the signal is connected, so PageChanged does not run, and does not
  // store, while the panel is still being filled.
  pcValuation->setCurrentIndex(FActivePage);
  connect(pcValuation, &QTabWidget::currentChanged, this, [this](int AIndex) { PageChanged(AIndex); });
  if (manager) ChangeDisplayInResponseToNewFileLoaded();
  edVoidExtension->setToolTip("How long after the sale that you wish to model voids for");
  ShowPeriodControls();
}

TValuationPanelWithAdjustments::~TValuationPanelWithAdjustments() = default;

// Creates the general settings controls and wires them to the storing methods. The text boxes
// store when editing finishes, while the combo box and the radio buttons store at once through
// StoreChoice.
QWidget* TValuationPanelWithAdjustments::BuildSettingsColumn() {
  auto* column = new QWidget(this);
  column->setObjectName("pnGeneralSettings");
  auto* grid = new QGridLayout(column);
  grid->setContentsMargins(2, 0, 2, 0);
  grid->setVerticalSpacing(1);
  grid->setHorizontalSpacing(4);
  auto* heading = NewLabel(column, kSettingsTab);
  FSettingsHeading = heading;
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  grid->addWidget(heading, 0, 0, 1, 2);

  edValuationDate = NewEdit(column, "edValuationDate", dtDateFull, 0);
  grid->addWidget(NewLabel(column, "Valuation Date", "lbValuationDate"), 1, 0);
  grid->addWidget(edValuationDate, 1, 1);

  lbBasis = NewLabel(column, "Basis", "lbBasis");
  cbCashflowPeriods = new QComboBox(column);
  cbCashflowPeriods->setObjectName("cbCashflowPeriods");
  grid->addWidget(lbBasis, 2, 0);
  grid->addWidget(cbCashflowPeriods, 2, 1);
  auto* timing = new QHBoxLayout;
  rbInAdvance = new QRadioButton("In Advance", column);
  rbInAdvance->setObjectName("rbInAdvance");
  rbInArrears = new QRadioButton("In Arrears", column);
  rbInArrears->setObjectName("rbInArrears");
  rbInArrears->setChecked(true);
  timing->addWidget(rbInAdvance);
  timing->addWidget(rbInArrears);
  grid->addLayout(timing, 3, 0, 1, 2);

  lbPeriod = NewLabel(column, "Model Period", "lbPeriod");
  lbPeriod->setToolTip(kPeriodModeHint);
  edPeriod = NewEdit(column, "edPeriod", dtNumberSuffix, 0, " months");
  edPeriod->setText("120 months");
  edEndDate = NewEdit(column, "edEndDate", dtDateFull, 0);
  auto* periodHolder = new QWidget(column);
  // The months box and the end date box share one grid cell. ShowPeriodControls brings forward the
  // one that fits FHoldPeriodDateMode.
  FPeriodStack = new QStackedLayout(periodHolder);
  FPeriodStack->setContentsMargins(0, 0, 0, 0);
  FPeriodStack->addWidget(edPeriod);
  FPeriodStack->addWidget(edEndDate);
  grid->addWidget(lbPeriod, 4, 0);
  grid->addWidget(periodHolder, 4, 1);

  lbPurchaseCosts = NewLabel(column, "Purchase Costs", "lbPurchaseCosts");
  edPurchaseCosts = new TORUcxPopUpEdit(column);
  edPurchaseCosts->setObjectName("edPurchaseCosts");
  edPurchaseCosts->SetDataType(dtPercentage);
  edPurchaseCosts->SetDecimalPlaces(4);
  grid->addWidget(lbPurchaseCosts, 5, 0);
  grid->addWidget(edPurchaseCosts, 5, 1);

  lbSaleCosts = NewLabel(column, "Sale Costs", "lbSaleCosts");
  edSaleCosts = new TORUcxPopUpEdit(column);
  edSaleCosts->setObjectName("edSaleCosts");
  edSaleCosts->SetDataType(dtPercentage);
  edSaleCosts->SetDecimalPlaces(4);
  lbStampDuty = NewLabel(column, "", "lbStampDuty");
  lbStampDuty->hide();
  auto* saleHolder = new QHBoxLayout;
  saleHolder->setContentsMargins(0, 0, 0, 0);
  saleHolder->addWidget(edSaleCosts);
  saleHolder->addWidget(lbStampDuty);
  grid->addWidget(lbSaleCosts, 6, 0);
  grid->addLayout(saleHolder, 6, 1);

  lbVoidExtension = NewLabel(column, "Voids for further", "lbVoidExtension");
  lbVoidExtension->setToolTip(kPeriodModeHint);
  edVoidExtension = NewEdit(column, "edVoidExtension", dtNumberSuffix, 0, " months");
  edVoidExtension->setText("4 months");
  grid->addWidget(lbVoidExtension, 7, 0);
  grid->addWidget(edVoidExtension, 7, 1);

  lbValuationStatus = NewLabel(column, "Valuation Status", "lbValuationStatus");
  lbValuationStatus->setToolTip("This shows you which property you are currently valuing");
  btnShowDashboard = new QPushButton("Show Dashboard", column);
  btnShowDashboard->setObjectName("btnShowDashboard");
  btnShowDashboard->hide();
  grid->addWidget(lbValuationStatus, 8, 0);
  grid->addWidget(btnShowDashboard, 8, 1);
  grid->setRowStretch(9, 1);

  pmnuPeriod = new QMenu(this);
  for (int years : {5, 10, 20, 25})
    connect(pmnuPeriod->addAction(QString("%1 years").arg(years)), &QAction::triggered, this,
            [this, years] { SetPeriodYears(years); });
  pmnuPeriod->addSeparator();
  mnuToEndOfHeadlease = pmnuPeriod->addAction("To end of headlease");
  mnuToEndOfHeadlease->setEnabled(false);
  connect(mnuToEndOfHeadlease, &QAction::triggered, this, [this] { PeriodToEndOfHeadlease(); });
  // Checked each time the menu opens, because the top-level estate can change with the loaded
  // file. With no such estate, or one that is not leasehold, the headlease entry stays grey.
  connect(pmnuPeriod, &QMenu::aboutToShow, this, [this] {
    TKestroDM* dm = KestroDM();
    TORUEstate* top = dm ? dm->TopLevelEstate() : nullptr;
    mnuToEndOfHeadlease->setEnabled(top && top->IsLeasehold());
  });
  // Replaces the boxes' own edit menu with the period menu. Both boxes open the same menu, and its
  // entries set the model period.
  for (TORUrzEdit* e : {edPeriod, edVoidExtension}) {
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this,
            [this, e](const QPoint& AAt) { pmnuPeriod->exec(e->mapToGlobal(AAt)); });
  }

  // editingFinished also fires when a box is left without a change; StoreAllSettings tells the two
  // apart by FControlsEdited, so merely tabbing through writes nothing.
  for (TORUrzEdit* e : {edValuationDate, edPeriod, edEndDate, static_cast<TORUrzEdit*>(edPurchaseCosts),
                        static_cast<TORUrzEdit*>(edSaleCosts), edVoidExtension})
    connect(e, &QLineEdit::editingFinished, this, [this] { StoreAllSettings(); });
  connect(cbCashflowPeriods, QOverload<int>::of(&QComboBox::activated), this, [this] { StoreChoice(); });
  connect(rbInAdvance, &QRadioButton::clicked, this, [this] { StoreChoice(); });
  connect(rbInArrears, &QRadioButton::clicked, this, [this] { StoreChoice(); });
  OnDoubleClick(lbPeriod, [this] { SwitchPeriodMode(); });
  OnDoubleClick(lbVoidExtension, [this] { SwitchPeriodMode(); });
  connect(btnShowDashboard, &QPushButton::clicked, this, [this] { ToggleDashboard(); });
  return column;
}

// Gives four edits their drop-down editors. Each one is loaded from the current settings when it
// opens, since the selected group or holding may have changed since the last time, and its result
// is taken over when it closes. The editors' OK buttons only close the popup, so OnCloseUp is the
// one place that stores.
void TValuationPanelWithAdjustments::BuildPopups() {
  FGrowthEditor = new TGrowthEditorFrame(nullptr);
  edGrowth->SetPopupControl(FGrowthEditor);
  edGrowth->OnInitPopup = [this] {
    TORUTenancyValuationSettings* group = SelectedGroup();
    if (!group) return;
    // The typed rate goes into the growth object first, so the editor opens with what the box
    // shows and not with an older stored rate.
    group->Growth()->SetInitialRate(edGrowth->UserPercentageDisplay());
    FGrowthEditor->SetERVGrowth(group->Growth());
    FGrowthEditor->EditControl = edGrowth;
  };
  // ERVGrowth is null if the popup opened with no group selected; then there is nothing to convert
  // and the boxes are merely shown again.
  edGrowth->OnCloseUp = [this] {
    if (FGrowthEditor->ERVGrowth()) FGrowthEditor->ConvertFromCDSToGrowth();
    ShowSelectedGroup();
  };
  connect(FGrowthEditor, &TGrowthEditorFrame::OkClicked, edGrowth, &TORUcxPopUpEdit::ClosePopup);

  FPurchaseCostsPopUp = new TPurchaseAndSaleCostsFrame(nullptr);
  FPurchaseCostsPopUp->setObjectName("CostsPopup1");
  edPurchaseCosts->SetPopupControl(FPurchaseCostsPopUp);
  edPurchaseCosts->OnInitPopup = [this] {
    if (FHOValSets)
      FPurchaseCostsPopUp->Initialise(FHOValSets->PurchaseCostList(), edPurchaseCosts, FHOValSets);
  };
  // Stores directly, past the FControlsEdited test in StoreAllSettings, because a figure set by
  // the popup is not typed text and does not raise that flag.
  edPurchaseCosts->OnCloseUp = [this] { StoreHoldingObjectSettings(); };
  connect(FPurchaseCostsPopUp, &TPurchaseAndSaleCostsFrame::OkClicked, edPurchaseCosts,
          &TORUcxPopUpEdit::ClosePopup);

  FSaleCostsPopUp = new TPurchaseAndSaleCostsFrame(nullptr);
  FSaleCostsPopUp->setObjectName("CostsPopup2");
  FSaleCostsPopUp->HideBandedStampDuty();
  edSaleCosts->SetPopupControl(FSaleCostsPopUp);
  edSaleCosts->OnInitPopup = [this] {
    if (FHOValSets) FSaleCostsPopUp->Initialise(FHOValSets->SaleCostList(), edSaleCosts, FHOValSets);
  };
  edSaleCosts->OnCloseUp = [this] {
    // The total of the edited list must reach the box before the store below, which reads the sale
    // costs back from the box. The other way round, the old percentage would be stored.
    if (FHOValSets) edSaleCosts->SetUserPercentageDisplay(FHOValSets->SaleCostList()->TotalCosts());
    StoreHoldingObjectSettings();
  };
  connect(FSaleCostsPopUp, &TPurchaseAndSaleCostsFrame::OkClicked, edSaleCosts, &TORUcxPopUpEdit::ClosePopup);

  FAdvancedValSettingsFrame = new TAdvancedValuationSettingsFrame(nullptr);
  edTriggeredCosts->SetPopupControl(FAdvancedValSettingsFrame);
  edTriggeredCosts->OnInitPopup = [this] {
    if (TORUTenancyValuationSettings* group = SelectedGroup())
      FAdvancedValSettingsFrame->SetTenancyValuationSettings(group);
  };
  edTriggeredCosts->OnCloseUp = [this] {
    FAdvancedValSettingsFrame->ApplyToSettingsSet();
    ShowSelectedGroup();
  };
  connect(FAdvancedValSettingsFrame, &TAdvancedValuationSettingsFrame::OkClicked, edTriggeredCosts,
          &TORUcxPopUpEdit::ClosePopup);
}

// ---- loading and storing ----------------------------------------------------------------

void TValuationPanelWithAdjustments::LoadDisplay() {
  // The previous value is put back at the end instead of false, so a load nested in another one
  // does not lift the guard too early. While FUpdatingFrame is set, StoreAllSettings returns at
  // once.
  const bool saved = FUpdatingFrame;
  FUpdatingFrame = true;
  // Set while this panel announces its own changes. Reloading then would overwrite the controls
  // the user is working in.
  if (!FDontWriteOutValSets) {
    ShowGlobalSettings();
    ShowHoldingObjectSettings();
    RefillGroupsAndShow();
    ShowPageControls();
  }
  FUpdatingFrame = saved;
}

void TValuationPanelWithAdjustments::ShowGlobalSettings() {
  if (!FGlobalValSets) return;
  edValuationDate->setText(ToQ(DateText(FGlobalValSets->ValuationDate())));
  edPeriod->SetValue(FGlobalValSets->HoldPeriod());
  edEndDate->setText(ToQ(DateText(FGlobalValSets->EndDate())));
  // The list is filled once and then kept. Its order must match the enum behind CashflowPeriods(),
  // because the enum value is used as the index just below.
  if (cbCashflowPeriods->count() == 0) {
    TStringList periods;
    FillValuationPeriodList(periods);
    for (int i = 0; i < periods.Count(); ++i) cbCashflowPeriods->addItem(ToQ(periods[i]));
  }
  cbCashflowPeriods->setCurrentIndex(static_cast<int>(FGlobalValSets->CashflowPeriods()));
  (FGlobalValSets->ValuationInAdvanceOrArrears() == valInAdvance ? rbInAdvance : rbInArrears)
      ->setChecked(true);
}

// The reverse of ShowGlobalSettings. The cash flow period is looked up by its caption here, while
// showing uses its index, so a changed caption must still be understood by StrToValuationPeriod.
void TValuationPanelWithAdjustments::StoreGlobalSettings() {
  if (!FGlobalValSets) return;
  FGlobalValSets->SetValuationDate(CleanStrToDate(ToStd(edValuationDate->text())));
  // Only the form on display is stored. The hidden box may hold an older figure, and writing it as
  // well would compete with the one the user sees. Months are cut to whole numbers, so 120.7 is
  // stored as 120.
  if (FHoldPeriodDateMode)
    FGlobalValSets->SetEndDate(CleanStrToDate(ToStd(edEndDate->text())));
  else
    FGlobalValSets->SetHoldPeriod(static_cast<int>(std::trunc(edPeriod->Value())));
  FGlobalValSets->SetCashflowPeriods(StrToValuationPeriod(ToStd(cbCashflowPeriods->currentText())));
  FGlobalValSets->SetValuationInAdvanceOrArrears(rbInAdvance->isChecked() ? valInAdvance : valInArrears);
}

void TValuationPanelWithAdjustments::ShowHoldingObjectSettings() {
  if (!FHOValSets) return;
  edPurchaseCosts->SetUserPercentageDisplay(FHOValSets->PurchaseCosts());
  edSaleCosts->SetUserPercentageDisplay(FHOValSets->SaleCosts());
  edVoidExtension->SetValue(FHOValSets->IRRVoidExtension());
}

// Writes to whichever set FHOValSets points at: the file's first one after loading, later that of
// the current holding object. The void extension drops its fraction, so 4.9 months becomes 4.
void TValuationPanelWithAdjustments::StoreHoldingObjectSettings() {
  if (!FHOValSets) return;
  FHOValSets->SetPurchaseCosts(edPurchaseCosts->UserPercentageDisplay());
  FHOValSets->SetSaleCosts(edSaleCosts->UserPercentageDisplay());
  FHOValSets->SetIRRVoidExtension(static_cast<int>(std::trunc(edVoidExtension->Value())));
}

// textEdited comes from typing only and not from setText, so filling the boxes in code leaves the
// flag alone. Code that changes a box on the user's behalf must therefore set FControlsEdited
// itself, as SetPeriodYears does.
void TValuationPanelWithAdjustments::TrackEdits() {
  const auto edited = [this] { FControlsEdited = true; };
  for (QLineEdit* e : std::initializer_list<QLineEdit*>{edValuationDate, edPeriod, edEndDate, edPurchaseCosts,
                                                        edSaleCosts, edVoidExtension, edHardcoreRate,
                                                        edTopsliceRate, edFrothRate, edGrowth, edVoids})
    connect(e, &QLineEdit::textEdited, this, edited);
  // A combo box has a line edit only while it is editable, hence the test.
  if (QLineEdit* name = cbValGroupName->lineEdit()) connect(name, &QLineEdit::textEdited, this, edited);
}

void TValuationPanelWithAdjustments::StoreChoice() {
  FControlsEdited = true;
  StoreAllSettings();
}

void TValuationPanelWithAdjustments::StoreAllSettings() {
  // Nothing the user changed: the model keeps exactly what it holds.
  if (FUpdatingFrame || !FControlsEdited) return;
  // Cleared before the writes and the announcement, so a handler that calls back into this method
  // finds nothing to store and the chain ends.
  FControlsEdited = false;
  StoreGlobalSettings();
  StoreSelectedGroup();
  StoreHoldingObjectSettings();
  AnnounceValSetsChanged();
}

void TValuationPanelWithAdjustments::AnnounceValSetsChanged() {
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  // Keeps LoadDisplay from refilling this panel while the message is out. The small struct clears
  // the flag on leaving, also when a subscriber throws; a flag left standing would block later
  // reloads.
  FDontWriteOutValSets = true;
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FDontWriteOutValSets};
  dm->NotifyValSettingsChanged.SendAfterChangeMessage();
}

// Fetches the settings objects of the current file and fills the controls from them. It also
// serves as a plain refresh, since the main frame calls it whenever it connects the panel. Without
// a manager or its settings the old state is kept.
void TValuationPanelWithAdjustments::ChangeDisplayInResponseToNewFileLoaded() {
  TKestroDM* dm = KestroDM();
  TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
  TORUValuationSettingsManager* settings = manager ? manager->ValuationSettingsManager() : nullptr;
  if (!settings) return;
  FTenValSetList = settings->TenancyValuationSettingsList();
  FGlobalValSets = settings->GlobalValuationSettings();
  FHOValSetsList = settings->HoldingObjectValuationSettingsList();
  // The first set stands in until a tree change names the current holding object and brings its
  // own. An empty list gives null, which the show and store methods accept.
  FHOValSets =
      FHOValSetsList && FHOValSetsList->NumberOfHOValSets() > 0 ? FHOValSetsList->GetHOValSet(0) : nullptr;
  LoadDisplay();
}

// Runs before the load, while the old objects still exist. From then on the show and store methods
// find null and return, instead of using pointers into the file being replaced.
void TValuationPanelWithAdjustments::ChangeDisplayForBeforeNewFileLoaded() {
  FGlobalValSets = nullptr;
  FTenValSetList = nullptr;
  FHOValSetsList = nullptr;
  FHOValSets = nullptr;
  FCurrentObject = nullptr;
  FParent = nullptr;
}

// Climbs from the selected object to the nearest holding object, because that is what the pages
// value. Selecting a tenancy thus values the holding above it. If there is none, or the argument
// is null, the three pages are emptied and the labels go back to black.
void TValuationPanelWithAdjustments::SetValuedObject(TORUCashFlowObject* AObject) {
  TORUObject* o = AObject;
  while (o && !dynamic_cast<TORUHoldingObject*>(o)) o = o->Parent();
  FCurrentObject = dynamic_cast<TORUCashFlowObject*>(o);
  FTraditional->SetCurrentCFObject(FCurrentObject);
  FDCF->SetCurrentCFObject(FCurrentObject);
  FIRR->SetCurrentCFObject(FCurrentObject);
  auto* holding = dynamic_cast<TORUHoldingObject*>(FCurrentObject);
  const bool individual = holding && holding->UseIndividualHOValSets();
  SetLabelColour(lbPurchaseCosts, individual, "Individual purchase costs are being used");
  SetLabelColour(lbSaleCosts, individual, "Individual sale costs are being used");
  SetLabelColour(lbVoidExtension, individual, "Individual void extentions are being used");
}

void TValuationPanelWithAdjustments::ChangeDisplayInResponseToTreeViewChange() {
  TKestroDM* dm = KestroDM();
  // Nothing can be followed until a file is loaded and the tree shows an object.
  if (!FTenValSetList || !dm || !dm->CurrentlyDisplayedObjectForEditing()) return;
  try {
    TORUCashFlowObject* shown = dm->CurrentlyDisplayedObjectForEditing();
    UpdateDashboardIfShown();
    // Follow the tree with the group list.
    if (cbJustThisProperty->isChecked()) {
      TORUObject* holding = shown->Parent();
      while (holding && !dynamic_cast<TORUHoldingObject*>(holding)) holding = holding->Parent();
      if (holding != FParent) {
        if (FExtendedTenValSets) RefillGroupsAndShow();
        FParent = shown->Parent();
      } else {
        SelectGroupOfDisplayedObject();
      }
    } else {
      SelectGroupOfDisplayedObject();
    }
    TORUPortfolioManager* manager = dm->PortfolioManager();
    TORUPortfolio* first = manager ? manager->GetPortfolio(0) : nullptr;
    // With a single property there is nothing to choose between, so the status label and the check
    // box appear only from two properties up.
    const bool several = first && first->NumberOfProperties() >= 2;
    lbValuationStatus->setVisible(several);
    cbJustThisProperty->setVisible(several);
    TORUHoldingObject* valued = dm->CurrentValuationObject();
    lbValuationStatus->setText(valued ? ToQ("Valuing: \n" + valued->ShortName()) : QString());
    if (TORUHoldingObject* holding = dm->CurrentHoldingObject()) {
      // From here on the purchase costs, sale costs and void extension are shown from, and stored
      // to, this holding's own set.
      FHOValSets = holding->HoldingObjectValSets();
      const bool saved = FUpdatingFrame;
      // Guards the refill below, so a store started meanwhile cannot write half-filled controls
      // into the set just taken over.
      FUpdatingFrame = true;
      ShowHoldingObjectSettings();
      FUpdatingFrame = saved;
    }
  } catch (const std::exception&) {
    // The panel keeps its previous figures.
  }
}

// ---- pages ------------------------------------------------------------------------------

// The valuation pages keep their full width: the group settings, then the
// general settings, move from beside them into tabs after them while the row
// is too narrow for them all.
void TValuationPanelWithAdjustments::ArrangeForWidth(int AWidth) {
  // Measures the pages by the widest of the three, not the one in front, so the arrangement does
  // not jump when the user changes page. The tab bar can be wider still and then decides.
  int pages = 0;
  for (int i = pgTraditional; i <= pgIRR; ++i)
    pages = std::max(pages, pcValuation->widget(i)->sizeHint().width());
  pages = std::max(pages, pcValuation->tabBar()->sizeHint().width()) + kPageFrame;
  // The columns' widths beside the pages, kept from when they stood there.
  if (pcValuation->indexOf(FSettingsColumn) < 0) FSettingsWidth = FSettingsColumn->minimumSizeHint().width();
  // A width is measured only while the column stands in the row. Inside a tab the heading is
  // hidden and the size may differ, which could make the columns flip back and forth.
  if (pcValuation->indexOf(FGroupsColumn) < 0) FGroupsWidth = FGroupsColumn->minimumSizeHint().width();
  const int spacing = FPanelRow->spacing();
  const int settings = FSettingsWidth + spacing;
  const int groups = FGroupsWidth + spacing;
  const int room = AWidth - FPanelRow->contentsMargins().left() - FPanelRow->contentsMargins().right();
  // Say the pages need 608, the settings 256, the groups 306 and the margins 4. A width of 1200
  // leaves 1196, enough for 1170, so all stand side by side. At 1000 only pages and settings fit,
  // 864 in 996, and the groups become a tab. At 800 both columns do.
  const bool groupsBeside = pages + settings + groups <= room;
  const bool settingsBeside = groupsBeside || pages + settings <= room;
  // Moving tabs can change the current index. Unblocked, that would run PageChanged, which stores
  // the controls and starts a page change the user did not ask for.
  const QSignalBlocker quiet(pcValuation);
  // Steps back to the valuation page first, so the tab in front is not one that is about to be
  // taken out.
  if (pcValuation->currentIndex() > pgIRR) pcValuation->setCurrentIndex(FActivePage);
  const auto place = [this](QWidget* AColumn, bool ABeside, int AAt, int AStretch, int ATab,
                            const char* ACaption) {
    const int tab = pcValuation->indexOf(AColumn);
    // A negative index means the column stands in the row. If that is already what is wanted,
    // nothing moves, so repeated calls at similar widths cost little.
    if (ABeside == (tab < 0)) return;
    if (ABeside) {
      pcValuation->removeTab(tab);
      FPanelRow->insertWidget(AAt, AColumn, AStretch);
      // The tab widget hides pages that are not in front, and a column taken out of it stays
      // hidden until shown.
      AColumn->show();
    } else {
      FPanelRow->removeWidget(AColumn);
      pcValuation->insertTab(ATab, AColumn, ACaption);
    }
  };
  // The settings stand first, beside the pages as among their tabs.
  place(FSettingsColumn, settingsBeside, 0, 0, pgIRR + 1, kSettingsTab);
  FSettingsHeading->setVisible(settingsBeside);  // the tab says it
  place(FGroupsColumn, groupsBeside, settingsBeside ? 1 : 0, 1, pcValuation->count(), kGroupsTab);
  pcValuation->setSizePolicy(groupsBeside ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                             QSizePolicy::Preferred);
}

void TValuationPanelWithAdjustments::SelectPage(int AIndex) { pcValuation->setCurrentIndex(AIndex); }

// Stores first, while FActivePage still names the old page, because the same rate boxes mean
// different things on each page: a discount rate on DCF, a hardcore rate on Traditional. Storing
// after the switch would put one into the other's field.
void TValuationPanelWithAdjustments::PageChanged(int AIndex) {
  StoreAllSettings();  // with the controls of the page being left
  // A settings tab of a narrow panel: the valuation page stays the active one.
  if (AIndex > pgIRR) return;
  FActivePage = AIndex;
  ShowPageControls();
  // The selected row is noted before the grid is refilled and chosen again afterwards, so a page
  // change keeps the user's group.
  const int bottom = SelectedRow();
  if (FExtendedTenValSets) {
    FillGroupsGrid();
    SelectGroupRow(bottom);
  }
  if (AIndex == pgDCF) FDCF->InitialiseFrame();
  if (AIndex == pgTraditional) FTraditional->InitialiseFrame();
  if (TKestroDM* dm = KestroDM())
    dm->SetCurrentValuationMode(AIndex == pgTraditional ? vtTrad : AIndex == pgDCF ? vtDCF : vtIRR);
}

// Sets captions, visibility and locks for the active page, under the guard so that filling the
// boxes is not stored as a change. Traditional is the fallback.
void TValuationPanelWithAdjustments::ShowPageControls() {
  const bool saved = FUpdatingFrame;
  FUpdatingFrame = true;
  switch (FActivePage) {
    case pgDCF:
      SetDisplayToDCF();
      break;
    case pgIRR:
      SetDisplayToIRR();
      break;
    default:
      SetDisplayToTraditional();
      break;
  }
  FUpdatingFrame = saved;
}

// Prepares the shared controls for DCF. It also serves as the first half of
// SetDisplayToTraditional, so a change here shows on that page too unless it is overridden there.
void TValuationPanelWithAdjustments::SetDisplayToDCF() {
  if (!FTenValSetList) return;
  lbBasis->setEnabled(true);
  cbCashflowPeriods->setEnabled(true);
  btnTradOptions->hide();
  ShowPeriodControls();
  lbVoidExtension->setEnabled(false);
  edVoidExtension->SetToReadOnly(true);
  lbSaleCosts->setText("Stamp Duty");
  edSaleCosts->hide();
  lbStampDuty->show();
  // Zero goes in first because ShowStampDuty returns without touching the label when there is no
  // holding, no result or no duty type. Otherwise the previous object's duty would remain.
  lbStampDuty->setText(ToQ(MoneyText(0)));
  ShowStampDuty(true);
  lbRate1->setText("&Discount Rate");
  lbRate2->setText("Exit Cap Rate");
  // The rates are open only when the chosen method starts from them. When it starts from a value
  // or an initial yield they are locked, though still shown.
  const bool rates = FDCF->NeedRateEditsEnabled();
  for (QLabel* l : {lbRate1, lbRate2}) l->setEnabled(rates);
  for (TORUrzEdit* e : {edHardcoreRate, edTopsliceRate}) e->SetToReadOnly(!rates);
  if (TORUTenancyValuationSettings* group = SelectedGroup()) {
    edHardcoreRate->SetUserPercentageDisplay(group->DiscountRate());
    edTopsliceRate->SetUserPercentageDisplay(group->ExitCapRate());
  }
  ShowRateColour(edHardcoreRate);
  ShowRateColour(edTopsliceRate);
  ShowGrowthVoidsAndPeriod();
}

// Growth shown, froth hidden; voids, period, end date and break clauses open (DCF and IRR).
void TValuationPanelWithAdjustments::ShowGrowthVoidsAndPeriod() {
  lbGrowth->show();
  edGrowth->show();
  lbFrothRate->hide();
  edFrothRate->hide();
  lbVoids->setEnabled(true);
  edVoids->SetToReadOnly(false);
  edPeriod->SetToReadOnly(false);
  edEndDate->SetToReadOnly(false);
  lbPeriod->setEnabled(true);
  cbBreakClauses->setEnabled(true);
  lbBreakClauses->setEnabled(true);
}

// Opens the sale costs and the void extension, which DCF hides or locks, and locks both rate
// boxes. ShowPeriodControls comes last and decides the final caption of the period label.
void TValuationPanelWithAdjustments::SetDisplayToIRR() {
  if (!FTenValSetList) return;
  btnTradOptions->hide();
  lbBasis->setEnabled(true);
  cbCashflowPeriods->setEnabled(true);
  lbVoidExtension->setEnabled(true);
  edVoidExtension->SetToReadOnly(false);
  lbSaleCosts->setText("Sale Costs");
  edSaleCosts->show();
  lbStampDuty->hide();
  for (QLabel* l : {lbRate1, lbRate2}) l->setEnabled(false);
  for (TORUrzEdit* e : {edHardcoreRate, edTopsliceRate}) e->SetToReadOnly(true);
  lbPeriod->setText("Sell after");
  ShowGrowthVoidsAndPeriod();
  ShowPeriodControls();
}

// Starts from the DCF layout and changes what differs: other rates and captions, froth in place of
// growth, and the options button. The DCF call must come first, since it writes its own rates into
// the same boxes and hides the froth box.
void TValuationPanelWithAdjustments::SetDisplayToTraditional() {
  if (!FTenValSetList) return;
  SetDisplayToDCF();
  // Reset again, because the DCF call may have left its duty here and ShowStampDuty(false) keeps
  // the text when there is no Traditional result.
  lbStampDuty->setText(ToQ(MoneyText(0)));
  ShowStampDuty(false);
  btnTradOptions->show();
  lbRate1->setText("&Capitalise at");
  lbRate2->setText("Topslice Rate");
  TORUTenancyValuationSettings* group = SelectedGroup();
  if (group) {
    edHardcoreRate->SetUserPercentageDisplay(group->HardcoreRate());
    edTopsliceRate->SetUserPercentageDisplay(group->TopsliceRate());
    edFrothRate->SetUserPercentageDisplay(group->FrothRate());
  }
  ShowRateColour(edHardcoreRate);
  ShowRateColour(edTopsliceRate);
  lbGrowth->hide();
  edGrowth->hide();
  lbFrothRate->show();
  edFrothRate->show();
  ShowPeriodControls();
  if (FTraditional->NeedRateEditsEnabled()) {
    lbRate1->setEnabled(true);
    edHardcoreRate->SetToReadOnly(false);
    // Only the first rate applies without dual rates, so the second and the froth rate are locked
    // then. With dual rates the captions follow the method, either term and reversion or hardcore
    // and top slice, and the matching menu entry is ticked.
    const bool dual = group && group->UseDualRates();
    lbRate2->setEnabled(dual);
    edTopsliceRate->SetToReadOnly(!dual);
    lbFrothRate->setEnabled(dual);
    edFrothRate->SetToReadOnly(!dual);
    if (dual && group->TraditionalValuationMethod() == tvmdTERMANDREVERSION) {
      mnuTermAndReversion->setChecked(true);
      lbRate1->setText("Term Rate");
      lbRate2->setText("Reversion Rate");
    } else if (dual) {
      mnuLayerHardcore->setChecked(true);
      lbRate1->setText("Hardcore Rate");
      lbRate2->setText("Top Slice Rate");
    } else {
      mnuEquivalentYield->setChecked(true);
      lbRate1->setText("Cap Rate");
      lbRate2->setText("Rate 2");
    }
  } else {
    for (QLabel* l : {lbRate1, lbRate2}) l->setEnabled(false);
    for (TORUrzEdit* e : {edHardcoreRate, edTopsliceRate}) e->SetToReadOnly(true);
  }
}

// The captions are picked by page number, so both lists must keep the order Traditional, DCF, IRR.
// PageChanged does not let a settings tab into FActivePage, which keeps the index within the three
// entries.
void TValuationPanelWithAdjustments::ShowPeriodControls() {
  static const char* const kMonths[] = {"Model Period", "Do cashflow for", "Sell after"};
  static const char* const kDates[] = {"Model until", "Cashflow end", "Sell on"};
  const char* hint = FActivePage == pgIRR ? "The period you intend to own the property for"
                                          : "The period you wish to do a detailed analysis for";
  lbPeriod->setText(FHoldPeriodDateMode ? kDates[FActivePage] : kMonths[FActivePage]);
  if (FHoldPeriodDateMode) {
    if (FGlobalValSets) edEndDate->setText(ToQ(DateText(FGlobalValSets->EndDate())));
    edEndDate->setToolTip(hint);
    FPeriodStack->setCurrentWidget(edEndDate);
  } else {
    if (FGlobalValSets) edPeriod->SetValue(FGlobalValSets->HoldPeriod());
    edPeriod->setToolTip(hint);
    FPeriodStack->setCurrentWidget(edPeriod);
  }
}

// Writes the visible figure to the settings before flipping the mode, so ShowPeriodControls fills
// the other box from settings that already include it. With no settings loaded only the display
// changes.
void TValuationPanelWithAdjustments::SwitchPeriodMode() {
  if (FGlobalValSets) {
    if (FHoldPeriodDateMode)
      FGlobalValSets->SetEndDate(CleanStrToDate(ToStd(edEndDate->text())));
    else
      FGlobalValSets->SetHoldPeriod(static_cast<int>(std::trunc(edPeriod->Value())));
  }
  FHoldPeriodDateMode = !FHoldPeriodDateMode;
  ShowPeriodControls();
}

// Turns years into the text the months box uses, so 5 gives "60 months". Setting text in code does
// not count as typing, so the edited flag is raised by hand; without it the store would do
// nothing.
void TValuationPanelWithAdjustments::SetPeriodYears(int AYears) {
  edPeriod->setText(ToQ(FloatToStrF(12.0 * AYears, TFloatFormat::ffFixed, 15, 0) + " months"));
  FControlsEdited = true;
  StoreAllSettings();
}

// Sets the period to the whole months from the valuation date to the end of the first ground
// rent's lease. With no estate, ground rent or settings it changes nothing.
void TValuationPanelWithAdjustments::PeriodToEndOfHeadlease() {
  TKestroDM* dm = KestroDM();
  TORUEstate* top = dm ? dm->TopLevelEstate() : nullptr;
  TORUTenancy* groundRent = top ? top->GetFirstGroundRent() : nullptr;
  if (!groundRent || !FGlobalValSets) return;
  const int months = WholePeriodsBetween(1, FGlobalValSets->ValuationDate(), groundRent->LeaseEnd());
  edPeriod->setText(ToQ(IntToStr(months) + " months"));
  FControlsEdited = true;
  StoreAllSettings();
}

void TValuationPanelWithAdjustments::ShowDashboardButton(bool AVisible) {
  FDisplayDashboardButton = AVisible;
  btnShowDashboard->setVisible(AVisible);
  btnShowDashboard->setText(pnDashboard->isVisible() ? "Hide Dashboard" : "Show Dashboard");
}

void TValuationPanelWithAdjustments::ToggleDashboard() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    // Restores the cursor on leaving, also after an exception. Override cursors stack, so each one
    // set needs exactly one restore.
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  // The handler changes the panel's height, and the next line reads the result: 375 is above 300
  // and shows the dashboard, 195 hides it. Reversing the two would show the state before the
  // click.
  if (FDisplayDashboardEvent) FDisplayDashboardEvent();
  pnDashboard->setVisible(height() > 300);
  btnShowDashboard->setText(pnDashboard->isVisible() ? "Hide Dashboard" : "Show Dashboard");
  UpdateDashboardIfShown();
}

void TValuationPanelWithAdjustments::UpdateDashboardIfShown() {
  // A hidden dashboard is not kept up to date, so ToggleDashboard has to call this after showing
  // it.
  if (!pnDashboard->isVisible()) return;
  TKestroDM* dm = KestroDM();
  FDashboardFrame->HoldingObject = dm ? dm->CurrentHoldingObject() : nullptr;
  FDashboardFrame->UpdateDashboard();
}

// Called by the Traditional and DCF pages when their method changes. Unlocking goes through the
// whole page setup instead of just opening the boxes, since with Traditional the second rate may
// have to stay locked.
void TValuationPanelWithAdjustments::ValuationBasisChanged(bool ALocked) {
  if (!ALocked) {
    ShowPageControls();
    return;
  }
  for (QLabel* l : {lbRate1, lbRate2}) l->setEnabled(false);
  for (TORUrzEdit* e : {edHardcoreRate, edTopsliceRate}) e->SetToReadOnly(true);
}

void TValuationPanelWithAdjustments::PropertyTargetRequested() {
  switch (FActivePage) {
    case pgTraditional:
      FTraditional->TargetValue();
      break;
    case pgDCF:
      FDCF->TargetValue();
      break;
    default:
      FIRR->TargetValue();
      break;
  }
}

// ---- runs ------------------------------------------------------------------------------

void TValuationPanelWithAdjustments::ShowStampDuty(bool ADCF) {
  // Reads the last run's values with and without purchase costs and derives the duty from them. It
  // leaves the label as it is when something is missing, so callers that need a fresh start put
  // zero there first.
  auto* holding = dynamic_cast<TORUHoldingObject*>(FCurrentObject);
  if (!holding) return;
  TORUHOValuationSettings* own = holding->HoldingObjectValSets();
  const TORUScenario* scenario = ADCF ? holding->LastDCFScenario() : holding->LastTradScenario();
  const TORUCFDataRecord* r = scenario ? scenario->MainCFDataRecord() : nullptr;
  if (!own || !r || own->StampDutyType() == sdtNone) return;
  const double duty = ADCF ? BandedStampDuty(r->DCFValueWithoutPurchaseCosts(),
                                             r->DCFValueWithPurchaseCosts(), own->PurchaseCosts())
                           : BandedStampDuty(r->GetTraditionalValueWithoutPurchaseCosts(),
                                             r->GetTraditionalValueWithPurchaseCosts(), own->PurchaseCosts());
  lbStampDuty->setText(ToQ(MoneyText(duty)));
}

void TValuationPanelWithAdjustments::RunCalculation() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  // What was typed counts in this run, also when the window is not active and
  // no box has been left (focus changes then send no events).
  for (TORUCustomEdit* typed : window()->findChildren<TORUCustomEdit*>()) typed->CommitTyped();
  // The figures of a run are seen: a settings tab gives way to the page being run.
  if (pcValuation->currentIndex() != FActivePage) {
    // Brings the page forward silently. FActivePage is already right, and PageChanged would set up
    // the page again just before its run.
    const QSignalBlocker quiet(pcValuation);
    pcValuation->setCurrentIndex(FActivePage);
  }
  // The run is called directly, and the stamp duty is shown after it because it comes from the
  // scenario the run leaves on the holding. IRR has no such label to fill.
  switch (FActivePage) {
    case pgDCF:
      FDCF->btnDoCalc->setFocus();
      FDCF->btnDoCalcDCFClick();
      ShowStampDuty(true);
      break;
    case pgIRR:
      FIRR->btnDoCalcIRR->setFocus();
      FIRR->btnDoCalcIRRClick();
      break;
    default:
      FTraditional->btnDoCalc->setFocus();
      FTraditional->btnDoCalcTradClick();
      ShowStampDuty(false);
      break;
  }
  UpdateDashboardIfShown();
}

// ---- test hooks --------------------------------------------------------------------------

void TValuationPanelWithAdjustments::PrepareTestRun(int APage) {
  // Puts the panel into a known state for the test hooks. These boxes may be set before the page
  // is selected, because selecting a page does not refill them.
  edPurchaseCosts->SetValue(0);
  edValuationDate->setText("1/9/2006");
  SelectPage(APage);
  if (FGlobalValSets) FGlobalValSets->SetBalancingPayments(false);
  // Must follow SelectPage, which on Traditional and DCF reloads both rate boxes from the selected
  // group and would wipe out the 10s.
  edHardcoreRate->SetValue(10);
  edTopsliceRate->SetValue(10);
  // Values set in code do not raise the flag, and without it the store below would return at once.
  FControlsEdited = true;
  StoreAllSettings();  // what leaving the valuation date does
}

int TValuationPanelWithAdjustments::GetDCFTestValue() {
  PrepareTestRun(pgDCF);
  FDCF->btnDoCalc->click();
  // Read straight after the click, so the run has to be complete when click() returns. Under the
  // usual rounding mode a half goes to the even number: 1000.5 gives 1000 and 1001.5 gives 1002.
  return static_cast<int>(std::nearbyint(FDCF->edDCFValue->Value()));
}

int TValuationPanelWithAdjustments::GetTradTestValue() {
  PrepareTestRun(pgTraditional);
  FTraditional->btnDoCalc->click();
  return static_cast<int>(std::nearbyint(FTraditional->edDCFValue->Value()));
}

// Enters a purchase price and a sale yield, clicks the buttons that choose these two as inputs and
// the IRR as the result, and runs. The figure returned is a percentage as displayed, not a
// fraction.
double TValuationPanelWithAdjustments::GetIRRValue(double ASaleEquivalentYield, double APurchasePrice) {
  PrepareTestRun(pgIRR);
  FIRR->edPurchasePrice->SetValue(APurchasePrice);
  FIRR->edSaleEqYield->SetUserPercentageDisplay(ASaleEquivalentYield);
  FIRR->sbtnBuyFor->click();
  FIRR->sbtnEqYieldSale->click();
  FIRR->rbIRR->click();
  FIRR->btnDoCalcIRR->click();
  return FIRR->edIRR->UserPercentageDisplay();
}

// Selects each page before testing it, so PageChanged has set up the shared controls for that
// page. IRR remains the active page afterwards.
void TValuationPanelWithAdjustments::TestFrame() {
  SelectPage(pgDCF);
  FDCF->TestFrame();
  SelectPage(pgIRR);
  FIRR->TestFrame();
}
