#include "wizard/tag_pick.h"

#include <algorithm>

#include "engine/tag_select.h"
#include "engine/text_cleanup.h"

namespace tomewick {

std::optional<PickedTag> tagAt(std::string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    const std::string_view before = text.substr(0, pos);
    const std::size_t open = before.rfind('<');
    if (open == std::string_view::npos || before.find('>', open) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = text.find('>', pos);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    auto infos = getTagInfos(text.substr(open, close + 1 - open));
    if (!infos || infos->name.empty()) {
        return std::nullopt;
    }
    PickedTag tag;
    tag.begin = open;
    tag.end = close + 1;
    tag.name = infos->name;
    for (std::size_t i = 0; i < infos->attrNames.size(); ++i) {
        std::string value;
        if (i < infos->attrValues.size()) {
            for (const std::string& word : infos->attrValues[i]) {
                if (!value.empty()) {
                    value += ' ';
                }
                value += word;
            }
        }
        tag.attributes.emplace_back(infos->attrNames[i], std::move(value));
    }
    return tag;
}

std::string tagMenuValue(std::string_view value) {
    return interceptText(value, 10, 0, 1, "...");
}

}  // namespace tomewick
