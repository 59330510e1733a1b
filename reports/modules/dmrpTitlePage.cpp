/*
 * Fills one fixed HTML page from seven strings. The constructor installs the template and a tag
 * handler; the static entry point puts its arguments into a local object and then asks the
 * producer for the page, which is when the handler reads the fields. The fields must therefore be
 * set before Content is called.
 */
#include "reports/modules/dmrpTitlePage.h"

#include <filesystem>

#include "platform/SysUtils.h"
#include "reports/framework/HTMLText.h"

namespace {

constexpr const char* kTemplate = R"(<HTML>
  <HEAD>
	 <TITLE></TITLE>
  </HEAD>
  <BODY>
	 <TABLE WIDTH="100%" CELLPADDING="0" CELLSPACING="0">
		<TR VALIGN="BOTTOM" HEIGHT="350">
		  <TD VALIGN="BOTTOM" ALIGN="CENTER"><p><#Title></TD>
		</TR>
		<TR VALIGN="TOP" HEIGHT="200">
		  <TD VALIGN="TOP" ALIGN="CENTER">&nbsp;<br><p><#Address></TD>
		</TR>
		<TR VALIGN="TOP" HEIGHT="50">
		  <TD VALIGN="TOP" ALIGN="CENTER">&nbsp;<br><#PreparedFor></TD>
		</TR>
		<TR VALIGN="TOP" HEIGHT="50">
		  <TD VALIGN="TOP" ALIGN="CENTER">&nbsp;<br><#Surveyor></TD>
		</TR>
		<TR VALIGN="TOP" HEIGHT="50">
		  <TD VALIGN="TOP" ALIGN="CENTER">&nbsp;<br><small><#Disclaimer></small></TD>
		</TR>
		<TR HEIGHT="300">
		  <TD VALIGN="BOTTOM">
<TABLE WIDTH=100%><TR><TD ALIGN=LEFT VALIGN=BOTTOM><p><#Details></TD><TD ALIGN=RIGHT VALIGN=BOTTOM><#Logo></TD></TR></TABLE>
</TD>
		</TR>
	 </TABLE>
)";

// The user's memo text: escaped, its carriage returns turned into breaks.
std::string MemoHTML(const std::string& AText) { return ConvertLineBreaksToHTML(HTMLEscape(AText)); }

}  // namespace

TTitlePageDM::TTitlePageDM() {
  ppTitlePage.HTMLDoc = kTemplate;
  // The handler captures this, so the producer may only be used while the object still stands at
  // the same address. A tag with no value to show keeps the text it came in with.
  ppTitlePage.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "Title")) text = fTitle;
    if (SameText(tag, "Address")) text = MemoHTML(fAddress);
    // the user's own report texts may carry markup (the standard disclaimer does)
    if (SameText(tag, "Disclaimer")) text = ConvertLineBreaksToHTML(fDisclaimer);
    if (SameText(tag, "Details")) text = ConvertLineBreaksToHTML(fDetails);
    // Label and value go together: an empty name leaves out both, so a bare "Surveyor: " is not
    // printed.
    if (SameText(tag, "Surveyor") && !fSurveyor.empty()) text = "Surveyor: " + HTMLEscape(fSurveyor);
    if (SameText(tag, "PreparedFor") && !fPreparedFor.empty())
      text = "Prepared for " + HTMLEscape(fPreparedFor);
    if (SameText(tag, "Logo")) {
      std::error_code ec;
      // The error_code overload reports file system errors without throwing; a missing file or a
      // folder just gives no image. The path is escaped because it stands inside a quoted
      // attribute.
      if (!fLogoPath.empty() && std::filesystem::is_regular_file(fLogoPath, ec))
        text = "<IMG SRC=\"" + HTMLEscape(fLogoPath) + "\" BORDER=0>";
    }
  };
}

std::string TTitlePageDM::GetTitlePage(const std::string& Title, const std::string& Address,
                                       const std::string& Details, const std::string& LogoPath,
                                       const std::string& PreparedFor, const std::string& Disclaimer,
                                       const std::string& Surveyor) {
  TTitlePageDM module;
  module.fTitle = Title;
  module.fAddress = Address;
  module.fDetails = Details;
  module.fLogoPath = LogoPath;
  module.fPreparedFor = PreparedFor;
  module.fDisclaimer = Disclaimer;
  module.fSurveyor = Surveyor;
  return module.ppTitlePage.Content();
}
