#pragma once

// What a long engine walk reports to whoever shows its progress: a window, a terminal, or nothing.

#include <string_view>

namespace tomewick {

class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    // Shown with a title and a bar of `steps` steps.
    virtual void open(std::string_view title, int steps) = 0;
    // Moves the bar to `step` and shows `text`; lets the user act (pending events are processed).
    virtual void update(int step, std::string_view text) = 0;
    // True once the user has asked to stop.
    virtual bool cancelled() const = 0;
    // Closes it; harmless when the user's cancel has closed it already.
    virtual void close() = 0;
};

}  // namespace tomewick
