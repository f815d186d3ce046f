#include "editor/window/create_task.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "app/common/app_context.h"

namespace tomewick {

struct createTask::Impl {
    AppContext& ctx;
    std::string url;
    CreateTaskLink* link;
    RuleList rules{};
    bool isOK = false;
    std::int64_t taskId = 0;
};

createTask::createTask(AppContext& ctx, std::string url, CreateTaskLink* link, QWidget* parent)
    : QDialog(parent), m_impl(std::make_unique<Impl>(Impl{ctx, std::move(url), link})) {
    setWindowTitle(QStringLiteral("生成捕获任务"));
    setObjectName(QStringLiteral("createTask"));
}

createTask::~createTask() = default;

void createTask::receiveRules(const RuleList& rules) {
    m_impl->rules = rules;
}

bool createTask::isOK() const {
    return m_impl->isOK;
}

std::int64_t createTask::taskId() const {
    return m_impl->taskId;
}

void createTask::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
}

void createTask::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
}

void createTask::reject() {
    QDialog::reject();
}

}  // namespace tomewick
