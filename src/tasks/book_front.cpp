#include "tasks/book_front.h"

namespace tomewick {

std::string bookInfoLines(const std::string& name, const BookInfo& info) {
    if (info.author.empty() && info.category.empty() && info.description.empty()) {
        return {};
    }
    std::string lines = "书名：" + name + "\n";
    if (!info.author.empty()) {
        lines += "作者：" + info.author + "\n";
    }
    if (!info.category.empty()) {
        lines += "类别：" + info.category + "\n";
    }
    if (!info.description.empty()) {
        lines += "简介：\n" + info.description + "\n";
    }
    return lines;
}

}  // namespace tomewick
