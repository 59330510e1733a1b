// The in-memory client dataset: appending, indexing, filtering, searching and
// the XML data packet, over a schedule of units with mixed field types.
#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kCategories[] = {"Retail", "Office", "Industrial", "Leisure"};

// Built by appending: g++ 12 warns falsely on "literal" + std::string&&.
std::string UnitID(int i) {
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
    cd.CreateDataSet();
}

// Appends rows through the fields, as an import or a report builder does.
void AppendUnits(TClientDataSet& cd, int count) {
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

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond); }

void BM_DataSet_AppendRows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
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
        cd.DeleteIndex("ixCatRent");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSet_BuildIndex)->Apply(Sizes);

void BM_DataSet_Filter(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TClientDataSet cd;
    MakeUnits(cd, n);
    cd.SetFilter("Cat = 'Office' AND Rent >= 20000 AND NOT Vacant AND Name LIKE 'Unit 1%'");
    int kept = 0;
    for (auto _ : state) {
        cd.SetFiltered(true);
        kept = cd.RecordCount();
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

}  // namespace
