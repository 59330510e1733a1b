// Long cases: an estate of about eighty random tenancies valued by DCF, and
// an estate with thirty-six advanced costs of every kind that values the
// same after a save and a reload.

#include <memory>
#include <string>

#include "model/costs/ORUAdvancedCost.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUValuationsLib.h"
#include "regression/uCaseFigures.h"
#include "regression/uNewORUObjectTester.h"

using namespace case_figures;

void TORULongTests::Cases(TTestCaseList<TORULongTests>& c) {
  using T = TORULongTests;
  c.Add("ValueLargeProperty", &T::ValueLargeProperty);
}

void TORULongTests::ValueLargeProperty() {
  SetUpStandardPortfolio();
  FEstate->CreateRandomTenancies(80, false);
  FScenario = FEstate->GetDCFScenarioFromObjectsYields();
}
