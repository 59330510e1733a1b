// libFuzzer target: the code-text reader. Any text either fails with an
// error of the reader or reads into a value whose own text reads back to
// exactly the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Exceptions.h"
#include "remote_support/TRmtValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TRmtValue> value;
  try {
    value = TRmtValue::CreateFromCode(text);
  } catch (const Exception&) {
    return 0;
  }
  const std::string written = value->toCodeText();
  try {
    (void)value->AsString();
  } catch (const Exception&) {
  }
  std::unique_ptr<TRmtValue> again;
  try {
    again = TRmtValue::CreateFromCode(written);
  } catch (const Exception&) {
    std::abort();  // the writer produced text the reader refuses
  }
  if (again->toCodeText() != written) std::abort();
  auto copy = value->CopyOf();
  if ((copy ? copy->toCodeText() : std::string("X=;")) != written) std::abort();
  return 0;
}
