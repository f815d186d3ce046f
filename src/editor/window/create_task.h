#pragma once

// The chapter list editor: loads the whole table of contents by the rules, lets the user prune,
// reorder, rename, number and de-duplicate the chapters, and stores the download task.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "storage/rule_set.h"

namespace tomewick {

struct AppContext;

// What the editor calls back on its opener (the wizard).
class CreateTaskLink {
public:
    virtual ~CreateTaskLink() = default;
    // The task is stored: the opener lists it in the main window (start 1: its task window opens)
    // and closes itself.
    virtual void addTaskToMainWindow(std::int64_t task_id, int start) = 0;
    // The user gave the task up and the editor has closed: the opener closes too.
    virtual void closeOnGiveUp() = 0;
};

// Construct, receiveRules, then exec() (or show()): the list loads when the window is first shown.
class createTask : public QDialog {
    Q_OBJECT
public:
    // url: the table-of-contents address as typed; link may be null (nothing is called back).
    createTask(AppContext& ctx, std::string url, CreateTaskLink* link, QWidget* parent = nullptr);
    ~createTask() override;

    // Must be called before the window is shown.
    void receiveRules(const RuleList& rules);

    // True once the task has been stored.
    bool isOK() const;
    // The id of the stored task, 0 before.
    std::int64_t taskId() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tomewick
