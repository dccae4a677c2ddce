#pragma once
// The comparison of two runs and the sweep of one field over several values.
#include "app/balance/Options.h"

namespace balance {

// balance --compare A B --out C: delta.csv (the difference of the win rates per profile and
// level, its interval and a test of it), the charts of both runs on shared scales, a delta
// chart and report.html.
int Compare(const Options& o);

// balance --sweep FIELD=V1,V2,...: one run per value into values/, the same seeds each, then
// sweep.csv, sweep.png and report.html with the outcomes against the value.
int Sweep(const Options& o);

}  // namespace balance
