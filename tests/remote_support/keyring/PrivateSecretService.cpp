// Qt stays out of this file: GIO's headers use a name Qt defines as a macro.
#include "tests/remote_support/keyring/PrivateSecretService.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "remote_support/host/RmtKeyring.h"

namespace {

// Asks up to 200 times, 50 ms apart, so it gives up after about ten seconds, with one last try at
// the end.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    ::usleep(50000);
  }
  return done();
}

// Starts the program with this environment, its output gone; input, when
// asked for, is the write end of its standard input.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int* input) {
  // The arrays point into the strings of args and env, which live until the call returns. They are
  // filled before the fork, so the child has no memory to allocate.
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The first argument must be the name of a program in this folder; PATH is not searched.
  const std::string program = "/usr/bin/" + args[0];
  int fds[2] = {-1, -1};
  // Close-on-exec shuts the child's own copies of both ends. If the program kept the write end
  // open, it would never see the end of its input. The copy made by dup2 stays open.
  if (input && ::pipe2(fds, O_CLOEXEC) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Never outlives the test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(input ? fds[0] : null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (input) {
    ::close(fds[0]);
    *input = pid > 0 ? fds[1] : (::close(fds[1]), -1);
  }
  // 0 means no process. A positive id does not prove that the program runs, since a failed execve
  // shows just as exit code 127 in the child; the caller has to wait for a sign of life.
  return pid > 0 ? pid : 0;
}

// Asks politely first and waits about two seconds (100 times 20 ms) before SIGKILL. The child is
// reaped either way, and the id set to 0 makes a second call do nothing.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = 0;
      return;
    }
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = 0;
}

}  // namespace

PrivateSecretService::PrivateSecretService() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "rmt_keyring_XXXXXX").string();
  // mkdtemp writes the real name over the X's, so the string must be writable. On failure dir_
  // stays empty, which the destructor checks before deleting.
  if (!::mkdtemp(pattern.data())) return;
  dir_ = pattern;
  for (const char* sub : {"run", "data", "config", "cache"}) fs::create_directories(dir_ / sub);
  const std::string bus = (dir_ / "bus").string();
  std::ofstream(dir_ / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path="
      << bus
      << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
         "eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  address_ = "unix:path=" + bus;
  // The whole environment of both programs, not an addition to the caller's, so they keep their
  // files below dir_ and away from the user's own keyring.
  const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + address_,
                                        "HOME=" + dir_.string(),
                                        "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                                        "XDG_DATA_HOME=" + (dir_ / "data").string(),
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                        "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                                        "PATH=/usr/bin:/bin"};
  // Without --nofork the daemon would go on under another process id and Stop would miss it;
  // --foreground below does the same for the keyring.
  busPid_ = Spawn({"dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(), "--nofork"}, env, nullptr);
  // The socket file shows that the bus is up, which the keyring needs when it starts.
  if (!WaitFor([&] { return fs::exists(bus); })) return;
  int input = -1;
  keyringPid_ =
      Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, env, &input);
  if (input >= 0) {
    const std::string password = "test keyring password";
    // The daemon reads the password up to the end of its input, so the pipe has to be closed after
    // writing. A line break would become part of the password.
    [[maybe_unused]] const ssize_t n = ::write(input, password.data(), password.size());
    ::close(input);
  }
  // This program's keyring calls go to the bus from now on.
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied, because setenv may make the pointer from getenv invalid.
  if (old) oldAddress_ = old;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  // Asked after the address is set, since the check uses this program's own connection. If the
  // daemon was not started, the wait is skipped.
  running_ = keyringPid_ > 0 && WaitFor([] { return RmtKeyringAvailable(); });
}

PrivateSecretService::~PrivateSecretService() {
  // The program's bus connection would end the program when the bus goes.
  if (running_)
    if (GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(c, FALSE);
      // Gives back this call's reference; the connection is shared within the program and keeps
      // the setting.
      g_object_unref(c);
    }
  // The keyring goes first because it is a client of the bus.
  Stop(keyringPid_);
  Stop(busPid_);
  if (oldAddress_)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_->c_str(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // With an error code remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}
