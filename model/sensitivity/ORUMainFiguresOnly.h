#pragma once
// While a TMainFiguresOnly lives, the runs of its scenario build the main
// record alone (the figures a table reads, run after run). The scenario must
// outlive the guard; scenarios are owned by the file's scenario manager.

#include "model/scenarios/ORUScenario.h"

class TMainFiguresOnly {
 public:
  explicit TMainFiguresOnly(TORUScenario& AScenario) : FScenario(AScenario) {
    FScenario.MainFiguresOnly = true;
  }
  ~TMainFiguresOnly() { FScenario.MainFiguresOnly = false; }
  TMainFiguresOnly(const TMainFiguresOnly&) = delete;
  TMainFiguresOnly& operator=(const TMainFiguresOnly&) = delete;

 private:
  TORUScenario& FScenario;
};
