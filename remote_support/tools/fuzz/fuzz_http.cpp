// libFuzzer target: the HTTP header, status line, query and cookie parsers.
// Reading never fails; only the content length may raise a conversion error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Exceptions.h"
#include "remote_support/TRmtHttpHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  TRmtRequest request;
  request.SetHeaderText(text);
  (void)request.HeaderText();
  (void)request.URI();
  for (int i = 0; i < request.Query().Count(); ++i)
    request.Query().SetValue(request.Query().ItemName(i), request.Query().ItemValue(i) + "x");
  (void)request.URI();
  (void)request.Cookie().Count();
  try {
    (void)request.ContentLength();
  } catch (const EConvertError&) {
  }

  TRmtResponse response;
  response.SetHeaderText(text);
  (void)response.HeaderText();
  (void)response.Cookie().Value("ID");
  try {
    (void)response.ContentLength();
  } catch (const EConvertError&) {
  }

  TRmtHttpValues values;
  values.AddText(text);
  (void)values.Value("ACTION");
  values.SetValue("ID", "");
  values.AddText(text);
  (void)values.ListText();
  (void)values.Count();
  return 0;
}
