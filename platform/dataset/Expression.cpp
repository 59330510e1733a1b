/*
 * Turns the text of a filter or aggregate expression into a tree and computes results from it for
 * dataset rows. The parser pulls one token at a time from the lexer and descends from OR through
 * AND, NOT, comparison, addition and multiplication to single operands, which fixes their
 * precedence. ResolveExpressionFields must then bind the field names, because evaluation follows
 * the field pointers directly. Matches evaluates the tree for one row, while Aggregate combines
 * values over a range of rows. Errors in the text and unusable operands are raised as
 * EDatabaseError.
 */
#include "platform/dataset/Expression.h"

#include "platform/SysUtils.h"

#include <cctype>
#include <cmath>

namespace {

// ---------------------------------------------------------------- tokens

enum class Tok { End, Ident, Number, String, LParen, RParen, Comma, Op };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier / operator / string contents
  // Set for names in quotes or brackets, which lets a field be called [Null] or [And] without
  // being taken for a keyword.
  bool quotedName = false;
};

// Splits the text on demand and keeps only a position. It holds a reference to the text, so the
// string must outlive it.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}

  Token Next() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    Token t;
    // At the end of the text the default token, of kind End, is returned, and again on each
    // further call.
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    if (c == '\'') {
      t.kind = Tok::String;
      ++i_;
      for (;;) {
        if (i_ >= s_.size()) Fail("unterminated string");
        if (s_[i_] == '\'') {
          // A doubled quote stands for one quote inside the string: 'O''Brien' gives O'Brien.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
            t.text += '\'';
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        t.text += s_[i_++];
      }
      return t;
    }
    if (c == '"' || c == '[') {
      const char close = c == '"' ? '"' : ']';
      t.kind = Tok::Ident;
      t.quotedName = true;
      ++i_;
      // There is no escape here: the name runs to the first closing mark.
      const size_t e = s_.find(close, i_);
      if (e == std::string::npos) Fail("unterminated name");
      t.text = s_.substr(i_, e - i_);
      i_ = e + 1;
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
      t.kind = Tok::Number;
      while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.'))
        t.text += s_[i_++];
      if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
        // The exponent is taken only if a digit follows it, with or without a sign. "2e5" is one
        // number, but "2e" is the number 2 followed by the identifier e.
        size_t j = i_ + 1;
        if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
        if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
          t.text += s_.substr(i_, j - i_);
          i_ = j;
          while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) t.text += s_[i_++];
        }
      }
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      t.kind = Tok::Ident;
      // A dot belongs to the identifier, so a name such as Orders.Total is one token. Bytes from
      // 0x80 up are accepted as well, which admits UTF-8 letters.
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                s_[i_] == '.' || static_cast<unsigned char>(s_[i_]) >= 0x80))
        t.text += s_[i_++];
      return t;
    }
    ++i_;
    switch (c) {
      case '(':
        t.kind = Tok::LParen;
        return t;
      case ')':
        t.kind = Tok::RParen;
        return t;
      case ',':
        t.kind = Tok::Comma;
        return t;
      case '<':
        t.kind = Tok::Op;
        if (i_ < s_.size() && (s_[i_] == '>' || s_[i_] == '='))
          t.text = std::string("<") + s_[i_++];
        else
          t.text = "<";
        return t;
      case '>':
        t.kind = Tok::Op;
        if (i_ < s_.size() && s_[i_] == '=') {
          t.text = ">=";
          ++i_;
        } else
          t.text = ">";
        return t;
      case '!':
        if (i_ < s_.size() && s_[i_] == '=') {
          ++i_;
          t.kind = Tok::Op;
          // Both spellings of "not equal" leave the lexer as "<>", so the parser knows only one.
          t.text = "<>";
          return t;
        }
        break;
      case '=':
      case '+':
      case '-':
      case '*':
      case '/':
        t.kind = Tok::Op;
        t.text = std::string(1, c);
        return t;
      default:
        break;
    }
    Fail(std::string("unexpected character '") + c + "'");
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw EDatabaseError("Invalid filter or aggregate expression \"" + s_ + "\": " + why);
  }

 private:
  const std::string& s_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------- parser

using NodeP = std::shared_ptr<TExprNode>;

// Operands default to null, and walkers of the tree test a and b before following them unless the
// operator guarantees the operand.
NodeP Make(TExprOp op, NodeP a = nullptr, NodeP b = nullptr) {
  auto n = std::make_shared<TExprNode>();
  n->op = op;
  n->a = std::move(a);
  n->b = std::move(b);
  return n;
}

// Recursive descent with one token of lookahead: cur_ is the next token not yet used, and each
// method leaves it just after the part it has parsed.
class Parser {
 public:
  explicit Parser(const std::string& s) : lex_(s) { Advance(); }

  NodeP Parse() {
    NodeP n = ParseOr();
    // Anything left over is an error. This also stops chained comparisons: in "a = b = c" the
    // second "=" is still waiting here.
    if (cur_.kind != Tok::End) lex_.Fail("unexpected \"" + cur_.text + "\"");
    return n;
  }

 private:
  // Bounds the recursion of nested brackets, NOT and signs.
  static constexpr int kMaxDepth = 200;
  // Counts one level for as long as it is in scope, so returning from the method gives the level
  // back. Without the limit, a text of many thousand opening brackets could exhaust the stack.
  struct Nest {
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.lex_.Fail("nested too deeply");
    }
    ~Nest() { --p_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Parser& p_;
  };

  void Advance() { cur_ = lex_.Next(); }
  // A quoted name is never a keyword, and the case of the letters doesn't matter.
  bool IsWord(const char* w) const {
    return cur_.kind == Tok::Ident && !cur_.quotedName && SameText(cur_.text, w);
  }
  bool IsOp(const char* o) const { return cur_.kind == Tok::Op && cur_.text == o; }

  // The loop builds the tree to the left: "a OR b OR c" becomes (a OR b) OR c. Since operands come
  // from ParseAnd, "a OR b AND c" is read as a OR (b AND c).
  NodeP ParseOr() {
    NodeP n = ParseAnd();
    while (IsWord("OR")) {
      Advance();
      n = Make(TExprOp::Or, n, ParseAnd());
    }
    return n;
  }
  NodeP ParseAnd() {
    NodeP n = ParseNot();
    while (IsWord("AND")) {
      Advance();
      n = Make(TExprOp::And, n, ParseNot());
    }
    return n;
  }
  // NOT binds more loosely than a comparison, so "NOT a = 1" means NOT (a = 1). The method calls
  // itself to allow repeated NOT.
  NodeP ParseNot() {
    if (IsWord("NOT")) {
      Advance();
      Nest nest(*this);
      return Make(TExprOp::Not, ParseNot());
    }
    return ParseCompare();
  }
  static bool IsNullLiteral(const NodeP& n) { return n->op == TExprOp::Literal && n->value.IsNull(); }

  NodeP ParseCompare() {
    NodeP left = ParseAdd();
    if (cur_.kind == Tok::Op) {
      static const struct {
        const char* t;
        TExprOp op;
      } ops[] = {{"=", TExprOp::Eq}, {"<>", TExprOp::Ne}, {"<", TExprOp::Lt},
                 {">", TExprOp::Gt}, {"<=", TExprOp::Le}, {">=", TExprOp::Ge}};
      for (const auto& o : ops) {
        if (cur_.text == o.t) {
          Advance();
          NodeP right = ParseAdd();
          if (o.op == TExprOp::Eq || o.op == TExprOp::Ne) {
            // Comparing with a NULL or BLANK literal on either side becomes a test for null. This
            // matters most for "<>", since an ordinary "<>" with a null operand gives false for
            // every row.
            const TExprOp nullOp = o.op == TExprOp::Eq ? TExprOp::IsNull : TExprOp::IsNotNull;
            if (IsNullLiteral(right)) return Make(nullOp, left);
            if (IsNullLiteral(left)) return Make(nullOp, right);
          }
          return Make(o.op, left, right);
        }
      }
    }
    if (IsWord("IS")) {
      Advance();
      bool negate = false;
      if (IsWord("NOT")) {
        negate = true;
        Advance();
      }
      if (!IsWord("NULL")) lex_.Fail("NULL expected after IS");
      Advance();
      return Make(negate ? TExprOp::IsNotNull : TExprOp::IsNull, left);
    }
    bool negate = false;
    // After an operand NOT can only begin NOT LIKE; a NOT in front of an operand has been taken by
    // ParseNot already.
    if (IsWord("NOT")) {
      negate = true;
      Advance();
      if (!IsWord("LIKE")) lex_.Fail("LIKE expected after NOT");
    }
    if (IsWord("LIKE")) {
      Advance();
      return Make(negate ? TExprOp::NotLike : TExprOp::Like, left, ParseAdd());
    }
    return left;
  }
  // Works from left to right, so "10 - 3 - 2" gives 5 and not 9. ParseMul does the same for
  // products and quotients.
  NodeP ParseAdd() {
    NodeP n = ParseMul();
    while (IsOp("+") || IsOp("-")) {
      const TExprOp op = cur_.text == "+" ? TExprOp::Add : TExprOp::Sub;
      Advance();
      n = Make(op, n, ParseMul());
    }
    return n;
  }
  NodeP ParseMul() {
    NodeP n = ParseUnary();
    while (IsOp("*") || IsOp("/")) {
      const TExprOp op = cur_.text == "*" ? TExprOp::Mul : TExprOp::Div;
      Advance();
      n = Make(op, n, ParseUnary());
    }
    return n;
  }
  // A sign binds tighter than multiplication and may be repeated: "--5" becomes two nested Neg
  // nodes. A plus sign leaves no node behind.
  NodeP ParseUnary() {
    if (IsOp("-")) {
      Advance();
      Nest nest(*this);
      return Make(TExprOp::Neg, ParseUnary());
    }
    if (IsOp("+")) {
      Advance();
      Nest nest(*this);
      return ParseUnary();
    }
    return ParsePrimary();
  }
  NodeP ParsePrimary() {
    if (cur_.kind == Tok::Number) {
      auto n = Make(TExprOp::Literal);
      const std::string t = cur_.text;
      // At most 17 digits without point or exponent become an integer, which fits 64 bits with
      // room to spare. Longer or fractional numbers become floating point, read with invariant
      // settings so that the dot is the decimal point under any locale.
      if (t.find_first_of(".eE") == std::string::npos && t.size() < 18)
        n->value = TVariant(static_cast<long long>(std::stoll(t)));
      else
        n->value = TVariant(StrToFloat(t, TFormatSettings::Invariant()));
      Advance();
      return n;
    }
    if (cur_.kind == Tok::String) {
      auto n = Make(TExprOp::Literal);
      n->value = TVariant(cur_.text);
      // Marks text written in the expression itself, because only such text may carry the trailing
      // asterisk of a partial match in Compare.
      n->stringLiteral = true;
      Advance();
      return n;
    }
    if (cur_.kind == Tok::LParen) {
      Advance();
      Nest nest(*this);
      NodeP n = ParseOr();
      if (cur_.kind != Tok::RParen) lex_.Fail("')' expected");
      Advance();
      return n;
    }
    if (cur_.kind == Tok::Ident) {
      if (!cur_.quotedName) {
        if (IsWord("NULL") || IsWord("BLANK")) {
          Advance();
          // A Literal node whose value is left unset is the null literal that IsNullLiteral
          // recognises.
          return Make(TExprOp::Literal);
        }
        if (IsWord("TRUE") || IsWord("FALSE")) {
          auto n = Make(TExprOp::Literal);
          n->value = TVariant(IsWord("TRUE"));
          Advance();
          return n;
        }
      }
      const std::string name = cur_.text;
      const bool quoted = cur_.quotedName;
      Advance();
      // Only an unquoted name directly before a bracket is a function call, so a field named Count
      // can still be used, alone or as [Count]. The field pointer of the node stays unset until
      // ResolveExpressionFields runs.
      if (!quoted && cur_.kind == Tok::LParen) return ParseAggregate(name);
      auto n = Make(TExprOp::Field);
      n->name = name;
      return n;
    }
    lex_.Fail(cur_.kind == Tok::End ? "unexpected end" : "unexpected \"" + cur_.text + "\"");
  }
  // Called with cur_ on the opening bracket. The argument is a full expression, so SUM(Price *
  // Qty) works row by row.
  NodeP ParseAggregate(const std::string& fn) {
    static const struct {
      const char* n;
      TAggKind k;
    } aggs[] = {{"SUM", TAggKind::Sum},
                {"COUNT", TAggKind::Count},
                {"MIN", TAggKind::Min},
                {"MAX", TAggKind::Max},
                {"AVG", TAggKind::Avg}};
    auto n = Make(TExprOp::Agg);
    bool known = false;
    for (const auto& a : aggs)
      if (SameText(fn, a.n)) {
        n->agg = a.k;
        known = true;
      }
    if (!known) lex_.Fail("unknown function " + fn);
    Advance();  // (
    // The star is accepted for COUNT alone. Such a node has no operand, and Aggregate must test
    // star before it evaluates a.
    if (n->agg == TAggKind::Count && IsOp("*")) {
      n->star = true;
      Advance();
    } else {
      Nest nest(*this);
      n->a = ParseOr();
    }
    if (cur_.kind != Tok::RParen) lex_.Fail("')' expected");
    Advance();
    return n;
  }

  Lexer lex_;
  Token cur_;
  int depth_ = 0;
};

// ---------------------------------------------------------------- evaluation

struct Val {
  TVariant v;
  TFieldType type = TFieldType::ftUnknown;  // field the value came from
  bool literal = false;                     // quoted text
};

// Steps over the continuation bytes of a UTF-8 sequence, whose top two bits are 10, so that a
// wildcard takes whole characters.
size_t NextChar(const std::string& s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// '%' any run of characters, '_' one character (a whole UTF-8 sequence).
// Greedy with one point to come back to (the last '%'): time is linear in the
// text times the pattern at worst, never exponential.
bool LikeMatch(const std::string& s, const std::string& p, bool ci) {
  auto same = [ci](char a, char b) {
    return ci ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
              : a == b;
  };
  constexpr size_t none = std::string::npos;
  size_t i = 0, j = 0, starJ = none, starI = 0;
  while (i < s.size()) {
    if (j < p.size() && p[j] == '%') {
      while (j < p.size() && p[j] == '%') ++j;
      // Remembers where the pattern goes on after the '%' and where the text stood. An earlier '%'
      // need not be kept, because the later one can absorb whatever the earlier one could have.
      starJ = j;
      starI = i;
      continue;
    }
    if (j < p.size() && p[j] == '_') {
      i = NextChar(s, i);
      ++j;
      continue;
    }
    if (j < p.size() && same(s[i], p[j])) {
      ++i;
      ++j;
      continue;
    }
    // For "abcb" against "%b", the first b matches but leaves "cb" unused. The '%' is then widened
    // until the last b matches at the end of both strings.
    if (starJ == none) return false;
    starI = NextChar(s, starI);  // let the '%' take one character more
    i = starI;
    j = starJ;
  }
  while (j < p.size() && p[j] == '%') ++j;
  return j == p.size();
}

// Computes one tree for one row. Null is carried through arithmetic as a value and turned into
// true or false by the logical operators and comparisons, so there is no third truth value as in
// SQL.
class Evaluator {
 public:
  Evaluator(const TDataSet& ds, const TRow* row, bool ci, bool partial)
      : ds_(ds), row_(row), ci_(ci), partial_(partial) {}

  Val Eval(const TExprNode& n) const;
  // Null counts as false here, so a row is kept only on a definite true.
  bool Truth(const TExprNode& n) const {
    const Val v = Eval(n);
    return !v.v.IsNull() && v.v.AsBoolean();
  }

 private:
  // -1/0/1, or 2 when the values cannot be ordered
  int Compare(const Val& l, const Val& r, bool forEquality, bool& prefixMatch) const;

  const TDataSet& ds_;
  const TRow* row_;
  bool ci_;
  bool partial_;
};

// Either operand being null makes the result null. Plus joins text if either side is text, two
// integers stay an integer except in division, and everything else is floating point: 7 / 2 gives
// 3.5.
TVariant Arith(TExprOp op, const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return TVariant();
  if (op == TExprOp::Add && (a.IsString() || b.IsString())) return TVariant(a.AsString() + b.AsString());
  if (a.VarType() == TVarType::varInteger && b.VarType() == TVarType::varInteger && op != TExprOp::Div) {
    const long long x = a.AsInt64(), y = b.AsInt64();
    return TVariant(op == TExprOp::Add ? x + y : op == TExprOp::Sub ? x - y : x * y);
  }
  const double x = a.AsFloat(), y = b.AsFloat();
  switch (op) {
    case TExprOp::Add:
      return TVariant(x + y);
    case TExprOp::Sub:
      return TVariant(x - y);
    case TExprOp::Mul:
      return TVariant(x * y);
    default:
      // Division by zero gives null instead of an error, so a single such row doesn't stop a whole
      // filter or total.
      if (y == 0) return TVariant();
      return TVariant(x / y);
  }
}

// Text goes through ParseDateText and may fail; other values are taken as day numbers.
bool ToDate(const Val& x, double& out) {
  if (x.v.IsString()) return ParseDateText(x.v.StrRef(), out);
  out = x.v.AsFloat();
  return true;
}

int Cmp3(double a, double b) { return a == b ? 0 : (a < b ? -1 : 1); }

// The kinds are tried in a fixed order: date, boolean, number, then text, and one side of a kind
// is enough to decide for the first two. Both operands must be non-null, which Eval checks before
// calling.
int Evaluator::Compare(const Val& l, const Val& r, bool forEquality, bool& prefixMatch) const {
  prefixMatch = false;
  // The field type is asked as well as the value, so a date field still compares as a date when
  // its value is held as a plain number. This lets OrderDate > '2024-05-06' compare days rather
  // than text.
  const bool dateL = IsDateTimeType(l.type) || l.v.VarType() == TVarType::varDate;
  const bool dateR = IsDateTimeType(r.type) || r.v.VarType() == TVarType::varDate;
  if (dateL || dateR) {
    double a = 0, b = 0;
    if (!ToDate(l, a) || !ToDate(r, b)) {
      const std::string bad = l.v.IsString() ? l.v.StrRef() : r.v.AsString();
      throw EDatabaseError("'" + bad + "' is not a valid date in a filter");
    }
    return Cmp3(a, b);
  }
  const bool boolL = l.type == TFieldType::ftBoolean || l.v.VarType() == TVarType::varBoolean;
  const bool boolR = r.type == TFieldType::ftBoolean || r.v.VarType() == TVarType::varBoolean;
  if (boolL || boolR) {
    const bool a = l.v.AsBoolean(), b = r.v.AsBoolean();
    return a == b ? 0 : (a ? 1 : -1);
  }
  const bool numL = l.v.IsNumeric(), numR = r.v.IsNumeric();
  if (numL && numR) return CompareFieldValues(l.v, r.v, false);
  // Text that reads as a number is compared as one: '10' against 9 is greater, whereas as text
  // "10" would come before "9". If the text isn't numeric, both sides fall through to the text
  // comparison.
  if ((numL && r.v.IsString()) || (numR && l.v.IsString())) {
    double a = 0, b = 0;
    const bool okA = numL ? (a = l.v.AsFloat(), true) : TryStrToFloat(Trim(l.v.StrRef()), a);
    const bool okB = numR ? (b = r.v.AsFloat(), true) : TryStrToFloat(Trim(r.v.StrRef()), b);
    if (okA && okB) return Cmp3(a, b);
  }
  const std::string a = l.v.AsString();
  std::string b = r.v.AsString();
  // With partial comparison on, Name = 'Sm*' matches Smith. The pattern must be a literal on the
  // right, so an asterisk stored in a field stays an ordinary character. The result 1 only means
  // "different", which suffices because this branch is limited to = and <>.
  if (forEquality && partial_ && r.literal && !b.empty() && b.back() == '*') {
    b.pop_back();
    prefixMatch = true;
    return StartsWithText(a, b, ci_) ? 0 : 1;
  }
  return CompareStrings(a, b, ci_);
}

// Returns the value along with the field type and literal mark that Compare needs. Only a plain
// field keeps its type; results of operators carry ftUnknown and are judged by the value alone.
Val Evaluator::Eval(const TExprNode& n) const {
  switch (n.op) {
    case TExprOp::Literal:
      return Val{n.value, TFieldType::ftUnknown, n.stringLiteral};
    case TExprOp::Field:
      return Val{TExprEval::FieldValue(ds_, *n.field, row_), n.field->DataType(), false};
    case TExprOp::Neg: {
      const Val a = Eval(*n.a);
      if (a.v.IsNull()) return Val{};
      if (a.v.VarType() == TVarType::varInteger) return Val{TVariant(static_cast<long long>(-a.v.AsInt64()))};
      return Val{TVariant(-a.v.AsFloat())};
    }
    case TExprOp::Not: {
      const Val a = Eval(*n.a);
      // Null counts as false, so its negation is true: NOT Active keeps rows in which Active is
      // blank.
      if (a.v.IsNull()) return Val{TVariant(true)};
      return Val{TVariant(!a.v.AsBoolean())};
    }
    case TExprOp::And:
      // The right side is skipped when the left is false, so an error it would raise doesn't
      // occur. OR skips it when the left is true.
      return Val{TVariant(Truth(*n.a) && Truth(*n.b))};
    case TExprOp::Or:
      return Val{TVariant(Truth(*n.a) || Truth(*n.b))};
    case TExprOp::IsNull:
      return Val{TVariant(Eval(*n.a).v.IsNull())};
    case TExprOp::IsNotNull:
      return Val{TVariant(!Eval(*n.a).v.IsNull())};
    case TExprOp::Like:
    case TExprOp::NotLike: {
      const Val a = Eval(*n.a), p = Eval(*n.b);
      // A blank value or pattern is no match, which makes LIKE false and NOT LIKE true. NOT LIKE
      // therefore keeps blank rows, unlike "<>".
      if (a.v.IsNull() || p.v.IsNull()) return Val{TVariant(n.op == TExprOp::NotLike)};
      const bool m = LikeMatch(a.v.AsString(), p.v.AsString(), ci_);
      return Val{TVariant(n.op == TExprOp::Like ? m : !m)};
    }
    case TExprOp::Eq:
    case TExprOp::Ne:
    case TExprOp::Lt:
    case TExprOp::Gt:
    case TExprOp::Le:
    case TExprOp::Ge: {
      const Val l = Eval(*n.a), r = Eval(*n.b);
      if (l.v.IsNull() || r.v.IsNull()) {
        // a blank value matches no comparison (IS NULL and = BLANK ask for it)
        if (n.op == TExprOp::Eq) return Val{TVariant(l.v.IsNull() && r.v.IsNull())};
        return Val{TVariant(false)};
      }
      bool prefix = false;
      const bool eqOp = n.op == TExprOp::Eq || n.op == TExprOp::Ne;
      const int c = Compare(l, r, eqOp, prefix);
      switch (n.op) {
        case TExprOp::Eq:
          return Val{TVariant(c == 0)};
        case TExprOp::Ne:
          return Val{TVariant(c != 0)};
        case TExprOp::Lt:
          return Val{TVariant(c < 0)};
        case TExprOp::Gt:
          return Val{TVariant(c > 0)};
        case TExprOp::Le:
          return Val{TVariant(c <= 0)};
        default:
          return Val{TVariant(c >= 0)};
      }
    }
    case TExprOp::Add:
    case TExprOp::Sub:
    case TExprOp::Mul:
    case TExprOp::Div:
      return Val{Arith(n.op, Eval(*n.a).v, Eval(*n.b).v)};
    case TExprOp::Agg:
      // Reached also by an aggregate nested in another, since Aggregate evaluates the argument
      // through this method.
      throw EDatabaseError("Aggregates are not allowed in a filter");
  }
  return Val{};
}

}  // namespace

std::shared_ptr<TExprNode> ParseExpression(const std::string& text) { return Parser(text).Parse(); }

// Must run before the tree is evaluated, and again for use with another dataset, because it stores
// pointers to the fields of ds. On an unknown name it throws, with the fields visited earlier
// already bound.
void ResolveExpressionFields(TExprNode& node, const TDataSet& ds) {
  if (node.op == TExprOp::Field) {
    node.field = ds.FindField(node.name);
    if (!node.field) throw EDatabaseError("Field '" + node.name + "' not found");
  }
  if (node.a) ResolveExpressionFields(*node.a, ds);
  if (node.b) ResolveExpressionFields(*node.b, ds);
}

bool ExpressionHasAggregate(const TExprNode& node) {
  if (node.op == TExprOp::Agg) return true;
  return (node.a && ExpressionHasAggregate(*node.a)) || (node.b && ExpressionHasAggregate(*node.b));
}

// Builds an evaluator for this one row and returns the truth of the whole tree, with a null result
// taken as no match.
bool TExprEval::Matches(const TDataSet& ds, const TExprNode& node, const TRow* row, bool caseInsensitive,
                        bool partialCompare) {
  return Evaluator(ds, row, caseInsensitive, partialCompare).Truth(node);
}

// Covers the rows from index from up to, but not including, to; the caller must keep from <= to <=
// rows.size(). Operators outside the functions combine finished totals, so SUM(A) / COUNT(*)
// calculates each part over the range first and divides once.
TVariant TExprEval::Aggregate(const TDataSet& ds, const TExprNode& node, const std::deque<TRow*>& rows,
                              size_t from, size_t to) {
  switch (node.op) {
    case TExprOp::Literal:
      return node.value;
    case TExprOp::Neg: {
      const TVariant a = Aggregate(ds, *node.a, rows, from, to);
      return a.IsNull() ? a : TVariant(-a.AsFloat());
    }
    case TExprOp::Add:
    case TExprOp::Sub:
    case TExprOp::Mul:
    case TExprOp::Div:
      return Arith(node.op, Aggregate(ds, *node.a, rows, from, to), Aggregate(ds, *node.b, rows, from, to));
    case TExprOp::Agg:
      break;
    default:
      // A bare field has no single value for a range of rows. Comparisons and logical operators
      // end here too.
      throw EDatabaseError("Field outside an aggregate function in an aggregate expression");
  }
  // Counts rows without evaluating anything, blanks included.
  if (node.star) return TVariant(static_cast<long long>(to - from));
  long long count = 0;
  bool allInt = true;
  long long isum = 0;
  double dsum = 0;
  TVariant best;
  for (size_t i = from; i < to; ++i) {
    const TVariant v = Evaluator(ds, rows[i], false, false).Eval(*node.a).v;
    // Blank values take no part. For 1, blank and 3, COUNT gives 2 and AVG gives 4 / 2 = 2.
    if (v.IsNull()) continue;
    ++count;
    switch (node.agg) {
      case TAggKind::Sum:
      case TAggKind::Avg:
        // Both sums run side by side because it isn't known until the last row whether all values
        // are integers. The values 1 and 2 give the integer 3; 1 and 2.5 clear allInt and give 3.5
        // from dsum.
        if (v.VarType() == TVarType::varInteger)
          isum += v.AsInt64();
        else
          allInt = false;
        dsum += v.AsFloat();
        break;
      case TAggKind::Min:
        // The strict comparison keeps the first of equal values, and a null best means that no
        // value has been seen yet.
        if (best.IsNull() || CompareFieldValues(v, best, false) < 0) best = v;
        break;
      case TAggKind::Max:
        if (best.IsNull() || CompareFieldValues(v, best, false) > 0) best = v;
        break;
      case TAggKind::Count:
        break;
    }
  }
  switch (node.agg) {
    case TAggKind::Count:
      return TVariant(count);
    case TAggKind::Sum:
      // A sum or average over no values is null, whereas COUNT gives 0. MIN and MAX return best,
      // which is then still null.
      if (count == 0) return TVariant();
      return allInt ? TVariant(isum) : TVariant(dsum);
    case TAggKind::Avg:
      if (count == 0) return TVariant();
      return TVariant(dsum / static_cast<double>(count));
    default:
      return best;
  }
}
