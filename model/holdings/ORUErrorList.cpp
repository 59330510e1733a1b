/*
 * Records each valuation error with its clock time and decides, from the errors already kept,
 * whether its user text is also flashed on the screen.
 */
#include "model/holdings/ORUErrorList.h"

#include <cmath>

#include "model/tree/ORUObject.h"
#include "platform/Clock.h"
#include "platform/UserInteraction.h"

namespace {
constexpr long long kFiveMinutesMs = 5LL * 60 * 1000;

// Time between two stamps in whole milliseconds, so that exactly five
// minutes is not lost to the rounding of day fractions.
long long MillisecondsBetween(TDateTime a, TDateTime b) {
  return std::llabs(std::llround((a - b) * 86400000.0));
}
}  // namespace

TORUErrorList::TORUErrorList() = default;
TORUErrorList::~TORUErrorList() = default;

const TORUError* TORUErrorList::Error(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FErrors[static_cast<size_t>(AIndex)].get();
}

bool TORUErrorList::ShouldShow(const TORUError& ANew) const {
  if (ShowMessageWhatever) return true;
  for (auto it = FErrors.rbegin(); it != FErrors.rend(); ++it) {
    const TORUError& earlier = **it;
    // Tested before the object's id: an error for the same object exactly 300,000 ms older no
    // longer silences the new one. The backward walk relies on the list being in time order.
    if (MillisecondsBetween(ANew.TimeStamp, earlier.TimeStamp) >= kFiveMinutesMs) return true;
    if (earlier.ORUObjectID == ANew.ORUObjectID) return false;
  }
  return true;
}

void TORUErrorList::AddError(const std::string& AActualMessage, const std::string& AUserMessage, bool AShow,
                             const TORUObject* AObject) {
  auto error = std::make_unique<TORUError>();
  error->ErrorMessage = AActualMessage;
  error->UserMessage = AUserMessage;
  error->ORUObjectID = AObject ? AObject->ORUID() : std::string();
  error->TimeStamp = Now();
  // The rule is asked before the append; afterwards the walk would meet the new error first, find
  // its own id and refuse it.
  if (AShow && ShouldShow(*error)) UserInteraction().FlashMessage(error->UserMessage, 1);
  FErrors.push_back(std::move(error));
}
