// The regression suite's own case framework: order, set-up and tear-down,
// Check, registration under suite paths, filtering and the runner's lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "regression/KestroTestFramework.h"

namespace {

// What the sample classes did, in order.
std::vector<std::string>& Log() {
  // Built on first use and shared by every test in the process, so the fixture's SetUp has to
  // clear it.
  static std::vector<std::string> log;
  return log;
}

// One case for each way a case can end: a pass, a failed check and a stray exception. The last
// case checks that state does not leak from one case into the next.
class TSampleCases : public TTestCase {
 public:
  // RegisterTestClass calls this to learn the cases. The order of the Add calls is the order in
  // which they run.
  static void Cases(TTestCaseList<TSampleCases>& c) {
    c.Add("Zeta", &TSampleCases::Zeta);  // declaration order, not alphabetical
    c.Add("Alpha", &TSampleCases::Alpha);
    c.Add("FailsHalfWay", &TSampleCases::FailsHalfWay);
    c.Add("Raises", &TSampleCases::Raises);
    c.Add("SeesFreshFixture", &TSampleCases::SeesFreshFixture);
  }
  void SetUp() override {
    Log().push_back("SetUp");
    // With the -1 the field starts from, this lets SeesFreshFixture tell the faults apart: -1
    // means SetUp did not run, 1 means the increment made by Zeta was kept.
    FCounter = 0;
  }
  void TearDown() override { Log().push_back("TearDown"); }

  void Zeta() {
    Log().push_back("Zeta");
    ++FCounter;
  }
  void Alpha() { Log().push_back("Alpha"); }
  void FailsHalfWay() {
    Check(true, "not this one");
    // A failed Check leaves the case at once, so the log line below must never appear. The message
    // becomes the result's message unchanged.
    Check(false, "Eq Yield <> 12 11.98");
    Log().push_back("after the failed check");
  }
  // An exception that does not come from Check counts as an error rather than a failure, with its
  // text as the message.
  void Raises() { throw std::runtime_error("file not found"); }
  void SeesFreshFixture() { Check(FCounter == 0, "fixture kept " + std::to_string(FCounter)); }

 private:
  int FCounter = -1;
};

// When SetUp throws, the case body must be skipped but TearDown must still run, so a real TearDown
// has to cope with a half-built fixture.
class TSetUpRaises : public TTestCase {
 public:
  static void Cases(TTestCaseList<TSetUpRaises>& c) { c.Add("Never", &TSetUpRaises::Never); }
  void SetUp() override { throw std::runtime_error("no manager"); }
  void TearDown() override { Log().push_back("TearDown after failed SetUp"); }
  void Never() { Log().push_back("case ran"); }
};

// TearDown throws after a passing and after a failing case, to show which of the two problems is
// reported.
class TTearDownFails : public TTestCase {
 public:
  static void Cases(TTestCaseList<TTearDownFails>& c) {
    c.Add("Passes", &TTearDownFails::Passes);
    c.Add("Fails", &TTearDownFails::Fails);
  }
  void TearDown() override { throw std::runtime_error("tear-down error"); }
  void Passes() {}
  void Fails() { Check(false, "first message"); }
};

// Gathers the results in run order through the runner's callback. With no patterns given, the
// filter lets every case through.
std::vector<TTestResult> RunAll(const TTestRegistry& r, const std::vector<std::string>& patterns = {}) {
  std::vector<TTestResult> results;
  RunTests(r.Root(), TTestFilter(patterns), [&](const TTestResult& res) { results.push_back(res); });
  return results;
}

class KestroTestFrameworkTest : public ::testing::Test {
 protected:
  // The log outlives each test, so it is emptied first. The registry is the fixture's own, apart
  // from the program-wide RegisteredTests, and starts with six cases: five in TSampleCases and one
  // in TSetUpRaises.
  void SetUp() override {
    Log().clear();
    RegisterTestClass<TSampleCases>(FRegistry, "Kestro Tests 1", "TSampleCases");
    RegisterTestClass<TSetUpRaises>(FRegistry, "Kestro Tests 2", "TSetUpRaises");
  }
  TTestRegistry FRegistry;
};

TEST_F(KestroTestFrameworkTest, RunsCasesInDeclarationOrderEachBetweenItsOwnSetUpAndTearDown) {
  const auto results = RunAll(FRegistry, {"Zeta", "Alpha"});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].CaseName, "Zeta");
  EXPECT_EQ(results[1].CaseName, "Alpha");
  // The whole log is compared, so a set-up shared between the two cases, or a tear-down put off to
  // the end, would show.
  EXPECT_EQ(Log(), (std::vector<std::string>{"SetUp", "Zeta", "TearDown", "SetUp", "Alpha", "TearDown"}));
}

TEST_F(KestroTestFrameworkTest, OutcomesOfEveryKindAndFreshFixtures) {
  const auto results = RunAll(FRegistry);
  struct Row {
    const char* fullName;
    TTestOutcome outcome;
    const char* message;
  };
  const Row expected[] = {
      {"Kestro Tests 1/TSampleCases/Zeta", TTestOutcome::toPassed, ""},
      {"Kestro Tests 1/TSampleCases/Alpha", TTestOutcome::toPassed, ""},
      {"Kestro Tests 1/TSampleCases/FailsHalfWay", TTestOutcome::toFailed, "Eq Yield <> 12 11.98"},
      {"Kestro Tests 1/TSampleCases/Raises", TTestOutcome::toError, "file not found"},
      {"Kestro Tests 1/TSampleCases/SeesFreshFixture", TTestOutcome::toPassed, ""},
      {"Kestro Tests 2/TSetUpRaises/Never", TTestOutcome::toError, "no manager"},
  };
  // Sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(results.size(), std::size(expected));
  for (size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(expected[i].fullName);
    EXPECT_EQ(results[i].FullName(), expected[i].fullName);
    EXPECT_EQ(results[i].Outcome, expected[i].outcome);
    EXPECT_EQ(results[i].Message, expected[i].message);
  }
  // A failed check ends its case; the tear-down runs after failures, errors and a failed set-up.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "after the failed check"), 0);
  // One for each of the five sample cases, including the one that failed and the one that raised.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "TearDown"), 5);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "TearDown after failed SetUp"), 1);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "case ran"), 0);
}

TEST_F(KestroTestFrameworkTest, ATearDownErrorFailsAPassedCaseButKeepsAnEarlierFailure) {
  // A separate registry, so that only the two cases of TTearDownFails run.
  TTestRegistry r;
  RegisterTestClass<TTearDownFails>(r, "S", "TTearDownFails");
  const auto results = RunAll(r);
  ASSERT_EQ(results.size(), 2u);
  // The tear-down error turns a pass into an error, but after a failed check the first outcome and
  // message stand, so the original cause is not hidden.
  EXPECT_EQ(results[0].Outcome, TTestOutcome::toError);
  EXPECT_EQ(results[0].Message, "tear-down error");
  EXPECT_EQ(results[1].Outcome, TTestOutcome::toFailed);
  EXPECT_EQ(results[1].Message, "first message");
}

TEST_F(KestroTestFrameworkTest, SuitePathsHoldTheirClassesInRegistrationOrder) {
  // Registering under an existing path adds the class after those already there and makes no
  // second suite node.
  RegisterTestClass<TTearDownFails>(FRegistry, "Kestro Tests 1", "TTearDownFails");
  const TTestSuite& root = FRegistry.Root();
  ASSERT_EQ(root.NumberOfSuites(), 2);
  EXPECT_EQ(root.Suite(0)->Name(), "Kestro Tests 1");
  EXPECT_EQ(root.Suite(1)->Name(), "Kestro Tests 2");
  ASSERT_EQ(root.Suite(0)->NumberOfSuites(), 2);
  EXPECT_EQ(root.Suite(0)->Suite(0)->Name(), "TSampleCases");
  EXPECT_EQ(root.Suite(0)->Suite(1)->Name(), "TTearDownFails");
  // Five sample cases, one in TSetUpRaises and the two just added.
  EXPECT_EQ(root.CountCases(), 8);
  // A path made twice is one node.
  FRegistry.EnsurePath("Kestro Tests 2");
  EXPECT_EQ(root.NumberOfSuites(), 2);
}

TEST_F(KestroTestFrameworkTest, FiltersBySuiteClassCaseAndFullName) {
  struct Row {
    const char* pattern;
    int cases;
  };
  // A pattern may name a suite, a class, a case, a class and case joined by a dot, or the full
  // name with slashes. Letter case counts, so alpha finds nothing, and both halves of a dotted
  // pattern must belong together.
  const Row rows[] = {
      {"Kestro Tests 1", 5},
      {"Kestro Tests 2", 1},
      {"TSampleCases", 5},
      {"TSetUpRaises", 1},
      {"Alpha", 1},
      {"TSampleCases.Raises", 1},
      {"Kestro Tests 1/TSampleCases/Zeta", 1},
      {"TSetUpRaises.Alpha", 0},
      {"Kestro", 0},  // patterns are whole names, not prefixes
      {"alpha", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(CountMatchingCases(FRegistry.Root(), TTestFilter({row.pattern})), row.cases);
  }
  EXPECT_EQ(CountMatchingCases(FRegistry.Root(), TTestFilter()), 6);
  // Patterns add up: a case runs if any one of them matches, here Alpha and the single case of
  // TSetUpRaises.
  EXPECT_EQ(CountMatchingCases(FRegistry.Root(), TTestFilter({"Alpha", "TSetUpRaises"})), 2);
  // The callback may be null when only the totals matter. Raises ends in an error, and the summary
  // counts that as failed.
  const TTestRunSummary s = RunTests(FRegistry.Root(), TTestFilter({"Alpha", "Raises"}), nullptr);
  EXPECT_EQ(s.Passed, 1);
  EXPECT_EQ(s.Failed, 1);
}

TEST_F(KestroTestFrameworkTest, RunnerLines) {
  TTestResult r;
  r.SuitePath = "Kestro Tests 1/TSampleCases";
  r.CaseName = "FailsHalfWay";
  r.Outcome = TTestOutcome::toFailed;
  r.Message = "two\nlines";
  // The outcome word is padded to six columns so that names line up, and a line break in the
  // message becomes a space so that each result stays on one line.
  EXPECT_EQ(ResultLine(r), "FAIL  Kestro Tests 1/TSampleCases/FailsHalfWay: two lines");
  r.Outcome = TTestOutcome::toError;
  EXPECT_EQ(ResultLine(r), "ERROR Kestro Tests 1/TSampleCases/FailsHalfWay: two lines");
  r.Outcome = TTestOutcome::toPassed;
  r.Message.clear();
  // Without a message the colon is left out too.
  EXPECT_EQ(ResultLine(r), "PASS  Kestro Tests 1/TSampleCases/FailsHalfWay");

  TTestRunSummary s;
  EXPECT_EQ(SummaryLine(s), "0 passed, 0 failed");
  s.Passed = 93;
  s.Failed = 1;
  EXPECT_EQ(SummaryLine(s), "93 passed, 1 failed");
}

TEST_F(KestroTestFrameworkTest, AnEmptyRegistryRunsNothing) {
  TTestRegistry empty;
  EXPECT_EQ(RunAll(empty).size(), 0u);
  // An empty run is valid and counts zero cases.
  EXPECT_EQ(RunTests(empty.Root(), TTestFilter(), nullptr).Run(), 0);
}

}  // namespace
