#pragma once
// The two error kinds of the value objects: the plain error (format, usage
// and merge failures) and the conversion error (a value that does not
// convert, text that is not a number or a date).

#include "platform/Exceptions.h"

class ERmtError : public Exception {
 public:
  using Exception::Exception;
};

// Conversion errors are the run-time layer's EConvertError.
using ERmtConvertError = EConvertError;
