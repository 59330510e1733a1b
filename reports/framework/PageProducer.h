#pragma once
// TPageProducer: an HTML template whose tags "<#Name>" or
// "<#Name Param=Value Other="quoted value">" are replaced by the text the
// OnHTMLTag handler gives. A quoted value may hold '>' and blanks. A tag the
// handler leaves alone becomes empty; text outside tags is copied as it is.

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TTagParams {
  std::vector<std::pair<std::string, std::string>> Items;  // in the tag's order
  // The value of a parameter named without regard to case ("" when absent).
  std::string Value(const std::string& AName) const;
  bool Has(const std::string& AName) const;
};

class TPageProducer {
 public:
  using THTMLTagEvent = std::function<void(const std::string& TagString, const TTagParams& TagParams,
                                           std::string& ReplaceText)>;

  std::string HTMLDoc;  // the template
  THTMLTagEvent OnHTMLTag;

  // The template with every tag replaced.
  std::string Content() const;
  // Any template, through the same handler.
  std::string ContentFromString(const std::string& ATemplate) const;
};
