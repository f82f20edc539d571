#!/usr/bin/env python3
"""Creates an end-to-end case and records its expected results from a run.

    tests/e2e/new_case.py NAME [--bin build/quorvane] [--shim LIBRARY] -- ARG...

Writes tests/e2e/cases/NAME/args (one argument per line), then runs the case
with --regen. Put input files into the case folder (or use fixtures/...) and
read the recorded expected/ files before committing them: they are what the
test will hold the program to.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    argv = sys.argv[1:]
    args = []
    if "--" in argv:
        cut = argv.index("--")
        argv, args = argv[:cut], argv[cut + 1:]
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "quorvane"))
    parser.add_argument("--shim", default=os.path.join(HERE, "..", "..", "build", "tests", "libliens_proteges.so"))
    opts = parser.parse_args(argv)
    case = os.path.join(HERE, "cases", opts.name)
    os.makedirs(case, exist_ok=True)
    with open(os.path.join(case, "args"), "w") as f:
        f.write("".join(a + "\n" for a in args))
    shim = ["--shim", opts.shim] if os.path.exists(opts.shim) else []
    return subprocess.run([sys.executable, os.path.join(HERE, "run_case.py"), "--regen",
                           "--bin", opts.bin] + shim + [case]).returncode


if __name__ == "__main__":
    sys.exit(main())
