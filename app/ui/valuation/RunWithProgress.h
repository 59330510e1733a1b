#pragma once
// Runs one valuation off the GUI thread so the window keeps repainting: the
// window takes no input meanwhile, and a busy progress window appears when
// the run lasts longer than half a second. Messages the engine shows during
// the run are shown on the GUI thread. An exception of the run is raised
// again in the caller.

#include <QString>
#include <functional>

class QWidget;

void RunWithProgress(QWidget* AOwner, const QString& ACaption, const std::function<void()>& AWork);
