/*
 * Hands out links to databases that no other call in the process has been given. The file back
 * ends only need a new file name, while the first PostgreSQL request starts one cluster that later
 * requests share, each with its own database. A stopped cluster is not started again, so
 * StopTestPostgres belongs after the last use of PostgreSQL.
 */
#include "tests/support/TestDatabases.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "data/database/DBConnection.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* kPgBin = "/usr/lib/postgresql/15/bin/";
const char* kOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Runs a program with its arguments (no shell); as nobody when we are root.
int Run(std::vector<std::string> AArgs) {
  if (::geteuid() == 0) {
    // PostgreSQL refuses to run as root. The "--" keeps setpriv from reading the program's own
    // options.
    std::vector<std::string> wrap = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                     "--clear-groups", "--"};
    AArgs.insert(AArgs.begin(), wrap.begin(), wrap.end());
  }
  // Points into the strings of AArgs, so it is built only after the insert above, which may move
  // them.
  std::vector<char*> argv;
  for (std::string& a : AArgs) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal gives -1, as does one that could not be spawned.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TPostgresCluster {
 public:
  static TPostgresCluster& Get() {
    static TPostgresCluster cluster;
    // Reached only once the constructor has succeeded. StopTestPostgres checks the flag so that it
    // does not start a cluster just to stop it.
    FStarted = true;
    return cluster;
  }
  static inline bool FStarted = false;
  const std::string& Folder() const { return FFolder; }
  std::string NewDatabase() {
    static std::atomic<int> n{0};
    std::string name = "kestro_" + std::to_string(++n);
    TDBConnection admin;
    // CREATE DATABASE needs a connection to an existing database, and initdb makes "postgres".
    admin.Open({TDBBackend::dbPostgreSQL, Connection("postgres")});
    admin.Exec("CREATE DATABASE " + name);
    return Connection(name);
  }
  void Restart() {
    if (Run({std::string(kPgBin) + "pg_ctl", "-D", FFolder + "/data", "-l", FFolder + "/log", "-m", "fast",
             "-w", "restart"}) != 0)
      throw std::runtime_error("PostgreSQL did not restart; see " + FFolder + "/log");
  }
  void Stop() {
    if (FFolder.empty()) return;
    // An immediate stop skips the orderly shutdown, as the data is deleted next. Clearing FFolder
    // makes the destructor's later call do nothing.
    Run({std::string(kPgBin) + "pg_ctl", "-D", FFolder + "/data", "-m", "immediate", "-w", "stop"});
    std::error_code ec;
    fs::remove_all(FFolder, ec);
    FFolder.clear();
  }

 private:
  TPostgresCluster() {
    char pattern[] = "/tmp/kestro-pg-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder for PostgreSQL");
    FFolder = pattern;
    if (::geteuid() == 0) {
      passwd* nobody = ::getpwnam("nobody");
      // The folder belongs to root at first, but initdb and the server run as nobody and must
      // write in it.
      if (!nobody || ::chown(FFolder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
        throw std::runtime_error("cannot hand the PostgreSQL folder to nobody");
    }
    ::chmod(FFolder.c_str(), 0700);
    if (Run({std::string(kPgBin) + "initdb", "-D", FFolder + "/data", "-A", "trust", "-U", "kestro", "-E",
             "UTF8", "--no-sync", "--locale=C"}) != 0)
      throw std::runtime_error("initdb failed");
    // Waits (-w) until the server answers, so NewDatabase can connect at once. It listens only on
    // a socket in FFolder.
    if (Run({std::string(kPgBin) + "pg_ctl", "-D", FFolder + "/data", "-l", FFolder + "/log", "-w", "-o",
             "-k " + FFolder + " -c listen_addresses= -F -c max_connections=60", "start"}) != 0)
      throw std::runtime_error("PostgreSQL did not start; see " + FFolder + "/log");
  }
  ~TPostgresCluster() { Stop(); }
  std::string Connection(const std::string& ADatabase) const {
    // libpq takes a host that begins with a slash as the socket's folder.
    return "dbname=" + ADatabase + " user=kestro host=" + FFolder;
  }
  std::string FFolder;
};

}  // namespace

namespace kestro_test {

void StopTestPostgres() {
  if (TPostgresCluster::FStarted) TPostgresCluster::Get().Stop();
}

void RestartTestPostgres() { TPostgresCluster::Get().Restart(); }

TDBLink FreshDatabase(TDBBackend ABackend, const std::string& AFolder) {
  static std::atomic<int> n{0};
  std::string file = AFolder + "/kestro" + std::to_string(++n) + ".db";
  switch (ABackend) {
    case TDBBackend::dbSQLite:
      return {ABackend, "db=\"" + file + "\""};
    case TDBBackend::dbODBC:
      return {ABackend, std::string("DRIVER=") + kOdbcDriver + ";Database=" + file + ";Timeout=30000"};
    case TDBBackend::dbPostgreSQL:
      return {ABackend, TPostgresCluster::Get().NewDatabase()};
  }
  return {};
}

}  // namespace kestro_test
