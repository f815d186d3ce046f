#include <QApplication>

#include "app/application.h"
#include "app/command_line.h"
#include "engine/memory_budget.h"

int main(int argc, char* argv[]) {
    // --help and --version answer before Qt looks for a display.
    if (auto code = tomewick::handleCommandLine(argc, argv)) {
        return *code;
    }
    // Before Qt or a capture starts a thread, as the command-line program does.
    tomewick::returnLargeBlocksToTheSystem();
    QApplication app(argc, argv);
    return tomewick::runApplication(app);
}
