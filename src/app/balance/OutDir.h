#pragma once
// The folder an output goes into. The tool writes only into a new or empty folder, or into one
// that an earlier output of the same kind made: that one holds the marker file `.balance-out`,
// which only the tool writes and which lists what it wrote. Anything else in the folder is the
// user's: it is never deleted, and a file of the user's where this output would write stops
// the output before anything is touched.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace balance {

class OutDir {
public:
    // `kind`: "run", "compare" or "sweep". `files`: the names this output writes at the top of
    // the folder; `trees`: the sub-folders (relative) that it fills, each wholly its own.
    static std::optional<OutDir> Claim(const std::filesystem::path& path, const std::string& kind,
                                       const std::vector<std::string>& files, const std::vector<std::string>& trees,
                                       std::string& error);

    // Deletes what the earlier output wrote, makes the folder and writes the marker.
    bool Begin(std::string& error);
    // Records in the marker every file and folder now in it that is not the user's.
    void Finish() const;

    const std::filesystem::path& path() const { return path_; }

    static constexpr const char* kMarker = ".balance-out";

private:
    std::filesystem::path path_;
    std::string kind_;
    std::vector<std::string> files_;
    std::vector<std::string> trees_;
    std::set<std::string> oldFiles_, oldDirs_, oldTrees_;  // what the earlier output listed
    std::set<std::string> foreign_;                        // what is the user's
};

}  // namespace balance
