// The processing as a plain algorithm: every insertion into the result list
// walks it from the start (insertReaction), and the linked reactions of a
// reaction are inserted from their full list, in order. The reference build
// runs it; the fast processing must give exactly what it gives.
#include "join/Traitement.h"

#include "records/fonctions.h"
#include "records/insertReaction.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "search/parcoursTexte.h"

#include <iostream>

using std::set;
using std::string;
using std::vector;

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
    joindreDistance(2);
}

void Traitement::prodondeur3()
{
    joindreDistance(3);
}

void Traitement::prodondeur4()
{
    joindreDistance(4);
}

Traitement::Niveaux Traitement::niveauxDistance(int distance)
{
    // 2: the two first levels; 3: the first forward level and the second
    // backward one; 4: the two second levels.
    return {distance == 4 ? 1 : 0, distance == 2 ? 0 : 1};
}

void Traitement::afficherDistance(int distance)
{
    if (Requete::_verbose)
        std::cerr << "\nDistance " << distance << ":\n";
}

void Traitement::joindreDistance(int distance)
{
    afficherDistance(distance);
    const Niveaux n = niveauxDistance(distance);
    connexionEntreNiveau(n.e, n.s);
}

namespace {

// One join of forward level e and backward level s, step by step.
class Jointure {
public:
    Jointure(Traitement& t, int e, int s)
        : t_(t), e_(e), s_(s), inhibitions_(t.rechercheTraitee->requete.inhibitionsDemandees),
          niveauEntree_(t.rechercheTraitee->niveauxEntrees[static_cast<size_t>(e)]),
          niveauSortie_(t.rechercheTraitee->niveauxSorties[static_cast<size_t>(s)])
    {
    }

    // Not shared with the fast join, which walks the same steps over numbers: it would hide them.
    int joindre()
    {
        for (const Reaction& r : niveauEntree_)
            for (const string& p : r.produits)
                if (p != EAU)
                    produitsEntree_.insert(p);
        for (Reaction& r : niveauSortie_)
            coteSortie(r);
        // After the whole backward side, so that its names are all known.
        for (Reaction& r : niveauEntree_)
            coteEntree(r);
        Traitement::afficherComptes(produitsEntree_.size(), substratsSortie_.size(), inhibiteursSortie_.size());
        return inseres_;
    }

private:
    Traitement& t_;
    const int e_;
    const int s_;
    const bool inhibitions_;
    vector<Reaction>& niveauEntree_;
    vector<Reaction>& niveauSortie_;
    set<string> produitsEntree_;
    set<string> substratsSortie_;
    set<string> inhibiteursSortie_;
    int inseres_ = 0;

    // Adds r (and, above level 0, the reactions linked to it) to the result.
    void ajouter(Reaction& r, vector<Reaction*>& cote, int niveau)
    {
        insertReaction(cote, r);
        inseres_ += insertReaction(t_.reactionsReseau, r) ? 1 : 0;
        if (niveau > 0) {
            vector<Reaction*> liees = r.liens();
            inseres_ += insertReaction(t_.reactionsReseau, liees);
        }
    }

    // A backward reaction meets the forward side through a substrate or,
    // with inhibitions, an inhibitor name that a forward reaction produces.
    // Name lists are walked by position: the insertions may sort the very
    // list being walked, and the walk goes on over the sorted list.
    void coteSortie(Reaction& r)
    {
        bool ajoutee = false;
        auto rencontre = [&](const string& nom, set<string>& noms) {
            noms.insert(nom);
            if (produitsEntree_.count(nom) == 0)
                return;
            t_.metabolitesCommuns.insert(nom);
            if (!ajoutee) {
                ajouter(r, t_.reactionsSortie, s_);
                ajoutee = true;
            }
        };
        for (size_t k = 0; k < r.substrats.size(); ++k) {
            const string x = r.substrats[k];
            if (x != EAU)
                rencontre(x, substratsSortie_);
        }
        if (!inhibitions_)
            return;
        for (const ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS})
            for (const Inhibiteur& i : *liste)
                if (i.nom != EAU)
                    rencontre(i.nom, inhibiteursSortie_);
    }

    // A forward reaction meets the backward side through a product that is
    // a backward substrate or, with inhibitions, a backward inhibitor name.
    void coteEntree(Reaction& r)
    {
        bool ajoutee = false;
        for (size_t k = 0; k < r.produits.size() && !ajoutee; ++k) {
            const string p = r.produits[k];
            if (p == EAU)
                continue;
            if (substratsSortie_.count(p) != 0 || (inhibitions_ && inhibiteursSortie_.count(p) != 0)) {
                ajouter(r, t_.reactionsEntree, e_);
                ajoutee = true;
            }
        }
    }
};

} // namespace

void Traitement::afficherComptes(size_t produitsEntree, size_t substratsSortie, size_t inhibiteursSortie)
{
    if (!Requete::_verbose)
        return;
    std::cerr << "Number of intermediate input products:    " << produitsEntree << "\n";
    std::cerr << "Number of intermediate output substrates: " << substratsSortie << "\n";
    std::cerr << "Number of intermediate output inhibitors: " << inhibiteursSortie << "\n";
}

int Traitement::connexionEntreNiveau(int e, int s)
{
    return Jointure(*this, e, s).joindre();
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
                      // Not shared lists (ListesPartagees.h): these steps define what sharing gives.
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
