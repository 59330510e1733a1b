/*
 * Shows one portfolio's own fields, totals and charts, and writes the user's edits straight back
 * to it. SetDisplayObject picks the portfolio and UpdateFrame copies it into the boxes; an edit by
 * the user runs UpdateObject, which copies all the editable boxes back at once. FUpdatingFrame is
 * set while code fills the boxes, so that a refresh is not taken for an edit. A change of unit
 * takes its own path through UnitClicked, because the stored areas have to be converted with it.
 * The client name is the exception among the fields: it belongs to the portfolio manager, not to
 * the portfolio.
 */
#include "app/ui/holdings/frPortfolioDetails.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dmKestro.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "app/ui/holdings/HoldingFrameHelpers.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUdit.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"

namespace {

// The ISO 4217 codes of every currency the locale data knows.
QStringList CurrencyCodes() {
  // Many locales share a currency, so a set removes the repeats; it has no order, hence the sort
  // afterwards.
  QSet<QString> codes;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
    // A locale without a territory can have no currency and gives an empty code, which this leaves
    // out.
    if (code.size() == 3) codes.insert(code);
  }
  QStringList list(codes.begin(), codes.end());
  std::sort(list.begin(), list.end());
  return list;
}

// The small rent chart needs at least this height.
constexpr int kSmallChartMinHeight = 150;

// Null when there is no data module, so callers have to test the result.
TORUPortfolioManager* Manager() { return KestroDM() ? KestroDM()->PortfolioManager() : nullptr; }

}  // namespace

TPortfolioDetailsFrame::TPortfolioDetailsFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TBaseFrame(AOwner, iObject) {
  setObjectName("PortfolioDetailsFrame");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pcPortfolio = new QTabWidget(this);
  outer->addWidget(pcPortfolio);
  auto* summary = new QWidget;
  pcPortfolio->addTab(summary, "Summary");
  auto* summaryLayout = new QVBoxLayout(summary);
  auto* columns = new QHBoxLayout;
  summaryLayout->addLayout(columns);
  auto* form = new QFormLayout;
  columns->addLayout(form, 1);
  ePortfolioName = MakeEdit(summary, "ePortfolioName", dtText);
  edClientName = MakeEdit(summary, "edClientName", dtText);
  edSurveyorName = MakeEdit(summary, "edSurveyorName", dtText);
  form->addRow("&Portfolio Name", ePortfolioName);
  form->addRow("Client", edClientName);
  form->addRow("Surveyor", edSurveyorName);
  edCurrency = new QComboBox(summary);
  edCurrency->setObjectName("edCurrency");
  // Being editable lets the box show and keep a code that is not in the list; setCurrentText on a
  // fixed list would ignore it.
  edCurrency->setEditable(true);
  edCurrency->addItems(CurrencyCodes());
  edCurrency->setCurrentText("GBP");
  form->addRow("Currency is", edCurrency);
  auto* units = new QHBoxLayout;
  rbImperial = new QRadioButton("Imperial", summary);
  rbMetric = new QRadioButton("Metric", summary);
  rbImperial->setObjectName("rbImperial");
  rbMetric->setObjectName("rbMetric");
  // The two buttons share a parent, so Qt unchecks one when the other is checked.
  rbImperial->setChecked(true);
  units->addWidget(rbImperial);
  units->addWidget(rbMetric);
  form->addRow("Dimensions are in", units);
  cbIndividualCosts = new QCheckBox("Properties Use Individual Purchase and Sale Costs", summary);
  cbIndividualCosts->setObjectName("cbIndividualCosts");
  form->addRow(cbIndividualCosts);

  auto* totals = new QFormLayout;
  columns->addLayout(totals);
  // UpdateFrame fills the boxes by position, so these captions and its values array must keep the
  // same order and length.
  const char* captions[] = {"Properties", "Tenancies",      "Total ERV", "Total Contracted Rent",
                            "Costs",      "Total of costs", "Loans",     "Total Borrowings",
                            "Total Area"};
  for (int i = 0; i < 9; ++i) {
    Totals[i] = new QLineEdit(summary);
    Totals[i]->setReadOnly(true);
    Totals[i]->setAlignment(Qt::AlignRight);
    Totals[i]->setAccessibleName(captions[i]);
    totals->addRow(captions[i], Totals[i]);
  }
  pnChart = new QWidget(summary);
  pnChart->setObjectName("pnChart");
  auto* chartLayout = new QVBoxLayout(pnChart);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  FRentFrame = new TTenancyAnalysisFrame(pnChart);
  FRentFrame->setObjectName("SmallerChart");
  FRentFrame->Look = {chart_colors::clSkyBlue, chart_colors::clRed, Qt::AlignRight};
  chartLayout->addWidget(FRentFrame);
  // The panel's resize events go through eventFilter, which decides whether the chart has enough
  // room.
  pnChart->installEventFilter(this);
  summaryLayout->addWidget(pnChart, 1);

  tsAnalysis = new QWidget;
  tsAnalysis->setObjectName("tsAnalysis");
  auto* analysisLayout = new QVBoxLayout(tsAnalysis);
  analysisLayout->setContentsMargins(0, 0, 0, 0);
  FAnalysisFrame = new TAnalysisByRentChartFrame(tsAnalysis);
  analysisLayout->addWidget(FAnalysisFrame);
  pcPortfolio->addTab(tsAnalysis, "Analysis");

  auto write = [this] {
    if (!FUpdatingFrame) UpdateObject();
  };
  // textEdited fires for typing but not for setText, so filling the boxes from the portfolio does
  // not write back.
  for (TORUdit* edit : {ePortfolioName, edClientName, edSurveyorName})
    connect(edit, &QLineEdit::textEdited, this, write);
  connect(cbIndividualCosts, &QCheckBox::clicked, this, write);
  // Each button passes the unit it stands for, and UnitClicked compares that with the portfolio's
  // present unit.
  connect(rbImperial, &QRadioButton::clicked, this, [this] { UnitClicked(false); });
  connect(rbMetric, &QRadioButton::clicked, this, [this] { UnitClicked(true); });

  // An object of another type gives null, and the frame then starts inactive.
  FPortfolio = dynamic_cast<TORUPortfolio*>(iObject);
  // Loading another file turns the frame inactive, which makes UpdateFrame and UpdateObject return
  // early until SetDisplayObject supplies a portfolio again.
  if (TKestroDM* dm = KestroDM())
    FNewFileLoaded = dm->NotifyNewFileLoaded.Subscribe(
        "PortfolioDetailsFrame",
        [this](TORUNotify*) {
          SetFrameActive(false);
          FAnalysisFrame->SetHoldingObject(nullptr);
        },
        nullptr);
  // The active state has to be set first, because UpdateFrame does nothing in an inactive frame.
  SetFrameActive(FPortfolio != nullptr);
  UpdateFrame();
}

bool TPortfolioDetailsFrame::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // The height is read from the panel, not the chart, so a hidden chart can come back: at 149 it
  // is hidden, at 150 it shows. The event is still passed on to the base class.
  if (AWatched == pnChart && AEvent->type() == QEvent::Resize)
    FRentFrame->setVisible(pnChart->height() >= kSmallChartMinHeight);
  return TBaseFrame::eventFilter(AWatched, AEvent);
}

TPortfolioDetailsFrame::~TPortfolioDetailsFrame() = default;

TORUSaveableObject* TPortfolioDetailsFrame::GetDisplayObject() const { return FPortfolio; }

void TPortfolioDetailsFrame::SetDisplayObject(TORUSaveableObject* Value) {
  FPortfolio = dynamic_cast<TORUPortfolio*>(Value);
  TBaseFrame::SetDisplayObject(Value);
  SetFrameActive(FPortfolio != nullptr);
  UpdateFrame();
  // The flag is raised just for this one call and lowered straight after, so it must stay paired
  // around SetHoldingObject.
  FAnalysisFrame->UsedInReports = true;
  FAnalysisFrame->SetHoldingObject(FPortfolio);
  FAnalysisFrame->UsedInReports = false;
  FRentFrame->SetCashflowObject(FPortfolio);
}

void TPortfolioDetailsFrame::UpdateFrame() {
  // With no portfolio the boxes keep what they last showed; nothing is cleared.
  if (!FrameActive() || !FPortfolio) return;
  FUpdatingFrame = true;
  SetEditText(ePortfolioName, FPortfolio->PortfolioName);
  // Without a manager the client box is emptied.
  SetEditText(edClientName, Manager() ? Manager()->ClientName : std::string());
  SetEditText(edSurveyorName, FPortfolio->SurveyorName);
  edCurrency->setCurrentText(ToQ(FPortfolio->Currency));
  (FPortfolio->DimensionsAreMetric ? rbMetric : rbImperial)->setChecked(true);
  TStringList properties;
  FPortfolio->GetListOfAllPropertiesInPortfolio(properties);
  // The totals are worked out afresh on each refresh, so a change in the tree shows up at the next
  // UpdateFrame.
  const QString values[] = {QString::number(properties.Count()),
                            QString::number(FPortfolio->GetNumberOfTenancies()),
                            ToQ(FPortfolio->GetTotalERVAsString()),
                            ToQ(FPortfolio->GetTotalCurrentContractedRentAsString()),
                            QString::number(FPortfolio->GetNumberOfAllCosts()),
                            ToQ(FPortfolio->GetTotalCarryCostsAsString()),
                            QString::number(FPortfolio->GetNumberOfLoans()),
                            ToQ(FPortfolio->GetTotalPrincipalOfLoansAsString()),
                            WholeNumberText(FPortfolio->GetTotalArea())};
  for (int i = 0; i < 9; ++i) Totals[i]->setText(values[i]);
  cbIndividualCosts->setChecked(FPortfolio->ChildrenUseIndividualValuationSettings());
  FUpdatingFrame = false;
}

void TPortfolioDetailsFrame::UpdateObject() {
  // The FUpdatingFrame test stops a write halfway through a refresh, when some boxes would still
  // hold old values.
  if (!FrameActive() || !FPortfolio || FUpdatingFrame) return;
  FPortfolio->PortfolioName = ToStd(ePortfolioName->text());
  if (TORUPortfolioManager* manager = Manager()) manager->ClientName = ToStd(edClientName->text());
  FPortfolio->SurveyorName = ToStd(edSurveyorName->text());
  FPortfolio->Currency = ToStd(edCurrency->currentText());
  // This records the unit but converts nothing; UnitClicked has converted the areas before it
  // calls here.
  FPortfolio->DimensionsAreMetric = rbMetric->isChecked();
  FPortfolio->SetChildrenUseIndividualValuationSettings(cbIndividualCosts->isChecked());
  TBaseFrame::UpdateObject();
}

// Converting asks first; No keeps the areas and the unit they are in.
void TPortfolioDetailsFrame::UnitClicked(bool AMetric) {
  // A click on the unit already in use ends here, so the areas are never converted twice.
  if (!FPortfolio || FUpdatingFrame || FPortfolio->DimensionsAreMetric == AMetric) return;
  const std::string question = AMetric ? "Would you like to convert all of your areas to metric?"
                                       : "Would you like to convert all of your areas to imperial?";
  if (UserInteraction().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo) != TModalResult::mrYes) {
    // Qt has already moved the check mark by the time the click arrives, so a refusal has to set
    // it back from the portfolio's unit.
    FUpdatingFrame = true;
    (FPortfolio->DimensionsAreMetric ? rbMetric : rbImperial)->setChecked(true);
    FUpdatingFrame = false;
    return;
  }
  if (AMetric)
    FPortfolio->ConvertAllAreasToMetric();
  else
    FPortfolio->ConvertAllAreasToImperial();
  UserInteraction().FlashMessage("Converted OK", 1);
  // The write comes before the refresh, so that UpdateFrame reads the new unit and shows the
  // converted total area.
  UpdateObject();
  UpdateFrame();
}
