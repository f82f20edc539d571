#!/usr/bin/env python3
"""Loads SBML documents with libSBML and fails on any error or fatal error.

    check_sbml.py FILE...

The general and identifier checks, the SBO checks and the modelling-practice
checks run. The unit-consistency checks are off: the tool writes no units on
species or kinetics by design (it describes network structure, not a
simulatable model), so every document would draw unit warnings that say
nothing about its validity.

Without libSBML's Python module (Debian: python3-sbml5) it exits with 77,
the status that CTest reports as skipped, or with 1 when the environment
holds QUORVANE_REQUIRE_LIBSBML=1.
"""
import os
import sys

SKIPPED = 77

try:
    import libsbml
except ImportError:
    # Without the module only the loads cannot be made: the end-to-end
    # cases still compare their bytes, so they are skipped rather than
    # failed, unless the environment asks for them (as CI does).
    missing = "libSBML's Python module is missing from %s" % sys.executable
    if os.environ.get("QUORVANE_REQUIRE_LIBSBML") == "1":
        print("%s, and QUORVANE_REQUIRE_LIBSBML=1 requires it: install Debian's python3-sbml5" % missing)
        sys.exit(1)
    print("skipped: %s: install Debian's python3-sbml5 to load the SBML documents" % missing)
    sys.exit(SKIPPED)


def problems(path):
    document = libsbml.readSBMLFromFile(path)
    document.setConsistencyChecks(libsbml.LIBSBML_CAT_UNITS_CONSISTENCY, False)
    document.checkConsistency()
    found = []
    for i in range(document.getNumErrors()):
        error = document.getError(i)
        if error.getSeverity() >= libsbml.LIBSBML_SEV_ERROR:
            found.append("%s: %s %d (line %d): %s" % (
                path, error.getSeverityAsString(), error.getErrorId(), error.getLine(),
                error.getMessage().strip()))
    return found


def main(paths):
    failures = [p for path in paths for p in problems(path)]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
