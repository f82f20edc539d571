"""The family "random": small random networks and queries over every option.

Everything is drawn from small sets so that names, EC numbers and qualifiers
collide often: that is where matching, ordering, merging and deduplication
rules show. Each case has a reactions file and an inhibitions file of 5 to
60 lines over a vocabulary of 8 to 20 names with letter-case variants
(ATP/atp/Atp, H2O/h2o), coefficient terms (2|ATP, 2|H2O), a few EC numbers
and qualifiers, duplicate and near-duplicate lines, "?" and numeric kinetic
values, now and then odd names (XML characters, ";", backslash, non-ASCII,
control characters and DEL, groups of names sharing their first 8 to 20
bytes), CR LF endings, empty lines, gzip (several members, a NUL byte), a
BKMS-react export or one malformed line; and a query over every option,
sometimes a wrong one.
"""
from .common import case_variant, encode

BASE_NAMES = [
    "ATP", "ADP", "AMP", "NAD+", "NADH", "pyruvate", "acetyl-CoA", "CoA",
    "phosphate", "diphosphate", "CO2", "H+", "O2", "D-glucose",
    "D-glucose 6-phosphate", "glycerone phosphate", "L-glutamate",
    "2-oxoglutarate", "succinate", "fumarate", "(S)-malate", "oxaloacetate",
    "3-phospho-D-glycerate", "D-glyceraldehyde 3-phosphate", "5'-AMP",
    "L-serine", "glycine", "ethanol", "acetaldehyde",
]
# rarer names: characters that the writers have to escape or that the
# command line has to unescape, a non-ASCII name, a name with a bar
ODD_NAMES = ["R&D <x>", "\"quoted\" acid", "it's", "a;b", "back\\slash",
             "\u03b2-alanine", "tab end ", "  spaced  "]
# names with control characters and DEL, which the SBML writers replace
# (tab, CR and LF would cut the line or the column, so none of those)
CONTROL_NAMES = ["del\x7fname", "\x7fDEL first", "DEL last\x7f", "bell\x07", "\x01start",
                 "esc\x1b[0m", "form\x0cfeed", "mixed \x7f & <\x1f>", "\x7f"]
# stems whose first 8 to 20 bytes start a group of names that share them:
# orderings that compare names by their first bytes only go wrong there
LONG_STEMS = ["phosphatidylinositol", "N-acetyl-D-glucosamine", "3-phospho-D-glyceroyl phosphate",
              "D-glyceraldehyde 3-phosphate"]
SUFFIX_CHARACTERS = "019AZaz -,'(\x7f\u00e9"
EC_NUMBERS = ["1.1.1.1", "1.1.1.10", "1.1.1.2", "2.7.1.1"]
QUALIFIERS = ["Homo sapiens", "homo sapiens", "Escherichia coli", "NA",
              "Saccharomyces cerevisiae"]
ENZYMES = {
    "1.1.1.1": ["alcohol dehydrogenase", "Alcohol dehydrogenase", "ADH"],
    "1.1.1.10": ["L-xylulose reductase", "xylulose reductase"],
    "1.1.1.2": ["alcohol dehydrogenase (NADP+)", "aldehyde reductase"],
    "2.7.1.1": ["hexokinase", "Hexokinase", "glucokinase"],
    "9.9.9.9": ["unknown <enzyme> & co"],
}
KINETIC_VALUES = ["?", "?", "0.5", "7.25", "1e-05", "99999.99", "0.01", "10",
                  "3", "0.1"]
PH_VALUES = ["?", "?", "7", "6.5-8", "5.5", "8-9"]
INHIBITION_VALUES = ["?", "?", "0.5", "7.25", "1e-05", "99999.99", "0.02", "5"]
# Missing values are held as 100000 and the default bounds are -99999 and
# 99999, so the bounds around those numbers matter.
INTERVALS = ["0.1:10", "5:", ":8", "-99999:99999", "0.5", "1e-05:7.25", "6:8",
             "0:1", "7.25:7.25", "0.1:10", "5:", ":8", "-99999:99999", "6:8",
             ":100000", "99999:", "-99999:99998", "0:99999", "99999.99:100001"]
BAD_INTERVALS = ["abc", "8:2", "1:2:3", ":", "", "1e50:"]


def shared_prefix_names(rng):
    """Three to six names that share their first 8 to 20 bytes (8 most
    often, where the first difference falls just past a first eight-byte
    key), then differ by a short suffix, some by none."""
    stem = rng.choice(LONG_STEMS)
    prefix = stem[:rng.choice([8, 8, 8, 9, 12, 16, 16, 17, 20])]
    names = []
    for _ in range(rng.randint(3, 6)):
        suffix = "".join(rng.choice(SUFFIX_CHARACTERS) for _ in range(rng.randint(0, 12)))
        if prefix + suffix not in names:
            names.append(prefix + suffix)
    return names


def make_vocabulary(rng):
    size = rng.randint(8, 20)
    names = rng.sample(BASE_NAMES, min(size, len(BASE_NAMES)))
    names.append("H2O")
    if rng.random() < 0.7:
        names.append("h2o")
    if rng.random() < 0.25:
        names.append(rng.choice(ODD_NAMES))
    if rng.random() < 0.05:
        names.append("?")
    if rng.random() < 0.1:
        names.append(rng.choice(CONTROL_NAMES))
    if rng.random() < 0.2:
        names += shared_prefix_names(rng)
    # names that differ from another only in letter case
    for name in list(names):
        if rng.random() < 0.3:
            for _ in range(rng.randint(1, 2)):
                variant = case_variant(rng, name)
                if variant not in names:
                    names.append(variant)
    return names


def term(rng, vocab):
    name = rng.choice(vocab)
    r = rng.random()
    if r < 0.08:
        return "%s|%s" % (rng.choice(["2", "3", "1", "10"]), name)
    if r < 0.12:
        return "%s|H2O" % rng.choice(["2", "1"])
    if r < 0.14:
        return "2|h2o"
    return name


def side(rng, vocab):
    return [term(rng, vocab) for _ in range(rng.randint(1, 4))]


def kinetic_list(rng, count):
    if rng.random() < 0.03:
        return ""
    values = [rng.choice(KINETIC_VALUES) for _ in range(count)]
    if rng.random() < 0.03:
        values[0] = rng.choice(["0.5mM", "2e1", ".5", "+3"])
    return ";".join(values)


def reaction_fields(rng, vocab, ecs, qualifiers):
    ec = rng.choice(ecs)
    subs = side(rng, vocab)
    prods = side(rng, vocab)
    return [ec, rng.choice(ENZYMES[ec]), rng.choice(qualifiers), "-+-".join(subs),
            "-+-".join(prods),
            rng.choice(["r", "r", "?", "?", "R", ""]) if rng.random() < 0.05
            else rng.choice(["r", "?"]),
            kinetic_list(rng, rng.randint(1, len(subs) + 1)),
            kinetic_list(rng, rng.randint(1, 2)), rng.choice(PH_VALUES)]


def variant_of(rng, fields, vocab):
    """A line close to an existing one: the kind of near-duplicate that the
    reaction comparisons and the merging must tell apart, or not."""
    f = list(fields)
    kind = rng.randrange(6)
    if kind == 0:
        pass                                            # exact duplicate
    elif kind == 1:
        f[1] = rng.choice(ENZYMES[f[0]])                # other enzyme name
    elif kind == 2:
        f[6] = kinetic_list(rng, rng.randint(1, 3))     # other kinetic values
        f[7] = kinetic_list(rng, 1)
        f[8] = rng.choice(PH_VALUES)
    elif kind == 3:
        subs = f[3].split("-+-")                        # other order of substrates
        rng.shuffle(subs)
        f[3] = "-+-".join(subs)
    elif kind == 4:
        col = rng.choice([3, 4])                        # other letter case
        f[col] = "-+-".join(case_variant(rng, t) for t in f[col].split("-+-"))
    else:
        f[rng.choice([2, 5])] = rng.choice(["Homo sapiens", "homo sapiens", "r", "?"])
    return f


def reaction_lines(rng, vocab, ecs, qualifiers):
    count = rng.randint(5, 60)
    rows = []
    while len(rows) < count:
        if rows and rng.random() < 0.25:
            rows.append(variant_of(rng, rng.choice(rows), vocab))
        else:
            rows.append(reaction_fields(rng, vocab, ecs, qualifiers))
    lines = ["\t".join(r) for r in rows]
    if rng.random() < 0.03:
        # columns past the ninth are ignored
        i = rng.randrange(len(lines))
        lines[i] += "\textra\t"
    return lines, rows


def inhibition_lines(rng, vocab, ecs, qualifiers):
    count = rng.randint(5, 60)
    lines = []
    while len(lines) < count:
        if lines and rng.random() < 0.15:
            lines.append(rng.choice(lines))
            continue
        ec = rng.choice(ecs) if rng.random() < 0.95 else "9.9.9.9"
        name = rng.choice(vocab)
        if rng.random() < 0.2:
            name = case_variant(rng, name)
        elif rng.random() < 0.05:
            name = "inhibitor %d" % rng.randrange(3)
        lines.append("\t".join([ec, rng.choice(qualifiers), name,
                                rng.choice(INHIBITION_VALUES),
                                rng.choice(INHIBITION_VALUES)]))
    return lines


def bkms_line(rng, index, fields):
    def terms(text):
        out = []
        for t in text.split("-+-"):
            coef, bar, name = t.partition("|")
            out.append("%s %s" % (coef, name) if bar else t)
        return " + ".join(out)
    arrow = rng.choice([" = "] * 6 + [" <=> ", "<=>"])
    equation = terms(fields[3]) + arrow + terms(fields[4])
    if rng.random() < 0.05:
        equation = terms(fields[3])                      # no second side
    columns = [str(index), fields[0], fields[1], equation] + ["-"] * 15
    if rng.random() < 0.03:
        columns = columns[:3]
    return "\t".join(columns)


BKMS_HEADER = (
    "ID EC_Number   Recommended_Name    Reaction    Reaction_ID_BRENDA Reaction_ID_KEGG    "
    "Reaction_ID_MetaCyc    Reaction_ID_SABIO_RK    BRENDA_Pathway_Name    KEGG_Pathway_ID "
    "KEGG_Pathway_Name   MetaCyc_Pathway_ID MetaCyc_Pathway_Name    Stoichiometry_Check    "
    "Missing_Substrate   Missing_Product    Commentary_KEGG Commentary_MetaCyc  Remark")


def malform(rng, reactions, inhibitions):
    """Breaks one line, so that the error paths are compared too."""
    kind = rng.randrange(6)
    if kind == 0:
        i = rng.randrange(len(reactions))
        reactions[i] = "\t".join(reactions[i].split("\t")[:rng.randint(1, 8)])
    elif kind == 1:
        i = rng.randrange(len(reactions))
        f = reactions[i].split("\t")
        f[6] = "1;;2"
        reactions[i] = "\t".join(f)
    elif kind == 2:
        i = rng.randrange(len(reactions))
        f = reactions[i].split("\t")
        f[8] = "6-7-8"
        reactions[i] = "\t".join(f)
    elif kind == 3:
        i = rng.randrange(len(inhibitions))
        inhibitions[i] = "\t".join(inhibitions[i].split("\t")[:4])
    elif kind == 4:
        i = rng.randrange(len(reactions))
        f = reactions[i].split("\t")
        f[3] = "n|H2O-+-" + f[3]
        reactions[i] = "\t".join(f)
    else:
        i = rng.randrange(len(inhibitions))
        f = inhibitions[i].split("\t")
        f[rng.choice([3, 4])] = rng.choice(["abc", "1e999"])
        inhibitions[i] = "\t".join(f)


def query_names(rng, vocab, count):
    names = []
    for _ in range(count):
        name = rng.choice(vocab) if rng.random() < 0.95 else "not a compound"
        r = rng.random()
        if r < 0.3:
            name = case_variant(rng, name)
        elif r < 0.35:
            name = name + " "
        names.append(name.replace("\\", "\\\\").replace(";", "\\;"))
    sep = ";" if rng.random() < 0.95 else ";;"
    return sep.join(names)


def make_query(rng, vocab):
    """Arguments of one run, as option groups in random order."""
    groups = [["-in", query_names(rng, vocab, rng.randint(1, 3))]]
    outputs = rng.random() < 0.6
    if outputs:
        groups.append(["-out", query_names(rng, vocab, rng.randint(1, 2))])
    if rng.random() < 0.9:
        groups.append(["-d", str(rng.randint(1, 4) if outputs else rng.randint(1, 2))])
    if rng.random() < 0.4:
        groups.append(["-sd" if rng.random() < 0.9 else "--smaller-distance"])
    groups.append(["-br", "../inputs/reactions.tsv"])
    if rng.random() < 0.8:
        groups.append(["-bi", "../inputs/inhibitions.tsv"])
    for option in ("-km", "-kcat", "-ph", "-ki", "-ic50"):
        if rng.random() < 0.15:
            groups.append([option, rng.choice(INTERVALS)])
    r = rng.random()
    groups.append(["-o", "out.xml" if r < 0.88 else "NULL" if r < 0.98 else "missing/out.xml"])
    if rng.random() < 0.25:
        groups.append(["-mto"])
    if rng.random() < 0.3:
        groups.append(["-l", "list.tsv" if rng.random() < 0.97 else "missing/list.tsv"])
    for option, chance in (("-ec", 0.25), ("-wmt", 0.2), ("-stat", 0.15), ("-chrono", 0.2)):
        if rng.random() < chance:
            groups.append([option])
    if rng.random() < 0.4:
        groups.append(["-v" if rng.random() < 0.9 else "--verbose"])
    rng.shuffle(groups)
    args = [a for g in groups for a in g]

    # Now and then a command line that must be refused (or the help).
    if rng.random() < 0.06:
        kind = rng.randrange(10)
        if kind == 0:
            args.insert(rng.randrange(len(args) + 1), rng.choice(["-h", "--help"]))
        elif kind == 1:
            args.insert(rng.randrange(len(args) + 1), rng.choice(["-x", "-D", "--in", "in"]))
        elif kind == 2:
            args.append(rng.choice(["-o", "-in", "-d", "-km"]))
        elif kind == 3:
            args += ["-d", rng.choice(["0", "5", "3" if not outputs else "7", "2x", "", "-1"])]
        elif kind == 4:
            args += [rng.choice(["-km", "-kcat", "-ph", "-ki", "-ic50"]), rng.choice(BAD_INTERVALS)]
        elif kind == 5:
            args = strip_option(args, "-in")
        elif kind == 6:
            args = strip_option(args, "-o")
        elif kind == 7:
            args += ["-bi", "../inputs/missing.tsv"]
        elif kind == 8:
            args += ["-br", "../inputs/missing.tsv"]
        else:
            args = []
    return args


def strip_option(args, option):
    out = []
    i = 0
    while i < len(args):
        if args[i] == option and i + 1 < len(args):
            i += 2
            continue
        out.append(args[i])
        i += 1
    return out


def make_case(rng):
    """Input files (name -> bytes) and arguments of one case."""
    vocab = make_vocabulary(rng)
    ecs = rng.sample(EC_NUMBERS, rng.randint(2, 4))
    qualifiers = rng.sample(QUALIFIERS, rng.randint(2, 3))
    reactions, rows = reaction_lines(rng, vocab, ecs, qualifiers)
    inhibitions = inhibition_lines(rng, vocab, ecs, qualifiers)
    if rng.random() < 0.03:
        malform(rng, reactions, inhibitions)
    if rng.random() < 0.04:
        reactions = [BKMS_HEADER] + [bkms_line(rng, i + 1, f) for i, f in enumerate(rows)]
    files = {"reactions.tsv": encode(rng, reactions),
             "inhibitions.tsv": encode(rng, inhibitions)}
    return files, make_query(rng, vocab)
