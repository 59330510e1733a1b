// The advanced view of TTenancyDetailsFrame: the tenancy's events entered
// one by one in a grid, kept as entered (user-fixed) by the model.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <exception>
#include <memory>

#include "app/ui/controls/FrameText.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/tenancy/frAccZoned.h"
#include "app/ui/tenancy/frTenancyDetails.h"
#include "app/ui/tenancy/frUnitSaleDetails.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

// Lease lengths behind the sbIncAdv buttons. BuildAdvancedPages indexes this array by the size of
// sbIncAdv, so the two must have the same length.
constexpr std::array<int, 3> kAdvancedLeaseYears{3, 5, 10};
// The chosen text is stored in the cell, and WriteEventsFromGrid looks up the event class by it. A
// name that GetEventClassForTypeName does not know would make the row be skipped.
const QStringList kEventTypes{"Lease Start", "Rent Start", "Rent Review", "Fixed Uplift", "Lease End"};

// The event column offers the fixed list of event types.
class TEventTypeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(AParent);
    box->addItems(kEventTypes);
    return box;
  }
  // A fresh combo box stands at its first item, and setCurrentText leaves it there if the cell's
  // text is not in the list. An empty cell in an added row therefore opens on "Lease Start".
  void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override {
    static_cast<QComboBox*>(AEditor)->setCurrentText(AIndex.data().toString());
  }
  void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override {
    // Setting the cell raises itemChanged, which is how a chosen type gets from the grid to the
    // event list.
    AModel->setData(AIndex, static_cast<QComboBox*>(AEditor)->currentText());
  }
};

// Cut to a whole day so that it can be compared with truncated event dates. Without settings it is
// 0, and events with real dates then count as later.
TDateTime ValuationDay(TORUTenancy& ATenancy) {
  TORUGlobalValuationSettings* settings = ATenancy.GlobalValuationSettings();
  return std::trunc(settings ? settings->ValuationDate() : 0);
}

bool IsCurrent(const TORUEvent& AEvent) {
  const TORUEventStatus s = AEvent.Status();
  return s == esCurrentCompleted || s == esCurrentProjected || s == esCurrentDateAndRentSet ||
         s == esCurrentDateOnlySet;
}

// The rent formula an event shows when it has none of its own.
std::string DefaultRentFormula(TORUTenancy& ATenancy, TORUEvent& AEvent) {
  // An uplift shows its own amount as the formula, or nothing when the amount is zero.
  if (auto* uplift = dynamic_cast<TORUFixedUpliftEvent*>(&AEvent))
    return uplift->UpLiftAmount() != Currency() ? FloatToStr(uplift->UpLiftAmount().ToDouble())
                                                : std::string();
  // These events set no new rent, so they have no formula.
  if (dynamic_cast<TORULeaseEndEvent*>(&AEvent) || dynamic_cast<TORUBreakClauseEvent*>(&AEvent)) return {};
  // The general rule, which the cases below may override. With a valuation day of 45000, an event
  // at 45000.5 is cut to 45000, is not later and gets "Rent"; one at 45001 gets "ERV".
  std::string formula = std::trunc(AEvent.EventDate()) > ValuationDay(ATenancy) ? "ERV" : "Rent";
  if (dynamic_cast<TORURentReviewEvent*>(&AEvent)) {
    // An over-rented tenancy with upward-only reviews cannot fall to the lower ERV at a current
    // review, so the passing rent stands.
    if (ATenancy.UpwardOnlyRentReviews && ATenancy.IsOverrented() && IsCurrent(AEvent)) formula = "Rent";
  } else if (dynamic_cast<TORULeaseStartEvent*>(&AEvent)) {
    if (IsCurrent(AEvent)) formula = "Rent";
    // When a rent start follows directly, that event carries the rent and the lease start shows
    // none. This comes last so that it overrides the "Rent" set just above.
    if (dynamic_cast<TORURentStartEvent*>(AEvent.NextEvent())) formula.clear();
  } else if (dynamic_cast<TORURentStartEvent*>(&AEvent)) {
    // A rent start goes by whether the unit is vacant and not by its date.
    formula = ATenancy.CurrentlyVacant() ? "ERV" : "Rent";
  }
  return formula;
}

// The item has no owner until the caller hands it to the table with setItem.
QTableWidgetItem* Item(const QString& AText, bool AEditable = true) {
  auto* item = new QTableWidgetItem(AText);
  if (!AEditable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

// Creates the advanced tab and its "Other" tab and connects their handlers. Field edits go to the
// tenancy through AdvancedFieldWrite, and grid edits go through WriteEventsFromGrid. pcTenancy
// must exist already.
void TTenancyDetailsFrame::BuildAdvancedPages() {
  tsAdvanced = new QWidget;
  pcTenancy->addTab(tsAdvanced, "Tenancy Details - Advanced");
  auto* page = new QVBoxLayout(tsAdvanced);
  auto* splitter = new QSplitter(Qt::Vertical, tsAdvanced);
  page->addWidget(splitter);
  auto* upper = new QWidget;
  splitter->addWidget(upper);
  auto* grid = new QGridLayout(upper);
  int row = 0;
  eUnitNameAdv = new QLineEdit(upper);
  auto* unitNameLabel = new QLabel("&Unit Name", upper);
  unitNameLabel->setBuddy(eUnitNameAdv);
  grid->addWidget(unitNameLabel, row, 0);
  grid->addWidget(eUnitNameAdv, row++, 1, 1, 3);
  eTenantAdv = new QLineEdit(upper);
  lblTenantNameAdv = new QLabel("&Tenant", upper);
  lblTenantNameAdv->setBuddy(eTenantAdv);
  grid->addWidget(lblTenantNameAdv, row, 0);
  grid->addWidget(eTenantAdv, row, 1, 1, 3);
  cbVacantAdv = new QCheckBox("This unit is currently vacant", upper);
  grid->addWidget(cbVacantAdv, row++, 4, 1, 2);
  eLeaseStartAdv = new QLineEdit(upper);
  eLeaseEndAdv = new QLineEdit(upper);
  lblLeaseStartAdv = new QLabel("&Lease Start", upper);
  lblLeaseStartAdv->setBuddy(eLeaseStartAdv);
  grid->addWidget(lblLeaseStartAdv, row, 0);
  grid->addWidget(eLeaseStartAdv, row, 1);
  grid->addWidget(new QLabel("Lease End", upper), row, 2);
  grid->addWidget(eLeaseEndAdv, row, 3);
  auto* lengths = new QHBoxLayout;
  for (size_t i = 0; i < sbIncAdv.size(); ++i) {
    sbIncAdv[i] = new QPushButton("&" + QString::number(kAdvancedLeaseYears[i]), upper);
    sbIncAdv[i]->setFixedWidth(34);
    lengths->addWidget(sbIncAdv[i]);
    const int n = kAdvancedLeaseYears[i];
    // The number of years is captured by value, since the loop variable is gone when the button is
    // clicked. The end date and the highlighted button are taken from the tenancy afterwards, so
    // they show the length it now holds, not the one asked for.
    connect(sbIncAdv[i], &QPushButton::clicked, this, [this, n] {
      if (!FTenancy) return;
      FTenancy->SetLeaseLengthInYears(n);
      eLeaseEndAdv->setText(DateText(FTenancy->LeaseEnd()));
      for (size_t j = 0; j < sbIncAdv.size(); ++j) {
        const bool chosen = kAdvancedLeaseYears[j] == FTenancy->LeaseLengthInYears();
        QFont f = sbIncAdv[j]->font();
        f.setBold(chosen);
        sbIncAdv[j]->setFont(f);
        QPalette p = sbIncAdv[j]->palette();
        p.setColor(QPalette::ButtonText, chosen ? QColor(128, 0, 0) : palette().color(QPalette::WindowText));
        sbIncAdv[j]->setPalette(p);
      }
    });
  }
  lengths->addStretch(1);
  grid->addLayout(lengths, row++, 4, 1, 2);
  eRentAdv = MakeEdit(upper, dtCurrency);
  eRentAdv->SetAllowNegative(false);
  lblRentAdv = new QLabel("&Rent is ", upper);
  lblRentAdv->setBuddy(eRentAdv);
  grid->addWidget(lblRentAdv, row, 0);
  grid->addWidget(eRentAdv, row, 1);
  eERVAdv = MakePopUpEdit(upper, dtCurrency);
  eERVAdv->SetAllowNegative(false);
  lblERVAdv = new QLabel("&ERV is ", upper);
  lblERVAdv->setBuddy(eERVAdv);
  grid->addWidget(lblERVAdv, row, 2);
  grid->addWidget(eERVAdv, row++, 3);
  eRRFreqAdv = MakeEdit(upper, dtNumberSuffix);
  eRRFreqAdv->SetAllowNegative(false);
  eRRFreqAdv->SetSuffix(" yrly");
  grid->addWidget(new QLabel("RR Pattern", upper), row, 0);
  grid->addWidget(eRRFreqAdv, row, 1);
  cbUpwardOnlyReviewsAdv = new QCheckBox("Upward Only Reviews", upper);
  grid->addWidget(cbUpwardOnlyReviewsAdv, row++, 2, 1, 2);
  auto* buttons = new QHBoxLayout;
  bbRebuildEventsFromAdvanced = new QPushButton("Rebuild events from above", upper);
  bbAdd = new QPushButton("Add", upper);
  bbDelete = new QPushButton("Delete", upper);
  btnSwitchSimple = new QPushButton("Simple View", upper);
  for (QPushButton* b : {bbRebuildEventsFromAdvanced, bbAdd, bbDelete, btnSwitchSimple})
    buttons->addWidget(b);
  buttons->addStretch(1);
  grid->addLayout(buttons, row++, 0, 1, 6);
  grid->setColumnStretch(6, 1);

  auto* lower = new QWidget;
  splitter->addWidget(lower);
  auto* lowerLayout = new QVBoxLayout(lower);
  grEventsCX = new QTableWidget(0, 5, lower);
  grEventsCX->setHorizontalHeaderLabels({"Event", "Date", "Done", "Proj Rent", "Rent / formula"});
  // A view does not take ownership of its delegate, so the delegate is made a child of the grid,
  // which deletes it.
  grEventsCX->setItemDelegateForColumn(colEvent, new TEventTypeDelegate(grEventsCX));
  grEventsCX->verticalHeader()->hide();
  grEventsCX->horizontalHeader()->setSectionResizeMode(colFormula, QHeaderView::Stretch);
  lowerLayout->addWidget(grEventsCX, 1);
  bbResortEvents = new QPushButton("Resort list of events", lower);
  lowerLayout->addWidget(bbResortEvents, 0, Qt::AlignLeft);
  pnAdvancedAnalysis = new QFrame(lower);
  pnAdvancedAnalysis->setObjectName("pnAdvancedAnalysis");
  lowerLayout->addWidget(pnAdvancedAnalysis);

  tsOther = new QWidget;
  pcTenancy->addTab(tsOther, "Other");
  auto* other = new QGridLayout(tsOther);
  row = 0;
  edAdvancedCovenant = new QComboBox(tsOther);
  edAdvancedCovenant->addItems(CovenantList());
  other->addWidget(new QLabel("Covenant", tsOther), row, 0);
  other->addWidget(edAdvancedCovenant, row++, 1);
  edAdvancedValuationGroup = new QComboBox(tsOther);
  auto* groupLabel = new QLabel("&Valuation Group", tsOther);
  groupLabel->setBuddy(edAdvancedValuationGroup);
  other->addWidget(groupLabel, row, 0);
  other->addWidget(edAdvancedValuationGroup, row++, 1);
  eNotesAdv = new QPlainTextEdit(tsOther);
  eNotesAdv->setFixedHeight(65);
  other->addWidget(new QLabel("Notes", tsOther), row, 0, Qt::AlignTop);
  other->addWidget(eNotesAdv, row++, 1, 1, 2);
  auto* payments = new QButtonGroup(tsOther);
  rbInAdvance = new QRadioButton("In A&dvance", tsOther);
  rbInArrears = new QRadioButton("In A&rrears", tsOther);
  payments->addButton(rbInAdvance);
  payments->addButton(rbInArrears);
  cmbPayType = new QComboBox(tsOther);
  // The index is cast to TTenancyPaymentsMade in AdvancedFieldWrite, so this order has to match
  // that enum.
  cmbPayType->addItems({"Monthly from LS", "Quarterly from LS", "Annually from LS", "English", "New Scottish",
                        "Old Scottish"});
  cmbPayType->setToolTip("What is the frequency of rental payments?");
  other->addWidget(new QLabel("Payments", tsOther), row, 0);
  other->addWidget(rbInAdvance, row, 1);
  other->addWidget(rbInArrears, row++, 2);
  other->addWidget(cmbPayType, row++, 1);
  cmbActivityCode = new QComboBox(tsOther);
  cmbActivityCode->setEditable(true);
  other->addWidget(new QLabel("PISCES Activity Code (required by IPD for their analyses)", tsOther), row, 0);
  other->addWidget(cmbActivityCode, row++, 1);
  edFutureUnits2 = new QLineEdit(tsOther);
  other->addWidget(new QLabel("Dev. Units", tsOther), row, 0);
  other->addWidget(edFutureUnits2, row++, 1);
  UnitSaleDetailsFrameAdv = new TUnitSaleDetailsFrame(tsOther);
  other->addWidget(UnitSaleDetailsFrameAdv, row++, 0, 1, 3);
  other->setRowStretch(row, 1);
  other->setColumnStretch(3, 1);

  // The field write alone, or the full commit.
  for (QLineEdit* edit :
       {eUnitNameAdv, eTenantAdv, eLeaseStartAdv, eLeaseEndAdv, static_cast<QLineEdit*>(eRRFreqAdv)})
    connect(edit, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::AdvancedFieldWrite);
  // The two names also report while the user is typing; the field write above waits until the edit
  // is left.
  for (QLineEdit* edit : {eUnitNameAdv, eTenantAdv})
    connect(edit, &QLineEdit::textEdited, this, &TTenancyDetailsFrame::TenancyControlChange);
  connect(edFutureUnits2, &QLineEdit::editingFinished, this, &TTenancyDetailsFrame::TenancyControlChange);
  connect(cbVacantAdv, &QCheckBox::clicked, this, &TTenancyDetailsFrame::AdvancedVacantClicked);
  // The flag is stored first, so that it is already in the tenancy when TenancyControlChange runs.
  connect(cbUpwardOnlyReviewsAdv, &QCheckBox::clicked, this, [this] {
    AdvancedFieldWrite();
    TenancyControlChange();
  });
  for (TORUrzEdit* edit : {eRentAdv, static_cast<TORUrzEdit*>(eERVAdv)})
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      // Setting up the frame must not rebuild the events. After a real edit the new rent or ERV is
      // stored first, and recreating the events then fetches their projected rents again.
      if (FUpdatingFrame) return;
      AdvancedFieldWrite();
      WriteEventsFromGrid();
    });
  eERVAdv->OnInitPopup = [this] { AccZonedFrame()->SetTenancy(FTenancy); };
  // The pop-up's changes have to be saved before the ERV is read back for the edit, and the events
  // are recreated last so that they are built with the new ERV in place.
  eERVAdv->OnCloseUp = [this] {
    if (!FTenancy) return;
    AccZonedFrame()->SaveChanges();
    eERVAdv->setText(MoneyText(FTenancy->ERV()->AmountUnweighted().ToDouble()));
    WriteEventsFromGrid();
  };
  connect(bbRebuildEventsFromAdvanced, &QPushButton::clicked, this,
          &TTenancyDetailsFrame::RebuildEventsFromAdvanced);
  connect(bbAdd, &QPushButton::clicked, this, [this] {
    // Filling the new cells would raise itemChanged, so the flag is up until the row is complete.
    // The row stands for no event until it has both a type and a date.
    FWritingOutEvents = true;
    const int row = grEventsCX->rowCount();
    grEventsCX->insertRow(row);
    grEventsCX->setItem(row, colEvent, Item(QString()));
    grEventsCX->setItem(row, colDate, Item(QString()));
    auto* done = Item(QString());
    done->setCheckState(Qt::Unchecked);
    grEventsCX->setItem(row, colDone, done);
    // The projected rent is worked out by the model and so cannot be edited.
    grEventsCX->setItem(row, colProjRent, Item(QString(), false));
    grEventsCX->setItem(row, colFormula, Item(QString()));
    grEventsCX->setCurrentCell(row, colEvent);
    FWritingOutEvents = false;
  });
  connect(bbDelete, &QPushButton::clicked, this, [this] {
    // currentRow is -1 when no row is current. Removing a row raises no itemChanged, so the event
    // leaves the model when the grid is next written out.
    if (grEventsCX->currentRow() >= 0) grEventsCX->removeRow(grEventsCX->currentRow());
  });
  connect(bbResortEvents, &QPushButton::clicked, this, [this] {
    // The grid goes to the model and comes back in the order of the event list. Rows lacking a
    // known type or a date make no event and so disappear from the grid.
    WriteEventsFromGrid();
    FillEventGrid();
  });
  // QTableWidget raises this for changes made by code as well as by the user, so the code that
  // fills cells sets FWritingOutEvents. A row without a type is left alone, which lets its other
  // cells be filled in first.
  connect(grEventsCX, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* AItem) {
    if (FWritingOutEvents || !AItem) return;
    const QTableWidgetItem* type = grEventsCX->item(AItem->row(), colEvent);
    if (type && !type->text().isEmpty()) {
      WriteEventsFromGrid();
      RefreshCharts();
    }
  });
  connect(btnSwitchSimple, &QPushButton::clicked, this, [this] {
    if (UserInteraction().MessageDlg("Switching to Simple View will erase any specific event data entered",
                                     TMsgDlgType::mtWarning, mbOKCancel) != TModalResult::mrOk)
      return;
    if (!FTenancy) return;
    FTenancy->UserDefinedEvents = false;
    // The uplifts entered in the grid are made to fit the simple view, which works with amounts
    // and not formulas. An uplift with a zero amount and a passing rent of 12000 gets 12000 as its
    // amount, so the figure is kept.
    for (TORUEvent* e = FTenancy->EventList()->GetFirstEvent(); e; e = e->NextEvent())
      if (auto* uplift = dynamic_cast<TORUFixedUpliftEvent*>(e)) {
        uplift->SetStatus(esCurrentDateAndRentSet);
        if (uplift->UpLiftAmount() == Currency()) uplift->SetUpLiftAmount(uplift->PassingRent());
      }
    ShowSimpleView();
  });
  connect(edAdvancedCovenant, &QComboBox::activated, this, [this] { UpdateObject(); });
  connect(edAdvancedValuationGroup, &QComboBox::activated, this, &TTenancyDetailsFrame::ValuationGroupChosen);
  // QPlainTextEdit has no editingFinished signal, so the frame watches the events of the notes box
  // instead.
  eNotesAdv->installEventFilter(this);
}

// The advanced tabs are shown and selected before the simple ones are hidden, so the tab control
// does not have to pick a page itself. InAdvancedMode is already true when UpdateAdvancedDisplay
// runs.
void TTenancyDetailsFrame::ShowAdvancedView(bool itfFirstDisplay) {
  if (FTenancy) FTenancy->PrepareForValuation();
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsAdvanced), true);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsOther), true);
  pcTenancy->setCurrentWidget(tsAdvanced);
  // Both views use the one AccZonedFrame as the pop-up of their ERV edit, so it is handed over at
  // each switch; ShowSimpleView gives it to eERV.
  eERVAdv->SetPopupControl(AccZonedFrame());
  UpdateAdvancedDisplay(itfFirstDisplay);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsTenancySimple), false);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsOtherSimple), false);
  if (FTenancy) {
    FillValuationGroups();
    RefreshERVLabel();
  }
}

void TTenancyDetailsFrame::ShowSimpleView() {
  // Noted before the tabs are hidden, because hiding the current tab makes Qt select another one.
  const bool wasAdvanced = pcTenancy->currentWidget() == tsAdvanced;
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsTenancySimple), true);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsOtherSimple), true);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsAdvanced), false);
  pcTenancy->setTabVisible(pcTenancy->indexOf(tsOther), false);
  eERV->SetPopupControl(AccZonedFrame());
  if (wasAdvanced || pcTenancy->currentWidget() == tsOther) pcTenancy->setCurrentWidget(tsTenancySimple);
  UpdateFrame();
}

// The mode is read from the visibility of the tab, so hiding or showing tsAdvanced anywhere else
// would change it.
bool TTenancyDetailsFrame::InAdvancedMode() const {
  return pcTenancy->isTabVisible(pcTenancy->indexOf(tsAdvanced));
}

void TTenancyDetailsFrame::UpdateAdvancedDisplay(bool itfFirstDisplay) {
  (void)itfFirstDisplay;
  if (!FTenancy) return;
  // The former value is restored at the end, so a caller that is itself filling the frame stays
  // protected.
  const bool filling = FUpdatingFrame;
  FUpdatingFrame = true;
  TORUTenancy& t = *FTenancy;
  eUnitNameAdv->setText(ToQ(t.UnitAddressName));
  eTenantAdv->setText(ToQ(t.TenantName));
  cbVacantAdv->setChecked(t.CurrentlyVacant());
  eLeaseStartAdv->setText(DateText(t.LeaseStart()));
  eLeaseEndAdv->setText(DateText(t.LeaseEnd()));
  cbUpwardOnlyReviewsAdv->setChecked(t.UpwardOnlyRentReviews);
  eRRFreqAdv->SetValue(t.ReviewPatternInYears());
  eERVAdv->setText(MoneyText(t.ERV()->AmountUnweighted().ToDouble()));
  edFutureUnits2->setText(ToQ(t.NumberOfFutureUnits));
  edAdvancedCovenant->setCurrentText(ToQ(t.CovenantStrengthDescription));
  // setCurrentText changes nothing when no item matches, so a tenancy without a covenant needs the
  // selection cleared explicitly or the previous one could remain.
  if (t.CovenantStrengthDescription.empty()) edAdvancedCovenant->setCurrentIndex(-1);
  SetMemoCommaText(*eNotesAdv, t.Notes());
  FillEventGrid();
  TORUEvent* last = t.EventList()->GetLastCompletedEvent();
  // A lease start directly followed by a rent start has no rent of its own, so the figure is taken
  // from the rent start. With no completed event the tenancy's current rent is used.
  if (last && dynamic_cast<TORULeaseStartEvent*>(last) &&
      dynamic_cast<TORURentStartEvent*>(last->NextEvent()))
    last = last->NextEvent();
  eRentAdv->SetValue(last ? last->NewRent().ToDouble() : t.CurrentRentPA().ToDouble());
  UnitSaleDetailsFrameAdv->SetTenancy(FTenancy);
  FUpdatingFrame = filling;
}

// Rebuilds the grid from the event list, in list order. It also alters the model: an event without
// a rent formula is given its default one, which WriteEventsFromGrid later reads back from the
// cell.
void TTenancyDetailsFrame::FillEventGrid() {
  if (!FTenancy) return;
  FWritingOutEvents = true;
  grEventsCX->setRowCount(0);
  int row = 0;
  for (TORUEvent* e = FTenancy->EventList()->GetFirstEvent(); e; e = e->NextEvent(), ++row) {
    grEventsCX->insertRow(row);
    // A break clause is listed as a lease end with formula 0 and no projected rent. Writing the
    // grid back goes by that text, so the row then becomes whatever class "Lease End" names.
    const bool isBreak = dynamic_cast<TORUBreakClauseEvent*>(e) != nullptr;
    QString formula = "0";
    double projected = 0;
    if (!isBreak) {
      if (e->RentFormula().empty()) e->SetRentFormula(DefaultRentFormula(*FTenancy, *e));
      formula = ToQ(e->RentFormula());
      projected = e->PassingRent().ToDouble();
    }
    grEventsCX->setItem(row, colEvent, Item(isBreak ? "Lease End" : ToQ(GetEventTypeName(e))));
    grEventsCX->setItem(row, colDate, Item(DateText(e->EventDate())));
    auto* done = Item(QString());
    // Ticked when the user said so or when the status shows the event is past, so a tick may
    // appear that the user did not set.
    done->setCheckState(e->CompletedUserDefined || e->Status() == esHistorical ||
                                e->Status() == esCurrentCompleted
                            ? Qt::Checked
                            : Qt::Unchecked);
    grEventsCX->setItem(row, colDone, done);
    grEventsCX->setItem(row, colProjRent, Item(MoneyText(projected), false));
    grEventsCX->setItem(row, colFormula, Item(formula));
  }
  if (row > 0) grEventsCX->setCurrentCell(0, 0);
  FWritingOutEvents = false;
}

// Replaces the tenancy's events with new ones made from the rows, then shows the dates of the
// lease around the valuation day. Pointers to the old events must not be kept across a call.
void TTenancyDetailsFrame::WriteEventsFromGrid() {
  if (!FTenancy) return;
  TORUEventList& events = *FTenancy->EventList();
  events.ClearAllEvents();
  // Updating a projected rent below raises itemChanged, which would call this method again in the
  // middle of the loop. The old value is put back afterwards because a caller may have set the
  // flag itself.
  const bool filling = FWritingOutEvents;
  FWritingOutEvents = true;
  for (int row = 0; row < grEventsCX->rowCount(); ++row) {
    // A cell that was not created has a null item and reads as empty text.
    const auto text = [&](int AColumn) {
      const QTableWidgetItem* item = grEventsCX->item(row, AColumn);
      return item ? item->text() : QString();
    };
    const TORUClassInfo* kind = GetEventClassForTypeName(ToStd(text(colEvent)));
    const TDateTime date = CleanStrToDate(ToStd(text(colDate)));
    // Rows naming no event class, or with no date to place them by, are not events.
    if (!kind || date == 0) continue;
    // Owned here until AddANewEvent takes it over, so an exception on the way does not leak it.
    // Date, formula and tick are set beforehand, and the list receives a finished event.
    std::unique_ptr<TORUEvent> event(CreateEventOfClass(*kind, &events));
    event->UserFixed = true;
    event->SetEventDate(date);
    event->SetRentFormula(ToStd(text(colFormula)));
    const QTableWidgetItem* done = grEventsCX->item(row, colDone);
    event->CompletedUserDefined = done && done->checkState() == Qt::Checked;
    // The unique_ptr is empty after the move, so the event is reached through the returned
    // pointer.
    TORUEvent* added = events.AddANewEvent(std::move(event));
    if (QTableWidgetItem* projected = grEventsCX->item(row, colProjRent))
      projected->setText(MoneyText(added->PassingRent().ToDouble()));
  }
  FWritingOutEvents = filling;
  const TDateTime valuationDay = ValuationDay(*FTenancy);
  // Chooses the lease running at the valuation day, or the first one if none has begun. With lease
  // starts at 40000 and 46000 and a valuation day of 45000, the start shown is 40000, and the end
  // is looked for after that date.
  TORUEvent* start = events.GetLastLeaseStartBeforeDate(valuationDay);
  if (!start) start = events.GetFirstLeaseStart();
  const TDateTime startDate = start ? start->EventDate() : 0;
  // setText raises no editingFinished, so these two lines show the dates without sending them
  // through AdvancedFieldWrite.
  eLeaseStartAdv->setText(DateText(startDate));
  TORUEvent* end = events.GetNextLeaseEndAfterDate(startDate);
  eLeaseEndAdv->setText(end ? DateText(end->EventDate()) : QString());
}

// Stores the fields of both advanced tabs whichever one was edited, so the controls must hold this
// tenancy's values by then. It does nothing while the frame is being filled, or is not active.
void TTenancyDetailsFrame::AdvancedFieldWrite() {
  if (!FrameActive() || !FTenancy || FUpdatingFrame) return;
  TORUTenancy& t = *FTenancy;
  t.UnitAddressName = ToStd(eUnitNameAdv->text());
  t.SetCurrentlyVacant(cbVacantAdv->isChecked());
  t.TenantName = ToStd(eTenantAdv->text());
  t.UpwardOnlyRentReviews = cbUpwardOnlyReviewsAdv->isChecked();
  t.SetLeaseStart(CleanStrToDate(ToStd(eLeaseStartAdv->text())));
  t.SetLeaseEnd(CleanStrToDate(ToStd(eLeaseEndAdv->text())));
  // The tenancy takes whole years, so an entry of 2.9 is stored as 2.
  t.SetReviewPatternInYears(static_cast<int>(std::trunc(eRRFreqAdv->Value())));
  // A pattern of 0 means no reviews, so the next review date is removed too.
  if (eRRFreqAdv->Value() == 0) t.SetNextReview(0);
  eRentAdv->FormatData();
  t.SetCurrentRentPA(Currency::FromDouble(eRentAdv->Value()));
  t.ERV()->SetAmountUnweighted(Currency::FromDouble(CleanStrToFloat(ToStd(eERVAdv->text()))));
  t.SetNotes(MemoCommaText(*eNotesAdv));
  t.CovenantStrengthDescription = ToStd(edAdvancedCovenant->currentText());
  // The weight is the position in the covenant list, so reordering CovenantList would change what
  // stored weights mean; -1 stands for no choice.
  t.CovenantStrengthWeight = edAdvancedCovenant->currentIndex();
  t.NumberOfFutureUnits = ToStd(edFutureUnits2->text());
  // A combo box with nothing selected has index -1, which is raised to 0 to stay inside the enum.
  t.PaymentsMade = static_cast<TTenancyPaymentsMade>(std::max(0, cmbPayType->currentIndex()));
  t.RentInAdvanceOrArrears = rbInArrears->isChecked() ? pdInArrears : pdInAdvance;
  UnitSaleDetailsFrameAdv->UpdateObject();
}

// Stores the fields, lets PrepareForValuation work with UserDefinedEvents off so that events can
// be generated, and turns the flag on again to keep the result as the user's own list.
void TTenancyDetailsFrame::RebuildEventsFromAdvanced() {
  if (!FTenancy) return;
  AdvancedFieldWrite();
  FTenancy->UserDefinedEvents = false;
  try {
    FTenancy->PrepareForValuation();
  } catch (...) {
    FTenancy->UserDefinedEvents = true;
    FillEventGrid();
    throw;
  }
  FTenancy->UserDefinedEvents = true;
  FillEventGrid();
}

void TTenancyDetailsFrame::AdvancedVacantClicked() {
  const bool let = !cbVacantAdv->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblTenantNameAdv, eTenantAdv, lblRentAdv, eRentAdv})
    w->setEnabled(let);
  if (let) {
    // Letting the unit again removes the name only if it is still the placeholder set below; a
    // name typed since then is kept. A blank rent becomes 0, while an existing figure stays.
    if (eTenantAdv->text() == "VACANT") eTenantAdv->clear();
    lblLeaseStartAdv->setText("&Lease Start");
    if (eRentAdv->text().isEmpty()) eRentAdv->SetValue(0);
  } else {
    eTenantAdv->setText("VACANT");
    lblLeaseStartAdv->setText("Assume Start");
    eRentAdv->clear();
  }
  // During loading the labels and enabled states still have to follow the box, but nothing may be
  // written back.
  if (!FUpdatingFrame) UpdateObject();
}
