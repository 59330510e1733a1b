/*
 * Moves a tenancy's payment terms, references, break clause and fixed uplifts between the model
 * and one page of controls. SetTenancy loads the page and UpdateObject writes it back, replacing
 * the uplifts it knows with new ones made from the edits. The break clause takes a separate path:
 * the radio buttons and BreakClauseExit change the event list directly. FFilling silences handlers
 * during loading, FSelectedBCDateChanged records that the user typed a break date, and
 * FDontUpdateBC covers the moment when the pop-up closes. FFixedUplift points at events owned by
 * the model, so it has to follow each replacement of them.
 */
#include "app/ui/tenancy/frOtherTenancyEvents.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "app/ui/controls/FrameText.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/tenancy/LeaseDates.h"
#include "app/ui/tenancy/frBreakClauses.h"
#include "common/ui/ORUQtText.h"
#include "model/events/ORUEvent.h"
#include "model/events/ORUEventList.h"
#include "model/holdings/ORUTenancy.h"

TOtherTenancyEventsFrame::TOtherTenancyEventsFrame(QWidget* AOwner)
    : QFrame(AOwner), FBreakClauseFrame(new TBreakClauseFrame) {
  setObjectName("OtherTenancyEventsFrame");
  auto* layout = new QGridLayout(this);

  auto* payments = new QGroupBox("Payments made", this);
  auto* pl = new QGridLayout(payments);
  rbInAdvance = new QRadioButton("In A&dvance", payments);
  rbInArrears = new QRadioButton("In A&rrears", payments);
  cmbPayType = new QComboBox(payments);
  // UpdateObject casts the index to TTenancyPaymentsMade, so the items must stay in the order of
  // that enum; "English", for example, is value 3.
  cmbPayType->addItems({"Monthly from LS", "Quarterly from LS", "Annually from LS", "English", "New Scottish",
                        "Old Scottish"});
  cmbPayType->setToolTip("What is the frequency of rental payments?");
  pl->addWidget(rbInAdvance, 0, 0);
  pl->addWidget(rbInArrears, 0, 1);
  pl->addWidget(cmbPayType, 1, 0, 1, 2);
  layout->addWidget(payments, 0, 0);

  auto* refs = new QGroupBox(this);
  auto* rl = new QGridLayout(refs);
  cmbActivityCode = new QComboBox(refs);
  cmbActivityCode->setEditable(true);
  edUnitRef = new QLineEdit(refs);
  edTenantRef = new QLineEdit(refs);
  edUse = new QLineEdit(refs);
  int r = 0;
  // The first pair names its type so that the combo box and the line edits all convert to
  // QWidget*. The row number advances after the second widget, which keeps a caption and its edit
  // on one row.
  for (auto [caption, edit] : {std::pair<const char*, QWidget*>{"PISCES Activity Code", cmbActivityCode},
                               {"Unit Ref", edUnitRef},
                               {"Tenant Ref", edTenantRef},
                               {"Use", edUse}}) {
    rl->addWidget(new QLabel(caption, refs), r, 0);
    rl->addWidget(edit, r++, 1);
  }
  layout->addWidget(refs, 0, 1);

  auto* breaks = new QGroupBox("Break", this);
  auto* bl = new QGridLayout(breaks);
  edBreakClausesPopUp = MakePopUpEdit(breaks, dtDateFull);
  edBreakClausesPopUp->SetBlankIfZero(true);
  edBreakClausesPopUp->SetPopupControl(FBreakClauseFrame);
  bl->addWidget(edBreakClausesPopUp, 0, 0, 1, 3);
  bl->addWidget(new QLabel("Whose Break", breaks), 1, 0, 1, 3);
  auto* party = new QButtonGroup(breaks);
  rbBreakClause1Landlord = new QRadioButton("&Landlord", breaks);
  rbBreakClause1Tenant = new QRadioButton("&Tenant", breaks);
  rbBreakClause1Either = new QRadioButton("&Either", breaks);
  int c = 0;
  for (QRadioButton* rb : {rbBreakClause1Landlord, rbBreakClause1Tenant, rbBreakClause1Either}) {
    party->addButton(rb);
    bl->addWidget(rb, 2, c++);
    // A click changes the selected break clause at once. With none selected the choice just stays
    // on the page, and BreakClauseExit reads it when a typed date creates the clause.
    connect(rb, &QRadioButton::clicked, this, [this] {
      if (!FTenancy || FFilling) return;
      if (TORUBreakClauseEvent* selected = FTenancy->EventList()->GetSelectedBreakClause())
        selected->BreakClauseType = rbBreakClause1Landlord->isChecked() ? bctLandlord
                                    : rbBreakClause1Tenant->isChecked() ? bctTenant
                                                                        : bctEither;
    });
  }
  layout->addWidget(breaks, 1, 0);

  auto* uplifts = new QGroupBox(this);
  auto* ul = new QGridLayout(uplifts);
  ul->addWidget(new QLabel("Date", uplifts), 0, 1);
  ul->addWidget(new QLabel("New Rent", uplifts), 0, 2);
  for (int i = 0; i < kUplifts; ++i) {
    // For i = 0 the caption is "Uplift &1", and since the date edit is the label's buddy, Alt+1
    // moves the focus there.
    auto* upliftLabel = new QLabel(QString("Uplift &%1").arg(i + 1), uplifts);
    ul->addWidget(upliftLabel, i + 1, 0);
    edFixedUpliftDate[i] = MakeEdit(uplifts, dtDateFull);
    upliftLabel->setBuddy(edFixedUpliftDate[i]);
    edFixedUpliftDate[i]->SetBlankIfZero(true);
    // Lets text such as Y2 pass although it is not a date; UpliftExit turns it into one when the
    // edit is left.
    edFixedUpliftDate[i]->SetAlsoAccepts(IsYearsAfterLeaseStartText);
    edFixedUpliftDate[i]->setToolTip("Y2, Y3 and so on mean after 2 years, after 3 years");
    edFixedUpliftAmount[i] = MakeEdit(uplifts, dtCurrency);
    edFixedUpliftAmount[i]->SetAllowNegative(false);
    ul->addWidget(edFixedUpliftDate[i], i + 1, 1);
    ul->addWidget(edFixedUpliftAmount[i], i + 1, 2);
    for (TORUrzEdit* edit : {edFixedUpliftDate[i], edFixedUpliftAmount[i]})
      connect(edit, &QLineEdit::editingFinished, this, [this, edit] { UpliftExit(edit); });
  }
  btnClearAll = new QPushButton("Clear All", uplifts);
  btnClearAll->setToolTip("Clear all fixed uplifts");
  ul->addWidget(btnClearAll, kUplifts + 1, 2);
  // Clearing from code emits no editingFinished, so this empties the edits alone. The model's
  // uplifts change when UpdateObject next rebuilds them from the edits.
  connect(btnClearAll, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < kUplifts; ++i) {
      edFixedUpliftDate[i]->clear();
      edFixedUpliftAmount[i]->clear();
    }
  });
  layout->addWidget(uplifts, 0, 2, 2, 1);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(3, 1);

  // QLineEdit::textEdited reports typing but not setText, so showing a clause from code does not
  // count as a change of date.
  connect(edBreakClausesPopUp, &QLineEdit::textEdited, this, [this] { FSelectedBCDateChanged = true; });
  connect(edBreakClausesPopUp, &QLineEdit::editingFinished, this, &TOtherTenancyEventsFrame::BreakClauseExit);
  edBreakClausesPopUp->OnInitPopup = [this] { FBreakClauseFrame->SetTenancy(FTenancy); };
  // Runs when the pop-up closes. The clause may have been changed there, so it is shown afresh;
  // FDontUpdateBC makes BreakClauseExit ignore anything raised meanwhile, and the changed flag is
  // dropped before listeners are told.
  edBreakClausesPopUp->OnCloseUp = [this] {
    FDontUpdateBC = true;
    ShowSelectedBreakClause();
    edBreakClausesPopUp->FormatData();
    FDontUpdateBC = false;
    FSelectedBCDateChanged = false;
    DetailsChanged();
  };
  connect(FBreakClauseFrame, &TBreakClauseFrame::OkClicked, edBreakClausesPopUp,
          &TORUcxPopUpEdit::ClosePopup);
}

// The old uplift pointers and edits are dropped before the null check, so pointers into a previous
// tenancy's list cannot reach UpdateObject. PrepareForValuation runs before the events are read,
// so the pointers stored below are to the events present after it.
void TOtherTenancyEventsFrame::SetTenancy(TORUTenancy* ATenancy) {
  FTenancy = ATenancy;
  FFixedUplift.fill(nullptr);
  for (int i = 0; i < kUplifts; ++i) {
    edFixedUpliftDate[i]->clear();
    edFixedUpliftAmount[i]->clear();
  }
  if (!FTenancy) return;
  FFilling = true;
  FTenancy->PrepareForValuation();
  rbInAdvance->setChecked(FTenancy->RentInAdvanceOrArrears == pdInAdvance);
  rbInArrears->setChecked(FTenancy->RentInAdvanceOrArrears == pdInArrears);
  cmbPayType->setCurrentIndex(FTenancy->PaymentsMade);
  cmbActivityCode->setCurrentText(ToQ(FTenancy->PiscesActivityCode));
  edUnitRef->setText(ToQ(FTenancy->UnitRef));
  edTenantRef->setText(ToQ(FTenancy->TenantRef));
  edUse->setText(ToQ(FTenancy->TenantUsage));
  ShowSelectedBreakClause();
  TORUFixedUpliftList* list = FTenancy->EventList()->FixedUpliftList();
  int i = 0;
  // An event that is not a fixed uplift is passed over without using up a slot, so the slots fill
  // without gaps. A ninth uplift is not shown, and since UpdateObject removes just the events held
  // in FFixedUplift, it stays in the list.
  for (TORUEvent* e = list ? list->GetFirstEvent() : nullptr; e && i < kUplifts; e = e->NextEvent()) {
    auto* uplift = dynamic_cast<TORUFixedUpliftEvent*>(e);
    if (!uplift) continue;
    // Drops the time of day: a serial of 45000.75 is shown as day 45000.
    edFixedUpliftDate[i]->setText(DateText(std::trunc(uplift->EventDate())));
    edFixedUpliftAmount[i]->SetValue(uplift->UpLiftAmount().ToDouble());
    FFixedUplift[i++] = uplift;
  }
  FSelectedBCDateChanged = false;
  FFilling = false;
}

// Called both while SetTenancy is filling and when the pop-up closes, so it puts FFilling back to
// its former value instead of clearing it. With no clause selected the date is blank and Either is
// checked.
void TOtherTenancyEventsFrame::ShowSelectedBreakClause() {
  if (!FTenancy) return;
  const bool filling = FFilling;
  FFilling = true;
  TORUBreakClauseEvent* selected = FTenancy->EventList()->GetSelectedBreakClause();
  if (selected) {
    edBreakClausesPopUp->setText(DateText(selected->EventDate()));
    (selected->BreakClauseType == bctLandlord ? rbBreakClause1Landlord
     : selected->BreakClauseType == bctTenant ? rbBreakClause1Tenant
                                              : rbBreakClause1Either)
        ->setChecked(true);
  } else {
    edBreakClausesPopUp->SetValue(0);
    rbBreakClause1Either->setChecked(true);
  }
  // With two or more clauses the edit is for display, because blanking it would make
  // BreakClauseExit clear the whole list; changes are then made in the pop-up.
  edBreakClausesPopUp->SetToReadOnly(NumberOfBreakClauses() > 1);
  FFilling = filling;
}

// Acts once per typed change. A date moves the selected clause or creates one, a blank edit clears
// the break clauses if one is selected, and text giving no positive date leaves the model as it
// was.
void TOtherTenancyEventsFrame::BreakClauseExit() {
  if (FDontUpdateBC || !FSelectedBCDateChanged || !FTenancy) {
    FSelectedBCDateChanged = false;
    return;
  }
  TORUEventList* events = FTenancy->EventList();
  TORUBreakClauseEvent* selected = events->GetSelectedBreakClause();
  if (!edBreakClausesPopUp->text().trimmed().isEmpty()) {
    const TDateTime date = EditDate(*edBreakClausesPopUp, selected ? selected->EventDate() : 0);
    if (date > 0) {
      if (selected) {
        // The new date must be in the event before MoveEvent gets it, since the list is asked to
        // place the event again.
        selected->SetEventDate(date);
        events->BreakClauseList()->MoveEvent(selected);
      } else {
        selected = events->AddNewBreakClause(date, true);
      }
      selected->BreakClauseType = rbBreakClause1Landlord->isChecked() ? bctLandlord
                                  : rbBreakClause1Tenant->isChecked() ? bctTenant
                                                                      : bctEither;
    }
  } else if (selected) {
    events->BreakClauseList()->ClearAllEvents();
  }
  FSelectedBCDateChanged = false;
}

// Serves both the date and the amount edit. Y2 becomes the date two years after the lease start,
// while a result of 0 means the text is no such shorthand and stays. The model is updated before
// DetailsChanged, so a listener finds the new uplifts in it.
void TOtherTenancyEventsFrame::UpliftExit(TORUrzEdit* AEdit) {
  if (FFilling) return;
  const TDateTime years = YearsAfterLeaseStart(AEdit->text(), FTenancy);
  if (years != 0) AEdit->setText(DateText(years));
  AEdit->FormatData();
  UpdateObject();
  DetailsChanged();
}

void TOtherTenancyEventsFrame::DetailsChanged() {
  if (OnDetailsChanged) OnDetailsChanged();
}

void TOtherTenancyEventsFrame::UpdateObject() {
  if (!FTenancy || FFilling) return;
  FTenancy->PiscesActivityCode = ToStd(cmbActivityCode->currentText());
  FTenancy->PaymentsMade = static_cast<TTenancyPaymentsMade>(cmbPayType->currentIndex());
  FTenancy->RentInAdvanceOrArrears = rbInArrears->isChecked() ? pdInArrears : pdInAdvance;
  FTenancy->UnitRef = ToStd(edUnitRef->text());
  FTenancy->TenantRef = ToStd(edTenantRef->text());
  FTenancy->TenantUsage = ToStd(edUse->text());
  // A user-fixed first uplift marks the events as entered elsewhere, so the uplifts are left
  // alone; the payment terms and references above have been stored by then.
  if (FFixedUplift[0] && FFixedUplift[0]->UserFixed) return;
  TORUFixedUpliftList* list = FTenancy->EventList()->FixedUpliftList();
  if (!list) return;
  // Taken by reference so that the slot itself is set to null once its event has left the list;
  // the pointer must not be used after that.
  for (TORUFixedUpliftEvent*& uplift : FFixedUplift) {
    if (uplift) list->RemoveAnEvent(uplift);
    uplift = nullptr;
  }
  // Rows without a date are skipped, even if they have an amount. Slots here match rows: dates in
  // rows 0 and 2 fill slots 0 and 2 and leave slot 1 null.
  for (int i = 0; i < kUplifts; ++i) {
    const TDateTime date = EditDate(*edFixedUpliftDate[i], 0);
    if (date == 0) continue;
    edFixedUpliftAmount[i]->FormatData();
    TORUFixedUpliftEvent* uplift = list->AddNewFixedUplift(std::trunc(date), edFixedUpliftAmount[i]->Value());
    uplift->SetStatus(esCurrentDateAndRentSet);
    FFixedUplift[i] = uplift;
  }
}

int TOtherTenancyEventsFrame::NumberOfBreakClauses() const {
  if (!FTenancy || !FTenancy->EventList()->BreakClauseList()) return 0;
  return FTenancy->EventList()->BreakClauseList()->NumberOfEvents();
}

int TOtherTenancyEventsFrame::NumberOfFixedUplifts() const {
  int n = 0;
  // Adds 1 for a filled slot and 0 for a null one, so gaps do no harm and the result is at most
  // kUplifts.
  for (const TORUFixedUpliftEvent* uplift : FFixedUplift) n += uplift != nullptr;
  return n;
}
