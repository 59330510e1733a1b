/*
 * Turns dated rents into the blocks a valuation capitalises, each with a high and low amount, a
 * start and an end. A change to the inputs reaches the analyser through Changed and Recalculate,
 * which sorts the inputs by date, rebuilds the outputs from nothing, cuts them at the ERV (layers
 * also at the starting rent) and sorts them. Tags on the inputs mark rents already merged into
 * another block of the same run. Setting the dates, the ERV or the starting rent does not rerun
 * the slicing, so set them before the inputs or before EndUpdate.
 */
#include "model/engine/CashflowAnalyser.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/Clock.h"

namespace {

Currency AsCurrency(double AValue) { return Currency::FromDouble(AValue); }

// Years of the sample profiles are 1 January of the year; 0 is an open end.
TDateTime YearStart(int AYear) {
  // Infinity compares later than any real date, so std::min against an open end yields the other
  // date.
  return AYear == 0 ? std::numeric_limits<double>::infinity() : EncodeDate(AYear, 1, 1);
}

// Moves the entry at AFrom to ATo, the entries between shifting by one.
template <class T>
void MoveEntry(std::vector<std::unique_ptr<T>>& AItems, int AFrom, int ATo) {
  // ATo is the position once the entry has been taken out: moving 3 to 1 turns A, B, C, D into A,
  // D, B, C. The pointers move, not the objects, so references to items stay good.
  auto item = std::move(AItems[static_cast<size_t>(AFrom)]);
  AItems.erase(AItems.begin() + AFrom);
  AItems.insert(AItems.begin() + ATo, std::move(item));
}

}  // namespace

// ---- TCashflowInput ---------------------------------------------------------------

TCashflowInput::TCashflowInput(TCashflowInputs* ACollection, Currency AIncome, TDateTime AStartDate)
    : FCollection(ACollection), FStartDate(AStartDate), FIncome(AIncome.ToDouble()) {}

void TCashflowInput::SetStartDate(TDateTime AValue) {
  if (AValue == FStartDate) return;
  FStartDate = AValue;
  if (FCollection) FCollection->Changed();
}

void TCashflowInput::SetIncome(double AValue) {
  if (AValue == FIncome) return;
  FIncome = AValue;
  if (FCollection) FCollection->Changed();
}

// Each setter may signal a change, so outside an update bracket one Assign can run the slicing
// twice.
void TCashflowInput::Assign(const TCashflowInput& ASource) {
  FTag = ASource.FTag;
  SetStartDate(ASource.FStartDate);
  SetIncome(ASource.FIncome);
}

// ---- TCashflowInputs --------------------------------------------------------------

void TCashflowInputs::Changed() {
  if (!FSorting && FOwner) FOwner->Recalculate();
}

TCashflowInput* TCashflowInputs::Add(Currency AIncome, TDateTime AStartDate) {
  if (FSpare.empty()) {
    FItems.push_back(std::make_unique<TCashflowInput>(this, AIncome, AStartDate));
  } else {
    // A spare item is overwritten whole, which also resets its tag.
    FItems.push_back(std::move(FSpare.back()));
    FSpare.pop_back();
    *FItems.back() = TCashflowInput(this, AIncome, AStartDate);
  }
  // Taken before Changed, because the rerun sorts the list and the new item may no longer be the
  // last.
  TCashflowInput* item = FItems.back().get();
  Changed();
  return item;
}

TCashflowInput* TCashflowInputs::Add() { return Add(Currency(), 0); }

void TCashflowInputs::Delete(TCashflowInput* AInput) {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == AInput) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      Changed();
      return;
    }
  }
}

void TCashflowInputs::Clear() {
  if (FItems.empty()) return;
  // Cleared items stay allocated, but a later Add may hand the same object out again with other
  // values, so do not keep pointers to them across a Clear.
  for (auto& item : FItems) FSpare.push_back(std::move(item));
  FItems.clear();
  Changed();
}

TCashflowInput* TCashflowInputs::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FItems[static_cast<size_t>(AIndex)].get();
}

void TCashflowInputs::ClearTags() {
  for (auto& item : FItems) item->FTag = false;
}

TDateTime TCashflowInputs::MaxStartDate() const {
  if (FItems.empty()) return Date();
  TDateTime latest = FItems.front()->FStartDate;
  for (const auto& item : FItems)
    if (item->FStartDate > latest) latest = item->FStartDate;
  return latest;
}

void TCashflowInputs::MoveItem(int AFrom, int ATo) { MoveEntry(FItems, AFrom, ATo); }

// An item moves forward only past strictly later ones, so inputs of one date keep the order they
// were added in.
void TCashflowInputs::SortByStartdate() {
  FSorting = true;
  for (int i = 0; i + 1 < Count(); ++i)
    for (int j = i + 1; j < Count(); ++j)
      if (FItems[static_cast<size_t>(j)]->FStartDate < FItems[static_cast<size_t>(i)]->FStartDate)
        MoveItem(j, i);
  FSorting = false;
}

void TCashflowInputs::SortByIncome() {
  FSorting = true;
  for (int i = 0; i + 1 < Count(); ++i) {
    for (int j = i + 1; j < Count(); ++j) {
      const TCashflowInput& a = *FItems[static_cast<size_t>(i)];
      const TCashflowInput& b = *FItems[static_cast<size_t>(j)];
      // The tie rule reorders identical inputs rather than keeping them: a, b, c with one income
      // and date end as c, a, b. A library sort would not reproduce this.
      if (b.FIncome < a.FIncome || (b.FIncome == a.FIncome && b.FStartDate == a.FStartDate)) MoveItem(j, i);
    }
  }
  FSorting = false;
}

// ---- TCashflowOutputs ------------------------------------------------------------

TCashflowOutput* TCashflowOutputs::Add(Currency AHiAmount, Currency ALoAmount, TDateTime AStartDate,
                                       TDateTime AEndDate) {
  TCashflowOutput* output = Add();
  output->HighAmount = AHiAmount.ToDouble();
  output->LowAmount = ALoAmount.ToDouble();
  output->StartDate = AStartDate;
  output->EndDate = AEndDate;
  return output;
}

TCashflowOutput* TCashflowOutputs::Add() {
  if (FSpare.empty()) {
    FItems.push_back(std::make_unique<TCashflowOutput>());
  } else {
    FItems.push_back(std::move(FSpare.back()));
    FSpare.pop_back();
    *FItems.back() = TCashflowOutput();
  }
  return FItems.back().get();
}

void TCashflowOutputs::Clear() {
  for (auto& item : FItems) FSpare.push_back(std::move(item));
  FItems.clear();
}

void TCashflowOutputs::Delete(TCashflowOutput* AOutput) {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == AOutput) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

TCashflowOutput* TCashflowOutputs::Items(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FItems[static_cast<size_t>(AIndex)].get();
}

void TCashflowOutputs::MoveItem(int AFrom, int ATo) { MoveEntry(FItems, AFrom, ATo); }

// Earlier start first. Of one start date, layers above 0 go lowest first and
// layers at or below 0 highest first; a layer above 0 and one at or below 0
// keep their order.
void TCashflowOutputs::Sort() {
  // A move can also carry a layer past one of the other kind lying between: lows of 5000, 0, 3000
  // on one date become 3000, 5000, 0.
  for (int i = 0; i < Count(); ++i) {
    for (int j = i + 1; j < Count(); ++j) {
      const TCashflowOutput& a = *FItems[static_cast<size_t>(i)];
      const TCashflowOutput& b = *FItems[static_cast<size_t>(j)];
      bool move = b.StartDate < a.StartDate;
      if (b.StartDate == a.StartDate) {
        if (a.LowAmount > 0 && b.LowAmount > 0)
          move = b.LowAmount < a.LowAmount;
        else if (a.LowAmount <= 0 && b.LowAmount <= 0)
          move = b.LowAmount > a.LowAmount;
      }
      if (move) MoveItem(j, i);
    }
  }
}

// ---- TCashflowAnalyser -------------------------------------------------------------

TCashflowAnalyser::TCashflowAnalyser()
    : FStartDate(EncodeDate(2000, 1, 1)), FEndDate(EncodeDate(2010, 1, 1)), FInputs(this) {}

TCashflowAnalyser::~TCashflowAnalyser() = default;

void TCashflowAnalyser::SetValuationMethod(TTraditionalValuationMethod AValue) {
  if (AValue == FValuationMethod) return;
  FValuationMethod = AValue;
  Recalculate();
}

void TCashflowAnalyser::SetInputs(const TCashflowInputs& AValue) {
  // Clearing the inputs would empty the source too if it were the same collection.
  if (&AValue == &FInputs) return;
  // The flag is put back rather than set to false, so a call inside BeginUpdate leaves the slicing
  // suspended until the caller's EndUpdate.
  const bool wasUpdating = FUpdating;
  FUpdating = true;
  FInputs.Clear();
  for (int i = 0; i < AValue.Count(); ++i) FInputs.Add()->Assign(*AValue.Items(i));
  FUpdating = wasUpdating;
  Recalculate();
}

void TCashflowAnalyser::AddInput(Currency AIncome, TDateTime AStartDate) { FInputs.Add(AIncome, AStartDate); }

void TCashflowAnalyser::ClearAllInputs() { FInputs.Clear(); }

void TCashflowAnalyser::Reset() {
  ClearAllInputs();
  // Needed on its own: clearing an empty input list signals nothing, and during an update the
  // slicing does not run, so old outputs would stay.
  ClearAllOutputs();
}

void TCashflowAnalyser::Redraw() { ClearAllOutputs(); }

void TCashflowAnalyser::EndUpdate() {
  // A flag, not a count: the first EndUpdate ends the bracket however many BeginUpdate calls came
  // before.
  FUpdating = false;
  Recalculate();
}

void TCashflowAnalyser::Recalculate() {
  if (FValuationMethod == tvmTermAndReversion)
    SliceIntoTermAndReversion();
  else
    SliceIntoLayers();
}

void TCashflowAnalyser::CutAt(Currency iLevel, bool iSetOverrentedWhenWhole) {
  // Counted up front so that the upper parts added below are not cut again by the same level.
  const int existing = FOutputs.Count();
  for (int k = 0; k < existing; ++k) {
    TCashflowOutput& output = *FOutputs.Items(k);
    const bool levelAtOrAboveHigh = iLevel >= AsCurrency(output.HighAmount);
    const bool levelNotAboveLow = iLevel <= AsCurrency(output.LowAmount);
    // Nothing to split: the level misses the block or only touches its edge. A negative block has
    // its high below its low, so one of the two tests holds at any level and it stays whole.
    if (levelAtOrAboveHigh || levelNotAboveLow) {
      if (iSetOverrentedWhenWhole) output.FOverrented = levelNotAboveLow;
      continue;
    }
    // The block keeps its lower part and the upper part becomes a new one: 0 to 15000 cut at 10000
    // leaves 0 to 10000, plus 10000 to 15000 marked overrented.
    TCashflowOutput* upper =
        FOutputs.Add(AsCurrency(output.HighAmount), iLevel, output.StartDate, output.EndDate);
    upper->FOverrented = true;
    output.HighAmount = iLevel.ToDouble();
    output.FOverrented = false;
  }
}

void TCashflowAnalyser::SliceIntoLayers() {
  if (FUpdating) return;
  FInputs.SortByStartdate();
  FOutputs.Clear();
  FInputs.ClearTags();

  // Inputs in date order; the working list holds their positions in it.
  const int n = FInputs.Count();
  std::vector<TCashflowInput*>& byDate = FByDate;
  byDate.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) byDate[static_cast<size_t>(k)] = FInputs.Items(k);
  std::vector<int>& work = FWork;
  work.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) work[static_cast<size_t>(k)] = k;
  // Orders the positions by income, then by date, leaving byDate in date order for the neighbour
  // searches below. Among equal rents the earlier one thus comes first and tags the others.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const TCashflowInput& a = *byDate[static_cast<size_t>(work[static_cast<size_t>(i)])];
      const TCashflowInput& b = *byDate[static_cast<size_t>(work[static_cast<size_t>(j)])];
      const Currency ca = AsCurrency(a.FIncome);
      const Currency cb = AsCurrency(b.FIncome);
      if (ca > cb || (ca == cb && b.FStartDate < a.FStartDate))
        std::swap(work[static_cast<size_t>(i)], work[static_cast<size_t>(j)]);
    }
  }

  for (int w = 0; w < n; ++w) {
    const int k = work[static_cast<size_t>(w)];
    TCashflowInput& input = *byDate[static_cast<size_t>(k)];
    if (AsCurrency(input.FIncome) == Currency() || input.FTag) continue;
    const double x = input.FIncome;
    const bool positive = x >= 0;
    // "Lower" is below x for a positive layer and above it for a negative one.
    auto lower = [&](double income) { return positive ? income < x : income > x; };

    // The nearest earlier rent below x is the floor on that side; one of the other sign or zero
    // leaves the floor at 0.
    double b = 0;
    for (int e = k - 1; e >= 0; --e) {
      const double income = byDate[static_cast<size_t>(e)]->FIncome;
      if (lower(income)) {
        if (positive ? income > 0 : income < 0) b = income;
        break;
      }
    }
    double low = b;
    for (int l = k + 1; l < n; ++l) {
      const double c = byDate[static_cast<size_t>(l)]->FIncome;
      if (lower(c)) {
        // The layer rests on whichever neighbour is closer to x. For 10000 between 5000 and a
        // later 8000, the low is 8000; for -10000 between -8000 and -9000, it is -9000.
        low = positive ? std::max(b, c) : std::min(b, c);
        break;
      }
    }

    TDateTime start = std::max(FStartDate, input.FStartDate);
    // The layer reaches back through the earlier rents at or beyond x, since they contain it too.
    // With 5000, 10000, 15000, 8000 from 2000, 2002, 2004 and 2006, the layer topped by 8000
    // starts in 2002.
    for (int e = k - 1; e >= 0; --e) {
      TCashflowInput& earlier = *byDate[static_cast<size_t>(e)];
      if (lower(earlier.FIncome)) break;
      if (earlier.FIncome == x) earlier.FTag = true;
      if (earlier.FStartDate < start) start = earlier.FStartDate;
    }
    // The walk back may have gone before the analysis start, which the first std::max no longer
    // covers.
    if (start < FStartDate) start = FStartDate;

    TDateTime end = FEndDate;
    // The first later rent below x ends the layer. Equal rents met before it are tagged as part of
    // this layer; one after it makes a layer of its own.
    for (int l = k + 1; l < n; ++l) {
      TCashflowInput& later = *byDate[static_cast<size_t>(l)];
      if (lower(later.FIncome)) {
        end = later.FStartDate;
        break;
      }
      if (later.FIncome == x) later.FTag = true;
    }

    TCashflowOutput* output = FOutputs.Add();
    output->HighAmount = x;
    output->LowAmount = low;
    output->StartDate = start;
    output->EndDate = end;
  }

  // The ERV goes first because its cut sets the flag on blocks it leaves whole; the starting
  // rent's cut leaves the flag of such blocks alone.
  CutAt(FErv, true);
  CutAt(FStartRent, false);
  FOutputs.Sort();
}

void TCashflowAnalyser::SliceIntoTermAndReversion() {
  if (FUpdating) return;
  FOutputs.Clear();
  FInputs.ClearTags();
  FInputs.SortByStartdate();

  const int n = FInputs.Count();
  for (int k = 0; k < n; ++k) {
    TCashflowInput& input = *FInputs.Items(k);
    if (input.FIncome == 0 || input.FStartDate > FEndDate || input.FTag) continue;
    TDateTime end = FEndDate;
    // Equal rents that follow directly extend the block, and the first different one ends it. A
    // rent that returns after another gets a new block.
    for (int l = k + 1; l < n; ++l) {
      TCashflowInput& later = *FInputs.Items(l);
      if (later.FIncome == input.FIncome) {
        later.FTag = true;
        continue;
      }
      end = std::min(later.FStartDate, FEndDate);
      break;
    }
    TCashflowOutput* output = FOutputs.Add();
    output->HighAmount = input.FIncome;
    // Blocks stand side by side in time, so each rises from 0 rather than from a neighbouring
    // rent.
    output->LowAmount = 0;
    output->StartDate = std::max(FStartDate, input.FStartDate);
    output->EndDate = end;
  }

  CutAt(FErv, true);
  FOutputs.Sort();
}

// ---- sample profiles ------------------------------------------------------------------

void TCashflowAnalyser::LoadProfile(int AStartYear, int AEndYear,
                                    const std::vector<std::pair<int, double>>& AInputs) {
  // Reset comes before the bracket and the dates before EndUpdate, so the one slicing run sees the
  // full profile. The valuation method, ERV and starting rent keep whatever values they had.
  Reset();
  SetStartDate(YearStart(AStartYear));
  SetEndDate(YearStart(AEndYear));
  BeginUpdate();
  for (const auto& [year, income] : AInputs) AddInput(Currency(income), YearStart(year));
  EndUpdate();
}

void TCashflowAnalyser::TestCase01() {
  // In layers: 0 to 5000 from 2000, 5000 to 8000 from 2002, 8000 to 10000 from 2002 to 2006, 10000
  // to 15000 from 2004 to 2006, and 8000 to 20000 from 2008.
  LoadProfile(1998, 0, {{2000, 5000}, {2002, 10000}, {2004, 15000}, {2006, 8000}, {2008, 20000}});
}

void TCashflowAnalyser::TestCase02() {
  // The zero rent of 2004 makes no block itself but ends the layers before it, so the 5000 of 2006
  // starts a separate one.
  LoadProfile(2000, 0, {{2000, 5000}, {2002, 10000}, {2004, 0}, {2006, 5000}, {2008, 10000}});
}

void TCashflowAnalyser::TestCase03() {
  LoadProfile(2001, 0, {{2000, 5000}, {2002, 10000}, {2004, 0}, {2006, 5000}, {2008, 10000}});
}

void TCashflowAnalyser::TestCase04() {
  // The 1999 rent began before the analysis, so its layer is clipped to start in 2001.
  LoadProfile(2001, 2050, {{1999, 5000}, {2004, 15000}, {2008, 10000}});
}

void TCashflowAnalyser::TestCase05() { LoadProfile(2001, 0, {{1990, 5000}, {2005, 10000}}); }

void TCashflowAnalyser::TestCase06() {
  LoadProfile(2000, 0,
              {{1990, 5000},
               {2002, 10000},
               {2005, 15000},
               {2008, 20000},
               {2010, 18000},
               {2012, 16000},
               {2014, 0},
               {2016, 10000}});
}

void TCashflowAnalyser::TestCase07() {
  // The five equal rents merge: in layers, 0 to 5000 from 2000 to 2050, with 5000 to 10000 on top
  // from 2020.
  LoadProfile(2000, 2050,
              {{1991, 5000}, {1996, 5000}, {1998, 5000}, {2005, 5000}, {2010, 5000}, {2020, 10000}});
}

void TCashflowAnalyser::TestCase08() {
  LoadProfile(2001, 2040,
              {{1995, 5000}, {2003, 8000}, {2006, 12000}, {2010, 10000}, {2012, 0}, {2014, 15000}});
}

void TCashflowAnalyser::TestCase09() {
  // Outgoings alone, so layers build downwards: the -8000 layer has a high of -8000 and a low of
  // -5000.
  LoadProfile(2001, 2040,
              {{1995, -5000}, {2003, -8000}, {2006, -12000}, {2010, -10000}, {2012, -9000}, {2014, -15000}});
}

void TCashflowAnalyser::TestCase10() {
  // Changes of sign: the first -5000 ends in 2003, when the rent turns positive, and its low is 0.
  LoadProfile(2001, 2040,
              {{1995, -5000},
               {2003, 8000},
               {2006, 12000},
               {2010, -4000},
               {2012, -8000},
               {2014, 0},
               {2015, -4000},
               {2018, -15000}});
}

void TCashflowAnalyser::TestCase11() {}
