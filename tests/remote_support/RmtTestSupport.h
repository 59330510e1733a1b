#pragma once
// Small helpers shared by the remote-support test programs.

#include <string>

#include "platform/Exceptions.h"
#include "remote_support/RmtErrors.h"

// The message of the error of type E that f raises, or "<no error>".
template <class E = Exception, class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "<no error>";
}
