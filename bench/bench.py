#!/usr/bin/env python3
"""Benchmark of quorvane on synthetic networks.

    python3 bench/bench.py [--sizes 10000,100000,1000000] [--binary build/quorvane]
                           [--work DIR] [--timeout S] [--compare N]

For each size N it generates (once, then reuses) a network of N reactions and
2N inhibitions with the generator beside it (gen_network.py), gzip-compressed, into the work
folder (bench/data/ by default, ignored by git). It then runs a fixed set of
queries on it, one at a time, each in a fresh empty folder, and measures:

- wall time and peak memory (maximum resident set size of the program,
  taken by a small launcher compiled once with the C compiler, see below);
- the floor: the time `gzip -dc` takes to decompress the inputs that the
  query reads (into /dev/null), plus the time `cat` takes to write a copy of
  each file the run wrote into a new file beside it, measured in the same
  run; the ratio wall / floor says how far the program is from just reading
  its input and writing its output;
- the memory ratio: peak memory / (uncompressed inputs + outputs);
- a digest of everything the run produced, to check that two builds give
  the same results at sizes the differential check does not reach.

The results are printed as a Markdown table. At the end, unless --compare 0,
the differential check (tests/differential/check.py) runs that many cases
of each family against the reference build of the same tree.

Standard library only, plus a C compiler for the launcher.
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
GENERATOR = os.path.join(HERE, "gen_network.py")
SEED = 1
MB = 1024 * 1024
TIMING = re.compile(rb"Time \(ms\) = -?[0-9]+")

# The queries. REACTIONS and INHIBITIONS stand for the generated files, RARE
# for the input of the generator's third suggestion at that size. The hub
# names (ATP, ADP, pyruvate, acetyl-CoA) hold fixed top ranks of the
# generator's vocabulary, so they exist at every size. A missing kinetic
# value is held as 100000 and fails an interval below that, so the strict
# intervals leave little, while an upper bound of 100000 keeps the reactions
# without values and only drops those whose values lie outside.
QUERIES = [
    ("hub-d2-bi",
     "hub input without outputs at distance 2, with inhibitions",
     ["-in", "atp", "-d", "2", "-bi", "INHIBITIONS"]),
    ("hub-hub-d4-sd-bi",
     "hub input and hub output at distance 4 and below, with inhibitions",
     ["-in", "atp", "-out", "adp", "-d", "4", "-sd", "-bi", "INHIBITIONS"]),
    ("mid-d3-filters",
     "mid-frequency input and output at distance 3, strict Km and pH intervals",
     ["-in", "pyruvate", "-out", "acetyl-CoA", "-d", "3", "-km", "0.01:10", "-ph", "6:8"]),
    ("mid-d3-loose",
     "the same with intervals that keep missing values",
     ["-in", "pyruvate", "-out", "acetyl-CoA", "-d", "3", "-km", "0.01:100000",
      "-ph", "6:100000"]),
    ("mid-d3-loose-mto-list",
     "the same written as equations (-mto) and as a reaction list (-l)",
     ["-in", "pyruvate", "-out", "acetyl-CoA", "-d", "3", "-km", "0.01:100000",
      "-ph", "6:100000", "-mto", "-l", "list.tsv"]),
    ("nad-co2-d3-bi",
     "cofactor input and output at distance 3, Km and pH intervals, with inhibitions",
     ["-in", "nad+", "-out", "co2", "-d", "3", "-km", "0.01:20", "-ph", "6:8.5", "-bi", "INHIBITIONS"]),
    ("rare-d2-bi",
     "the generator's rare input at distance 2, with inhibitions",
     ["-in", "RARE", "-d", "2", "-bi", "INHIBITIONS"]),
]


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# Data

def dataset(work, size):
    """Generates the network of `size` reactions once; returns its description."""
    folder = os.path.join(work, "network-%d-seed%d" % (size, SEED))
    info_path = os.path.join(folder, "info.json")
    if all(os.path.exists(os.path.join(folder, n))
           for n in ("info.json", "reactions.tsv.gz", "inhibitions.tsv.gz")):
        with open(info_path) as f:
            return json.load(f)
    command = [sys.executable, GENERATOR, "--reactions", str(size),
               "--inhibitions", str(2 * size), "--seed", str(SEED), "--gzip"]
    log("generating %d reactions: %s --out %s" % (size, " ".join(command[1:]), folder))
    # Written aside and moved into place when complete, so that an
    # interrupted generation is never reused.
    os.makedirs(work, exist_ok=True)
    staging = tempfile.mkdtemp(prefix="network-%d." % size, dir=work)
    try:
        gen = subprocess.run(command + ["--out", staging], capture_output=True, text=True)
        if gen.returncode != 0:
            sys.exit("bench.py: the generator failed:\n" + gen.stderr)
        suggestions = [shlex.split(line) for line in gen.stdout.splitlines() if line.strip()]
        rare = None
        if len(suggestions) >= 3 and "-in" in suggestions[2]:
            rare = suggestions[2][suggestions[2].index("-in") + 1]
        if rare is None:
            sys.exit("bench.py: the generator suggested no rare input:\n" + gen.stdout)
        shown = [os.path.relpath(GENERATOR, REPO)] + command[2:]
        info = {"size": size, "seed": SEED, "generator": " ".join(shown),
                "rare": rare, "suggestions": gen.stdout.replace(staging, folder)}
        for key, name in (("reactions", "reactions.tsv.gz"), ("inhibitions", "inhibitions.tsv.gz")):
            info[key + "_uncompressed"] = uncompressed_size(os.path.join(staging, name))
        with open(os.path.join(staging, "info.json"), "w") as f:
            json.dump(info, f, indent=1)
        if os.path.exists(folder):
            shutil.rmtree(folder)
        os.rename(staging, folder)
    finally:
        if os.path.exists(staging):
            shutil.rmtree(staging)
    return info


def uncompressed_size(path):
    total = 0
    with gzip.open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return total
            total += len(block)


# ---------------------------------------------------------------------------
# Measures

# The runs go through this small launcher. A process started straight from
# Python would report Python's own resident size as its peak (fork, vfork
# and posix_spawn all carry the parent's size into the child's ru_maxrss
# across exec), which swamps small runs. The launcher's own child starts from
# a tiny process, so wait4 there gives the program's own peak. It also times
# the run, enforces the timeout and the address-space limit.
LAUNCHER_SOURCE = r"""
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* usage: launcher REPORT TIMEOUT_S AS_LIMIT_BYTES EXECUTABLE ARGV0 ARGS...
   REPORT gets one line: exit|signal|timeout CODE MAXRSS_KB WALL_S */
static volatile pid_t child;
static volatile sig_atomic_t expired;

static void on_alarm(int sig)
{
    (void)sig;
    expired = 1;
    kill(child, SIGKILL);
}

int main(int argc, char **argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: %s REPORT TIMEOUT AS_LIMIT EXECUTABLE ARGV0 [ARGS...]\n", argv[0]);
        return 2;
    }
    double timeout = atof(argv[2]);
    unsigned long long limit = strtoull(argv[3], NULL, 10);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (limit > 0) {
            struct rlimit rl = {(rlim_t)limit, (rlim_t)limit};
            setrlimit(RLIMIT_AS, &rl);
        }
        execv(argv[4], argv + 5);
        fprintf(stderr, "cannot run %s: %s\n", argv[4], strerror(errno));
        _exit(127);
    }
    child = pid;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, NULL);
    struct itimerval it;
    memset(&it, 0, sizeof it);
    it.it_value.tv_sec = (time_t)timeout;
    it.it_value.tv_usec = (suseconds_t)((timeout - (double)(time_t)timeout) * 1e6);
    setitimer(ITIMER_REAL, &it, NULL);
    int status;
    struct rusage ru;
    while (wait4(pid, &status, 0, &ru) < 0)
        if (errno != EINTR) {
            perror("wait4");
            return 2;
        }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    memset(&it, 0, sizeof it);
    setitimer(ITIMER_REAL, &it, NULL);
    FILE *report = fopen(argv[1], "w");
    if (report == NULL) {
        perror(argv[1]);
        return 2;
    }
    const char *how = expired ? "timeout" : WIFEXITED(status) ? "exit" : "signal";
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    fprintf(report, "%s %d %ld %.9f\n", how, code, ru.ru_maxrss,
            (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) * 1e-9);
    return fclose(report) == 0 ? 0 : 2;
}
"""


def launcher(work):
    """Compiles the launcher once into WORK/launcher-HASH/."""
    tag = hashlib.sha256(LAUNCHER_SOURCE.encode()).hexdigest()[:10]
    folder = os.path.join(work, "launcher-" + tag)
    binary = os.path.join(folder, "launcher")
    if os.access(binary, os.X_OK):
        return binary
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "launcher.c")
    with open(source, "w") as f:
        f.write(LAUNCHER_SOURCE)
    compilers = [os.environ["CC"]] if os.environ.get("CC") else []
    compilers += ["cc", "gcc", "clang"]
    errors = []
    for cc in compilers:
        if shutil.which(cc) is None:
            continue
        staging = binary + ".%d" % os.getpid()
        build = subprocess.run([cc, "-O2", "-o", staging, source], capture_output=True, text=True)
        if build.returncode == 0:
            os.replace(staging, binary)
            return binary
        errors.append("%s: %s" % (cc, build.stderr.strip()))
    sys.exit("bench.py: cannot compile the launcher %s (a C compiler is needed)\n%s"
             % (source, "\n".join(errors)))


def run_measured(opts, args, cwd, stdout, stderr, report):
    """Runs the binary; returns (wall seconds, peak RSS bytes, exit status,
    or None on timeout, or -N when killed by signal N)."""
    command = [opts.launcher, report, repr(opts.timeout), str(opts.memory_limit * MB),
               opts.binary, "quorvane"] + args
    proc = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=stderr, timeout=opts.timeout + 60)
    if proc.returncode != 0:
        sys.exit("bench.py: the launcher failed (status %d), see %s" % (proc.returncode, cwd))
    with open(report) as f:
        how, code, maxrss, wall = f.read().split()
    status = {"exit": int(code), "signal": -int(code), "timeout": None}[how]
    return float(wall), int(maxrss) * 1024, status


def timed(command, into=None):
    """Seconds that the command takes, its standard output sent to the file
    named into (then removed), or to /dev/null."""
    start = time.perf_counter()
    if into is None:
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    else:
        with open(into, "wb") as out:
            subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, check=True)
    elapsed = time.perf_counter() - start
    if into is not None:
        os.remove(into)
    return elapsed


def floor_of(read, outputs):
    """The floor of a query: decompressing the inputs it reads, plus writing
    a copy of the files it wrote beside them; each the best of three, since
    it is a lower bound and one slow start would swamp it on small inputs."""
    floor = min(timed(["gzip", "-dc"] + read) for _ in range(3))
    for path in outputs:
        floor += min(timed(["cat", path], into=path + ".floor-copy") for _ in range(3))
    return floor


def written_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, n) for n in names]
    return sorted(found)


def digest(scratch, cwd, outputs, status):
    """A short fingerprint of everything the run produced (exit status,
    standard output, standard error with the timing masked, files written),
    so that two builds can be checked for identical results at sizes that
    the differential check does not reach."""
    h = hashlib.sha256(b"status %d\0" % status)
    with open(os.path.join(scratch, "stdout"), "rb") as f:
        h.update(b"stdout\0%s\0" % f.read())
    with open(os.path.join(scratch, "stderr"), "rb") as f:
        h.update(b"stderr\0%s\0" % TIMING.sub(b"Time (ms) = N", f.read()))
    for path in outputs:
        h.update(b"file %s %d\0" % (os.path.relpath(path, cwd).encode(), os.path.getsize(path)))
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
    return h.hexdigest()[:12]


def run_query(opts, info, data_folder, name, template):
    inputs = {"REACTIONS": os.path.join(data_folder, "reactions.tsv.gz"),
              "INHIBITIONS": os.path.join(data_folder, "inhibitions.tsv.gz"),
              "RARE": info["rare"]}
    args = [inputs.get(a, a) for a in template]
    args += ["-br", inputs["REACTIONS"], "-o", "out.xml"]
    read = [inputs["REACTIONS"]] + ([inputs["INHIBITIONS"]] if "-bi" in template else [])
    input_bytes = info["reactions_uncompressed"] + (
        info["inhibitions_uncompressed"] if "-bi" in template else 0)

    runs = os.path.join(opts.work, "runs")
    os.makedirs(runs, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="%s-%d." % (name, info["size"]), dir=runs)
    try:
        cwd = os.path.join(scratch, "run")
        os.mkdir(cwd)
        err_path = os.path.join(scratch, "stderr")
        with open(os.path.join(scratch, "stdout"), "wb") as out, open(err_path, "wb") as err:
            wall, peak, status = run_measured(opts, args, cwd, out, err,
                                              os.path.join(scratch, "report"))
        result = {"size": info["size"], "query": name, "args": args, "wall": wall,
                  "peak": peak, "status": status, "inputs": input_bytes}
        if status is None:
            return result
        outputs = written_files(cwd)
        result["outputs"] = sum(os.path.getsize(p) for p in outputs)
        result["digest"] = digest(scratch, cwd, outputs, status)
        result["floor"] = floor_of(read, outputs)
        if status != 0:
            with open(err_path, "rb") as f:
                result["error"] = f.read()[-2000:].decode("utf-8", "replace")
        return result
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# ---------------------------------------------------------------------------
# Report

def table(results, timeout):
    head = ["size", "query", "wall (s)", "floor (s)", "ratio", "peak (MB)",
            "inputs (MB)", "outputs (MB)", "memory ratio", "exit", "digest"]
    rows = [head, ["---:", "---"] + ["---:"] * (len(head) - 2)]
    for r in results:
        row = ["{:,}".format(r["size"]), r["query"]]
        if r["status"] is None:
            # the peak so far, up to the kill
            row += ["> %g" % timeout, "", "", ">= %.1f" % (r["peak"] / MB),
                    "%.1f" % (r["inputs"] / MB), "", "", "timeout", ""]
        else:
            data = r["inputs"] + r["outputs"]
            row += ["%.3f" % r["wall"], "%.3f" % r["floor"],
                    "%.1f" % (r["wall"] / r["floor"]) if r["floor"] > 0 else "",
                    "%.1f" % (r["peak"] / MB), "%.1f" % (r["inputs"] / MB),
                    "%.2f" % (r["outputs"] / MB),
                    "%.2f" % (r["peak"] / data) if data else "", str(r["status"]),
                    "`%s`" % r["digest"]]
        rows.append(row)
    return "\n".join("| " + " | ".join(row) + " |" for row in rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--sizes", default="10000,100000,1000000",
                    help="reactions counts, comma-separated (default 10000,100000,1000000)")
    ap.add_argument("--binary", default=os.path.join(REPO, "build", "quorvane"),
                    help="binary to measure (default build/quorvane)")
    ap.add_argument("--work", default=os.path.join(HERE, "data"),
                    help="folder for generated networks and run folders (default bench/data)")
    ap.add_argument("--timeout", type=float, default=600, help="seconds allowed to one query")
    ap.add_argument("--queries", help="only these queries, comma-separated: "
                    + ",".join(q[0] for q in QUERIES))
    ap.add_argument("--memory-limit", type=int, default=16384,
                    help="address-space limit of a run in MB, 0 for none (default 16384)")
    ap.add_argument("--hub-limit", type=int, default=100000,
                    help="largest size at which the hub queries run (default 100000): at 1,000,000 "
                         "reactions their networks make SBML documents of tens of gigabytes")
    ap.add_argument("--compare", type=int, default=1000,
                    help="cases per family of the differential check afterwards, 0 to skip (default 1000)")
    ap.add_argument("--reference-binary", help="passed to the differential check")
    opts = ap.parse_args()
    opts.binary = os.path.abspath(opts.binary)
    opts.work = os.path.abspath(opts.work)
    sizes = [int(s.replace("_", "")) for s in opts.sizes.split(",") if s.strip()]
    queries = QUERIES
    if opts.queries:
        wanted = opts.queries.split(",")
        unknown = set(wanted) - {q[0] for q in QUERIES}
        if unknown:
            ap.error("unknown queries: " + ", ".join(sorted(unknown)))
        queries = [q for q in QUERIES if q[0] in wanted]
    if not os.access(opts.binary, os.X_OK):
        sys.exit("bench.py: no binary at %s (build it first)" % opts.binary)
    if not os.path.exists(GENERATOR):
        sys.exit("bench.py: no generator at %s" % GENERATOR)

    opts.launcher = launcher(opts.work)
    results = []
    infos = []
    for size in sizes:
        info = dataset(opts.work, size)
        infos.append(info)
        folder = os.path.join(opts.work, "network-%d-seed%d" % (size, SEED))
        for name, _, template in queries:
            if name.startswith("hub") and size > opts.hub_limit:
                log("%s at %d reactions: not run (--hub-limit %d)" % (name, size, opts.hub_limit))
                continue
            log("%s at %d reactions ..." % (name, size))
            r = run_query(opts, info, folder, name, template)
            results.append(r)
            if r["status"] is None:
                log("    > %g s (timeout)" % opts.timeout)
            else:
                log("    %.3f s, %.1f MB, exit %d" % (r["wall"], r["peak"] / MB, r["status"]))
                if r["status"] != 0:
                    log("    " + r["error"].strip().replace("\n", "\n    "))

    shown = os.path.relpath(opts.binary, REPO)
    print("Binary: `%s`  " % (opts.binary if shown.startswith("..") else shown))
    for info in infos:
        print("Network of %s reactions: `python3 %s --out DIR`, rare input `%s`  " % (
            "{:,}".format(info["size"]), info["generator"], info["rare"]))
    print()
    print(table(results, opts.timeout))
    print()
    for name, text, template in queries:
        print("- `%s`: %s: `%s -br REACTIONS -o out.xml`" % (
            name, text, " ".join(shlex.quote(a) for a in template)))
    print()
    sys.stdout.flush()

    status = 1 if any(r["status"] not in (0, None) for r in results) else 0
    if opts.compare > 0:
        command = [sys.executable, os.path.join(REPO, "tests", "differential", "check.py"),
                   "--cases", str(opts.compare), "--binary", opts.binary]
        if opts.reference_binary:
            command += ["--reference-binary", opts.reference_binary]
        if subprocess.run(command).returncode != 0:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
