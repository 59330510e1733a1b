/*
 * Evaluates an arithmetic formula in long double while parsing it, without building a tree. Value
 * starts at the first character, and ParseExpression, ParseTerm and ParseFactor call one another
 * along the text, sharing the position FPos and the nesting count FDepth. A name is sought among
 * the named values, then through OnGetValue, then among the built-in functions. The arithmetic
 * helpers check their results, and Value refuses a final result that is not finite, so failures
 * reach the caller as EExpressionError. TNamedValues holds the name and value pairs and keeps back
 * its change event while an update is open.
 */
#include "model/eval/ExpressionEvaluator.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

using ld = long double;

const char* const kZeroDivide = "Floating point division by zero";
const char* const kInvalidOp = "Invalid floating point operation";
const char* const kOverflow = "Floating point overflow";
const char* const kStackOverflow = "Stack overflow";

// Deepest nesting of brackets and function arguments before the parser gives up.
constexpr int kMaxDepth = 1000;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// The floating-point exceptions of the platform: an invalid operation gives
// NaN from ordinary operands, an overflow infinity from finite ones.
ld Checked(ld r, ld a, ld b = 0) {
  // A NaN operand passes through without an error, and so does an infinite result from an infinite
  // operand. Infinity less infinity still raises, because NaN then comes from operands that were
  // not NaN.
  if (std::isnan(r) && !std::isnan(a) && !std::isnan(b)) throw EExpressionError(kInvalidOp);
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) throw EExpressionError(kOverflow);
  return r;
}

ld Add(ld a, ld b) { return Checked(a + b, a, b); }
ld Sub(ld a, ld b) { return Checked(a - b, a, b); }
ld Mul(ld a, ld b) { return Checked(a * b, a, b); }

ld Div(ld a, ld b) {
  // Zero by zero is an invalid operation, while 1 by zero is a division by zero. An infinite a
  // falls through and stays infinite.
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw EExpressionError(kInvalidOp);
    if (std::isfinite(a)) throw EExpressionError(kZeroDivide);
  }
  return Checked(a / b, a, b);
}

ld Ln(ld x) {
  // Tested first because the logarithm of zero is an infinity, which Checked would report as an
  // overflow. A negative x gives NaN and so an invalid operation.
  if (x == 0) throw EExpressionError(kZeroDivide);
  return Checked(std::log(x), x);
}

ld Sqrt(ld x) { return Checked(std::sqrt(x), x); }
ld Exp(ld x) { return Checked(std::exp(x), x); }

ld WholeInRange(ld r, ld lo, ld hi) {
  // NaN fails both range comparisons, so it needs a test of its own.
  if (std::isnan(r) || r < lo || r > hi) throw EExpressionError(kInvalidOp);
  return r;
}

// Raises by repeated squaring: result times lbase to the power y stays equal to base to the power
// of the exponent's size. For 3 to the 5th, result becomes 3, lbase goes to 9 and then 81, and
// result ends at 243. An exponent of 0 skips the loop and gives 1, even for base 0. A negative
// exponent is inverted at the end, so a zero base then raises a division by zero.
ld IntPower(ld base, int64_t exponent) {
  int64_t y = exponent < 0 ? -exponent : exponent;
  ld lbase = base;
  ld result = 1;
  while (y > 0) {
    while ((y & 1) == 0) {
      y >>= 1;
      lbase = Mul(lbase, lbase);
    }
    --y;
    result = Mul(result, lbase);
  }
  if (exponent < 0) result = Div(1, result);
  return result;
}

ld Power(ld base, ld exponent) {
  // Whole exponents go to IntPower, which also takes a negative base: -2 cubed is -8. Others go
  // through the logarithm, as 4 to the 0.5 is exp(0.5 * ln 4) = 2, where a negative base raises an
  // invalid operation.
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0L)
    return IntPower(base, static_cast<int64_t>(exponent));
  // Returns before Ln, which would raise a division by zero.
  if (base == 0) return 0;
  return Exp(Mul(exponent, Ln(base)));
}

constexpr ld kRadToDeg = 57.295779513082320877L;
constexpr ld kDegToRad = 0.017453292519943295769L;
constexpr ld kGradToRad = 0.015707963267948966192L;
constexpr ld kRadToGrad = 63.661977236758134305L;
constexpr ld kInt32Min = -2147483648.0L;
constexpr ld kInt32Max = 2147483647.0L;
constexpr ld kInt64Min = -9223372036854775808.0L;
constexpr ld kInt64Max = 9223372036854775807.0L;

// The values index kFunctionNames, so both lists must keep the same order. An entry added here
// without its name would leave a null pointer at the end of that array for FunctionIndex to read.
enum Fn {
  fnArcCos,
  fnArcCosD,
  fnArcCosH,
  fnArcSin,
  fnArcSinD,
  fnArcSinH,
  fnArcTanH,
  fnCosecant,
  fnCosH,
  fnCotan,
  fnLog10,
  fnLog2,
  fnLn,
  fnSecant,
  fnSinH,
  fnGradToRad,
  fnRadToGrad,
  fnCeil,
  fnFloor,
  fnAbs,
  fnArcTan,
  fnArcTanD,
  fnCos,
  fnCosD,
  fnExp,
  fnFrac,
  fnRound,
  fnSin,
  fnSinD,
  fnSqr,
  fnSqrt,
  fnTan,
  fnTanD,
  fnTanH,
  fnTrunc,
  fnDegToRad,
  fnRadToDeg,
  fnMin,
  fnMax,
  fnPower,
  fnCount
};

const std::array<const char*, fnCount> kFunctionNames = {
    "ArcCos",    "ArcCosD", "ArcCosH", "ArcSin",   "ArcSinD",  "ArcSinH", "ArcTanH", "Cosecant",
    "CosH",      "Cotan",   "Log10",   "Log2",     "Ln",       "Secant",  "SinH",    "GradToRad",
    "RadToGrad", "Ceil",    "Floor",   "Abs",      "ArcTan",   "ArcTanD", "Cos",     "CosD",
    "Exp",       "Frac",    "Round",   "Sin",      "SinD",     "Sqr",     "Sqrt",    "Tan",
    "TanD",      "TanH",    "Trunc",   "DegToRad", "RadToDeg", "Min",     "Max",     "Power"};

// Ignores case whatever the evaluator's case setting is; -1 when the name is no built-in function.
int FunctionIndex(const std::string& name) {
  for (int i = 0; i < fnCount; ++i)
    if (SameAscii(name, kFunctionNames[i])) return i;
  return -1;
}

// b matters only to the functions listed in TwoArguments; for the others CallFunction passes 0.
ld ApplyFunction(int fn, ld x, ld b) {
  switch (fn) {
    case fnArcCos:
      return Checked(std::acos(x), x);
    case fnArcCosD:
      return Mul(Checked(std::acos(x), x), kRadToDeg);
    case fnArcCosH:
      // For x of 1 or more this equals ln(x + sqrt(x * x - 1)), written without squaring x, so a
      // large x does not overflow. At x = 1 the root is 0 and the result is ln 1 = 0.
      return Ln(Add(x, Mul(Add(x, 1), Sqrt(Div(Sub(x, 1), Add(x, 1))))));
    case fnArcSin:
      return Checked(std::asin(x), x);
    case fnArcSinD:
      return Mul(Checked(std::asin(x), x), kRadToDeg);
    case fnArcSinH:
      return Ln(Add(x, Sqrt(Add(Mul(x, x), 1))));
    case fnArcTanH:
      // At 1 and -1 the formula below would raise, so the infinity is returned directly. It can
      // still feed an outer function, as in ArcTan(ArcTanH(1)), but Value refuses it as a final
      // result.
      if (std::fabs(x - 1) <= 1e-19L) return INFINITY;
      if (std::fabs(x + 1) <= 1e-19L) return -INFINITY;
      return Mul(0.5L, Ln(Div(Add(x, 1), Sub(1, x))));
    case fnCosecant:
      return Div(1, Checked(std::sin(x), x));
    case fnCosH:
      return Checked(std::cosh(x), x);
    case fnCotan:
      return Div(1, Checked(std::tan(x), x));
    case fnLog10:
      if (x == 0) throw EExpressionError(kZeroDivide);
      return Checked(std::log10(x), x);
    case fnLog2:
      if (x == 0) throw EExpressionError(kZeroDivide);
      return Checked(std::log2(x), x);
    case fnLn:
      return Ln(x);
    case fnSecant:
      return Div(1, Checked(std::cos(x), x));
    case fnSinH:
      return Checked(std::sinh(x), x);
    case fnGradToRad:
      return Mul(x, kGradToRad);
    case fnRadToGrad:
      return Mul(x, kRadToGrad);
    case fnCeil:
      // Ceil and Floor must fit a signed 32-bit integer; Round and Trunc are allowed the 64-bit
      // range.
      return WholeInRange(std::ceil(x), kInt32Min, kInt32Max);
    case fnFloor:
      return WholeInRange(std::floor(x), kInt32Min, kInt32Max);
    case fnAbs:
      return std::fabs(x);
    case fnArcTan:
      return std::atan(x);
    case fnArcTanD:
      return Mul(std::atan(x), kRadToDeg);
    case fnCos:
      return Checked(std::cos(x), x);
    case fnCosD:
      return Checked(std::cos(Mul(x, kDegToRad)), x);
    case fnExp:
      return Exp(x);
    case fnFrac:
      return Sub(x, std::trunc(x));
    case fnRound:
      // Follows the current rounding mode; in the default one a half goes to the even neighbour,
      // so 2.5 gives 2 and 3.5 gives 4.
      return WholeInRange(std::nearbyint(x), kInt64Min, kInt64Max);
    case fnSin:
      return Checked(std::sin(x), x);
    case fnSinD:
      return Checked(std::sin(Mul(x, kDegToRad)), x);
    case fnSqr:
      return Mul(x, x);
    case fnSqrt:
      return Sqrt(x);
    case fnTan:
      return Checked(std::tan(x), x);
    case fnTanD:
      return Checked(std::tan(Mul(x, kDegToRad)), x);
    case fnTanH:
      return std::tanh(x);
    case fnTrunc:
      return WholeInRange(std::trunc(x), kInt64Min, kInt64Max);
    case fnDegToRad:
      return Mul(x, kDegToRad);
    case fnRadToDeg:
      return Mul(x, kRadToDeg);
    case fnMin:
      return b < x ? b : x;
    case fnMax:
      return b > x ? b : x;
    case fnPower:
      return Power(x, b);
    default:
      return 0;
  }
}

// A new function of two arguments must be listed here, or CallFunction will expect the closing
// bracket where the comma stands.
bool TwoArguments(int fn) { return fn == fnMin || fn == fnMax || fn == fnPower; }

}  // namespace

// ---- TNamedValues ----------------------------------------------------------

void TNamedValues::Add(const std::string& name, long double value) {
  if (!IsValidName(name)) throw EBadName(name + " is not a valid value name");
  // Delete raises the change event too; the open update merges it with the one for the addition.
  // The catch block closes the update again, since a count left above zero would silence OnChange
  // from then on.
  BeginUpdate();
  try {
    int i = IndexOf(name);
    // An existing value is removed and the new one appended, so replacing a value moves it to the
    // end and shifts the indexes after it.
    if (i >= 0) Delete(name);
    FValues.emplace_back(name, value);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TNamedValues::IsValidName(const std::string& name) {
  for (char c : name)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  return true;
}

// Searches in list order, so the earliest match wins; -1 when there is none.
int TNamedValues::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < FValues.size(); ++i) {
    const std::string& n = FValues[i].Name();
    if (n == name || (!FCaseSensitive && SameAscii(n, name))) return static_cast<int>(i);
  }
  return -1;
}

void TNamedValues::Delete(const std::string& name) {
  int i = IndexOf(name);
  if (i < 0) throw ENoSuchName("No value with name \"" + name + "\"");
  FValues.erase(FValues.begin() + i);
  Changed();
}

long double TNamedValues::GetValueByName(const std::string& name) const {
  int i = IndexOf(name);
  if (i < 0) throw ENoSuchName("No value with name \"" + name + "\"");
  return FValues[static_cast<size_t>(i)].Value();
}

const TNamedValue& TNamedValues::GetValues(int index) const {
  if (index < 0 || index >= Count()) throw ENoSuchIndex("Invalid index " + std::to_string(index));
  return FValues[static_cast<size_t>(index)];
}

long double TNamedValues::GetValueByIndex(int index) const { return GetValues(index).Value(); }

void TNamedValues::Clear() {
  FValues.clear();
  Changed();
}

void TNamedValues::BeginUpdate() { ++FUpdateCount; }

// Only the outermost call notifies, and it does so even if nothing was altered. A call without a
// matching BeginUpdate leaves the count at zero but still notifies.
void TNamedValues::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) Changed();
}

// Takes over the source's values and case rule, but not its OnChange handler, and notifies once.
void TNamedValues::Assign(const TNamedValues& source) {
  if (&source == this) return;
  BeginUpdate();
  FCaseSensitive = source.FCaseSensitive;
  FValues = source.FValues;
  EndUpdate();
}

void TNamedValues::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(*this);
}

// ---- TExpressionEvaluator --------------------------------------------------

TExpressionEvaluator::TExpressionEvaluator() = default;

void TExpressionEvaluator::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  // The cache and the named values must follow the same case rule as the evaluator, or ResolveName
  // would match a name in one and miss it in the other.
  FCache.SetCaseSensitive(value);
  FNamedValues.SetCaseSensitive(value);
  Changed();
}

void TExpressionEvaluator::SetExpression(const std::string& value) {
  if (value == FExpression) return;
  FExpression = value;
  Changed();
}

void TExpressionEvaluator::SetNamedValues(const TNamedValues& value) {
  FNamedValues.Assign(value);
  // Assign has already given FNamedValues the source's case rule; this brings the evaluator and
  // its cache into line.
  SetCaseSensitive(value.CaseSensitive());
}

void TExpressionEvaluator::Changed() {
  if (OnChange) OnChange(*this);
}

bool TExpressionEvaluator::IsBuiltIn(const std::string& name) { return FunctionIndex(name) >= 0; }

// The zero character stands for the end of the text, so the parsing loops stop there without a
// bounds test of their own.
char TExpressionEvaluator::Current() const { return FPos < FExpression.size() ? FExpression[FPos] : '\0'; }

void TExpressionEvaluator::NextChar() {
  if (FPos < FExpression.size()) ++FPos;
}

void TExpressionEvaluator::SkipBlanks() {
  while (Current() == ' ' || Current() == '\t') NextChar();
}

void TExpressionEvaluator::Expected(const std::string& item) const {
  throw EExpressionError(item + " expected");
}

void TExpressionEvaluator::Match(char c) {
  if (Current() != c) Expected(std::string("'") + c + "'");
  NextChar();
  SkipBlanks();
}

long double TExpressionEvaluator::Value() {
  FPos = 0;
  FDepth = 0;
  try {
    long double v = ParseExpression();
    // Parsing stops at the first character it cannot use, so text left over, as in "2 3", is an
    // error here.
    if (Current() != '\0') throw EExpressionError("incomplete expression");
    // Callers take the result as a double: a value that does not fit fails.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<long double>(DBL_MAX))
      throw EExpressionError(kOverflow);
    // Cached values last for one evaluation only. Each exit here clears them, so the next call
    // asks OnGetValue again.
    FCache.Clear();
    return v;
  } catch (const EExpressionError&) {
    FCache.Clear();
    throw;
  } catch (const Exception& e) {
    FCache.Clear();
    throw EExpressionError(e.Message());
  } catch (const std::exception& e) {
    FCache.Clear();
    throw EExpressionError(e.what());
  }
}

long double TExpressionEvaluator::ParseExpression() {
  // Brackets and function arguments both come back through here, so this one test bounds the
  // recursion. The guard lowers the count again when an exception passes as well.
  if (FDepth >= kMaxDepth) throw EExpressionError(kStackOverflow);
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(FDepth);

  long double v;
  // A leading sign is applied to a zero start by the loop: "-2+5" is 0 - 2 + 5 = 3. ParseFactor
  // takes no sign, so "2*-3" fails and has to be written "2*(-3)".
  if (Current() == '+' || Current() == '-')
    v = 0;
  else
    v = ParseTerm();
  while (Current() == '+' || Current() == '-') {
    char op = Current();
    Match(op);
    long double t = ParseTerm();
    v = op == '+' ? Add(v, t) : Sub(v, t);
  }
  return v;
}

long double TExpressionEvaluator::ParseTerm() {
  long double v = ParseFactor();
  // The three operators share one level and are taken from left to right, so "2*3^2" is 6 squared,
  // 36. A leading minus is applied after the whole term: "-2^2" is -4.
  while (Current() == '*' || Current() == '/' || Current() == '^') {
    char op = Current();
    Match(op);
    long double f = ParseFactor();
    if (op == '*')
      v = Mul(v, f);
    else if (op == '/')
      v = Div(v, f);
    else
      v = Power(v, f);
  }
  return v;
}

long double TExpressionEvaluator::ParseFactor() {
  if (Current() == '(') {
    Match('(');
    long double v = ParseExpression();
    Match(')');
    return v;
  }
  if (IsLetter(Current())) return ResolveName(ParseName());
  return ParseNumber();
}

long double TExpressionEvaluator::ParseNumber() {
  // A number must start with a digit, so ".5" is refused. There is no exponent form either: "1e3"
  // stops after the 1.
  if (!IsDigit(Current())) Expected("Value");
  long double v = 0;
  while (IsDigit(Current())) {
    v = Add(Mul(v, 10), Current() - '0');
    NextChar();
  }
  if (Current() == '.') {
    NextChar();
    SkipBlanks();
    long double divisor = 10;
    while (IsDigit(Current())) {
      // Each decimal is divided by the next power of ten: "12.5" reaches 12, then adds 5 / 10.
      v = Add(v, Div(Current() - '0', divisor));
      divisor = Mul(divisor, 10);
      NextChar();
    }
  }
  SkipBlanks();
  return v;
}

std::string TExpressionEvaluator::ParseName() {
  if (!IsLetter(Current())) Expected("Name");
  std::string name;
  while (IsLetter(Current()) || IsDigit(Current())) {
    name += Current();
    NextChar();
  }
  SkipBlanks();
  return name;
}

// The order decides which meaning wins: a named value or an OnGetValue answer hides a built-in
// function of the same name. With a value called Sin, "Sin(0)" reads that value and then fails at
// the bracket.
long double TExpressionEvaluator::ResolveName(const std::string& name) {
  int i = FNamedValues.IndexOf(name);
  if (i >= 0) return FNamedValues.GetValueByIndex(i);
  if (OnGetValue) {
    i = FCache.IndexOf(name);
    if (i >= 0) return FCache.GetValueByIndex(i);
    long double v = 0;
    // Starts true, so a handler that does not know the name can leave it alone and the built-in
    // functions are tried. Only defined answers are cached.
    bool undefined = true;
    OnGetValue(*this, name, v, undefined);
    if (!undefined) {
      FCache.Add(name, v);
      return v;
    }
  }
  int fn = FunctionIndex(name);
  if (fn >= 0) return CallFunction(fn);
  throw EExpressionError("Undefined identifier \"" + name + "\"");
}

// For "Max(2,3)" a is 2 and b is 3. Arguments are full expressions, so they can hold calls and
// brackets of their own.
long double TExpressionEvaluator::CallFunction(int index) {
  Match('(');
  long double a = ParseExpression();
  long double b = 0;
  if (TwoArguments(index)) {
    Match(',');
    b = ParseExpression();
  }
  Match(')');
  return ApplyFunction(index, a, b);
}
