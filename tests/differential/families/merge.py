"""The family "merge": many reactions with the same substrates and products
and inhibitor lists that are built, shared and dropped during the search,
aimed at the merging of the SBML writer.

A few reaction templates over a few names are written many times, with the
names shuffled and in other letter cases, on one to three EC numbers and
two qualifiers, so that inhibition records split between the
same-qualifier and the other-qualifier lists. Many inhibitions lines on
those EC numbers name the inputs (as the query holds them) and the
products, with Ki and IC50 values that the -ki and -ic50 intervals keep or
drop. Queries mostly have no outputs, at -d 1 or 2, with -bi; the SBML
document is what the family is for, so -o is always a file.
"""
from .common import INPUTS, case_variant, encode, flatten, inhibition_line, names_argument, reaction_line

# with long names that share their first bytes and a name to escape, for the
# order of the listOfSpecies
NAMES = ["O2", "atp", "ATP", "adp", "NADH", "nad+", "pyruvate", "H+", "co2", "Pi",
         "D-glucose 6-phosphate", "D-glucose 1-phosphate", "D-glucose 6-phosphate dimer", "R&D <x>"]
EC_POOL = ["1.1.1.1", "1.1.1.10", "2.7.1.1"]
QUALIFIERS = ["Homo sapiens", "homo sapiens", "Mus musculus"]
ENZYMES = ["dehydrogenase", "Dehydrogenase", "kinase"]
VALUES = ["?", "?", "0.5", "1", "0.02", "7.25", "99999.99"]
INTERVALS = ["0:1", "0.5:", ":1", "0:99999", "0.01:10", "-99999:99999", ":100000"]


def make_case(rng):
    names = rng.sample(NAMES, rng.randint(4, 7))
    inputs = rng.sample(names, rng.randint(1, 2))
    others = [n for n in names if n not in inputs]
    ecs = rng.sample(EC_POOL, rng.randint(1, 3))
    qualifiers = rng.sample(QUALIFIERS[:2], 2) if rng.random() < 0.85 else rng.sample(QUALIFIERS, 3)

    templates = []
    for _ in range(rng.randint(2, 5)):
        subs = [rng.choice(inputs)] + rng.sample(others, rng.randint(0, 1))
        prods = rng.sample(others, rng.randint(1, 2))
        templates.append((subs, prods))
    # second-level reactions consume the products of the first
    for _ in range(rng.randint(0, 3)):
        subs, prods = rng.choice(templates)
        templates.append(([rng.choice(prods)], rng.sample(names, rng.randint(1, 2))))

    reactions = []
    for _ in range(rng.randint(8, 50)):
        subs, prods = rng.choice(templates)
        subs, prods = list(subs), list(prods)
        rng.shuffle(subs)
        rng.shuffle(prods)
        if rng.random() < 0.3:
            subs = [case_variant(rng, n) if rng.random() < 0.5 else n for n in subs]
        if rng.random() < 0.2:
            prods = [case_variant(rng, n) if rng.random() < 0.5 else n for n in prods]
        reactions.append(reaction_line(rng.choice(ecs), rng.choice(ENZYMES), rng.choice(qualifiers),
                                       subs, prods, rng.choice(["r", "?"]),
                                       rng.choice(["?", "?", "0.5", "2"]), "?", rng.choice(["?", "7"])))

    # inhibitors: the inputs as the query holds them (lower case), products
    # as the reactions write them, and now and then another name
    inhibitors = [n.lower() for n in inputs] + others + [rng.choice(names)]
    inhibitions = []
    for _ in range(rng.randint(5, 40)):
        name = rng.choice(inhibitors)
        if rng.random() < 0.1:
            name = case_variant(rng, name)
        line = inhibition_line(rng.choice(ecs), rng.choice(qualifiers), name,
                               rng.choice(VALUES), rng.choice(VALUES))
        inhibitions.append(line)
        if rng.random() < 0.15:
            inhibitions.append(line)

    groups = [["-in", names_argument(case_variant(rng, n) if rng.random() < 0.2 else n for n in inputs)],
              ["-br", INPUTS + "reactions.tsv"],
              ["-o", "out.xml"]]
    outputs = rng.random() < 0.25
    if outputs:
        groups.append(["-out", names_argument(rng.sample(others, 1))])
        groups.append(["-d", str(rng.randint(1, 4))])
        if rng.random() < 0.5:
            groups.append(["-sd"])
    else:
        groups.append(["-d", rng.choice(["1", "2", "2"])])
    if rng.random() < 0.9:
        groups.append(["-bi", INPUTS + "inhibitions.tsv"])
    for option, chance in (("-ki", 0.3), ("-ic50", 0.3), ("-ph", 0.1), ("-km", 0.05)):
        if rng.random() < chance:
            groups.append([option, rng.choice(INTERVALS)])
    for option, chance in (("-ec", 0.3), ("-wmt", 0.1), ("-v", 0.3)):
        if rng.random() < chance:
            groups.append([option])
    if rng.random() < 0.2:
        groups.append(["-l", "list.tsv"])
    files = {"reactions.tsv": encode(rng, reactions, odd=False),
             "inhibitions.tsv": encode(rng, inhibitions, odd=False)}
    return files, flatten(rng, groups)
