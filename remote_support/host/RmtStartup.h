#pragma once
// The host program's command line: the user's e-mail address as the first
// argument, and the unattended start only by the switch "AUTORUN" given as
// an argument of its own.

#include <string>
#include <vector>

struct TRmtStartup {
  std::string UserName;  // the gateway user name made from the address; empty without one
  bool Unattended = false;
};

// args without the program path; the address is the first argument that
// is not the switch.
TRmtStartup RmtParseStartup(const std::vector<std::string>& args);
// The address with every blank removed and every "@" replaced by "_".
std::string RmtGatewayUserName(const std::string& address);
