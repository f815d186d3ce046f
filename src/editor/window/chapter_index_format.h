#pragma once

// The small dialog that asks for a chapter numbering pattern ("第1章", "第一章", …) and whether to
// remove existing numbers and pad Arabic numbers with zeros.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace tomewick {

class Prompter;

class chapterIndexFormat : public QDialog {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 250;
    static constexpr int INT_WINDOW_HEIGHT = 105;

    // tipSeconds: the tooltip time, read each time a tooltip shows.
    chapterIndexFormat(Prompter* prompter, std::function<int()> tipSeconds, QWidget* parent = nullptr);

    // Read after the dialog has closed.
    bool isOK() const { return m_isOK; }
    QString strText() const { return str_text; }
    bool clearOldNumber() const { return int_clear != 0; }
    bool zeroFill() const { return int_zero != 0; }
    // The first chapter's number (1 unless changed; 0 for a prologue).
    int startNumber() const { return int_start; }

    void onOK();

private:
    void initUI();

    Prompter* m_prompter;
    std::function<int()> m_tipSeconds;
    bool m_isOK = false;
    QString str_text;
    int int_clear = 1;
    int int_zero = 0;
    int int_start = 1;
    QComboBox* ctrl_cmbFormat = nullptr;
    QCheckBox* ctrl_chkClear = nullptr;
    QCheckBox* ctrl_chkZero = nullptr;
    QSpinBox* ctrl_spbIndexStart = nullptr;
    QPushButton* ctrl_btnOK = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
};

}  // namespace tomewick
