#include "model/eval/orusetofdates.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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
  // Schedules grow one date at a time: start at a size that most never outgrow.
  if (FEntries.size() == FEntries.capacity())
    FEntries.reserve(std::max<size_t>(kFirstCapacity, 2 * FEntries.size()));
  if (!FSorted) {
    if (!FEntries.empty() && FEntries.back().Day > e.Day) FInOrder = false;
    FEntries.push_back(e);
    return;
  }
  if (FEntries.empty() || FEntries.back().Day < e.Day) {  // a schedule made in order
    FEntries.push_back(e);
    return;
  }
  auto at = std::lower_bound(FEntries.begin(), FEntries.end(), e.Day,
                             [](const Entry& x, TDateTime day) { return x.Day < day; });
  FEntries.insert(at, e);
}

void TORUSetOfDates::AddDatesInOrder(const TORUSetOfDates& iDates, void* iObject) {
  auto byDay = [](const Entry& a, const Entry& b) { return a.Day < b.Day; };
  if (!FSorted || !FInOrder) {
    for (const Entry& e : iDates.FEntries) Insert(e.Day, iObject, e.SpreadCount);
    return;
  }
  // One by one, each entry goes in front of the entries of its day: the new
  // entries of a day end up latest first, ahead of those already there.
  if (FEntries.empty() && iDates.OneEntryADay()) {
    // One entry a day into an empty set: each in its place, in the set's order.
    FEntries.reserve(std::max(kFirstCapacity, iDates.FEntries.size()));
    for (const Entry& e : iDates.FEntries)
      FEntries.push_back(Entry{std::trunc(e.Day), iObject, e.SpreadCount});
    FInOrder = true;
    return;
  }
  if (iDates.FInOrder) {
    // Merged in place from the back: each of iDates' days, last first, goes
    // in front of the entries already there for that day or later.
    const size_t count = FEntries.size();
    const size_t adding = iDates.FEntries.size();
    FEntries.resize(count + adding);
    Entry* out = FEntries.data() + count + adding;
    size_t kept = count;
    const Entry* from = iDates.FEntries.data();
    for (size_t dayEnd = adding; dayEnd > 0;) {
      const TDateTime day = std::trunc(from[dayEnd - 1].Day);
      size_t dayStart = dayEnd - 1;
      while (dayStart > 0 && std::trunc(from[dayStart - 1].Day) == day) --dayStart;
      while (kept > 0 && FEntries[kept - 1].Day >= day) *--out = FEntries[--kept];
      for (size_t i = dayStart; i < dayEnd; ++i) *--out = Entry{day, iObject, from[i].SpreadCount};
      dayEnd = dayStart;
    }
    FInOrder = true;
    return;
  }
  std::vector<Entry> incoming;
  incoming.reserve(iDates.FEntries.size());
  for (auto it = iDates.FEntries.rbegin(); it != iDates.FEntries.rend(); ++it)
    incoming.push_back(Entry{std::trunc(it->Day), iObject, it->SpreadCount});
  std::stable_sort(incoming.begin(), incoming.end(), byDay);
  std::vector<Entry> merged;
  merged.reserve(FEntries.size() + incoming.size());
  std::merge(incoming.begin(), incoming.end(), FEntries.begin(), FEntries.end(), std::back_inserter(merged),
             byDay);
  FEntries.swap(merged);
  FInOrder = true;
}

// The sets' entries in the order a stable sort by day gives them when taken
// last set first and each day's entries of a set latest first: each entry is
// put straight at its place, counted per day. Refused (false) when the days
// span more days than twice the entries, where the counts would cost more than
// the merge, and for a single set, which needs no merge.
bool TORUSetOfDates::CountingPlacement(const std::vector<TORUSetOfDates>& iSets,
                                       const std::vector<void*>& iObjects, size_t iAdding,
                                       std::vector<Entry>& oPlaced) {
  if (iAdding == 0) return false;
  TDateTime first = 0, last = 0;
  size_t filled = 0;
  for (const TORUSetOfDates& set : iSets) {
    if (set.FEntries.empty()) continue;
    const TDateTime low = std::trunc(set.FEntries.front().Day);
    const TDateTime high = std::trunc(set.FEntries.back().Day);
    if (!std::isfinite(low) || !std::isfinite(high)) return false;
    first = filled > 0 ? std::min(first, low) : low;
    last = filled > 0 ? std::max(last, high) : high;
    ++filled;
  }
  if (filled < 2 || last - first >= static_cast<double>(2 * iAdding)) return false;
  const size_t days = static_cast<size_t>(last - first) + 1;
  std::vector<size_t> next(days + 1, 0);
  auto slot = [first](TDateTime day) { return static_cast<size_t>(std::trunc(day) - first); };
  for (const TORUSetOfDates& set : iSets)
    for (const Entry& e : set.FEntries) ++next[slot(e.Day) + 1];
  for (size_t d = 1; d <= days; ++d) next[d] += next[d - 1];
  oPlaced.resize(iAdding);
  for (size_t s = iSets.size(); s-- > 0;) {
    const std::vector<Entry>& entries = iSets[s].FEntries;
    for (size_t dayStart = 0; dayStart < entries.size();) {
      size_t dayEnd = dayStart + 1;
      while (dayEnd < entries.size() && entries[dayEnd].Day == entries[dayStart].Day) ++dayEnd;
      size_t& at = next[slot(entries[dayStart].Day)];
      for (size_t i = dayEnd; i-- > dayStart;)
        oPlaced[at++] = Entry{std::trunc(entries[i].Day), iObjects[s], entries[i].SpreadCount};
      dayStart = dayEnd;
    }
  }
  return true;
}

void TORUSetOfDates::AddDatesInOrder(const std::vector<TORUSetOfDates>& iSets,
                                     const std::vector<void*>& iObjects) {
  if (iSets.size() != iObjects.size()) throw Exception("Every set of dates needs its object");
  if (!FSorted || !FInOrder) {
    for (size_t s = 0; s < iSets.size(); ++s) AddDatesInOrder(iSets[s], iObjects[s]);
    return;
  }
  // Set after set, each entry goes in front of the entries of its day: per
  // day, the last set's entries come first, each set's own latest first.
  size_t adding = 0;
  bool ordered = true;
  for (const TORUSetOfDates& set : iSets) {
    adding += set.FEntries.size();
    ordered = ordered && set.FInOrder;
    for (const Entry& e : set.FEntries) ordered = ordered && !std::isnan(e.Day);
  }
  // An emptied set takes the entries in the room its last run's entries left.
  if (ordered && FEntries.empty() && CountingPlacement(iSets, iObjects, adding, FEntries)) return;
  std::vector<Entry> incoming;
  auto byDay = [](const Entry& a, const Entry& b) { return a.Day < b.Day; };
  if (ordered && !CountingPlacement(iSets, iObjects, adding, incoming)) {
    incoming.reserve(adding);
    // The stable sort of the sets' entries, last set first and each set's own
    // latest first: each set is already a run by day (a day's entries turned
    // round), and the runs are merged pairwise, earlier run first on a tie.
    std::vector<size_t> runEnds;
    for (size_t s = iSets.size(); s-- > 0;) {
      const std::vector<Entry>& entries = iSets[s].FEntries;
      for (size_t dayStart = 0; dayStart < entries.size();) {
        size_t dayEnd = dayStart + 1;
        while (dayEnd < entries.size() && entries[dayEnd].Day == entries[dayStart].Day) ++dayEnd;
        for (size_t i = dayEnd; i-- > dayStart;)
          incoming.push_back(Entry{std::trunc(entries[i].Day), iObjects[s], entries[i].SpreadCount});
        dayStart = dayEnd;
      }
      if (!entries.empty()) runEnds.push_back(incoming.size());
    }
    std::vector<Entry> buffer;
    while (runEnds.size() > 1) {
      buffer.resize(incoming.size());
      std::vector<size_t> mergedEnds;
      size_t start = 0;
      for (size_t r = 0; r < runEnds.size(); r += 2) {
        const size_t middle = runEnds[r];
        const size_t end = r + 1 < runEnds.size() ? runEnds[r + 1] : middle;
        std::merge(incoming.begin() + static_cast<std::ptrdiff_t>(start),
                   incoming.begin() + static_cast<std::ptrdiff_t>(middle),
                   incoming.begin() + static_cast<std::ptrdiff_t>(middle),
                   incoming.begin() + static_cast<std::ptrdiff_t>(end),
                   buffer.begin() + static_cast<std::ptrdiff_t>(start), byDay);
        mergedEnds.push_back(end);
        start = end;
      }
      incoming.swap(buffer);
      runEnds.swap(mergedEnds);
    }
  } else if (!ordered) {
    incoming.reserve(adding);
    for (size_t s = iSets.size(); s-- > 0;) {
      const std::vector<Entry>& entries = iSets[s].FEntries;
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        incoming.push_back(Entry{std::trunc(it->Day), iObjects[s], it->SpreadCount});
    }
    std::stable_sort(incoming.begin(), incoming.end(), byDay);
  }
  if (FEntries.empty()) {
    FEntries.swap(incoming);
    return;
  }
  std::vector<Entry> merged;
  merged.reserve(FEntries.size() + incoming.size());
  std::merge(incoming.begin(), incoming.end(), FEntries.begin(), FEntries.end(), std::back_inserter(merged),
             byDay);
  FEntries.swap(merged);
}

size_t TORUSetOfDates::FirstOnOrAfter(TDateTime iStart) const {
  return static_cast<size_t>(std::lower_bound(FEntries.begin(), FEntries.end(), iStart,
                                              [](const Entry& x, TDateTime day) { return x.Day < day; }) -
                             FEntries.begin());
}

void TORUSetOfDates::AddEntriesBetween(const TORUSetOfDates& iFrom, TDateTime iStart, TDateTime iEnd) {
  auto from = iFrom.FEntries.begin();
  if (iFrom.FInOrder) from += static_cast<std::ptrdiff_t>(iFrom.FirstOnOrAfter(iStart));
  for (auto it = from; it != iFrom.FEntries.end(); ++it) {
    if (it->Day > iEnd) break;
    if (it->Day >= iStart) Insert(it->Day, it->Object, it->SpreadCount);
  }
}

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
