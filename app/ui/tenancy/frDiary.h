#pragma once
// TDiaryFrame: the lease events of a property (or of every property of a
// portfolio) falling between two dates, listed by date, to print, export to
// a workbook or turn one by one into calendar reminders. The rows are a copy:
// the frame keeps no pointer into the valuation file but the object it lists.

#include <QFrame>
#include <memory>
#include <string>

#include "platform/TDateTime.h"

class QLabel;
class QPushButton;
class QTableView;
class TClientDataSet;
class TDataSetItemModel;
class TORUCashFlowObject;
class TORUrzEdit;

// One calendar reminder of a diary row.
struct TDiaryReminder {
  std::string Subject;   // property / unit tenant
  std::string Body;      // event type and date
  TDateTime Start = 0;   // the event date less the interval
  std::string StampUtc;  // when the entry was made, "yyyymmddThhmmssZ"
  std::string Uid;
};

// The reminder as an iCalendar file: one all-day event on the start day with
// an alarm 1,440 minutes before it. Texts are escaped and long lines folded.
std::string DiaryReminderICalendar(const TDiaryReminder& AReminder);

class TDiaryFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TDiaryFrame(QWidget* AOwner = nullptr);
  ~TDiaryFrame() override;

  TORUCashFlowObject* CashflowObject() const { return fCashflowObject; }
  void SetCashflowObject(TORUCashFlowObject* AValue) { fCashflowObject = AValue; }

  // "Find!": the events between the two dates, the first row current.
  void FindEvents();
  void PrintList();
  // Writes the list to "diary.xlsx" in the temp folder and opens it.
  void ExportToExcel();
  // The current row's reminder: asks first when it would start before now;
  // writes it to the temp folder and hands it to the desktop's calendar.
  // False when nothing was made (no row, or the question was cancelled).
  bool InsertReminder();
  // The reminder of the current row; an empty subject when there is no row.
  TDiaryReminder CurrentReminder() const;

  TClientDataSet& cdEventsDiary() { return *FEvents; }
  TORUrzEdit* edStartDate = nullptr;
  TORUrzEdit* edEndDate = nullptr;
  QPushButton* btnFind = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnExcelExport = nullptr;
  QTableView* grDiaryList = nullptr;
  QLabel* lbEventType = nullptr;
  QLabel* lbEventDate = nullptr;
  QLabel* lbTenant = nullptr;
  TORUrzEdit* edInterval = nullptr;
  QPushButton* btnInsertReminder = nullptr;

 private:
  void ShowCurrentRow();

  TORUCashFlowObject* fCashflowObject = nullptr;  // not owned
  std::unique_ptr<TClientDataSet> FEvents;
  TDataSetItemModel* FModel = nullptr;
};
