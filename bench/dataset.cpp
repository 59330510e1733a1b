// The in-memory client dataset: appending, indexing, filtering, searching and
// the XML data packet, over a schedule of units with mixed field types.
#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Times the client dataset on rows whose values are computed from the row number, so repeated runs
// work on the same data. DefineUnits lays out the fields and creates the dataset, AppendUnits
// fills it, and MakeUnits does both in that order. Where filling is not the thing measured, it is
// done before the state loop or with the timer paused. Several benchmarks also check their result
// and report an error through SkipWithError, so a fast but wrong run does not pass as a reading.
const char* const kCategories[] = {"Retail", "Office", "Industrial", "Leisure"};

// Built by appending: g++ 12 warns falsely on "literal" + std::string&&.
std::string UnitID(int i) {
  // Starting at 100000 keeps the IDs seven characters long up to row 899,999, so text order equals
  // row order: row 42 is U100042.
  std::string s("U");
  s += std::to_string(100000 + i);
  return s;
}

std::string UnitName(int i) {
  std::string s("Unit ");
  s += std::to_string(i);
  s += ", High Street";
  return s;
}

void DefineUnits(TClientDataSet& cd) {
  cd.FieldDefs().Add("ID", TFieldType::ftString, 15);
  cd.FieldDefs().Add("Name", TFieldType::ftWideString, 60);
  cd.FieldDefs().Add("Cat", TFieldType::ftString, 12);
  cd.FieldDefs().Add("UnitIndex", TFieldType::ftInteger);
  cd.FieldDefs().Add("Rent", TFieldType::ftFloat);
  cd.FieldDefs().Add("Amount", TFieldType::ftCurrency);
  cd.FieldDefs().Add("LeaseEnd", TFieldType::ftDate);
  cd.FieldDefs().Add("Vacant", TFieldType::ftBoolean);
  // Comes last because the dataset is created from the definitions above. A caller that adds more
  // definitions has to close it and create it again, as BM_DataSet_SavePointCycles does.
  cd.CreateDataSet();
}

// Appends rows through the fields, as an import or a report builder does.
void AppendUnits(TClientDataSet& cd, int count) {
  // The fields are looked up once, so the loop pays for storing values and not for finding fields
  // by name.
  TField& id = cd.FieldByName("ID");
  TField& name = cd.FieldByName("Name");
  TField& cat = cd.FieldByName("Cat");
  TField& index = cd.FieldByName("UnitIndex");
  TField& rent = cd.FieldByName("Rent");
  TField& amount = cd.FieldByName("Amount");
  TField& leaseEnd = cd.FieldByName("LeaseEnd");
  TField& vacant = cd.FieldByName("Vacant");
  const TDateTime base = EncodeDate(2025, 3, 25);
  for (int i = 0; i < count; ++i) {
    cd.Append();
    id.SetAsString(UnitID(i));
    name.SetAsString(UnitName(i));
    cat.SetAsString(kCategories[i % 4]);
    index.SetAsInteger(i);
    // Rents run from 1,000 to 50,999 in scattered order: row 1 gets 8,919 and row 7 gets 1,000 +
    // 55,433 % 50,000 = 6,433. The product is an int, which holds for the 100,000 rows used here
    // but overflows past row 271,181.
    rent.SetAsFloat(1000.0 + (i * 7919) % 50000);
    amount.SetAsCurrency(Currency::FromRaw(12345678 + static_cast<int64_t>(i) * 1013));
    leaseEnd.SetAsDateTime(base + (i * 37) % 3650);
    vacant.SetAsBoolean(i % 10 == 0);
    cd.Post();
  }
}

void MakeUnits(TClientDataSet& cd, int count) {
  DefineUnits(cd);
  AppendUnits(cd, count);
}

// Handed to Apply, so a benchmark using it runs once with 1,000 rows and once with 10,000.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond); }

void BM_DataSet_AppendRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // A new dataset per iteration keeps every run starting from empty; creating and destroying it
    // is part of the time.
    TClientDataSet cd;
    MakeUnits(cd, n);
    benchmark::DoNotOptimize(cd.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_AppendRows)->Apply(Sizes);

// Adds a two-field index (category ascending, rent descending), sorts the
// view by it and drops it again.
void BM_DataSet_BuildIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TClientDataSet cd;
  MakeUnits(cd, n);
  for (auto _ : state) {
    cd.AddIndex("ixCatRent", "Cat;Rent", {}, "Rent");
    cd.SetIndexName("ixCatRent");
    cd.First();
    benchmark::DoNotOptimize(cd.FieldByName("Rent").AsFloat());
    // The index has to go before the next iteration, which adds one under the same name.
    cd.DeleteIndex("ixCatRent");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_BuildIndex)->Apply(Sizes);

void BM_DataSet_Filter(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TClientDataSet cd;
  MakeUnits(cd, n);
  // Row 17 passes all four tests: 17 % 4 = 1 is Office, its rent is 1,000 + 134,623 % 50,000 =
  // 35,623, it is not a multiple of ten and its name starts with "Unit 17". Row 5 has the category
  // and the rent but fails on the name.
  cd.SetFilter("Cat = 'Office' AND Rent >= 20000 AND NOT Vacant AND Name LIKE 'Unit 1%'");
  int kept = 0;
  for (auto _ : state) {
    cd.SetFiltered(true);
    kept = cd.RecordCount();
    // Switching the filter off makes the next iteration apply it again from the full set of rows.
    cd.SetFiltered(false);
  }
  if (kept == 0) state.SkipWithError("the filter kept no record");
  state.counters["kept"] = kept;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_Filter)->Apply(Sizes);

// Locate by ID in natural order (a linear search), keys spread over the rows.
void BM_DataSet_Locate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TClientDataSet cd;
  MakeUnits(cd, n);
  std::vector<TVariant> keys;
  // 7919 is prime and divides neither row count, so the 64 keys are distinct: with 1,000 rows they
  // are rows 0, 919, 838 and so on. They are built here to keep string building out of the timing.
  for (int k = 0; k < 64; ++k) keys.emplace_back(UnitID((k * 7919) % n));
  size_t k = 0;
  for (auto _ : state) {
    if (!cd.Locate("ID", keys[k])) state.SkipWithError("key not found");
    k = (k + 1) % keys.size();
  }
}
BENCHMARK(BM_DataSet_Locate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DataSet_SaveXML(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TClientDataSet cd;
  MakeUnits(cd, n);
  // Merged first so that the packet holds plain rows and not a log of pending inserts.
  cd.MergeChangeLog();
  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    cd.SaveToStream(out, TDataPacketFormat::dfXMLUTF8);
    bytes = out.str().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_SaveXML)->Apply(Sizes);

void BM_DataSet_LoadXML(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string xml;
  {
    // The source dataset lives only in this block, so just the XML text remains when timing
    // starts.
    TClientDataSet cd;
    MakeUnits(cd, n);
    cd.MergeChangeLog();
    std::ostringstream out;
    cd.SaveToStream(out, TDataPacketFormat::dfXMLUTF8);
    xml = out.str();
  }
  for (auto _ : state) {
    TClientDataSet cd;
    std::istringstream in(xml);
    cd.LoadFromStream(in);
    if (cd.RecordCount() != n) state.SkipWithError("wrong record count after load");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_LoadXML)->Apply(Sizes);

// A grouped aggregate read on every row of one 20,000-row group, as a grid
// showing a group total in each row does.
void BM_DataSet_GroupedAggregateEveryRow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TClientDataSet cd;
  cd.FieldDefs().Add("Grp", TFieldType::ftString, 10);
  cd.FieldDefs().Add("Rent", TFieldType::ftFloat);
  cd.CreateDataSet();
  for (int i = 0; i < n; ++i) cd.AppendRecord({"G1", 1000.0 + i % 97});
  // The last argument sets a grouping level of 1, which the aggregate below must match along with
  // the index name to be totalled per group.
  cd.AddIndex("ixGrp", "Grp", {}, "", "", 1);
  cd.SetIndexName("ixGrp");
  TAggregate& total = cd.Aggregates().Add();
  total.SetExpression("Sum(Rent)");
  total.SetIndexName("ixGrp");
  total.SetGroupingLevel(1);
  total.SetActive(true);
  cd.SetAggregatesActive(true);
  for (auto _ : state) {
    double sum = 0;
    // Reads the same group total on each row. Summing the group anew at each read would take
    // 20,000 x 20,000 = 400 million additions per pass, so this loop shows whether the total is
    // kept between reads.
    for (cd.First(); !cd.Eof(); cd.Next()) sum += total.Value().AsFloat();
    benchmark::DoNotOptimize(sum);
    cd.Refilter();  // a fresh view: the groups are found again
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_GroupedAggregateEveryRow)->Arg(20000)->Unit(benchmark::kMillisecond);

// Each record inserted before the first one.
void BM_DataSet_InsertAtTop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TClientDataSet cd;
    DefineUnits(cd);
    TField& id = cd.FieldByName("ID");
    TField& index = cd.FieldByName("UnitIndex");
    for (int i = 0; i < n; ++i) {
      // Insert places the new record before the current one, so the cursor must return to the top
      // each time. The rows end up in reverse, with the last ID, U179999, first.
      cd.First();
      cd.Insert();
      id.SetAsString(UnitID(i));
      index.SetAsInteger(i);
      cd.Post();
    }
    if (cd.RecordCount() != n) state.SkipWithError("wrong record count");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_InsertAtTop)->Arg(80000)->Unit(benchmark::kMillisecond);

// Bytes in allocated blocks according to glibc. mallinfo2 returns size_t, where the older mallinfo
// has int fields that wrap on large heaps.
size_t HeapInUse() { return mallinfo2().uordblks; }

// 100,000 rows of ten fields; each cycle edits a record and reads a save
// point. Reports the heap the cycles added against the heap of the data.
void BM_DataSet_SavePointCycles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int cycles = 400;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t start = HeapInUse();
    auto cd = std::make_unique<TClientDataSet>();
    DefineUnits(*cd);
    cd->FieldDefs().Add("Extra1", TFieldType::ftFloat);
    cd->FieldDefs().Add("Extra2", TFieldType::ftInteger);
    // DefineUnits has already created the dataset with eight fields, so it is closed and created
    // again to take in the two extra ones.
    cd->Close();
    cd->CreateDataSet();
    AppendUnits(*cd, n);
    cd->MergeChangeLog();
    const size_t data = HeapInUse() - start;
    state.ResumeTiming();
    TField& rent = cd->FieldByName("Rent");
    int first = 0;
    for (int c = 0; c < cycles; ++c) {
      // Record numbers start at 1. The stride visits 400 different records: cycle 1 edits record
      // 7,920 and cycle 13 edits 1 + 102,947 % 100,000 = 2,948.
      cd->SetRecNo(1 + (c * 7919) % n);
      cd->Edit();
      rent.SetAsFloat(c);
      cd->Post();
      const int sp = cd->SavePoint();
      if (c == 0) first = sp;
    }
    // Measured before the rewind below, while the effects of all 400 cycles are still held.
    // Copying the whole data at each save point would add about 400 times its size; the limit is
    // one.
    const size_t grown = HeapInUse() - start - data;
    cd->SetSavePoint(first);
    state.counters["data_MB"] = static_cast<double>(data) / 1e6;
    state.counters["cycles_MB"] = static_cast<double>(grown) / 1e6;
    if (grown > data) state.SkipWithError("save points cost more than the data");
    state.PauseTiming();
    cd.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DataSet_SavePointCycles)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
