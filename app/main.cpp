// Entry point of orvel. The main window and its options are wired in by the application.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
