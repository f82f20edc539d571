"""The case families of the differential check: each is a function
make_case(rng) -> (files, args), files mapping an input file name to its
bytes and args the command line (input files named as ../inputs/NAME)."""
from . import index, layered, level2, merge, random_cases

FAMILIES = {
    "random": random_cases.make_case,
    "layered": layered.make_case,
    "merge": merge.make_case,
    "index": index.make_case,
    "level2": level2.make_case,
}
