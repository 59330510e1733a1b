// The interface cases of "Kestro Tests 2": they drive the program's main
// window, its valuation screen and tree, and KestroDM, with testing mode on
// and a scripted user interaction, so that no dialog waits. A message the
// program shows as an error ends the step that caused it.

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeView>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "app/dmKestro.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "common/ui/TORUrzEdit.h"
#include "app/ui/costs/frAdvancedCostBase.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/shell/KestroCommands.h"
#include "app/ui/shell/PendingWindows.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "app/ui/valuation/frValDCFNew.h"
#include "app/ui/valuation/frValIRRNew.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"
#include "regression/KestroCaseFigures.h"
#include "regression/KestroInterfaceHost.h"
#include "regression/KestroTestSettings.h"
#include "regression/uORUKestroInterfaceTests.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "reports/export/dmExcelExport.h"
#include "reports/modules/dmrpEvents.h"
#include "reports/modules/dmrpSchedule.h"
#include "reports/modules/dmrpSettings.h"
#include "reports/modules/dmrpValuationAnalysis.h"
#include "reports/modules/dmrpValuationSummary.h"
#include "reports/ui/fmHTMLReportManager.h"

using namespace case_figures;

namespace {

// Drives the main window as a user would, by triggering commands, clicking buttons and typing
// text, and checks the values, counts and errors that follow. SetUp puts a scripted interaction in
// place of dialogs, and Command, SampleTenancies and the cases call RaiseShownError to turn a
// newly recorded error into an exception. The model is reached through the data module, and the
// screen, tree and panels through the main form. Messages are run after a step because the window
// may react to it later, and the next step relies on that reaction.
TKestroDM& DMOf() {
  TKestroDM* dm = KestroDM();
  if (!dm) throw std::logic_error("No main data module");
  return *dm;
}

// The IRR page's preset commands, in the order of its menu.
constexpr const char* kIRRPresets[] = {
    "Calculate an IRR from a Purchase Price and an Exit Yield",
    "Calculate an IRR from a Purchase Price and a Sale Price",
    "Calculate a Purchase Price from an Exit Yield and an IRR",
    "Calculate a Purchase Price from a Sale Price and an IRR",
    "Calculate a Sale Price from an Initial Yield and an IRR",
    "Calculate a Sale Price from a Purchase Price and an IRR",
};

// QLineEdit does not emit textEdited or editingFinished when its text is set from code, so both
// are emitted by hand; handlers that wait for a user's entry would otherwise miss it.
void EnterText(QLineEdit* AEdit, const QString& AText) {
  AEdit->setFocus();
  AEdit->setText(AText);
  Q_EMIT AEdit->textEdited(AText);
  Q_EMIT AEdit->editingFinished();
  LetMessagesRun();
}

}  // namespace

TORUInterfaceTests::TORUInterfaceTests() = default;
// FInteraction is a unique_ptr, and destroying it needs the full type of the guard, which is known
// in this file.
TORUInterfaceTests::~TORUInterfaceTests() = default;

// A case has to be added here as well as declared, since the list holds the method pointers that
// are run.
void TORUInterfaceTests::Cases(TTestCaseList<TORUInterfaceTests>& c) {
  using T = TORUInterfaceTests;
  c.Add("AdvancedTenancyDetails", &T::AdvancedTenancyDetails);
  c.Add("ResetToNewValuationMultipleTime", &T::ResetToNewValuationMultipleTime);
  c.Add("OpeningThenCancellingBug", &T::OpeningThenCancellingBug);
  c.Add("CheckCDSStructureForReports", &T::CheckCDSStructureForReports);
  c.Add("ValGroupManipulation", &T::ValGroupManipulation);
  c.Add("FileWithCapExOnly", &T::FileWithCapExOnly);
}

// The scripted interaction is installed before the main form is fetched, so a dialog opened from
// then on gets a scripted answer instead of waiting.
void TORUInterfaceTests::SetUp() {
  TORUBaseTestScenarioApproach::SetUp();
  FInteraction = std::make_unique<UserInteractionGuard>();
  FForm = &InterfaceMainForm();
  DMOf().SetTestingMode(true);
}

// Uses KestroDM directly, as DMOf would throw if the data module were gone. The interaction is
// released last, so that messages still pending run under it.
void TORUInterfaceTests::TearDown() {
  TORUBaseTestScenarioApproach::TearDown();
  if (TKestroDM* dm = KestroDM()) dm->SetTestingMode(false);
  LetMessagesRun();
  FInteraction.reset();
}

void TORUInterfaceTests::SaveCurrentPortfolio(const std::string& AFileName) {
  // Saves from the portfolio manager, so the file holds the whole of it and not a single
  // portfolio.
  TORUObjectSaver::SaveObject(DMOf().PortfolioManager(), AFileName);
}

void TORUInterfaceTests::RaiseShownError() {
  const std::vector<std::string>& errors = FInteraction->Scripted()->Errors();
  // Errors stay in the list, so a count marks those already raised. With one seen and three
  // listed, the third is thrown, the count becomes 3 and the second is passed over.
  if (errors.size() > FErrorsSeen) {
    const std::string message = errors.back();
    // Moved on before the throw, or the same message would be raised again at the next call.
    FErrorsSeen = errors.size();
    throw std::runtime_error(message);
  }
}

void TORUInterfaceTests::Command(const char* AName) {
  QAction* action = FForm->Commands()->Action(AName);
  // A misspelt name stops the case here instead of passing as a command without effect.
  if (!action) throw std::logic_error(std::string("No command ") + AName);
  action->trigger();
  LetMessagesRun();
  RaiseShownError();
}

// Does not look for shown errors itself. One that appears here is raised by the next step that
// calls RaiseShownError.
void TORUInterfaceTests::DoValuation() {
  DMOf().anDoValuationExecute();
  LetMessagesRun();
}

void TORUInterfaceTests::SampleTenancies() {
  GenerateSampleTenancies(FForm, 0);
  LetMessagesRun();
  RaiseShownError();
}

// Brings the valuation screen up as a side effect, so callers need not switch to it first. A
// missing screen throws, which lets them use the reference unchecked.
TValuationMainFrame& TORUInterfaceTests::Screen() {
  FForm->ShowValuationScreen();
  TValuationMainFrame* screen = FForm->ValuationMainFrame();
  if (!screen) throw std::logic_error("No valuation screen");
  return *screen;
}

TUnitManagerFrame& TORUInterfaceTests::Tree() {
  // Goes through Screen, so asking for the tree also shows the valuation screen. The cast gives
  // null both for no frame and for one of another type.
  auto* tree = dynamic_cast<TUnitManagerFrame*>(Screen().UnitManagerFrame());
  if (!tree) throw std::logic_error("No portfolio tree");
  return *tree;
}

void TORUInterfaceTests::ValuationStep(bool AShowReports) {
  DoValuation();
  if (AShowReports) {
    THTMLReportViewerForm::ShowReportsForTesting(DMOf().PortfolioManager());
    LetMessagesRun();
  }
}

// Takes the window through traditional, DCF and IRR valuation, with changes to the tree in
// between. It compares no figures, since the tenancies and the rate are random; it fails when a
// step raises.
void TORUInterfaceTests::ExerciseMainWindow(bool AShowReports) {
  TKestroDM& dm = DMOf();
  SampleTenancies();

  Command("anSwitchToTraditional");
  ValuationStep(AShowReports);

  Command("anSwitchToDCF");
  // This panel and the two frames taken from it are kept to the end of the walk, so they must
  // outlive the commands and tree changes in between.
  TValuationPanelWithAdjustments* panel = Screen().ValuationPanel1();
  EnterText(panel->edHardcoreRate, QString::number(4 + Random(12)));
  TValDCFFrame* dcf = panel->DCFFrame();
  dcf->rbValueFromYields->click();
  ValuationStep(AShowReports);
  dcf->rbValueFromInitYield->click();
  ValuationStep(AShowReports);
  dcf->rbValueFromYields->click();

  // An estate with three tenancies or fewer is left as it is, so the delete cannot empty it.
  if (TORUEstate* top = dm.TopLevelEstate(); top && top->GetNumberOfTenancies() > 3) {
    Command("anDeleteItem");
    DoValuation();
  }

  TORUPortfolio* first = dm.PortfolioManager()->GetPortfolio(0);
  // The estate is added straight to the model, so the before and after messages have to enclose
  // the change for the window to follow it.
  dm.NotifyNewFileLoaded.SendBeforeChangeMessage();
  TORUEstate* added = first->AddEstate();
  added->CreateRandomTenancies(0, true);
  dm.NotifyNewFileLoaded.SendAfterChangeMessage();
  LetMessagesRun();

  // Up the tree to a top-level item; a step that moves nowhere ends it.
  while (Tree().GetTreeViewSelectedLevel() > 0) {
    const QModelIndex before = Tree().tvPortfolio->currentIndex();
    dm.MoveToPreviousItem();
    LetMessagesRun();
    if (Tree().tvPortfolio->currentIndex() == before) break;
  }
  ValuationStep(AShowReports);

  dm.NotifyNewFileLoaded.SendBeforeChangeMessage();
  // Takes the estate out again inside the same pair of messages; the pointer must not be used
  // after this.
  first->DestroyChild(added, false);
  dm.NotifyNewFileLoaded.SendAfterChangeMessage();
  ValuationStep(AShowReports);

  dcf->rbYeildFromValue->click();
  ValuationStep(AShowReports);

  Command("anSwitchToIRR");
  TValIRRFrame* irr = panel->IRRFrame();
  // Preset 1 needs a purchase price and an exit yield. The DCF value supplies the first and the 7
  // typed below the second.
  irr->ApplyPreset(1);
  irr->UseDCFValue();
  EnterText(irr->edSaleEqYield, "7");
  ValuationStep(AShowReports);
  // Presets are numbered from 1 while the array starts at 0. The array supplies the upper limit,
  // so the loop runs from 2 to 6.
  for (int preset = 2; preset <= static_cast<int>(std::size(kIRRPresets)); ++preset) {
    irr->ApplyPreset(preset);
    ValuationStep(AShowReports);
  }

  Command("anNewValuation");
  SampleTenancies();
  Screen().TestFrame();
  LetMessagesRun();
  RaiseShownError();
}

void TORUInterfaceTests::AdvancedTenancyDetails() {
  // The new valuation, its lease and its reviews date from the day the
  // figures were taken, which is also the test hooks' valuation date.
  ClockGuard clock(EncodeDateTime(2006, 9, 1, 9, 0, 0, 0));
  Command("anNewValuation");
  TKestroDM& dm = DMOf();
  TORUEstate* estate = dm.PortfolioManager()->GetEstate(0);
  Check(estate && estate->GetTenancy(0), "The new valuation has no tenancy");
  TORUTenancy* tenancy = estate->GetTenancy(0);
  // The details frame follows the selected node, so messages must run before the frame is fetched
  // and cast.
  Tree().SelectNodeByObject(tenancy);
  LetMessagesRun();
  auto* frame = dynamic_cast<TTenancyDetailsFrame*>(Tree().CurrentDetailsFrame());
  Check(frame != nullptr, "The tenancy details frame is not shown");

  frame->btnSwitchToAdvanced->click();
  LetMessagesRun();
  EnterText(frame->eLeaseStartAdv, "1/9/2006");
  // Moves the focus away from the lease start, as a user would on leaving the field.
  frame->eUnitNameAdv->setFocus();
  frame->sbIncAdv[2]->click();  // 10 years
  // Typed in; the rebuild writes them.
  frame->eRentAdv->setText("10000");
  frame->eERVAdv->setText("13000");
  frame->eRRFreqAdv->setText("0");
  // Builds the events from the lease start, length, rent and ERV entered above, so it has to come
  // before the reviews are added by hand.
  frame->bbRebuildEventsFromAdvanced->click();
  LetMessagesRun();
  RaiseShownError();
  const std::pair<const char*, const char*> reviews[] = {
      {"15/5/2008", "11000"}, {"12/8/2009", "11500"}, {"13/4/2011", "13000"}, {"15/7/2013", "15720"}};
  QTableWidget* grid = frame->grEventsCX;
  for (const auto& [date, rent] : reviews) {
    frame->bbAdd->click();
    // The added row is taken to be the last one. Its cells must already exist, because item()
    // returns null for an empty cell.
    const int row = grid->rowCount() - 1;
    grid->item(row, TTenancyDetailsFrame::colDate)->setText(date);
    grid->item(row, TTenancyDetailsFrame::colFormula)->setText(rent);
    grid->item(row, TTenancyDetailsFrame::colEvent)->setText("Rent Review");
    LetMessagesRun();
  }
  // The grid is written to the events first, then they are sorted, then the object is updated; the
  // valuations below read the tenancy, not the grid.
  frame->WriteEventsFromGrid();
  frame->bbResortEvents->click();
  frame->UpdateObject();
  LetMessagesRun();
  RaiseShownError();
  // The reviews must leave the contracted rent alone: it is still the 10,000 typed in, not one of
  // the later rents.
  const double rent = tenancy->CurrentRentPA().ToDouble();
  if (rent != 10000)
    throw std::runtime_error("Contracted Rent incorrect on Advanced Frame, 10000 <> " + Text(Rounded(rent)));

  TValuationMainFrame& screen = Screen();
  const int dcfValue = screen.GetTestDCFValue();
  Check(dcfValue == 125245, "DCF <> 125,245; " + Text(dcfValue));
  const int tradValue = screen.GetTestTradValue();
  Check(tradValue == 125704, "Trad <> 125,704; " + Text(tradValue));
  const double irr = screen.GetTestIRRValue(0.1, 100000);
  // The IRR is a fraction, so 0.1515 times 10,000 is compared as 1515, to two decimals of a
  // percent.
  Check(Rounded(irr * 10000) == 1515, "IRR <> 15.15%; " + Text(irr * 100));
}

void TORUInterfaceTests::ResetToNewValuationMultipleTime() {
  DMOf().SetTestingMode(true);
  ExerciseMainWindow(true);
  // The first walk shows reports. Three more follow without them, each on a new valuation, to show
  // that state left by one walk does not upset the next.
  for (int i = 0; i < 3; ++i) {
    Command("anNewValuation");
    ExerciseMainWindow(false);
  }
  DMOf().SetTestingMode(false);
}

void TORUInterfaceTests::OpeningThenCancellingBug() {
  SampleTenancies();
  Command("anSwitchToTraditional");
  DoValuation();
  // The file does not exist, and the program must carry on with the valuation it had. An error
  // shown by the load would be raised by the next Command.
  DMOf().LoadORUKestroFile(MissingFileName());
  Command("anSwitchToDCF");
  TValuationPanelWithAdjustments* panel = Screen().ValuationPanel1();
  // Entering and leaving the growth field without typing makes its exit handling run on the
  // unchanged valuation.
  panel->edGrowth->setFocus();
  LetMessagesRun();
  panel->edHardcoreRate->setFocus();
  LetMessagesRun();
  RaiseShownError();
}

void TORUInterfaceTests::FileWithCapExOnly() {
  SetUpStandardPortfolio();
  DMOf().LoadORUKestroFile(TestFileFolder() + "CapExOnlyFile.OKF");
  LetMessagesRun();
  // The tree is opened fully so that the moves below can step into nested items.
  Tree().tvPortfolio->expandAll();
  LetMessagesRun();
  for (int i = 0; i < 3; ++i) {
    DMOf().MoveToNextItem();
    LetMessagesRun();
  }
  auto* costFrame = dynamic_cast<TAdvancedCostFrameBase*>(Tree().CurrentDetailsFrame());
  Check(costFrame != nullptr, "The third item is not a from-date cost");
  // The text is set without the editing signals, so UpdateObject is needed to carry the 800,000 to
  // the cost before the valuation.
  costFrame->edAmountorFormula->setText("800000");
  costFrame->UpdateObject();
  DoValuation();
  // Values the estate of the loaded file, not the standard one built at the start, and the check
  // then reads FMainRecord.
  ValueTraditionally(DMOf().CurrentEstate());
  const long long value = Rounded(FMainRecord->GetTraditionalValueWithoutPurchaseCosts());
  Check(value == 878661, "Trad Value not changed, should be 878661 " + Text(value));
}

void TORUInterfaceTests::CheckCDSStructureForReports() {
  TExcelExportDM excel;
  TValuationSummaryReportDM summary;
  TValuationAnalysisReport analysis;
  TScheduleReportDM schedule;
  TValuationSettingsDM settings;
  TEventsListDM events;
  // The rows hold references to the report data sets, so the modules above have to be declared
  // first and outlive the table.
  const struct {
    const char* Export;
    const TClientDataSet& Report;
    const char* Message;
  } pairs[] = {
      {"cdValuationSummary", summary.cdValuationSummary,
       "CDS Data Structures do not match for Valuation Summary"},
      {"cdValuationAnalysisDCF", analysis.cdValuationAnalysisDCF,
       "CDS Data Structures do not match for Valuation Analysis DCF"},
      {"cdAnalysisExitDCF", analysis.cdAnalysisTradForTenancy,
       "CDS Data Structures do not match for Valuation Analysis DCF"},
      {"cdValuationAnalysisTraditional", analysis.cdAnalysisTradForTenancy,
       "CDS Data Structures do not match for Valuation Analysis Trad"},
      {"cdTenancySchedule", schedule.cdTenancySchedule,
       "CDS Data Structures do not match for Tenancy Schedule"},
      {"cdValuationSettings", settings.cdSettingsSchedule,
       "CDS Data Structures do not match for Valuation Settings"},
      {"cdRunningYield", events.cdEvents, "CDS Data Structure for Events/Running yield don't match"},
  };
  for (const auto& pair : pairs) {
    const TClientDataSet* exported = excel.DataSetByName(pair.Export);
    // Compares the number of fields, not their names or types. An export name that is not found
    // fails with the same message, and the test for null keeps it from being dereferenced.
    Check(exported && exported->FieldCount() == pair.Report.FieldCount(), pair.Message);
  }
}

void TORUInterfaceTests::ValGroupManipulation() {
  Command("anNewValuation");
  SampleTenancies();
  TKestroDM& dm = DMOf();
  // The case adds no property itself; it relies on a listener to this message to do so, which the
  // check on GetEstate(1) confirms.
  dm.NotifyAddNewProperty.SendAfterChangeMessage();
  LetMessagesRun();
  TORUEstate* second = dm.PortfolioManager()->GetPortfolio(0)->GetEstate(1);
  Check(second != nullptr, "No second property was added");
  second->CreateRandomTenancies(0, true);
  dm.NotifyNewFileLoaded.SendAfterChangeMessage();
  LetMessagesRun();
  // Looks the list up again at each call, so the count is current after a command has changed the
  // groups.
  const auto groups = [&dm] {
    return dm.PortfolioManager()
        ->ValuationSettingsManager()
        ->TenancyValuationSettingsList()
        ->NumberOfTenValSets();
  };

  Command("anAddValuationGroupsForCovenantTypesInProperty");
  Check(groups() == 4, "Number Of Val groups for each Convent <> 4, " + Text(groups()));
  // Clears the groups of the step before; otherwise the next count would include them.
  Command("anRemoveAllValGroupsInPortfolio");
  Command("anAddValGroupForEveryPropertyInPortfolio");
  // Two properties give two groups, and one more is there besides them.
  Check(groups() == 3, "Number Of Val groups for each Property <> 3, " + Text(groups()));
  Command("anRemoveAllValGroupsInPortfolio");
  Command("anAddValGroupForEveryUnitInProperty");
  // Worked out rather than fixed, because the tenancies are random: 4 tenancies and 1 ground rent
  // would give 6. The command must act on the second property for this to match.
  const int expected = second->GetNumberOfTenancies() + second->GetNumberOfGroundRents() + 1;
  Check(groups() == expected,
        "Number Of Val groups for each Unit <> " + Text(expected) + ", " + Text(groups()));
}

std::string TORUInterfaceTests::MissingFileName() {
  const char* name = std::getenv("KESTRO_TEST_MISSING_FILE");
  // An environment variable that is set but empty counts as not set. The name is joined to the
  // folder as it stands, so WorkFolder must end with a separator.
  return name && *name ? name : WorkFolder() + "ThisFileIsNotSupposedToExist";
}
