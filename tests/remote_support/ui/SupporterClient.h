#pragma once
// The supporter's side of the ui tests: a portal client that logs in to the
// test gateway as "staff", with the encryption the host's tests set up.

#include <string>

#include "remote_support/portal/TRmtHttpPortalClient.h"

inline void SetUpSupporter(TRmtHttpPortalClient& AStaff, const std::string& APort) {
  AStaff.SetGateAddr("127.0.0.1");
  AStaff.SetGatePort(APort);
  AStaff.SetDataEncrypt(16);
  AStaff.SetDataForceEncrypt(true);
  AStaff.SetDataSecureKey("sk");
  AStaff.SetLoginUserName("staff");
  AStaff.SetLoginPassword("staffpw");
}
