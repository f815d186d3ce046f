#include <gtest/gtest.h>

#include "wizard/rule_diagnosis.h"

namespace tomewick {
namespace {

TEST(ScriptedPageNote, OffersRenderingWhenScriptsMayWriteTheText) {
    const struct {
        const char* name;
        std::string html;
        bool noted;
    } cases[] = {
        {"fetch then fill",
         "<div "
         "id=\"content\"></div><script>setTimeout(function(){fetch('/api/1.json').then(function(r){return "
         "r.json();}).then(function(d){document.getElementById('content').innerHTML=d.text;});},100);</"
         "script>",
         true},
        {"script by source", "<div id=\"content\"></div><script src=\"/js/reader.js\"></script>", true},
        {"an advertisement call only", "<div id=\"content\"><script>ad_show(\"content\");</script></div>",
         false},
        {"no script", "<div id=\"content\"></div>", false},
    };
    for (const auto& c : cases) {
        const std::string note = scriptedPageNote(c.html);
        EXPECT_EQ(!note.empty(), c.noted) << c.name;
        if (c.noted) {
            EXPECT_NE(note.find("浏览器渲染"), std::string::npos) << note;
        }
    }
}

}  // namespace
}  // namespace tomewick
