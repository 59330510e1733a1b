#pragma once
// What went wrong in the database, in words a user can act on. The
// server's own text goes to the log and stays on the exception for the
// administrator's console; the message says what happened and what to do.

#include <string>

#include "platform/Exceptions.h"

struct TDBColumn;
class TVariant;

enum class TDBErrorKind {
  dekOther,
  dekConflict,        // deadlock or serialization failure: the server aborted the transaction
  dekKeyClash,        // a new row's key is already taken
  dekBusy,            // another writer held the database too long
  dekConnectionLost,  // the connection dropped and could not be reopened
  dekConnectFailed,   // no connection could be made
  dekTextTooLong,     // a text longer than its column
  dekBadText          // a NUL or bytes that are not UTF-8
};

class EDBError : public Exception {
 public:
  EDBError(TDBErrorKind AKind, const std::string& AMessage, std::string AServerText = "")
      : Exception(AMessage), FKind(AKind), FServerText(std::move(AServerText)) {}
  TDBErrorKind Kind() const { return FKind; }
  // The server's or library's own words ("" when the program refused the value).
  const std::string& ServerText() const { return FServerText; }

 private:
  TDBErrorKind FKind;
  std::string FServerText;
};

// The message for an error of that kind; ATries is how often a save was tried.
std::string DatabaseErrorMessage(TDBErrorKind AKind, int ATries = 1);

// Writes the server's text to the program's log (standard error).
void LogDatabaseError(const std::string& AServerText);

// The column's name as a user reads it ("PropertyRef" -> "property reference").
std::string ColumnCaption(const std::string& AColumnName);

// Refuses a text value the column cannot hold the same way on every back
// end: longer than the column's size in bytes of UTF-8, holding a NUL, or
// not UTF-8.
// Other values pass.
void CheckColumnText(const TDBColumn& AColumn, const TVariant& AValue);
