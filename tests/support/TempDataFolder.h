#pragma once

// A fresh temporary folder that KLEO_HOME points at for the length of a test, so that the data
// folder, the preferences folder and the plug-in folder all lie inside it; removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace kleo::test
{
class TempDataFolder
{
public:
    TempDataFolder()
    {
        if (const char* old = std::getenv("KLEO_HOME"))
            previous_ = old;
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt)
        {
            auto candidate = base / ("kleo-test-" + std::to_string(rd()) + "-" + std::to_string(attempt));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec))
                root_ = candidate;
        }
        if (root_.empty())
            throw std::runtime_error("cannot create a temporary folder");
        ::setenv("KLEO_HOME", root_.c_str(), 1);
    }

    ~TempDataFolder()
    {
        if (previous_)
            ::setenv("KLEO_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("KLEO_HOME");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The folders that kleo::paths derives from KLEO_HOME.
    std::filesystem::path dataRoot() const { return root_ / "data"; }
    std::filesystem::path configRoot() const { return root_ / "config"; }
    // The product's data folder.
    std::filesystem::path dataFolder() const { return dataRoot() / "kleovarn V"; }

    // Small file helpers for building and checking folder trees.
    static void writeFile(const std::filesystem::path& p, const std::string& bytes)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), (std::streamsize) bytes.size());
    }
    static std::string readFile(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

// Fixture form: every test gets its own folder.
class TempDataFolderTest : public ::testing::Test
{
protected:
    TempDataFolder temp;
};
} // namespace kleo::test
