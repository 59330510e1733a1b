/*
 * Supplies the main window to interface cases: the one handed to SetInterfaceMainForm while it
 * lives, otherwise one built on first use and kept in a function-local static.
 */
#include "regression/KestroInterfaceHost.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "app/dmKestro.h"
#include "app/ui/fmORUKestro.h"

namespace {

// A QPointer turns null when the form is destroyed, so InterfaceMainForm then falls back to its
// own host instead of using a dangling pointer.
QPointer<TORUKestroMainForm> gGivenForm;

// Made for a console run; the window goes before its data module.
struct TOwnHost {
  // Declared before Form because members are destroyed in reverse order.
  std::unique_ptr<TKestroDM> DM;
  std::unique_ptr<TORUKestroMainForm> Form;
};
TOwnHost& OwnHost() {
  static TOwnHost host;
  return host;
}

}  // namespace

void SetInterfaceMainForm(TORUKestroMainForm* AForm) { gGivenForm = AForm; }

TORUKestroMainForm& InterfaceMainForm() {
  if (gGivenForm) return *gGivenForm;
  TOwnHost& host = OwnHost();
  if (!host.Form) {
    if (!qApp) throw std::logic_error("The interface cases need a running application");
    // A data module that already exists is used but not owned, so ReleaseInterfaceHost leaves it
    // alone.
    if (!KestroDM()) host.DM = std::make_unique<TKestroDM>();
    host.Form = std::make_unique<TORUKestroMainForm>();
    host.Form->resize(1280, 900);
    host.Form->show();
    // Stopped before the first LetMessagesRun, since the timer can fire only once events are
    // processed.
    host.Form->SplashTimer->stop();  // no update check, no first-start question
    LetMessagesRun();
    host.Form->ShowValuationScreen();
    LetMessagesRun();
  }
  return *host.Form;
}

void ReleaseInterfaceHost() {
  TOwnHost& host = OwnHost();
  host.Form.reset();
  host.DM.reset();
}

void LetMessagesRun() {
  if (qApp) QApplication::processEvents();
}
