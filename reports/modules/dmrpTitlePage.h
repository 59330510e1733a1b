#pragma once
// TTitlePageDM: the title page of a printed report set. The title, and the
// details and disclaimer the user writes for reports, are markup; the
// address, client and surveyor come from the valuation file and are
// escaped. Line breaks of the texts become HTML breaks.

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
