#include "app/application.h"

#include "app/main_window.h"
#include "app/task_window_opener.h"
#include "engine/constants.h"
#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace tomewick {

namespace {

// Qt's own dialogs (the folder chooser, standard buttons) speak the program's language when the
// desktop has Qt's Chinese translation installed; without it they stay in English.
void installQtTranslation(QApplication& app, QTranslator& translator) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (translator.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&translator);
    }
}

}  // namespace

int runApplication(QApplication& app) {
    QTranslator qtTranslation;
    installQtTranslation(app, qtTranslation);
    initEmbeddedResources();
    installFontFallbacks();
    app.setApplicationName(q(STR_APP_NAME));
    app.setApplicationVersion(q(STR_APP_VERSION));
    app.setWindowIcon(QIcon(QStringLiteral(":/tomewick/tomewick.ico")));

    BoxPrompter prompter;
    AppContext ctx{locateProgramFolder(currentExecutableDir()), Settings{}, &prompter, nullptr};
    main window(ctx);
    ctx.mainWindow = &window;
    window.setTaskWindowOpener([&ctx, &window](std::int64_t id, bool view, int mode) {
        return openTaskStart(ctx, id, view, mode, &window);
    });
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.showStartupNote(); });
    return app.exec();
}

}  // namespace tomewick
