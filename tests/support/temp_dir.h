#pragma once

// A fresh folder under the system's temporary folder, removed with its content at the end of the test.

#include <filesystem>
#include <string>

namespace tomewick::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tomewick-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Reads a whole file as bytes; empty when missing.
std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// Folder of the saved real pages, or empty when they are not beside the project.
std::filesystem::path realPagesDir();
// The project's source folder (for fixtures).
std::filesystem::path sourceDir();

}  // namespace tomewick::test
