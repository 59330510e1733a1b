#pragma once
// Small date containers of the payment schedules: a set of payment days
// (each with the object the payment belongs to and the number of payments
// its amount is spread over) and a list of payment periods.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "model/tree/ORUPrefetch.h"
#include "platform/TDateTime.h"

class TStringList;

// Entries hold whole days. A new set keeps ascending order; an entry for a
// day already present goes in front of that day's entries. After
// MakeListSorted(false) entries are appended in the order added.
class TORUSetOfDates {
 public:
  TORUSetOfDates() = default;

  int Count() const { return static_cast<int>(FEntries.size()); }
  // Asks the cache for the entries ahead of a read of them.
  void PrefetchEntries() const { ORUPrefetch(FEntries.data(), FEntries.size() * sizeof(Entry)); }
  // Throws "Trying to access date with invalid index".
  TDateTime GetDate(int Index) const;
  void* GetObjectForDate(int iIndex) const;
  int GetNumberOfPaymentsSpreadOver(int iIndex) const;

  void AddDate(TDateTime ADate, int iNumPaymentsSpreadOver) { Add(ADate, nullptr, iNumPaymentsSpreadOver); }
  void AddDateInOrder(TDateTime ADate) { Add(ADate, nullptr, 1); }
  void AddDateInOrder(TDateTime ADate, void* iObject, int iNumPaymentsSpreadOver) {
    Add(ADate, iObject, iNumPaymentsSpreadOver);
  }
  void AddDateAndObject(TDateTime iDate, void* iObject) { Add(iDate, iObject, 1); }
  // Every entry of iDates for iObject, as AddDateInOrder one by one would
  // place them, in time linear in the two sets' sizes.
  void AddDatesInOrder(const TORUSetOfDates& iDates, void* iObject);
  // The entries of every set, each for the object at its index, as
  // AddDatesInOrder set after set would place them, in one merge.
  void AddDatesInOrder(const std::vector<TORUSetOfDates>& iSets, const std::vector<void*>& iObjects);
  int GetIndexOfDate(TDateTime iDate) const;  // first entry of that day; -1 when none
  // True when each entry's day is later than the one before it.
  bool OneEntryADay() const {
    for (size_t n = 1; n < FEntries.size(); ++n)
      if (!(FEntries[n - 1].Day < FEntries[n].Day)) return false;
    return true;
  }
  // Adds the entries of iFrom that a scan from its first entry adds with
  // AddDateInOrder when it skips days before iStart and stops at the first
  // day after iEnd; an ordered iFrom is entered at iStart by binary search.
  void AddEntriesBetween(const TORUSetOfDates& iFrom, TDateTime iStart, TDateTime iEnd);
  // iVisit(day, object, spread count) for each entry that AddEntriesBetween
  // adds to an empty set, in the order that set holds them, until iVisit
  // returns false; an ordered set is read in place.
  template <class F>
  void ForEachEntryBetween(TDateTime iStart, TDateTime iEnd, F&& iVisit) const;
  // The same; an ordered set is entered at ioFrom when that is the first
  // entry on or after iStart (a walk of consecutive periods finds it there),
  // else by binary search. ioFrom is left where the read stopped.
  template <class F>
  void ForEachEntryBetween(TDateTime iStart, TDateTime iEnd, F&& iVisit, size_t& ioFrom) const;
  // Whether that read would visit no entry, told without a visit: an
  // ordered set with none from iStart to iEnd (ioFrom left as the read
  // leaves it). False for a set out of order, which is not searched.
  bool NoEntryBetween(TDateTime iStart, TDateTime iEnd, size_t& ioFrom) const {
    if (!FInOrder) return false;
    const size_t first = EntryOnOrAfter(iStart, ioFrom);
    if (first < FEntries.size() && FEntries[first].Day <= iEnd) return false;
    ioFrom = first;
    return true;
  }
  // Clears the list and adds each day as a short date of the locale.
  void DatesToStringList(TStringList& SomeStrings) const;
  void Clear() {
    FEntries.clear();
    FInOrder = true;
  }
  void MakeListSorted(bool itfSorted) { FSorted = itfSorted; }
  // Room for iMore entries beyond those held, so adding them allocates once.
  void Reserve(int iMore) {
    if (iMore > 0) FEntries.reserve(FEntries.size() + static_cast<std::size_t>(iMore));
  }

 private:
  struct Entry {
    TDateTime Day;
    void* Object;
    int SpreadCount;
  };
  const Entry& At(int index) const;
  // A day later than the last of a sorted set goes on the end here, when
  // there is room; the others through Insert.
  void Add(TDateTime date, void* object, int spreadCount) {
    if (FSorted && FEntries.size() < FEntries.capacity()) {
      const TDateTime day = std::trunc(date);
      if (FEntries.empty() || FEntries.back().Day < day) {
        FEntries.push_back(Entry{day, object, spreadCount});
        return;
      }
    }
    Insert(date, object, spreadCount);
  }
  void Insert(TDateTime date, void* object, int spreadCount);
  // The first entry on or after iStart of an ordered set.
  size_t FirstOnOrAfter(TDateTime iStart) const;
  // The same, taken as iFrom when that is the one.
  size_t EntryOnOrAfter(TDateTime iStart, size_t iFrom) const {
    const size_t count = FEntries.size();
    const bool fits = iFrom <= count && (iFrom == 0 || FEntries[iFrom - 1].Day < iStart) &&
                      (iFrom == count || FEntries[iFrom].Day >= iStart);
    return fits ? iFrom : FirstOnOrAfter(iStart);
  }
  static bool CountingPlacement(const std::vector<TORUSetOfDates>& iSets, const std::vector<void*>& iObjects,
                                std::size_t iAdding, std::vector<Entry>& oPlaced);

  static constexpr std::size_t kFirstCapacity = 16;
  std::vector<Entry> FEntries;
  bool FSorted = true;
  // True while the entries' days never go down.
  bool FInOrder = true;
};

template <class F>
void TORUSetOfDates::ForEachEntryBetween(TDateTime iStart, TDateTime iEnd, F&& iVisit) const {
  size_t from = FEntries.size() + 1;
  ForEachEntryBetween(iStart, iEnd, std::forward<F>(iVisit), from);
}

template <class F>
void TORUSetOfDates::ForEachEntryBetween(TDateTime iStart, TDateTime iEnd, F&& iVisit, size_t& ioFrom) const {
  if (!FInOrder) {
    TORUSetOfDates ordered;
    ordered.AddEntriesBetween(*this, iStart, iEnd);
    for (const Entry& e : ordered.FEntries)
      if (!iVisit(e.Day, e.Object, e.SpreadCount)) return;
    return;
  }
  // Added one by one, each entry goes in front of its day's entries: a day's
  // entries come latest first.
  const size_t count = FEntries.size();
  size_t dayStart = EntryOnOrAfter(iStart, ioFrom);
  while (dayStart < count && FEntries[dayStart].Day <= iEnd) {
    size_t dayEnd = dayStart + 1;
    while (dayEnd < count && FEntries[dayEnd].Day == FEntries[dayStart].Day) ++dayEnd;
    ioFrom = dayEnd;
    for (size_t i = dayEnd; i-- > dayStart;)
      if (!iVisit(FEntries[i].Day, FEntries[i].Object, FEntries[i].SpreadCount)) return;
    dayStart = dayEnd;
  }
  ioFrom = dayStart;
}

// Periods of whole days, in the order added.
class TORUSetOfPaymentPeriods {
 public:
  TORUSetOfPaymentPeriods() = default;

  void AddPaymentPeriod(TDateTime iStartDate, TDateTime iEndDate);
  void Clear() { FPeriods.clear(); }
  int NumberOfPaymentPeriods() const { return static_cast<int>(FPeriods.size()); }
  TDateTime StartDate(int iIndex) const;
  TDateTime EndDate(int iIndex) const;

 private:
  struct Period {
    TDateTime Start;
    TDateTime End;
  };
  const Period& At(int index) const;

  std::vector<Period> FPeriods;
};
