#include <QApplication>
#include <QMainWindow>
#include <memory>

#include "common/ui/TQtUserInteraction.h"
#include "platform/Random.h"
#include "platform/UserInteraction.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORUKestro");
    Randomize();
    SetUserInteraction(std::make_shared<TQtUserInteraction>());

    QMainWindow window;
    window.setWindowTitle("ORUKestro");
    window.resize(1024, 700);
    window.show();
    const int result = QApplication::exec();
    SetUserInteraction(nullptr);
    return result;
}
