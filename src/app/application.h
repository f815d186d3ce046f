#pragma once

class QApplication;

namespace tomewick {

// Locates the program folder, builds the main window, shows the start-up note and runs the event loop.
int runApplication(QApplication& app);

}  // namespace tomewick
