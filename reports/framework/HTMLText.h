#pragma once
// Text put into report HTML. Model text (names, notes, addresses) is escaped
// where it is inserted; markup the program writes itself is not.

#include <string>

// "<", ">", "&", '"' and "'" as entities; the text made valid UTF-8 first.
std::string HTMLEscape(const std::string& AText);

// A plain memo text with its carriage returns as HTML line breaks: a CR
// after a CR adds "<P>", a CR after any other character "<BR>"; the first
// and last characters are copied as they are, line feeds are kept. The
// text is not escaped.
std::string ConvertLineBreaksToHTML(const std::string& AText);
