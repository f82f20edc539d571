#!/usr/bin/env python3
"""Checks that two builds of quorvane behave identically on random small cases.

    python3 bench/compare.py [--cases N] [--seed S] [--binary PATH]
                             [--reference REV | --reference-binary PATH]

The reference is a git revision of this repository, built once with CMake
(Release, tests off) from `git archive REV` into bench/data/reference-HASH/
and reused afterwards; the working tree is left alone. The candidate is the
current build (build/quorvane by default).

Each case writes a small random reactions file and inhibitions file, made to
hit the exact rules (letter case, H2O terms, coefficients, duplicates,
repeated EC numbers and qualifiers, interval bounds, malformed lines now and
then), and a random query over every option. Both binaries run it with the
same arguments, the same argv[0] and each in its own empty folder; their
standard output, standard error (the number of "Time (ms) = N" masked), exit
status and every file they wrote must be identical. A case that differs is
saved into a folder that is named in the report, and the exit status is 1.

Standard library only.
"""
import argparse
import concurrent.futures
import difflib
import gzip
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

REFERENCE_REVISION = "4f5c526"

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DEFAULT_WORK = os.path.join(HERE, "data")
PROGRAM_NAME = "quorvane"          # argv[0] of both runs
TIMING = re.compile(rb"Time \(ms\) = -?[0-9]+")

# ---------------------------------------------------------------------------
# Random data. Everything is drawn from small sets so that names, EC numbers
# and qualifiers collide often: that is where matching, ordering, merging and
# deduplication rules show.

BASE_NAMES = [
    "ATP", "ADP", "AMP", "NAD+", "NADH", "pyruvate", "acetyl-CoA", "CoA",
    "phosphate", "diphosphate", "CO2", "H+", "O2", "D-glucose",
    "D-glucose 6-phosphate", "glycerone phosphate", "L-glutamate",
    "2-oxoglutarate", "succinate", "fumarate", "(S)-malate", "oxaloacetate",
    "3-phospho-D-glycerate", "D-glyceraldehyde 3-phosphate", "5'-AMP",
    "L-serine", "glycine", "ethanol", "acetaldehyde",
]
# rarer names: characters that the writers have to escape or that the
# command line has to unescape, a non-ASCII name, a name with a bar
ODD_NAMES = ["R&D <x>", "\"quoted\" acid", "it's", "a;b", "back\\slash",
             "\u03b2-alanine", "tab end ", "  spaced  "]
EC_NUMBERS = ["1.1.1.1", "1.1.1.10", "1.1.1.2", "2.7.1.1"]
QUALIFIERS = ["Homo sapiens", "homo sapiens", "Escherichia coli", "NA",
              "Saccharomyces cerevisiae"]
ENZYMES = {
    "1.1.1.1": ["alcohol dehydrogenase", "Alcohol dehydrogenase", "ADH"],
    "1.1.1.10": ["L-xylulose reductase", "xylulose reductase"],
    "1.1.1.2": ["alcohol dehydrogenase (NADP+)", "aldehyde reductase"],
    "2.7.1.1": ["hexokinase", "Hexokinase", "glucokinase"],
    "9.9.9.9": ["unknown <enzyme> & co"],
}
KINETIC_VALUES = ["?", "?", "0.5", "7.25", "1e-05", "99999.99", "0.01", "10",
                  "3", "0.1"]
PH_VALUES = ["?", "?", "7", "6.5-8", "5.5", "8-9"]
INHIBITION_VALUES = ["?", "?", "0.5", "7.25", "1e-05", "99999.99", "0.02", "5"]
# Missing values are held as 100000 and the default bounds are -99999 and
# 99999, so the bounds around those numbers matter.
INTERVALS = ["0.1:10", "5:", ":8", "-99999:99999", "0.5", "1e-05:7.25", "6:8",
             "0:1", "7.25:7.25", "0.1:10", "5:", ":8", "-99999:99999", "6:8",
             ":100000", "99999:", "-99999:99998", "0:99999", "99999.99:100001"]
BAD_INTERVALS = ["abc", "8:2", "1:2:3", ":", "", "1e50:"]


def case_variant(rng, name):
    """The same name in another letter case (may come back unchanged)."""
    kind = rng.randrange(4)
    if kind == 0:
        return name.lower()
    if kind == 1:
        return name.upper()
    if kind == 2:
        return name[:1].swapcase() + name[1:]
    return "".join(c.swapcase() if rng.random() < 0.5 else c for c in name)


def make_vocabulary(rng):
    size = rng.randint(8, 20)
    names = rng.sample(BASE_NAMES, min(size, len(BASE_NAMES)))
    names.append("H2O")
    if rng.random() < 0.7:
        names.append("h2o")
    if rng.random() < 0.25:
        names.append(rng.choice(ODD_NAMES))
    if rng.random() < 0.05:
        names.append("?")
    # names that differ from another only in letter case
    for name in list(names):
        if rng.random() < 0.3:
            for _ in range(rng.randint(1, 2)):
                variant = case_variant(rng, name)
                if variant not in names:
                    names.append(variant)
    return names


def term(rng, vocab):
    name = rng.choice(vocab)
    r = rng.random()
    if r < 0.08:
        return "%s|%s" % (rng.choice(["2", "3", "1", "10"]), name)
    if r < 0.12:
        return "%s|H2O" % rng.choice(["2", "1"])
    if r < 0.14:
        return "2|h2o"
    return name


def side(rng, vocab):
    return [term(rng, vocab) for _ in range(rng.randint(1, 4))]


def kinetic_list(rng, count):
    if rng.random() < 0.03:
        return ""
    values = [rng.choice(KINETIC_VALUES) for _ in range(count)]
    if rng.random() < 0.03:
        values[0] = rng.choice(["0.5mM", "2e1", ".5", "+3"])
    return ";".join(values)


def reaction_fields(rng, vocab, ecs, qualifiers):
    ec = rng.choice(ecs)
    subs = side(rng, vocab)
    prods = side(rng, vocab)
    return [ec, rng.choice(ENZYMES[ec]), rng.choice(qualifiers), "-+-".join(subs),
            "-+-".join(prods),
            rng.choice(["r", "r", "?", "?", "R", ""]) if rng.random() < 0.05
            else rng.choice(["r", "?"]),
            kinetic_list(rng, rng.randint(1, len(subs) + 1)),
            kinetic_list(rng, rng.randint(1, 2)), rng.choice(PH_VALUES)]


def variant_of(rng, fields, vocab):
    """A line close to an existing one: the kind of near-duplicate that the
    reaction comparisons and the merging must tell apart, or not."""
    f = list(fields)
    kind = rng.randrange(6)
    if kind == 0:
        pass                                            # exact duplicate
    elif kind == 1:
        f[1] = rng.choice(ENZYMES[f[0]])                # other enzyme name
    elif kind == 2:
        f[6] = kinetic_list(rng, rng.randint(1, 3))     # other kinetic values
        f[7] = kinetic_list(rng, 1)
        f[8] = rng.choice(PH_VALUES)
    elif kind == 3:
        subs = f[3].split("-+-")                        # other order of substrates
        rng.shuffle(subs)
        f[3] = "-+-".join(subs)
    elif kind == 4:
        col = rng.choice([3, 4])                        # other letter case
        f[col] = "-+-".join(case_variant(rng, t) for t in f[col].split("-+-"))
    else:
        f[rng.choice([2, 5])] = rng.choice(["Homo sapiens", "homo sapiens", "r", "?"])
    return f


def reaction_lines(rng, vocab, ecs, qualifiers):
    count = rng.randint(5, 60)
    rows = []
    while len(rows) < count:
        if rows and rng.random() < 0.25:
            rows.append(variant_of(rng, rng.choice(rows), vocab))
        else:
            rows.append(reaction_fields(rng, vocab, ecs, qualifiers))
    lines = ["\t".join(r) for r in rows]
    if rng.random() < 0.03:
        # columns past the ninth are ignored
        i = rng.randrange(len(lines))
        lines[i] += "\textra\t"
    return lines, rows


def inhibition_lines(rng, vocab, ecs, qualifiers):
    count = rng.randint(5, 60)
    lines = []
    while len(lines) < count:
        if lines and rng.random() < 0.15:
            lines.append(rng.choice(lines))
            continue
        ec = rng.choice(ecs) if rng.random() < 0.95 else "9.9.9.9"
        name = rng.choice(vocab)
        if rng.random() < 0.2:
            name = case_variant(rng, name)
        elif rng.random() < 0.05:
            name = "inhibitor %d" % rng.randrange(3)
        lines.append("\t".join([ec, rng.choice(qualifiers), name,
                                rng.choice(INHIBITION_VALUES),
                                rng.choice(INHIBITION_VALUES)]))
    return lines


def bkms_line(rng, index, fields):
    def terms(text):
        out = []
        for t in text.split("-+-"):
            coef, bar, name = t.partition("|")
            out.append("%s %s" % (coef, name) if bar else t)
        return " + ".join(out)
    arrow = rng.choice([" = "] * 6 + [" <=> ", "<=>"])
    equation = terms(fields[3]) + arrow + terms(fields[4])
    if rng.random() < 0.05:
        equation = terms(fields[3])                      # no second side
    columns = [str(index), fields[0], fields[1], equation] + ["-"] * 15
    if rng.random() < 0.03:
        columns = columns[:3]
    return "\t".join(columns)


BKMS_HEADER = (
    "ID EC_Number   Recommended_Name    Reaction    Reaction_ID_BRENDA Reaction_ID_KEGG    "
    "Reaction_ID_MetaCyc    Reaction_ID_SABIO_RK    BRENDA_Pathway_Name    KEGG_Pathway_ID "
    "KEGG_Pathway_Name   MetaCyc_Pathway_ID MetaCyc_Pathway_Name    Stoichiometry_Check    "
    "Missing_Substrate   Missing_Product    Commentary_KEGG Commentary_MetaCyc  Remark")


def malform(rng, reactions, inhibitions):
    """Breaks one line, so that the error paths are compared too."""
    kind = rng.randrange(6)
    if kind == 0:
        i = rng.randrange(len(reactions))
        reactions[i] = "\t".join(reactions[i].split("\t")[:rng.randint(1, 8)])
    elif kind == 1:
        i = rng.randrange(len(reactions))
        f = reactions[i].split("\t")
        f[6] = "1;;2"
        reactions[i] = "\t".join(f)
    elif kind == 2:
        i = rng.randrange(len(reactions))
        f = reactions[i].split("\t")
        f[8] = "6-7-8"
        reactions[i] = "\t".join(f)
    elif kind == 3:
        i = rng.randrange(len(inhibitions))
        inhibitions[i] = "\t".join(inhibitions[i].split("\t")[:4])
    elif kind == 4:
        i = rng.randrange(len(reactions))
        f = reactions[i].split("\t")
        f[3] = "n|H2O-+-" + f[3]
        reactions[i] = "\t".join(f)
    else:
        i = rng.randrange(len(inhibitions))
        f = inhibitions[i].split("\t")
        f[rng.choice([3, 4])] = rng.choice(["abc", "1e999"])
        inhibitions[i] = "\t".join(f)


def encode(rng, lines):
    """File bytes: now and then CR LF endings, empty lines, no final newline."""
    if rng.random() < 0.1:
        lines = list(lines)
        for _ in range(rng.randint(1, 3)):
            lines.insert(rng.randrange(len(lines) + 1), "")
    eol = "\r\n" if rng.random() < 0.08 else "\n"
    text = eol.join(lines)
    if rng.random() < 0.9:
        text += eol
    data = text.encode("utf-8")
    if rng.random() < 0.08:
        data = gzip.compress(data, mtime=0)
    return data


def query_names(rng, vocab, count):
    names = []
    for _ in range(count):
        name = rng.choice(vocab) if rng.random() < 0.95 else "not a compound"
        r = rng.random()
        if r < 0.3:
            name = case_variant(rng, name)
        elif r < 0.35:
            name = name + " "
        names.append(name.replace("\\", "\\\\").replace(";", "\\;"))
    sep = ";" if rng.random() < 0.95 else ";;"
    return sep.join(names)


def make_query(rng, vocab):
    """Arguments of one run, as option groups in random order."""
    groups = [["-in", query_names(rng, vocab, rng.randint(1, 3))]]
    outputs = rng.random() < 0.6
    if outputs:
        groups.append(["-out", query_names(rng, vocab, rng.randint(1, 2))])
    if rng.random() < 0.9:
        groups.append(["-d", str(rng.randint(1, 4) if outputs else rng.randint(1, 2))])
    if rng.random() < 0.4:
        groups.append(["-sd" if rng.random() < 0.9 else "--smaller-distance"])
    groups.append(["-br", "../inputs/reactions.tsv"])
    if rng.random() < 0.8:
        groups.append(["-bi", "../inputs/inhibitions.tsv"])
    for option in ("-km", "-kcat", "-ph", "-ki", "-ic50"):
        if rng.random() < 0.15:
            groups.append([option, rng.choice(INTERVALS)])
    r = rng.random()
    groups.append(["-o", "out.xml" if r < 0.88 else "NULL" if r < 0.98 else "missing/out.xml"])
    if rng.random() < 0.25:
        groups.append(["-mto"])
    if rng.random() < 0.3:
        groups.append(["-l", "list.tsv" if rng.random() < 0.97 else "missing/list.tsv"])
    for option, chance in (("-ec", 0.25), ("-wmt", 0.2), ("-stat", 0.15), ("-chrono", 0.2)):
        if rng.random() < chance:
            groups.append([option])
    if rng.random() < 0.4:
        groups.append(["-v" if rng.random() < 0.9 else "--verbose"])
    rng.shuffle(groups)
    args = [a for g in groups for a in g]

    # Now and then a command line that must be refused (or the help).
    if rng.random() < 0.06:
        kind = rng.randrange(10)
        if kind == 0:
            args.insert(rng.randrange(len(args) + 1), rng.choice(["-h", "--help"]))
        elif kind == 1:
            args.insert(rng.randrange(len(args) + 1), rng.choice(["-x", "-D", "--in", "in"]))
        elif kind == 2:
            args.append(rng.choice(["-o", "-in", "-d", "-km"]))
        elif kind == 3:
            args += ["-d", rng.choice(["0", "5", "3" if not outputs else "7", "2x", "", "-1"])]
        elif kind == 4:
            args += [rng.choice(["-km", "-kcat", "-ph", "-ki", "-ic50"]), rng.choice(BAD_INTERVALS)]
        elif kind == 5:
            args = strip_option(args, "-in")
        elif kind == 6:
            args = strip_option(args, "-o")
        elif kind == 7:
            args += ["-bi", "../inputs/missing.tsv"]
        elif kind == 8:
            args += ["-br", "../inputs/missing.tsv"]
        else:
            args = []
    return args


def strip_option(args, option):
    out = []
    i = 0
    while i < len(args):
        if args[i] == option and i + 1 < len(args):
            i += 2
            continue
        out.append(args[i])
        i += 1
    return out


def make_case(seed, index):
    """Input files (name -> bytes) and arguments of case `index`."""
    rng = random.Random("%s-%d" % (seed, index))
    vocab = make_vocabulary(rng)
    ecs = rng.sample(EC_NUMBERS, rng.randint(2, 4))
    qualifiers = rng.sample(QUALIFIERS, rng.randint(2, 3))
    reactions, rows = reaction_lines(rng, vocab, ecs, qualifiers)
    inhibitions = inhibition_lines(rng, vocab, ecs, qualifiers)
    if rng.random() < 0.03:
        malform(rng, reactions, inhibitions)
    if rng.random() < 0.04:
        reactions = [BKMS_HEADER] + [bkms_line(rng, i + 1, f) for i, f in enumerate(rows)]
    files = {"reactions.tsv": encode(rng, reactions),
             "inhibitions.tsv": encode(rng, inhibitions)}
    return files, make_query(rng, vocab)


# ---------------------------------------------------------------------------
# Running and comparing

def run(binary, args, folder, timeout):
    os.makedirs(folder)
    try:
        p = subprocess.run([PROGRAM_NAME] + args, executable=binary, cwd=folder,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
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


def short_diff(label, x, y, limit=30):
    if x is None or y is None:
        return ["  %s: only written by the %s" % (label, "candidate" if x is None else "reference")]
    lines = list(difflib.unified_diff(
        x.decode("utf-8", "replace").splitlines(), y.decode("utf-8", "replace").splitlines(),
        "reference", "candidate", lineterm="", n=1))
    if len(lines) > limit:
        lines = lines[:limit] + ["... (%d more lines)" % (len(lines) - limit)]
    return ["  %s differs:" % label] + ["    " + l for l in lines]


def save_case(folder, files, args, results):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(os.path.join(folder, "inputs"))
    for name, data in files.items():
        with open(os.path.join(folder, "inputs", name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "args"), "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("".join(a + "\n" for a in args))
    with open(os.path.join(folder, "run.sh"), "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("#!/usr/bin/env bash\n"
                "# usage: bash run.sh BINARY   (runs the case in ./work; inputs in ./inputs)\n"
                "set -e\nbinary=$(realpath \"$1\")\ncd \"$(dirname \"$0\")\"\n"
                "rm -rf work && mkdir work && cd work\nexec -a %s \"$binary\" %s\n"
                % (PROGRAM_NAME, " ".join(shlex.quote(a) for a in args)))
    for side_name, result in results.items():
        base = os.path.join(folder, side_name)
        os.makedirs(os.path.join(base, "files"))
        for key in ("status", "stdout", "stderr"):
            with open(os.path.join(base, key), "wb") as f:
                f.write(result[key])
        for name, data in result["files"].items():
            path = os.path.join(base, "files", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


def check_case(index, opts, reference, candidate, scratch):
    files, args = make_case(opts.seed, index)
    folder = os.path.join(scratch, "case-%d" % index)
    os.makedirs(os.path.join(folder, "inputs"))
    for name, data in files.items():
        with open(os.path.join(folder, "inputs", name), "wb") as f:
            f.write(data)
    results = {"reference": run(reference, args, os.path.join(folder, "reference"), opts.timeout),
               "candidate": run(candidate, args, os.path.join(folder, "candidate"), opts.timeout)}
    shutil.rmtree(folder, ignore_errors=True)
    diffs = differences(results["reference"], results["candidate"])
    if not diffs and results["reference"]["status"] != b"timeout":
        return None
    if not diffs:
        diffs = [("status", b"timeout", b"timeout")]
    saved = os.path.join(opts.failures, "seed-%s-case-%d" % (opts.seed, index))
    save_case(saved, files, args, results)
    report = ["case %d (seed %s) differs: %s" % (index, opts.seed, PROGRAM_NAME + " "
                                                  + " ".join(shlex.quote(a) for a in args))]
    for label, x, y in diffs:
        report += short_diff(label, x, y)
    report.append("  saved in " + saved)
    return "\n".join(report)


# ---------------------------------------------------------------------------
# Reference build

def git(*args, **kw):
    return subprocess.run(["git", "-C", REPO] + list(args), check=True,
                          capture_output=True, **kw).stdout


def reference_binary(revision, work, jobs):
    """Builds `revision` once into WORK/reference-HASH/ and returns its binary."""
    try:
        commit = git("rev-parse", "--verify", "--short=12", revision + "^{commit}").decode().strip()
    except subprocess.CalledProcessError as e:
        sys.exit("compare.py: unknown revision %r: %s" % (revision, e.stderr.decode().strip()))
    folder = os.path.join(work, "reference-" + commit)
    binary = os.path.join(folder, "build", PROGRAM_NAME)
    if os.path.isfile(binary) and os.access(binary, os.X_OK):
        return binary
    os.makedirs(work, exist_ok=True)
    staging = tempfile.mkdtemp(prefix="reference-%s." % commit, dir=work)
    log_path = os.path.join(staging, "build.log")
    print("building reference %s (%s) in %s" % (revision, commit, folder), file=sys.stderr)
    src = os.path.join(staging, "src")
    build = os.path.join(staging, "build")
    os.makedirs(src)
    steps = [
        ["sh", "-c", 'git -C "$0" archive --format=tar "$1" | tar -x -C "$2"', REPO, commit, src],
        ["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUORVANE_TESTS=OFF"],
        ["cmake", "--build", build, "-j%d" % jobs, "--target", PROGRAM_NAME],
    ]
    with open(log_path, "wb") as log:
        for step in steps:
            if subprocess.run(step, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
                with open(log_path, "rb") as f:
                    tail = f.read()[-4000:].decode("utf-8", "replace")
                sys.exit("compare.py: building the reference failed (%s):\n%s\nlog: %s"
                         % (" ".join(step[:3]), tail, log_path))
    # Built aside and moved into place only when complete, so that an
    # interrupted build is never taken for a finished one. (The moved CMake
    # cache points at the old path; only the binary is used afterwards.)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.rename(staging, folder)
    return binary


# ---------------------------------------------------------------------------

def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cases", type=int, default=300, help="number of random cases (default 300)")
    ap.add_argument("--seed", default="1", help="seed of the random cases (default 1)")
    ap.add_argument("--binary", default=os.path.join(REPO, "build", PROGRAM_NAME),
                    help="candidate binary (default build/quorvane)")
    ap.add_argument("--reference", default=REFERENCE_REVISION,
                    help="git revision built as the reference (default %s)" % REFERENCE_REVISION)
    ap.add_argument("--reference-binary", help="use this binary as the reference, build nothing")
    ap.add_argument("--work", default=DEFAULT_WORK,
                    help="folder for the reference build and saved cases (default bench/data)")
    ap.add_argument("--failures", help="folder for saved differing cases "
                    "(default WORK/compare-failures)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4, help="parallel cases")
    ap.add_argument("--timeout", type=float, default=60, help="seconds allowed to one run")
    opts = ap.parse_args(argv)
    opts.work = os.path.abspath(opts.work)
    opts.failures = os.path.abspath(opts.failures or os.path.join(opts.work, "compare-failures"))

    candidate = os.path.abspath(opts.binary)
    if not os.access(candidate, os.X_OK):
        sys.exit("compare.py: no candidate binary at %s (build it first)" % candidate)
    if opts.reference_binary:
        reference = os.path.abspath(opts.reference_binary)
        if not os.access(reference, os.X_OK):
            sys.exit("compare.py: no reference binary at %s" % reference)
    else:
        reference = reference_binary(opts.reference, opts.work, opts.jobs)
    print("reference: %s\ncandidate: %s\n%d cases, seed %s"
          % (reference, candidate, opts.cases, opts.seed), file=sys.stderr)

    failed = 0
    with tempfile.TemporaryDirectory(prefix="quorvane-compare-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        futures = [pool.submit(check_case, i, opts, reference, candidate, scratch)
                   for i in range(opts.cases)]
        for future in futures:
            report = future.result()
            if report is not None:
                failed += 1
                print(report, flush=True)
    print("%d passed, %d failed" % (opts.cases - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
