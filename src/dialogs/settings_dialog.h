#pragma once

// The settings dialog: tooltip time, default encoding, save folder, automatic retries, threads,
// time-out, tries, output text, polite capture with its block page signatures, and default output form.

#include "gui/app_context.h"

#include <QDialog>
#include <QSpinBox>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tomewick {

// A spin box whose arrows stay in range and report their use; typed values are clamped on confirmation.
class RangeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    RangeSpinBox(int min, int max, QWidget* parent = nullptr);
    void stepBy(int steps) override;
    int clamped() const;
    int low() const { return m_min; }
    int high() const { return m_max; }
signals:
    void stepped();

private:
    int m_min, m_max;
};

class systemSetup : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 340;
    // One row taller than the eight settings need: 输出文字 sits under the time-out row; then polite
    // capture and its block page signatures; the illustrations row under the output row.
    static constexpr int INT_WINDOW_HEIGHT = 572;
    using Receiver =
        std::function<void(int timeout, int tries, int threads, const QString& code, int tipTime)>;

    systemSetup(AppContext& ctx, int tipTime = 8, QWidget* parent = nullptr);

    // time-out, tries, threads, encoding as the main window holds them.
    void receiveSetups(int timeout, int tries, int threads, const QString& code);
    // Called on confirmation with the first five values (the main window's receiveDatas).
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }
    // Loads the values into the controls (done by run()).
    void loadValues();
    // loadValues, then modal until closed.
    int run();

    bool isConfirmed() const { return m_isOK; }
    // The save-folder check: passes for an existing folder, else error box, folder picker, fails.
    bool checkSavePath();

    void onConfirm();
    void onBrowse();
    // 导入Cookie: a cookies.txt whose cookies go with the requests of every site they match.
    void onImportCookies();
    void onSaveModel(int model);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void initUI();
    // The rows, top to bottom, each added to `layout`.
    void initCodeAndPathRows(QVBoxLayout* layout);
    void initDownloadRows(QVBoxLayout* layout);
    void initOutputRow(QVBoxLayout* layout);
    void initPoliteRows(QVBoxLayout* layout);
    QGroupBox* initSaveModelGroup(QVBoxLayout* layout);
    void initButtons(QVBoxLayout* layout);
    void initToolTips(QGroupBox* saveModels);
    void initTabOrder();
    // A centred row and a count box that marks the settings changed when its arrows step.
    QHBoxLayout* addRow(QVBoxLayout* layout);
    RangeSpinBox* makeSpin(int min, int max, int chars);
    void createToolTip(QWidget* widget, const QString& text);

    AppContext& m_ctx;
    Receiver m_receiver;
    RangeSpinBox* ctrl_spbTipTime = nullptr;
    RangeSpinBox* ctrl_spbTimeout = nullptr;
    RangeSpinBox* ctrl_spbTryTime = nullptr;
    RangeSpinBox* ctrl_spbThread = nullptr;
    RangeSpinBox* ctrl_spbAutoTry = nullptr;
    QComboBox* ctrl_cmbCode = nullptr;
    QComboBox* ctrl_cmbTextConvert = nullptr;
    QCheckBox* ctrl_chkPolite = nullptr;
    QCheckBox* ctrl_chkEpub2 = nullptr;
    QCheckBox* ctrl_chkIllustrations = nullptr;
    QComboBox* ctrl_cmbEbookFormat = nullptr;
    QPlainTextEdit* ctrl_txtBlockSignatures = nullptr;
    QLineEdit* ctrl_entProxy = nullptr;
    QPushButton* ctrl_btnCookies = nullptr;
    QLineEdit* ctrl_txtSavePath = nullptr;
    QButtonGroup* ctrl_grpSaveModel = nullptr;
    QPushButton* ctrl_btnBrowse = nullptr;
    QPushButton* ctrl_btnOk = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
    int int_tipTime;
    int int_timeout = 15;
    int int_tryTime = 3;
    int int_thread = 5;
    int int_autoTry = 3;
    QString str_code = QStringLiteral("UTF-8");
    bool m_isOK = true;
    bool m_checking = false;
    bool m_loading = false;  // values put in by loadValues are no change of the user's
};

}  // namespace tomewick
