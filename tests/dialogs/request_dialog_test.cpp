// The request settings dialog: what it shows, what it refuses (a value that would add a header line
// of its own) and what it hands back.

#include "dialogs/request_dialog.h"
#include "support/gui/gui_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;

class RequestDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;

    RequestProfile sample() const {
        RequestProfile p;
        p.userAgent = "Reader/2";
        p.referer = std::string(STR_REFERER_CONTENTS);
        p.headers = {{"Accept-Language", "zh-CN"}};
        return p;
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void showsTheProfileAndHandsBackTheEditedOne() {
        requestSettings d(f->ctx, sample(), QStringLiteral("http://a.test"), nullptr);
        d.show();
        QCOMPARE(gui::control<QLineEdit>(d, "ctrl_entUserAgent")->text(), QStringLiteral("Reader/2"));
        QCOMPARE(gui::control<QComboBox>(d, "ctrl_cbbReferer")->currentText(), QStringLiteral("目录页"));
        QCOMPARE(gui::control<QPlainTextEdit>(d, "ctrl_txtHeaders")->toPlainText(),
                 QStringLiteral("Accept-Language: zh-CN"));
        gui::control<QPlainTextEdit>(d, "ctrl_txtHeaders")
            ->setPlainText(QStringLiteral("Accept-Language: zh-TW\nX-Requested-With: XMLHttpRequest\n"));
        gui::control<QLineEdit>(d, "ctrl_entProxy")->setText(QStringLiteral("http://127.0.0.1:3128"));
        gui::control<QPushButton>(d, "ctrl_btnOk")->click();
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        QCOMPARE(d.profile().headers.size(), std::size_t{2});
        QCOMPARE(d.profile().headers[1].name, std::string("X-Requested-With"));
        QCOMPARE(d.profile().proxy, std::string("http://127.0.0.1:3128"));
        QCOMPARE(d.profile().referer, std::string("目录页"));
    }

    void refusesWhatWouldSplitTheRequest_data() {
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("reason");
        QTest::newRow("host header") << QStringLiteral("Host: evil.test") << QString()
                                     << QStringLiteral("Host");
        QTest::newRow("cookie header")
            << QStringLiteral("Cookie: a=1") << QString() << QStringLiteral("cookies.txt");
        QTest::newRow("no colon") << QStringLiteral("X-A") << QString() << QStringLiteral("名称: 值");
        QTest::newRow("proxy scheme")
            << QString() << QStringLiteral("ftp://a.test") << QStringLiteral("socks5://");
    }
    void refusesWhatWouldSplitTheRequest() {
        QFETCH(QString, headers);
        QFETCH(QString, proxy);
        QFETCH(QString, reason);
        requestSettings d(f->ctx, sample(), QString(), nullptr);
        d.show();
        gui::control<QPlainTextEdit>(d, "ctrl_txtHeaders")->setPlainText(headers);
        gui::control<QLineEdit>(d, "ctrl_entProxy")->setText(proxy);
        gui::control<QPushButton>(d, "ctrl_btnOk")->click();
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("请求设置不正确")});
        QVERIFY2(f->prompter.texts()[0].contains(reason), qPrintable(f->prompter.texts()[0]));
        QVERIFY(d.isVisible());
        QCOMPARE(d.profile(), sample());  // nothing taken
        f->prompter.clear();
        gui::control<QPushButton>(d, "ctrl_btnCancel")->click();
    }
};

QTEST_MAIN(RequestDialogTest)
#include "request_dialog_test.moc"
