// The help window and its file format, and the About window.

#include "dialogs/help_window.h"
#include "dialogs/about_window.h"
#include "support/gui/gui_fixture.h"

#include <QCheckBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;
namespace fs = std::filesystem;

class HelpWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;

    void writeHelp(const std::string& name, const std::string& text) {
        fs::create_directories(f->ctx.folder.helpDir());
        test::writeBytes(f->ctx.folder.helpDir() / name, text);
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() {
        f = std::make_unique<GuiFolder>();
        f->ctx.folder.resources = f->dir.path();
    }
    void cleanup() {
        QVERIFY2(f->prompter.unexpected().isEmpty(), qPrintable(f->prompter.unexpected().join("; ")));
        f.reset();
    }

    void runsOfTheFormat_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("element");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("bold");
        QTest::newRow("plain") << "只有文字"
                               << "只有文字" << false << true << 12 << "" << false;
        QTest::newRow("too big") << "<t size=\"80\" color=\"red\">大</t>"
                                 << "大" << true << true << 50 << "red" << false;
        QTest::newRow("too small") << "<t size=\"2\">小</t>"
                                   << "小" << true << true << 4 << "black" << false;
        QTest::newRow("brackets") << "〖b〗"
                                  << "<b>" << false << true << 12 << "" << false;
        QTest::newRow("nested") << "<t bold=\"1\" color=\"#00ff00\">外<i>内</i></t>"
                                << "外内" << true << true << 12 << "#00ff00" << true;
        QTest::newRow("bad size") << "<t size=\"big\">x</t>"
                                  << "x" << true << false << 12 << "black" << false;
        QTest::newRow("bad colour") << "<t color=\"notacolour\">x</t>"
                                    << "x" << true << false << 12 << "notacolour" << false;
    }
    void runsOfTheFormat() {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(bool, element);
        QFETCH(bool, valid);
        QFETCH(int, size);
        QFETCH(QString, color);
        QFETCH(bool, bold);
        const auto runs = parseHelpText(source.toStdString());
        QCOMPARE(runs.size(), size_t(1));
        QCOMPARE(runs[0].text, text);
        QCOMPARE(runs[0].element, element);
        QCOMPARE(runs[0].valid, valid);
        if (element) {
            QCOMPARE(runs[0].size, size);
            QCOMPARE(runs[0].color, color);
            QCOMPARE(runs[0].bold, bold);
        }
    }

    void showsRunsWithTheirLook() {
        writeHelp("help.txt", "前言<t size=\"80\" color=\"red\" bold=\"1\">标题</t>〖b〗");
        readme w(f->ctx, 1);
        QVERIFY(w.prepare());
        QCOMPARE(w.windowTitle(), QStringLiteral("“Tomewick”说明"));
        QCOMPARE(gui::control<QTextEdit>(w, "ctrl_txtContent")->toPlainText(), QStringLiteral("前言标题<b>"));
        QTextCursor c(gui::control<QTextEdit>(w, "ctrl_txtContent")->document());
        c.setPosition(3);  // inside 标题
        QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(c.charFormat().font().pointSize(), 50);
        QVERIFY(c.charFormat().font().bold());
        c.setPosition(1);
        QCOMPARE(c.charFormat().font().pointSize(), 11);
        QVERIFY(!w.findChild<QCheckBox*>("ctrl_chkNoMore"));
    }

    // The note names the folder the data is really in, for a portable and an installed program alike.
    void theNoteSaysWhereTheDataIs() {
        f->ctx.folder.data = f->dir.path() / "用户数据";
        writeHelp("readme.txt", "数据在“[!data]”中，下载在“[!data]”的 download 中。");
        readme w(f->ctx, 0);
        QVERIFY(w.prepare());
        const QString data = QString::fromStdString(f->ctx.folder.data.string());
        QCOMPARE(gui::control<QTextEdit>(w, "ctrl_txtContent")->toPlainText(),
                 QStringLiteral("数据在“%1”中，下载在“%1”的 download 中。").arg(data));
        const std::string shipped = test::readBytes(test::sourceDir() / "help/readme.txt");
        QVERIFY(shipped.find("[!data]") != std::string::npos);
        QVERIFY(shipped.find("程序所在的文件夹") == std::string::npos);
    }

    void missingHelpFileIsReported() {
        readme w(f->ctx, 1);
        QVERIFY(!w.prepare());
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("帮助信息")});
        QVERIFY(f->prompter.texts().first().contains(
            QString::fromStdString((f->ctx.folder.helpDir() / "help.txt").string())));
        // read-me mode without the note: nothing, no box
        f->prompter.clear();
        readme note(f->ctx, 0);
        QVERIFY(!note.prepare());
        QVERIFY(f->prompter.shown().isEmpty());
    }

    void turningTheNoteOffRenamesIt_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("olderNote");
        QTest::newRow("ticked") << true << false;
        QTest::newRow("ticked over an older note") << true << true;
        QTest::newRow("not ticked") << false << false;
    }
    void turningTheNoteOffRenamesIt() {
        QFETCH(bool, tick);
        QFETCH(bool, olderNote);
        writeHelp("readme.txt", "注意事项");
        if (olderNote) {
            writeHelp("meread.txt", "old");
        }
        readme w(f->ctx, 0);
        QVERIFY(w.prepare());
        QCOMPARE(w.windowTitle(), QStringLiteral("“Tomewick帮助信息"));
        w.show();
        gui::control<QCheckBox>(w, "ctrl_chkNoMore")->setChecked(tick);
        QTest::keyClick(gui::control<QTextEdit>(w, "ctrl_txtContent"), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        const auto help = f->ctx.folder.helpDir();
        QCOMPARE(fs::exists(help / "readme.txt"), !tick);
        if (tick) {
            QCOMPARE(test::readBytes(help / "meread.txt"), std::string("注意事项"));
        }
    }

    void aboutShowsNameVersionAndLink() {
        about w(f->ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("关于..."));
        QCOMPARE(w.size(), QSize(550, 350));
        const QString note = gui::control<QTextBrowser>(w, "ctrl_txtNote")->toPlainText();
        QVERIFY(note.contains(QStringLiteral("仅为了给家人证明爱好编程不是坏毛病，一样能获得回报")));
        QVERIFY(note.contains(QStringLiteral(" 密码:")));
        bool hasLink = false;
        for (QTextBlock b = gui::control<QTextBrowser>(w, "ctrl_txtNote")->document()->begin(); b.isValid();
             b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                hasLink =
                    hasLink || it.fragment().charFormat().anchorHref() == QLatin1String(STR_DOWNLOAD_PAGE);
            }
        }
        QVERIFY(hasLink);
        QVERIFY(!w.windowIcon().isNull());
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
