/*
 * Keeps registered case classes in a tree of named suites, then walks that tree to count or run
 * the cases a filter takes. RunTests descends through RunNode, which asks each node to run its
 * cases; a case class does so through RunOnFreshCase, where exceptions become outcomes. The walk
 * carries the names of the nodes above the current case in one shared path vector, and both the
 * filter and the reported full names are built from it.
 */
#include "regression/KestroTestFramework.h"

#include <algorithm>

TTestCase::~TTestCase() = default;

// The exception unwinds out of the case method, so nothing after a false condition runs; Guarded
// turns it into toFailed, while other exceptions become toError.
void TTestCase::Check(bool ACondition, const std::string& AMessage) {
  if (!ACondition) throw ETestFailure(AMessage);
}

std::string TTestResult::FullName() const {
  return SuitePath.empty() ? CaseName : SuitePath + "/" + CaseName;
}

// ---- TTestSuite ----------------------------------------------------------------
TTestSuite::~TTestSuite() = default;

// The returned pointer stays valid when more suites are added, because the vector moves the
// unique_ptrs and not the suites. Names are not checked for duplicates; FindSuite returns the
// first match.
TTestSuite* TTestSuite::AddSuite(std::unique_ptr<TTestSuite> ASuite) {
  FSuites.push_back(std::move(ASuite));
  return FSuites.back().get();
}

TTestSuite* TTestSuite::FindSuite(const std::string& AName) const {
  for (const auto& s : FSuites) {
    if (s->Name() == AName) return s.get();
  }
  return nullptr;
}

TTestSuite* TTestSuite::FindOrAddSuite(const std::string& AName) {
  if (TTestSuite* s = FindSuite(AName)) return s;
  return AddSuite(std::make_unique<TTestSuite>(AName));
}

std::string TTestSuite::CaseName(int) const { return {}; }

// Reached for a plain group, which has no cases; TTestClassSuite overrides it.
void TTestSuite::RunCase(int, TTestResult& AResult) const {
  AResult.Outcome = TTestOutcome::toError;
  AResult.Message = "No such case";
}

int TTestSuite::CountCases() const {
  int n = NumberOfCases();
  for (const auto& s : FSuites) n += s->CountCases();
  return n;
}

// ---- running one case ----------------------------------------------------------
namespace {

// Runs AStep; the first failure or error of a case is the one reported.
void Guarded(const std::function<void()>& AStep, TTestResult& AResult) {
  // ETestFailure derives from std::exception, so its handler has to come first or failed checks
  // would be reported as errors. The outcome is written only while it is still toPassed: a
  // TearDown that raises after a failed check leaves the check's message in place, but after a
  // passing case it makes the case fail.
  try {
    AStep();
  } catch (const ETestFailure& e) {
    if (AResult.Outcome == TTestOutcome::toPassed) {
      AResult.Outcome = TTestOutcome::toFailed;
      AResult.Message = e.Message();
    }
  } catch (const std::exception& e) {
    if (AResult.Outcome == TTestOutcome::toPassed) {
      AResult.Outcome = TTestOutcome::toError;
      AResult.Message = e.what();
    }
  } catch (...) {
    if (AResult.Outcome == TTestOutcome::toPassed) {
      AResult.Outcome = TTestOutcome::toError;
      AResult.Message = "Unknown exception";
    }
  }
}

}  // namespace

void kestro_test_detail::RunOnFreshCase(const std::function<std::unique_ptr<TTestCase>()>& AMake,
                                        const std::function<void(TTestCase&)>& ACase, TTestResult& AResult) {
  // Guarded records a problem only over toPassed, so a result left from an earlier run has to be
  // reset first.
  AResult.Outcome = TTestOutcome::toPassed;
  AResult.Message.clear();
  std::unique_ptr<TTestCase> testCase;
  Guarded([&] { testCase = AMake(); }, AResult);
  // A constructor that raised has been recorded by now, and there is no object to set up or tear
  // down.
  if (!testCase) return;
  bool setUpDone = false;
  Guarded(
      [&] {
        testCase->SetUp();
        setUpDone = true;
      },
      AResult);
  if (setUpDone) Guarded([&] { ACase(*testCase); }, AResult);
  // The tear-down also runs after a failed set-up, so a half-built fixture is freed.
  Guarded([&] { testCase->TearDown(); }, AResult);
  Guarded([&] { testCase.reset(); }, AResult);
}

// ---- registry --------------------------------------------------------------------
namespace {

// Empty parts are dropped, so "A//B/" gives A and B, and an empty path gives no parts, which makes
// EnsurePath return the root.
std::vector<std::string> SplitPath(const std::string& APath) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : APath) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

TTestSuite* TTestRegistry::EnsurePath(const std::string& APath) {
  TTestSuite* node = &FRoot;
  for (const auto& part : SplitPath(APath)) node = node->FindOrAddSuite(part);
  return node;
}

void TTestRegistry::RegisterTest(const std::string& APath, std::unique_ptr<TTestSuite> ASuite) {
  if (!ASuite) return;
  EnsurePath(APath)->AddSuite(std::move(ASuite));
}

TTestRegistry& RegisteredTests() {
  // Built on the first call, so static initialisers in other units can register suites whatever
  // order the units are initialised in.
  static TTestRegistry registry;
  return registry;
}

// ---- filter and run ----------------------------------------------------------------
bool TTestFilter::Matches(const std::vector<std::string>& ASuitePath, const std::string& ACaseName) const {
  if (FPatterns.empty()) return true;
  std::string full;
  // The full name has the same form as TTestResult::FullName: path {"Kestro Tests 1", "TFoo"} and
  // case "Bar" give "Kestro Tests 1/TFoo/Bar", and classDotCase is "TFoo.Bar".
  for (const auto& s : ASuitePath) full += s + "/";
  full += ACaseName;
  const std::string classDotCase = ASuitePath.empty() ? ACaseName : ASuitePath.back() + "." + ACaseName;
  for (const auto& p : FPatterns) {
    if (p == ACaseName || p == classDotCase || p == full) return true;
    // A pattern naming a node at any depth above the case takes the whole branch below that node.
    // Comparison is exact and case-sensitive, without wildcards.
    if (std::find(ASuitePath.begin(), ASuitePath.end(), p) != ASuitePath.end()) return true;
  }
  return false;
}

namespace {

std::string JoinPath(const std::vector<std::string>& APath) {
  std::string s;
  for (const auto& p : APath) s += (s.empty() ? "" : "/") + p;
  return s;
}

// Applies the filter to the same paths as RunNode, so the count agrees with the number of cases a
// run would take. APath must be back to its old content on return, hence the paired push and pop.
int CountNode(const TTestSuite& ANode, std::vector<std::string>& APath, const TTestFilter& AFilter) {
  int n = 0;
  for (int i = 0; i < ANode.NumberOfCases(); ++i) {
    if (AFilter.Matches(APath, ANode.CaseName(i))) ++n;
  }
  for (int i = 0; i < ANode.NumberOfSuites(); ++i) {
    APath.push_back(ANode.Suite(i)->Name());
    n += CountNode(*ANode.Suite(i), APath, AFilter);
    APath.pop_back();
  }
  return n;
}

// A node's own cases run before those of its child suites. APath already ends with ANode's name,
// except at the root, where it is empty.
void RunNode(const TTestSuite& ANode, std::vector<std::string>& APath, const TTestFilter& AFilter,
             const std::function<void(const TTestResult&)>& AOnResult, TTestRunSummary& ASummary) {
  for (int i = 0; i < ANode.NumberOfCases(); ++i) {
    const std::string name = ANode.CaseName(i);
    if (!AFilter.Matches(APath, name)) continue;
    TTestResult r;
    r.SuitePath = JoinPath(APath);
    r.ClassName = ANode.Name();
    r.CaseName = name;
    ANode.RunCase(i, r);
    if (r.Outcome == TTestOutcome::toPassed) {
      ++ASummary.Passed;
    } else {
      ++ASummary.Failed;
    }
    // Called before the next case starts, so a listener can show progress while the run goes on;
    // an empty function is allowed.
    if (AOnResult) AOnResult(r);
  }
  for (int i = 0; i < ANode.NumberOfSuites(); ++i) {
    const TTestSuite& child = *ANode.Suite(i);
    APath.push_back(child.Name());
    RunNode(child, APath, AFilter, AOnResult, ASummary);
    APath.pop_back();
  }
}

}  // namespace

TTestRunSummary RunTests(const TTestSuite& ARoot, const TTestFilter& AFilter,
                         const std::function<void(const TTestResult&)>& AOnResult) {
  TTestRunSummary summary;
  std::vector<std::string> path;  // the root's own name is not part of a path
  RunNode(ARoot, path, AFilter, AOnResult, summary);
  return summary;
}

int CountMatchingCases(const TTestSuite& ARoot, const TTestFilter& AFilter) {
  std::vector<std::string> path;
  return CountNode(ARoot, path, AFilter);
}

std::string ResultLine(const TTestResult& AResult) {
  std::string line;
  switch (AResult.Outcome) {
    case TTestOutcome::toPassed:
      line = "PASS  ";
      break;
    case TTestOutcome::toFailed:
      line = "FAIL  ";
      break;
    case TTestOutcome::toError:
      line = "ERROR ";
      break;
  }
  line += AResult.FullName();
  if (AResult.Outcome != TTestOutcome::toPassed) {
    std::string msg = AResult.Message;
    // Both kinds of line break are replaced, so "\r\n" becomes two blanks and each result stays on
    // one line.
    std::replace(msg.begin(), msg.end(), '\n', ' ');
    std::replace(msg.begin(), msg.end(), '\r', ' ');
    line += ": " + msg;
  }
  return line;
}

std::string SummaryLine(const TTestRunSummary& ASummary) {
  return std::to_string(ASummary.Passed) + " passed, " + std::to_string(ASummary.Failed) + " failed";
}
