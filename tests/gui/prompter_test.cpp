// The boxes the program shows: their buttons carry the words the questions refer to.

#include "gui/prompter.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tomewick;

class PrompterTest : public QObject {
    Q_OBJECT

private slots:
    void buttonsReadAsTheQuestionsNameThem() {
        struct Case {
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            QStringList labels;  // in the order of `order`
        };
        const QList<QMessageBox::StandardButton> order = {QMessageBox::Yes, QMessageBox::No,
                                                          QMessageBox::Cancel, QMessageBox::Ok};
        const Case cases[] = {
            {QMessageBox::Question,
             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
             {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}},
            {QMessageBox::Question,
             QMessageBox::Yes | QMessageBox::No,
             {QStringLiteral("是"), QStringLiteral("否")}},
            {QMessageBox::Critical, QMessageBox::Ok, {QStringLiteral("确定")}},
            {QMessageBox::Information, QMessageBox::Ok, {QStringLiteral("确定")}},
        };
        for (const Case& c : cases) {
            auto box =
                makeMessageBox(c.icon, nullptr, QStringLiteral("任务重新下载"),
                               QStringLiteral("【是】先删除；\n【否】不删除；\n【取消】放弃。"), c.buttons);
            QStringList shown;
            for (QMessageBox::StandardButton which : order) {
                if (QAbstractButton* b = box->button(which)) {
                    shown << b->text();
                }
            }
            QCOMPARE(shown, c.labels);
            QCOMPARE(box->buttons().size(), c.labels.size());
            QCOMPARE(box->windowTitle(), QStringLiteral("任务重新下载"));
        }
    }

    void savedNamesGetTheFiltersExtension() {
        QCOMPARE(defaultSuffixOf(QStringLiteral("INI 文件 (*.ini);;所有文件 (*.*)")), QStringLiteral("ini"));
        QCOMPARE(defaultSuffixOf(QStringLiteral("Excel 文档 (*.xlsx)")), QStringLiteral("xlsx"));
        QCOMPARE(defaultSuffixOf(QStringLiteral("所有文件 (*.*)")), QString());
        QCOMPARE(defaultSuffixOf(QString()), QString());

        QTemporaryDir dir;
        struct Case {
            QString typed;
            QString saved;
        };
        const Case cases[] = {
            {QStringLiteral("导出"), QStringLiteral("导出.ini")},
            {QStringLiteral("导出.ini"), QStringLiteral("导出.ini")},
            {QStringLiteral("规则.txt"), QStringLiteral("规则.txt")},
        };
        for (const Case& c : cases) {
            auto dialog = makeSaveDialog(nullptr, QStringLiteral("指定导出文件路径"),
                                         dir.filePath(QStringLiteral("导出网站.ini")),
                                         QStringLiteral("INI 文件 (*.ini);;所有文件 (*.*)"));
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QTimer::singleShot(0, dialog.get(), [&] {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(c.typed);
                QTest::keyClick(name, Qt::Key_Return);
            });
            QCOMPARE(dialog->exec(), int(QDialog::Accepted));
            QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath(c.saved)});
        }
    }
};

QTEST_MAIN(PrompterTest)
#include "prompter_test.moc"
