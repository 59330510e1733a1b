#include "app/ui/costs/frGroundRentDetails.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "app/dmKestro.h"
#include "app/ui/controls/FrameText.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/tenancy/frEventList.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORUGroundRent.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/Clock.h"
#include "platform/StringList.h"

namespace {

constexpr std::array<int, 5> kLeaseYears{25, 60, 99, 125, 999};
constexpr std::array<std::pair<const char*, const char*>, 5> kExamples{{
    {"10% of Rent", "0.1 * R"},
    {"10% of ERV", "0.1 * E"},
    {"5% of Rent + 5% of ERV", "(0.05 * R) + (0.05 * E)"},
    {"\xC2\xA3"
     "500 + 10% of Rent",
     "500 + (0.1 * R)"},
    {"10% of the higher of Rent or ERV", "Max(R, E) * 0.1"},
}};

void SetColour(TORUCustomEdit* AEdit, bool ARed) {
  AEdit->SetFontColor(ARed ? QColor(Qt::red) : QColor(Qt::black));
}

}  // namespace

// ---- TGRFixedUpliftsFrame

TGRFixedUpliftsFrame::TGRFixedUpliftsFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("GRFixedUpliftsFrame");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Uplifts for Ground Rent", this), 0, 0, 1, 3);
  grid->addWidget(new QLabel("Date", this), 1, 1);
  grid->addWidget(new QLabel("New Rent", this), 1, 2);
  for (int i = 0; i < kRows; ++i) {
    auto* upliftLabel = new QLabel(QString("Fixed Uplift &%1").arg(i + 1), this);
    grid->addWidget(upliftLabel, i + 2, 0);
    edDate[i] = MakeEdit(this, dtDateFull);
    upliftLabel->setBuddy(edDate[i]);
    edDate[i]->SetBlankIfZero(true);
    edFormula[i] = new QLineEdit(this);
    grid->addWidget(edDate[i], i + 2, 1);
    grid->addWidget(edFormula[i], i + 2, 2);
  }
  btnClearAll = new QPushButton("Clear All", this);
  btnClearAll->setToolTip("Clear all fixed uplifts");
  btnOK = new QPushButton("OK", this);
  grid->addWidget(btnClearAll, kRows + 2, 1);
  grid->addWidget(btnOK, kRows + 2, 2);
  connect(btnClearAll, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < kRows; ++i) {
      edDate[i]->clear();
      edFormula[i]->clear();
    }
  });
  connect(btnOK, &QPushButton::clicked, this, &TGRFixedUpliftsFrame::OkClicked);
}

void TGRFixedUpliftsFrame::SetGroundRent(TORUGroundRent* AGroundRent) {
  FGroundRent = AGroundRent;
  FFixedUplift.fill(nullptr);
  for (int i = 0; i < kRows; ++i) {
    edDate[i]->clear();
    edFormula[i]->clear();
  }
  if (!FGroundRent) return;
  TORUEventList* events = FGroundRent->EventList();
  TORUEvent* e = events->GetFirstUncompletedFixedUplift();
  for (int i = 0; e && i < kRows; ++i) {
    edDate[i]->setText(DateText(std::trunc(e->EventDate())));
    if (auto* uplift = dynamic_cast<TORUGroundRentFixedUpliftEvent*>(e))
      edFormula[i]->setText(ToQ(uplift->UpLiftFormula()));
    FFixedUplift[i] = e;
    e = events->GetNextFixedUpLift(std::trunc(e->EventDate()) + 1);
  }
}

void TGRFixedUpliftsFrame::UpdateObject() {
  if (!FGroundRent) return;
  TORUEventList* events = FGroundRent->EventList();
  for (TORUEvent*& uplift : FFixedUplift) {
    if (uplift) events->RemoveAnEvent(uplift);
    uplift = nullptr;
  }
  for (int i = 0; i < kRows; ++i) {
    const TDateTime date = EditDate(*edDate[i], 0);
    if (date == 0) continue;
    auto uplift = std::make_unique<TORUGroundRentFixedUpliftEvent>(events);
    uplift->SetEventDate(std::trunc(date));
    uplift->SetUpLiftFormula(ToStd(edFormula[i]->text()));
    uplift->SetStatus(esCurrentDateAndRentSet);
    FFixedUplift[i] = events->AddANewEvent(std::move(uplift));
  }
}

int TGRFixedUpliftsFrame::NumberOfFixedUplifts() const {
  int n = 0;
  for (const TORUEvent* uplift : FFixedUplift) n += uplift != nullptr;
  return n;
}

// ---- TGroundRentFormulaExamplesFrame

TGroundRentFormulaExamplesFrame::TGroundRentFormulaExamplesFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("GroundRentFormulaExamplesFrame");
  auto* grid = new QGridLayout(this);
  auto* intro = new QLabel(
      "A Ground Rent liability is calculated using a formula and an optional fixed amount. Here are some "
      "formula "
      "examples.",
      this);
  intro->setWordWrap(true);
  grid->addWidget(intro, 0, 0, 1, 2);
  grid->addWidget(new QLabel("To achieve this...", this), 1, 0);
  grid->addWidget(new QLabel("...enter this", this), 1, 1);
  lbAchieve = new QListWidget(this);
  lbEnter = new QListWidget(this);
  for (auto [achieve, enter] : kExamples) {
    lbAchieve->addItem(QString::fromUtf8(achieve));
    lbEnter->addItem(enter);
  }
  grid->addWidget(lbAchieve, 2, 0);
  grid->addWidget(lbEnter, 2, 1);
  grid->addWidget(new QLabel("Your formula:", this), 3, 0);
  edFormula = new QLineEdit(this);
  grid->addWidget(edFormula, 3, 1);
  grid->addWidget(new QLabel("Double-clicking an example will copy it into your formula", this), 4, 0);
  btnOK = new QPushButton("OK", this);
  grid->addWidget(btnOK, 4, 1, Qt::AlignRight);
  // A row chosen in either list is chosen in the other.
  connect(lbAchieve, &QListWidget::currentRowChanged, lbEnter,
          [this](int ARow) { lbEnter->setCurrentRow(ARow); });
  connect(lbEnter, &QListWidget::currentRowChanged, lbAchieve,
          [this](int ARow) { lbAchieve->setCurrentRow(ARow); });
  for (QListWidget* list : {lbAchieve, lbEnter})
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { UseExample(list->currentRow()); });
  connect(edFormula, &QLineEdit::textChanged, this, [this](const QString& AText) {
    if (fEditControl) fEditControl->setText(AText);
  });
  connect(btnOK, &QPushButton::clicked, this, &TGroundRentFormulaExamplesFrame::OkClicked);
}

void TGroundRentFormulaExamplesFrame::SetGroundRent(TORUGroundRent* AGroundRent) {
  fGroundRent = AGroundRent;
  if (fGroundRent) edFormula->setText(ToQ(fGroundRent->ReviewFormula()));
}

void TGroundRentFormulaExamplesFrame::UseExample(int ARow) {
  if (ARow < 0 || ARow >= static_cast<int>(kExamples.size())) return;
  lbAchieve->setCurrentRow(ARow);
  lbEnter->setCurrentRow(ARow);
  if (!fGroundRent) return;
  fGroundRent->SetReviewFormula(kExamples[ARow].second);
  edFormula->setText(ToQ(fGroundRent->ReviewFormula()));
}

// ---- TGroundRentFrame

TGroundRentFrame::TGroundRentFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TBaseFrame(AOwner, iObject),
      FEventListFrame(new TEventListFrame),
      FFixedUpliftFrame(new TGRFixedUpliftsFrame),
      FGRFormulaExamples(new TGroundRentFormulaExamplesFrame) {
  setObjectName("GroundRentFrame");
  FGroundRent = dynamic_cast<TORUGroundRent*>(iObject);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("Head Lease Details", this);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  layout->addWidget(title);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  auto add = [&](const char* ACaption, QWidget* AEdit, int ASpan = 1) {
    grid->addWidget(new QLabel(ACaption, this), row, 0);
    grid->addWidget(AEdit, row++, 1, 1, ASpan);
  };
  edLeaseStart = MakeEdit(this, dtDateFull);
  add("Head Lease from", edLeaseStart);
  edLeaseEnd = MakeEdit(this, dtDateFull);
  grid->addWidget(new QLabel("Expires", this), row, 0);
  grid->addWidget(edLeaseEnd, row, 1);
  auto* lengths = new QHBoxLayout;
  for (size_t i = 0; i < kLeaseYears.size(); ++i) {
    btnLength[i] = new QPushButton(QString::number(kLeaseYears[i]), this);
    btnLength[i]->setToolTip("Click here to set the lease date for this length of lease");
    btnLength[i]->setFixedWidth(40);
    lengths->addWidget(btnLength[i]);
    const int years = kLeaseYears[i];
    connect(btnLength[i], &QPushButton::clicked, this, [this, years] {
      edLeaseEnd->setText(
          DateText(AddPeriodsToDate(years, 0, CleanStrToDate(ToStd(edLeaseStart->text()))) - 1));
      UpdateObject();
    });
  }
  lengths->addStretch(1);
  grid->addLayout(lengths, row++, 2, 1, 2);
  eReviewFormula = MakePopUpEdit(this, dtText);
  add("Review Formula", eReviewFormula);
  eFixedAmount = MakeEdit(this, dtCurrency);
  add("+ Fixed Amount of", eFixedAmount);
  eReviewTerm = MakeEdit(this, dtNumberSuffix);
  eReviewTerm->SetSuffix(" month(s)");
  add("then every", eReviewTerm);
  btnResetRR = new QPushButton("Next Review", this);
  edNextReview = MakePopUpEdit(this, dtDateFull);
  edNextReview->SetBlankIfZero(true);
  grid->addWidget(btnResetRR, row, 0);
  grid->addWidget(edNextReview, row++, 1);
  cmbRentPaid = new QComboBox(this);
  cmbRentPaid->addItems({"Monthly", "Quarterly", "Annually"});
  cmbRentPaid->setToolTip("What is the frequency of rental payments?");
  add("Payments made", cmbRentPaid);
  edValuationGroup = new QComboBox(this);
  add("Valuation Group", edValuationGroup);
  edFixedUplifts = MakePopUpEdit(this, dtText);
  edFixedUplifts->setReadOnly(true);
  edFixedUplifts->setToolTip("Click here to enter other details such as break clauses and fixed uplifts.");
  add("Fixed Uplifts", edFixedUplifts);
  eMinimumGR = MakeEdit(this, dtCurrency);
  add("Minimum Rent", eMinimumGR);
  edCurrentRent = MakeEdit(this, dtCurrency);
  edCurrentRent->setToolTip("Ground Rent Liability per annum at time of valuation");
  add("Current Rent", edCurrentRent);
  cbCurrentRentTrack = new QCheckBox("Calculate Current Rent automatically", this);
  grid->addWidget(cbCurrentRentTrack, row++, 1, 1, 3);
  cbDualRates = new QCheckBox("Value using Dual Rates", this);
  grid->addWidget(cbDualRates, row++, 1, 1, 3);
  pnDualRates = new QWidget(this);
  auto* dual = new QHBoxLayout(pnDualRates);
  dual->setContentsMargins(0, 0, 0, 0);
  edSinkingFund = MakeEdit(pnDualRates, dtPercentage, 2);
  edTaxRate = MakeEdit(pnDualRates, dtPercentage, 2);
  dual->addWidget(new QLabel("Sinking Fund", pnDualRates));
  dual->addWidget(edSinkingFund);
  dual->addWidget(new QLabel("Tax", pnDualRates));
  dual->addWidget(edTaxRate);
  grid->addWidget(pnDualRates, row++, 1, 1, 3);
  edNotes = new QPlainTextEdit(this);
  edNotes->setFixedHeight(65);
  add("Notes", edNotes, 3);
  grid->setColumnStretch(3, 1);
  pnChart = new QFrame(this);
  pnChart->setObjectName("pnChart");
  static_cast<QFrame*>(pnChart)->setFrameShape(QFrame::StyledPanel);
  pnChart->setMinimumHeight(126);
  layout->addWidget(pnChart, 1);

  eReviewFormula->SetPopupControl(FGRFormulaExamples);
  eReviewFormula->OnInitPopup = [this] {
    FGRFormulaExamples->SetEditControl(eReviewFormula);
    FGRFormulaExamples->SetGroundRent(FGroundRent);
  };
  eReviewFormula->OnCloseUp = [this] { UpdateFrame(); };
  connect(FGRFormulaExamples, &TGroundRentFormulaExamplesFrame::OkClicked, eReviewFormula,
          &TORUcxPopUpEdit::ClosePopup);
  edFixedUplifts->SetPopupControl(FFixedUpliftFrame);
  edFixedUplifts->OnCloseUp = [this] {
    FFixedUpliftFrame->UpdateObject();
    edFixedUplifts->setText("Fixed Uplifts x " + QString::number(FFixedUpliftFrame->NumberOfFixedUplifts()));
    LeaveGRControl();
  };
  connect(FFixedUpliftFrame, &TGRFixedUpliftsFrame::OkClicked, edFixedUplifts, &TORUcxPopUpEdit::ClosePopup);
  edNextReview->SetPopupControl(FEventListFrame);
  edNextReview->OnInitPopup = [this] {
    UpdateObject();
    FEventListFrame->ShowListOfEvents();
  };
  connect(FEventListFrame, &TEventListFrame::OkClicked, edNextReview, &TORUcxPopUpEdit::ClosePopup);
  connect(edNextReview, &QLineEdit::returnPressed, edNextReview, &TORUcxPopUpEdit::DroppedDown);

  for (QLineEdit* edit : std::initializer_list<QLineEdit*>{
           eFixedAmount, edLeaseEnd, eMinimumGR, edCurrentRent, edNextReview, eReviewFormula, eReviewTerm})
    connect(edit, &QLineEdit::editingFinished, this, &TGroundRentFrame::LeaveGRControl);
  connect(cmbRentPaid, &QComboBox::activated, this, &TGroundRentFrame::LeaveGRControl);
  connect(edLeaseStart, &QLineEdit::editingFinished, this, [this] {
    LeaveGRControl();
    if (FGroundRent && std::trunc(AddPeriodsToDate(5, 0, Date())) == std::trunc(FGroundRent->NextReview()))
      ResetReviews();
  });
  connect(btnResetRR, &QPushButton::clicked, this, &TGroundRentFrame::ResetReviews);
  connect(cbCurrentRentTrack, &QCheckBox::clicked, this, [this] {
    LeaveGRControl();
    TrackingRule();
  });
  connect(cbDualRates, &QCheckBox::clicked, pnDualRates, &QWidget::setVisible);
  connect(edValuationGroup, &QComboBox::activated, this, [this](int AIndex) {
    if (FUpdatingFrame || !FGroundRent || AIndex < 0) return;
    auto* set = static_cast<TORUTenancyValuationSettings*>(edValuationGroup->itemData(AIndex).value<void*>());
    if (!set) return;
    FGroundRent->SetTenancyValuationSettingsID(set->ORUID());
    FGroundRent->SetUpTenancyValuationSettings();
  });
  edNotes->installEventFilter(this);

  if (TKestroDM* dm = KestroDM()) {
    FTickets.push_back(dm->NotifyValSettingsChanged.Subscribe("GroundRentFrame", nullptr,
                                                              [this](TORUNotify*) { ValSetsChanged(); }));
    FTickets.push_back(dm->NotifyNewFileLoaded.Subscribe(
        "GroundRentFrame", [this](TORUNotify*) { SetFrameActive(false); }, nullptr));
  }
  cmbRentPaid->setCurrentIndex(0);
  FEventListFrame->SetTenancy(FGroundRent);
  FFixedUpliftFrame->SetGroundRent(FGroundRent);
  edFixedUplifts->setText("Fixed Uplifts x " + QString::number(FFixedUpliftFrame->NumberOfFixedUplifts()));
  UpdateFrame();
}

TGroundRentFrame::~TGroundRentFrame() = default;

bool TGroundRentFrame::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == edNotes && AEvent->type() == QEvent::FocusOut) LeaveGRControl();
  return TBaseFrame::eventFilter(AWatched, AEvent);
}

TORUSaveableObject* TGroundRentFrame::GetDisplayObject() const { return FGroundRent; }

void TGroundRentFrame::SetDisplayObject(TORUSaveableObject* Value) {
  FGroundRent = dynamic_cast<TORUGroundRent*>(Value);
  if (Value && !FGroundRent) throw std::bad_cast();
  SetFrameActive(FGroundRent != nullptr);
  TBaseFrame::SetDisplayObject(Value);
  FEventListFrame->SetTenancy(FGroundRent);
  FFixedUpliftFrame->SetGroundRent(FGroundRent);
  if (FGroundRent) FFixedUpliftFrame->UpdateObject();
  edFixedUplifts->setText("Fixed Uplift x " + QString::number(FFixedUpliftFrame->NumberOfFixedUplifts()));
  UpdateFrame();
}

QString TGroundRentFrame::UpliftsText() const { return edFixedUplifts->text(); }

void TGroundRentFrame::FillValuationGroups() {
  edValuationGroup->clear();
  TStringList sets;
  FGroundRent->GetListOfTenValSets(sets);
  TORUTenancyValuationSettings* own = FGroundRent->TenValSets();
  for (int i = 0; i < sets.Count(); ++i) {
    edValuationGroup->addItem(ToQ(sets[i]), QVariant::fromValue<void*>(sets.Objects(i)));
    if (sets.Objects(i) == own) edValuationGroup->setCurrentIndex(i);
  }
}

void TGroundRentFrame::ValSetsChanged() {
  if (!FrameActive() || !FGroundRent) return;
  const bool filling = FUpdatingFrame;
  FUpdatingFrame = true;
  FillValuationGroups();
  FUpdatingFrame = filling;
}

void TGroundRentFrame::UpdateFrame() {
  if (!FrameActive() || !FGroundRent) return;
  FUpdatingFrame = true;
  try {
    TORUGroundRent& g = *FGroundRent;
    FillValuationGroups();
    eFixedAmount->SetValue(g.FixedAmount);
    eReviewTerm->SetValue(g.ReviewPatternInMonths());
    eReviewFormula->setText(ToQ(g.ReviewFormula()));
    edLeaseStart->setText(DateText(g.LeaseStart()));
    edLeaseEnd->setText(DateText(g.LeaseEnd()));
    eMinimumGR->SetValue(g.MinimumGRValue);
    cmbRentPaid->setCurrentIndex(g.PaymentsMade <= pmAnnual ? g.PaymentsMade : -1);
    SetMemoCommaText(*edNotes, g.Notes());
    cbDualRates->setChecked(g.UseSinkingFund);
    pnDualRates->setVisible(g.UseSinkingFund);
    edTaxRate->SetUserPercentageDisplay(g.TaxRate);
    edSinkingFund->SetUserPercentageDisplay(g.SinkingFund);
    edCurrentRent->SetValue(g.CurrentRentPA().ToDouble());
    cbCurrentRentTrack->setChecked(g.CurrentRentTracksProperty);
    TrackingRule();
    TORUGlobalValuationSettings* settings = g.GlobalValuationSettings();
    TORUEvent* next =
        g.EventList()->GetFirstUncompletedActualReviewAfterDate(settings ? settings->ValuationDate() : 0);
    edNextReview->setText(next ? DateText(next->EventDate()) : QString());
  } catch (...) {
    FUpdatingFrame = false;
    throw;
  }
  FUpdatingFrame = false;
}

void TGroundRentFrame::UpdateObject() {
  if (FrameActive() && FGroundRent) {
    TORUGroundRent& g = *FGroundRent;
    const std::string formula = InsertZeroBeforeDecimalPoints(ToStd(eReviewFormula->text()));
    eReviewFormula->setText(ToQ(formula));
    for (TORUrzEdit* edit : {eFixedAmount, eMinimumGR, edCurrentRent}) edit->FormatData();
    g.FixedAmount = eFixedAmount->Value();
    g.MinimumGRValue = eMinimumGR->Value();
    g.SetReviewPatternInMonths(static_cast<int>(std::trunc(eReviewTerm->Value())));
    g.SetReviewFormula(formula);
    if (cmbRentPaid->currentIndex() >= 0)
      g.PaymentsMade = static_cast<TTenancyPaymentsMade>(cmbRentPaid->currentIndex());
    g.SetLeaseStart(EditDate(*edLeaseStart, g.LeaseStart()));
    g.SetLeaseEnd(EditDate(*edLeaseEnd, g.LeaseEnd()));
    // Only a next review the user changed becomes the given one.
    if (const TDateTime review = EditDate(*edNextReview, g.NextReview()); review != g.NextReview())
      g.SetNextReview(review);
    g.SetNotes(MemoCommaText(*edNotes));
    g.UseSinkingFund = cbDualRates->isChecked();
    g.TaxRate = edTaxRate->UserPercentageDisplay();
    g.SinkingFund = edSinkingFund->UserPercentageDisplay();
    g.CurrentRentTracksProperty = cbCurrentRentTrack->isChecked();
    if (!g.CurrentRentTracksProperty) g.SetCurrentRentPA(Currency::FromDouble(edCurrentRent->Value()));
  }
  TBaseFrame::UpdateObject();
}

void TGroundRentFrame::LeaveGRControl() {
  if (FUpdatingFrame || !FGroundRent || !FrameActive()) return;
  UpdateObject();
  FGroundRent->PrepareForValuation();
  const TDateTime next = FGroundRent->NextReview();
  edNextReview->setText(DateText(next));
  SetColour(edNextReview, FGroundRent->IsNextReviewOutOfSequence());
  if (cbCurrentRentTrack->isChecked()) edCurrentRent->SetValue(FGroundRent->CurrentRentPA().ToDouble());
}

void TGroundRentFrame::TrackingRule() {
  const bool tracks = cbCurrentRentTrack->isChecked();
  edCurrentRent->setReadOnly(tracks);
  edCurrentRent->setEnabled(!tracks);
}

void TGroundRentFrame::ResetReviews() {
  if (!FGroundRent) return;
  FGroundRent->ResetRentReviewsFromLeaseStart();
  edNextReview->setText(DateText(FGroundRent->NextReview()));
  LeaveGRControl();
}
