#pragma once

// One place where diagnostics go. By default they are written to standard error;
// the command-line tool and tests may send them elsewhere.

#include <functional>
#include <string_view>

namespace tomewick {

using LogSink = std::function<void(std::string_view line)>;

// Safe to call from any thread.
void logLine(std::string_view line);

// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace tomewick
