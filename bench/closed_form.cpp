// The engine against a yardstick: one estate of 1,000 and 5,000 units valued
// by the engine (every object prepared, the cash flow laid and filled, the
// value at 8 %), and the same file, as saved, valued by the closed-form
// Python model in bench/closed_form (its own time, reading the file not
// counted). Counters: both CPU times in ms, engine / model, both values and
// their difference in per cent. Without python3 the model is skipped.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/tree/ORUObjectSaver.h"

extern char** environ;

namespace {

struct TModelRun {
  std::string Problem;  // empty when the model ran
  double Seconds = 0;
  double Value = 0;
};

double ProcessCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The number after "key=" on a line of the model's output.
std::optional<double> Figure(std::string_view iOutput, std::string_view iKey) {
  for (size_t at = 0; at < iOutput.size();) {
    size_t end = iOutput.find('\n', at);
    if (end == std::string_view::npos) end = iOutput.size();
    const std::string_view line = iOutput.substr(at, end - at);
    if (line.size() > iKey.size() && line.substr(0, iKey.size()) == iKey && line[iKey.size()] == '=') {
      double value = 0;
      const char* first = line.data() + iKey.size() + 1;
      if (std::from_chars(first, line.data() + line.size(), value).ec == std::errc()) return value;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// Runs "python3 MODEL FILE --repeat N" (no shell) and reads its time and value.
TModelRun RunModel(const std::string& iFile, int iRepeat) {
  const std::string script = KESTRO_CLOSED_FORM_MODEL;
  const std::string repeat = std::to_string(iRepeat);
  std::vector<std::string> args = {"python3", script, iFile, "--repeat", repeat};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return {"no pipe for the model's output"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return {rc == ENOENT ? "python3 not found: the model was skipped" : "python3 could not be started"};
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the model failed"};
  const std::optional<double> seconds = Figure(text, "time_s");
  const std::optional<double> value = Figure(text, "value");
  if (!seconds || !value) return {"the model printed no time or value"};
  return {"", *seconds, *value};
}

void BM_OneEstate_EngineAgainstClosedFormModel(benchmark::State& state) {
  kestro_bench::TGeneratedFileWorld world("kestro_bench_closed_form");
  const int units = static_cast<int>(state.range(0));
  auto manager = kestro_test::GenerateEstate(units);
  const std::string path = (world.home.Path() / ("one_estate_" + std::to_string(units) + ".okf")).string();
  TORUObjectSaver::SaveObject(manager.get(), path);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  TORUCashflow& cf = *manager->Cashflow();

  double value = 0;
  auto run = [&] {
    estate->BeginValuation();
    cf.DoDCFFromObjectsYields(estate);
    value = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, estate);
    estate->EndValuation();
  };
  run();  // warm-up
  std::vector<double> engine;
  for (auto _ : state) {
    const double start = ProcessCPUSeconds();
    run();
    engine.push_back(ProcessCPUSeconds() - start);
  }
  if (manager->ErrorList().Count() != 0) state.SkipWithError("the run reported valuation errors");
  std::sort(engine.begin(), engine.end());
  const double engineMs = engine.empty() ? 0 : 1000 * engine[engine.size() / 2];
  state.counters["engine_ms"] = engineMs;
  state.counters["engine_value"] = value;

  const TModelRun model = RunModel(path, 3);
  if (!model.Problem.empty()) {
    state.SetLabel(model.Problem);
    return;
  }
  state.counters["model_ms"] = 1000 * model.Seconds;
  state.counters["engine_per_model"] = model.Seconds > 0 ? engineMs / (1000 * model.Seconds) : 0;
  state.counters["model_value"] = model.Value;
  const double differencePc = value != 0 ? 100 * (model.Value - value) / value : 0;
  state.counters["value_diff_pc"] = differencePc;
  if (std::fabs(differencePc) > 0.1) state.SetLabel("the model's value is more than 0.1 % from the engine's");
}
BENCHMARK(BM_OneEstate_EngineAgainstClosedFormModel)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
