/*
 * Decides whether a folder may take an output and clears an earlier one out of it, keeping entries
 * that are not the tool's. Claim only reads: it sorts what it finds by the marker file's list and
 * refuses a folder with contents but no valid marker. Begin relies on that sorting, as it removes
 * what is not in foreign_, then writes a marker claiming the files and trees to come. Finish
 * replaces it with a list of what is there, for the next Claim to read.
 */
#include "app/balance/OutDir.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace balance {

namespace fs = std::filesystem;

namespace {

std::string Header(const std::string& kind) { return "duel balance output 1 " + kind; }

// A path the marker may name: relative, inside the folder.
bool SafeRelative(const std::string& rel) {
    // These paths decide what Begin may delete, so "/etc" and "a/../../b" are both refused.
    if (rel.empty() || rel.front() == '/') return false;
    for (const fs::path& part : fs::path(rel)) {
        if (part == ".." || part == ".") return false;
    }
    return true;
}

bool Under(const std::string& rel, const std::string& tree) {
    // The '/' test keeps siblings apart: "values/30" is under "values", "values2" is not.
    return rel == tree || (rel.size() > tree.size() && rel.compare(0, tree.size(), tree) == 0 && rel[tree.size()] == '/');
}

// Every entry under `root`, relative, without following links.
std::vector<std::pair<std::string, bool>> Walk(const fs::path& root) {
    std::vector<std::pair<std::string, bool>> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end; it.increment(ec)) {
        // A link to a folder counts as a file, so Begin removes the link itself and not what it
        // points to.
        const bool dir = it->is_directory(ec) && !it->is_symlink(ec);
        out.emplace_back(fs::relative(it->path(), root, ec).generic_string(), dir);
    }
    return out;
}

}  // namespace

std::optional<OutDir> OutDir::Claim(const fs::path& path, const std::string& kind, const std::vector<std::string>& files,
                                    const std::vector<std::string>& trees, std::string& error) {
    OutDir d;
    d.path_ = path;
    d.kind_ = kind;
    d.files_ = files;
    d.trees_ = trees;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A new folder, like an empty one below, needs no marker: the old and foreign sets stay empty.
    if (!fs::exists(st)) return d;
    if (!fs::is_directory(st)) {
        error = path.string() + " is not a folder";
        return std::nullopt;
    }
    const auto entries = Walk(path);
    if (entries.empty()) return d;

    const std::string hint = "; name a new or empty folder, or one an earlier balance " + kind + " wrote";
    std::ifstream marker(path / kMarker);
    std::string line;
    if (!marker || !std::getline(marker, line) || line.rfind("duel balance output 1 ", 0) != 0) {
        error = path.string() + " holds files that the balance tool did not write (" + entries.front().first + ")" + hint;
        return std::nullopt;
    }
    if (line != Header(kind)) {
        // Header("") is the part before the kind, so cutting its length off the line leaves the
        // kind found, such as "sweep".
        error = path.string() + " holds a balance " + line.substr(Header("").size()) + ", not a " + kind + hint;
        return std::nullopt;
    }
    for (int n = 2; std::getline(marker, line); ++n) {
        const std::string rel = line.size() > 2 ? line.substr(2) : "";
        if ((line.rfind("f ", 0) != 0 && line.rfind("d ", 0) != 0 && line.rfind("t ", 0) != 0) || !SafeRelative(rel)) {
            error = (path / kMarker).string() + " line " + std::to_string(n) + " is not the tool's" + hint;
            return std::nullopt;
        }
        (line[0] == 'f' ? d.oldFiles_ : line[0] == 'd' ? d.oldDirs_ : d.oldTrees_).insert(rel);
    }
    for (const auto& [rel, dir] : entries) {
        if (rel == kMarker) continue;
        bool ours = d.oldFiles_.contains(rel) || d.oldDirs_.contains(rel);
        // A tree line stays in the marker when an output did not reach Finish; whatever lies under
        // it then counts as that output's.
        for (const std::string& t : d.oldTrees_) ours = ours || Under(rel, t);
        if (ours) continue;
        const bool collides = std::find(files.begin(), files.end(), rel) != files.end() ||
                              std::any_of(trees.begin(), trees.end(), [&](const std::string& t) { return Under(rel, t); });
        // A foreign folder that is, or contains, a tree to be written is no clash, as the output
        // can go inside it. With the tree "values", a folder "values" is kept as foreign, but a
        // file "values/x" is refused.
        if (collides && !(dir && std::any_of(trees.begin(), trees.end(), [&](const std::string& t) { return Under(t, rel); }))) {
            error = (path / rel).string() + " is not the tool's and this " + kind + " would write there" + hint;
            return std::nullopt;
        }
        d.foreign_.insert(rel);
    }
    return d;
}

bool OutDir::Begin(std::string& error) {
    std::error_code ec;
    // Everything in the folder is the earlier output's or the user's (Claim sorted them): the
    // earlier output's files go, then its folders from the deepest, each only once it is empty.
    std::vector<std::string> dirs;
    for (const auto& [rel, dir] : Walk(path_)) {
        if (foreign_.contains(rel) || rel == kMarker) continue;
        if (dir) {
            dirs.push_back(rel);
        } else {
            fs::remove(path_ / rel, ec);
        }
    }
    // A path is longer than that of any folder above it, so sorting by length puts children before
    // their parents. fs::remove does not delete a folder that still holds something, which keeps
    // foreign files in place.
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& d : dirs) fs::remove(path_ / d, ec);
    fs::create_directories(path_, ec);
    if (ec) {
        error = "cannot create " + path_.string() + ": " + ec.message();
        return false;
    }
    // Until the output ends, the marker claims what it is about to write.
    std::ofstream m(path_ / kMarker, std::ios::trunc);
    m << Header(kind_) << '\n';
    for (const std::string& f : files_) m << "f " << f << '\n';
    for (const std::string& t : trees_) m << "t " << t << '\n';
    m.flush();
    if (!m) {
        error = "cannot write " + (path_ / kMarker).string();
        return false;
    }
    return true;
}

void OutDir::Finish() const {
    std::ostringstream m;
    m << Header(kind_) << '\n';
    for (const auto& [rel, dir] : Walk(path_)) {
        // Foreign entries stay out of the list, or the next run would take them for its own and
        // delete them.
        if (rel == kMarker || rel == std::string(kMarker) + ".tmp" || foreign_.contains(rel)) continue;
        m << (dir ? "d " : "f ") << rel << '\n';
    }
    // Written beside the marker and renamed over it, so a stop during the write leaves Begin's
    // marker in place. The inner block closes the stream before the rename.
    const fs::path tmp = path_ / (std::string(kMarker) + ".tmp");
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << m.str();
    }
    std::error_code ec;
    fs::rename(tmp, path_ / kMarker, ec);
}

}  // namespace balance
