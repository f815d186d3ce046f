#include "support/fail_after_bytes_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tomewick::test {

FailAfterBytesSink::FailAfterBytesSink(std::size_t limit) : m_limit(limit), m_disk(makeDiskSink()) {}
FailAfterBytesSink::~FailAfterBytesSink() = default;

Status FailAfterBytesSink::create(const std::filesystem::path& file) {
    return m_disk->create(file);
}

Status FailAfterBytesSink::write(std::string_view bytes) {
    const std::size_t room = m_limit - std::min(m_limit, m_written);
    if (bytes.size() <= room) {
        m_written += bytes.size();
        return m_disk->write(bytes);
    }
    // Part of the bytes land, as on a disk that fills up mid-write.
    m_written += room;
    Status partial = m_disk->write(bytes.substr(0, room));
    (void)partial;
    return Status::failure(std::strerror(ENOSPC));
}

Status FailAfterBytesSink::finish(Durability durability) {
    return m_disk->finish(durability);
}

void FailAfterBytesSink::abandon() {
    m_disk->abandon();
}

}  // namespace tomewick::test
