#!/usr/bin/env python3
"""Loads SBML documents with libSBML and fails on any error or fatal error.

    check_sbml.py FILE...

The general and identifier checks, the SBO checks and the modelling-practice
checks run. The unit-consistency checks are off: the tool writes no units on
species or kinetics by design (it describes network structure, not a
simulatable model), so every document would draw unit warnings that say
nothing about its validity.
"""
import sys

try:
    import libsbml
except ImportError:
    sys.exit("libSBML's Python module is missing (Debian package python3-sbml5; "
             "run with /usr/bin/python3)")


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
