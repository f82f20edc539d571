#!/usr/bin/env python3
"""Reads a run's strace log (see the runner's trace option) and checks that
every temporary output file was reached by its name only to be created
(O_CREAT|O_EXCL), renamed or removed: written, examined and changed through
its descriptor alone. A file written without a name (O_TMPFILE) and named
at the end by linkat from its descriptor, as
    linkat(AT_FDCWD, "/proc/self/fd/N", DIR, ".quorvane-XXXXXX", AT_SYMLINK_FOLLOW)
    linkat(N, "", DIR, ".quorvane-XXXXXX", AT_EMPTY_PATH)
counts as created there. Prints what it saw; status 1 on a call that
breaks the rule, or when no temporary file was made at all.

    trace_temporaires.py TRACE [EXPECTED_COUNT]
"""
import re
import sys

APPEL = re.compile(r"^(?:\[pid\s+)?\d*\]?\s*([a-z0-9_]+)\((.*)$")
PAR_NOM = {"renameat", "renameat2", "rename", "unlinkat", "unlink"}
# linkat's two paths and its flags.
LINKAT = re.compile(r'linkat\([^,]+, "([^"]*)", [^,]+, "([^"]*)", ([A-Z_|0-9]+)')
DESCRIPTEUR = re.compile(r"/proc/(?:self|[0-9]+)/fd/[0-9]+")


def nomme_un_descripteur(ligne):
    """The new name, when the line is a linkat that names an open file from
    its descriptor; None otherwise."""
    m = LINKAT.search(ligne)
    if m is None:
        return None
    ancien, nouveau, drapeaux = m.groups()
    par_descripteur = (ancien == "" and "AT_EMPTY_PATH" in drapeaux) \
        or (DESCRIPTEUR.fullmatch(ancien) and "AT_SYMLINK_FOLLOW" in drapeaux)
    return nouveau if par_descripteur and ".quorvane-" in nouveau else None


def main():
    chemin = sys.argv[1]
    attendus = int(sys.argv[2]) if len(sys.argv) > 2 else None
    crees, fautes = [], []
    with open(chemin, errors="replace") as f:
        for ligne in f:
            if ".quorvane-" not in ligne:
                continue
            m = APPEL.match(ligne.strip())
            appel = m.group(1) if m else "?"
            if appel in ("openat", "open") and "O_CREAT" in ligne and "O_EXCL" in ligne:
                crees.append(re.search(r'"([^"]*\.quorvane-[^"]*)"', ligne).group(1))
            elif appel == "linkat" and (nom := nomme_un_descripteur(ligne)):
                crees.append(nom)
            elif appel not in PAR_NOM:
                fautes.append(ligne.strip())
    print("temporary files made: %s" % ", ".join(crees))
    if fautes:
        print("reached by name otherwise than to be created, renamed or removed:\n" + "\n".join(fautes))
        return 1
    if not crees or (attendus is not None and len(crees) != attendus):
        print("expected %s temporary files" % (attendus if attendus is not None else "some"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
