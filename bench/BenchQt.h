#pragma once
// The Qt application of a bench program that builds windows or paints
// charts: made on first use, offscreen, and never destroyed. A static one
// would be destroyed after Qt's own statics, and its teardown would then
// crash the program as it exits.

#include <QApplication>

#include <string>

namespace kestro_bench {

inline QApplication& QtApplication(const char* iProgram) {
  static int argc = 1;
  static std::string name = iProgram;
  static char* argv[] = {name.data(), nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace kestro_bench
