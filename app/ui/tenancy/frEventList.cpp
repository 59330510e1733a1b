/*
 * Shows a tenancy's events in a read-only grid, beside indexation and upward-only settings that go
 * straight to the borrowed tenancy as the user edits them. SetTenancy loads the controls but not
 * the grid; FFilling keeps the handlers from writing half-loaded values back. The grid changes
 * through ShowListOfEvents, which Apply calls after storing the percentages and the date, so an
 * edit by itself leaves the listed events as they were.
 */
#include "app/ui/tenancy/frEventList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui/controls/FrameText.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/costs/ORUGroundRent.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "platform/FigureFormat.h"
#include "platform/SysUtils.h"

TEventListFrame::TEventListFrame(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName("EventListFrame");
  auto* layout = new QVBoxLayout(this);

  pnlIndexing = new QWidget(this);
  auto* grid = new QGridLayout(pnlIndexing);
  grid->setContentsMargins(0, 0, 0, 0);
  cbIndexedReviews = new QCheckBox("Rent reviews are indexed at:", pnlIndexing);
  edSimpleIndexationAmount = MakeEdit(pnlIndexing, dtPercentage, 3);
  edIndexingAllocation = MakeEdit(pnlIndexing, dtPercentage, 3);
  cbIndexationType = new QComboBox(pnlIndexing);
  // The order of these items is data: WriteIndexing stores the index, 0 to 2, in IndexedReviewType
  // and SetTenancy selects by it, so new choices belong at the end.
  cbIndexationType->addItems({"Use the indexed amount", "Use the GREATER of: ERV or the indexed amount",
                              "Use the LESSER of: ERV or the indexed amount"});
  edEffectiveDate = MakeEdit(pnlIndexing, dtDateFull);
  btnApply = new QPushButton("Apply", pnlIndexing);
  grid->addWidget(cbIndexedReviews, 0, 0);
  grid->addWidget(edSimpleIndexationAmount, 0, 1);
  grid->addWidget(new QLabel("Actual percentage allocated", pnlIndexing), 1, 0);
  grid->addWidget(edIndexingAllocation, 1, 1);
  grid->addWidget(new QLabel("(eg. some tenants may negotiate a discount)", pnlIndexing), 1, 2);
  grid->addWidget(new QLabel("When calculating rent at review", pnlIndexing), 2, 0);
  grid->addWidget(cbIndexationType, 2, 1, 1, 2);
  grid->addWidget(new QLabel("Effective date:", pnlIndexing), 3, 0);
  grid->addWidget(edEffectiveDate, 3, 1);
  grid->addWidget(btnApply, 3, 2);
  layout->addWidget(pnlIndexing);

  cbUpwardOnlyReviews = new QCheckBox("Upward only reviews", this);
  layout->addWidget(cbUpwardOnlyReviews);

  grEventList = new QTableWidget(0, 4, this);
  grEventList->setHorizontalHeaderLabels({"Event", "Date", "Done", "New Rent"});
  grEventList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grEventList->verticalHeader()->hide();
  grEventList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grEventList->setMinimumSize(420, 220);
  layout->addWidget(grEventList, 1);

  btnOK = new QPushButton("OK", this);
  layout->addWidget(btnOK, 0, Qt::AlignRight);
  connect(btnOK, &QPushButton::clicked, this, &TEventListFrame::OkClicked);

  // QCheckBox::clicked comes from the user and not from setChecked, which is why SetTenancy calls
  // IndexedReviewsClicked itself after loading the box.
  connect(cbIndexedReviews, &QCheckBox::clicked, this, &TEventListFrame::IndexedReviewsClicked);
  for (TORUrzEdit* edit : {edSimpleIndexationAmount, edIndexingAllocation})
    connect(edit, &QLineEdit::editingFinished, this, &TEventListFrame::WriteIndexing);
  connect(cbIndexationType, &QComboBox::activated, this, &TEventListFrame::WriteIndexing);
  // WriteIndexing leaves the effective date alone, so the date has its own handler.
  connect(edEffectiveDate, &QLineEdit::editingFinished, this, [this] {
    if (FTenancy && !FFilling) FTenancy->EffectiveDate = CleanStrToDate(ToStd(edEffectiveDate->text()));
  });
  connect(btnApply, &QPushButton::clicked, this, [this] {
    if (!FTenancy) return;
    FTenancy->IndexPercentage = edSimpleIndexationAmount->UserPercentageDisplay();
    FTenancy->EffectiveDate = CleanStrToDate(ToStd(edEffectiveDate->text()));
    FTenancy->IndexAllocation = edIndexingAllocation->UserPercentageDisplay();
    ShowListOfEvents();
  });
  connect(cbUpwardOnlyReviews, &QCheckBox::clicked, this, [this](bool AOn) {
    if (FTenancy && !FFilling) FTenancy->UpwardOnlyRentReviews = AOn;
  });
}

// A ground rent has its indexing panel hidden and left unloaded; the upward-only box is loaded for
// both kinds.
void TEventListFrame::SetTenancy(TORUTenancy* ATenancy) {
  FTenancy = ATenancy;
  if (!FTenancy) return;
  FFilling = true;
  const bool groundRent = dynamic_cast<TORUGroundRent*>(FTenancy) != nullptr;
  pnlIndexing->setVisible(!groundRent);
  if (!groundRent) {
    edSimpleIndexationAmount->SetUserPercentageDisplay(FTenancy->IndexPercentage);
    edIndexingAllocation->SetUserPercentageDisplay(FTenancy->IndexAllocation);
    ShowEffectiveDate();
    cbIndexedReviews->setChecked(FTenancy->IndexedReviews());
    // FFilling is lowered for this one call, so IndexedReviewsClicked passes the flag just loaded
    // back through SetIndexedReviews as a click would, then sets the enabled states. It is raised
    // again for the rest of the loading.
    FFilling = false;
    IndexedReviewsClicked();
    FFilling = true;
    cbIndexationType->setCurrentIndex(FTenancy->IndexedReviewType);
  }
  cbUpwardOnlyReviews->setChecked(FTenancy->UpwardOnlyRentReviews);
  FFilling = false;
}

// Needs a non-null FTenancy; both callers check it first. A date of 0 means none and shows as
// blank.
void TEventListFrame::ShowEffectiveDate() {
  edEffectiveDate->setText(FTenancy->EffectiveDate > 0 ? DateText(FTenancy->EffectiveDate) : QString());
}

void TEventListFrame::IndexedReviewsClicked() {
  const bool on = cbIndexedReviews->isChecked();
  if (FTenancy && !FFilling) FTenancy->SetIndexedReviews(on);
  // The list type is spelled out because these pointers have different classes, from which no
  // common element type could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{edSimpleIndexationAmount, edIndexingAllocation,
                                                    cbIndexationType, edEffectiveDate, btnApply})
    w->setEnabled(on);
  // Read again after SetIndexedReviews, so the edit shows the date the tenancy holds by then.
  if (FTenancy) ShowEffectiveDate();
}

void TEventListFrame::WriteIndexing() {
  if (!FTenancy || FFilling) return;
  FTenancy->IndexPercentage = edSimpleIndexationAmount->UserPercentageDisplay();
  FTenancy->IndexAllocation = edIndexingAllocation->UserPercentageDisplay();
  FTenancy->IndexedReviewType = cbIndexationType->currentIndex();
}

void TEventListFrame::ShowListOfEvents() {
  if (!FTenancy) return;
  FTenancy->PrepareForValuation();
  ShowListOfEvents(*FTenancy->EventList());
}

void TEventListFrame::ShowListOfEvents(const TORUEventList& E) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  // With sorting on, QTableWidget may move a row as soon as a cell is set, and the remaining cells
  // would land in another event's row.
  grEventList->setSortingEnabled(false);
  grEventList->setRowCount(0);
  int row = 0;
  // The walk ends at the last event or at the limit: of 130 events, the first 120 fill rows 0 to
  // 119 and the other 10 are left out.
  for (TORUEvent* event = E.GetEventAfterDate(0); event && row < kMaxEvents; event = event->NextEvent()) {
    grEventList->insertRow(row);
    // The table owns the item after setItem; the pointer is returned so that the caller can add
    // sort data or alignment.
    auto cell = [&](int AColumn, const QString& AText) {
      auto* item = new QTableWidgetItem(AText);
      grEventList->setItem(row, AColumn, item);
      return item;
    };
    cell(0, ToQ(GetEventTypeName(event)));
    // Sorted by the serial behind the shown date.
    cell(1, DateText(event->EventDate()))->setData(Qt::UserRole, static_cast<double>(event->EventDate()));
    cell(2, event->Status() == esCurrentCompleted ? "Yes" : "");
    const double rent = event->NewRent().ToDouble();
    cell(3, ToQ(FormatMoney(rent)))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ++row;
  }
  if (row > 0) grEventList->setCurrentCell(0, 0);
}
