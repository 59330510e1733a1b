// Plain text of rich-text (and memo) fields, for exports that need one line
// of plain characters.
#pragma once

#include <string>

class TField;

class TORUGetRichEditText {
 public:
  // The plain text of the field's content (rich text or plain text), lines
  // joined by CR LF; with iRemoveControlCodes, RemoveControlCodes applied.
  // iApplyFormatting only sets a display font and does not change the text.
  static std::string GetAsText(const TField* AField, const std::string& LineBreakReplacement,
                               bool iRemoveControlCodes, bool iApplyFormatting);
  // The same on the content itself.
  static std::string GetTextOf(const std::string& content, const std::string& LineBreakReplacement,
                               bool iRemoveControlCodes);

  // Every CR becomes LineBreakReplacement; then only CR, blank, ! " $ % & ( ) * + , - . /
  // digits : ; < = > ? A-Z [ ] a-z and the pound sign are kept.
  static std::string RemoveControlCodes(const std::string& text, const std::string& LineBreakReplacement);
};
