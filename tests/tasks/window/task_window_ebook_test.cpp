// The task window's other e-book format: chosen in the window, made by Calibre with the output (before
// it when the form deletes the chapter files), and the package to install named when it is missing.

#include "tasks/window/task_window.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "engine/ebook_formats.h"
#include "support/gui/gui_fixture.h"
#include "support/temp_dir.h"
#include "tasks/capture_runner.h"
#include "tasks/task_fixture.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

std::string storyText(const std::string& url) {
    std::string text = "\n";
    for (int line = 0; line < 20; ++line) {
        text += url + " 第" + std::to_string(line) + "段，山路蜿蜒，旅人前行。\n";
    }
    return text;
}

std::function<void(RunnerConfig&)> fakeSite(const std::shared_ptr<test::FakeCapture>& fake) {
    fake->textOf = storyText;
    return [fake](RunnerConfig& config) {
        config.threads = 2;
        config.pumpIntervalMs = 5;
        config.capture = [fake](const std::string& u, const CaptureRequest& r, int t, int n,
                                const ChapterGate& gate,
                                CaptureAnswer& answer) { return (*fake)(u, r, t, n, gate, answer); };
    };
}

QString statusLine(const QObject& w) {
    return gui::control<QTextEdit>(w, "ctrl_textProgress")->toPlainText();
}

// PATH without ebook-convert while it lives.
class NoConverter {
public:
    NoConverter() : m_saved(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "") {
        setenv("PATH", m_empty.path().c_str(), 1);
    }
    ~NoConverter() { setenv("PATH", m_saved.c_str(), 1); }
    NoConverter(const NoConverter&) = delete;
    NoConverter& operator=(const NoConverter&) = delete;

private:
    std::string m_saved;
    test::TempDir m_empty;
};

}  // namespace

class TaskWindowEbookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<gui::GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void theChosenFormatIsMadeWithTheOutput_data() {
        QTest::addColumn<int>("saveModel");
        QTest::addColumn<QString>("output");
        QTest::newRow("merged text, chapter files deleted")
            << static_cast<int>(SAVE_MERGE_DELETE) << QStringLiteral("测试书.txt");
        QTest::newRow("from the EPUB") << static_cast<int>(SAVE_EPUB_KEEP) << QStringLiteral("测试书.epub");
    }
    void theChosenFormatIsMadeWithTheOutput() {
        if (!findEbookConvert()) {
            QSKIP("ebook-convert is not installed (package calibre): the conversion is not tried");
        }
        QFETCH(int, saveModel);
        QFETCH(QString, output);
        const auto id = test::storeRunnerTask(f->ctx.folder, 3, saveModel);
        auto fake = std::make_shared<test::FakeCapture>();
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, fakeSite(fake));
        w.show();
        auto* formats = gui::control<QComboBox>(w, "ctrl_cbbEbookFormat");
        QCOMPARE(formats->currentIndex(), 0);  // the setting: none
        QCOMPARE(formats->itemText(4), QStringLiteral("DOCX"));
        formats->setCurrentIndex(4);
        QTest::mouseClick(gui::control<QPushButton>(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.runner().busy(), 120000);
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        const fs::path save = loadTask(f->ctx.folder, id)->save;
        QVERIFY(fs::is_regular_file(save / output.toStdString()));
        const fs::path docx = save / "测试书.docx";
        QVERIFY2(fs::is_regular_file(docx), qPrintable(statusLine(w)));
        QCOMPARE(test::readBytes(docx).substr(0, 2), std::string("PK"));
        QVERIFY2(statusLine(w).contains(QStringLiteral("已另存为 DOCX 电子书")), qPrintable(statusLine(w)));
    }

    void aWrittenBookTakesTheFormatWhenChosen() {
        if (!findEbookConvert()) {
            QSKIP("ebook-convert is not installed (package calibre): the conversion is not tried");
        }
        const auto id = test::storeRunnerTask(f->ctx.folder, 2, SAVE_EPUB_KEEP);
        auto fake = std::make_shared<test::FakeCapture>();
        {
            TaskStart first(f->ctx, id, false, CAPTURE_MULTI, nullptr, fakeSite(fake));
            first.exec();
            QVERIFY(first.isOK());
        }
        const fs::path save = loadTask(f->ctx.folder, id)->save;
        QVERIFY(!fs::exists(save / "测试书.docx"));
        TaskStart w(f->ctx, id, true, CAPTURE_MANUAL, nullptr, fakeSite(fake));
        w.setQuietCloseMs(0);
        w.show();
        auto* formats = gui::control<QComboBox>(w, "ctrl_cbbEbookFormat");
        formats->setFocus();
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(formats, Qt::Key_Down);
        }
        QCOMPARE(formats->currentIndex(), 4);
        QVERIFY2(fs::is_regular_file(save / "测试书.docx"), qPrintable(statusLine(w)));
        QVERIFY2(statusLine(w).startsWith(QStringLiteral("已另存为 DOCX 电子书")), qPrintable(statusLine(w)));
        QTest::mouseClick(gui::control<QPushButton>(w, "ctrl_btnClose"), Qt::LeftButton);
    }

    void aMissingConverterNamesThePackage() {
        NoConverter none;
        const auto id = test::storeRunnerTask(f->ctx.folder, 2, SAVE_MERGE_KEEP);
        auto fake = std::make_shared<test::FakeCapture>();
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, fakeSite(fake));
        w.show();
        auto* formats = gui::control<QComboBox>(w, "ctrl_cbbEbookFormat");
        QCOMPARE(formats->itemText(1), QStringLiteral("AZW3（需安装 calibre）"));
        formats->setCurrentIndex(1);
        QTest::mouseClick(gui::control<QPushButton>(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        QVERIFY2(statusLine(w).contains(QStringLiteral("请安装软件包 calibre")), qPrintable(statusLine(w)));
        QVERIFY(!fs::exists(fs::path(loadTask(f->ctx.folder, id)->save) / "测试书.azw3"));
    }
};

QTEST_MAIN(TaskWindowEbookTest)
#include "task_window_ebook_test.moc"
