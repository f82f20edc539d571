#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the test fixtures.

    python3 fuzz/graines.py        (from the repository root)

Each seed is named by the SHA-1 of its bytes, as libFuzzer names the inputs
it keeps, so that a later -merge into the same folder adds no duplicate.
"""
import gzip
import hashlib
import pathlib

RACINE = pathlib.Path(__file__).resolve().parent.parent
E2E = RACINE / "tests" / "e2e"
CORPUS = RACINE / "fuzz" / "corpus"


def lire(chemin):
    return (E2E / chemin).read_bytes()


def ecrire(cible, octets):
    dossier = CORPUS / cible
    dossier.mkdir(parents=True, exist_ok=True)
    (dossier / hashlib.sha1(octets).hexdigest()).write_bytes(octets)


def gz(octets):
    return gzip.compress(octets, mtime=0)


REACTIONS = [
    "fixtures/glycolysis.tsv",
    "fixtures/join_routes.tsv",
    "fixtures/join_inhibitor.tsv",
    "cases/sbml_inhibitors/reactions.tsv",
    "cases/sbml_merging/reactions.tsv",
    "cases/text_kinetics/kinetics.tsv",
    "cases/text_merge_list_sbml/merge.tsv",
    "cases/sbml_escaped_names/reactions.tsv",
    "cases/join_direct_d2/direct.tsv",
]
INHIBITIONS = [
    "fixtures/glycolysis_inhibitions.tsv",
    "fixtures/join_routes_inhibitions.tsv",
    "fixtures/join_inhibitor_inhibitions.tsv",
    "cases/sbml_inhibitors/inhibitions.tsv",
]
BKMS = "cases/bkms_format_errors/reactions.tsv"


def lignes(chemin):
    return [l for l in lire(chemin).split(b"\n") if l]


def graines_ligne():
    inhibitions = [l for c in INHIBITIONS for l in lignes(c)]
    vues = set()
    k = 0
    for chemin in REACTIONS:
        for ligne in lignes(chemin):
            if ligne in vues:
                continue
            vues.add(ligne)
            ecrire("fuzz_ligne", ligne + b"\n" + inhibitions[k % len(inhibitions)])
            k += 1
    # One of each kind of unreadable line.
    for mauvaise in [
        b"1.1.1.1\tshort\n1.1.1.1\tHomo sapiens",
        b"1.1.1.1\tx\tq\ta\tb\t?\tabc\t?\t?\n1.1.1.1\tq\tw\tabc\t?",
        b"1.1.1.1\tx\tq\ta\tb\t?\t?\t;1\t6-7-8\n1.1.1.1\tq\tw\t?\t1e99",
        b"1.1.1.1\tx\tq\tx|a\t2|b\tr\t?\t?\t-7\x001.1.1.1\tq",
    ]:
        ecrire("fuzz_ligne", mauvaise)


def graines_chargement():
    for chemin in REACTIONS[:4]:
        contenu = lire(chemin)
        ecrire("fuzz_chargement", b"\x00" + contenu)
        ecrire("fuzz_chargement", b"\x01" + contenu)
    for chemin in INHIBITIONS[:2]:
        ecrire("fuzz_chargement", b"\x08" + lire(chemin))
        ecrire("fuzz_chargement", b"\x09" + lire(chemin))
    glycolyse = lire(REACTIONS[0])
    ecrire("fuzz_chargement", b"\x85" + glycolyse)  # gzip cut in half
    ecrire("fuzz_chargement", b"\x00" + glycolyse.replace(b"\n", b"\r\n\n"))
    ecrire("fuzz_chargement", b"\x00" + glycolyse[:300] + b"\x00" + glycolyse[300:])
    ecrire("fuzz_chargement", b"\x00" + gz(glycolyse))
    ecrire("fuzz_chargement", b"\x00" + lire(BKMS))
    ecrire("fuzz_chargement", b"\x01" + lire(BKMS))
    corps_bkms = lire(BKMS).split(b"\n", 1)[1]
    ecrire("fuzz_chargement", b"\x02" + corps_bkms)
    for chemin in ["cases/inhibitions_gzip_nul_byte/inhibitions.tsv.gz",
                   "cases/reactions_gzip_truncated/reactions.tsv.gz"]:
        ecrire("fuzz_chargement", b"\x00" + lire(chemin))


def graines_execution():
    paires = [
        (REACTIONS[0], INHIBITIONS[0]),
        (REACTIONS[1], INHIBITIONS[1]),
        (REACTIONS[2], INHIBITIONS[2]),
        (REACTIONS[3], INHIBITIONS[3]),
    ]
    nombre_questions = 11
    for r, i in paires:
        for q in range(nombre_questions):
            ecrire("fuzz_execution", bytes([q]) + lire(r) + b"\x00" + lire(i))
    for k, r in enumerate(REACTIONS[4:] + [BKMS]):
        for q in (k, k + 5):
            ecrire("fuzz_execution", bytes([q % nombre_questions]) + lire(r) + b"\x00")


graines_ligne()
graines_chargement()
graines_execution()
for cible in sorted(p.name for p in CORPUS.iterdir()):
    print(cible, len(list((CORPUS / cible).iterdir())))
