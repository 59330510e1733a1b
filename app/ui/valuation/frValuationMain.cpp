/*
 * Puts the portfolio tree above the valuation panel and passes events between them. A selection in
 * the tree becomes the panel's valued object, and a change of valuation groups in the panel goes
 * back to the tree. The frame also decides the panel's height, which in turn tells the panel
 * whether its dashboard is shown.
 */
#include "app/ui/valuation/frValuationMain.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/dmKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/valuation/frValuationPanel3.h"

namespace {
// AdjustValuationPanelHeight and the panel's ToggleDashboard both compare against 300, so the
// small height must stay at or below it and the large one above it.
constexpr int kSmallPanel = 195;
constexpr int kLargePanel = 375;
}  // namespace

TValuationMainFrame::TValuationMainFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("ValuationMainFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnUnitManager = new QWidget(this);
  pnUnitManager->setObjectName("pnUnitManager");
  auto* treeLayout = new QVBoxLayout(pnUnitManager);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  FUnitManagerFrame = new TUnitManagerFrame(pnUnitManager);
  treeLayout->addWidget(FUnitManagerFrame);
  layout->addWidget(pnUnitManager, 1);
  fValuationPanel = new TValuationPanelWithAdjustments(this);
  layout->addWidget(fValuationPanel);
  pnDivider = new QWidget(this);
  pnDivider->setObjectName("pnDivider");
  pnDivider->setFixedHeight(6);
  layout->addWidget(pnDivider);

  // Set before the current selection is read at the end of the constructor, so a later selection
  // arrives through here and an earlier one is picked up there.
  FUnitManagerFrame->OnCurrentObjectChanged = [this](QObject*, TORUCashFlowObject* AObject) {
    fValuationPanel->SetValuedObject(AObject);
  };
  ConnectValuationPanel();
  if (TKestroDM* dm = KestroDM())
    fNewFileLoaded = dm->NotifyNewFileLoaded.Subscribe("ValuationMainFrame", nullptr, [](TORUNotify*) {});
  // The tree may already show an object.
  if (TORUCashFlowObject* current = FUnitManagerFrame->CurrentObject())
    fValuationPanel->SetValuedObject(current);
}

TValuationMainFrame::~TValuationMainFrame() = default;

// Makes the panel fetch the settings of the loaded file again and renews the callback to the tree.
// Calling it repeatedly is harmless to the wiring, since the callback is replaced and not added.
void TValuationMainFrame::ConnectValuationPanel() {
  fValuationPanel->ChangeDisplayInResponseToNewFileLoaded();
  fValuationPanel->OnValSetsChange = [this](QObject*) { FUnitManagerFrame->ValSetsChanged(); };
}

void TValuationMainFrame::InitialiseWithPortfolio(TORUPortfolioManager*) {
  ConnectValuationPanel();
  RefreshDisplay();
}

void TValuationMainFrame::RefreshDisplay() {
  FUnitManagerFrame->InitialiseTreeDisplay();
  ConnectValuationPanel();
  fValuationPanel->RefreshDisplay();
}

void TValuationMainFrame::OnMainProgramShow() { FUnitManagerFrame->OnMainProgramShow(); }

void TValuationMainFrame::ChangeValuationType(int AIndex) { fValuationPanel->SelectPage(AIndex); }

void TValuationMainFrame::resizeEvent(QResizeEvent* AEvent) {
  QFrame::resizeEvent(AEvent);
  // A height of exactly 800 counts as small: the button goes and the panel returns to 195. Above
  // 800 the panel keeps its present height until the user toggles it.
  if (AEvent->size().height() > 800) {
    fValuationPanel->ShowDashboardButton(true);
    fValuationPanel->SetDashboardToggleHandler([this] { AdjustValuationPanelHeight(); });
  } else {
    fValuationPanel->ShowDashboardButton(false);
    fValuationPanel->setFixedHeight(kSmallPanel);
  }
}

void TValuationMainFrame::AdjustValuationPanelHeight() {
  // Switches between the two sizes: 195 is at most 300 and becomes 375, and 375 goes back to 195.
  fValuationPanel->setFixedHeight(fValuationPanel->height() <= 300 ? kLargePanel : kSmallPanel);
}

int TValuationMainFrame::GetTestDCFValue() { return fValuationPanel->GetDCFTestValue(); }
int TValuationMainFrame::GetTestTradValue() { return fValuationPanel->GetTradTestValue(); }
double TValuationMainFrame::GetTestIRRValue(double ASaleEquivalentYield, double APurchasePrice) {
  return fValuationPanel->GetIRRValue(ASaleEquivalentYield, APurchasePrice);
}
TORUTenancy* TValuationMainFrame::TestAdvancedTenancyDetails() {
  return FUnitManagerFrame->TestAdvancedTenancyDetails();
}
void TValuationMainFrame::TestFrame() {
  fValuationPanel->TestFrame();
  FUnitManagerFrame->TestFrame();
}
