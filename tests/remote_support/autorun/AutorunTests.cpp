// Hosts started unattended ("AUTORUN") with a saved password, each from a
// folder of its own as an installed copy would be, against the test gateway:
// every one starts hosting within 15 s, many starting at once, and a host
// started before its gateway is up says why and connects once it comes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../RmtGatewayTestSupport.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"
#include "tests/remote_support/RmtXvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr int HostDeadlineMs = 15000;

// The test's own folder under the build folder (hard links need the
// program's file system), removed at the end.
struct WorkFolder {
  WorkFolder() {
    const char* work = std::getenv("KESTRO_TEST_WORK_FOLDER");
    dir = (work && *work ? fs::path(work) : fs::temp_directory_path()) /
          ("rmt_autorun_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

// The installed program in a folder of its own: its settings file, window
// positions, log and inbox live beside it.
fs::path InstallCopy(const fs::path& root, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path program = folder / "ORURemoteSupport";
  std::error_code ec;
  fs::create_hard_link(RMT_HOST_PROGRAM, program, ec);
  if (ec) {  // another file system: one copy, linked from there
    const fs::path shared = root / "ORURemoteSupport.copy";
    if (!fs::exists(shared)) fs::copy_file(RMT_HOST_PROGRAM, shared);
    fs::create_hard_link(shared, program);
  }
  return program;
}

struct Host {
  std::string user;
  fs::path folder;
  std::unique_ptr<QProcess> process;
  QElapsedTimer started;
  qint64 hostedAfterMs = -1;
};

// Writes the host's saved settings (gateway, user, saved password, no
// automatic re-login) and starts it with "AUTORUN".
void Start(Host& h, const fs::path& root, const std::string& port, const std::string& display) {
  const fs::path program = InstallCopy(root, h.folder);
  {
    TRmtHttpPortalClient c;
    c.SetGateAddr("127.0.0.1");
    c.SetGatePort(port);
    c.SetDataSecureKey("sk");
    c.SetLoginUserName(h.user);
    c.SetLoginPassword("pw-" + h.user);
    ASSERT_TRUE(RmtSaveHostSettings(fs::path(program).replace_extension(".inf").string(),
                                    *RmtHostSettingsRecord(c, true, false)));
  }
  const fs::path run = h.folder / "run";
  fs::create_directories(run);
  ::chmod(run.c_str(), 0700);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // The offscreen windows need no OpenGL: without this each host loads the
  // software renderer (about half its start-up time and memory).
  env.insert("QT_QPA_OFFSCREEN_NO_GLX", "1");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));
  // One home for all: the caches the toolkit builds there are built once.
  env.insert("HOME", QString::fromStdString(root.string()));
  env.insert("XDG_CACHE_HOME", QString::fromStdString((root / "cache").string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  // No session bus: the desktop's keyring is never reached.
  env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + (run / "no-bus").string()));
  env.remove("ORU_SUPPORT_USER");
  h.process = std::make_unique<QProcess>();
  h.process->setProcessEnvironment(env);
  h.process->setProgram(QString::fromStdString(program.string()));
  h.process->setArguments({"AUTORUN"});
  // A host never outlives the test, however the test ends.
  h.process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  h.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  h.process->setStandardOutputFile(QProcess::nullDevice());
  h.started.start();
  h.process->start();
}

void Stop(Host& h) {
  if (!h.process) return;
  h.process->kill();
  h.process->waitForFinished(5000);
  h.process.reset();
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QStringList Users(int count) {
  QStringList options{"--secure-key", "sk", "--hold-ms", "500"};
  for (int i = 0; i < count; ++i) {
    const QString user = QString("host%1").arg(i);
    options << "--user" << user + ":pw-" + user;
  }
  return options;
}

}  // namespace

TEST(UnattendedStart, FiftyHostsEachStartHostingWithinFifteenSeconds) {
  WorkFolder work;
  Xvfb server("64x40x24");
  ASSERT_FALSE(server.Name().empty());
  constexpr int Count = 50, AtOnce = 5;
  TestGateway gateway(Users(Count));
  ASSERT_FALSE(gateway.Port().empty());

  std::vector<Host> hosts(Count);
  for (int i = 0; i < Count; ++i) {
    hosts[i].user = "host" + std::to_string(i);
    hosts[i].folder = work.dir / hosts[i].user;
  }
  // Always several starting at once: a host that has started hosting (or
  // run out of time) makes room for the next.
  std::vector<Host*> running;
  int next = 0;
  while (next < Count || !running.empty()) {
    while (static_cast<int>(running.size()) < AtOnce && next < Count) {
      Host& h = hosts[next++];
      Start(h, work.dir, gateway.Port(), server.Name());
      ASSERT_TRUE(h.process->waitForStarted(10000)) << h.user;
      running.push_back(&h);
    }
    RunFor(20);
    for (auto it = running.begin(); it != running.end();) {
      Host& h = **it;
      for (const std::string& u : gateway.Hosting())
        if (u == h.user && h.hostedAfterMs < 0) h.hostedAfterMs = h.started.elapsed();
      if (h.hostedAfterMs >= 0 || h.started.elapsed() > HostDeadlineMs + 2000) {
        Stop(h);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::vector<qint64> times;
  for (const Host& h : hosts) {
    EXPECT_GE(h.hostedAfterMs, 0) << h.user << " never started hosting; its log:\n"
                                  << ReadAll(h.folder / "LOG" / "ORURemoteSupport.log");
    EXPECT_LE(h.hostedAfterMs, HostDeadlineMs) << h.user;
    times.push_back(h.hostedAfterMs);
  }
  std::sort(times.begin(), times.end());
  std::printf("start to hosting: median %lld ms, slowest %lld ms\n", static_cast<long long>(times[Count / 2]),
              static_cast<long long>(times.back()));
}

TEST(UnattendedStart, HostStartedBeforeItsGatewayConnectsWhenItComes) {
  WorkFolder work;
  Xvfb server("64x40x24");
  ASSERT_FALSE(server.Name().empty());
  // A port nobody listens on yet.
  std::string port;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = std::to_string(probe.serverPort());
  }
  Host host;
  host.user = "early";
  host.folder = work.dir / "early";
  Start(host, work.dir, port, server.Name());
  ASSERT_TRUE(host.process->waitForStarted(10000));
  // Nobody to talk to: the host says why in its log within the time, and
  // its gateway comes 5 s after it started at the earliest.
  const fs::path log = host.folder / "LOG" / "ORURemoteSupport.log";
  EXPECT_TRUE(
      RunUntil([&] { return ReadAll(log).find("Unable to connect to the Gateway") != std::string::npos; },
               HostDeadlineMs))
      << ReadAll(log);
  RunFor(static_cast<int>(std::max<qint64>(0, 5000 - host.started.elapsed())));

  TestGateway gateway(Users(0) << "--user"
                               << "early:pw-early"
                               << "--port" << QString::fromStdString(port));
  ASSERT_EQ(gateway.Port(), port);
  QElapsedTimer since;
  since.start();
  EXPECT_TRUE(RunUntil([&] { return !gateway.Hosting().empty(); }, HostDeadlineMs)) << "its log:\n"
                                                                                    << ReadAll(log);
  EXPECT_LE(since.elapsed(), HostDeadlineMs);
  Stop(host);
}
