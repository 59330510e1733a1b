#include "model/eval/orusetofdates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

const TORUSetOfDates::Entry& TORUSetOfDates::At(int index) const {
  if (index < 0 || index >= Count()) throw Exception("Trying to access date with invalid index");
  return FEntries[static_cast<size_t>(index)];
}

TDateTime TORUSetOfDates::GetDate(int Index) const { return At(Index).Day; }

void* TORUSetOfDates::GetObjectForDate(int iIndex) const { return At(iIndex).Object; }

int TORUSetOfDates::GetNumberOfPaymentsSpreadOver(int iIndex) const { return At(iIndex).SpreadCount; }

void TORUSetOfDates::Insert(TDateTime date, void* object, int spreadCount) {
  Entry e{std::trunc(date), object, spreadCount};
  if (!FSorted) {
    FEntries.push_back(e);
    return;
  }
  auto at = std::lower_bound(FEntries.begin(), FEntries.end(), e.Day,
                             [](const Entry& x, TDateTime day) { return x.Day < day; });
  FEntries.insert(at, e);
}

void TORUSetOfDates::AddDate(TDateTime ADate, int iNumPaymentsSpreadOver) {
  Insert(ADate, nullptr, iNumPaymentsSpreadOver);
}

void TORUSetOfDates::AddDateInOrder(TDateTime ADate) { Insert(ADate, nullptr, 1); }

void TORUSetOfDates::AddDateInOrder(TDateTime ADate, void* iObject, int iNumPaymentsSpreadOver) {
  Insert(ADate, iObject, iNumPaymentsSpreadOver);
}

void TORUSetOfDates::AddDateAndObject(TDateTime iDate, void* iObject) { Insert(iDate, iObject, 1); }

int TORUSetOfDates::GetIndexOfDate(TDateTime iDate) const {
  TDateTime day = std::trunc(iDate);
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Day == day) return static_cast<int>(i);
  return -1;
}

void TORUSetOfDates::DatesToStringList(TStringList& SomeStrings) const {
  SomeStrings.Clear();
  for (const auto& e : FEntries) SomeStrings.Add(DateToStr(e.Day));
}

const TORUSetOfPaymentPeriods::Period& TORUSetOfPaymentPeriods::At(int index) const {
  if (index < 0 || index >= NumberOfPaymentPeriods())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return FPeriods[static_cast<size_t>(index)];
}

void TORUSetOfPaymentPeriods::AddPaymentPeriod(TDateTime iStartDate, TDateTime iEndDate) {
  FPeriods.push_back(Period{std::trunc(iStartDate), std::trunc(iEndDate)});
}

TDateTime TORUSetOfPaymentPeriods::StartDate(int iIndex) const { return At(iIndex).Start; }

TDateTime TORUSetOfPaymentPeriods::EndDate(int iIndex) const { return At(iIndex).End; }
