"""The family "layered": networks built in layers between the inputs and the
outputs, aimed at the join of levels and at the insertion of linked
reactions into the result list.

At -d 4 the layers are A -> B -> C -> D -> Z (forward level 0 turns the
input A into B names, forward level 1 B into C, backward level 1 C into D,
backward level 0 D into the output Z); at -d 3 the B layer is left out. Few
EC numbers, qualifiers and name counts per case, so that the runs of equal
keys (EC number, qualifier, substrate count, product count) are long, both
in the levels and in the result list. Level-0 reactions get twins later in
the file (the same names shuffled or in another letter case) with other
reactions of their run in between, so that a level holds two equal
reactions apart; level-1 reactions link to them through random subsets of
the names of their layer, so that one twin is refused by the result list
and must be tried again once its run has changed. Inhibitions name the
linking metabolites (and the input, lower-cased as the query holds it),
and products now and then carry a coefficient, so that a level-1 reaction
links through an inhibitor name without the handler that compares raw
product tokens taking it first.
"""
from .common import (INPUTS, case_variant, common_options, encode, flatten, inhibition_line,
                     names_argument, reaction_line)

EC_POOL = ["3.3.3.3", "4.4.4.4", "3.3.3.30", "1.1.1.1"]
QUALIFIERS = ["c", "C", "q"]
ENZYMES = ["e1", "e2", "E1"]
KM = ["?", "?", "?", "0.5", "3"]
INHIBITION_VALUES = ["?", "?", "0.5", "5", "0.01"]


def layer_names(rng, letter):
    """2 to 4 names of one layer, some with a letter-case twin."""
    names = [letter + s for s in rng.sample(["", "x", "y", "z", "w"], rng.randint(2, 4))]
    for name in list(names):
        if rng.random() < 0.3:
            twin = case_variant(rng, name)
            if twin not in names:
                names.append(twin)
    return names


def pick(rng, names, count):
    return [rng.choice(names) for _ in range(count)]


def twin_of(rng, fields):
    """The same reaction written again: names shuffled or in another letter
    case, another enzyme name or kinetic value."""
    ec, enzyme, qualifier, subs, prods, direction, km = fields
    subs, prods = list(subs), list(prods)
    for side in (subs, prods):
        rng.shuffle(side)
        if rng.random() < 0.4:
            k = rng.randrange(len(side))
            side[k] = case_variant(rng, side[k])
    return [ec, rng.choice(ENZYMES), qualifier, subs, prods,
            rng.choice(["r", "?"]), rng.choice(KM) if rng.random() < 0.3 else km]


def twins_motif(rng, layers, side, ecs, qualifiers):
    """Rows (in file order) of two twins of level 0 with a reaction of their
    run between them, and two level-1 reactions that link to them: the
    first through a name of the twins only, the second through that name
    and a name of the reaction between. The result list takes the first
    twin and refuses the second while the first stands at the front of
    their run; once the reaction between has gone in, the second twin goes
    in too."""
    # the run of the twins: shared with other rows or their own
    ec = rng.choice(ecs) if rng.random() < 0.5 else "3.3.3.33"
    q = rng.choice(qualifiers)
    if side == "backward":
        # level 0 consumes the names before Z; level 1 makes them
        near, far = layers[-2], layers[-3]
    else:
        # level 0 consumes A; level 1 consumes what it makes
        near, far = layers[1], layers[2]
    if rng.random() < 0.5:
        # names of its own: no other level-1 reaction retries the twin later
        near = [near[0][0] + "m", near[0][0] + "n"]
    x = rng.choice(near)
    others = [n for n in near if n.lower() != x.lower()] or [x + "v"]
    y = rng.choice(others)
    count = rng.choice([1, 1, 2])
    shared = [x] + [rng.choice(others) for _ in range(count - 1)]
    between = [y] + [rng.choice(others) for _ in range(count - 1)]
    ends = [rng.choice(layers[-1] if side == "backward" else layers[0])]
    if rng.random() < 0.3:
        ends.append(rng.choice(ends + ["W"]))

    def level0(names):
        return [ec, rng.choice(ENZYMES), q, ends if side == "forward" else names,
                names if side == "forward" else ends, "?", "?"]

    first = level0(shared)
    rows = [first, level0(between), twin_of(rng, first)]

    def level1(names):
        other = [rng.choice(far)]
        return [rng.choice(ecs), rng.choice(ENZYMES), rng.choice(qualifiers),
                names if side == "forward" else other, other if side == "forward" else names,
                rng.choice(["r", "?"]), "?"]

    twin_name = x if rng.random() < 0.7 else case_variant(rng, x)
    links = [level1([twin_name]), level1([case_variant(rng, x) if rng.random() < 0.3 else x, y])]
    if rng.random() < 0.5:
        links.reverse()
    rows += links
    # steps from the far names of the level-1 reactions to the other side,
    # so that the join takes them
    for link in links:
        far_name = link[3][0] if side == "backward" else link[4][0]
        for a, b in path(rng, layers, side, far_name):
            rows.append([rng.choice(ecs), rng.choice(ENZYMES), rng.choice(qualifiers), [a], [b], "?", "?"])
    return rows


def path(rng, layers, side, name):
    """The steps (substrate, product) of a chain through the layers from A
    to the name (backward side) or from the name to Z (forward side)."""
    k = next(i for i, layer in enumerate(layers) if name in layer)
    if side == "backward":
        chain = [rng.choice(layers[i]) for i in range(k)] + [name]
    else:
        chain = [name] + [rng.choice(layers[i]) for i in range(k + 1, len(layers))]
    return list(zip(chain, chain[1:]))


def make_case(rng):
    depth = rng.choice([3, 4])
    layers = [["A"]]
    if rng.random() < 0.2:
        layers[0].append("A2")
    for letter in ("B", "C", "D")[3 - (depth - 1):]:
        layers.append(layer_names(rng, letter))
    layers.append(["Z"] + (["Z2"] if rng.random() < 0.2 else []))
    every = sorted({n for layer in layers[1:-1] for n in layer})

    ecs = rng.sample(EC_POOL, rng.randint(1, 2))
    qualifiers = rng.sample(QUALIFIERS, rng.randint(1, 2))
    counts = [1, 2] if rng.random() < 0.6 else [1]

    rows = []
    for stage in range(len(layers) - 1):
        for _ in range(rng.randint(2, 6)):
            subs = pick(rng, layers[stage], rng.choice(counts))
            prods = pick(rng, layers[stage + 1], rng.choice(counts))
            # now and then a name of another layer, or a shortcut
            if rng.random() < 0.1:
                subs.append(rng.choice(every))
            if rng.random() < 0.1:
                prods.append(rng.choice(every))
            if rng.random() < 0.05:
                subs.append("H2O")
            # a coefficient hides a product from the handler that compares
            # the raw tokens with inhibitor names
            if rng.random() < 0.15:
                prods[0] = "2|" + prods[0]
            row = [rng.choice(ecs), rng.choice(ENZYMES), rng.choice(qualifiers), subs, prods,
                   rng.choice(["r", "?"]), rng.choice(KM)]
            rows.append(row)
            # a reaction of the same run with other names
            if rng.random() < 0.35:
                sibling = list(row)
                sibling[3] = pick(rng, layers[stage], len(subs))
                sibling[4] = pick(rng, layers[stage + 1], len(prods))
                rows.append(sibling)
    # twins, later in the file than their original
    for _ in range(rng.randint(1, 5)):
        k = rng.randrange(len(rows))
        rows.insert(rng.randint(k + 1, len(rows)), twin_of(rng, rows[k]))
    if rng.random() < 0.3:
        rng.shuffle(rows)
    if rng.random() < 0.5:
        side = "forward" if depth == 4 and rng.random() < 0.5 else "backward"
        # the motif's rows keep their order; other rows may come between
        place = rng.randint(0, len(rows))
        for row in twins_motif(rng, layers, side, ecs, qualifiers):
            rows.insert(place, row)
            place = rng.randint(place + 1, min(len(rows), place + 3))
    reactions = [reaction_line(ec, enzyme, q, subs, prods, direction, km)
                 for ec, enzyme, q, subs, prods, direction, km in rows]

    inhibitors = every + ["a", "A", "Z", "H2O"]
    inhibitions = []
    for _ in range(rng.randint(0, 15)):
        inhibitions.append(inhibition_line(
            rng.choice(ecs + ["9.9.9.9"]), rng.choice(qualifiers), rng.choice(inhibitors),
            rng.choice(INHIBITION_VALUES), rng.choice(INHIBITION_VALUES)))

    inputs = list(layers[0])
    outputs = list(layers[-1])
    groups = [["-in", names_argument(case_variant(rng, n) if rng.random() < 0.3 else n for n in inputs)],
              ["-out", names_argument(outputs)],
              ["-d", str(depth)],
              ["-br", INPUTS + "reactions.tsv"]]
    if rng.random() < 0.6:
        groups.append(["-sd"])
    if rng.random() < 0.6:
        groups.append(["-bi", INPUTS + "inhibitions.tsv"])
    if rng.random() < 0.05:
        groups.append(["-km", rng.choice(["0.1:10", ":100000", "0:1"])])
    common_options(rng, groups, list_chance=0.6)
    files = {"reactions.tsv": encode(rng, reactions, odd=False),
             "inhibitions.tsv": encode(rng, inhibitions, odd=False)}
    return files, flatten(rng, groups)
