/*
 * Reduces the argument list to a user name and a start mode in a single pass.
 */
#include "remote_support/host/RmtStartup.h"

#include "remote_support/RmtConvert.h"

std::string RmtGatewayUserName(const std::string& address) {
  std::string out;
  for (char c : address) {
    if (c == ' ') continue;
    out.push_back(c == '@' ? '_' : c);
  }
  return out;
}

TRmtStartup RmtParseStartup(const std::vector<std::string>& args) {
  TRmtStartup s;
  bool haveAddress = false;
  for (const std::string& a : args) {
    // The switch counts at any position; further arguments after the address are ignored.
    if (RmtUpperCase(a) == "AUTORUN") {
      s.Unattended = true;
    } else if (!haveAddress) {
      s.UserName = RmtGatewayUserName(a);
      haveAddress = true;
    }
  }
  return s;
}
