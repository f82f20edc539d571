"""Helpers shared by the case families: letter-case variants, reaction and
inhibition lines, file bytes and command-line names."""
import gzip

# Both runs of a case read their inputs from here (they run in sibling folders).
INPUTS = "../inputs/"


def case_variant(rng, name):
    """The same name in another letter case (may come back unchanged)."""
    kind = rng.randrange(4)
    if kind == 0:
        return name.lower()
    if kind == 1:
        return name.upper()
    if kind == 2:
        return name[:1].swapcase() + name[1:]
    return "".join(c.swapcase() if rng.random() < 0.5 else c for c in name)


def reaction_line(ec, enzyme, qualifier, substrates, products, direction="?",
                  km="?", kcat="?", ph="?"):
    return "\t".join([ec, enzyme, qualifier, "-+-".join(substrates), "-+-".join(products),
                      direction, km, kcat, ph])


def inhibition_line(ec, qualifier, name, ki="?", ic50="?"):
    return "\t".join([ec, qualifier, name, ki, ic50])


def gzip_members(rng, data):
    """Gzip bytes of data: one member, or now and then several members one
    after the other (some may be empty), which a reader must join; now and
    then a NUL byte inside, which the loading refuses. The whole-file decoder
    takes such files as well as the stream reader."""
    if rng.random() < 0.15:
        at = rng.randrange(len(data) + 1)
        data = data[:at] + b"\0" + data[at:]
    if rng.random() < 0.6:
        return gzip.compress(data, mtime=0)
    cuts = sorted(rng.randrange(len(data) + 1) for _ in range(rng.randint(1, 3)))
    bounds = [0] + cuts + [len(data)]
    return b"".join(gzip.compress(data[a:b], mtime=0) for a, b in zip(bounds, bounds[1:]))


def encode(rng, lines, odd=True):
    """File bytes: now and then (with odd) CR LF endings, empty lines, no
    final newline, gzip (see gzip_members)."""
    if odd and rng.random() < 0.1:
        lines = list(lines)
        for _ in range(rng.randint(1, 3)):
            lines.insert(rng.randrange(len(lines) + 1), "")
    eol = "\r\n" if odd and rng.random() < 0.08 else "\n"
    text = eol.join(lines)
    if not odd or rng.random() < 0.9:
        text += eol
    data = text.encode("utf-8")
    if odd and rng.random() < 0.08:
        data = gzip_members(rng, data)
    return data


def names_argument(names):
    """A -in or -out value: names joined by ';', with ';' and '\\' escaped."""
    return ";".join(n.replace("\\", "\\\\").replace(";", "\\;") for n in names)


def common_options(rng, groups, list_chance=0.5, mto_chance=0.1):
    """Output and reporting options that every family draws alike."""
    r = rng.random()
    groups.append(["-o", "out.xml" if r < 0.95 else "NULL"])
    if rng.random() < mto_chance:
        groups.append(["-mto"])
    if rng.random() < list_chance:
        groups.append(["-l", "list.tsv"])
    for option, chance in (("-ec", 0.15), ("-wmt", 0.05), ("-v", 0.3)):
        if rng.random() < chance:
            groups.append([option])
    if rng.random() < 0.04:
        groups.append(["-stat"])
        if rng.random() < 0.5:
            groups.append(["-chrono"])


def flatten(rng, groups):
    """The option groups in random order, as one argument list."""
    rng.shuffle(groups)
    return [a for g in groups for a in g]
