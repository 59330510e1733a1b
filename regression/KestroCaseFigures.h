#pragma once
// How the regression cases compare a figure with the number written into the
// case, and the text of the figure that a failure message appends.
//
// Money rounds to whole units, halves to the even neighbour, and must equal
// the expected amount (cmExact) or differ from it by less than 10 (cmNear9).
// A yield or rate is a fraction; it is scaled to a percentage with the given
// decimals, rounded, and must equal the expected percentage at that scale
// (12% whole is 12, 10.67% is 1067 hundredths, 8.384% is 8384 thousandths).

#include <string>

enum TFigureCompare { cmExact, cmNear9, cmYieldWhole, cmYield2, cmYield3, cmYield4 };

struct TFigureResult {
  bool Matches = false;
  std::string Text;  // the rounded money, or the rounded yield as a percentage ("10.67")
};

// AExpected is money in whole units, or a yield as a percentage (10.67 for 10.67%).
TFigureResult CompareFigure(double AValue, TFigureCompare ACompare, double AExpected);
