/*
 * Keeps a private dataset of lease events, sorted by date, and shows it in a table with labels for
 * the current row. FindEvents refills it from the cash-flow object between the two dates;
 * printing, the workbook export and the reminders all read from that copy. The dataset's current
 * record and the table's current row must stay in step, because CurrentReminder works from the
 * record. A reminder goes from there through DiaryReminderICalendar into a temporary file, which
 * the desktop then opens.
 */
#include "app/ui/tenancy/frDiary.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "app/ui/controls/FrameText.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUrzEdit.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/settings/ORUFolders.h"
#include "platform/Exceptions.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "platform/ui/DataSetItemModel.h"
#include "reports/framework/TableProducer.h"
#include "reports/modules/dmrpEvents.h"

namespace {

// Both constants are in days. The second is about ten years, 3,650 days plus three leap days, and
// sets the first end date offered.
constexpr int kDefaultInterval = 180;
constexpr int kYearsAhead = 3653;

// "yyyymmdd" of the day a date falls on.
std::string DayStamp(TDateTime ADate) {
  int y = 0, m = 0, d = 0;
  DecodeDate(ADate, y, m, d);
  // Eight digits and the terminator fit; 5 March 2024 gives "20240305".
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

// Backslash, semicolon and comma have a meaning in iCalendar text and get a backslash in front. A
// line feed becomes a backslash and an n, since a real one would end the property. Carriage
// returns are dropped, so a CR LF pair gives one break.
std::string EscapeText(const std::string& AText) {
  std::string out;
  for (char c : AText) {
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// Lines of at most 75 octets, continued with a blank, never inside a character.
std::string Folded(const std::string& ALine) {
  std::string out;
  // A plain line of 200 octets comes out in pieces of 75, 74 and 51.
  size_t start = 0, limit = 75;
  while (ALine.size() - start > limit) {
    // In UTF-8 the bytes after the first of a character have the top bits 10. The cut moves back
    // over them, so the whole character goes to the next piece.
    size_t cut = start + limit;
    while (cut > start && (static_cast<unsigned char>(ALine[cut]) & 0xC0) == 0x80) --cut;
    out += ALine.substr(start, cut - start) + "\r\n ";
    start = cut;
    limit = 74;  // the blank counts
  }
  // The line ending is added here, so callers pass the text without one.
  return out + ALine.substr(start) + "\r\n";
}

// An empty label leaves the field's caption as it is; null is not allowed, as the label is
// dereferenced. Hidden fields can still be read by name, as CurrentReminder does with Property.
void Field(TDataSet& ADataSet, TFieldType AType, const char* AName, const char* ALabel, bool AVisible,
           int ASize = 0) {
  TField& field = ADataSet.AddField(AType, AName, ASize);
  if (*ALabel) field.SetDisplayLabel(ALabel);
  field.SetVisible(AVisible);
}

}  // namespace

std::string DiaryReminderICalendar(const TDiaryReminder& AReminder) {
  // Drops the time of day, as the event is written with dates only.
  const TDateTime day = std::floor(AReminder.Start);
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//ORU//ORU Kestro//EN\r\n";
  text += "BEGIN:VEVENT\r\n";
  text += Folded("UID:" + AReminder.Uid);
  text += "DTSTAMP:" + AReminder.StampUtc + "\r\n";
  text += "DTSTART;VALUE=DATE:" + DayStamp(day) + "\r\n";
  // The end date of an all-day event is exclusive: a reminder on 10 June ends on 11 June and fills
  // one day.
  text += "DTEND;VALUE=DATE:" + DayStamp(day + 1) + "\r\n";
  text += Folded("SUMMARY:" + EscapeText(AReminder.Subject));
  text += Folded("DESCRIPTION:" + EscapeText(AReminder.Body));
  // The trigger counts from the start of the event, so for 10 June the alarm is due at midnight as
  // 9 June begins.
  text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1440M\r\n";
  text += Folded("DESCRIPTION:" + EscapeText(AReminder.Subject));
  text += "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  return text;
}

TDiaryFrame::TDiaryFrame(QWidget* AOwner) : QFrame(AOwner), FEvents(std::make_unique<TClientDataSet>()) {
  setObjectName("DiaryFrame");
  TClientDataSet& ds = *FEvents;
  Field(ds, TFieldType::ftString, "PKField", "", false, 15);
  Field(ds, TFieldType::ftString, "Property", "", false, 50);
  Field(ds, TFieldType::ftString, "Unit", "", true, 20);
  Field(ds, TFieldType::ftString, "Tenant", "", true, 30);
  Field(ds, TFieldType::ftDate, "EventDate", "Date", true);
  ds.FieldByName("EventDate").SetDisplayFormat("dd-mmm-yyyy");
  Field(ds, TFieldType::ftString, "EventType", "Event Type", true, 15);
  Field(ds, TFieldType::ftString, "EventStatus", "", false, 15);
  Field(ds, TFieldType::ftCurrency, "NewRent", "Estimated Rent", false);
  ds.FieldByName("NewRent").SetDisplayFormat(",0.00");
  Field(ds, TFieldType::ftFloat, "RunningYield", "", false);
  // The fields have to be defined before this call, which creates the dataset from them.
  ds.CreateDataSet();
  ds.AddIndex("DateIndex", "EventDate");
  ds.SetIndexName("DateIndex");

  auto* layout = new QVBoxLayout(this);
  // Two short rows, so the property frame keeps its width.
  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Get list of events between", this), 0, 0, 1, 3);
  edStartDate = MakeEdit(this, dtDateFull);
  edEndDate = MakeEdit(this, dtDateFull);
  edStartDate->setText(DateText(std::floor(Date())));
  edEndDate->setText(DateText(std::floor(Date()) + kYearsAhead));
  btnFind = new QPushButton("Find!", this);
  top->addWidget(edStartDate, 1, 0);
  top->addWidget(edEndDate, 1, 1);
  top->addWidget(btnFind, 1, 2);
  btnPrint = new QPushButton("Print", this);
  btnPrint->setToolTip("Print the list");
  btnExcelExport = new QPushButton("Excel", this);
  btnExcelExport->setToolTip("Export Diary to Excel");
  top->addWidget(btnPrint, 1, 3);
  top->addWidget(btnExcelExport, 1, 4);
  top->setColumnStretch(5, 1);
  layout->addLayout(top);

  // The model works on the frame's dataset through a plain pointer; the destructor detaches it.
  FModel = new TDataSetItemModel(FEvents.get(), this);
  grDiaryList = new QTableView(this);
  grDiaryList->setObjectName("grDiaryList");
  grDiaryList->setModel(FModel);
  grDiaryList->setSelectionBehavior(QAbstractItemView::SelectRows);
  grDiaryList->setSelectionMode(QAbstractItemView::SingleSelection);
  grDiaryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grDiaryList->verticalHeader()->hide();
  grDiaryList->horizontalHeader()->setStretchLastSection(true);
  grDiaryList->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grDiaryList, 1);

  auto* bottom = new QGridLayout;
  bottom->addWidget(new QLabel("Export reminder for this into Outlook", this), 0, 0, 1, 4);
  lbEventType = new QLabel(this);
  lbEventDate = new QLabel(this);
  lbTenant = new QLabel(this);
  bottom->addWidget(lbEventType, 1, 0);
  bottom->addWidget(lbEventDate, 1, 1);
  bottom->addWidget(lbTenant, 1, 2, 1, 2);
  edInterval = MakeEdit(this, dtNumberSuffix);
  edInterval->SetSuffix(" days");
  edInterval->SetValue(kDefaultInterval);
  bottom->addWidget(edInterval, 2, 0);
  bottom->addWidget(new QLabel("before", this), 2, 1);
  btnInsertReminder = new QPushButton("Insert Reminder", this);
  btnInsertReminder->setToolTip("Export events to Outlook");
  bottom->addWidget(btnInsertReminder, 2, 2);
  bottom->setColumnStretch(3, 1);
  layout->addLayout(bottom);

  connect(btnFind, &QPushButton::clicked, this, &TDiaryFrame::FindEvents);
  connect(btnPrint, &QPushButton::clicked, this, &TDiaryFrame::PrintList);
  connect(btnExcelExport, &QPushButton::clicked, this, &TDiaryFrame::ExportToExcel);
  // InsertReminder throws when the file cannot be written. The exception is caught here, because
  // it must not travel through Qt's event handling.
  connect(btnInsertReminder, &QPushButton::clicked, this, [this] {
    try {
      InsertReminder();
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  });
  connect(grDiaryList, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    QMenu menu(this);
    menu.addAction("Export to Excel...", this, &TDiaryFrame::ExportToExcel);
    menu.addAction("Print...", this, &TDiaryFrame::PrintList);
    menu.exec(grDiaryList->viewport()->mapToGlobal(APos));
  });
  // Connected after setModel, which gives the view a new selection model; a connection to the
  // earlier one would not see the rows.
  connect(grDiaryList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& ACurrent) {
            // Record numbers start at 1 and table rows at 0, so row 0 is record 1. The record is
            // moved only when it is not already there.
            if (ACurrent.isValid() && FEvents->RecNo() != ACurrent.row() + 1)
              FEvents->SetRecNo(ACurrent.row() + 1);
            ShowCurrentRow();
          });
  ShowCurrentRow();
}

// FEvents is destroyed before the QFrame base deletes its child objects, the model among them.
// Detaching first keeps the model from holding a dataset that is gone.
TDiaryFrame::~TDiaryFrame() { FModel->SetDataSet(nullptr); }

void TDiaryFrame::FindEvents() {
  // Without a cash-flow object this stays inactive, and the search simply leaves an empty list.
  TClientDataSet found;
  if (fCashflowObject)
    TEventsListDM::BuildEventsDiary(*fCashflowObject, EditDate(*edStartDate, 0), EditDate(*edEndDate, 0),
                                    &found);
  // The dataset is emptied rather than replaced, so its fields, its date index and the model's
  // pointer stay valid.
  FEvents->EmptyDataSet();
  if (found.Active()) FEvents->LoadDataByFieldName(found.Data());
  FEvents->First();
  if (FModel->rowCount() > 0) grDiaryList->setCurrentIndex(FModel->index(0, 0));
  // Called directly because an empty list sets no current row, and the labels must be blanked then
  // too.
  ShowCurrentRow();
}

void TDiaryFrame::ShowCurrentRow() {
  const bool row = FEvents->Active() && !FEvents->IsEmpty();
  lbEventType->setText(row ? ToQ(FEvents->FieldByName("EventType").AsString()) : QString());
  lbEventDate->setText(row ? DateText(FEvents->FieldByName("EventDate").AsDateTime()) : QString());
  lbTenant->setText(row ? ToQ(FEvents->FieldByName("Tenant").AsString()) : QString());
}

void TDiaryFrame::PrintList() {
  TDataSetTableProducer table;
  table.SetDataSet(FEvents.get());
  // Raised to the record count so that the table takes in the whole list.
  table.MaxRows = FEvents->RecordCount();
  table.Border = 1;
  for (const char* name : {"Unit", "Tenant", "EventDate", "EventType"}) {
    TTableColumn column;
    column.FieldName = name;
    table.Columns.push_back(column);
  }
  // Producing the table walks the dataset. The bookmark brings the record back afterwards, so the
  // labels and the next reminder still refer to the selected row.
  const TBookmark mark = FEvents->GetBookmark();
  FEvents->First();
  QTextDocument page;
  page.setHtml(ToQ(table.Content()));
  if (!mark.IsEmpty() && FEvents->BookmarkValid(mark)) FEvents->GotoBookmark(mark);
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) page.print(&printer);
}

void TDiaryFrame::ExportToExcel() {
  const std::string file = TORUFolders::TempDirectory() + "diary.xlsx";
  TORUDataSetToExcel excel;
  excel.SetDataSet(FEvents.get());
  excel.ExecuteSaveAndClose(file);
  // No file name means that nothing was saved, so there is nothing to open.
  if (excel.LastFileName().empty()) return;
  try {
    ShellOpenFile(file);
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

TDiaryReminder TDiaryFrame::CurrentReminder() const {
  TDiaryReminder reminder;
  // The default reminder with its empty subject tells the caller that there is no row. A built
  // subject contains at least " / " and so is never empty.
  if (!FEvents->Active() || FEvents->IsEmpty()) return reminder;
  const TDataSet& row = *FEvents;
  const TDateTime eventDate = row.FieldByName("EventDate").AsDateTime();
  reminder.Subject = row.FieldByName("Property").AsString() + " / " + row.FieldByName("Unit").AsString() +
                     " " + row.FieldByName("Tenant").AsString();
  reminder.Body = row.FieldByName("EventType").AsString() + " " + FormatDateTime("dd-mmm-yyyy", eventDate);
  // Whole days only: an event on 1 December 2025 with 180 days gives 4 June 2025.
  reminder.Start = eventDate - std::trunc(edInterval->Value());
  reminder.StampUtc = ToStd(QDateTime::currentDateTimeUtc().toString("yyyyMMdd'T'HHmmss'Z'"));
  // A new id is made on every call, so the same row inserted twice gives two entries with
  // different ids.
  reminder.Uid = MakeUniqueID(15) + "@orukestro";
  return reminder;
}

bool TDiaryFrame::InsertReminder() {
  TDiaryReminder reminder = CurrentReminder();
  if (reminder.Subject.empty()) return false;
  // Now includes the time of day, so a reminder starting at midnight today is asked about as well.
  // Any answer but Yes stops before a file is written.
  if (reminder.Start < Now() &&
      UserInteraction().MessageDlg("That will insert a reminder before today's date - are you sure?",
                                   TMsgDlgType::mtConfirmation,
                                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}) != TModalResult::mrYes)
    return false;
  const std::string file = TORUFolders::TempDirectory() + "Reminder_" + DayStamp(reminder.Start) + ".ics";
  {
    // Binary mode keeps the CR LF endings as built; text mode on Windows would add a second
    // carriage return.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << DiaryReminderICalendar(reminder);
    if (!out) throw Exception("Cannot write " + file);
  }
  // The stream's block has ended, so the file is flushed and closed before another program opens
  // it.
  ShellOpenFile(file);
  return true;
}
