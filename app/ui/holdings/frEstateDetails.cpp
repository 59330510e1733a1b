/*
 * Shows one estate on a set of tabs and writes the user's edits back into it. SetDisplayObject
 * chooses the estate, ShowEstate copies it into the controls, and UpdateObject copies all the
 * controls back through UpdateMultiSelectObject. Both directions do nothing while the frame is
 * inactive, and FtfUpdatingFrame keeps the controls from writing back while they are being filled.
 * Previous valuations pass through an in-memory dataset that feeds a grid. Notices from the data
 * module refresh the frame when the estate or its figures change elsewhere.
 */
#include "app/ui/holdings/frEstateDetails.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dmKestro.h"
#include "app/ui/analysis/frAnalysisByRentChart.h"
#include "app/ui/analysis/frTenancyCharts.h"
#include "app/ui/controls/ORUcxPopUpEdit.h"
#include "app/ui/common/fmEditLookUpList.h"
#include "app/ui/holdings/HoldingFrameHelpers.h"
#include "app/ui/tenancy/frDiary.h"
#include "app/ui/tenancy/frSalePricePopUp.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUdit.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "platform/StringList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

// The position in this list is the key to an address part throughout the frame: the hints,
// AddressField and AddressEdits use the same order. Connect relies on fixed positions too, such as
// 4 for the town, so an insertion shifts them all.
const char* const kAddressCaptions[] = {"Unit Name",  "Number",        "Street",   "Locality", "Town",
                                        "Admin Area", "Postal County", "Postcode", "Country"};
const char* const kAddressHints[] = {"BS7666: Secondary Addressable Object (eg. Unit Name)",
                                     "The building or street number",
                                     "The street name",
                                     "The locality",
                                     "The town",
                                     "The administrative area (eg. Birmingham, London)",
                                     "The postal county, if applicable",
                                     "The postcode - click arrow for related web resources",
                                     "The country"};

// Returns a pointer into the address itself, so ShowEstate can read and UpdateMultiSelectObject
// can write through the same table. AIndex must be 0 to 8; it is not checked.
std::string* AddressField(TORUAddress& AAddress, int AIndex) {
  std::string* fields[] = {&AAddress.SecondaryAddressableObject,
                           &AAddress.PrimaryAddressableObject,
                           &AAddress.Street,
                           &AAddress.Locality,
                           &AAddress.Town,
                           &AAddress.AdministrativeArea,
                           &AAddress.PostalCounty,
                           &AAddress.PostCode,
                           &AAddress.Country};
  return fields[AIndex];
}

TKestroDM* DM() { return KestroDM(); }

// Refilling would lose the choice, so the current text is looked up again afterwards. If it has
// gone from the list, findText gives -1 and the box shows no selection.
void FillCombo(QComboBox* ABox, const TStringList& AList) {
  const QString current = ABox->currentText();
  ABox->clear();
  for (int i = 0; i < AList.Count(); ++i) ABox->addItem(ToQ(AList[i]));
  ABox->setCurrentIndex(ABox->findText(current));
}

// The platform's "never sold" date.
bool NoSaleDate(TDateTime ADate) { return ADate == 0 || ADate == EncodeDate(9999, 9, 9); }

// The small rent chart needs more height than this.
constexpr int kSmallChartMinHeight = 144;

}  // namespace

// The order matters: Build hands the dataset to the grid's model, Connect needs the widgets that
// Build makes, and the subscriptions come last so that a notice finds a finished frame.
TEstateDetailsFrame::TEstateDetailsFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : TBaseFrame(AOwner, iObject), FPreviousValuations(std::make_unique<TClientDataSet>()) {
  setObjectName("EstateDetailsFrame");
  TClientDataSet& ds = *FPreviousValuations;
  ds.FieldDefs().Add("ORUID", TFieldType::ftString, 15);
  ds.FieldDefs().Add("NetValue", TFieldType::ftFloat);
  ds.FieldDefs().Add("GrossValue", TFieldType::ftFloat);
  ds.FieldDefs().Add("Date", TFieldType::ftDateTime);
  ds.CreateDataSet();
  ds.FieldByName("ORUID").SetVisible(false);
  ds.FieldByName("NetValue").SetDisplayLabel("Net Value");
  ds.FieldByName("NetValue").SetDisplayFormat("###,###,###");
  ds.FieldByName("GrossValue").SetDisplayLabel("Gross Value");
  ds.FieldByName("GrossValue").SetDisplayFormat("###,###,###");
  ds.FieldByName("Date").SetDisplayFormat("dd mmm yyyy");
  Build();
  Connect();
  LoadLookupLists();
  // A null object or one that is not an estate leaves FEstate null, and ShowEstate and
  // UpdateObject then return at once.
  FEstate = dynamic_cast<TORUEstate*>(iObject);
  // The handlers capture this, so the subscriptions are kept in a member of the frame. Without a
  // data module the frame still works but hears of no changes.
  if (TKestroDM* dm = DM()) {
    auto refresh = [this](TORUNotify*) { UpdateFrame(); };
    FSubscriptions.push_back(
        dm->NotifyEstateDetailsChanged.Subscribe("EstateDetailsFrame", nullptr, refresh));
    // The run of the notice prepared the estate when it valued it or a holding above it.
    FSubscriptions.push_back(dm->NotifyNewCalculation.Subscribe(
        "EstateDetailsFrame", nullptr,
        [this, dm](TORUNotify*) { ShowEstate(!dm->PreparedByTheRunJustEnded(FEstate)); }));
    // The estate is read into the controls before it is written back. The other way round, the old
    // contents of the controls would overwrite the edit just made elsewhere.
    FSubscriptions.push_back(dm->NotifyCurrentObjectHasBeenEditedElsewhere.Subscribe(
        "EstateDetailsFrame", nullptr, [this](TORUNotify*) {
          UpdateFrame();
          UpdateObject();
        }));
    // While a frame is inactive, ShowEstate and UpdateObject return early. SetDisplayObject makes
    // it active again once it is given an estate.
    FSubscriptions.push_back(dm->NotifyNewFileLoaded.Subscribe(
        "EstateDetailsFrame",
        [this](TORUNotify*) {
          SetFrameActive(false);
          FRentAnalysisFrame->SetHoldingObject(nullptr);
        },
        nullptr));
  }
}

// The model is a Qt child of the frame and is deleted by the QObject base, after the members have
// gone. It must let go of the dataset here, or it would outlive the data it points to.
TEstateDetailsFrame::~TEstateDetailsFrame() {
  if (FPreviousModel) FPreviousModel->SetDataSet(nullptr);
}

void TEstateDetailsFrame::Build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pcEstate = new QTabWidget(this);
  outer->addWidget(pcEstate);

  // Summary
  auto* summary = new QWidget;
  pcEstate->addTab(summary, "Summary");
  auto* sumLayout = new QGridLayout(summary);
  eEstateName = MakeEdit(summary, "eEstateName", dtText);
  auto* nameLabel = new QLabel("Property &Name", summary);
  nameLabel->setBuddy(eEstateName);
  sumLayout->addWidget(nameLabel, 0, 0);
  sumLayout->addWidget(eEstateName, 0, 1, 1, 3);
  // Two label and box pairs share a row: box 3, "Loans", lands in row 2 with its label in column 2
  // and its box in column 3. ShowEstate fills the boxes by position, so its values must keep this
  // order.
  const char* boxes[] = {"Tenancies", "Total ERV", "Costs", "Loans", "Total Borrowings", "Total Area"};
  for (int i = 0; i < 6; ++i) {
    SummaryBoxes[i] = new QLineEdit(summary);
    SummaryBoxes[i]->setReadOnly(true);
    SummaryBoxes[i]->setAlignment(Qt::AlignRight);
    SummaryBoxes[i]->setAccessibleName(boxes[i]);
    sumLayout->addWidget(new QLabel(boxes[i], summary), 1 + i / 2, (i % 2) * 2);
    sumLayout->addWidget(SummaryBoxes[i], 1 + i / 2, (i % 2) * 2 + 1);
  }
  // Contracted rents fill the left pair of columns and passing rents the right, four rows each:
  // label 5, "Passing GR", lands in row 5, columns 2 and 3. The amounts in ShowEstate follow the
  // same order.
  const char* rents[] = {"Contracted Rent", "Contracted GR", "Contracted Rev Adj", "Contracted Total",
                         "Passing Rent",    "Passing GR",    "Passing Rev Adj",    "Passing Total"};
  for (int i = 0; i < 8; ++i) {
    RentLabels[i] = new QLabel(summary);
    RentLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RentLabels[i]->setAccessibleName(rents[i]);
    sumLayout->addWidget(new QLabel(rents[i], summary), 4 + i % 4, (i / 4) * 2);
    sumLayout->addWidget(RentLabels[i], 4 + i % 4, (i / 4) * 2 + 1);
  }
  pnChart = new QWidget(summary);
  pnChart->setObjectName("pnChart");
  auto* chartLayout = new QVBoxLayout(pnChart);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  FTenancyAnalysisFrameSmall = new TTenancyAnalysisFrame(pnChart);
  FTenancyAnalysisFrameSmall->setObjectName("SmallerChart");
  FTenancyAnalysisFrameSmall->Look = {chart_colors::clBlue, chart_colors::clRed, Qt::AlignRight};
  chartLayout->addWidget(FTenancyAnalysisFrameSmall);
  // The frame watches the panel rather than the chart, because the panel goes on being resized
  // while the chart inside it is hidden. See eventFilter.
  pnChart->installEventFilter(this);
  sumLayout->addWidget(pnChart, 8, 0, 1, 4);
  sumLayout->setRowStretch(8, 1);

  // Address and sale
  auto* address = new QWidget;
  // Qt takes a single "&" in a tab caption as a shortcut mark, so "&&" is needed to show one.
  pcEstate->addTab(address, "Address && Sale Info");
  auto* addrLayout = new QGridLayout(address);
  for (int i = 0; i < 9; ++i) {
    AddressEdits[i] = MakeEdit(address, kAddressCaptions[i], dtText);
    AddressEdits[i]->setToolTip(kAddressHints[i]);
    AddressEdits[i]->setAccessibleName(kAddressCaptions[i]);
    addrLayout->addWidget(new QLabel(kAddressCaptions[i], address), i, 0);
    addrLayout->addWidget(AddressEdits[i], i, 1);
  }
  btnWebLinks = new QToolButton(address);
  btnWebLinks->setObjectName("btnWebLinks");
  btnWebLinks->setText("Web");
  btnWebLinks->setPopupMode(QToolButton::InstantPopup);
  // The menu starts empty; the aboutToShow handler in Connect fills it each time it opens. The
  // button sits in row 7, beside the postcode.
  btnWebLinks->setMenu(new QMenu(btnWebLinks));
  addrLayout->addWidget(btnWebLinks, 7, 2);
  lbExplanation = new QLabel(address);
  lbExplanation->setObjectName("lbExplanation");
  lbExplanation->setWordWrap(true);
  addrLayout->addWidget(lbExplanation, 9, 0, 1, 3);
  cbSellEarly = new QCheckBox("Sell this property early (Portfolio IRR only)", address);
  cbSellEarly->setObjectName("cbSellEarly");
  addrLayout->addWidget(cbSellEarly, 0, 3);
  grpSaleDetails = new QGroupBox("Sale details", address);
  auto* sale = new QFormLayout(grpSaleDetails);
  edSaleDate = MakeEdit(grpSaleDetails, "edSaleDate", dtDateFull);
  edSalePrice = new TORUcxPopUpEdit(grpSaleDetails);
  edSalePrice->setObjectName("edSalePrice");
  edSalePrice->SetDataType(dtCurrency);
  edSalePrice->SetDecimalPlaces(0);
  FSalePriceFrame = new TSalePricePopupFrame;
  edSalePrice->SetPopupControl(FSalePriceFrame);
  cbRepayLoan = new QComboBox(grpSaleDetails);
  cbRepayLoan->setObjectName("cbRepayLoan");
  sale->addRow("Sale date", edSaleDate);
  sale->addRow("Sale price", edSalePrice);
  sale->addRow(new QLabel("After repaying loans on this property, use any surplus to", grpSaleDetails));
  sale->addRow(cbRepayLoan);
  addrLayout->addWidget(grpSaleDetails, 1, 3, 6, 1);
  addrLayout->setRowStretch(10, 1);

  // This page is kept in a member because ShowEstate hides its tab when the valuation is zero.
  tsAnalysis = new QWidget;
  tsAnalysis->setObjectName("tsAnalysis");
  auto* analysisLayout = new QVBoxLayout(tsAnalysis);
  analysisLayout->setContentsMargins(0, 0, 0, 0);
  FRentAnalysisFrame = new TAnalysisByRentChartFrame(tsAnalysis);
  analysisLayout->addWidget(FRentAnalysisFrame);
  pcEstate->addTab(tsAnalysis, "Analysis");
  FDiaryFrame = new TDiaryFrame;
  pcEstate->addTab(FDiaryFrame, "Diary");

  // Notes and other information
  auto* notes = new QWidget;
  pcEstate->addTab(notes, "Notes && Other Info");
  auto* notesLayout = new QGridLayout(notes);
  memNotes = new QPlainTextEdit(notes);
  memNotes->setObjectName("memNotes");
  notesLayout->addWidget(new QLabel("Notes", notes), 0, 0);
  notesLayout->addWidget(memNotes, 1, 0, 6, 1);
  auto* other = new QFormLayout;
  cbRegion = new QComboBox(notes);
  cbRegion->setObjectName("cbRegion");
  cbUse = new QComboBox(notes);
  cbUse->setObjectName("cbUse");
  auto* editRegions = new QPushButton("Edit Region List...", notes);
  auto* editUses = new QPushButton("Edit Sector List...", notes);
  connect(editRegions, &QPushButton::clicked, this, &TEstateDetailsFrame::EditRegionList);
  connect(editUses, &QPushButton::clicked, this, &TEstateDetailsFrame::EditUseList);
  other->addRow("Region", cbRegion);
  other->addRow(QString(), editRegions);
  other->addRow("Sector/ Use", cbUse);
  other->addRow(QString(), editUses);
  edPropRef = MakeEdit(notes, "edPropRef", dtText);
  other->addRow("Prop Ref", edPropRef);
  notesLayout->addLayout(other, 1, 1);
  auto* previous = new QGroupBox("Previous Valuations", notes);
  auto* prevLayout = new QVBoxLayout(previous);
  FPreviousModel = new TDataSetItemModel(FPreviousValuations.get(), this);
  grdPreviousValuations = new QTableView(previous);
  grdPreviousValuations->setObjectName("grdPreviousValuations");
  grdPreviousValuations->setModel(FPreviousModel);
  grdPreviousValuations->horizontalHeader()->setStretchLastSection(true);
  prevLayout->addWidget(grdPreviousValuations);
  auto* prevButtons = new QHBoxLayout;
  auto* add = new QPushButton("Add", previous);
  auto* del = new QPushButton("Delete", previous);
  connect(add, &QPushButton::clicked, this, &TEstateDetailsFrame::AddPreviousValuation);
  connect(del, &QPushButton::clicked, this, &TEstateDetailsFrame::DeletePreviousValuation);
  prevButtons->addWidget(add);
  prevButtons->addWidget(del);
  prevButtons->addStretch();
  prevLayout->addLayout(prevButtons);
  notesLayout->addWidget(previous, 2, 1, 4, 1);
  cbValuationIsZero = new QCheckBox("Property's valuation is zero", notes);
  cbValuationIsZero->setObjectName("cbValuationIsZero");
  notesLayout->addWidget(cbValuationIsZero, 6, 1);
}

// The signals are chosen by who causes them. textEdited, activated and clicked come from the user
// alone, so filling the controls in ShowEstate does not set them off. toggled also follows
// setChecked, so its handler has to test FtfUpdatingFrame.
void TEstateDetailsFrame::Connect() {
  auto writeNow = [this] { WriteNow(); };
  connect(eEstateName, &QLineEdit::textEdited, this, writeNow);
  connect(edPropRef, &QLineEdit::textEdited, this, writeNow);
  // Unit name, street, town and postcode write as soon as editing ends. Each write stores all nine
  // boxes, so the other five go along with them.
  for (int i : {0, 2, 4, 7}) connect(AddressEdits[i], &QLineEdit::editingFinished, this, writeNow);
  connect(cbRegion, &QComboBox::activated, this, writeNow);
  connect(cbUse, &QComboBox::activated, this, writeNow);
  connect(cbSellEarly, &QCheckBox::toggled, this, [this](bool on) {
    grpSaleDetails->setEnabled(on);
    if (!FtfUpdatingFrame) UpdateObject();
  });
  connect(edSaleDate, &QLineEdit::editingFinished, this, [this] {
    if (FEstate && !FtfUpdatingFrame && !edSaleDate->text().isEmpty())
      FEstate->SetSaleDate(edSaleDate->Date());
  });
  // Entry 0 is "Go directly into Cashflow" and is stored as an empty ID. The other entries carry
  // the ORUID of their loan as item data, so the caption can change without breaking the choice.
  connect(cbRepayLoan, &QComboBox::activated, this, [this](int AIndex) {
    if (!FEstate || FtfUpdatingLoansList) return;
    FEstate->RepayFromSaleLoanID =
        AIndex <= 0 ? std::string() : ToStd(cbRepayLoan->itemData(AIndex).toString());
  });
  // The tick is written first, because UpdateFrame sets the box from the estate and would undo it.
  // The refresh then prepares the estate again and shows or hides the Analysis tab.
  connect(cbValuationIsZero, &QCheckBox::clicked, this, [this] {
    UpdateObject();
    UpdateFrame();
  });
  // The estate is handed over each time the popup opens, so it works on the one shown now and not
  // on the one shown when the frame was built.
  edSalePrice->OnInitPopup = [this] { FSalePriceFrame->SetEstate(FEstate); };
  edSalePrice->OnCloseUp = [this] { SalePriceChosen(); };
  connect(FSalePriceFrame, &TSalePricePopupFrame::Closed, edSalePrice, &TORUcxPopUpEdit::ClosePopup);
  // The links take their values from the boxes at the moment the menu opens, so text not yet
  // written to the estate counts too. Only filled parts are joined: number "12" and street "High
  // Street" with no unit name or locality give "12 High Street".
  connect(btnWebLinks->menu(), &QMenu::aboutToShow, this, [this] {
    FWebLinks.SetPostCode(edPostCode()->text());
    FWebLinks.TownName = AddressEdits[4]->text();
    FWebLinks.SiteName = eEstateName->text();
    QStringList parts;
    for (int i = 0; i < 4; ++i)
      if (!AddressEdits[i]->text().trimmed().isEmpty()) parts << AddressEdits[i]->text().trimmed();
    FWebLinks.Address = parts.join(' ');
    FWebLinks.PopulateMenu(*btnWebLinks->menu());
  });
  // This signal covers the whole application, so the loop picks out the address boxes. Their tool
  // tips double as the explanation text, which WriteNow clears after an edit.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ANow) {
    for (TORUdit* edit : AddressEdits)
      if (edit == ANow) lbExplanation->setText(edit->toolTip());
  });
}

// A price other than the cancel value -1 goes into the estate with its date.
void TEstateDetailsFrame::SalePriceChosen() {
  if (!FEstate || !FrameActive() || FSalePriceFrame->SalePrice() == -1) return;
  edSalePrice->SetValue(FSalePriceFrame->SalePrice());
  FEstate->SalePrice = FSalePriceFrame->SalePrice();
  FEstate->SetSaleDate(FSalePriceFrame->SaleDate());
  ShowDate(edSaleDate, NoSaleDate(FEstate->SaleDate()) ? 0 : FEstate->SaleDate());
}

bool TEstateDetailsFrame::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // A height of 144 still hides the chart and 145 shows it. The event is passed on to the base
  // class either way.
  if (AWatched == pnChart && AEvent->type() == QEvent::Resize)
    FTenancyAnalysisFrameSmall->setVisible(pnChart->height() > kSmallChartMinHeight);
  return TBaseFrame::eventFilter(AWatched, AEvent);
}

// The explanation is cleared only after an edit by the user; during a refresh it stays.
void TEstateDetailsFrame::WriteNow() {
  if (FtfUpdatingFrame) return;
  UpdateObject();
  lbExplanation->clear();
}

TORUSaveableObject* TEstateDetailsFrame::GetDisplayObject() const { return FEstate; }

// FEstate and the active state must be set before UpdateFrame, which otherwise returns without
// showing anything. With null or another type of object the frame goes inactive, its boxes keep
// their old text, and the previous valuations are emptied.
void TEstateDetailsFrame::SetDisplayObject(TORUSaveableObject* Value) {
  FEstate = dynamic_cast<TORUEstate*>(Value);
  FDiaryFrame->SetCashflowObject(FEstate);
  TBaseFrame::SetDisplayObject(Value);
  SetFrameActive(FEstate != nullptr);
  UpdateFrame();
  FillPreviousValuations();
  const bool usedInReports = FRentAnalysisFrame->UsedInReports;
  // The flag is raised just for the SetHoldingObject call and then put back, so the chart frame's
  // own setting survives a change of estate.
  FRentAnalysisFrame->UsedInReports = true;
  FRentAnalysisFrame->SetHoldingObject(FEstate);
  FRentAnalysisFrame->UsedInReports = usedInReports;
  FTenancyAnalysisFrameSmall->SetCashflowObject(FEstate);
}

void TEstateDetailsFrame::LoadLookupLists() {
  TKestroDM* dm = DM();
  if (!dm) return;
  TStringList regions, uses;
  dm->GetRegionsAsStringList(regions);
  dm->GetUsesAsStringList(uses);
  FillCombo(cbRegion, regions);
  FillCombo(cbUse, uses);
}

void TEstateDetailsFrame::UpdateFrame() { ShowEstate(true); }

// APrepare is false when a calculation run has just prepared this estate, which saves doing the
// work twice. FPreparations counts the times it was done here.
void TEstateDetailsFrame::ShowEstate(bool APrepare) {
  if (!FrameActive() || !FEstate) return;
  // Setting cbSellEarly below emits toggled. Without this flag its handler would call UpdateObject
  // halfway through, and the region and use of the estate shown before would be written into the
  // new one.
  FtfUpdatingFrame = true;
  if (APrepare) {
    FEstate->PrepareForValuation();
    ++FPreparations;
  }
  TORUAddress& address = *FEstate->BS7666Address();
  for (int i = 0; i < 9; ++i) SetEditText(AddressEdits[i], *AddressField(address, i));
  SetEditText(eEstateName, FEstate->EstateName);
  // Notes are stored as one comma-separated string with an entry per line, so lines "Roof" and
  // "Lift" are held as Roof,Lift and shown on two lines. UpdateMultiSelectObject does the reverse.
  TStringList notes;
  notes.SetCommaText(FEstate->Notes());
  memNotes->setPlainText(ToQ(notes.Text()).trimmed());
  edSalePrice->SetValue(FEstate->SalePrice);
  // Both "no sale" values, 0 and 9 September 9999, show as an empty box. An empty box is not
  // written back, so looking at an unsold estate leaves its date alone.
  ShowDate(edSaleDate, NoSaleDate(FEstate->SaleDate()) ? 0 : FEstate->SaleDate());
  cbSellEarly->setChecked(FEstate->SellPropertyEarly);
  grpSaleDetails->setEnabled(FEstate->SellPropertyEarly);
  const QString values[] = {
      QString::number(FEstate->GetNumberOfTenancies()), ToQ(FEstate->GetTotalERVAsString()),
      QString::number(FEstate->GetNumberOfAllCosts()),  QString::number(FEstate->GetNumberOfLoans()),
      ToQ(FEstate->GetTotalPrincipalOfLoansAsString()), WholeNumberText(FEstate->GetTotalArea())};
  for (int i = 0; i < 6; ++i) SummaryBoxes[i]->setText(values[i]);
  const THORentSummaryRec rents = FEstate->GetInitialRentSummaryRec();
  const double amounts[] = {rents.ContractedGrossRent, rents.ContractedGroundRent, rents.ContractedRevAdj,
                            rents.ContractedTotal,     rents.PassingGrossRent,     rents.PassingGroundRent,
                            rents.PassingRevAdj,       rents.PassingTotal};
  for (int i = 0; i < 8; ++i) RentLabels[i]->setText(MoneyText(amounts[i]));
  // MatchFixedString ignores case, so a stored "retail" finds "Retail". A name missing from the
  // list gives -1 and no selection.
  cbRegion->setCurrentIndex(cbRegion->findText(ToQ(FEstate->Region), Qt::MatchFixedString));
  cbUse->setCurrentIndex(cbUse->findText(ToQ(FEstate->PrimaryUse), Qt::MatchFixedString));
  SetEditText(edPropRef, FEstate->PropertyReference);
  cbValuationIsZero->setChecked(FEstate->ValuationIsZero());
  pcEstate->setTabVisible(pcEstate->indexOf(tsAnalysis), !FEstate->ValuationIsZero());

  FtfUpdatingLoansList = true;
  cbRepayLoan->clear();
  cbRepayLoan->addItem("Go directly into Cashflow");
  // Loans are looked for among all children of the estate's parent, so the list offers the loans
  // that stand beside the estate in the tree. An estate with no parent gets the cashflow entry
  // alone.
  if (const TORUObject* parent = FEstate->Parent())
    for (int i = 0; i < parent->NumberOfChildren(); ++i)
      if (const auto* loan = dynamic_cast<const TORULoan*>(parent->Child(i)))
        cbRepayLoan->addItem(ToQ("Repay loan: " + loan->ShortName()), ToQ(loan->ORUID()));
  const int chosen =
      FEstate->RepayFromSaleLoanID.empty() ? -1 : cbRepayLoan->findData(ToQ(FEstate->RepayFromSaleLoanID));
  // findData gives -1 for a loan that is no longer there, and max turns that into entry 0. The
  // estate keeps its stored ID until the user picks an entry.
  cbRepayLoan->setCurrentIndex(std::max(0, chosen));
  FtfUpdatingLoansList = false;
  FtfUpdatingFrame = false;
}

void TEstateDetailsFrame::FillPreviousValuations() {
  TClientDataSet& ds = *FPreviousValuations;
  // A half-entered row is dropped rather than posted, since the rows are about to be replaced.
  // Emptying comes before the null test so that no rows remain when there is no estate.
  if (ds.State() != TDataSetState::dsBrowse) ds.Cancel();
  ds.EmptyDataSet();
  if (!FEstate) return;
  const TORUPreviousValuations& list = *FEstate->PreviousValuations();
  for (int i = 0; i < list.NumberOfPreviousValuations(); ++i) {
    const TORUPreviousValuationEntry* e = list.PreviousValuation(i);
    ds.Append();
    ds.FieldByName("ORUID").SetAsString(e->ORUID());
    ds.FieldByName("NetValue").SetAsFloat(e->NetValue);
    ds.FieldByName("GrossValue").SetAsFloat(e->GrossValue);
    ds.FieldByName("Date").SetAsDateTime(e->ValuationDate);
    ds.Post();
  }
  ds.First();
}

// Writes the controls into the estate it is given, which need not be FEstate. An object of another
// type is ignored, as is a call while the frame is inactive or being filled, when the controls do
// not yet match an estate.
void TEstateDetailsFrame::UpdateMultiSelectObject(TORUSaveableObject* AObject) {
  auto* estate = dynamic_cast<TORUEstate*>(AObject);
  if (!estate || !FrameActive() || FtfUpdatingFrame) return;
  TORUAddress& address = *estate->BS7666Address();
  for (int i = 0; i < 9; ++i) *AddressField(address, i) = ToStd(AddressEdits[i]->text());
  estate->EstateName = ToStd(eEstateName->text());
  estate->SalePrice = edSalePrice->Value();
  if (!edSaleDate->text().isEmpty()) estate->SetSaleDate(edSaleDate->Date());
  estate->SellPropertyEarly = cbSellEarly->isChecked();
  estate->Region = ToStd(cbRegion->currentText());
  estate->PrimaryUse = ToStd(cbUse->currentText());
  TStringList notes;
  notes.SetText(ToStd(memNotes->toPlainText()));
  estate->SetNotes(notes.Count() ? notes.CommaText() : std::string());
  estate->PropertyReference = ToStd(edPropRef->text());
  estate->SetValuationIsZero(cbValuationIsZero->isChecked());

  TClientDataSet& ds = *FPreviousValuations;
  // A row still being typed must be posted first, or its latest values would be missing from the
  // loop below.
  if (ds.State() != TDataSetState::dsBrowse) ds.Post();
  TORUPreviousValuations& list = *estate->PreviousValuations();
  // The estate's list is cleared and built again from the rows, so added, changed and deleted rows
  // need no separate tracking.
  list.ClearList();
  ds.First();
  while (!ds.Eof()) {
    TORUPreviousValuationEntry* e = list.AddPreviousValuation();
    e->NetValue = ds.FieldByName("NetValue").AsFloat();
    e->GrossValue = ds.FieldByName("GrossValue").AsFloat();
    e->ValuationDate = ds.FieldByName("Date").AsDateTime();
    ds.Next();
  }
}

// The base class is called last, when the estate already holds the new values.
void TEstateDetailsFrame::UpdateObject() {
  if (!FEstate || !FrameActive() || FtfUpdatingFrame) return;
  UpdateMultiSelectObject(FEstate);
  TBaseFrame::UpdateObject();
}

// The dialog edits the data module's own list, so the combos have to be refilled afterwards.
// FillCombo keeps the selected region if it is still in the list.
void TEstateDetailsFrame::EditRegionList() {
  if (TKestroDM* dm = DM()) TEditLookUpListForm::EditList(dm->cdRegionList(), "Region List", this);
  LoadLookupLists();
}

void TEstateDetailsFrame::EditUseList() {
  if (TKestroDM* dm = DM()) TEditLookUpListForm::EditList(dm->cdUseList(), "Use List", this);
  LoadLookupLists();
}

void TEstateDetailsFrame::AddPreviousValuation() {
  TClientDataSet& ds = *FPreviousValuations;
  // An open edit is posted before the new row is appended. The new row is posted at once too, so
  // the dataset is back in browse state; its values reach the estate with the next UpdateObject.
  if (ds.State() != TDataSetState::dsBrowse) ds.Post();
  ds.Append();
  ds.Post();
}

void TEstateDetailsFrame::DeletePreviousValuation() {
  TClientDataSet& ds = *FPreviousValuations;
  // A row still being inserted is not yet in the dataset, so it is cancelled instead of deleted.
  // With no rows at all the button does nothing.
  if (ds.State() == TDataSetState::dsInsert)
    ds.Cancel();
  else if (!ds.IsEmpty())
    ds.Delete();
}
