#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/constants.h"
#include "engine/program_help.h"
#include "gui/qt_strings.h"

#include <QCommandLineParser>
#include <QStringList>

namespace tomewick {

namespace {

std::string helpText() {
    std::string text = "用法：tomewick [选项]\n" + std::string(STR_WINDOW_PROGRAM_SUMMARY) + "。\n" +
                       std::string(STR_WINDOW_PROGRAM_DESCRIPTION) + "\n选项：\n";
    for (const HelpOption& option : STRS_WINDOW_PROGRAM_OPTIONS) {
        std::string line = "  " + std::string(option.names);
        line.resize(std::max<std::size_t>(line.size() + 2, 20), ' ');
        text += line + std::string(option.text) + "\n";
    }
    return text;
}

// "-h, --help" as the names QCommandLineParser knows: "h", "help".
QStringList optionNames(std::string_view names) {
    QStringList list;
    for (const QString& part : q(names).split(QStringLiteral(", "))) {
        QString name = part;
        while (name.startsWith(QLatin1Char('-'))) {
            name.remove(0, 1);
        }
        list.append(name);
    }
    return list;
}

}  // namespace

std::optional<int> handleCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    QCommandLineParser parser;
    const QCommandLineOption help(optionNames(STRS_WINDOW_PROGRAM_OPTIONS[0].names));
    const QCommandLineOption version(optionNames(STRS_WINDOW_PROGRAM_OPTIONS[1].names));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's own options (-platform, -style…) are read later by QApplication: not an error here.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("tomewick %s\n", TOMEWICK_VERSION);
        return 0;
    }
    return std::nullopt;
}

}  // namespace tomewick
