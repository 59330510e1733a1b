#pragma once
// The regression suite's case framework: case classes whose cases are
// methods without arguments, run in the order the class lists them, each on
// a fresh case object with SetUp before and TearDown after (TearDown also
// when the case failed or raised). Check ends a case at the first false
// condition. Case classes are registered as named suites under a suite path
// ("Kestro Tests 1"); the registry's root holds the paths in registration order.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Thrown by Check; ends the case as failed with the check's message.
class ETestFailure : public std::exception {
 public:
  explicit ETestFailure(std::string AMessage) : FMessage(std::move(AMessage)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const { return FMessage; }

 private:
  std::string FMessage;
};

class TTestCase {
 public:
  TTestCase() = default;
  virtual ~TTestCase();
  TTestCase(const TTestCase&) = delete;
  TTestCase& operator=(const TTestCase&) = delete;

  virtual void SetUp() {}
  virtual void TearDown() {}

  // Ends the case as failed with AMessage when ACondition is false.
  void Check(bool ACondition, const std::string& AMessage);
};

enum class TTestOutcome { toPassed, toFailed, toError };

struct TTestResult {
  std::string SuitePath;  // the suite nodes above the case, joined by "/"
  std::string ClassName;
  std::string CaseName;
  TTestOutcome Outcome = TTestOutcome::toPassed;
  std::string Message;  // the failure or error text; empty when passed

  std::string FullName() const;  // SuitePath + "/" + CaseName
};

// The cases of one class, in run order.
template <class T>
class TTestCaseList {
 public:
  using TMethod = void (T::*)();
  void Add(std::string AName, TMethod AMethod) { FCases.emplace_back(std::move(AName), AMethod); }
  const std::vector<std::pair<std::string, TMethod>>& Cases() const { return FCases; }

 private:
  std::vector<std::pair<std::string, TMethod>> FCases;
};

// A node of the suite tree: a named group of suites, or a case class.
class TTestSuite {
 public:
  explicit TTestSuite(std::string AName) : FName(std::move(AName)) {}
  virtual ~TTestSuite();
  TTestSuite(const TTestSuite&) = delete;
  TTestSuite& operator=(const TTestSuite&) = delete;

  const std::string& Name() const { return FName; }

  // Takes ownership; returns the added suite.
  TTestSuite* AddSuite(std::unique_ptr<TTestSuite> ASuite);
  // The child group of that name, made when missing.
  TTestSuite* FindOrAddSuite(const std::string& AName);
  TTestSuite* FindSuite(const std::string& AName) const;  // null when absent
  int NumberOfSuites() const { return static_cast<int>(FSuites.size()); }
  TTestSuite* Suite(int AIndex) const { return FSuites.at(static_cast<size_t>(AIndex)).get(); }

  // Cases of a case class; a group has none.
  virtual int NumberOfCases() const { return 0; }
  virtual std::string CaseName(int AIndex) const;
  // Runs one case (set-up, case, tear-down) and fills outcome and message.
  virtual void RunCase(int AIndex, TTestResult& AResult) const;

  // All cases of this node and every node below it.
  int CountCases() const;

 private:
  std::string FName;
  std::vector<std::unique_ptr<TTestSuite>> FSuites;
};

namespace kestro_test_detail {
// Runs set-up, the case and tear-down on a fresh case object, catching what they raise.
void RunOnFreshCase(const std::function<std::unique_ptr<TTestCase>()>& AMake,
                    const std::function<void(TTestCase&)>& ACase, TTestResult& AResult);
}  // namespace kestro_test_detail

// The suite of one case class: one case per entry of T::Cases, run in that order.
template <class T>
class TTestClassSuite : public TTestSuite {
 public:
  explicit TTestClassSuite(std::string AClassName) : TTestSuite(std::move(AClassName)) { T::Cases(FList); }
  int NumberOfCases() const override { return static_cast<int>(FList.Cases().size()); }
  std::string CaseName(int AIndex) const override {
    return FList.Cases().at(static_cast<size_t>(AIndex)).first;
  }
  void RunCase(int AIndex, TTestResult& AResult) const override {
    const auto method = FList.Cases().at(static_cast<size_t>(AIndex)).second;
    kestro_test_detail::RunOnFreshCase([] { return std::unique_ptr<TTestCase>(new T()); },
                                       [method](TTestCase& c) { (static_cast<T&>(c).*method)(); }, AResult);
  }

 private:
  TTestCaseList<T> FList;
};

// The registered suites: a root whose children are the suite paths.
class TTestRegistry {
 public:
  TTestRegistry() : FRoot("All Tests") {}
  // Puts the suite under the path ("A/B" makes or finds A, then B below it).
  void RegisterTest(const std::string& APath, std::unique_ptr<TTestSuite> ASuite);
  // Makes or finds the path's nodes without adding a suite.
  TTestSuite* EnsurePath(const std::string& APath);
  const TTestSuite& Root() const { return FRoot; }

 private:
  TTestSuite FRoot;
};

// The program's registry, filled by the case units at start.
TTestRegistry& RegisteredTests();

template <class T>
void RegisterTestClass(TTestRegistry& ARegistry, const std::string& APath, const std::string& AClassName) {
  ARegistry.RegisterTest(APath, std::make_unique<TTestClassSuite<T>>(AClassName));
}

// Which cases a run takes. With no patterns every case runs; otherwise a case
// runs when a pattern equals the name of a suite node above it (a suite
// path, "Kestro Tests 1", or a class), its case name, "Class.Case", or its
// full name "Path/Class/Case".
class TTestFilter {
 public:
  TTestFilter() = default;
  explicit TTestFilter(std::vector<std::string> APatterns) : FPatterns(std::move(APatterns)) {}
  bool Matches(const std::vector<std::string>& ASuitePath, const std::string& ACaseName) const;
  bool Empty() const { return FPatterns.empty(); }
  const std::vector<std::string>& Patterns() const { return FPatterns; }

 private:
  std::vector<std::string> FPatterns;
};

// Runs every matching case below the root in tree order, handing each
// result to AOnResult as soon as the case ends.
struct TTestRunSummary {
  int Passed = 0;
  int Failed = 0;  // failures and errors
  int Run() const { return Passed + Failed; }
};
TTestRunSummary RunTests(const TTestSuite& ARoot, const TTestFilter& AFilter,
                         const std::function<void(const TTestResult&)>& AOnResult);

// The number of cases below the root that the filter takes.
int CountMatchingCases(const TTestSuite& ARoot, const TTestFilter& AFilter);

// One line of the console runner for a result (line breaks in the message become blanks).
std::string ResultLine(const TTestResult& AResult);
// The closing line: "N passed, M failed".
std::string SummaryLine(const TTestRunSummary& ASummary);
