#pragma once
// Exception classes of the run-time layer. Every error the system raises
// derives from Exception and carries its English message.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& msg) : std::runtime_error(msg), message_(msg) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// Text that does not convert to a number, date or currency.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, read or written.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// An argument out of its allowed range.
class EArgumentError : public Exception {
 public:
  using Exception::Exception;
};

// Silent abort: callers stop the action without showing a message.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};

// Division by zero in exact arithmetic (Currency).
class EZeroDivide : public Exception {
 public:
  using Exception::Exception;
};

// A value outside the range of its type (Currency from a huge double, NaN).
class EOverflow : public Exception {
 public:
  using Exception::Exception;
};

// List index out of bounds, sorted-list misuse, duplicates not allowed.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

// Throws EAbort.
[[noreturn]] inline void Abort() { throw EAbort(); }
