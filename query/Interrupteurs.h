// The switches of a run: set by the option table before anything reads
// them, never reset during the run. They live in this one value so that
// the stages all read the same thing and a test puts them all back at once
// (interrupteurs = Interrupteurs{}).
#pragma once

struct Interrupteurs {
    bool verbose = false;            // -v: progress lines, counts and timing
    bool chrono = false;             // -chrono: with -stat and -v, the timing before the report
    bool stat32 = false;             // -stat: the statistics report instead of the processing
    bool wrong_modifier_tag = false; // -wmt: the element name of the SBML modifier lines
    bool use_ec_number = false;      // -ec: enzymes named by EC number in the SBML document
};

inline Interrupteurs interrupteurs;

// -ec, under the name by which the SBML writer's callers know it.
inline bool& use_ec_number = interrupteurs.use_ec_number;
