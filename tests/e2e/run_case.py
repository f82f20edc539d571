#!/usr/bin/env python3
"""Runs one end-to-end case against the built quorvane binary.

A case is one folder under tests/e2e/cases:

  args             the arguments, one per line (an empty line is an empty
                   argument); the program sees "quorvane" as its path
  setup            optional: a bash script run in the work folder first
  expected/status  the exit status
  expected/stdout  the exact standard output
  expected/stderr  the exact standard error ("Time (ms) = N" stands for any
                   timing value)
  expected/files/  every file the run leaves in the work folder, byte for byte
  no_sbml_check    optional: why the SBML documents of this case are not
                   loaded with libSBML (every other case's are, see
                   check_sbml.py)
  anything else    input files, copied into the work folder

The shared fixtures folder is reachable from the work folder as "fixtures/".
Run with --regen (or QUORVANE_REGEN=1) to rewrite expected/ from the actual
run once a change of output is intended.
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
NOT_INPUTS = {"args", "setup", "expected", "no_sbml_check"}
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
TIMING = re.compile(rb"Time \(ms\) = -?[0-9]+")


def normalise_stderr(data):
    return TIMING.sub(b"Time (ms) = N", data)


def is_sbml(path):
    with open(path, "rb") as f:
        return f.read(5) == b"<?xml"


def read_args(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return [a.decode("utf-8", "surrogateescape") for a in data.split(b"\n")]


def list_files(root, skip):
    found = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip]
        for name in files:
            full = os.path.join(folder, name)
            if full not in skip:
                found[os.path.relpath(full, root)] = full
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--regen", action="store_true")
    parser.add_argument("case")
    opts = parser.parse_args()
    regen = opts.regen or os.environ.get("QUORVANE_REGEN") == "1"
    case = os.path.abspath(opts.case)
    binary = os.path.abspath(opts.bin)
    expected = os.path.join(case, "expected")

    with tempfile.TemporaryDirectory(prefix="quorvane-e2e-") as work:
        inputs = set()
        for name in os.listdir(case):
            if name in NOT_INPUTS:
                continue
            src, dst = os.path.join(case, name), os.path.join(work, name)
            if os.path.isdir(src):
                shutil.copytree(src, dst)
            else:
                shutil.copy2(src, dst)
            inputs.add(dst)
        os.symlink(FIXTURES, os.path.join(work, "fixtures"))
        inputs.add(os.path.join(work, "fixtures"))
        if os.path.exists(os.path.join(case, "setup")):
            subprocess.run(["bash", os.path.join(case, "setup")], cwd=work, check=True)
            inputs |= set(list_files(work, inputs).values())

        args = read_args(os.path.join(case, "args"))
        run = subprocess.run(["quorvane"] + args, executable=binary, cwd=work,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        actual = {"status": (str(run.returncode) + "\n").encode(), "stdout": run.stdout,
                  "stderr": normalise_stderr(run.stderr)}
        outputs = list_files(work, inputs)

        if regen:
            if os.path.isdir(expected):
                shutil.rmtree(expected)
            os.makedirs(os.path.join(expected, "files"))
            for key, data in actual.items():
                with open(os.path.join(expected, key), "wb") as f:
                    f.write(data)
            for rel, full in outputs.items():
                dst = os.path.join(expected, "files", rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copy2(full, dst)
            print("regenerated", os.path.basename(case))
            return 0

        failures = []
        for key, data in actual.items():
            with open(os.path.join(expected, key), "rb") as f:
                want = f.read()
            if data != want:
                failures.append("%s differs:\n--- expected\n%s\n--- actual\n%s" % (
                    key, want.decode("utf-8", "replace"), data.decode("utf-8", "replace")))
        want_files = list_files(os.path.join(expected, "files"), set()) \
            if os.path.isdir(os.path.join(expected, "files")) else {}
        for rel in sorted(set(want_files) | set(outputs)):
            if rel not in outputs:
                failures.append("missing output file " + rel)
            elif rel not in want_files:
                failures.append("unexpected output file " + rel)
            elif not filecmp.cmp(want_files[rel], outputs[rel], shallow=False):
                failures.append("output file %s differs (diff %s %s)" % (
                    rel, want_files[rel], outputs[rel]))
                subprocess.run(["diff", want_files[rel], outputs[rel]])
        documents = [full for full in outputs.values() if is_sbml(full)]
        if documents and not os.path.exists(os.path.join(case, "no_sbml_check")):
            check = subprocess.run([PYTHON, os.path.join(HERE, "check_sbml.py")] + documents,
                                   capture_output=True, text=True)
            if check.returncode != 0:
                failures.append("libSBML rejects the output:\n" + check.stdout + check.stderr)
        if failures:
            print("\n".join(failures))
            return 1
        print("ok", os.path.basename(case))
        return 0


if __name__ == "__main__":
    sys.exit(main())
