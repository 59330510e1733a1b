// kestro-regression: runs the registered regression cases on the console.
//   kestro-regression [PATTERN...]
// A pattern names a suite ("Kestro Tests 1"), a case class, a case, or
// "Class.Case". One line per case; the last line is "N passed, M failed".
// Exit code 0 when every case passed, 1 when any failed, 2 when a pattern
// matches no case. The interface cases drive the program's windows; unless
// QT_QPA_PLATFORM says otherwise they are drawn offscreen.

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "regression/KestroInterfaceHost.h"
#include "regression/KestroTestFramework.h"
#include "regression/KestroTestSettings.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::vector<std::string> patterns;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << "usage: kestro-regression [SUITE | CLASS | CASE | CLASS.CASE]...\n";
      return 0;
    }
    patterns.push_back(arg);
  }

  const TTestFilter filter(patterns);
  for (const auto& p : patterns) {
    if (CountMatchingCases(RegisteredTests().Root(), TTestFilter({p})) == 0) {
      std::cerr << "kestro-regression: no case matches \"" << p << "\"" << std::endl;
      return 2;
    }
  }
  TSuiteEnvironment environment;
  const TTestRunSummary summary = RunTests(RegisteredTests().Root(), filter, [](const TTestResult& r) {
    std::cout << ResultLine(r) << std::endl;
  });
  ReleaseInterfaceHost();
  std::cout << SummaryLine(summary) << std::endl;
  return summary.Failed > 0 ? 1 : 0;
}
