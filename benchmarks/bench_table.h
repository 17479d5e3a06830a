// Rows of run-all.sh's summary table from a benchmark program: appended to
// the file that BENCH_TABLE names (see bench-table.sh); nothing without it.
// Peak memories do not apply within one process and are left as "-".
#ifndef BENCH_TABLE_H
#define BENCH_TABLE_H

#include <stdio.h>
#include <stdlib.h>

inline void bench_row(const char *work, double ours_seconds, double peer_seconds)
{
    const char *name = getenv("BENCH_TABLE");
    FILE *table = name && *name ? fopen(name, "a") : nullptr;
    if (!table)
        return;
    fprintf(table, "%s\t%.4f\t%.4f\t-\t-\n", work, ours_seconds, peer_seconds);
    fclose(table);
}

#endif
