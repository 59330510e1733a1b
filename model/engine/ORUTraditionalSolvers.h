#pragma once
// Traditional valuation of a whole object: building its tree, its value at a
// rate, and the search for the equivalent yield at which the tree's total
// comes to a target value.

#include <memory>
#include <optional>

#include "model/engine/ORUTraditionalValue.h"

class TORUCashFlowObject;

// The tree of a tenancy (ground rents included) from the valuation date to
// the open end; null for an object of another kind. iIgnoreCapEx, when
// given, is passed down the tree.
std::unique_ptr<TORUTraditionalValueBase> BuildTraditionalValue(TORUCashFlowObject& iObject,
                                                                std::optional<bool> iIgnoreCapEx = std::nullopt);

// The tree's total at iRate; 0 for an object without a tree.
double TraditionalValueAtRate(TORUCashFlowObject& iObject, double iRate,
                              std::optional<bool> iIgnoreCapEx = std::nullopt);

// The tree left at the rate whose total comes to iTarget: searched in per
// cent from the object's starting guess and 2% (a guess below 2% starts at
// 20%), then, when that misses by more than 0.5%, afresh from 2% and -2%
// within 100%. A miss keeps the last rate tried and flashes "Cannot calculate
// an accurate enough Equivalent Yield" unless the object's warnings are off.
// Null for an object without a tree; a target of 0 raises EZeroDivide.
std::unique_ptr<TORUTraditionalValueBase> SolveTraditionalEquivalentYield(
    TORUCashFlowObject& iObject, bool iTrueEquivalent, double iTarget, std::optional<bool> iIgnoreCapEx = std::nullopt);
