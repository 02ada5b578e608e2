# The benchmark table, from the lines "case size run microseconds rss-KiB" that
# bench/run collects, the facts of the inputs ("kind size bytes units") in the
# file named by -v facts=FILE, and the instructions of single runs ("case size
# count", empty when perf cannot count them) in -v instructions=FILE, and those
# of callgrind at full size (the same lines) in -v callgrind=FILE.

function median(key,    n, k, j, v, t) {
    n = count[key]
    if (n == 0)
        return 0
    for (k = 1; k <= n; k++)
        v[k] = value[key, k]
    for (k = 2; k <= n; k++)
        for (j = k; j > 1 && v[j - 1] > v[j]; j--) {
            t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
        }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}

function minimum(key,    k, m) {
    m = value[key, 1]
    for (k = 2; k <= count[key]; k++)
        if (value[key, k] < m)
            m = value[key, k]
    return m
}

function maxRss(key,    k, m) {
    m = 0
    for (k = 1; k <= count[key]; k++)
        if (rss[key, k] > m)
            m = rss[key, k]
    return m
}

function log2(x) { return log(x) / log(2) }

# One program's row: its case and input kind, its peer's case and kind, the
# peer's measure ("time", "per unit"), and the figure to reach.
function row(label, name, kind, peer, peerKind, floor, how, target,
             t, th, tp, tf, ratio, mb, growth, fastest, instr, rq, rf, perUnit) {
    t = median(name SUBSEP 1) / 1e6
    th = median(name SUBSEP 0.5) / 1e6
    tp = median(peer SUBSEP 1) / 1e6
    tf = median(floor SUBSEP 1) / 1e6
    mb = bytes[kind, 1] / 1e6
    growth = th > 0 ? log2(t / th) : 0
    fastest = log2(minimum(name SUBSEP 1) / minimum(name SUBSEP 0.5))
    if (how == "per unit")
        ratio = (t / units[kind, 1]) / (tp / units[peerKind, 1])
    else
        ratio = t / tp
    instr = ((name, 1) in counted) && ((name, 0.5) in counted) ? sprintf("%5.2f", log2(counted[name, 1] / counted[name, 0.5])) : "    -"
    rq = maxRss(name SUBSEP 0.25) / 1024
    rf = maxRss(name SUBSEP 1) / 1024
    perUnit = (name in callgrindIr) ? sprintf("%10.0f", callgrindIr[name] / units[kind, 1]) : sprintf("%10s", "-")
    printf "| %-22s | %7.1f | %9d | %7.3f | %7.1f | %8.1f | %6.2fM | %s | %5.1f / %5.1f |  %5.2f / %5.2f / %s | %-13s %7.3f | %5.2f | %-22s | %6.3f |\n",
        label, mb, units[kind, 1], t, mb / t, (tf > 0 ? mb / tf : 0), units[kind, 1] / t / 1e6, perUnit, rq, rf, growth, fastest, instr, peer, tp, ratio, target, tf
}

BEGIN {
    while ((getline line < facts) > 0) {
        split(line, f, " ")
        bytes[f[1], f[2] + 0] = f[3]
        units[f[1], f[2] + 0] = f[4]
    }
    while (instructions != "" && (getline line < instructions) > 0) {
        split(line, f, " ")
        if (f[3] + 0 > 0)
            counted[f[1], f[2] + 0] = f[3]
    }
    while (callgrind != "" && (getline line < callgrind) > 0) {
        split(line, f, " ")
        if (f[3] + 0 > 0)
            callgrindIr[f[1]] = f[3]
    }
}

{
    key = $1 SUBSEP ($2 + 0)
    n = ++count[key]
    value[key, n] = $4
    rss[key, n] = $5
    if (!(($1) in seen)) {
        seen[$1] = 1
        names[++nameCount] = $1
    }
}

END {
    print ""
    print "Full size; median wall time of every round; MB = 10^6 bytes of input; units are events"
    print "(lines for scorecomp); RSS = peak resident memory in MiB at quarter / full size;"
    print "growth = log2(full / half) of the median times / of the fastest runs / of the instructions"
    print "(perf stat; '-' when perf cannot count them);"
    print "ratio = time / peer time (per unit where the figure says so); cat MB/s = cat of the same input;"
    print "instr/unit = instructions of one full-size run (callgrind; '-' without valgrind) per unit."
    print ""
    print "| program                |      MB |     units |  time s |    MB/s | cat MB/s | units/s | instr/unit |  RSS q / full | growth med/min/instr  | peer            time s | ratio | figure to reach        | cat s  |"
    print "|------------------------|---------|-----------|---------|---------|----------|---------|------------|---------------|-----------------------|-----------------------|-------|------------------------|--------|"
    row("smfscore", "smfscore", "midi", "midicsv", "midi", "cat-midi", "time", "<= 0.5 x midicsv")
    row("smfscore never-ending", "smfscore-never", "never", "midicsv-never", "never", "cat-never", "time", "growth <= 1.1")
    row("wrkexport", "wrkexport", "work", "midicsv", "midi", "cat-work", "per unit", "<= 0.5 x midicsv/event")
    row("wrkroll", "wrkroll", "work", "wrkexport", "work", "cat-work", "time", "<= 3 x wrkexport")
    row("wrkimport", "wrkimport", "ascii", "csvmidi", "midi", "cat-ascii", "per unit", "<= 0.5 x csvmidi/event")
    row("scorecomp", "scorecomp", "score", "csvmidi", "csv", "cat-score", "per unit", "<= 1.0 x csvmidi/line")
    row("wrkcopyist", "wrkcopyist", "work", "cat-work", "work", "cat-work", "time", "<= 4 x cat")
    row("wrkmidi", "wrkmidi", "work", "csvmidi", "midi", "cat-work", "per unit", "<= 0.2 x csvmidi/event")
    row("wrkxml", "wrkxml", "work", "wrkexport", "work", "cat-work", "time", "<= 3 x wrkexport")
    row("midiwrk", "midiwrk", "midi", "midicsv", "midi", "cat-midi", "time", "<= 0.3 x midicsv")
    print ""
    print "Every case by size: median seconds (peak RSS MiB)"
    printf "%-16s", "case"
    split("0.25 0.5 1", s, " ")
    for (k = 1; k <= 3; k++)
        printf " %20s", "size " s[k]
    print ""
    for (i = 1; i <= nameCount; i++) {
        printf "%-16s", names[i]
        for (k = 1; k <= 3; k++) {
            key = names[i] SUBSEP (s[k] + 0)
            printf " %11.4f (%6.1f)", median(key) / 1e6, maxRss(key) / 1024
        }
        print ""
    }
}
