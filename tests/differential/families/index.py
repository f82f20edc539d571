"""The family "index": aimed at the index of the reactions text that the
second level looks lines up in.

Two routes reach a line at the second level without any of its names being
a name of the level, and only the index finds them:
- its EC number carries records of the forward inhibition list (inhibitors
  that are products of forward level 0, written exactly as those products):
  the inhibited-reaction handler takes it whatever it consumes;
- one of its raw product tokens names (ignoring letter case) an inhibitor of
  the backward inhibition list of level 0: the inhibitor-producing handler
  compares the tokens as written, coefficient included, so a token 2|X
  matches an inhibitor named "2|X" while its product is X.
So product tokens often carry coefficients, inhibitors are named after the
products with and without them, and many inhibitions lines sit on EC
numbers of reactions that consume nothing of the level. Queries always use
-bi: -d 2 without outputs, -d 3 or -d 4 with outputs.
"""
from .common import (INPUTS, case_variant, common_options, encode, flatten, inhibition_line,
                     names_argument, reaction_line)

NAMES = ["X", "Y", "W", "V", "U", "T"]
EC_POOL = ["5.5.5.1", "5.5.5.2", "5.5.5.3", "5.5.5.20", "6.1.1.1"]
QUALIFIERS = ["c", "d"]
VALUES = ["?", "?", "?", "0.5", "5"]


def token(rng, name):
    """A product term: the name alone, or behind a coefficient."""
    r = rng.random()
    if r < 0.3:
        return "%s|%s" % (rng.choice(["2", "1", "3"]), name)
    if r < 0.35:
        return "1|2|" + name          # the name "2|X" itself
    return name


def make_case(rng):
    names = rng.sample(NAMES, rng.randint(3, 6))
    for name in list(names):
        if rng.random() < 0.2:
            names.append(case_variant(rng, name))
    ecs = rng.sample(EC_POOL, rng.randint(2, 5))
    outputs = rng.random() < 0.7
    sources = ["A"] + names
    targets = names + (["Z"] if outputs else [])

    rows = []
    product_tokens = []
    for _ in range(rng.randint(10, 35)):
        subs = [rng.choice(sources) for _ in range(rng.randint(1, 2))]
        # a forward level 0 that is seldom empty
        if rng.random() < 0.25:
            subs[0] = "A"
        prods = [token(rng, rng.choice(targets)) for _ in range(rng.randint(1, 2))]
        # a backward level 0 with several EC numbers whose inhibitors count
        if outputs and rng.random() < 0.2:
            prods[0] = "Z"
        if rng.random() < 0.08:
            prods.append(rng.choice(["2|H2O", "H2O"]))
        product_tokens += prods
        rows.append(reaction_line(rng.choice(ecs), "enzyme", rng.choice(QUALIFIERS), subs, prods,
                                  rng.choice(["r", "?"])))

    extra = []
    if outputs and rng.random() < 0.5:
        # A line that only its token leads to: it makes k|Q, where Q is no
        # name of any other line, on an EC number that no inhibition names,
        # and a reaction that makes Z is inhibited by "k|Q". It consumes a
        # product of the reactions that consume A (so that it joins at -d 3)
        # or a name of its own (which the counts of -v and -stat show).
        makers = [r.split("\t")[0] for r in rows if "Z" in r.split("\t")[4].split("-+-")]
        made = [p.split("|")[-1] for r in rows if "A" in r.split("\t")[3].split("-+-")
                for p in r.split("\t")[4].split("-+-")]
        if makers:
            w = rng.choice(["2|Q", "3|Q", "2|q"])
            rows.insert(rng.randrange(len(rows) + 1), reaction_line(
                "7.7.7.7", "enzyme", rng.choice(QUALIFIERS),
                [rng.choice(made) if made and rng.random() < 0.6 else "P"],
                [w] + ([rng.choice(targets)] if rng.random() < 0.1 else []), "?"))
            extra.append(inhibition_line(rng.choice(makers), rng.choice(QUALIFIERS), case_variant(rng, w)))

    # inhibitors: products as written in the reactions, with their
    # coefficients, and as names; the input as the query holds it
    written = [t for t in product_tokens if "|" in t] or ["2|" + names[0]]
    inhibitors = names + ["a", "2|H2O"]
    inhibitions = []
    for _ in range(rng.randint(8, 30)):
        name = rng.choice(written if rng.random() < 0.4 else inhibitors)
        if rng.random() < 0.15:
            name = case_variant(rng, name)
        inhibitions.append(inhibition_line(rng.choice(ecs), rng.choice(QUALIFIERS), name,
                                           rng.choice(VALUES), rng.choice(VALUES)))

    for line in extra:
        inhibitions.insert(rng.randrange(len(inhibitions) + 1), line)

    groups = [["-in", names_argument(["A"] + (["U"] if rng.random() < 0.1 else []))],
              ["-br", INPUTS + "reactions.tsv"],
              ["-bi", INPUTS + "inhibitions.tsv"]]
    if outputs:
        groups.append(["-out", "Z"])
        groups.append(["-d", rng.choice(["3", "4"])])
        if rng.random() < 0.4:
            groups.append(["-sd"])
    else:
        groups.append(["-d", "2"])
    if rng.random() < 0.1:
        groups.append([rng.choice(["-ki", "-ic50"]), rng.choice(["0:1", "0:10", ":100000"])])
    # the counts show a level that gained or lost a reaction
    if rng.random() < 0.15:
        groups.append(["-stat"])
    elif rng.random() < 0.5:
        groups.append(["-v"])
    common_options(rng, groups, list_chance=0.5)
    files = {"reactions.tsv": encode(rng, rows, odd=False),
             "inhibitions.tsv": encode(rng, inhibitions, odd=False)}
    return files, flatten(rng, groups)
