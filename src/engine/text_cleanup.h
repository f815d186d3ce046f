#pragma once

// Chapter HTML to plain text, and the post-processing of chapter text by the rule's text settings.
// Counts are characters (code points), never bytes.

#include <functional>
#include <string>
#include <string_view>

#include "engine/html_tree.h"

namespace tomewick {

// Plain text of an HTML fragment: line-break tags become "\n", script and style content is left out.
std::string deleteHtmlTag(std::string_view html);
// The same as deleteHtmlTag(node.outerHtml()), straight from the tree.
std::string nodeTextWithBreaks(const HtmlNode& node);
// The same with each <img> standing as the line `image` gives it (an empty answer leaves none).
std::string nodeTextWithImages(const HtmlNode& node,
                               const std::function<std::string(const GumboNode*)>& image);

// Trim model 0-6; any other value returns the text unchanged.
std::string textTrimTool(std::string_view text, int op);
// Without the first `ahead` and the last `behind` non-blank lines; lines joined by "\n".
std::string deleteBothEndsLine(std::string_view text, int ahead, int behind = 0);
// Without the matches of the expressions (regular: case ignored, multi-line); a bad expression is skipped.
std::string cleanTextAdvertisement(std::string_view text, std::string_view expression1,
                                   std::string_view expression2 = "", int regular = 1);
// textTrimTool, then deleteBothEndsLine, then cleanTextAdvertisement.
std::string getHandleText(std::string_view text, int op, int ahead, int behind, std::string_view expression1,
                          std::string_view expression2 = "", int regular = 1);
// A shortened text for display (see the models in the source).
std::string interceptText(std::string_view text, int count, int model = 0, double ratio = 1,
                          std::string_view spacer = "……\n\n……\n\n……");

}  // namespace tomewick
