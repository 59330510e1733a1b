#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("ORUKestro");
    QMainWindow window;
    window.setWindowTitle("ORUKestro");
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
