#pragma once
// Scaling read across sizes: each size valued in a process of its own, both
// sizes of a round timed one after the other on one processor.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"

namespace kestro_bench {

// A measure read in a process of its own: the bench program starts itself
// again with the measure's name and size in its environment, and the measure,
// registered in that process only, writes its figures (milliseconds) to the
// pipe named there. Each size is then read in memory no other size has used,
// as in a bench of its own.
using TMeasure = std::vector<double> (*)(int iSize);

inline constexpr const char* kMeasureVariable = "KESTRO_BENCH_MEASURE";  // "<name> <size> <fd>"
inline constexpr const char* kMeasureBench = "kestro_measure";

// Writes the figures whole to the descriptor; false when it could not.
inline bool WriteFigures(int iFd, const std::vector<double>& iFigures) {
  const auto* bytes = reinterpret_cast<const char*>(iFigures.data());
  size_t left = iFigures.size() * sizeof(double);
  while (left > 0) {
    const ssize_t written = ::write(iFd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// Registers iMeasure as the program's measure when this process was started
// to read it; call from a static initialiser.
inline bool RegisterMeasure(const std::string& iName, TMeasure iMeasure) {
  const char* asked = std::getenv(kMeasureVariable);
  if (!asked) return false;
  std::istringstream words{std::string(asked)};
  std::string name;
  int size = 0;
  int fd = -1;
  if (!(words >> name >> size >> fd) || name != iName) return false;
  benchmark::RegisterBenchmark(kMeasureBench, [iMeasure, size, fd](benchmark::State& state) {
    TGeneratedFileWorld world(kMeasureBench);
    std::vector<double> figures;
    for (auto _ : state) figures = iMeasure(size);
    if (figures.empty() || !WriteFigures(fd, figures)) state.SkipWithError("the measure failed");
    ::close(fd);
  })->Iterations(1);
  return true;
}

// Starts this program again to read the measure at the size; its figures,
// or none when the process failed.
inline std::vector<double> MeasureInOwnProcess(const std::string& iName, int iSize) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const int childEnd = ::fcntl(pipeEnds[1], F_DUPFD, 3);  // without close-on-exec
  ::close(pipeEnds[1]);
  if (childEnd < 0) {
    ::close(pipeEnds[0]);
    return {};
  }
  std::vector<std::string> environment;
  const std::string variable = std::string(kMeasureVariable) + "=";
  for (char** entry = environ; *entry; ++entry)
    if (std::string_view(*entry).substr(0, variable.size()) != variable) environment.emplace_back(*entry);
  environment.push_back(variable + iName + " " + std::to_string(iSize) + " " + std::to_string(childEnd));
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = std::string("--benchmark_filter=^") + kMeasureBench;
  char* argv[] = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(childEnd);
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || bytes.size() % sizeof(double) != 0)
    return {};
  std::vector<double> figures(bytes.size() / sizeof(double));
  std::memcpy(figures.data(), bytes.data(), bytes.size());
  return figures;
}

// This process, and the processes it starts, on the processor it runs on
// now, for the object's lifetime.
class TOnOneProcessor {
 public:
  TOnOneProcessor() {
    const int processor = ::sched_getcpu();
    FPinned = processor >= 0 && ::sched_getaffinity(0, sizeof FSaved, &FSaved) == 0;
    if (!FPinned) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    FPinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~TOnOneProcessor() {
    if (FPinned) ::sched_setaffinity(0, sizeof FSaved, &FSaved);
  }
  TOnOneProcessor(const TOnOneProcessor&) = delete;
  TOnOneProcessor& operator=(const TOnOneProcessor&) = delete;

 private:
  cpu_set_t FSaved{};
  bool FPinned = false;
};

// Reads 256 MB, so that a timed run that follows finds none of its file in
// cache: a larger sweep (512 MB or 1 GB) slowed a small file's run no
// further on the machines measured. A file just generated (or valued) is
// still in cache when it is small and mostly not when it is large: a small
// size timed straight after would start ahead, and the ratio would show the
// caches rather than the engine. Every size's timed runs start after a
// sweep, as a file valued after other work does.
inline void LeaveCachesCold() {
  constexpr size_t kBytes = size_t{256} << 20;
  constexpr size_t kLine = 64;
  static const std::vector<unsigned char> sweep(kBytes, 1);  // pages written once, then read
  unsigned sum = 0;
  for (size_t i = 0; i < sweep.size(); i += kLine) sum += sweep[i];
  benchmark::DoNotOptimize(sum);
}

// Run times at a small and a large size, read in rounds that time both sizes
// one after the other (the order swapped each round), each in a process of
// its own (above), so that a machine whose speed drifts during the bench weighs on
// both sizes alike.
struct TScalingReading {
  double SmallMs = 0;
  double LargeMs = 0;
  double Ratio = 0;  // the median of the rounds' ratios, large over small
};

// The measure gives one time or more (one per kind of run); a reading for
// each kind. Empty when a round failed.
inline std::vector<TScalingReading> ReadScaling(const std::string& iMeasure, int iRounds, int iSmall,
                                                int iLarge) {
  std::vector<std::vector<double>> small, large, ratios;
  for (int round = 0; round < iRounds; ++round) {
    // Both sizes of a round on one processor: those of a virtual machine can
    // differ in speed by half, more than the ratio's margin.
    const TOnOneProcessor processor;
    std::vector<double> smallMs;
    std::vector<double> largeMs;
    if (round % 2 == 0) {
      smallMs = MeasureInOwnProcess(iMeasure, iSmall);
      largeMs = MeasureInOwnProcess(iMeasure, iLarge);
    } else {
      largeMs = MeasureInOwnProcess(iMeasure, iLarge);
      smallMs = MeasureInOwnProcess(iMeasure, iSmall);
    }
    if (smallMs.empty() || smallMs.size() != largeMs.size()) return {};
    small.resize(smallMs.size());
    large.resize(smallMs.size());
    ratios.resize(smallMs.size());
    for (size_t kind = 0; kind < smallMs.size(); ++kind) {
      small[kind].push_back(smallMs[kind]);
      large[kind].push_back(largeMs[kind]);
      ratios[kind].push_back(smallMs[kind] > 0 ? largeMs[kind] / smallMs[kind] : 0);
    }
  }
  std::vector<TScalingReading> readings;
  for (size_t kind = 0; kind < small.size(); ++kind)
    readings.push_back({Median(small[kind]), Median(large[kind]), Median(ratios[kind])});
  return readings;
}

// Sets the counters "<kind>_<small>_ms", "<kind>_<large>_ms" and
// "<kind>_ratio" of each reading (the measure's kinds of run in order), or
// skips the bench with iFailure when a round failed.
inline void ReportScaling(benchmark::State& state, const std::vector<TScalingReading>& iReadings,
                          const std::vector<std::string>& iKinds, int iSmall, int iLarge,
                          const char* iFailure) {
  if (iReadings.size() != iKinds.size()) {
    state.SkipWithError(iFailure);
    return;
  }
  for (size_t kind = 0; kind < iKinds.size(); ++kind) {
    state.counters[iKinds[kind] + "_" + std::to_string(iSmall) + "_ms"] = iReadings[kind].SmallMs;
    state.counters[iKinds[kind] + "_" + std::to_string(iLarge) + "_ms"] = iReadings[kind].LargeMs;
    state.counters[iKinds[kind] + "_ratio"] = iReadings[kind].Ratio;
  }
}

}  // namespace kestro_bench
