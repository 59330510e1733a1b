// The memory of a run's periods: the arena that holds them and the lists of
// payment records, which keep every record in place while more are added.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/engine/ORUAtDateList.h"
#include "model/engine/ORUCashFlowAtDateObjects.h"
#include "model/engine/ORUCashflowPeriod.h"
#include "model/engine/ORUDataObjectCashflow.h"
#include "model/engine/ORUEstateCashflow.h"
#include "model/engine/ORUPeriodArena.h"
#include "model/tree/ORUObject.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace {

bool Aligned(const void* iPtr) {
  return reinterpret_cast<std::uintptr_t>(iPtr) % TORUPeriodArena::kAlignment == 0;
}

// Counts the records of its kinds still alive.
int gAlive = 0;
struct TCounted : TORUBaseAtDate {
  TCounted() { ++gAlive; }
  ~TCounted() override { --gAlive; }
  double Amount = 0;
};
struct TCountedKind : TCounted {
  double More = 0;
};

}  // namespace

TEST(PeriodArena, PiecesAreAlignedAndApartAndTheBlocksAreReusedAfterARewind) {
  TORUPeriodArena arena;
  const size_t sizes[] = {1, 8, 24, 100, 4096, 3u << 20 /* larger than a block */, 40};
  std::vector<unsigned char*> pieces;
  for (size_t size : sizes) {
    auto* piece = static_cast<unsigned char*>(arena.Allocate(size));
    ASSERT_TRUE(Aligned(piece)) << size;
    for (size_t i = 0; i < size; ++i) piece[i] = static_cast<unsigned char>(pieces.size());
    pieces.push_back(piece);
  }
  for (size_t p = 0; p < pieces.size(); ++p)
    for (size_t i = 0; i < sizes[p]; i += 97)
      ASSERT_EQ(pieces[p][i], p) << "piece " << p << " overwritten by a later one";
  const size_t held = arena.BytesHeld();
  EXPECT_GE(held, size_t{3} << 20);

  arena.Rewind();
  EXPECT_EQ(arena.BytesHeld(), held) << "a run of the same size keeps its blocks";
  arena.Rewind();
  EXPECT_EQ(arena.BytesHeld(), held) << "a reset after a reset keeps the blocks";
  for (size_t size : sizes) ASSERT_TRUE(Aligned(arena.Allocate(size)));
  EXPECT_EQ(arena.BytesHeld(), held) << "the second run fits in the first run's blocks";

  arena.Rewind();
  arena.Allocate(16);
  arena.Rewind();
  EXPECT_LT(arena.BytesHeld(), held) << "blocks a run did not reach are released";
}

TEST(PeriodArena, RecordListsKeepTheirRecordsInPlaceAndInOrder) {
  TORUPeriodArena arena;
  for (TORUPeriodArena* where : {static_cast<TORUPeriodArena*>(nullptr), &arena}) {
    gAlive = 0;
    {
      TORUAtDateList<TCounted> list;
      std::vector<TCounted*> added;
      for (int i = 0; i < 37; ++i) {
        TCounted* record = i % 3 == 0 ? list.Add<TCountedKind>(where) : list.Add(where);
        ASSERT_TRUE(Aligned(record));
        record->Amount = i;
        added.push_back(record);
      }
      ASSERT_EQ(list.size(), 37);
      int i = 0;
      for (TCounted* record : list) {
        EXPECT_EQ(record, added[static_cast<size_t>(i)]) << "record " << i << " moved";
        EXPECT_EQ(record->Amount, i);
        EXPECT_EQ(dynamic_cast<TCountedKind*>(record) != nullptr, i % 3 == 0) << i;
        ++i;
      }
      EXPECT_EQ(gAlive, 37);
      list.Clear();
      EXPECT_EQ(gAlive, 0) << "Clear destroys every record";
      EXPECT_TRUE(list.empty());
      list.Add(where);
      list.Add<TCountedKind>(where);
    }
    EXPECT_EQ(gAlive, 0) << "the list destroys its records, from the arena or the heap";
    arena.Rewind();
  }
}

// The first record's pointer lives in the list, the second starts a table:
// every count across those steps keeps its records, in the arena or on the heap.
TEST(PeriodArena, RecordListsOfFewRecordsKeepThemAcrossTheirFirstTables) {
  TORUPeriodArena arena;
  for (TORUPeriodArena* where : {static_cast<TORUPeriodArena*>(nullptr), &arena}) {
    for (int count = 1; count <= 7; ++count) {
      gAlive = 0;
      {
        TORUAtDateList<TCounted, 3> list;
        std::vector<TCounted*> added;
        for (int i = 0; i < count; ++i) added.push_back(list.Add(where));
        ASSERT_EQ(list.size(), count);
        EXPECT_TRUE(std::equal(list.begin(), list.end(), added.begin(), added.end())) << count;
        EXPECT_EQ(list[count - 1], added.back()) << count;
        EXPECT_EQ(gAlive, count);
      }
      EXPECT_EQ(gAlive, 0) << count;
    }
    arena.Rewind();
  }
}

// Records an arena hands out back to back follow the first with no table;
// a piece between them, or a larger kind, starts one: the list still yields
// every record in place and in order, across a clear and a refill.
TEST(PeriodArena, RecordListsKeepRecordsLaidInLineAndThoseOutOfLine) {
  struct TCase {
    const char* Name;
    const char* Adds;  // r: a record, k: one of a larger kind, x: another piece of the arena
    bool InLine;
  };
  const TCase cases[] = {
      {"back to back", "rrrrrrr", true},      {"a piece after the second", "rrxrrr", false},
      {"a larger kind first", "krrr", false}, {"a larger kind last", "rrrk", true},
      {"a larger kind amid", "rrkrr", false}, {"a piece after the last", "rrrx", true},
  };
  for (const TCase& c : cases) {
    TORUPeriodArena arena;
    gAlive = 0;
    {
      TORUAtDateList<TCounted, 3> list;
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<TCounted*> added;
        for (const char* a = c.Adds; *a; ++a) {
          if (*a == 'x') {
            arena.Allocate(8);
            continue;
          }
          TCounted* record = *a == 'k' ? list.Add<TCountedKind>(&arena) : list.Add(&arena);
          record->Amount = static_cast<double>(added.size());
          added.push_back(record);
        }
        ASSERT_EQ(list.size(), static_cast<int>(added.size())) << c.Name;
        EXPECT_EQ(gAlive, list.size()) << c.Name;
        bool inLine = true;
        for (size_t i = 0; i < added.size(); ++i) {
          EXPECT_EQ(list[static_cast<int>(i)], added[i]) << c.Name << ", record " << i;
          EXPECT_EQ(list[static_cast<int>(i)]->Amount, static_cast<double>(i)) << c.Name;
          if (i > 0)
            inLine &= reinterpret_cast<std::uintptr_t>(added[i]) ==
                      reinterpret_cast<std::uintptr_t>(added[i - 1]) + sizeof(TCounted);
        }
        EXPECT_TRUE(std::equal(list.begin(), list.end(), added.begin(), added.end())) << c.Name;
        if (pass == 0) {
          EXPECT_EQ(inLine, c.InLine) << c.Name;
        }
        list.Clear();
        EXPECT_EQ(gAlive, 0) << c.Name << ": Clear destroys every record";
      }
    }
    EXPECT_EQ(gAlive, 0) << c.Name;
  }
}

// A tree built in an arena holds the same figures as one built on the heap.
TEST(PeriodArena, PeriodsMadeInAnArenaHoldTheirChildrenAndRecordsThere) {
  TORUObject estate, tenancy, cost;
  TORUPeriodArena arena;
  double rents[2] = {0, 0};
  int slot = 0;
  for (TORUPeriodArena* where : {static_cast<TORUPeriodArena*>(nullptr), &arena}) {
    std::unique_ptr<TORUCashflowPeriod> top = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(where);
    ASSERT_TRUE(Aligned(top.get()));
    TORUEstateCashflowPeriod* e = top->AddEstateCFPeriod(&estate);
    EXPECT_EQ(e->Arena(), where);
    TORUTenancyCashflowPeriod* t = e->AddTenancyCFPeriod(&tenancy);
    for (int i = 1; i <= 5; ++i) t->AddRentAtDate()->SetRentHardCore(1000.0 * i);
    t->AddCostCFPeriod(&cost)->AddCostAtDate()->SetCostHardCore(250);
    t->AddRevenueAdjustmentRentReview()->RevenueAdjustment = 125;
    EXPECT_EQ(t->Child(0)->Arena(), where);
    rents[slot++] = top->GetGrossRent() - top->GetCosts() - top->GetRevenueAdjustment();
    top.reset();
    arena.Rewind();
  }
  EXPECT_EQ(rents[0], 15000.0 - 250 - 125);
  EXPECT_EQ(rents[1], rents[0]);
}

// A period keeps no arena of its own once added: it uses its top period's,
// so a child made elsewhere is refused rather than left with records of two kinds.
TEST(PeriodArena, AChildTakesItsParentsArenaOrIsRefused) {
  TORUObject tenancy, cost;
  TORUPeriodArena arena, other;
  std::unique_ptr<TORUCashflowPeriod> top = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(&arena);
  auto* fromHeap = static_cast<TORUTenancyCashflowPeriod*>(
      top->AddChild(TORUBaseCashflowPeriod::NewPeriod<TORUTenancyCashflowPeriod>(nullptr), &tenancy));
  EXPECT_EQ(fromHeap->Parent(), top.get());
  EXPECT_EQ(fromHeap->Arena(), &arena);
  EXPECT_EQ(fromHeap->AddCostCFPeriod(&cost)->Arena(), &arena);
  EXPECT_THROW(top->AddChild(TORUBaseCashflowPeriod::NewPeriod<TORUTenancyCashflowPeriod>(&other), &tenancy),
               EArgumentError);
  std::unique_ptr<TORUCashflowPeriod> onHeap = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(nullptr);
  EXPECT_THROW(
      onHeap->AddChild(TORUBaseCashflowPeriod::NewPeriod<TORUTenancyCashflowPeriod>(&arena), &tenancy),
      EArgumentError);
  EXPECT_EQ(top->NumberOfChildren(), 1);
  EXPECT_EQ(onHeap->NumberOfChildren(), 0);
}

// A piece given back goes to the next piece of its size only, and not past a rewind.
TEST(PeriodArena, APieceGivenBackGoesToTheNextPieceOfItsSizeUntilTheRewind) {
  TORUPeriodArena arena;
  void* first = arena.Allocate(40);
  void* given = arena.Allocate(40);
  arena.GiveBack(given, 40);
  EXPECT_NE(arena.Allocate(48), given) << "another size";
  EXPECT_EQ(arena.Allocate(40), given);
  EXPECT_NE(arena.Allocate(40), given) << "handed out once";

  arena.GiveBack(given, 40);
  arena.Rewind();
  std::vector<void*> pieces;
  for (int i = 0; i < 3; ++i) pieces.push_back(arena.Allocate(40));
  EXPECT_EQ(pieces[0], first);
  EXPECT_EQ(std::count(pieces.begin(), pieces.end(), given), 1) << "the rewind forgot the piece";
}

// A child taken out of its parent leaves the other children as they were,
// and the node made next in its piece is a fresh one.
TEST(PeriodArena, ARemovedChildsPieceMakesAFreshNode) {
  TORUObject tenancy, kept, removed;
  TORUPeriodArena arena;
  std::unique_ptr<TORUCashflowPeriod> top = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(&arena);
  auto* t = static_cast<TORUTenancyCashflowPeriod*>(
      top->AddChild(TORUBaseCashflowPeriod::NewPeriod<TORUTenancyCashflowPeriod>(nullptr), &tenancy));
  TORUCostCashflowPeriod* first = t->AddCostCFPeriod(&kept);
  first->AddCostAtDate()->SetCostHardCore(250);
  TORUCostCashflowPeriod* last = t->AddCostCFPeriod(&removed);
  last->AddCostAtDate()->SetCostHardCore(40);
  last->AddDescription("Last Payment");
  EXPECT_FALSE(t->RemoveLastChild(first)) << "not the last child";
  EXPECT_FALSE(t->RemoveLastChild(static_cast<TORUBaseCashflowPeriod*>(last))) << "not its exact kind";
  ASSERT_TRUE(t->RemoveLastChild(last));
  ASSERT_EQ(t->NumberOfChildren(), 1);
  EXPECT_EQ(t->Child(0), first);
  EXPECT_EQ(t->GetCosts(), 250);

  TORUCostCashflowPeriod* again = t->AddCostCFPeriod(&removed);
  EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(last)) << "the piece is used again";
  EXPECT_EQ(again->Parent(), t);
  EXPECT_EQ(again->NumberOfCostAtDates(), 0);
  EXPECT_TRUE(again->Descriptions().empty());
  EXPECT_TRUE(again->HoldsNothing());
  EXPECT_EQ(t->GetCosts(), 250);
}

// A tree left to its arena frees, at the rewind, what its nodes own on the
// heap (a leak under the sanitizers otherwise), and a node destroyed before
// is not destroyed again (its piece is poisoned once given back).
TEST(PeriodArena, ATreeLeftToItsArenaFreesWhatItsNodesOwnAtTheRewind) {
  TORUObject estate, tenancy, cost, removed;
  const std::string longText(64, 'x');  // beyond a short string's own room
  TORUPeriodArena arena;
  double netIncome[2] = {0, 0};
  for (double& figure : netIncome) {
    std::unique_ptr<TORUCashflowPeriod> top = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(&arena);
    top->SetSalePrice(2e6);
    TORUEstateCashflowPeriod* e = top->AddEstateCFPeriod(&estate);
    e->SetStampDutyType(sdtEngCom);
    TORUTenancyCashflowPeriod* t = e->AddTenancyCFPeriod(&tenancy);
    t->AddRentAtDate()->SetRentHardCore(1000);
    t->AddRevenueAdjustmentRentReview()->SetDescription(longText);
    TORUCostCashflowPeriod* c = t->AddCostCFPeriod(&cost);
    c->AddCostAtDate()->SetCostHardCore(250);
    c->AddDescription(longText);
    TORUCostCashflowPeriod* gone = t->AddCostCFPeriod(&removed);
    gone->AddDescription(longText);
    gone->SetSalePrice(1);
    ASSERT_TRUE(t->RemoveLastChild(gone));
    figure = top->GetNetIncome();
    TORUBaseCashflowPeriod::LeaveTree(std::move(top));
    arena.Rewind();
  }
  EXPECT_EQ(netIncome[0], 750.0);
  EXPECT_EQ(netIncome[1], netIncome[0]);
}

// A period's description lines read back whole, in order and apart from one
// another, where the period lies: made in the arena, made on the heap and
// added to an arena's tree before its first line or after it, or on the heap
// alone; nodes made after a rewind have none. The tree goes whole, then left
// to the arena (the sanitizers report a leak or a second free).
TEST(PeriodArena, DescriptionLinesReadBackWhereverThePeriodLies) {
  const std::string longText(64, 'y');  // beyond a short string's own room
  const std::vector<std::string> added = {"Unit 1 Let", "", longText, "First Payment Service Charge"};
  const std::vector<std::string> kept = {"Unit 1 Let", longText, "First Payment Service Charge"};
  TORUObject tenancy, heapTenancy, laterTenancy;
  TORUPeriodArena arena;
  for (int run = 0; run < 2; ++run) {
    using TTenancy = TORUTenancyCashflowPeriod;
    std::unique_ptr<TORUCashflowPeriod> top = TORUBaseCashflowPeriod::NewPeriod<TORUCashflowPeriod>(&arena);
    auto* inArena =
        static_cast<TTenancy*>(top->AddChild(TORUBaseCashflowPeriod::NewPeriod<TTenancy>(&arena), &tenancy));
    auto* fromHeap = static_cast<TTenancy*>(
        top->AddChild(TORUBaseCashflowPeriod::NewPeriod<TTenancy>(nullptr), &heapTenancy));
    std::unique_ptr<TTenancy> later = TORUBaseCashflowPeriod::NewPeriod<TTenancy>(nullptr);
    TTenancy* laterPeriod = later.get();
    std::unique_ptr<TTenancy> alone = TORUBaseCashflowPeriod::NewPeriod<TTenancy>(nullptr);
    const std::vector<std::pair<const char*, TORUBaseCashflowPeriod*>> periods = {
        {"top in the arena", top.get()},
        {"child in the arena", inArena},
        {"child from the heap", fromHeap},
        {"child from the heap after its first line", laterPeriod},
        {"alone on the heap", alone.get()}};
    for (const auto& [name, period] : periods)
      EXPECT_TRUE(period->Descriptions().empty()) << name << ", run " << run;
    // Line by line across the periods, records between, so their pieces interleave.
    for (size_t i = 0; i < added.size(); ++i) {
      if (i == 1) top->AddChild(std::move(later), &laterTenancy);
      for (const auto& [name, period] : periods) {
        period->AddDescription(added[i]);
        if (auto* t = dynamic_cast<TTenancy*>(period)) t->AddRentAtDate()->SetRentHardCore(1);
      }
    }
    for (const auto& [name, period] : periods) {
      const auto& lines = period->Descriptions();
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), kept) << name << ", run " << run;
      ASSERT_EQ(lines.size(), kept.size()) << name;
      EXPECT_EQ(lines.at(1), longText) << name;
      EXPECT_THROW(lines.at(kept.size()), std::out_of_range) << name;
      // The top's list holds its children's lines after its own.
      std::vector<std::string> listed;
      for (int n = period == top.get() ? 1 + top->NumberOfChildren() : 1; n > 0; --n)
        listed.insert(listed.end(), kept.begin(), kept.end());
      TStringList list;
      period->FillListWithDescriptions(list);
      EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), listed) << name << ", run " << run;
    }
    if (run == 0) {
      top.reset();
    } else {
      ASSERT_TRUE(top->RemoveLastChild(laterPeriod));
      ASSERT_TRUE(top->RemoveLastChild(fromHeap));
      TORUBaseCashflowPeriod::LeaveTree(std::move(top));
    }
    arena.Rewind();
  }
}

#if defined(__SANITIZE_ADDRESS__)
// A period or record read after its run's arena was rewound is reported.
TEST(PeriodArenaDeathTest, AUseAfterARewindIsReported) {
  TORUPeriodArena arena;
  auto* piece = static_cast<volatile double*>(arena.Allocate(sizeof(double)));
  *piece = 1;
  arena.Rewind();
  EXPECT_DEATH(*piece = 2, "use-after-poison");
}
#endif
