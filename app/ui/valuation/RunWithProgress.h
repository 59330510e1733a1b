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

// The file's dated backup after a run from a valuation page, written once the
// event loop has painted the run's figures (and not at all when AOwner goes
// first): writing the whole file is no part of the wait for the figure.
void BackUpFileAfterRun(QWidget* AOwner);
