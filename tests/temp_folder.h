// Temporary folders for tests: each made fresh under TMPDIR (mkdtemp, so no
// two runs share one) and removed with everything in it when it goes, so a
// test run leaves nothing behind, failed or not.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vistrel::testing {

class Temp_Folder {
public:
    explicit Temp_Folder(const std::string& prefix = "vistrel-test") {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / (prefix + "-XXXXXX")).string();
        if (ec) pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Temp_Folder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The folder of this run of the test program, removed when it ends: for
// what must outlive one test (a file set up before main). ctest runs every
// test case in a program of its own, so this is one test's folder too.
inline const Temp_Folder& Run_Temp_Folder() {
    static const Temp_Folder folder("vistrel-run");
    return folder;
}

}  // namespace vistrel::testing
