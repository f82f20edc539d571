#!/usr/bin/env python3
"""Differential check: the fast build of quorvane against the reference build.

    python3 tests/differential/check.py [--binary build/quorvane]
        [--reference-binary PATH] [--cases N | --cases FAMILY:N,FAMILY:N,...]
        [--seed S] [--fresh N] [--jobs J] [--work DIR] [--timeout S]

Both builds come from the same tree: the default build runs the fast forms
of the search, the processing, the link insertion and the SBML writer, and
the reference build (-DQUORVANE_REFERENCE=ON) the straightforward ones. The
reference is configured and built into build-reference/ (Release, tests
off) unless --reference-binary names a ready binary; the candidate is
build/quorvane unless --binary says otherwise.

Each case is drawn by one family (families/) from the seed, the family's
name and the case number, so a run is reproducible. Its input files go into
a folder of their own; the reference and the candidate run it in two empty
sibling folders with the same arguments and the same argv[0], and one case
in three runs the candidate once more under another allocator behaviour
(no thread cache, freed memory overwritten), so that a cache keyed by an
address that a freed object leaves to a new one shows. The exit status,
standard output, standard error (the number of "Time (ms) = N" masked) and
every file written must be the same bytes in all runs.

--cases gives the number of cases of every family, or a plan with a number
per family (families left out run none). --fresh N adds N cases per family
drawn from a fresh random seed, which is printed. A differing case is shown
with a short diff and saved under WORK/failures/FAMILY-seed-S-case-I/: its
inputs, args (one per line), run.sh (bash run.sh BINARY reruns it) and the
outputs of every run. The exit status is 1 on any difference, and when the
reference cannot be built or a binary is missing.

Standard library only.
"""
import argparse
import concurrent.futures
import difflib
import os
import random
import re
import secrets
import shlex
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

from families import FAMILIES  # noqa: E402

PROGRAM_NAME = "quorvane"  # argv[0] of every run
TIMING = re.compile(rb"Time \(ms\) = -?[0-9]+")
# The second allocator behaviour: no per-thread cache (freed blocks go back
# to the arenas and come back in another order) and every allocated or freed
# block filled with a byte pattern.
ALLOCATOR_ENV = {"GLIBC_TUNABLES": "glibc.malloc.tcache_count=0:glibc.malloc.perturb=165"}
ALLOCATOR_EVERY = 3
# Chunks of cases handed to a worker at once.
CHUNK = 25
# Failing cases whose small input files are printed in full in the log.
SHOWN_INPUTS = 3


def fail(message):
    print("check.py: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


# ---------------------------------------------------------------------------
# One case, in a worker process

class Worker:
    """What every case of a worker needs; set once per process."""
    reference = candidate = scratch = failures = None
    timeout = 60.0


def init_worker(reference, candidate, scratch_root, failures, timeout):
    Worker.reference = reference
    Worker.candidate = candidate
    Worker.failures = failures
    Worker.timeout = timeout
    Worker.scratch = os.path.join(scratch_root, "worker-%d" % os.getpid())
    os.makedirs(Worker.scratch, exist_ok=True)


def run(binary, args, folder, env=None):
    os.mkdir(folder)
    environment = None
    if env:
        environment = dict(os.environ)
        environment.update(env)
    try:
        p = subprocess.run([PROGRAM_NAME] + args, executable=binary, cwd=folder, env=environment,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=Worker.timeout)
        result = {"status": str(p.returncode).encode(), "stdout": p.stdout,
                  "stderr": TIMING.sub(b"Time (ms) = N", p.stderr)}
    except subprocess.TimeoutExpired as e:
        result = {"status": b"timeout", "stdout": e.stdout or b"",
                  "stderr": TIMING.sub(b"Time (ms) = N", e.stderr or b"")}
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                files[os.path.relpath(full, folder)] = f.read()
    result["files"] = files
    return result


def differences(a, b):
    out = []
    for key in ("status", "stdout", "stderr"):
        if a[key] != b[key]:
            out.append((key, a[key], b[key]))
    for name in sorted(set(a["files"]) | set(b["files"])):
        x, y = a["files"].get(name), b["files"].get(name)
        if x != y:
            out.append(("file " + name, x, y))
    return out


def short_diff(label, x, y, names, limit=30):
    if x is None or y is None:
        return ["  %s: only written by the %s" % (label, names[1] if x is None else names[0])]
    lines = list(difflib.unified_diff(
        x.decode("utf-8", "replace").splitlines(), y.decode("utf-8", "replace").splitlines(),
        names[0], names[1], lineterm="", n=1))
    if len(lines) > limit:
        lines = lines[:limit] + ["... (%d more lines)" % (len(lines) - limit)]
    return ["  %s differs:" % label] + ["    " + line for line in lines]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def save_case(folder, files, args, results):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    for name, data in files.items():
        write(os.path.join(folder, "inputs", name), data)
    write(os.path.join(folder, "args"),
          "".join(a + "\n" for a in args).encode("utf-8", "surrogateescape"))
    write(os.path.join(folder, "run.sh"), (
        "#!/usr/bin/env bash\n"
        "# usage: bash run.sh BINARY   (runs the case in ./work; inputs in ./inputs)\n"
        "# the second allocator behaviour: %s bash run.sh BINARY\n"
        "set -e\nbinary=$(realpath \"$1\")\ncd \"$(dirname \"$0\")\"\n"
        "rm -rf work && mkdir work && cd work\nexec -a %s \"$binary\" %s\n"
        % (" ".join("%s=%s" % kv for kv in ALLOCATOR_ENV.items()), PROGRAM_NAME,
           " ".join(shlex.quote(a) for a in args))).encode("utf-8", "surrogateescape"))
    for side, result in results.items():
        for key in ("status", "stdout", "stderr"):
            write(os.path.join(folder, side, key), result[key])
        os.makedirs(os.path.join(folder, side, "files"), exist_ok=True)
        for name, data in result["files"].items():
            write(os.path.join(folder, side, "files", name), data)


def check_case(family, seed, index, allocator):
    """None when every run agrees, else the report of the case."""
    files, args = FAMILIES[family](case_rng(seed, family, index))
    folder = os.path.join(Worker.scratch, "case")
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.mkdir(folder)
    os.mkdir(os.path.join(folder, "inputs"))
    for name, data in files.items():
        with open(os.path.join(folder, "inputs", name), "wb") as f:
            f.write(data)
    results = {"reference": run(Worker.reference, args, os.path.join(folder, "reference")),
               "candidate": run(Worker.candidate, args, os.path.join(folder, "candidate"))}
    if allocator:
        results["candidate-allocator"] = run(Worker.candidate, args,
                                             os.path.join(folder, "candidate-allocator"), ALLOCATOR_ENV)
    shutil.rmtree(folder)

    found = []
    for other in ("candidate", "candidate-allocator"):
        if other in results:
            base = "reference" if other == "candidate" else "candidate"
            for label, x, y in differences(results[base], results[other]):
                found.append((base, other, label, x, y))
    timeouts = [side for side, r in results.items() if r["status"] == b"timeout"]
    if not found and not timeouts:
        return None

    name = "%s-seed-%s-case-%d" % (family, seed, index)
    saved = os.path.join(Worker.failures, name)
    save_case(saved, files, args, results)
    report = ["%s case %d (seed %s) differs: %s %s" % (
        family, index, seed, PROGRAM_NAME, " ".join(shlex.quote(a) for a in args))]
    if timeouts:
        report.append("  timed out (%g s): %s" % (Worker.timeout, ", ".join(timeouts)))
    for base, other, label, x, y in found:
        report += short_diff("%s (%s / %s)" % (label, base, other), x, y, (base, other))
    report.append("  saved in " + saved)
    return {"report": "\n".join(report), "inputs": files}


def check_chunk(family, seed, indices):
    """Runs the cases of one chunk: [(index, report or None)]."""
    out = []
    for index in indices:
        out.append((index, check_case(family, seed, index, index % ALLOCATOR_EVERY == ALLOCATOR_EVERY - 1)))
    return out


def case_rng(seed, family, index):
    return random.Random("%s-%s-%d" % (seed, family, index))


# ---------------------------------------------------------------------------
# The reference build

def build_reference(work, jobs):
    build = os.path.join(REPO, "build-reference")
    log_path = os.path.join(work, "reference-build.log")
    os.makedirs(work, exist_ok=True)
    steps = [
        ["cmake", "-S", REPO, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUORVANE_REFERENCE=ON",
         "-DQUORVANE_TESTS=OFF"],
        ["cmake", "--build", build, "-j%d" % jobs, "--target", PROGRAM_NAME],
    ]
    print("building the reference in %s (log: %s)" % (build, log_path), flush=True)
    t0 = time.monotonic()
    with open(log_path, "wb") as log:
        for step in steps:
            try:
                status = subprocess.run(step, stdout=log, stderr=subprocess.STDOUT).returncode
            except OSError as e:
                fail("building the reference failed: %s" % e)
            if status != 0:
                with open(log_path, "rb") as f:
                    tail = f.read()[-4000:].decode("utf-8", "replace")
                fail("building the reference failed (%s):\n%s\nlog: %s" % (" ".join(step[:3]), tail, log_path))
    print("reference built in %.1f s" % (time.monotonic() - t0), flush=True)
    return os.path.join(build, PROGRAM_NAME)


# ---------------------------------------------------------------------------

def parse_plan(text):
    text = text.strip()
    if text.isdigit():
        return {family: int(text) for family in FAMILIES}
    plan = {}
    for item in text.split(","):
        family, colon, count = item.strip().partition(":")
        if family not in FAMILIES or not colon or not count.isdigit():
            raise argparse.ArgumentTypeError(
                "%r: expected N or FAMILY:N,... with FAMILY among %s" % (item, ", ".join(FAMILIES)))
        plan[family] = int(count)
    return plan


def show_inputs(files, limit=4000):
    lines = []
    for name, data in sorted(files.items()):
        if len(data) > limit or data[:2] == b"\x1f\x8b":
            lines.append("  --- %s: %d bytes (see the saved case)" % (name, len(data)))
            continue
        lines.append("  --- %s" % name)
        lines += ["  | " + line for line in data.decode("utf-8", "replace").splitlines()]
    return "\n".join(lines)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=os.path.join(REPO, "build", PROGRAM_NAME),
                    help="candidate binary (default build/quorvane)")
    ap.add_argument("--reference-binary", help="reference binary; nothing is built")
    ap.add_argument("--cases", type=parse_plan, default=parse_plan("300"),
                    help="cases per family (N), or per named family (FAMILY:N,...); default 300 each")
    ap.add_argument("--seed", default="1", help="seed of the cases (default 1)")
    ap.add_argument("--fresh", type=int, default=0, metavar="N",
                    help="N more cases per family from a fresh random seed, which is printed")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4, help="worker processes")
    ap.add_argument("--work", default=os.path.join(REPO, "build-differential"),
                    help="folder for scratch runs, the reference build log and saved failing cases "
                         "(default build-differential)")
    ap.add_argument("--timeout", type=float, default=60, help="seconds allowed to one run")
    opts = ap.parse_args(argv)
    work = os.path.abspath(opts.work)
    failures = os.path.join(work, "failures")
    scratch = os.path.join(work, "scratch")

    candidate = os.path.abspath(opts.binary)
    if not os.access(candidate, os.X_OK):
        fail("no candidate binary at %s (build it first)" % candidate)
    if opts.reference_binary:
        reference = os.path.abspath(opts.reference_binary)
    else:
        reference = build_reference(work, max(1, opts.jobs))
    if not os.access(reference, os.X_OK):
        fail("no reference binary at %s" % reference)

    runs = [(opts.seed, opts.cases)]
    if opts.fresh > 0:
        fresh_seed = str(secrets.randbelow(10 ** 9))
        runs.append((fresh_seed, {family: opts.fresh for family in FAMILIES}))
        print("fresh seed %s (rerun with --seed %s --cases %d)" % (fresh_seed, fresh_seed, opts.fresh),
              flush=True)
    print("reference: %s\ncandidate: %s" % (reference, candidate), flush=True)
    for path in (scratch, failures):
        if os.path.exists(path):
            shutil.rmtree(path)
    os.makedirs(scratch)

    rows = []
    reports = []
    started = time.monotonic()
    with concurrent.futures.ProcessPoolExecutor(
            max_workers=max(1, opts.jobs), initializer=init_worker,
            initargs=(reference, candidate, scratch, failures, opts.timeout)) as pool:
        for seed, plan in runs:
            for family, count in plan.items():
                if count <= 0:
                    continue
                t0 = time.monotonic()
                futures = [pool.submit(check_chunk, family, seed, range(start, min(count, start + CHUNK)))
                           for start in range(0, count, CHUNK)]
                differing = 0
                for future in futures:
                    for index, result in future.result():
                        if result is not None:
                            differing += 1
                            if len(reports) < SHOWN_INPUTS:
                                result["report"] += "\n  inputs:\n" + show_inputs(result["inputs"])
                            reports.append(result["report"])
                            print(result["report"], flush=True)
                seconds = time.monotonic() - t0
                rows.append((family, seed, count, differing, seconds))
                print("%-8s seed %-10s %6d cases %4d differing %7.1f s" % (family, seed, count, differing, seconds),
                      flush=True)
    shutil.rmtree(scratch, ignore_errors=True)

    total = sum(r[2] for r in rows)
    differing = sum(r[3] for r in rows)
    print("\n| family | seed | cases | differing | seconds |\n|---|---|---:|---:|---:|")
    for family, seed, count, diff, seconds in rows:
        print("| %s | %s | %d | %d | %.1f |" % (family, seed, count, diff, seconds))
    print("%d cases, %d differing, %.1f s" % (total, differing, time.monotonic() - started))
    if differing:
        print("differing cases saved in %s" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
