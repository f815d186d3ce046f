#include <QApplication>

#include "app/application.h"
#include "engine/memory_budget.h"

int main(int argc, char* argv[]) {
    // Before Qt or a capture starts a thread, as the command-line program does.
    tomewick::returnLargeBlocksToTheSystem();
    QApplication app(argc, argv);
    return tomewick::runApplication(app);
}
