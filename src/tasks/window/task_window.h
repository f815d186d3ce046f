#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace tomewick {

struct AppContext;

// One stored task: its output settings, chapter rows and the capture controls.
// mode is the CaptureMode: 0 manual, 1 smart, 2 multi-threaded, 3 single-threaded.
class TaskStart : public QDialog {
  Q_OBJECT
 public:
  TaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent = nullptr);
  ~TaskStart() override;

  // True when the task finished and its output was written.
  bool isOK() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace tomewick
