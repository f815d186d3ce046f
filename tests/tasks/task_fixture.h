#pragma once

// A stored task for the runner, and a capture function that writes chapter files without
// the network, for the runner and output tests.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/file_utils.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"

namespace tomewick::test {

// The runner's task: `chapters` chapters at http://127.0.0.1:1/c/<i>.html; 0 when it cannot be stored.
inline std::int64_t storeRunnerTask(const ProgramFolder& folder, int chapters, int saveModel = 0) {
    SampleTask task;
    task.url = "http://127.0.0.1:1/c/";
    task.chapters = chapters;
    task.saveModel = saveModel;
    task.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
    auto id = storeSampleTask(folder, task);
    return id ? *id : 0;
}

// Writes "正文 <url>" (or textOf's text) into the chapter file after the gate accepts it; chapters
// named in failOnce fail their first capture, those in failAlways every one; statusOf may answer
// for the site (429 with a Retry-After...). Records how many captures ran at once.
class FakeCapture {
public:
    std::set<std::string> failOnce, failAlways;
    std::function<void(const std::string& url)> during;  // runs inside each capture
    std::function<std::string(const std::string& url)> textOf;
    // The site's status for this capture (200 when empty); 429 and 503 fail it.
    std::function<long(const std::string& url, std::string& retryAfter)> statusOf;
    bool writeFile = true;

    Status operator()(const std::string& url, const CaptureRequest& r, int, int, const ChapterGate& gate,
                      CaptureAnswer& answer) {
        const int now = ++m_live;
        {
            std::lock_guard lock(m_mutex);
            m_maxLive = std::max(m_maxLive, now);
            m_calls.push_back(url);
            m_concurrency.push_back(now);
        }
        if (during) {
            during(url);
        }
        bool fail = failAlways.count(url) > 0;
        {
            std::lock_guard lock(m_mutex);
            if (failOnce.count(url) && !m_failed.count(url)) {
                m_failed.insert(url);
                fail = true;
            }
        }
        // A capture that failed on its own got no answer, as a time-out or a reset does.
        answer.status = statusOf ? statusOf(url, answer.retryAfter) : fail ? 0 : 200;
        const std::string text = textOf ? textOf(url) : "\n正文 " + url + "\n第二行";
        Status result = success();
        if (fail || answer.status == 429 || answer.status == 503) {
            result = Status::failure("fake failure");
        } else if (gate && !(answer.rejection = gate(text)).empty()) {
            result = Status::failure(answer.rejection);
        } else if (writeFile) {
            if (!writeTextFile(std::filesystem::path(r[14]) / r[16], text, r[15]).ok()) {
                result = Status::failure("write");
            }
        }
        --m_live;
        return result;
    }

    int maxLive() const { return m_maxLive; }
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<int> concurrency() const {
        std::lock_guard lock(m_mutex);
        return m_concurrency;
    }

private:
    mutable std::mutex m_mutex;
    std::atomic<int> m_live{0};
    int m_maxLive = 0;
    std::vector<std::string> m_calls;
    std::vector<int> m_concurrency;
    std::set<std::string> m_failed;
};

}  // namespace tomewick::test
