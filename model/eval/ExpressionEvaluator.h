#pragma once
// Formula evaluator owned by every object with a user formula. A small
// recursive-descent parser that evaluates while it parses; values are long
// double inside. Every failure while evaluating reaches the caller as
// EExpressionError; callers turn it into 0.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUNodePool.h"
#include "platform/Exceptions.h"

class EBadName : public Exception {
 public:
  using Exception::Exception;
};

class ENoSuchName : public Exception {
 public:
  using Exception::Exception;
};

class ENoSuchIndex : public Exception {
 public:
  using Exception::Exception;
};

class EExpressionError : public Exception {
 public:
  using Exception::Exception;
};

class TNamedValue {
 public:
  TNamedValue(const std::string& name, long double value) : FName(name), FValue(value) {}
  const std::string& Name() const { return FName; }
  long double Value() const { return FValue; }

 private:
  std::string FName;
  long double FValue;
};

// Named values in the order added; adding a name again replaces its value
// and moves it to the end.
class TNamedValues {
 public:
  TNamedValues() = default;
  TNamedValues(const TNamedValues&) = delete;
  TNamedValues& operator=(const TNamedValues&) = delete;

  std::function<void(TNamedValues& sender)> OnChange;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value) { FCaseSensitive = value; }
  int Count() const { return static_cast<int>(FValues.size()); }

  // Throws EBadName when the name is not valid.
  void Add(const std::string& name, long double value);
  // Letters, digits and "_" only; the empty name is valid.
  static bool IsValidName(const std::string& name);
  int IndexOf(const std::string& name) const;                 // -1 when absent
  void Delete(const std::string& name);                       // throws ENoSuchName
  long double GetValueByName(const std::string& name) const;  // throws ENoSuchName
  const TNamedValue& GetValues(int index) const;              // throws ENoSuchIndex
  long double GetValueByIndex(int index) const;
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  void Assign(const TNamedValues& source);

 private:
  void Changed();

  std::vector<TNamedValue> FValues;  // cleared and filled again per evaluation: kept in place
  bool FCaseSensitive = false;
  int FUpdateCount = 0;
};

class TExpressionEvaluator;

// Asked for a name that is not a named value: a handler that knows it sets
// value and clears undefined.
using TGetValueEvent = std::function<void(TExpressionEvaluator& sender, const std::string& identifier,
                                          long double& value, bool& undefined)>;

class TExpressionEvaluator {
 public:
  ORU_NODE_POOL_OPERATORS
  TExpressionEvaluator();
  TExpressionEvaluator(const TExpressionEvaluator&) = delete;
  TExpressionEvaluator& operator=(const TExpressionEvaluator&) = delete;

  std::function<void(TExpressionEvaluator& sender)> OnChange;
  TGetValueEvent OnGetValue;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  const std::string& Expression() const { return FExpression; }
  void SetExpression(const std::string& value);
  TNamedValues& NamedValues() { return FNamedValues; }
  const TNamedValues& NamedValues() const { return FNamedValues; }
  void SetNamedValues(const TNamedValues& value);

  // Evaluates Expression; throws EExpressionError.
  long double Value();

  // One of the built-in function names, compared without case.
  static bool IsBuiltIn(const std::string& name);

 private:
  void Changed();
  char Current() const;
  void NextChar();
  void SkipBlanks();
  [[noreturn]] void Expected(const std::string& item) const;
  void Match(char c);
  long double ParseExpression();
  long double ParseTerm();
  long double ParseFactor();
  long double ParseNumber();
  std::string ParseName();
  long double ResolveName(const std::string& name);
  long double CallFunction(int index);

  std::string FExpression;
  bool FCaseSensitive = false;
  TNamedValues FNamedValues;
  TNamedValues FCache;
  size_t FPos = 0;
  int FDepth = 0;
};
