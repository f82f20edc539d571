// The processing as a plain algorithm: every insertion into the result list
// walks it from the start (insertReaction), and the linked reactions of a
// reaction are inserted from their full list, in order. The reference build
// runs it; the fast processing must give exactly what it gives.
#include "join/Traitement.h"

#include "records/fonctions.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "search/parcoursTexte.h"

#include <iostream>

using std::set;
using std::string;
using std::vector;

namespace {

const string EAU = "H2O";

} // namespace

void Traitement::connexion()
{
    const Requete& requete = rechercheTraitee->requete;
    for (int ligne = requete.profondeur; ligne >= 1; --ligne) {
        switch (ligne) {
        case 4: prodondeur4(); break;
        case 3: prodondeur3(); break;
        case 2: prodondeur2(); break;
        case 1: prodondeur1(); break;
        default: break;
        }
        if (!requete.distancesInferieures)
            break;
    }
}

void Traitement::prodondeur1()
{
    const vector<string>& sorties = rechercheTraitee->requete.sorties;
    for (Reaction& r : rechercheTraitee->niveauxEntrees[0])
        if (elementCommun(sorties, r.produits))
            insertReaction(reactionsReseau, r);
}

void Traitement::prodondeur2()
{
    if (Requete::_verbose)
        std::cerr << "\nDistance 2:\n";
    connexionEntreNiveau(0, 0);
}

void Traitement::prodondeur3()
{
    if (Requete::_verbose)
        std::cerr << "\nDistance 3:\n";
    connexionEntreNiveau(0, 1);
}

void Traitement::prodondeur4()
{
    if (Requete::_verbose)
        std::cerr << "\nDistance 4:\n";
    connexionEntreNiveau(1, 1);
}

int Traitement::connexionEntreNiveau(int e, int s)
{
    const bool inhibitions = rechercheTraitee->requete.inhibitionsDemandees;
    vector<Reaction>& niveauEntree = rechercheTraitee->niveauxEntrees[static_cast<size_t>(e)];
    vector<Reaction>& niveauSortie = rechercheTraitee->niveauxSorties[static_cast<size_t>(s)];
    set<string> produitsEntree;
    set<string> substratsSortie;
    set<string> inhibiteursSortie;
    int inseres = 0;

    // Adds r (and, above level 0, the reactions linked to it) to the result.
    auto ajouter = [&](Reaction& r, vector<Reaction*>& cote, int niveau) {
        insertReaction(cote, r);
        inseres += insertReaction(reactionsReseau, r) ? 1 : 0;
        if (niveau > 0) {
            vector<Reaction*> liees = r.liens();
            inseres += insertReaction(reactionsReseau, liees);
        }
    };

    for (const Reaction& r : niveauEntree)
        for (const string& p : r.produits)
            if (p != EAU)
                produitsEntree.insert(p);

    // Name lists are walked by position: the insertions may sort the very
    // list being walked, and the walk goes on over the sorted list.
    for (Reaction& r : niveauSortie) {
        bool ajoutee = false;
        for (size_t k = 0; k < r.substrats.size(); ++k) {
            const string x = r.substrats[k];
            if (x == EAU)
                continue;
            substratsSortie.insert(x);
            if (produitsEntree.count(x) == 0)
                continue;
            metabolitesCommuns.insert(x);
            if (!ajoutee) {
                ajouter(r, reactionsSortie, s);
                ajoutee = true;
            }
        }
        if (!inhibitions)
            continue;
        for (const ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
            for (const Inhibiteur& i : *liste) {
                if (i.nom == EAU)
                    continue;
                inhibiteursSortie.insert(i.nom);
                if (produitsEntree.count(i.nom) == 0)
                    continue;
                metabolitesCommuns.insert(i.nom);
                if (!ajoutee) {
                    ajouter(r, reactionsSortie, s);
                    ajoutee = true;
                }
            }
        }
    }

    for (Reaction& r : niveauEntree) {
        bool ajoutee = false;
        for (size_t k = 0; k < r.produits.size(); ++k) {
            const string p = r.produits[k];
            if (p == EAU)
                continue;
            if (!ajoutee && substratsSortie.count(p) != 0) {
                ajouter(r, reactionsEntree, e);
                ajoutee = true;
            }
            if (inhibitions && !ajoutee && inhibiteursSortie.count(p) != 0) {
                ajouter(r, reactionsEntree, e);
                ajoutee = true;
            }
        }
    }

    if (Requete::_verbose) {
        std::cerr << "Number of intermediate input products:    " << produitsEntree.size() << "\n";
        std::cerr << "Number of intermediate output substrates: " << substratsSortie.size() << "\n";
        std::cerr << "Number of intermediate output inhibitors: " << inhibiteursSortie.size() << "\n";
    }
    return inseres;
}

void Traitement::rechercheInhibition()
{
    set<string> nomsReactions;
    set<string> metabolitesReseau;
    for (const Reaction* r : reactionsReseau) {
        nomsReactions.insert(r->numeroEC);
        metabolitesReseau.insert(r->substrats.begin(), r->substrats.end());
        metabolitesReseau.insert(r->produits.begin(), r->produits.end());
    }
    Requete& requete = rechercheTraitee->requete;
    parcoursTexte(requete.fluxInhibitions, requete.fichierInhibitions, requete.lignesInhibitions,
                  [&](const vector<string>& champs) {
                      // A line without an inhibitor column names no inhibitor.
                      if (champs.size() < 3 || nomsReactions.count(champs[0]) == 0
                          || metabolitesReseau.count(champs[2]) == 0)
                          return;
                      const Inhibiteur inhibiteur = Inhibiteur::lireLigne(champs);
                      for (Reaction* r : reactionsReseau) {
                          if (r->numeroEC != champs[0])
                              continue;
                          if (champs[1] == r->contexte)
                              r->inhibiteursS.push_back(inhibiteur);
                          else
                              r->inhibiteursNS.push_back(inhibiteur);
                      }
                  });
}
