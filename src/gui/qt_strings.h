#pragma once

// The core speaks UTF-8 std::string; the windows speak QString (back with toStdString()).

#include <QString>

#include <string_view>

namespace tomewick {

inline QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace tomewick
