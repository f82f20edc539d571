// One inhibition record: an enzyme (EC number) inhibited by a compound under
// a qualifier, with its Ki and IC50 (100000 when missing); and the records of
// one EC number taken from a list (estInhibee).
#pragma once

#include "records/Nom.h"
#include "records/fonctions.h"

#include <string>
#include <vector>

class Inhibiteur {
public:
    Nom numeroEC;
    Nom nom;
    Nom contexte;
    double ki = VALEUR_MANQUANTE;
    double ic50 = VALEUR_MANQUANTE;

    static constexpr double VALEUR_MANQUANTE = 100000.0;

    // From the tab-split fields of one inhibitions line: EC number, qualifier,
    // name, Ki, IC50. A line of other than five fields gives an empty record;
    // a Ki or IC50 that is neither "?" nor a number throws ErreurLecture.
    explicit Inhibiteur(const std::vector<std::string>& champs);
    // The same from the fields of a line that decouperLigne split.
    explicit Inhibiteur(const ChampsLigne& champs);

    // As the constructor, but a line of other than five fields is a read
    // failure too: the searches read records through this.
    static Inhibiteur lireLigne(const std::vector<std::string>& champs);
    static Inhibiteur lireLigne(const ChampsLigne& champs);

    // True when v holds a record of the same name, EC number and qualifier.
    // No stage of a run calls it (uncalled/operations.cpp).
    bool inhibiteurConnu(const std::vector<Inhibiteur>& v) const;

    bool operator<(const Inhibiteur& autre) const { return nom < autre.nom; }
};

// Appends a copy of each record of inhibiteurs on the EC number numeroEC to
// inhibiteursMemeContexte (same qualifier) or inhibiteursAutreContexte.
void estInhibee(const std::string& numeroEC, const std::string& contexte, const std::vector<Inhibiteur>& inhibiteurs,
                std::vector<Inhibiteur>& inhibiteursMemeContexte, std::vector<Inhibiteur>& inhibiteursAutreContexte);
