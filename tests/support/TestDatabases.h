#pragma once
// The three back ends the database tests run on: a SQLite file, the SQLite
// ODBC driver through unixODBC (no system registration), and a throwaway
// PostgreSQL cluster this process starts on a Unix socket in a temporary
// folder (as an unprivileged user when run as root) and stops at exit, or
// earlier through StopTestPostgres.

#include <string>

#include "data/database/DBLinkFile.h"

namespace kestro_test {

// A fresh, empty database of the back end; AFolder is the test's own temporary folder.
TDBLink FreshDatabase(TDBBackend ABackend, const std::string& AFolder);
void StopTestPostgres();
// Restarts the PostgreSQL server (every client's connection drops); waits until it answers again.
void RestartTestPostgres();

}  // namespace kestro_test
