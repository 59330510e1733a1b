#pragma once
// The transport log: lines "yyyy-mm-dd hh:nn:ss; message" in the file named
// after the program, in a "LOG" folder beside the program (the temporary
// folder's "LOG" when that cannot be made). Failures to write are ignored.

#include <string>

void RmtTransportLog(const std::string& message);
// Another folder for the log file ("" restores the default); for tests.
void SetRmtTransportLogFolder(const std::string& folder);
