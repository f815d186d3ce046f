#pragma once

// A file sink that shows a full disk without filling one.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/file_utils.h"

namespace tomewick::test {

// A disk sink that fails with "no space left" once `limit` bytes have been written in total.
class FailAfterBytesSink : public FileSink {
public:
    explicit FailAfterBytesSink(std::size_t limit);
    ~FailAfterBytesSink() override;
    Status create(const std::filesystem::path& file) override;
    Status write(std::string_view bytes) override;
    Status finish(Durability durability) override;
    void abandon() override;

private:
    std::size_t m_limit;
    std::size_t m_written = 0;
    std::unique_ptr<FileSink> m_disk;
};

}  // namespace tomewick::test
