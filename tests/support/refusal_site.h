#pragma once

// A small book on a real HTTP server for the tests of refused chapters: chapter i at /c/<i>.html holds
// a story of a few hundred characters, unless `textOf` gives another text for that chapter and visit
// (a one-line chapter, a story that mentions 验证码, a block page several chapters return). The task
// reads it with the demo book's own rules (text in div#content).

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/http_server.h"

namespace tomewick::test {

inline const std::string kOneLineChapter = "第7章 请假一天，明天补更。";
// 105 characters, blanks not counted: a real chapter whose story says 验证码 and 请稍后再试.
inline const std::string kBlockWordChapter =
    "第8章 山门前贴着一张告示，上面写着：今日拜山者众多，请稍后再试。少年看了看手里的木牌，"
    "木牌背面刻着三个小字“验证码”，是师父临走时留给他的暗号。他把木牌收好，转身走向后山的小路，"
    "那里据说有一条没人走过的古石阶。";
inline const std::string kBlockPageText = "访问太频繁，请稍后再试。";

inline std::string refusalStory(int chapter) {
    std::string text;
    for (int line = 0; line < 24; ++line) {
        text += "第" + std::to_string(chapter) + "章第" + std::to_string(line) +
                "段，夜色渐深，旅人仍在赶路，山风吹过林梢。\n";
    }
    return text;
}

class RefusalSite {
public:
    // The text of chapter `chapter` (from 1) on its `visit`-th request (from 1); nullopt: the story.
    std::function<std::optional<std::string>(int chapter, int visit)> textOf;

    RefusalSite() {
        m_server.server().Get(
            R"(/c/(\d+)\.html)", [this](const httplib::Request& req, httplib::Response& res) {
                const int chapter = std::stoi(req.matches[1]);
                int visit = 0;
                {
                    std::lock_guard lock(m_mutex);
                    visit = ++m_visits[chapter];
                }
                std::optional<std::string> text = textOf ? textOf(chapter, visit) : std::nullopt;
                std::string body = text ? *text : refusalStory(chapter);
                std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>第" +
                                   std::to_string(chapter) + "章</title></head><body><div id=\"content\">";
                for (std::size_t at = 0; at <= body.size();) {
                    const std::size_t end = std::min(body.find('\n', at), body.size());
                    html += body.substr(at, end - at) + "<br/>\n";
                    at = end + 1;
                }
                html += "</div></body></html>";
                res.set_content(html, "text/html; charset=utf-8");
            });
        m_server.start();
    }

    std::string url(const std::string& path) const { return m_server.url(path); }
    int visits(int chapter) const {
        std::lock_guard lock(m_mutex);
        auto it = m_visits.find(chapter);
        return it == m_visits.end() ? 0 : it->second;
    }

    // A task of `chapters` chapters "第i章" of this site, written as a merged text that keeps the
    // chapter files (form 2); its id, 0 when it cannot be stored.
    std::int64_t storeBook(const ProgramFolder& folder, int chapters, int saveModel = 2) const {
        std::error_code ec;
        std::filesystem::create_directories(folder.downloadDir(), ec);
        NewTask t;
        t.name = "拒收测试";
        t.url = url("/index.html");
        t.code = "UTF-8";
        t.save = (folder.downloadDir() / t.name).string();
        t.saveModel = saveModel;
        t.rules = demoRuleList(demoBook("big"), "UTF-8");
        for (int i = 1; i <= chapters; ++i) {
            t.chapters.push_back({"第" + std::to_string(i) + "章", url("/c/" + std::to_string(i) + ".html")});
        }
        auto id = storeTask(folder, t);
        return id ? *id : 0;
    }

private:
    HttpServer m_server;
    mutable std::mutex m_mutex;
    std::map<int, int> m_visits;
};

}  // namespace tomewick::test
