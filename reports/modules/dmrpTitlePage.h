#pragma once
// TTitlePageDM: the title page of a printed report set. The title is the
// program's own markup; the address, details, disclaimer, client and
// surveyor are the user's text, escaped, with their line breaks kept.

#include <string>

#include "reports/framework/PageProducer.h"

class TTitlePageDM {
 public:
  TTitlePageDM();

  static std::string GetTitlePage(const std::string& Title, const std::string& Address,
                                  const std::string& Details, const std::string& LogoPath,
                                  const std::string& PreparedFor, const std::string& Disclaimer,
                                  const std::string& Surveyor);

  TPageProducer ppTitlePage;
  std::string fTitle, fDetails, fLogoPath, fAddress, fPreparedFor, fDisclaimer, fSurveyor;
};
