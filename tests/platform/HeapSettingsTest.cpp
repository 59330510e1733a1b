// The heap as a program sets it up at start for valuations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/HeapSettings.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

// Whether the mapping holding iAddress is advised for 2 MB pages.
[[maybe_unused]] bool AdvisedForLargePages(const void* iAddress) {
  const auto at = reinterpret_cast<std::uintptr_t>(iAddress);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return false;
}

TEST(HeapSettings, LargeBlocksComeFromAHeapInLargePagesThatKeepsWhatIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__) || !defined(__linux__)
  GTEST_SKIP() << "the heap is the sanitizers' own or not glibc's";
#else
  SetUpHeapForValuations();
  SetUpHeapForValuations();  // a later call does nothing
  constexpr std::size_t kSize = std::size_t{4} << 20;
  char* volatile block = static_cast<char*>(std::malloc(kSize));
  ASSERT_NE(block, nullptr);
  void* const end = sbrk(0);
  EXPECT_LT(static_cast<void*>(block), end);  // from the heap, not a map of its own
  // The reserve's advice starts at its first 2 MB boundary.
  EXPECT_TRUE(AdvisedForLargePages(block + kSize - 1));
  std::free(block);
  EXPECT_EQ(sbrk(0), end);  // not handed back
#endif
}

// The valuation runs on a worker thread: its blocks come from the same heap
// in large pages, not from an arena mapped for the thread.
TEST(HeapSettings, AWorkerThreadsBlocksComeFromTheSameHeap) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__) || !defined(__linux__)
  GTEST_SKIP() << "the heap is the sanitizers' own or not glibc's";
#else
  SetUpHeapForValuations();
  constexpr std::size_t kSize = std::size_t{1} << 20;
  char* block = nullptr;
  std::thread worker([&] { block = static_cast<char*>(std::malloc(kSize)); });
  worker.join();
  ASSERT_NE(block, nullptr);
  EXPECT_LT(static_cast<void*>(block), sbrk(0));
  EXPECT_TRUE(AdvisedForLargePages(block + kSize - 1));
  std::free(block);
#endif
}

}  // namespace
