// balance --compare A B --out C: what changed from run A to run B.
#include "app/balance/Compare.h"

#include <cstdio>
#include <filesystem>

#include "app/balance/OutDir.h"
#include "app/balance/Report.h"
#include "app/balance/Run.h"

namespace balance {

namespace fs = std::filesystem;

std::vector<std::string> CompareFiles() {
    return {"delta.csv",   "report.html", "delta.png",  "winrate.png",  "coins.png",
            "sources.png", "balance.png", "funnel.png", "duration.png", "strength.png"};
}

int Compare(const Options& o) {
    for (const std::string& d : o.compare) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(d) / "summary.csv", ec)) {
            Fail(d + " is not a balance run (no summary.csv)");
            return 2;
        }
    }
    // Both runs' files are checked before anything is written: a hand-edited CSV is refused
    // with its file and line named, and no part of a report is left.
    if (const int rc = RunReport({"check", o.compare[0], o.compare[1]}); rc != 0) return rc == 2 ? 2 : 3;
    std::string error;
    std::optional<OutDir> dir = OutDir::Claim(o.out, "compare", CompareFiles(), {}, error);
    if (!dir || !dir->Begin(error)) {
        Fail(error);
        return 2;
    }
    const int rc = RunReport({"compare", dir->path().string(), o.compare[0], o.compare[1]});
    dir->Finish();
    if (rc != 0) {
        Fail("the comparison's report script failed (see above)");
        return rc == 2 ? 2 : 3;
    }
    std::printf("balance: comparison in %s\n", (dir->path() / "report.html").string().c_str());
    return 0;
}

}  // namespace balance
