"""The family "level2": queries with outputs at -d 4, so that the second
level is searched on both sides (lines looked up by the names that forward
and backward level 0 reached) and the join (1,1) brings the linked level-0
reactions of both sides into the result list; and at -d 3, where the fast
search leaves out the forward side of level 1, which nothing reads there
(the join (0,1), with -sd also (0,0) and the distance-1 step), yet still
reads the inhibitions lines that side would read: now and then one of them,
naming an intermediate (often on an EC number of no reaction, so that only
that reading meets it), cannot be read and must end the run the same way.

A few chains of four to six steps lead from the input A to the output Z
through a small pool of intermediates, so that chains cross and a name is
reached on both sides; steps now and then carry a cofactor (a hub that
links many reactions), write a name in another letter case (looked up
ignoring case, joined exactly) or with a coefficient, and reversible or
decoy reactions run against the chain. With -sd the joins (0,1) and (0,0)
and the distance-1 step follow.
"""
from .common import (INPUTS, case_variant, common_options, encode, flatten, inhibition_line,
                     names_argument, reaction_line)

INTERMEDIATES = ["M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"]
COFACTORS = ["atp", "ADP", "nad+", "NADH"]
EC_POOL = ["2.1.1.1", "2.1.1.10", "2.1.1.2", "3.1.1.1", "4.2.1.1", "6.3.2.1"]
QUALIFIERS = ["Homo sapiens", "Mus musculus", "homo sapiens"]
KM = ["?", "?", "?", "0.5", "2", "20"]
VALUES = ["?", "?", "1", "0.1", "50"]


def spelled(rng, name):
    r = rng.random()
    if r < 0.12:
        return case_variant(rng, name)
    if r < 0.2:
        return "%s|%s" % (rng.choice(["2", "1"]), name)
    return name


def make_case(rng):
    pool = rng.sample(INTERMEDIATES, rng.randint(3, 8))
    cofactors = rng.sample(COFACTORS, rng.randint(0, 3))
    ecs = rng.sample(EC_POOL, rng.randint(2, 5))
    qualifiers = rng.sample(QUALIFIERS, rng.randint(1, 3))

    def step(subs, prods):
        subs = [spelled(rng, n) for n in subs]
        prods = [spelled(rng, n) for n in prods]
        if cofactors and rng.random() < 0.4:
            subs.append(rng.choice(cofactors))
        if cofactors and rng.random() < 0.4:
            prods.append(rng.choice(cofactors))
        if rng.random() < 0.1:
            rng.shuffle(subs)
        return reaction_line(rng.choice(ecs), "enzyme " + str(rng.randrange(3)), rng.choice(qualifiers),
                             subs, prods, rng.choice(["r", "?", "?"]), rng.choice(KM), "?",
                             rng.choice(["?", "?", "7", "6-8"]))

    reactions = []
    for _ in range(rng.randint(2, 4)):
        chain = ["A"] + [rng.choice(pool) for _ in range(rng.randint(3, 5))] + ["Z"]
        for k in range(len(chain) - 1):
            reactions.append(step([chain[k]], [chain[k + 1]]))
            if rng.random() < 0.15:
                reactions.append(step([chain[k + 1]], [chain[k]]))   # against the chain
    names = pool + cofactors + ["A", "Z"]
    for _ in range(rng.randint(2, 15)):
        reactions.append(step(rng.sample(names, rng.randint(1, 2)), rng.sample(names, rng.randint(1, 2))))
    # repeats of lines, with the names in another order
    for _ in range(rng.randint(0, 4)):
        fields = rng.choice(reactions).split("\t")
        subs = fields[3].split("-+-")
        rng.shuffle(subs)
        fields[3] = "-+-".join(subs)
        reactions.insert(rng.randrange(len(reactions) + 1), "\t".join(fields))
    rng.shuffle(reactions)

    inhibitions = []
    for _ in range(rng.randint(0, 20)):
        name = rng.choice(pool + cofactors + ["a", "Z"])
        inhibitions.append(inhibition_line(rng.choice(ecs), rng.choice(qualifiers), name,
                                           rng.choice(VALUES), rng.choice(VALUES)))

    if inhibitions and rng.random() < 0.1:
        k = rng.randrange(len(inhibitions))
        fields = inhibitions[k].split("\t")
        fields[2] = rng.choice(pool)
        if rng.random() < 0.7:
            fields[0] = "9.9.9.9"   # no reaction's: only the search by name reads it
        if rng.random() < 0.5:
            fields[rng.choice([3, 4])] = "x1"
        else:
            fields = fields[:4]
        inhibitions[k] = "\t".join(fields)

    inputs = ["A"] + (rng.sample(cofactors, 1) if cofactors and rng.random() < 0.15 else [])
    groups = [["-in", names_argument(inputs)],
              ["-out", "Z"],
              ["-d", "4" if rng.random() < 0.6 else "3"],
              ["-br", INPUTS + "reactions.tsv"]]
    if rng.random() < 0.5:
        groups.append(["-sd"])
    if rng.random() < 0.5:
        groups.append(["-bi", INPUTS + "inhibitions.tsv"])
    # Lines outside the Km or pH interval are left out of the index at once.
    for option, chance in (("-km", 0.25), ("-ph", 0.25), ("-ki", 0.05)):
        if rng.random() < chance:
            groups.append([option, rng.choice(["0.1:10", ":100000", "6:8", "1:"])])
    common_options(rng, groups, list_chance=0.5)
    files = {"reactions.tsv": encode(rng, reactions, odd=False),
             "inhibitions.tsv": encode(rng, inhibitions, odd=False)}
    return files, flatten(rng, groups)
