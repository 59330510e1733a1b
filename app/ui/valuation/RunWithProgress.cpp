#include "app/ui/valuation/RunWithProgress.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

#include "app/dmKestro.h"
#include "platform/UserInteraction.h"

namespace {

// Forwards every call to the service installed before the run, on the GUI thread.
class TGuiThreadUserInteraction : public IUserInteraction {
 public:
  explicit TGuiThreadUserInteraction(std::shared_ptr<IUserInteraction> AInner) : FInner(std::move(AInner)) {}

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                          const std::string& caption) override {
    TModalResult result = TModalResult::mrNone;
    OnGui([&] { result = FInner->MessageDlg(text, type, buttons, caption); });
    return result;
  }
  void ShowMessage(const std::string& text) override {
    OnGui([&] { FInner->ShowMessage(text); });
  }
  void ShowError(const std::string& text) override {
    OnGui([&] { FInner->ShowError(text); });
  }
  void FlashMessage(const std::string& text, double seconds) override {
    OnGui([&] { FInner->FlashMessage(text, seconds); });
  }
  // The run's own progress window stands for any the engine asks for.
  void ProgressBegin(const std::string&, int) override {}
  void ProgressStep(int, const std::string&) override {}
  void ProgressEnd() override {}
  void ProcessMessages() override {}
  std::string AskForText(const std::string& caption, const std::string& prompt,
                         const std::string& def) override {
    std::string result;
    OnGui([&] { result = FInner->AskForText(caption, prompt, def); });
    return result;
  }

 private:
  void OnGui(const std::function<void()>& ACall) {
    if (QThread::currentThread() == qApp->thread()) {
      ACall();
      return;
    }
    QMetaObject::invokeMethod(qApp, ACall, Qt::BlockingQueuedConnection);
  }
  std::shared_ptr<IUserInteraction> FInner;
};

// Holds back the timer events of the window's own widgets while a run changes
// the objects they read (a chart's delayed redraw, say). A timer whose event is
// held back stays armed and fires at its next interval after the run. Other
// windows (the progress window, a question the run asks) keep their timers.
class THoldWindowTimers : public QObject {
 public:
  explicit THoldWindowTimers(QWidget* AWindow) : FWindow(AWindow) {
    if (FWindow) qApp->installEventFilter(this);
  }
  ~THoldWindowTimers() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::Timer || !FWindow) return false;
    for (QObject* o = AObject; o; o = o->parent()) {
      if (o == FWindow) return true;
      if (auto* widget = qobject_cast<QWidget*>(o); widget && widget->isWindow()) return false;
    }
    return false;
  }

 private:
  QPointer<QWidget> FWindow;
};

}  // namespace

void RunWithProgress(QWidget* AOwner, const QString& ACaption, const std::function<void()>& AWork) {
  std::shared_ptr<IUserInteraction> previous = CurrentUserInteraction();
  SetUserInteraction(std::make_shared<TGuiThreadUserInteraction>(previous));
  struct TRestore {
    std::shared_ptr<IUserInteraction> Service;
    QPointer<QWidget> Window;
    ~TRestore() {
      SetUserInteraction(Service);
      if (!Window) return;
      Window->setUpdatesEnabled(true);
      // What the caller writes once the run is over (its figures) is painted as
      // soon as it returns: the whole window at once, as an update asked for
      // while updates were off may never come.
      QTimer::singleShot(0, Window, [window = Window] {
        if (window) window->repaint();
      });
    }
  } restore{previous, AOwner ? AOwner->window() : nullptr};
  // Nothing of the window reads the objects while the run changes them.
  if (restore.Window) restore.Window->setUpdatesEnabled(false);

  std::exception_ptr failure;
  QEventLoop loop;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      AWork();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

  std::unique_ptr<QProgressDialog> progress;
  QTimer showProgress;
  showProgress.setSingleShot(true);
  QObject::connect(&showProgress, &QTimer::timeout, &loop, [&] {
    progress = std::make_unique<QProgressDialog>(ACaption, QString(), 0, 0, restore.Window);
    progress->setObjectName("ValuationProgress");
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    progress->show();
  });
  showProgress.start(500);
  THoldWindowTimers holdTimers(restore.Window);
  worker->start();
  if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker->wait();
  showProgress.stop();
  progress.reset();
  if (failure) std::rethrow_exception(failure);
}

void BackUpFileAfterRun(QWidget* AOwner) {
  // Posted after the window's repaint that the run's end asked for.
  QTimer::singleShot(0, AOwner, [] {
    if (TKestroDM* dm = KestroDM()) dm->DoBackUpFile();
  });
}
