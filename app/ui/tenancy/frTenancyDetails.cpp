/*
 * Shows one tenancy for editing on a set of tabs and writes the user's changes back to it.
 * UpdateFrame copies the tenancy into the controls; a finished edit goes through
 * TenancyControlChange, which calls UpdateObject, prepares the tenancy for valuation again and
 * redraws the charts. FUpdatingFrame is on while controls are being filled, and together with
 * FrameActive it keeps half-loaded controls from being written back. One pair of charts is shared
 * by the simple, analysis and advanced pages and moves to the page shown. Notices from the data
 * module reload or redraw the frame when settings, the valuation or the tenancy change elsewhere.
 */
#include "app/ui/tenancy/frTenancyDetails.h"

#include <QActionGroup>
#include <QRegularExpression>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dmKestro.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "app/ui/common/fmSimpleHTMLViewer.h"
#include "app/ui/controls/FrameText.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/tenancy/LeaseDates.h"
#include "common/ORUTypedText.h"
#include "app/ui/tenancy/frAccZoned.h"
#include "app/ui/tenancy/frEventList.h"
#include "app/ui/tenancy/frOtherTenancyEvents.h"
#include "app/ui/tenancy/frUnitSaleDetails.h"
#include "app/ui/valuation/YieldHints.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

// Matched by position with the buttons in sbInc and their captions in BuildSimplePage, and used
// again by RefreshHighlights. A change of length or order here has to be made in those places too.
constexpr std::array<int, 6> kLeaseYears{3, 5, 10, 15, 20, 25};
constexpr std::array<int, 4> kRentFreeMonths{3, 6, 9, 12};
const QColor kMaroon(128, 0, 0);
constexpr int kNotesHeight = 65;
// Height in pixels that must be left under the notes before NotesPanelResized shows the chart
// panel.
constexpr int kAnalysisMinHeight = 126;  // lower than this, the charts give way to the notes

// TORUCustomEdit keeps a font colour of its own, so it is set through its setter. Other widgets
// are coloured through the palette, where labels draw with WindowText, buttons with ButtonText and
// edits with Text; setting the three roles lets one function serve them. The colour applies to the
// disabled state as well.
void SetFontColour(QWidget* AWidget, const QColor& AColour) {
  if (auto* typed = qobject_cast<TORUCustomEdit*>(AWidget)) {
    typed->SetFontColor(AColour);
    return;
  }
  QPalette p = AWidget->palette();
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) p.setColor(role, AColour);
  AWidget->setPalette(p);
}

void SetBold(QWidget* AWidget, bool ABold) {
  QFont f = AWidget->font();
  f.setBold(ABold);
  AWidget->setFont(f);
}

// Gives 0 when the tenancy has no global settings. Comparisons against it then treat a lease end
// of 0 or later as not yet passed.
TDateTime ValuationDateOf(TORUTenancy& ATenancy) {
  TORUGlobalValuationSettings* settings = ATenancy.GlobalValuationSettings();
  return settings ? settings->ValuationDate() : 0;
}

QColor WindowText() { return QApplication::palette().color(QPalette::WindowText); }

}  // namespace

// The order matters as well as the words: WriteSimpleView stores the chosen position as
// CovenantStrengthWeight, so "Not Set" is stored as 0 and "Prime" as 4. Inserting or moving an
// entry changes the meaning of weights already stored.
const QStringList& TTenancyDetailsFrame::CovenantList() {
  static const QStringList list{"Not Set", "Vacant", "Tertiary", "Secondary", "Prime"};
  return list;
}

// The pages are built before the tenancy is taken up, because HandTenancyToParts and UpdateFrame
// reach into controls on them. iObject may be null or of another type; FTenancy is then null and
// UpdateFrame stops early.
TTenancyDetailsFrame::TTenancyDetailsFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TBaseFrame(AOwner, iObject),
      FAccZonedFrame(new TAccZonedFrame),
      FEventListFramePopUp(new TEventListFrame) {
  setObjectName("TenancyDetailsFrame");
  setMinimumWidth(680);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pcTenancy = new QTabWidget(this);
  layout->addWidget(pcTenancy);
  BuildSimplePage();
  BuildOtherPage();
  BuildAnalysisPage();
  BuildAdvancedPages();
  // Comes after the pages because it fills their three chart panels: pnAnalysis,
  // pnValAnalysisCharts and pnAdvancedAnalysis.
  BuildChartPanel();
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsAdvanced), false);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsOther), false);

  FTenancy = dynamic_cast<TORUTenancy*>(iObject);
  eERV->SetPopupControl(FAccZonedFrame);
  eNextReview->SetPopupControl(FEventListFramePopUp);
  HandTenancyToParts();

  // Hooked up after the first HandTenancyToParts, so handing over the tenancy cannot run
  // RefreshOtherCaption, and through it a write-back, while the frame is still being built.
  OtherTenancyEventsFrame->OnDetailsChanged = [this] { RefreshOtherCaption(); };
  UnitSaleDetailsFrameSimple->OnDetailsChanged = [this] { RefreshOtherCaption(); };

  if (TKestroDM* dm = KestroDM()) {
    FTickets.push_back(
        dm->NotifyValSettingsChanged.Subscribe("TenancyDetailsFrame", nullptr, [this](TORUNotify*) {
          if (!FrameActive() || !FTenancy) return;
          // The flag keeps the refills below from being taken for user edits and written back.
          // PrepareForValuation runs first so that the next review and the charts are read from a
          // tenancy that already reflects the new settings.
          FUpdatingFrame = true;
          FTenancy->PrepareForValuation();
          ShowNextReview(false);
          ValSetsChanged();
          FUpdatingFrame = false;
        }));
    FTickets.push_back(dm->NotifyCurrentObjectHasBeenEditedElsewhere.Subscribe("TenancyDetailsFrame", nullptr,
                                                                               [this](TORUNotify*) {
                                                                                 // The order protects the outside edit: the controls
                                                                                 // are reloaded from the tenancy first, and only then
                                                                                 // is the frame written back. The other way round,
                                                                                 // old text in the controls would overwrite what was
                                                                                 // changed elsewhere.
                                                                                 UpdateFrame();
                                                                                 UpdateObject();
                                                                               }));
    for (TORUNotify* n : {&dm->nfyValuationModeChanged, &dm->NotifyNewCalculation})
      FTickets.push_back(
          n->Subscribe("TenancyDetailsFrame", nullptr, [this](TORUNotify*) { RefreshCharts(); }));
    // Once the frame is inactive, TenancyControlChange, UpdateObject and RefreshCharts no longer
    // write to or draw from the tenancy held here. SetDisplayObject makes it active again when it
    // is given a tenancy.
    FTickets.push_back(dm->NotifyNewFileLoaded.Subscribe(
        "TenancyDetailsFrame", [this](TORUNotify*) { SetFrameActive(false); }, nullptr));
  }
  UpdateFrame();
}

TTenancyDetailsFrame::~TTenancyDetailsFrame() = default;

// Lays out the page on a grid, with row moved on as lines are filled, then connects the signals.
// The commit signals are chosen to fire on user action: clicked, activated and textEdited are not
// sent when UpdateFrame sets a value in code.
void TTenancyDetailsFrame::BuildSimplePage() {
  tsTenancySimple = new QWidget;
  pcTenancy->addTab(tsTenancySimple, "Tenancy Details");
  auto* grid = new QGridLayout(tsTenancySimple);
  int row = 0;
  auto label = [&](const QString& ACaption, QWidget* ABuddy) {
    auto* l = new QLabel(ACaption, tsTenancySimple);
    l->setBuddy(ABuddy);
    return l;
  };

  eUnitName = new QLineEdit(tsTenancySimple);
  grid->addWidget(label("&Unit Name", eUnitName), row, 0);
  grid->addWidget(eUnitName, row, 1, 1, 3);
  lbPropertyName = new QLabel(tsTenancySimple);
  grid->addWidget(lbPropertyName, row, 4, 2, 2, Qt::AlignTop);
  ++row;
  eTenant = new QLineEdit(tsTenancySimple);
  lblTenantName = label("&Tenant", eTenant);
  grid->addWidget(lblTenantName, row, 0);
  grid->addWidget(eTenant, row, 1, 1, 3);
  ++row;
  cbVacant = new QCheckBox("This unit is currently vacant", tsTenancySimple);
  grid->addWidget(cbVacant, row++, 1, 1, 3);

  eLeaseStart = MakeEdit(tsTenancySimple, dtDateFull);
  eLeaseStart->setMinimumWidth(110);
  eLeaseStart->SetBlankIfZero(true);
  lblLeaseStart = label("&Lease Start", eLeaseStart);
  grid->addWidget(lblLeaseStart, row, 0);
  grid->addWidget(eLeaseStart, row, 1);
  lbRemaining = new QLabel(tsTenancySimple);
  grid->addWidget(lbRemaining, row, 2, 1, 3);
  ++row;
  eLeaseEnd = MakeEdit(tsTenancySimple, dtDateFull);
  // Formatting on exit is off because the field also takes a lease length. The typed length has to
  // survive until LeaseEndExit has turned it into a date and calls FormatData itself.
  eLeaseEnd->SetFormatOnExit(false);
  eLeaseEnd->SetAlsoAccepts(IsLeaseLengthText);
  // An empty answer accepts the text. A missing, unreadable or zero date on either side passes, so
  // a length or a blank is not refused here, and an end on the same day as the start passes too.
  eLeaseEnd->SetCheck([this](const QString& AText) {
    const auto end = ReadTypedDate(ToStd(AText), dtDateFull);
    const auto start = ReadTypedDate(ToStd(eLeaseStart->text()), dtDateFull);
    if (!end || !start || *end == 0 || *start == 0 || *end >= *start) return QString();
    return QStringLiteral("The lease would end before it starts: type an end after the lease start.");
  });
  eLeaseEnd->setMinimumWidth(110);
  grid->addWidget(label("Lease End", eLeaseEnd), row, 0);
  grid->addWidget(eLeaseEnd, row, 1);
  auto* lengths = new QHBoxLayout;
  // The ampersand marks the shortcut letter and is not shown: "1&5" appears as 15 and answers to
  // Alt+5, which keeps it apart from the button for 5.
  const char* lengthCaptions[] = {"3", "5", "10", "1&5", "2&0", "&25"};
  for (size_t i = 0; i < sbInc.size(); ++i) {
    sbInc[i] = new QPushButton(lengthCaptions[i], tsTenancySimple);
    sbInc[i]->setObjectName(QString("sbInc%1").arg(kLeaseYears[i]));
    sbInc[i]->setFixedWidth(34);
    lengths->addWidget(sbInc[i]);
    const int years = kLeaseYears[i];
    connect(sbInc[i], &QPushButton::clicked, this, [this, years] { LeaseLengthClicked(years); });
  }
  lengths->addStretch(1);
  grid->addLayout(lengths, row++, 2, 1, 4);

  eRRFreq = MakeEdit(tsTenancySimple, dtNumberSuffix);
  eRRFreq->SetAllowNegative(false);
  eRRFreq->SetSuffix(" yrly");
  eRRFreq->setMinimumWidth(110);
  grid->addWidget(label("Review Pattern", eRRFreq), row, 0);
  grid->addWidget(eRRFreq, row, 1);
  btnResetRR = new QPushButton("Next Review", tsTenancySimple);
  grid->addWidget(btnResetRR, row, 2);
  eNextReview = MakePopUpEdit(tsTenancySimple, dtDateFull);
  eNextReview->SetBlankIfZero(true);
  eNextReview->setMinimumWidth(130);
  grid->addWidget(eNextReview, row, 3);
  chkOutstandingReview = new QCheckBox("OS", tsTenancySimple);
  grid->addWidget(chkOutstandingReview, row++, 4);

  cbRentImmediate = new QCheckBox("None", tsTenancySimple);
  grid->addWidget(label("Rent Free", cbRentImmediate), row, 0);
  auto* rentFree = new QHBoxLayout;
  rentFree->addWidget(cbRentImmediate);
  for (size_t i = 0; i < btnRentFree.size(); ++i) {
    btnRentFree[i] = new QPushButton(QString::number(kRentFreeMonths[i]), tsTenancySimple);
    btnRentFree[i]->setObjectName(QString("btnRentFree%1").arg(kRentFreeMonths[i]));
    btnRentFree[i]->setFixedWidth(34);
    rentFree->addWidget(btnRentFree[i]);
    const int months = kRentFreeMonths[i];
    connect(btnRentFree[i], &QPushButton::clicked, this, [this, months] { RentFreeClicked(months); });
  }
  rentFree->addStretch(1);
  grid->addLayout(rentFree, row, 1, 1, 2);
  eRentFrom = new QLineEdit(tsTenancySimple);
  lblRentFrom = label("Rent starts", eRentFrom);
  grid->addWidget(lblRentFrom, row, 3);
  grid->addWidget(eRentFrom, row++, 4);

  eRent = MakeEdit(tsTenancySimple, dtCurrency);
  eRent->SetAllowNegative(false);
  eRent->setMinimumWidth(110);
  lblRent = label("&Rent is", eRent);
  grid->addWidget(lblRent, row, 0);
  grid->addWidget(eRent, row, 1);
  lbOverrented = new QLabel("Over rented!", tsTenancySimple);
  lblOverrentedUpwardOnly = new QLabel("Over rented; Upward only reviews", tsTenancySimple);
  // The two labels share the same grid cells. RefreshOverrented shows one of them at most, so they
  // do not draw over each other.
  for (QLabel* l : {lbOverrented, lblOverrentedUpwardOnly}) {
    l->setToolTip(
        "You may wish to apply a different rate when valuing this unit - use a new valuation group to do "
        "this.");
    l->setStyleSheet("color: red");
    l->hide();
  }
  btnSwitchToAdvanced = new QPushButton("Advanced View", tsTenancySimple);
  // The row counter has already moved on to the rent line, so row - 1 puts the button at the end
  // of the rent free line above.
  grid->addWidget(btnSwitchToAdvanced, row - 1, 5, Qt::AlignRight);
  connect(btnSwitchToAdvanced, &QPushButton::clicked, this, [this] {
    ShowAdvancedView(true);
    // SetDisplayObject reads this flag, so the tenancy opens in the advanced view the next time it
    // is shown.
    if (FTenancy) FTenancy->UserDefinedEvents = true;
  });
  grid->addWidget(lbOverrented, row, 2, 1, 2);
  grid->addWidget(lblOverrentedUpwardOnly, row++, 2, 1, 3);
  eERV = MakePopUpEdit(tsTenancySimple, dtCurrency);
  eERV->SetAllowNegative(false);
  // Lets the field accept text such as "1,200 x 15" or "1200*15", with an optional run of other
  // characters, such as a currency sign, directly before the rate. ERVExit does the
  // multiplication; this pattern merely stops the edit from rejecting the text.
  eERV->SetAlsoAccepts([](const QString& AText) {  // an area times a rate
    static const QRegularExpression areaTimesRate(
        QStringLiteral("^\\s*[\\d,.]+\\s*[xX*]\\s*\\S*\\d[\\d,.]*\\s*$"));
    return areaTimesRate.match(AText).hasMatch();
  });
  eERV->setMinimumWidth(130);
  lblERV = label("&ERV is", eERV);
  grid->addWidget(lblERV, row, 0);
  grid->addWidget(eERV, row++, 1);

  edCovenant = new QComboBox(tsTenancySimple);
  edCovenant->addItems(CovenantList());
  edCovenant->setMinimumWidth(110);
  grid->addWidget(label("Covenant", edCovenant), row, 0);
  grid->addWidget(edCovenant, row, 1);
  edValuationGroup = new QComboBox(tsTenancySimple);
  grid->addWidget(label("&Valuation Group", edValuationGroup), row, 2);
  grid->addWidget(edValuationGroup, row++, 3, 1, 2);

  // The notes and under them the charts; a panel too low for the charts
  // gives its height to the notes.
  pnNotes = new QWidget(tsTenancySimple);
  pnNotes->setObjectName("pnNotes");
  auto* notes = new QGridLayout(pnNotes);
  notes->setContentsMargins(0, 0, 0, 0);
  eNotes = new QPlainTextEdit(pnNotes);
  eNotes->setFixedHeight(kNotesHeight);
  auto* notesLabel = new QLabel("Notes", pnNotes);
  notesLabel->setBuddy(eNotes);
  // Given the width of the tenant label so that the notes, which sit in a grid of their own, line
  // up with the fields above.
  notesLabel->setMinimumWidth(lblTenantName->sizeHint().width());
  notes->addWidget(notesLabel, 0, 0, Qt::AlignTop);
  notes->addWidget(eNotes, 0, 1);
  edFutureUnits = new QLineEdit(pnNotes);
  auto* units = new QVBoxLayout;
  units->addWidget(label("No. of Units", edFutureUnits));
  units->addWidget(edFutureUnits);
  units->addStretch(1);
  notes->addLayout(units, 0, 2);
  notes->setColumnStretch(3, 1);

  pnAnalysis = new QFrame(pnNotes);
  pnAnalysis->setObjectName("pnAnalysis");
  static_cast<QFrame*>(pnAnalysis)->setFrameShape(QFrame::StyledPanel);
  auto* analysis = new QVBoxLayout(pnAnalysis);
  analysis->setContentsMargins(0, 0, 0, 0);
  // Its charts' own minimum does not hold the panel up: it shrinks, then goes.
  pnAnalysis->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  notes->addWidget(pnAnalysis, 1, 0, 1, 4);
  notes->setRowStretch(1, 1);
  // Resizes of this panel reach NotesPanelResized through eventFilter, which decides whether the
  // charts fit.
  pnNotes->installEventFilter(this);
  grid->addWidget(pnNotes, row, 0, 1, 6);
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(5, 1);

  // Commits.
  connect(eUnitName, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::TenancyControlChange);
  // Commits on each keystroke, unlike the other text fields, which wait until editing is finished.
  connect(eTenant, &QLineEdit::textEdited, this, &TTenancyDetailsFrame::TenancyControlChange);
  connect(cbVacant, &QCheckBox::clicked, this, &TTenancyDetailsFrame::VacantClicked);
  connect(eLeaseStart, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::LeaseStartExit);
  connect(eLeaseEnd, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::LeaseEndExit);
  connect(btnResetRR, &QPushButton::clicked, this, &TTenancyDetailsFrame::ResetReviews);
  connect(eNextReview, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::NextReviewExit);
  connect(eNextReview, &QLineEdit::returnPressed, eNextReview, &TORUcxPopUpEdit::DroppedDown);
  // The pending edits are written to the tenancy before the event list is filled, so the popup
  // shows the events as they follow from what is on screen.
  eNextReview->OnInitPopup = [this] {
    UpdateObject();
    FEventListFramePopUp->ShowListOfEvents();
  };
  // Closing the popup commits and then reloads the whole page, since a change to the events can
  // alter more than the review date.
  eNextReview->OnCloseUp = [this] {
    TenancyControlChange();
    UpdateFrame();
  };
  connect(FEventListFramePopUp, &TEventListFrame::OkClicked, eNextReview, &TORUcxPopUpEdit::ClosePopup);
  connect(chkOutstandingReview, &QCheckBox::clicked, this, &TTenancyDetailsFrame::TenancyControlChange);
  eRRFreq->installEventFilter(this);
  connect(cbRentImmediate, &QCheckBox::clicked, this, &TTenancyDetailsFrame::RentImmediateClicked);
  connect(eRentFrom, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::TenancyControlChange);
  connect(eRent, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::RentExit);
  connect(eERV, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::ERVExit);
  connect(eERV, &QLineEdit::returnPressed, eERV, &TORUcxPopUpEdit::DroppedDown);
  eERV->OnInitPopup = [this] { FAccZonedFrame->SetTenancy(FTenancy); };
  // The order matters. SaveChanges updates the tenancy, then the new ERV is put into the field,
  // and then TenancyControlChange commits. WriteSimpleView takes the ERV from the field's text, so
  // committing before the text is refreshed would put the old figure back over the one just saved.
  eERV->OnCloseUp = [this] {
    if (!FTenancy) return;
    FAccZonedFrame->SaveChanges();
    eERV->setText(MoneyText(FTenancy->ERV()->AmountUnweighted().ToDouble()));
    RefreshERVBold();
    TenancyControlChange();
  };
  connect(FAccZonedFrame, &TAccZonedFrame::OkClicked, eERV, &TORUcxPopUpEdit::ClosePopup);
  connect(edCovenant, &QComboBox::activated, this, [this] { UpdateObject(); });
  connect(edValuationGroup, &QComboBox::activated, this, &TTenancyDetailsFrame::ValuationGroupChosen);
  connect(edFutureUnits, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::TenancyControlChange);
  // A plain text edit has no editingFinished signal, so the notes are committed from eventFilter
  // when they lose the focus.
  eNotes->installEventFilter(this);
}

void TTenancyDetailsFrame::BuildOtherPage() {
  tsOtherSimple = new QWidget;
  // The doubled ampersand shows as a single one; one alone would be read as a shortcut mark.
  pcTenancy->addTab(tsOtherSimple, "Breaks, Uplifts && Payments");
  // The tallest page scrolls, so a short frame still gives the notes page its charts.
  auto* scroller = new QScrollArea(tsOtherSimple);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroller);
  scroller->setWidget(content);
  auto* outer = new QVBoxLayout(tsOtherSimple);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroller);
  auto* layout = new QVBoxLayout(content);
  OtherTenancyEventsFrame = new TOtherTenancyEventsFrame(content);
  UnitSaleDetailsFrameSimple = new TUnitSaleDetailsFrame(content);
  layout->addWidget(OtherTenancyEventsFrame);
  layout->addWidget(UnitSaleDetailsFrameSimple);
  layout->addStretch(1);
}

void TTenancyDetailsFrame::BuildAnalysisPage() {
  tsValAnalysis = new QWidget;
  pcTenancy->addTab(tsValAnalysis, "Valuation Analysis");
  auto* layout = new QVBoxLayout(tsValAnalysis);
  layout->addWidget(new QLabel("Unit summary for most recent valuation:", tsValAnalysis));
  lbValuationSummary = new QLabel(tsValAnalysis);
  lbValuationSummary->setTextFormat(Qt::RichText);
  layout->addWidget(lbValuationSummary);
  lbDetailedReport = new QLabel("<a href=\"report\">More Detailed Analysis...</a>", tsValAnalysis);
  lbDetailedReport->setObjectName("lbDetailedReport");
  // Exceptions are caught here and shown to the user, because one must not escape from a slot into
  // Qt's event loop.
  connect(lbDetailedReport, &QLabel::linkActivated, this, [this] {
    try {
      DisplaySummaryReport();
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  });
  layout->addWidget(lbDetailedReport);
  pnValAnalysisCharts = new QWidget(tsValAnalysis);
  pnValAnalysisCharts->setObjectName("pnValAnalysisCharts");
  layout->addWidget(pnValAnalysisCharts, 1);
}

// Creates the two alternative displays, the slice chart with its info line in pnTradChart and the
// cashflow analysis frame, and puts them in pnAnalysis to start with. The cashflow frame is the
// one shown until RefreshCharts chooses otherwise.
void TTenancyDetailsFrame::BuildChartPanel() {
  // pnAnalysis already got its layout in BuildSimplePage. A widget can hold one layout, so a new
  // one is made only where there is none.
  for (QWidget* panel : {pnAnalysis, pnValAnalysisCharts, pnAdvancedAnalysis})
    if (!panel->layout()) new QVBoxLayout(panel);
  pnValAnalysisCharts->layout()->setContentsMargins(0, 0, 0, 0);
  pnAdvancedAnalysis->setMinimumHeight(126);
  pnTradChart = new QWidget(pnAnalysis);
  pnTradChart->setObjectName("pnTradChart");
  auto* trad = new QVBoxLayout(pnTradChart);
  trad->setContentsMargins(0, 0, 0, 0);
  lbTradChartInfo = new QLabel("Income Chart will appear below.", pnTradChart);
  trad->addWidget(lbTradChartInfo);
  ValSliceChart = new TTenancyRentChartFrame(pnTradChart);
  trad->addWidget(ValSliceChart, 1);
  // An action group is exclusive by default, so ticking one method unticks the other. The
  // triggered signal comes from the user's choice and not from setChecked, which lets
  // RefreshCharts set the ticks without changing the method again.
  auto* methods = new QActionGroup(ValSliceChart);
  miLayerMethod = methods->addAction("Layer Method Display");
  miTermAndReversion = methods->addAction("Term and Reversion Display");
  for (QAction* a : {miLayerMethod, miTermAndReversion}) {
    a->setCheckable(true);
    ValSliceChart->addAction(a);
    connect(a, &QAction::triggered, this, [this] {
      ValSliceChart->Visual().SetValuationMethod(miTermAndReversion->isChecked() ? tvmTermAndReversion
                                                                                 : tvmLayer);
      HookSliceSeries();
    });
  }
  miLayerMethod->setChecked(true);
  ValSliceChart->setContextMenuPolicy(Qt::ActionsContextMenu);
  FTenancyAnalysisFrame = new TTenancyAnalysisFrame(pnAnalysis);
  FTenancyAnalysisFrame->setObjectName("TenancyAnalysisFrame");
  pnAnalysis->layout()->addWidget(pnTradChart);
  pnAnalysis->layout()->addWidget(FTenancyAnalysisFrame);
  pnTradChart->hide();
  // The charts are placed first and redrawn afterwards, on the simple and advanced pages. On the
  // analysis page they move across with the contents they already have.
  connect(pcTenancy, &QTabWidget::currentChanged, this, [this] {
    PlaceCharts();
    if (pcTenancy->currentWidget() == tsTenancySimple || pcTenancy->currentWidget() == tsAdvanced)
      RefreshCharts();
  });
  PlaceCharts();
}

// The charts follow the page shown.
void TTenancyDetailsFrame::PlaceCharts() {
  QWidget* page = pcTenancy->currentWidget();
  QWidget* panel = page == tsValAnalysis ? pnValAnalysisCharts
                   : page == tsAdvanced  ? pnAdvancedAnalysis
                                         : pnAnalysis;
  if (pnTradChart->parentWidget() == panel) return;
  // Read before the move, because setParent hides a widget. isHidden is asked rather than
  // isVisible, since a chart on a page that is not in front is not visible even though it is the
  // chosen one.
  const bool tradShown = !pnTradChart->isHidden();
  for (QWidget* chart : {pnTradChart, static_cast<QWidget*>(FTenancyAnalysisFrame)}) {
    const bool hidden = chart == pnTradChart ? !tradShown : tradShown;
    chart->setParent(panel);
    panel->layout()->addWidget(chart);
    // Shows again the chart that was chosen before the move and keeps its partner hidden, so one
    // of the two is on display.
    chart->setVisible(!hidden);
  }
}

// Hovering over a slice names it; clicking it shows its name.
void TTenancyDetailsFrame::HookSliceSeries() {
  QChart* chart = ValSliceChart->ValSliceChart()->chart();
  if (!chart) return;
  for (QAbstractSeries* series : chart->series()) {
    auto* area = qobject_cast<QAreaSeries*>(series);
    if (!area) continue;
    const QString title = area->name();
    area->disconnect(this);  // a chart kept from the last refresh is hooked once
    // The hover connection has the label as its receiver and the click connection has the frame,
    // so both have to be disconnected. Leaving one out would add a further connection at each
    // refresh, and a click could then show its message several times.
    area->disconnect(lbTradChartInfo);
    connect(area, &QAreaSeries::hovered, lbTradChartInfo,
            [this, title](const QPointF&, bool AOn) { lbTradChartInfo->setText(AOn ? title : QString()); });
    connect(area, &QAreaSeries::clicked, this, [title] { UserInteraction().ShowMessage(ToStd(title)); });
  }
}

void TTenancyDetailsFrame::DisplaySummaryReport() {
  if (!FTenancy) return;
  THTMLReportManagerDM reports;
  TStringList page;
  page.SetText(reports.GetHTMLReport(FTenancy, ReportCode::UnitSummary, true));
  TSimpleHTMLViewer::ShowHTML(page, this);
}

// Charts and notes compete for the panel's height. With a spacing of 6 the charts need 65 + 6 +
// 126 = 197 pixels: at 197 or more the notes keep their 65 and the charts take the rest. At 150
// the charts are hidden and the notes may grow to 130.
void TTenancyDetailsFrame::NotesPanelResized() {
  auto& notes = *static_cast<QGridLayout*>(pnNotes->layout());
  const bool room = pnNotes->height() - kNotesHeight - notes.verticalSpacing() >= kAnalysisMinHeight;
  // A maximum, not a fixed height, so the panel can still shrink.
  if (room) {
    eNotes->setFixedHeight(kNotesHeight);
  } else {
    // Undoes the minimum that setFixedHeight left behind; with it in place the notes would hold
    // the panel at 65 pixels or more.
    eNotes->setMinimumHeight(0);
    eNotes->setMaximumHeight(std::max(pnNotes->height() - 20, 0));
  }
  // The stretch goes to the row that is in use, so the spare height does not end up in the row of
  // the hidden panel.
  notes.setRowStretch(0, room ? 0 : 1);
  notes.setRowStretch(1, room ? 1 : 0);
  pnAnalysis->setVisible(room);
}

// Catches what the controls have no suitable signal for: the resizing of the notes panel, a mouse
// release in the review pattern and the notes losing focus. The events are passed on to the base
// class, so the controls still handle them as usual.
bool TTenancyDetailsFrame::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == pnNotes && AEvent->type() == QEvent::Resize) NotesPanelResized();
  if (AWatched == eRRFreq && AEvent->type() == QEvent::MouseButtonRelease && !FUpdatingFrame) {
    // A review pattern below zero is put back to 0 before it is committed.
    if (eRRFreq->Value() < 0) eRRFreq->SetValue(0);
    TenancyControlChange();
  }
  if ((AWatched == eNotes || AWatched == eNotesAdv) && AEvent->type() == QEvent::FocusOut)
    TenancyControlChange();
  return TBaseFrame::eventFilter(AWatched, AEvent);
}

TORUSaveableObject* TTenancyDetailsFrame::GetDisplayObject() const { return FTenancy; }

void TTenancyDetailsFrame::HandTenancyToParts() {
  // The analysis frame is only cleared here. A tenancy reaches it through RefreshCharts, which
  // sets it at each redraw.
  if (FTenancyAnalysisFrame && !FTenancy) FTenancyAnalysisFrame->SetCashflowObject(nullptr);
  FAccZonedFrame->SetTenancy(FTenancy);
  OtherTenancyEventsFrame->SetTenancy(FTenancy);
  FEventListFramePopUp->SetTenancy(FTenancy);
  UnitSaleDetailsFrameSimple->SetTenancy(FTenancy);
}

// Switches the frame to another tenancy and picks the view. A null Value is allowed and leaves the
// frame inactive; an object that is not a tenancy raises bad_cast.
void TTenancyDetailsFrame::SetDisplayObject(TORUSaveableObject* Value) {
  FUpdatingFrame = true;
  FTenancy = dynamic_cast<TORUTenancy*>(Value);
  if (Value && !FTenancy) throw std::bad_cast();
  // The active state is set before the charts are refreshed, because RefreshCharts does nothing on
  // an inactive frame.
  SetFrameActive(FTenancy != nullptr);
  TBaseFrame::SetDisplayObject(Value);
  HandTenancyToParts();
  if (pnAnalysis->isVisible()) RefreshCharts();
  FUpdatingFrame = false;
  UpdateFrame();
  if (FTenancy && FTenancy->UserDefinedEvents) {
    ShowAdvancedView(false);
  } else {
    ShowSimpleView();
    // With PinAccWindowOpen set, the accommodation popup opens by itself as the user moves from
    // one tenancy to the next, provided the simple page is in front.
    if (FTenancy && pcTenancy->currentWidget() == tsTenancySimple && KestroDM() &&
        KestroDM()->PinAccWindowOpen)
      eERV->DroppedDown();
  }
}

// Swaps the tenancy without touching the active state or the choice of view, unlike
// SetDisplayObject.
void TTenancyDetailsFrame::SetTenancyObject(TORUTenancy* ATenancy) {
  FTenancy = ATenancy;
  HandTenancyToParts();
  if (pnAnalysis->isVisible()) RefreshCharts();
  UpdateFrame();
}

// Loads the tenancy into the controls. The notes width is set first and applies without a tenancy
// as well. PrepareForValuation runs before anything is read, so that derived values such as the
// next review and the validation result are up to date.
void TTenancyDetailsFrame::UpdateFrame() {
  eNotes->setFixedWidth(KestroDM() && KestroDM()->IsVantelUser() ? 214 : 324);
  if (!FTenancy) return;
  // Keeps callbacks set off by the loading, such as RefreshOtherCaption, from writing back
  // half-filled controls. The flag is off when this method has loaded a tenancy, whatever it was
  // before, so a caller that needs it on must set it again.
  FUpdatingFrame = true;
  try {
    FTenancy->PrepareForValuation();
    if (FrameActive()) {
      RefreshERVLabel();
      FillValuationGroups();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{eUnitName, eTenant, lblTenantName}) w->setEnabled(true);
    eUnitName->setText(ToQ(FTenancy->UnitAddressName));
    cbVacant->setChecked(FTenancy->CurrentlyVacant());
    eTenant->setText(ToQ(FTenancy->TenantName));
    eLeaseStart->setText(DateText(FTenancy->LeaseStart()));
    const TObjectDataErrorSet& errors = FTenancy->ValidateSelfResult();
    SetFontColour(eLeaseStart, errors.Contains(odeLeaseStart) || errors.Contains(odeLeaseEndStart)
                                   ? QColor(Qt::red)
                                   : QColor(Qt::black));
    eLeaseEnd->setText(DateText(FTenancy->LeaseEnd()));
    RefreshRemaining();
    eRRFreq->SetValue(FTenancy->ReviewPatternInYears());
    eRent->SetValue(FTenancy->CurrentRentPA().ToDouble());
    SetMemoCommaText(*eNotes, FTenancy->Notes());
    eERV->setText(MoneyText(FTenancy->ERV()->AmountUnweighted().ToDouble()));
    RefreshERVBold();
    cbRentImmediate->setChecked(FTenancy->ImmediateRentStart);
    lblRentFrom->setEnabled(!FTenancy->ImmediateRentStart);
    eRentFrom->setEnabled(!FTenancy->ImmediateRentStart);
    eRentFrom->setText(FTenancy->ImmediateRentStart ? QString() : DateText(FTenancy->RentStart()));
    // With FUpdatingFrame on, this changes just the enabled states and the start caption. The
    // tenant and rent loaded above stay as they are.
    ApplyVacancyLook();
    lbPropertyName->setText("Part of: \n" +
                            (FTenancy->Parent() ? ToQ(FTenancy->Parent()->ShortName()) : QString()));
    rbInAdvance->setChecked(FTenancy->RentInAdvanceOrArrears == pdInAdvance);
    rbInArrears->setChecked(FTenancy->RentInAdvanceOrArrears == pdInArrears);
    cmbPayType->setCurrentIndex(FTenancy->PaymentsMade);
    cmbActivityCode->setCurrentText(ToQ(FTenancy->PiscesActivityCode));
    if (!FTenancy->CovenantStrengthDescription.empty()) {
      edCovenant->setCurrentIndex(edCovenant->findText(ToQ(FTenancy->CovenantStrengthDescription)));
      edCovenant->setCurrentText(ToQ(FTenancy->CovenantStrengthDescription));
    } else {
      edCovenant->setCurrentIndex(-1);
    }
    RefreshOverrented();
    chkOutstandingReview->setChecked(FTenancy->RentReviewOutstanding());
    ShowNextReview(true);
    RefreshHighlights();
    // Red marks a lease that ended before the valuation date. An end on the valuation date itself
    // stays black.
    SetFontColour(eLeaseEnd,
                  FTenancy->LeaseEnd() >= ValuationDateOf(*FTenancy) ? QColor(Qt::black) : QColor(Qt::red));
    if (InAdvancedMode()) UpdateAdvancedDisplay(false);
    OtherTenancyEventsFrame->SetTenancy(FTenancy);
    FEventListFramePopUp->SetTenancy(FTenancy);
    UnitSaleDetailsFrameSimple->SetTenancy(FTenancy);
    RefreshOtherCaption();
    edFutureUnits->setText(ToQ(FTenancy->NumberOfFutureUnits));
    const int analysis = pcTenancy->indexOf(tsValAnalysis);
    // Moves to the main page of the current mode before the analysis tab is hidden, rather than
    // leaving Qt to pick the page that comes to the front.
    if (FTenancy->ValuationIsZero() && pcTenancy->currentWidget() == tsValAnalysis)
      pcTenancy->setCurrentWidget(InAdvancedMode() ? tsAdvanced : tsTenancySimple);
    pcTenancy->setTabVisible(analysis, !FTenancy->ValuationIsZero());
  } catch (...) {
    // Without this reset an exception would leave the flag on, and later edits by the user would
    // be ignored without notice.
    FUpdatingFrame = false;
    throw;
  }
  FUpdatingFrame = false;
}

// Takes the date either from the event list or from the tenancy's own NextReview. Bold marks
// indexed reviews and red a review that is out of sequence. The tenancy must not be null.
void TTenancyDetailsFrame::ShowNextReview(bool AFromEvents) {
  TORUEvent* review = nullptr;
  TDateTime date = 0;
  if (AFromEvents) {
    TORUEventList* events = FTenancy->EventList();
    // An outstanding review may lie before the valuation date, so the first uncompleted one counts
    // whatever its date. Otherwise the search starts after the valuation date. With no such event
    // the date is 0.
    review = FTenancy->RentReviewOutstanding()
                 ? events->GetFirstUncompletedActualReview()
                 : events->GetFirstUncompletedActualReviewAfterDate(ValuationDateOf(*FTenancy));
    date = review ? review->EventDate() : 0;
  } else {
    date = FTenancy->NextReview();
  }
  eNextReview->setText(DateText(date));
  SetBold(eNextReview, FTenancy->IndexedReviews());
  SetFontColour(eNextReview, FTenancy->IsNextReviewOutOfSequence() ? QColor(Qt::red) : QColor(Qt::black));
}

// Writes from whichever view is in use, since the controls of the other one may hold older values.
// The base class is called in each case, also when the frame is inactive or has no tenancy.
void TTenancyDetailsFrame::UpdateObject() {
  if (FTenancy && FrameActive() && InAdvancedMode()) {
    if (!FUpdatingFrame) {
      AdvancedFieldWrite();
      WriteEventsFromGrid();
    }
  } else if (FTenancy && FrameActive()) {
    WriteSimpleView();
  }
  TBaseFrame::UpdateObject();
  if (FTenancy && FrameActive() && pnAnalysis->isVisible()) RefreshCharts();
}

// Copies the simple page into the tenancy, one field after another, and then has the two frames of
// the breaks page write theirs. While the frame is loading it refreshes just the over-rented
// labels, as the controls may be partly filled.
void TTenancyDetailsFrame::WriteSimpleView() {
  if (FUpdatingFrame) {
    RefreshOverrented();
    return;
  }
  TORUTenancy& t = *FTenancy;
  t.UnitAddressName = ToStd(eUnitName->text());
  t.SetCurrentlyVacant(cbVacant->isChecked());
  t.TenantName = ToStd(eTenant->text());
  eRent->FormatData();
  t.SetCurrentRentPA(Currency::FromDouble(eRent->Value()));
  t.SetLeaseStart(EditDate(*eLeaseStart, t.LeaseStart()));
  t.SetLeaseEnd(EditDate(*eLeaseEnd, t.LeaseEnd()));
  // Whole years are kept and a fraction is cut off, so 5.9 is stored as 5.
  t.SetReviewPatternInYears(static_cast<int>(std::trunc(eRRFreq->Value())));
  // Only a next review the user changed becomes the given one: the date the
  // events derived stays derived, as the file keeps it.
  if (const TDateTime review = EditDate(*eNextReview, t.NextReview()); review != t.NextReview())
    t.SetNextReview(review);
  t.SetRentReviewOutstanding(chkOutstandingReview->isChecked());
  SetFontColour(eNextReview, t.IsNextReviewOutOfSequence() ? QColor(Qt::red) : QColor(Qt::black));
  SetFontColour(eLeaseEnd, t.LeaseEnd() >= ValuationDateOf(t) ? QColor(Qt::black) : QColor(Qt::red));
  // The text in the field is what counts. Code that changes the ERV elsewhere has to update the
  // field as well, or the next write replaces the new amount with the old one.
  t.ERV()->SetAmountUnweighted(Currency::FromDouble(CleanStrToFloat(ToStd(eERV->text()))));
  t.ImmediateRentStart = cbRentImmediate->isChecked();
  t.CovenantStrengthDescription = ToStd(edCovenant->currentText());
  t.CovenantStrengthWeight = edCovenant->currentIndex();
  const QString rentFrom = eRentFrom->text().trimmed();
  // A rent start of 0 stands for none given, either because rent starts at once or because the
  // field is blank.
  t.SetRentStart(cbRentImmediate->isChecked() || rentFrom.isEmpty() ? 0 : CleanStrToDate(ToStd(rentFrom)));
  t.SetNotes(MemoCommaText(*eNotes));
  t.NumberOfFutureUnits = ToStd(edFutureUnits->text());
  RefreshRemaining();
  OtherTenancyEventsFrame->UpdateObject();
  UnitSaleDetailsFrameSimple->UpdateObject();
  RefreshOverrented();
}

// The common end of most edits. It does nothing while the frame is loading, inactive or without a
// tenancy. The next review is read again after PrepareForValuation, since a new lease date or
// review pattern can move it.
void TTenancyDetailsFrame::TenancyControlChange() {
  if (!FrameActive() || FUpdatingFrame || !FTenancy) return;
  UpdateObject();
  FTenancy->PrepareForValuation();
  const TDateTime next = FTenancy->NextReview();
  eNextReview->setText(DateText(next));
  SetFontColour(eNextReview, FTenancy->IsNextReviewOutOfSequence() ? QColor(Qt::red) : QColor(Qt::black));
  // UpdateObject may already have drawn the charts, but that was before PrepareForValuation, so
  // they are drawn again from the prepared tenancy.
  RefreshCharts();
}

void TTenancyDetailsFrame::LeaseEndExit() {
  if (!FTenancy || FUpdatingFrame) return;
  // A length is counted from the start date in the edit. When the text is not a length there is no
  // result and the text is left as typed. The conversion has to come before the commit, which
  // reads the field as a date.
  const std::optional<TDateTime> end =
      LeaseEndFromLength(eLeaseEnd->text(), EditDate(*eLeaseStart, FTenancy->LeaseStart()));
  if (end) eLeaseEnd->setText(DateText(*end));
  eLeaseEnd->FormatData();
  TenancyControlChange();
}

void TTenancyDetailsFrame::LeaseStartExit() {
  if (!FTenancy || FUpdatingFrame) return;
  // Committed first, because ResetReviews works from the lease start stored in the tenancy. The
  // comparison below drops the time of day, so two moments on the same day count as equal.
  TenancyControlChange();
  if (std::trunc(AddPeriodsToDate(5, 0, Date())) == std::trunc(FTenancy->NextReview())) ResetReviews();
}

// The new length goes straight to the tenancy and the resulting end date is shown and selected, so
// the user can type over it. The charts are not redrawn here.
void TTenancyDetailsFrame::LeaseLengthClicked(int AYears) {
  if (!FTenancy) return;
  eLeaseEnd->setFocus();
  FTenancy->SetLeaseLengthInYears(AYears);
  eLeaseEnd->setText(DateText(FTenancy->LeaseEnd()));
  RefreshHighlights();
  eLeaseEnd->selectAll();
}

void TTenancyDetailsFrame::ResetReviews() {
  if (!FTenancy) return;
  FTenancy->ResetRentReviewsFromLeaseStart();
  // The field must show the new date before the commit. WriteSimpleView compares it with the
  // tenancy's next review and would otherwise store the old date as one given by the user.
  eNextReview->setText(DateText(FTenancy->NextReview()));
  TenancyControlChange();
}

// Adjusts the related controls first and then commits, so they are written together with the date.
// A review typed as 1 January against a valuation date of 1 March ticks the outstanding box; a
// blank field unticks it and sets the review pattern to 0.
void TTenancyDetailsFrame::NextReviewExit() {
  if (!FTenancy || FUpdatingFrame) return;
  const QString text = eNextReview->text().trimmed();
  const TDateTime date = EditDate(*eNextReview, FTenancy->NextReview());
  if (date != FTenancy->NextReview()) {
    if (!text.isEmpty() && date < ValuationDateOf(*FTenancy)) chkOutstandingReview->setChecked(true);
    if (text.isEmpty()) {
      chkOutstandingReview->setChecked(false);
      eRRFreq->SetValue(0);
    }
  }
  TenancyControlChange();
}

// Changes the tenancy directly instead of going through UpdateObject. Choosing an immediate start
// also removes the rent start event; unticking it brings the tenancy's rent start back into the
// field.
void TTenancyDetailsFrame::RentImmediateClicked() {
  const bool immediate = cbRentImmediate->isChecked();
  lblRentFrom->setEnabled(!immediate);
  eRentFrom->setEnabled(!immediate);
  if (FUpdatingFrame || !FTenancy) return;
  FTenancy->ImmediateRentStart = immediate;
  if (immediate) {
    eRentFrom->clear();
    FTenancy->EventList()->RemoveActualRentStartEvent();
  } else {
    eRentFrom->setText(DateText(FTenancy->RentStart()));
  }
}

void TTenancyDetailsFrame::RentFreeClicked(int AMonths) {
  if (!FTenancy) return;
  FTenancy->SetRentFreeInMonths(AMonths);
  // Reloads the page before the commit below. The rent start field still holds the previous date,
  // and RentExit or ERVExit would write that over the new rent free period.
  UpdateFrame();
  // The rent field is disabled for a vacant unit, so the ERV field is then committed and given the
  // focus instead.
  if (eRent->isEnabled()) {
    RentExit();
    eRent->setFocus();
    eRent->selectAll();
  } else {
    ERVExit();
    eERV->setFocus();
    eERV->selectAll();
  }
}

void TTenancyDetailsFrame::RentExit() {
  if (FUpdatingFrame) return;
  eRent->FormatData();
  // A rent entered while the ERV is 0 becomes the ERV too: a rent of 10,000 gives an ERV of
  // 10,000. An ERV other than 0 is left alone.
  if (eERV->Value() == 0) eERV->setText(MoneyText(eRent->Value()));
  TenancyControlChange();
}

// Works out an area times a rate before committing: "1,200 x 15" becomes 18,000 in the field and
// in the tenancy. The field must hold the product by the time of the commit, as WriteSimpleView
// reads it as a single number.
void TTenancyDetailsFrame::ERVExit() {
  if (!FTenancy || FUpdatingFrame) return;
  const QString text = eERV->text().toUpper().replace('*', 'X');
  const int x = text.indexOf('X');
  if (x >= 0) {
    const double area = CleanStrToFloat(ToStd(text.left(x + 1)));
    const double rate = CleanStrToFloat(ToStd(text.mid(x + 1, 20)));
    const double erv = area * rate;
    eERV->setText(MoneyText(erv));
    FTenancy->ERV()->SetAmountUnweighted(Currency::FromDouble(erv));
    // The area and rate are also recorded as accommodation, but only while there are fewer than
    // two entries; with two or more the typed product changes the ERV alone. The popup frame is
    // then given the tenancy again so that it shows the entry.
    if (FTenancy->AccomList()->NumberOfGFAccommodations() < 2) {
      FTenancy->AccomList()->AddGFAccommodation(area, rate);
      FAccZonedFrame->SetTenancy(FTenancy);
    }
  }
  eERV->FormatData();
  RefreshERVBold();
  TenancyControlChange();
}

void TTenancyDetailsFrame::VacantClicked() {
  // Changes the tenant and rent fields first, so that the UpdateObject below writes the new texts
  // together with the vacancy.
  ApplyVacancyLook();
  RefreshERVLabel();
  if (!FUpdatingFrame) UpdateObject();
}

// A vacant unit has its tenant and rent fields disabled, and its lease start is labelled as
// assumed. While loading, the texts are left alone; after a user's click they are changed to suit.
void TTenancyDetailsFrame::ApplyVacancyLook() {
  const bool let = !cbVacant->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblTenantName, eTenant, lblRent, eRent})
    w->setEnabled(let);
  if (FUpdatingFrame || !FTenancy) {
    lblLeaseStart->setText(let ? "&Lease Start" : "Assume Start");
    return;
  }
  if (let) {
    if (eTenant->text() == "VACANT") eTenant->clear();
    lblLeaseStart->setText("&Lease Start");
    if (eRent->text().isEmpty()) eRent->SetValue(0);
  } else {
    const QString ref = ToQ(FTenancy->TenantRef).trimmed();
    // Marks the name once: a reference of T12 gives "T12 (VACANT)", while one that already
    // contains the word, in upper or lower case, is used unchanged.
    if (ref.isEmpty())
      eTenant->setText("VACANT");
    else
      eTenant->setText(ref.toUpper().contains("VACANT") ? ref : ref + " (VACANT)");
    lblLeaseStart->setText("Assume Start");
    eRent->clear();
  }
}

// The combo entries carry plain pointers to settings, put there by FillValuationGroups, so the
// list has to be refilled when the settings change. The notice sent at the end reaches other
// listeners as well as this frame.
void TTenancyDetailsFrame::ValuationGroupChosen(int AIndex) {
  if (FUpdatingFrame || !FTenancy || AIndex < 0) return;
  auto* set = static_cast<TORUTenancyValuationSettings*>(edValuationGroup->itemData(AIndex).value<void*>());
  if (!set) return;
  FTenancy->SetTenancyValuationSettingsID(set->ORUID());
  FTenancy->SetUpTenancyValuationSettings();
  if (KestroDM()) KestroDM()->NotifyValSettingsChanged.SendAfterChangeMessage();
}

void TTenancyDetailsFrame::FillValuationGroups() {
  // The earlier value is restored at the end rather than the flag being cleared, because
  // UpdateFrame calls this in the middle of loading and still needs it on.
  const bool filling = FUpdatingFrame;
  FUpdatingFrame = true;
  TStringList sets;
  FTenancy->GetListOfTenValSets(sets);
  TORUTenancyValuationSettings* own = FTenancy->TenValSets();
  for (QComboBox* list : {edValuationGroup, edAdvancedValuationGroup}) {
    list->clear();
    for (int i = 0; i < sets.Count(); ++i) {
      list->addItem(ToQ(sets[i]), QVariant::fromValue<void*>(sets.Objects(i)));
      // The current group is found by comparing pointers, not names, so two groups with the same
      // name are told apart.
      if (sets.Objects(i) == own) list->setCurrentIndex(i);
    }
  }
  FUpdatingFrame = filling;
}

// Refreshes what depends on the valuation settings. In the advanced view the event grid is filled
// again before the charts are drawn.
void TTenancyDetailsFrame::ValSetsChanged() {
  if (!FTenancy) return;
  if (FrameActive()) {
    FillValuationGroups();
    RefreshERVLabel();
  }
  if (InAdvancedMode()) FillEventGrid();
  RefreshCharts();
}

// Changes just the field; the tenancy gets the figure at the next write from the simple page.
void TTenancyDetailsFrame::SetERVSay(double iERVSay) {
  eERV->setText(MoneyText(iERVSay));
  RefreshERVBold();
}

void TTenancyDetailsFrame::RefreshERVLabel() {
  if (!FTenancy) return;
  TORUTenancyValuationSettings* sets = FTenancy->TenValSets();
  const double percentage = sets ? sets->ERVPercentage() : 1;
  // The percentage is held as a fraction and compared after rounding to whole percent: 0.95 gives
  // "ERV: 95% of", while 1.004 rounds to 100 and keeps the plain label. Without settings it counts
  // as 1.
  if (std::nearbyint(percentage * 100) != 100) {
    lblERV->setText("&ERV: " + QString::number(std::nearbyint(percentage * 100)) + "% of ");
    lblERV->setToolTip("ERV for valuation is now " + ToQ(FloatToStrF(FTenancy->ERV()->Amount().ToDouble(),
                                                                     TFloatFormat::ffCurrency, 12, 2)));
  } else {
    lblERV->setText("&ERV is ");
    lblERV->setToolTip("");
  }
}

// Bold tells the user that at least one accommodation entry exists for this ERV.
void TTenancyDetailsFrame::RefreshERVBold() {
  SetBold(eERV, FTenancy && FTenancy->AccomList()->NumberOfGFAccommodations() >= 1);
}

void TTenancyDetailsFrame::RefreshRemaining() {
  lbRemaining->setText(ToQ(FTenancy->LeaseRemainingAsText()));
  // Blue warns of less than 36 months to the expiry or to the next break, whichever gives way
  // first; exactly 36 months keeps the normal colour.
  const bool soon = FTenancy->LeaseRemainingInMonthsUntilExpiry() < 36 ||
                    FTenancy->LeaseRemainingInMonthsUntilNextBreak() < 36;
  SetFontColour(lbRemaining, soon ? QColor(Qt::blue) : WindowText());
}

void TTenancyDetailsFrame::RefreshOverrented() {
  const bool over = FTenancy && FTenancy->IsOverrented();
  lblOverrentedUpwardOnly->setVisible(over && FTenancy->UpwardOnlyRentReviews);
  lbOverrented->setVisible(over && !FTenancy->UpwardOnlyRentReviews);
}

// Repaints both the matching and the other buttons, so an earlier highlight is removed. Only an
// exact match lights up: a rent free period of 4 months highlights none. The tenancy must not be
// null.
void TTenancyDetailsFrame::RefreshHighlights() {
  auto paint = [](QPushButton* AButton, bool AOn) {
    SetFontColour(AButton, AOn ? kMaroon : WindowText());
    SetBold(AButton, AOn);
  };
  for (size_t i = 0; i < sbInc.size(); ++i) paint(sbInc[i], FTenancy->LeaseLengthInYears() == kLeaseYears[i]);
  const int rentFree = FTenancy->RentFreeInMonths();
  for (size_t i = 0; i < btnRentFree.size(); ++i) paint(btnRentFree[i], rentFree == kRentFreeMonths[i]);
}

// Builds the tab caption from what the page contains: two breaks and one uplift give "Other -
// Break Clause x 2; Fixed Uplift x 1". It also serves as the change handler of both frames on that
// page, which is why it ends with a commit; during UpdateFrame the flag stops that commit.
void TTenancyDetailsFrame::RefreshOtherCaption() {
  QStringList parts;
  if (const int n = OtherTenancyEventsFrame->NumberOfBreakClauses(); n > 0)
    parts << "Break Clause x " + QString::number(n);
  if (const int n = OtherTenancyEventsFrame->NumberOfFixedUplifts(); n > 0)
    parts << "Fixed Uplift x " + QString::number(n);
  if (UnitSaleDetailsFrameSimple->SellUnitEarly()) parts << "Sell Unit Early";
  pcTenancy->setTabText(pcTenancy->indexOf(tsOtherSimple),
                        parts.isEmpty() ? "Breaks, Uplifts && Payments" : "Other - " + parts.join("; "));
  TenancyControlChange();
}

void TTenancyDetailsFrame::RefreshCharts() {
  if (!FrameActive() || !FTenancy) return;
  TKestroDM* dm = KestroDM();
  // The slice chart replaces the cashflow frame when the traditional valuation mode is on and the
  // option to show slices is set. Without a data module the cashflow frame is shown.
  const bool slices = dm && dm->CurrentValuationMode() == vtTrad && dm->ShowTradSlicesChart();
  pnTradChart->setVisible(slices);
  FTenancyAnalysisFrame->setVisible(!slices);
  FTenancyAnalysisFrame->SetCashflowObject(FTenancy);
  if (dm) dm->CheckCostFormulas();
  lbTradChartInfo->clear();
  ValSliceChart->SetTenancy(FTenancy);
  // The menu ticks follow the method the chart itself reports, so they stay right if it was
  // changed in another way than through the menu.
  miLayerMethod->setChecked(ValSliceChart->Visual().ValuationMethod() == tvmLayer);
  miTermAndReversion->setChecked(ValSliceChart->Visual().ValuationMethod() == tvmTermAndReversion);
  HookSliceSeries();
  lbValuationSummary->setText(dm ? HintToRichText(dm->CreateHTMLHintForTenancy(FTenancy)) : QString());
  // The link to the detailed report appears once the portfolio manager has a last valued object.
  lbDetailedReport->setVisible(dm && dm->PortfolioManager() && dm->PortfolioManager()->GetLastValuedObject());
}
