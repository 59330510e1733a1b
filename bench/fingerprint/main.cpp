// Prints every figure of a fixed set of valuation runs on the generated
// files, doubles in hexadecimal, so that two builds of the engine can be
// compared to the last bit: `kestro-fingerprint > before.txt`, change the
// engine, run it again and diff. The runs: the DCF and traditional entry
// points of a 150-unit portfolio and of one 150-unit estate, the IRR of a
// 100-unit portfolio, and the 21 x 21 DCF and traditional sensitivity tables
// of a 20-unit estate.
#include "bench/BenchSupport.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUIRRScenario.h"
#include "model/scenarios/ORUScenario.h"
#include "model/scenarios/ORUTradScenario.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/settings/ORUERV.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUObject.h"
#include "platform/dataset/DataSet.h"
#include "tests/support/PortfolioGenerator.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace {

// Writes valuation results to standard output as text that can be compared line by line. Each
// block in main generates its own file, runs it and prints at once, so the order of the output is
// the order of the calls. PrintProperties is the common writer for holding objects, scenarios and
// cash flow records, and finds their values through the class information; PrintTree and
// PrintRecords walk the trees and call it for each node. Nothing is compared with expected figures
// here, and main returns 0 whatever the runs give.
void PrintDouble(const char* iName, double iValue) { std::printf(" %s=%a", iName, iValue); }

// Writes the class name and then " name=value" for each property in the order the class
// information lists them. The line is left open so that callers can add to it. A value of a type
// not tested below is left out, name included.
void PrintProperties(const TORUSaveableObject& iObject) {
  const TORUClassInfo& info = iObject.ClassInfo();
  std::printf("%s", info.ClassName().c_str());
  for (const TORUPropInfo& prop : info.Properties()) {
    const TORUPropValue value = prop.Get(iObject);
    if (const double* d = std::get_if<double>(&value)) {
      PrintDouble(prop.Name.c_str(), *d);
    } else if (const Currency* c = std::get_if<Currency>(&value)) {
      // The raw integer is printed, so no rounding or formatting can hide a difference.
      std::printf(" %s=%lld", prop.Name.c_str(), static_cast<long long>(c->Raw()));
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
      std::printf(" %s=\"%s\"", prop.Name.c_str(), s->c_str());
    } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
      std::printf(" %s=%d", prop.Name.c_str(), *i);
    } else if (const int64_t* l = std::get_if<int64_t>(&value)) {
      std::printf(" %s=%lld", prop.Name.c_str(), static_cast<long long>(*l));
    } else if (const bool* b = std::get_if<bool>(&value)) {
      std::printf(" %s=%d", prop.Name.c_str(), *b ? 1 : 0);
    }
  }
}

// Every published property of every node under iRoot, depth first, without recursion.
void PrintTree(const char* iTitle, TORUObject* iRoot) {
  std::printf("== %s\n", iTitle);
  if (!iRoot) {
    std::printf("(none)\n");
    return;
  }
  std::vector<std::pair<TORUObject*, int>> stack{{iRoot, 0}};
  while (!stack.empty()) {
    // Taking the newest entry from the stack gives depth-first order, and a deep tree cannot
    // exhaust the call stack.
    auto [node, depth] = stack.back();
    stack.pop_back();
    std::printf("%*s", depth, "");
    PrintProperties(*node);
    // These results are read straight from the members, so a new one that is not a published
    // property shows up in the output only if it is added to this list.
    if (auto* cfo = dynamic_cast<TORUCashFlowObject*>(node)) {
      PrintDouble("LastDCFValue", cfo->LastDCFValue);
      PrintDouble("LastEqYieldValue", cfo->LastEqYieldValue);
      PrintDouble("LastInitYieldValue", cfo->LastInitYieldValue);
      PrintDouble("LastRevYieldValue", cfo->LastRevYieldValue);
      PrintDouble("LastDCFValueNoCapEx", cfo->LastDCFValueNoCapEx);
      PrintDouble("LastEqYieldValueNoCapEx", cfo->LastEqYieldValueNoCapEx);
      PrintDouble("LastTradValue", cfo->LastTradValue);
      PrintDouble("LastTradEqYieldValue", cfo->LastTradEqYieldValue);
      PrintDouble("LastTradInitYieldValue", cfo->LastTradInitYieldValue);
      PrintDouble("LastTradRevYieldValue", cfo->LastTradRevYieldValue);
      PrintDouble("LastTradValueNoCapEx", cfo->LastTradValueNoCapEx);
    }
    std::printf("\n");
    // Pushed from last to first so that child 0 is popped first and its whole subtree is printed
    // before child 1. Null children are skipped.
    for (int i = node->NumberOfChildren() - 1; i >= 0; --i)
      if (TORUObject* child = node->Child(i)) stack.emplace_back(child, depth + 1);
  }
}

double AskingPrice(TORUHoldingObject& iHolding) {
  double rent = 0;
  for (int i = 0; i < iHolding.GetNumberOfTenancies(); ++i)
    rent += iHolding.GetTenancy(i)->ERV()->AmountUnweighted().ToDouble();
  // Rents of 100,000 in total give 100,000 / 0.065 = 1,538,461.54, rounded to 1,538,000. The
  // formula matches AskingPrice in bench/analysis.cpp; without tenancies the price is 0.
  return std::round(rent / 0.065 / 1000) * 1000;
}

void PrintErrors(TORUPortfolioManager& iManager) { std::printf("errors=%d\n", iManager.ErrorList().Count()); }

// Every record of the tree with its period rows, depth first, without recursion.
void PrintRecords(TORUCFDataRecord* iRoot) {
  std::vector<std::pair<TORUCFDataRecord*, int>> stack;
  // A null root prints nothing.
  if (iRoot) stack.emplace_back(iRoot, 0);
  while (!stack.empty()) {
    auto [record, depth] = stack.back();
    stack.pop_back();
    std::printf("%*s", depth, "");
    PrintProperties(*record);
    std::printf("\n");
    for (int p = 0; p < record->NumberOfCFPeriods(); ++p) {
      // The extra space puts period rows at the same indent as child records, so the class name at
      // the start of the line tells them apart.
      std::printf("%*s ", depth, "");
      PrintProperties(*record->CFPeriodData(p));
      std::printf("\n");
    }
    for (int i = record->NumberOfChildren() - 1; i >= 0; --i) stack.emplace_back(record->Child(i), depth + 1);
  }
}

// The scenario's own figures, its record tree and its companion's.
void PrintScenario(const std::string& iTitle, TORUScenario* iScenario) {
  // The title is printed before the null test, so a run that gave no scenario still leaves a line
  // to compare.
  std::printf("== %s scenario\n", iTitle.c_str());
  if (!iScenario) return;
  PrintProperties(*iScenario);
  std::printf("\n");
  PrintRecords(iScenario->MainCFDataRecord());
  // The companion goes through the same steps under a longer title, and the recursion ends at a
  // scenario that has no companion of its own.
  if (TORUScenario* companion = iScenario->GetScenarioWithNoCapEx())
    PrintScenario(iTitle + " without capital expenditure", companion);
}

void EntryPoints(const char* iTitle, std::unique_ptr<TORUPortfolioManager> iManager,
                 TORUHoldingObject* iValued) {
  // iValued must belong to iManager, which this function owns and keeps alive until it returns.
  // Both valuations use the same objects, the traditional one after the DCF one, so swapping them
  // could change the printed figures.
  std::string title = std::string(iTitle) + " DCF";
  PrintScenario(title, iValued->GetDCFScenarioFromObjectsYields());
  PrintTree((title + " objects").c_str(), iValued);
  title = std::string(iTitle) + " traditional";
  PrintScenario(title, iValued->GetTradScenarioFromObjectsYields());
  PrintTree((title + " objects").c_str(), iValued);
  PrintErrors(*iManager);
}

void Sensitivity(bool iTrad) {
  auto manager = kestro_test::GenerateEstate(20);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  // Declared after the manager so that it is destroyed first, as it is given pointers to the
  // manager and the estate.
  TSensitivityDM dm;
  TClientDataSet* results = nullptr;
  if (iTrad) {
    dm.SetPortfolioManagerAndMainObjectTrad(manager.get(), estate);
    // Ten steps of 0.0025 on either side of the file's own rate make 21 per axis, from -0.025 to
    // +0.025, and 21 x 21 = 441 combinations. The display call must follow, because the rows
    // printed below come from the table it fills.
    dm.BuildTradSensitivity2Fields(trad_sen_HardcoreRate, trad_sen_TopsliceRate, 0.0025, 0.0025, 10, nullptr);
    dm.CreateTradSensitivityDisplay(srtNetValue);
    results = &dm.cdsTradResults;
  } else {
    dm.SetPortfolioManagerAndMainObjectDCF(manager.get(), estate);
    dm.BuildDCFSensitivity2Fields(dcf_sen_DiscountRate, dcf_sen_ExitCapRate, 0.0025, 0.0025, 10, nullptr);
    dm.CreateDCFSensitivityDisplay(srtNetValue);
    results = &dm.cdsDCFResults;
  }
  std::printf("== %s sensitivity 21x21 rows=%d\n", iTrad ? "traditional" : "DCF", results->RecordCount());
  for (results->First(); !results->Eof(); results->Next()) {
    for (TField* fieldPtr : results->Fields()) {
      TField& field = *fieldPtr;
      // A null field is dropped together with its name, which keeps it distinct from a stored
      // zero.
      if (field.IsNull()) continue;
      if (field.DataType() == TFieldType::ftFloat || field.DataType() == TFieldType::ftCurrency)
        PrintDouble(field.FieldName().c_str(), field.AsFloat());
      else
        std::printf(" %s=%s", field.FieldName().c_str(), field.AsString().c_str());
    }
    std::printf("\n");
  }
}

}  // namespace

int main() {
  // Declared first so that it outlives every manager generated below.
  kestro_bench::TGeneratedFileWorld world("kestro_fingerprint");
  {
    auto manager = kestro_test::GeneratePortfolio(150);
    // Fetched before the move, which empties the local manager. The pointer stays good because the
    // move hands over ownership without relocating the object.
    TORUHoldingObject* valued = manager->GetPortfolio(0);
    EntryPoints("portfolio 150", std::move(manager), valued);
  }
  {
    auto manager = kestro_test::GenerateEstate(150);
    TORUHoldingObject* valued = kestro_test::FirstEstate(*manager);
    EntryPoints("estate 150", std::move(manager), valued);
  }
  {
    auto manager = kestro_test::GeneratePortfolio(100);
    TORUPortfolio* portfolio = manager->GetPortfolio(0);
    // The price and the exit yield are inputs to the solve, so both are set before
    // CompleteIRRValues; IRRValue and SalePrice are read only after it.
    portfolio->SetPurchasePrice(AskingPrice(*portfolio));
    portfolio->SaleEqYield = 0.0675;
    PrintScenario("portfolio 100 IRR", portfolio->CompleteIRRValues());
    std::printf("IRRValue=%a SalePrice=%a\n", portfolio->IRRValue, portfolio->SalePrice);
    PrintErrors(*manager);
  }
  // Each call generates its own estate, so the second table does not start from objects the first
  // has used.
  Sensitivity(false);
  Sensitivity(true);
  return 0;
}
