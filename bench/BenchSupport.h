#pragma once
// What every benchmark program needs around the model: a user-interaction
// service that answers nothing and records nothing (the scripted one would
// keep every progress step of thousands of runs), and a scratch home folder
// for the user's defaults, removed afterwards.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "model/settings/ORUFolders.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/HeapSettings.h"
#include "platform/UserInteraction.h"
#include "tests/support/PortfolioGenerator.h"

namespace kestro_bench {

class TQuietUserInteraction : public IUserInteraction {
 public:
  TModalResult MessageDlg(const std::string&, TMsgDlgType, const TMsgDlgButtons&,
                          const std::string&) override {
    return TModalResult::mrYes;
  }
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  void FlashMessage(const std::string&, double) override {}
  void ProgressBegin(const std::string&, int) override {}
  void ProgressStep(int, const std::string&) override {}
  void ProgressEnd() override {}
  void ProcessMessages() override {}
  std::string AskForText(const std::string&, const std::string&, const std::string& def) override {
    return def;
  }
};

class ScratchHome {
 public:
  explicit ScratchHome(const std::string& iName)
      : FPath(std::filesystem::temp_directory_path() / (iName + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FPath);
    FSaved = TORUFolders::HomeDirectoryOverride();
    TORUFolders::SetHomeDirectoryOverride(FPath.string());
  }
  ~ScratchHome() {
    TORUFolders::SetHomeDirectoryOverride(FSaved);
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
  std::string FSaved;
};

// What a benchmark of the generated files holds for its run: the files'
// valuation date as the time, fixed formats, a quiet user and a scratch home,
// and the heap set up as the program sets it up, so runs are timed as there.
struct TGeneratedFileWorld {
  struct THeap {
    THeap() { SetUpHeapForValuations(); }
  } heap;
  FormatSettingsGuard formats;
  ClockGuard clock{kestro_test::GeneratedValuationDate()};
  UserInteractionGuard quiet{std::make_shared<TQuietUserInteraction>()};
  ScratchHome home;
  explicit TGeneratedFileWorld(const std::string& iName) : home(iName) {
    FormatSettings() = TFormatSettings();
  }
};

// The process's peak resident memory so far.
inline double PeakRSSInMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The process's minor page faults so far.
inline long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The time of one call, in milliseconds.
template <class F>
double TimeMs(F&& iCall) {
  const auto start = std::chrono::steady_clock::now();
  iCall();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> iValues) {
  if (iValues.empty()) return 0;
  std::sort(iValues.begin(), iValues.end());
  const size_t middle = iValues.size() / 2;
  return iValues.size() % 2 ? iValues[middle] : (iValues[middle - 1] + iValues[middle]) / 2;
}

}  // namespace kestro_bench
