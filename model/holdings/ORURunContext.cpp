/*
 * Keeps the registered maker in a function-local static, ready whatever order start-up code runs
 * in, and builds every context through it.
 */
#include "model/holdings/ORURunContext.h"

#include "platform/Exceptions.h"

namespace {
TORURunContext::TMaker& Maker() {
  static TORURunContext::TMaker maker = nullptr;
  return maker;
}
}  // namespace

void TORURunContext::SetMaker(TMaker AMaker) { Maker() = AMaker; }

std::unique_ptr<TORURunContext> TORURunContext::Make(TORUPortfolioManager& AManager) {
  if (!Maker()) throw Exception("No valuation runs are linked into the program");
  return Maker()(AManager);
}
