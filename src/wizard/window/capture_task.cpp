#include "wizard/window/capture_task.h"

#include "app/common/app_context.h"

namespace tomewick {

captureTask::captureTask(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setWindowTitle(QStringLiteral("新建任务导航窗口"));
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
}

captureTask::captureTask(AppContext& ctx, std::int64_t site_id, SiteManagerLink* manager, QWidget* parent)
    : QDialog(parent), m_intTaskId(site_id), m_ctx(ctx), m_manager(manager) {
    setWindowTitle(QStringLiteral("编辑预设网站"));
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
}

captureTask::~captureTask() = default;

}  // namespace tomewick
