// What a user waits for when pressing Do Valuation: the program's main
// window, offscreen, opens a generated file of 5,000 units, selects the
// property (or the portfolio), and the valuation page's button is clicked.
// Each run is a fresh process, as the user's first click is: the time from
// the click to the figure painted in the page's value box, and the peak
// memory of that whole process (file opened, window built, file valued).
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
#include "model/holdings/ORUPortfolioManager.h"
#include "model/tree/ORUObjectSaver.h"
#include "tests/support/PortfolioGenerator.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

struct TCase {
  const char* Name;
  bool Portfolio;  // the generated portfolio, else one estate
  int Page;        // TValuationPanelWithAdjustments::TPage
};

const TCase kCases[] = {
    {"OneEstate5000_DCF", false, TValuationPanelWithAdjustments::pgDCF},
    {"OneEstate5000_Traditional", false, TValuationPanelWithAdjustments::pgTraditional},
    {"Portfolio5000_DCF", true, TValuationPanelWithAdjustments::pgDCF},
};
constexpr int kUnits = 5000;
constexpr int kRuns = 3;
constexpr double kTargetMs = 500;
constexpr double kTargetMB = 300;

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

// The child: open, select, click, and write "<ms> <peak MB>" to iOut.
int RunChild(const std::string& iFile, const TCase& iCase, const std::string& iOut) {
  QApplication& app = kestro_bench::QtApplication("bench_valuation_click");
  (void)app;
  kestro_bench::ScratchHome home("kestro_bench_valuation_click");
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
  const QString name = iCase.Portfolio ? QStringLiteral("Portfolio") : QStringLiteral("Estate");
  QModelIndex row = FindRow(tree->Model(), name);
  if (!row.isValid()) row = tree->Model()->index(0, 0, tree->Model()->index(0, 0));
  tree->tvPortfolio->setCurrentIndex(row);
  QApplication::processEvents();
  TValuationPanelWithAdjustments* panel = form.ValuationMainFrame()->ValuationPanel1();
  panel->pcValuation->setCurrentIndex(iCase.Page);
  QApplication::processEvents();
  TTradDCFValuationFrame* page = iCase.Page == TValuationPanelWithAdjustments::pgDCF
                                     ? static_cast<TTradDCFValuationFrame*>(panel->DCFFrame())
                                     : static_cast<TTradDCFValuationFrame*>(panel->TraditionalFrame());
  TORUrzEdit* box = page->edDCFValue;
  const double ms = kestro_bench::TimeMs([&] {
    page->btnDoCalc->click();
    QApplication::processEvents();
    (void)box->grab();  // the figure as painted
  });
  const double value = box->Value();
  std::ofstream(iOut) << ms << ' ' << kestro_bench::PeakRSSInMB() << ' ' << value << '\n';
  return value > 0 ? 0 : 3;
}

struct TChildResult {
  double Ms = 0, PeakMB = 0, Value = 0;
  bool Ok = false;
};

TChildResult SpawnChild(const std::string& iFile, int iCase) {
  const std::string out = iFile + ".result";
  std::filesystem::remove(out);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KESTRO_BENCH_CLICK", (iFile + "|" + std::to_string(iCase) + "|" + out).c_str(), 1);
    const std::string filter = "--benchmark_filter=^click_child";
    execl("/proc/self/exe", "bench_valuation_click", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  TChildResult result;
  std::ifstream in(out);
  result.Ok =
      WIFEXITED(status) && WEXITSTATUS(status) == 0 && (in >> result.Ms >> result.PeakMB >> result.Value);
  result.PeakMB =
      static_cast<double>(usage.ru_maxrss) / 1024.0;  // the child's own peak, as the kernel saw it
  return result;
}

void BM_ValuationClick(benchmark::State& state, int iCase) {
  kestro_bench::ScratchHome home("kestro_bench_valuation_click_files");
  const TCase& c = kCases[iCase];
  std::string file;
  {
    kestro_bench::TGeneratedFileWorld world("kestro_bench_valuation_click_gen");
    auto manager = c.Portfolio ? kestro_test::GeneratePortfolio(kUnits) : kestro_test::GenerateEstate(kUnits);
    file = (home.Path() / (std::string(c.Name) + ".okf")).string();
    TORUObjectSaver::SaveObject(manager.get(), file);
  }
  std::vector<double> ms, mb;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const TChildResult r = SpawnChild(file, iCase);
      if (!r.Ok) {
        state.SkipWithError("the program's run failed or showed no figure");
        return;
      }
      ms.push_back(r.Ms);
      mb.push_back(r.PeakMB);
    }
  }
  const double medianMs = kestro_bench::Median(ms), medianMB = kestro_bench::Median(mb);
  state.counters["click_to_figure_ms"] = medianMs;
  state.counters["peak_rss_mb"] = medianMB;
  std::printf("%-28s click to figure %7.0f ms (target < %.0f: %s), peak %6.0f MB (target < %.0f: %s)\n",
              c.Name, medianMs, kTargetMs, medianMs < kTargetMs ? "met" : "not met", medianMB, kTargetMB,
              medianMB < kTargetMB ? "met" : "not met");
}

void BM_ClickChild(benchmark::State& state) {
  const std::string spec = std::getenv("KESTRO_BENCH_CLICK");
  const auto a = spec.find('|'), b = spec.find('|', a + 1);
  const std::string file = spec.substr(0, a), out = spec.substr(b + 1);
  const int index = std::stoi(spec.substr(a + 1, b - a - 1));
  int rc = 0;
  for (auto _ : state) rc = RunChild(file, kCases[index], out);
  std::fflush(nullptr);
  _exit(rc);  // the window and the file are the process's to the end
}

const bool kRegistered = [] {
  if (std::getenv("KESTRO_BENCH_CLICK")) {
    benchmark::RegisterBenchmark("click_child", BM_ClickChild)->Iterations(1);
  } else {
    for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i)
      benchmark::RegisterBenchmark(kCases[i].Name, BM_ValuationClick, i)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
