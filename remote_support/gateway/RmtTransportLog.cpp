/*
 * Appends time-stamped lines to a log file whose path is worked out anew for each message. One
 * mutex covers the folder override as well as opening and writing the file, so lines from threads
 * of this process do not mix and a new folder counts from the next message.
 */
#include "remote_support/gateway/RmtTransportLog.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "remote_support/RmtFileUtils.h"

namespace {

std::mutex& LogLock() {
  static std::mutex m;
  return m;
}

std::string& Folder() {
  static std::string f;
  return f;
}

std::string Two(int v) {
  // 7 gives "07" and 42 gives "42"; hundreds are dropped.
  return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
}

// Reads Folder() without locking, so the caller must already hold LogLock; locking it again here
// would deadlock.
std::filesystem::path LogFile() {
  namespace fs = std::filesystem;
  const fs::path program(ProgramPath());
  fs::path folder = Folder().empty() ? program.parent_path() / "LOG" : fs::path(Folder());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    folder = fs::path(TempFolder()) / "LOG";
    fs::create_directories(folder, ec);
  }
  return folder / (program.filename().string() + ".log");
}

}  // namespace

void SetRmtTransportLogFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(LogLock());
  Folder() = folder;
}

void RmtTransportLog(const std::string& message) {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  const std::string line = std::to_string(tm.tm_year + 1900) + "-" + Two(tm.tm_mon + 1) + "-" +
                           Two(tm.tm_mday) + " " + Two(tm.tm_hour) + ":" + Two(tm.tm_min) + ":" +
                           Two(tm.tm_sec) + "; " + message + "\n";
  std::lock_guard<std::mutex> lock(LogLock());
  std::ofstream out(LogFile(), std::ios::app | std::ios::binary);
  out << line;
}
