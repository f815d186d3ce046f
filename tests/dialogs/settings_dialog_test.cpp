// The settings dialog over a real settings store: loading, clamping, the save-folder check, the EPUB
// template check and the close rule.

#include "dialogs/settings_dialog.h"
#include "storage/settings.h"
#include "support/gui/gui_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;
namespace fs = std::filesystem;

class SettingsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;

    std::unique_ptr<systemSetup> openDialog() {
        auto d = std::make_unique<systemSetup>(f->ctx, 8);
        d->receiveSetups(15, 3, 10, QStringLiteral("GBK"));
        d->loadValues();
        d->show();
        return d;
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() {
        f = std::make_unique<GuiFolder>();
        fs::create_directories(f->ctx.folder.downloadDir());
    }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void showsDefaultsOfAFreshFolder() {
        auto d = openDialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("系统设置窗口"));
        QCOMPARE(d->size(), QSize(340, 572));
        QVERIFY(gui::control<QCheckBox>(*d, "ctrl_chkPolite")->isChecked());
        QVERIFY(gui::control<QPlainTextEdit>(*d, "ctrl_txtBlockSignatures")->toPlainText().isEmpty());
        QCOMPARE(gui::control<QLineEdit>(*d, "ctrl_txtSavePath")->text(),
                 QString::fromStdString(f->ctx.folder.downloadDir().string()));
        QCOMPARE(gui::control<QButtonGroup>(*d, "ctrl_grpSaveModel")->checkedId(), 0);
        QCOMPARE(gui::control<RangeSpinBox>(*d, "ctrl_spbAutoTry")->value(), 3);
        QCOMPARE(gui::control<RangeSpinBox>(*d, "ctrl_spbThread")->value(), 10);
        QCOMPARE(gui::control<QComboBox>(*d, "ctrl_cmbCode")->currentText(), QStringLiteral("GBK"));
        QCOMPARE(gui::control<QComboBox>(*d, "ctrl_cmbCode")->count(), 6);  // never automatic detection
        // untouched: closes without a question
        gui::control<QPushButton>(*d, "ctrl_btnCancel")->click();
        QVERIFY(!d->isVisible());
        QVERIFY(f->prompter.shown().isEmpty());
    }

    // Enter typed in a field neither opens the folder chooser nor closes the dialog.
    void enterInAFieldOpensNothing() {
        auto d = openDialog();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        for (QWidget* field : {static_cast<QWidget*>(gui::control<RangeSpinBox>(*d, "ctrl_spbTipTime")),
                               static_cast<QWidget*>(gui::control<RangeSpinBox>(*d, "ctrl_spbAutoTry")),
                               static_cast<QWidget*>(gui::control<RangeSpinBox>(*d, "ctrl_spbThread")),
                               static_cast<QWidget*>(gui::control<RangeSpinBox>(*d, "ctrl_spbTimeout")),
                               static_cast<QWidget*>(gui::control<RangeSpinBox>(*d, "ctrl_spbTryTime")),
                               static_cast<QWidget*>(gui::control<QComboBox>(*d, "ctrl_cmbCode"))}) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY(d->isVisible());
            QVERIFY2(f->prompter.shown().isEmpty(), qPrintable(f->prompter.titles().join("; ")));
        }
        gui::control<QPushButton>(*d, "ctrl_btnCancel")->click();
        QVERIFY(!d->isVisible());
    }

    void confirmationClampsAndStores() {
        auto d = openDialog();
        QList<int> received;
        QString code;
        d->setReceiver([&](int timeout, int tries, int threads, const QString& c, int tip) {
            received = {timeout, tries, threads, tip};
            code = c;
        });
        gui::control<RangeSpinBox>(*d, "ctrl_spbThread")->setValue(100);
        gui::control<RangeSpinBox>(*d, "ctrl_spbTimeout")->setValue(0);
        gui::control<RangeSpinBox>(*d, "ctrl_spbTipTime")->setValue(0);
        gui::control<RangeSpinBox>(*d, "ctrl_spbTryTime")->setValue(9);
        gui::control<RangeSpinBox>(*d, "ctrl_spbAutoTry")->setValue(-4);
        gui::control<QComboBox>(*d, "ctrl_cmbCode")->setCurrentText(QStringLiteral("BIG5"));
        const fs::path other = f->dir.path() / "书库";
        fs::create_directories(other);
        gui::control<QLineEdit>(*d, "ctrl_txtSavePath")->setText(QString::fromStdString(other.string()));
        gui::control<QButtonGroup>(*d, "ctrl_grpSaveModel")->button(3)->click();
        auto* convert = gui::control<QComboBox>(*d, "ctrl_cmbTextConvert");
        QCOMPARE(convert->currentIndex(), 0);  // nothing changes for a user who never chose
        convert->setCurrentIndex(1);
        gui::control<QPushButton>(*d, "ctrl_btnOk")->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(received, (QList<int>{1, 5, 64, 0}));
        QCOMPARE(code, QStringLiteral("BIG5"));
        const Settings s = loadSettings(f->ctx.folder);
        QCOMPARE(s.Thread, 64);
        QCOMPARE(s.Timeout, 1);
        QCOMPARE(s.TipTime, 0);
        QCOMPARE(s.TryTime, 5);
        QCOMPARE(s.AutoTry, 1);
        QCOMPARE(s.Code, std::string("BIG5"));
        QCOMPARE(s.SavePath, other.string());
        QCOMPARE(s.SaveModel, 3);
        QCOMPARE(s.TextConvert, 1);
        QCOMPARE(f->scalar("SELECT count(*) FROM setup", {}, SYSTEM_DB),
                 15);  // with EpubVersion, Proxy, Illustrations and EbookFormat
    }

    // Polite capture off, and the user's signatures one per line: stored, and shown again.
    void politeCaptureAndSignaturesAreStored() {
        auto d = openDialog();
        auto* polite = gui::control<QCheckBox>(*d, "ctrl_chkPolite");
        auto* signatures = gui::control<QPlainTextEdit>(*d, "ctrl_txtBlockSignatures");
        signatures->setPlainText(QStringLiteral("您的IP已被限制\n\n  请完成安全验证 \n"));
        polite->setChecked(false);
        QVERIFY(!signatures->isEnabled());
        gui::control<QPushButton>(*d, "ctrl_btnOk")->click();
        QVERIFY(!d->isVisible());
        const Settings s = loadSettings(f->ctx.folder);
        QCOMPARE(s.PoliteCapture, 0);
        QCOMPARE(s.BlockSignatures, std::string("您的IP已被限制\n请完成安全验证"));
        auto again = openDialog();
        QVERIFY(!gui::control<QCheckBox>(*again, "ctrl_chkPolite")->isChecked());
        QCOMPARE(gui::control<QPlainTextEdit>(*again, "ctrl_txtBlockSignatures")->toPlainText(),
                 QStringLiteral("您的IP已被限制\n请完成安全验证"));
        // Untouched after loading: closing asks nothing.
        gui::control<QPushButton>(*again, "ctrl_btnCancel")->click();
        QVERIFY(!again->isVisible());
    }

    void missingSaveFolderBlocksConfirmation() {
        auto d = openDialog();
        bool called = false;
        d->setReceiver([&](int, int, int, const QString&, int) { called = true; });
        gui::control<QLineEdit>(*d, "ctrl_txtSavePath")
            ->setText(QString::fromStdString((f->dir.path() / "nowhere").string()));
        f->prompter.queuePath(QString());  // the folder picker is cancelled
        d->onConfirm();
        QCOMPARE(f->prompter.titles(),
                 (QStringList{QStringLiteral("保存路径不正确"), QStringLiteral("指定存放位置")}));
        QVERIFY(!called);
        QVERIFY(d->isVisible());
        QCOMPARE(f->scalar("SELECT count(*) FROM setup", {}, SYSTEM_DB), 0);
        // a folder picked afterwards is taken and counts as a change
        f->prompter.queuePath(QString::fromStdString(f->dir.path().string()));
        d->onBrowse();
        QCOMPARE(gui::control<QLineEdit>(*d, "ctrl_txtSavePath")->text(),
                 QString::fromStdString(f->dir.path().string()));
        QVERIFY(!d->isConfirmed());
        f->prompter.queueAnswer(Answer::Yes);
        d->close();
        QVERIFY(!d->isVisible());
    }

    void leavingTheFolderEntryCountsAsAChange_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes") << int(Answer::Yes) << true;
        QTest::newRow("no") << int(Answer::No) << false;
        QTest::newRow("cancel") << int(Answer::Cancel) << false;
    }
    void leavingTheFolderEntryCountsAsAChange() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        auto d = openDialog();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(gui::control<QLineEdit>(*d, "ctrl_txtSavePath"), &out);
        QVERIFY(!d->isConfirmed());
        f->prompter.queueAnswer(Answer(answer));
        gui::control<QPushButton>(*d, "ctrl_btnCancel")->click();
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("放弃改动")});
        QCOMPARE(d->isVisible(), !closes);
        if (!closes) {
            f->prompter.queueAnswer(Answer::Yes);
            d->close();
            QVERIFY(!d->isVisible());
        }
    }

    void epubFormsNeedTheTemplates_data() {
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("css");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("chosen");
        QTest::newRow("both missing") << false << false << 6 << 2 << 0;
        QTest::newRow("css missing") << true << false << 7 << 1 << 0;
        QTest::newRow("both there") << true << true << 6 << 0 << 6;
        QTest::newRow("not epub") << false << false << 5 << 0 << 5;
    }
    void epubFormsNeedTheTemplates() {
        QFETCH(bool, html);
        QFETCH(bool, css);
        QFETCH(int, model);
        QFETCH(int, errors);
        QFETCH(int, chosen);
        f->ctx.folder.resources = f->dir.path();
        fs::create_directories(f->dir.path() / "template");
        if (html) {
            test::writeBytes(f->dir.path() / "template" / "chapter.html", "<html/>");
        }
        if (css) {
            test::writeBytes(f->dir.path() / "template" / "stylesheet.css", "p{}");
        }
        auto d = openDialog();
        gui::control<QButtonGroup>(*d, "ctrl_grpSaveModel")->button(model)->click();
        QCOMPARE(f->prompter.shown().size(), errors);
        for (const auto& s : f->prompter.shown()) {
            QCOMPARE(s.title, QStringLiteral("保存输出模式"));
        }
        if (errors == 2) {
            QVERIFY(f->prompter.texts()[0].contains(QStringLiteral("模板文件丢失")));
            QVERIFY(f->prompter.texts()[1].contains(QStringLiteral("风格样式文件丢失")));
        }
        QCOMPARE(gui::control<QButtonGroup>(*d, "ctrl_grpSaveModel")->checkedId(), chosen);
        f->prompter.queueAnswer(Answer::Yes);
        d->close();
    }

    // The proxy is checked before anything is saved; a good one is stored and shown again.
    void proxyIsCheckedThenStored() {
        auto d = openDialog();
        auto* proxy = gui::control<QLineEdit>(*d, "ctrl_entProxy");
        QVERIFY(proxy->text().isEmpty());
        proxy->setText(QStringLiteral("127.0.0.1:1080"));
        gui::control<QPushButton>(*d, "ctrl_btnOk")->click();
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("代理地址不正确")});
        QVERIFY(d->isVisible());
        QVERIFY(loadSettings(f->ctx.folder).Proxy.empty());
        f->prompter.clear();
        proxy->setText(QStringLiteral("socks5h://127.0.0.1:1080"));
        gui::control<QPushButton>(*d, "ctrl_btnOk")->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(loadSettings(f->ctx.folder).Proxy, std::string("socks5h://127.0.0.1:1080"));
        auto again = openDialog();
        QCOMPARE(gui::control<QLineEdit>(*again, "ctrl_entProxy")->text(),
                 QStringLiteral("socks5h://127.0.0.1:1080"));
        gui::control<QPushButton>(*again, "ctrl_btnCancel")->click();
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
