#pragma once

class QApplication;

namespace tomewick {

// Locates the program folder, builds the main window, shows the start-up note and runs the event loop.
int runApplication(QApplication& app);

// The embedded images (program icon, logo, note image) held inside the program.
void initEmbeddedResources();

}  // namespace tomewick
