#pragma once
// Support for tests that talk to the test gateway: a QCoreApplication for
// the event loop, the gateway process on a free local port, and a wait that
// runs events until a condition holds.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Runs events until done() or the time is up; answers done().
inline bool RunUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

// Runs events for a while.
inline void RunFor(int milliseconds) {
  RunUntil([] { return false; }, milliseconds);
}

// One QCoreApplication for the test program.
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "rmt_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// The test gateway: started with the given options, stopped when destroyed.
class TestGateway {
 public:
  explicit TestGateway(const QStringList& options) {
    const QString script =
        QStringLiteral(KESTRO_FIXTURES "/../remote_support/gateway_sim/rmt_test_gateway.py");
    // The system's interpreter starts fastest; any python3 on the path will do.
    const QString system =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    process_.setProgram(system.isEmpty() ? QStringLiteral("python3") : system);
    process_.setArguments(QStringList{script} + options);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { ReadLines(); });
    process_.start();
    RunUntil([this] { return !port_.empty() || process_.state() == QProcess::NotRunning; }, 15000);
  }
  ~TestGateway() {
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }

  const std::string& Port() const { return port_; }
  // Lines "REQ ..." seen so far.
  const std::vector<std::string>& Requests() const { return requests_; }
  // Users that started hosting, in order.
  const std::vector<std::string>& Hosting() const { return hosting_; }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& r : requests_) n += r == line;
    return n;
  }
  void Command(const char* cmd) {
    const std::string ack = std::string("OK ") + cmd;
    acks_.clear();
    process_.write((std::string(cmd) + "\n").c_str());
    RunUntil([&] { return std::find(acks_.begin(), acks_.end(), ack) != acks_.end(); }, 5000);
  }

 private:
  void ReadLines() {
    while (process_.canReadLine()) {
      std::string line = process_.readLine().trimmed().toStdString();
      if (line.rfind("PORT ", 0) == 0)
        port_ = line.substr(5);
      else if (line.rfind("REQ ", 0) == 0)
        requests_.push_back(line.substr(4));
      else if (line.rfind("HOSTING ", 0) == 0)
        hosting_.push_back(line.substr(8));
      else if (line.rfind("OK ", 0) == 0)
        acks_.push_back(line);
    }
  }

  QProcess process_;
  std::string port_;
  std::vector<std::string> requests_;
  std::vector<std::string> acks_;
  std::vector<std::string> hosting_;
};
