#pragma once
// The data-link file: a small INI file in the settings folder naming the
// back end and the connection string of a database. It is written readable
// by its owner only, since a connection string may carry a password (a
// PostgreSQL password can instead come from the user's ~/.pgpass).
//
//   [Link]
//   Backend=sqlite | postgresql | odbc
//   ConnectionString=db="/home/me/Documents/ORU Kestro/ORUKestro.db"

#include <string>

#include "data/database/KestroDBSchema.h"

struct TDBLink {
  TDBBackend Backend = TDBBackend::dbSQLite;
  std::string ConnectionString;
};

std::string BackendName(TDBBackend ABackend);
// Throws on an unknown name.
TDBBackend BackendFromName(const std::string& AName);

// Throws when the file cannot be read or names no connection.
TDBLink ReadDBLinkFile(const std::string& APath);
void WriteDBLinkFile(const std::string& APath, const TDBLink& ALink);

// The embedded default: a SQLite file in the user's home folder of the program.
TDBLink DefaultDBLink();

// The data-link path kept under key UDLPath of section DB of AIniFile
// (default ADefaultLinkPath), created when missing; a link file missing at
// that path is written with the embedded default, so a first use needs no
// configuration.
std::string DBLinkPathFromIni(const std::string& AIniFile, const std::string& ADefaultLinkPath);
// The same path as it stands, creating nothing.
std::string DBLinkPathSetting(const std::string& AIniFile, const std::string& ADefaultLinkPath);
