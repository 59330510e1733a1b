// A small reader of rich text (RTF) that keeps only the plain text.
#pragma once

#include <string>

// Returns the text of an RTF document as UTF-8. Paragraphs (\par, \line, \row)
// are separated by CR LF, \tab and \cell become a tab; formatting, fonts,
// colours, pictures and other ignorable destinations are dropped. The final
// paragraph mark of the document gives no trailing line break.
// Text that does not start with "{\rtf" is plain text: its line breaks
// (CR LF, LF or CR) become CR LF and it is otherwise returned unchanged.
std::string RtfToPlainText(const std::string& rtf);
