/*
 * Runs formulas as text through the evaluator and checks the number or the error message that
 * comes back. A text is set first and parsed when its value is asked for, so syntax and arithmetic
 * errors both appear at that second step. Names in a formula are looked up in the list of named
 * values or through a handler before the built-in functions. The later tests cover that lookup,
 * the rules of the list itself and the change signals of both classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/eval/ExpressionEvaluator.h"

namespace {

long double Eval(const std::string& text) {
  TExpressionEvaluator e;
  e.SetExpression(text);
  return e.Value();
}

// Catches just the evaluator's own error type. Another exception would escape and fail the test,
// so a match also proves which type was thrown. The evaluator is passed in, so its names and
// handler stay in force.
std::string ErrorOf(TExpressionEvaluator& e, const std::string& text) {
  e.SetExpression(text);
  try {
    e.Value();
  } catch (const EExpressionError& ex) {
    return ex.Message();
  }
  return "(no error)";
}

// Uses a new evaluator, so no named value or handler can affect the result.
std::string ErrorOf(const std::string& text) {
  TExpressionEvaluator e;
  return ErrorOf(e, text);
}

struct ValueCase {
  const char* text;
  double expected;
};

// A sign is accepted at the start of an expression, inside brackets or at the start of an
// argument, and applies to the whole first term: -2^2 is 0 - 4. Round takes halves to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST(ExpressionEvaluator, ValuesFollowTheGrammar) {
  const ValueCase cases[] = {
      {"2*3^2", 36},  // one level for * / ^, grouped from the left
      {"2^3^2", 64},  // (2^3)^2
      {"-2^2", -4},   // leading sign: 0 - (2^2)
      {"-2*3", -6},
      {"10-2-3", 5},
      {"8/2/2", 2},
      {"(1+2)*3", 9},
      {"1+2*3", 7},
      {"max(-1, 2)", 2},
      {"1. 5", 1.5},  // blank after the point skipped
      {"1+2   ", 3},  // trailing blanks
      {"Sin(0)", 0},
      {"sin(0)", 0},
      {"SIN (0)", 0},
      {"max(2,3)", 3},
      {"min(2,3)", 2},
      {"power(2,10)", 1024},
      {"2^10", 1024},
      {"2^(0-2)", 0.25},
      {"0^0", 1},
      {"Power(0,0)", 1},
      {"0^0.5", 0},  // base 0, fractional exponent
      {"Round(2.5)", 2},
      {"Round(3.5)", 4},
      {"Round(-2.5)", -2},
      {"Trunc(-2.7)", -2},
      {"Round(9223372036854775807)", 9223372036854775807.0},  // the largest 64-bit integer
      {"Frac(-2.75)", -0.75},
      {"Ceil(2.1)", 3},
      {"Floor(0-2.1)", -3},
      {"Abs(0-3)", 3},
      {"Sqr(3)", 9},
      {"Sqrt(16)", 4},
      {"Log10(1000)", 3},
      {"Log2(8)", 3},
      {"Ln(Exp(2))", 2},
      {"CosD(60)", 0.5},
      {"SinD(30)", 0.5},
      {"TanD(45)", 1},
      {"ArcTanD(1)", 45},
      {"ArcSinD(0.5)", 30},
      {"RadToDeg(DegToRad(30))", 30},
      {"RadToGrad(GradToRad(50))", 50},
      {"ArcTanH(0.5)", 0.5 * std::log(3.0)},
      {"ArcSinH(1)", std::asinh(1.0)},
      {"ArcCosH(2)", std::acosh(2.0)},
      {"Secant(0)", 1},
      {"CosH(0)+SinH(0)+TanH(0)", 1},
      {"(10^400)/(10^390)", 1e10},  // long double inside: beyond double on the way
      {"0.068", 0.068},
      {"12.", 12},
  };
  for (const auto& c : cases) {
    // Catching per row lets the rest of the table run after one formula fails.
    try {
      // The comparison is made in double. The largest 64-bit integer and its expected literal both
      // round to 2^63 there, so that row matches exactly.
      EXPECT_NEAR(static_cast<double>(Eval(c.text)), c.expected, 1e-12) << c.text;
    } catch (const EExpressionError& ex) {
      ADD_FAILURE() << c.text << " failed: " << ex.Message();
    }
  }
  // Held to a tighter bound than the table: 1e-15 is between four and five steps of a double near
  // 1.41.
  EXPECT_NEAR(static_cast<double>(Eval("2^0.5")), std::sqrt(2.0), 1e-15);
}

struct ErrorCase {
  const char* text;
  const char* message;
};

// Parsing stops at the first character that cannot continue the expression, and leftover text is
// the error: "1.5.2" reads 1.5 and leaves ".2". 10^400 fails here as a final result, although the
// table above uses it inside a quotient that ends small enough.
TEST(ExpressionEvaluator, FailuresCarryTheirMessages) {
  const ErrorCase cases[] = {
      {"", "Value expected"},
      {" 1", "Value expected"},  // no blank before the first character
      {".5", "Value expected"},
      {"2*-3", "Value expected"},
      {"2^-1", "Value expected"},
      {"1.5.2", "incomplete expression"},
      {"2(3)", "incomplete expression"},
      {"1 2", "incomplete expression"},
      {"(1+2", "')' expected"},
      {"sin", "'(' expected"},
      {"max(2 3)", "',' expected"},
      {"foo+1", "Undefined identifier \"foo\""},
      {"10/0", "Floating point division by zero"},
      {"0/0", "Invalid floating point operation"},
      {"0^(0-1)", "Floating point division by zero"},
      {"Ln(0)", "Floating point division by zero"},
      {"sqrt(0-1)", "Invalid floating point operation"},
      {"(0-8)^(1/3)", "Invalid floating point operation"},
      {"ArcCos(2)", "Invalid floating point operation"},
      {"Exp(100000)", "Floating point overflow"},
      {"10^400", "Floating point overflow"},                               // does not fit the caller's double
      {"ArcTanH(1)", "Floating point overflow"},                           // infinite
      {"Ceil(3000000000)", "Invalid floating point operation"},            // beyond 32 bits
      {"Trunc(9223372036854775808)", "Invalid floating point operation"},  // beyond 64 bits
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

// Deep brackets must end in an ordinary error that a caller can catch. The 50 levels below show
// that moderate nesting still works.
TEST(ExpressionEvaluator, DeepNestingFailsInsteadOfCrashing) {
  std::string text = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(ErrorOf(text), "Stack overflow");
  EXPECT_EQ(Eval(std::string(50, '(') + "1" + std::string(50, ')')), 1);
}

// The explicit length 6 keeps the zero character and "+5" in the string; without it the
// constructor itself would stop at the zero. The result 3, not 8, then comes from the evaluator.
TEST(ExpressionEvaluator, ZeroCharacterEndsTheInput) { EXPECT_EQ(Eval(std::string("1+2\0+5", 6)), 3); }

// The first text breaks off inside an open bracket; nothing of that position or depth may remain
// for the second.
TEST(ExpressionEvaluator, NextEvaluationStartsAfresh) {
  TExpressionEvaluator e;
  EXPECT_EQ(ErrorOf(e, "(1+"), "Value expected");
  e.SetExpression("1+1");
  EXPECT_EQ(e.Value(), 2);
}

TEST(ExpressionEvaluator, NamedValuesMatchWithoutCaseAndReplace) {
  TExpressionEvaluator e;
  e.NamedValues().Add("Rent", 100);
  // Without case sensitivity this replaces "Rent" and takes over the new spelling, so one entry
  // remains and RENT*2 gives 400.
  e.NamedValues().Add("rent", 200);
  ASSERT_EQ(e.NamedValues().Count(), 1);
  EXPECT_EQ(e.NamedValues().GetValues(0).Name(), "rent");
  e.SetExpression("RENT*2");
  EXPECT_EQ(e.Value(), 400);

  TNamedValues cs;
  cs.SetCaseSensitive(true);
  cs.Add("Rent", 100);
  cs.Add("rent", 200);
  EXPECT_EQ(cs.Count(), 2);
  // Handing over a list brings its case rule along, so the evaluator now tells RENT, Rent and rent
  // apart.
  e.SetNamedValues(cs);
  EXPECT_TRUE(e.CaseSensitive());
  EXPECT_EQ(ErrorOf(e, "RENT"), "Undefined identifier \"RENT\"");
  e.SetExpression("Rent+rent");
  EXPECT_EQ(e.Value(), 300);
}

// Replacing means removing and appending, so indices held from before may point elsewhere: "b"
// moves from 1 to 0 and the new "A" stands at 1.
TEST(ExpressionEvaluator, AddMovesAReplacedNameToTheEnd) {
  TNamedValues v;
  v.Add("a", 1);
  v.Add("b", 2);
  v.Add("A", 3);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.GetValues(0).Name(), "b");
  EXPECT_EQ(v.GetValueByIndex(1), 3);
}

TEST(ExpressionEvaluator, NameRulesAndListErrors) {
  TExpressionEvaluator e;
  try {
    e.NamedValues().Add("Unit Rent", 1);
    FAIL() << "blank accepted";
  } catch (const EBadName& ex) {
    EXPECT_EQ(ex.Message(), "Unit Rent is not a valid value name");
  }
  e.NamedValues().Add("Unit_Rent", 5);  // valid, but "_" ends a name in a formula
  EXPECT_EQ(ErrorOf(e, "Unit_Rent"), "Undefined identifier \"Unit\"");
  // An empty name passes the check, so a caller that needs a non-empty name has to test for that
  // itself.
  EXPECT_TRUE(TNamedValues::IsValidName(""));

  try {
    e.NamedValues().Delete("missing");
    FAIL();
  } catch (const ENoSuchName& ex) {
    EXPECT_EQ(ex.Message(), "No value with name \"missing\"");
  }
  EXPECT_THROW(e.NamedValues().GetValueByName("missing"), ENoSuchName);
  try {
    e.NamedValues().GetValues(5);
    FAIL();
  } catch (const ENoSuchIndex& ex) {
    EXPECT_EQ(ex.Message(), "Invalid index 5");
  }
  EXPECT_THROW(e.NamedValues().GetValues(-1), ENoSuchIndex);
  e.NamedValues().Delete("unit_rent");
  EXPECT_EQ(e.NamedValues().Count(), 0);
}

TEST(ExpressionEvaluator, NamedValueHidesFunction) {
  TExpressionEvaluator e;
  e.NamedValues().Add("Sqrt", 9);
  e.SetExpression("Sqrt");
  EXPECT_EQ(e.Value(), 9);
  // The name is read as the value 9, which completes the expression, and "(4)" is left over.
  EXPECT_EQ(ErrorOf(e, "Sqrt(4)"), "incomplete expression");
  EXPECT_TRUE(TExpressionEvaluator::IsBuiltIn("power"));
  EXPECT_TRUE(TExpressionEvaluator::IsBuiltIn("ARCTANH"));
  EXPECT_FALSE(TExpressionEvaluator::IsBuiltIn("Rent"));
}

TEST(ExpressionEvaluator, GetValueHandlerAskedOncePerNamePerEvaluation) {
  TExpressionEvaluator e;
  int asked = 0;
  // The handler is entered with value 0 and undefined set. It must clear undefined to supply a
  // value; leaving it set passes the name on to the functions.
  e.OnGetValue = [&](TExpressionEvaluator&, const std::string& name, long double& value, bool& undefined) {
    ++asked;
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(undefined);
    if (name == "x") {
      value = 4;
      undefined = false;
    }
    if (name == "boom") throw Exception("handler failed");
  };
  e.SetExpression("x+x*x");
  EXPECT_EQ(e.Value(), 20);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(e.Value(), 20);
  EXPECT_EQ(asked, 2);  // the cache lasts one evaluation

  // The handler throws a plain Exception, yet ErrorOf catches it: the evaluator passes it on as
  // its own error type with the message unchanged.
  EXPECT_EQ(ErrorOf(e, "boom"), "handler failed");
  asked = 0;
  e.SetExpression("sqrt(x)");  // an unknown name falls through to the functions
  EXPECT_EQ(e.Value(), 2);
  EXPECT_EQ(ErrorOf(e, "y"), "Undefined identifier \"y\"");
}

TEST(ExpressionEvaluator, ChangeSignals) {
  TNamedValues v;
  int changes = 0;
  v.OnChange = [&](TNamedValues&) { ++changes; };
  v.Add("a", 1);
  EXPECT_EQ(changes, 1);
  v.Add("a", 2);  // delete and append inside one bracket
  EXPECT_EQ(changes, 2);
  // Between BeginUpdate and EndUpdate changes are held back, and closing the bracket sends one
  // signal for both of them.
  v.BeginUpdate();
  v.Add("b", 1);
  v.Clear();
  EXPECT_EQ(changes, 2);
  v.EndUpdate();
  EXPECT_EQ(changes, 3);
  v.EndUpdate();  // never below 0
  EXPECT_EQ(changes, 4);

  TExpressionEvaluator e;
  int evChanges = 0;
  e.OnChange = [&](TExpressionEvaluator&) { ++evChanges; };
  e.SetExpression("1");
  e.SetExpression("1");
  // Case sensitivity is off from the start, so this changes nothing and sends no signal, like
  // setting the same text twice.
  e.SetCaseSensitive(false);
  EXPECT_EQ(evChanges, 1);
  e.SetCaseSensitive(true);
  EXPECT_EQ(evChanges, 2);
  EXPECT_TRUE(e.NamedValues().CaseSensitive());
}

}  // namespace
