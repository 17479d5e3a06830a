// Rows of run-all.sh's summary table from a benchmark program: appended to
// the file that BENCH_TABLE names (see bench-table.sh); nothing without it.
// Peak memories do not apply within one process and are left as "-";
// time_aim is the ratio ours / peer the row aims at (0: none).
#ifndef BENCH_TABLE_H
#define BENCH_TABLE_H

#include <stdio.h>
#include <stdlib.h>

inline void bench_row(const char *work, double ours_seconds, double peer_seconds, double time_aim = 0)
{
    const char *name = getenv("BENCH_TABLE");
    FILE *table = name && *name ? fopen(name, "a") : nullptr;
    if (!table)
        return;
    char aim[32] = "-";
    if (time_aim > 0)
        snprintf(aim, sizeof aim, "%g", time_aim);
    fprintf(table, "%s\t%.4f\t%.4f\t-\t-\t%s\t-\n", work, ours_seconds, peer_seconds, aim);
    fclose(table);
}

#endif
