#pragma once
// TORUErrorList: the valuation errors reported up the tree to the portfolio
// manager, in report order. An error asked to be shown is flashed for one
// second unless an error for the same object was reported less than five
// minutes before it (with no error five minutes or more older in between).
// Errors name their object by ORUID, so the list never holds a pointer to an
// object that may be freed; an error without an object has an empty id.

#include <memory>
#include <string>
#include <vector>

#include "platform/TDateTime.h"

class TORUObject;

class TORUError {
 public:
  std::string ErrorMessage;  // the technical text
  std::string UserMessage;   // the text shown
  std::string ORUObjectID;   // the reporting object's ORUID; empty for none
  TDateTime TimeStamp = 0;
};

class TORUErrorList {
 public:
  TORUErrorList();
  ~TORUErrorList();
  TORUErrorList(const TORUErrorList&) = delete;
  TORUErrorList& operator=(const TORUErrorList&) = delete;

  // While true every error asked to be shown is shown.
  bool ShowMessageWhatever = false;

  // Stamps the error with the clock's time, shows it when asked and the rule
  // allows, and appends it.
  void AddError(const std::string& AActualMessage, const std::string& AUserMessage, bool AShow,
                const TORUObject* AObject);
  int Count() const { return static_cast<int>(FErrors.size()); }
  const TORUError* Error(int AIndex) const;  // null out of range

 private:
  bool ShouldShow(const TORUError& ANew) const;
  std::vector<std::unique_ptr<TORUError>> FErrors;
};
