// The figures a user waits for, each read as the user meets it: the first run
// in a fresh process, and the peak memory of that process alone. Each row's
// process opens a generated file of 5,000 units and does one thing:
// - presses Do Valuation on a valuation page of the program's main window
//   (offscreen), timed from the click to the figure painted in the page's
//   value box;
// - calls the DCF entry point (every result record), or the engine's DCF run
//   without records, on the object a user values;
// - opens the file given on the command line, timed from the process's start
//   to the tree painted;
// - builds every unit's income changes, at 1,000, 5,000 and 20,000 units
//   (the ratios show work that grows faster than the units).
// The parent runs each row in three processes and prints one table: the
// medians against the targets, met or not met. Beside each time, the
// processor time of the process's threads over it, which a loaded machine
// changes less.
#include "app/dmKestro.h"
#include "app/ui/PortfolioTreeModel.h"
#include "app/ui/fmORUKestro.h"
#include "app/ui/frUnitManager.h"
#include "app/ui/valuation/frValDCFNew.h"
#include "app/ui/valuation/frValTraditional.h"
#include "app/ui/valuation/frValuationMain.h"
#include "app/ui/valuation/frValuationPanel3.h"
#include "bench/BenchQt.h"
#include "bench/BenchSupport.h"
#include "common/ui/TORUrzEdit.h"
#include "common/ui/TQtUserInteraction.h"
#include "model/engine/ORUCashflow.h"
#include "model/holdings/ORUErrorList.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/HeapSettings.h"
#include "platform/IniFile.h"
#include "tests/support/PortfolioGenerator.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Message boxes answer by themselves, so an offscreen run never waits on one;
// the progress window is the program's own.
class TAnsweringUserInteraction : public TQtUserInteraction {
 public:
  TModalResult MessageDlg(const std::string&, TMsgDlgType, const TMsgDlgButtons&,
                          const std::string&) override {
    return TModalResult::mrYes;
  }
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
};

enum class TKind { Click, EntryPoint, EngineDCF, OpenFile, IncomeChanges };

struct TRow {
  const char* Name;
  TKind Kind;
  bool Portfolio;   // the generated portfolio, else one estate
  int Page;         // of a click: TValuationPanelWithAdjustments::TPage
  double TargetMs;  // 0: no target
  double TargetMB;  // 0: no target
};

constexpr int kUnits = 5000;
constexpr int kSmallUnits = 1000;   // the income changes' smaller size
constexpr int kLargeUnits = 20000;  // and their larger one
constexpr int kRuns = 3;
constexpr double kLinearRatio = 6;                          // 5,000 / 1,000 units: 5 when linear
constexpr double kLinearRatioLarge = kLinearRatio * 4 / 5;  // 20,000 / 5,000 units: 4 when linear

const TRow kRows[] = {
    {"Do Valuation, one estate, DCF", TKind::Click, false, TValuationPanelWithAdjustments::pgDCF, 500, 300},
    {"Do Valuation, one estate, traditional", TKind::Click, false,
     TValuationPanelWithAdjustments::pgTraditional, 500, 300},
    {"Do Valuation, portfolio, DCF", TKind::Click, true, TValuationPanelWithAdjustments::pgDCF, 500, 300},
    {"DCF entry point, portfolio", TKind::EntryPoint, true, 0, 500, 300},
    {"DCF entry point, one estate", TKind::EntryPoint, false, 0, 500, 300},
    {"DCF run without records, portfolio", TKind::EngineDCF, true, 0, 0, 0},
    {"DCF run without records, one estate", TKind::EngineDCF, false, 0, 0, 0},
    {"Open file, start to tree, one estate", TKind::OpenFile, false, 0, 1000, 0},
    {"Income changes, one estate", TKind::IncomeChanges, false, 0, 0, 0},
};

constexpr const char* kChildVariable = "KESTRO_BENCH_HEADLINE";  // "<row>|<units>|<file>|<out>|<start ns>"

QModelIndex FindRow(TPortfolioTreeModel* iModel, const QString& iPrefix) {
  // Breadth first over the tree's rows, without recursion.
  std::vector<QModelIndex> queue{QModelIndex()};
  for (size_t next = 0; next < queue.size(); ++next) {
    const QModelIndex parent = queue[next];
    for (int row = 0; row < iModel->rowCount(parent); ++row) {
      const QModelIndex index = iModel->index(row, 0, parent);
      if (index.data(Qt::EditRole).toString().startsWith(iPrefix)) return index;
      if (queue.size() < 64) queue.push_back(index);
    }
  }
  return {};
}

// ---- the child processes: each returns its time (ms) and a figure (0: failed)
struct TChildFigures {
  double Ms = 0;
  double Figure = 0;
  double CpuMs = 0;  // of every thread of the process over the same time
};

// The processor time of every thread of the process so far.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The wall and processor times of one call, in milliseconds.
template <class F>
std::pair<double, double> Timed(F&& iCall) {
  const double cpu = ProcessCpuMs();
  const double ms = kestro_bench::TimeMs(iCall);
  return {ms, ProcessCpuMs() - cpu};
}

// Notes the first time the widget is painted while it shows some text.
class TFirstPaintWithText : public QObject {
 public:
  explicit TFirstPaintWithText(QLineEdit* iBox) : FBox(iBox) { iBox->installEventFilter(this); }
  std::optional<std::chrono::steady_clock::time_point> At;
  double CpuMs = 0;  // the process's processor time then

 protected:
  bool eventFilter(QObject* iObject, QEvent* iEvent) override {
    if (iObject == FBox && iEvent->type() == QEvent::Paint && !At && !FBox->text().isEmpty()) {
      At = std::chrono::steady_clock::now();  // the box's own painting, a few lines, follows
      CpuMs = ProcessCpuMs();
    }
    return false;
  }

 private:
  QLineEdit* FBox;
};

TChildFigures ClickChild(const std::string& iFile, const TRow& iRow) {
  SetUpHeapForValuations();  // as the program's start does
  kestro_bench::QtApplication("bench_headline");
  kestro_bench::ScratchHome home("kestro_bench_headline_child");
  UserInteractionGuard ui{std::make_shared<TAnsweringUserInteraction>()};
  TKestroDM dm;
  TORUKestroMainForm form(QStringList{QString::fromStdString(iFile)});
  form.resize(1600, 1000);
  form.show();
  form.SplashTimerTimer();
  form.showNormal();
  form.resize(1600, 1000);
  QApplication::processEvents();
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  const QString name = iRow.Portfolio ? QStringLiteral("Portfolio") : QStringLiteral("Estate");
  QModelIndex row = FindRow(tree->Model(), name);
  if (!row.isValid()) row = tree->Model()->index(0, 0, tree->Model()->index(0, 0));
  tree->tvPortfolio->setCurrentIndex(row);
  QApplication::processEvents();
  TValuationPanelWithAdjustments* panel = form.ValuationMainFrame()->ValuationPanel1();
  panel->pcValuation->setCurrentIndex(iRow.Page);
  QApplication::processEvents();
  TTradDCFValuationFrame* page = iRow.Page == TValuationPanelWithAdjustments::pgDCF
                                     ? static_cast<TTradDCFValuationFrame*>(panel->DCFFrame())
                                     : static_cast<TTradDCFValuationFrame*>(panel->TraditionalFrame());
  TORUrzEdit* box = page->edDCFValue;
  box->clear();
  // The time the box is first painted showing a figure; what the program does
  // after that (the file's backup, say) is not waited for.
  TFirstPaintWithText painted(box);
  const double cpu = ProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  page->btnDoCalc->click();
  QApplication::processEvents();
  if (!painted.At) {
    (void)box->grab();  // the figure as painted
    painted.At = std::chrono::steady_clock::now();
    painted.CpuMs = ProcessCpuMs();
  }
  const double ms = std::chrono::duration<double, std::milli>(*painted.At - start).count();
  return {ms, box->Value(), painted.CpuMs - cpu};
}

// Opened as the program opens a file named on its command line: the window
// shown, its start-up timer run by the event loop, until the tree's rows are
// painted. From iStart, the time the parent started this process.
TChildFigures OpenFileChild(const std::string& iFile, int iUnits,
                            std::chrono::steady_clock::time_point iStart) {
  SetUpHeapForValuations();
  kestro_bench::QtApplication("bench_headline");
  kestro_bench::ScratchHome home("kestro_bench_headline_child");
  UserInteractionGuard ui{std::make_shared<TAnsweringUserInteraction>()};
  TKestroDM dm;
  {
    // No look for an update on the network: the bench times the program alone.
    TMemIniFile ini(dm.IniFileName());
    ini.WriteBool("AutoUpdate", "Enabled", false);
    ini.UpdateFile();
  }
  TORUKestroMainForm form(QStringList{QString::fromStdString(iFile)});
  form.resize(1600, 1000);
  form.show();
  TUnitManagerFrame* tree = form.UnitManagerFrame();
  QElapsedTimer limit;
  limit.start();
  const auto shown = [&] {
    const TORUPortfolioManager* manager = dm.PortfolioManager();
    return manager && manager->GetNumberOfTenancies() == iUnits && tree->Model()->rowCount() > 0;
  };
  while (!shown() && limit.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::processEvents();
  (void)tree->tvPortfolio->grab();  // the rows as painted
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - iStart).count();
  return {ms, shown() ? 1.0 : 0.0, ProcessCpuMs()};
}

// The file as a user's load leaves it: read, and every object prepared.
std::unique_ptr<TORUPortfolioManager> LoadPrepared(const std::string& iFile) {
  TORUObjectLoader loader;
  std::unique_ptr<TORUPortfolioManager> manager(ORULoadManager<TORUPortfolioManager>(loader, iFile));
  if (manager) manager->PrepareForValuation();
  return manager;
}

TORUHoldingObject* Valued(TORUPortfolioManager& iManager, const TRow& iRow) {
  return iRow.Portfolio ? static_cast<TORUHoldingObject*>(iManager.GetPortfolio(0))
                        : kestro_test::FirstEstate(iManager);
}

TChildFigures EngineChild(const std::string& iFile, const TRow& iRow) {
  kestro_bench::TGeneratedFileWorld world("kestro_bench_headline_child");
  auto manager = LoadPrepared(iFile);
  if (!manager) return {};
  TORUHoldingObject* valued = Valued(*manager, iRow);
  if (iRow.Kind == TKind::EntryPoint) {
    bool ok = false;
    const auto [ms, cpu] = Timed([&] { ok = valued->GetDCFScenarioFromObjectsYields() != nullptr; });
    return {ms, ok && manager->ErrorList().Count() == 0 ? valued->LastDCFValue : 0, cpu};
  }
  TORUCashflow& cf = *manager->Cashflow();
  double value = 0;
  const auto [ms, cpu] = Timed([&] {
    valued->BeginValuation();
    cf.DoDCFFromObjectsYields(valued);
    value = cf.GetDCFValueForRateForObjectWithoutPurchaseCosts(0.08, valued);
    valued->EndValuation();
  });
  return {ms, manager->ErrorList().Count() == 0 ? value : 0, cpu};
}

TChildFigures IncomeChangesChild(int iUnits) {
  kestro_bench::TGeneratedFileWorld world("kestro_bench_headline_child");
  auto manager = kestro_test::GenerateEstate(iUnits, nullptr, kestro_test::kPortfolioSeed);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  const auto [ms, cpu] = Timed([&] {
    for (int i = 0; i < estate->GetNumberOfTenancies(); ++i) estate->GetTenancy(i)->GetIncomeChanges();
  });
  return {ms, static_cast<double>(estate->GetNumberOfTenancies()), cpu};
}

void BM_HeadlineChild(benchmark::State& state) {
  const std::string request = std::getenv(kChildVariable);
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t bar = request.find('|', at);
    parts.push_back(request.substr(at, bar == std::string::npos ? bar : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  if (parts.size() != 5) std::_Exit(2);
  const TRow& row = kRows[std::stoul(parts[0])];
  const int units = std::stoi(parts[1]);
  const std::string& file = parts[2];
  const std::chrono::steady_clock::time_point start{std::chrono::nanoseconds(std::stoll(parts[4]))};
  TChildFigures figures;
  for (auto _ : state) {
    switch (row.Kind) {
      case TKind::Click:
        figures = ClickChild(file, row);
        break;
      case TKind::EntryPoint:
      case TKind::EngineDCF:
        figures = EngineChild(file, row);
        break;
      case TKind::OpenFile:
        figures = OpenFileChild(file, units, start);
        break;
      case TKind::IncomeChanges:
        figures = IncomeChangesChild(units);
        break;
    }
  }
  std::ofstream(parts[3]) << figures.Ms << ' ' << figures.Figure << ' ' << figures.CpuMs << '\n';
  std::fflush(nullptr);
  std::_Exit(figures.Figure != 0 ? 0 : 3);  // the window and the file are the process's to the end
}

// ---- the parent
struct TReading {
  double Ms = 0;
  double CpuMs = 0;
  double PeakMB = 0;
  bool Ok = false;
};

TReading RunInOwnProcess(size_t iRow, int iUnits, const std::string& iFile, const std::string& iOut) {
  std::filesystem::remove(iOut);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string request = std::to_string(iRow) + "|" + std::to_string(iUnits) + "|" + iFile + "|" +
                                iOut + "|" + std::to_string(start.time_since_epoch().count());
    setenv(kChildVariable, request.c_str(), 1);
    execl("/proc/self/exe", "bench_headline", "--benchmark_filter=^headline_child",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  TReading reading;
  double figure = 0;
  std::ifstream in(iOut);
  reading.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (in >> reading.Ms >> figure >> reading.CpuMs);
  reading.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // the child's own peak
  return reading;
}

struct TMedians {
  double Ms = 0;
  double CpuMs = 0;
  double PeakMB = 0;
  bool Ok = false;
};

TMedians Medians(size_t iRow, int iUnits, const std::string& iFile, const std::string& iOut) {
  std::vector<double> ms, cpu, mb;
  for (int run = 0; run < kRuns; ++run) {
    const TReading r = RunInOwnProcess(iRow, iUnits, iFile, iOut);
    if (!r.Ok) return {};
    ms.push_back(r.Ms);
    cpu.push_back(r.CpuMs);
    mb.push_back(r.PeakMB);
  }
  return {kestro_bench::Median(ms), kestro_bench::Median(cpu), kestro_bench::Median(mb), true};
}

const char* Verdict(bool iMet) { return iMet ? "met" : "NOT MET"; }

std::string Target(double iTarget, const char* iUnit) {
  return iTarget > 0 ? "< " + std::to_string(static_cast<int>(iTarget)) + " " + iUnit : "-";
}

void BM_Headline(benchmark::State& state) {
  kestro_bench::ScratchHome home("kestro_bench_headline");
  std::map<bool, std::string> files;  // portfolio?
  {
    kestro_bench::TGeneratedFileWorld world("kestro_bench_headline_gen");
    for (bool portfolio : {false, true}) {
      auto manager = portfolio ? kestro_test::GeneratePortfolio(kUnits) : kestro_test::GenerateEstate(kUnits);
      files[portfolio] = (home.Path() / (portfolio ? "portfolio.okf" : "estate.okf")).string();
      TORUObjectSaver::SaveObject(manager.get(), files[portfolio]);
    }
  }
  const std::string out = (home.Path() / "figures.txt").string();
  std::string table;
  char line[256];
  std::snprintf(line, sizeof line, "%-40s %9s %10s %10s %9s %10s  %s\n",
                "5,000 units, first run, fresh process", "time", "(CPU)", "target", "peak", "target", "");
  table += line;
  bool failed = false;
  for (auto _ : state) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
      const TRow& row = kRows[i];
      const std::string& file = files[row.Portfolio];
      if (row.Kind == TKind::IncomeChanges) {
        const TMedians small = Medians(i, kSmallUnits, file, out), large = Medians(i, kUnits, file, out),
                       larger = Medians(i, kLargeUnits, file, out);
        failed = failed || !small.Ok || !large.Ok || !larger.Ok;
        const double ratio = small.Ms > 0 ? large.Ms / small.Ms : 0;
        const double cpuRatio = small.CpuMs > 0 ? large.CpuMs / small.CpuMs : 0;
        const double ratioLarge = large.Ms > 0 ? larger.Ms / large.Ms : 0;
        const double cpuRatioLarge = large.CpuMs > 0 ? larger.CpuMs / large.CpuMs : 0;
        std::snprintf(line, sizeof line,
                      "%-40s %.1f ms at 1,000, %.1f ms at 5,000: ratio %.1f (CPU %.1f; linear: 5, target < "
                      "%.0f) %s\n",
                      row.Name, small.Ms, large.Ms, ratio, cpuRatio, kLinearRatio,
                      Verdict(small.Ok && large.Ok && ratio < kLinearRatio));
        table += line;
        std::snprintf(
            line, sizeof line,
            "%-40s %.1f ms at 20,000: ratio to 5,000 %.1f (CPU %.1f; linear: 4, target < %.1f) %s\n", "",
            larger.Ms, ratioLarge, cpuRatioLarge, kLinearRatioLarge,
            Verdict(large.Ok && larger.Ok && ratioLarge < kLinearRatioLarge));
        table += line;
        continue;
      }
      const TMedians m = Medians(i, kUnits, file, out);
      failed = failed || !m.Ok;
      const bool met = m.Ok && (row.TargetMs <= 0 || m.Ms < row.TargetMs) &&
                       (row.TargetMB <= 0 || m.PeakMB < row.TargetMB);
      std::snprintf(line, sizeof line, "%-40s %6.0f ms %7.0f ms %10s %6.0f MB %10s  %s\n", row.Name, m.Ms,
                    m.CpuMs, Target(row.TargetMs, "ms").c_str(), m.PeakMB, Target(row.TargetMB, "MB").c_str(),
                    !m.Ok                                    ? "FAILED"
                    : row.TargetMs <= 0 && row.TargetMB <= 0 ? "(no target)"
                                                             : Verdict(met));
      table += line;
    }
  }
  std::printf("\n%s(medians of %d fresh processes; load average at the end: ", table.c_str(), kRuns);
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) std::printf("%.1f", load[0]);
  std::printf(")\n\n");
  if (failed) state.SkipWithError("a run failed or gave no figure");
}

const bool kRegistered = [] {
  if (std::getenv(kChildVariable))
    benchmark::RegisterBenchmark("headline_child", BM_HeadlineChild)->Iterations(1);
  else
    benchmark::RegisterBenchmark("headline", BM_Headline)->Iterations(1)->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
