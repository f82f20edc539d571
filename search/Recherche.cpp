// The level search as a plain algorithm: every line of the reactions text
// is read and parsed at every level, every insertion walks its level from
// the start. The reference build runs it; the indexed search must give
// exactly what it gives.
#include "search/Recherche.h"

#include "records/fonctions.h"
#include "records/insertReaction.h"
#include "query/Requete.h"
#include "search/parcoursTexte.h"

#include <iostream>

using std::set;
using std::string;
using std::vector;

namespace {

// The reactions recorded under a name, ignoring letter case, appended in
// table order and set order, repeats kept.
void ajouterLiens(vector<Reaction*>& liens, const string& nom, const vector<Metabolite>& metabolites)
{
    // Every record whose name matches adds all of its reactions, so a reaction found under two
    // records appears twice here; rechercheAmont instead keeps each address once.
    for (const Metabolite& m : metabolites)
        if (ci_string_compare(m.nom, nom) == 0)
            liens.insert(liens.end(), m.reactionsImpliquees.begin(), m.reactionsImpliquees.end());
}

} // namespace

void Recherche::recherche()
{
    const int P = requete.profondeur;
    if (!requete.sortiesDefinies) {
        for (int L = 0; L < P; ++L) {
            if (requete.inhibitionsDemandees)
                rechercheInhibitions(L);
            rechercheReactions(L);
        }
        return;
    }
    // With outputs, each level grows both sides, so the loop runs while L < 0.5*P: for P=1 or 2
    // only L=0 runs, and for P=3 or 4 L=0 and L=1 run.
    for (int L = 0; 0.5 * P > L; ++L) {
        if (requete.inhibitionsDemandees)
            rechercheInhibitions(L);
        rechercheReactions(L);
        // This runs after rechercheReactions(L) because it reads backward level L. The list it
        // appends is the one rechercheReactionsProduisantInhibiteur reads at level L+1.
        if (requete.inhibitionsDemandees)
            rechercheInhibiteursSorties(L);
    }
}

void Recherche::rechercheReactions(int L)
{
    set<string> nomsEntrees;
    set<string> nomsSorties;
    // This must come before the pass. It fills the Metabolite tables that rechercheAmont and
    // ajouterLiens read while the lines of level L are handled.
    rechercheSubstratsProduits(L, nomsEntrees, nomsSorties);
    vector<Reaction> entrees;
    vector<Reaction> sorties;
    const bool inhibitions = requete.inhibitionsDemandees;
    parcoursTexte(requete.fluxReactions, requete.fichierReactions, requete.lignesReactions,
                  [&](const vector<string>& champs) {
                      Reaction::verifierChamps(champs);
                      if (inhibitions) {
                          // This reads inhibitionsEntrees[L], so rechercheInhibitions(L) must run
                          // before rechercheReactions(L), as recherche arranges.
                          rechercheReactionsInhibees(L, champs, entrees);
                          rechercheReactionsProduisantInhibiteur(L, champs, sorties);
                      }
                      rechercheReactionEntrees(champs, nomsEntrees, entrees);
                      rechercheReactionSorties(champs, nomsSorties, sorties);
                  });
    // Levels are appended in order, so level L lands at index L, which the L-1 lookups elsewhere
    // rely on.
    niveauxEntrees.push_back(std::move(entrees));
    niveauxSorties.push_back(std::move(sorties));
}

void Recherche::rechercheSubstratsProduits(int L, set<string>& nomsEntrees, set<string>& nomsSorties)
{
    // Level 0 records no Metabolite, because there is no earlier level whose reactions could be
    // linked.
    if (L == 0) {
        nomsEntrees.insert(requete.entrees.begin(), requete.entrees.end());
        nomsSorties.insert(requete.sorties.begin(), requete.sorties.end());
        return;
    }
    // The addresses taken here point into the stored level L-1, which no longer changes, so they
    // stay valid as targets of reactionsLiees.
    for (Reaction& r : niveauxEntrees[static_cast<size_t>(L - 1)]) {
        for (const Nom& p : r.produits) {
            ajoutMetabolite(metabolitesEntrees, Metabolite{p, {&r}});
            nomsEntrees.insert(p);
        }
    }
    for (Reaction& r : niveauxSorties[static_cast<size_t>(L - 1)])
        pourChaqueNomSortie(r, [&](const Nom& nom) {
            ajoutMetabolite(metabolitesSorties, Metabolite{nom, {&r}});
            nomsSorties.insert(nom);
        });
}

namespace {

// One side of a line: the side's names (substrates forward, products
// backward) against the level's names, then the links by the same names.
void rechercheReactionCote(Recherche& recherche, const vector<string>& champs, const set<string>& noms,
                           ListeNoms Reaction::*cote, const vector<Metabolite>& metabolites,
                           vector<Reaction>& niveau)
{
    // The member pointer picks the side: substrats for the forward level, produits for the
    // backward one.
    Reaction candidat(champs);
    if (!elementCommun(candidat.*cote, noms) || !recherche.reactionValide(candidat))
        return;
    // At level 0 both tables are still empty, so a level-0 reaction gets no links.
    const set<Reaction*> liens = recherche.rechercheAmont(candidat.*cote, metabolites);
    candidat.reactionsLiees.assign(liens.begin(), liens.end());
    insertReaction(niveau, candidat);
}

} // namespace

void Recherche::rechercheReactionEntrees(const vector<string>& champs, const set<string>& noms,
                                         vector<Reaction>& niveau)
{
    rechercheReactionCote(*this, champs, noms, &Reaction::substrats, metabolitesEntrees, niveau);
}

void Recherche::rechercheReactionSorties(const vector<string>& champs, const set<string>& noms,
                                         vector<Reaction>& niveau)
{
    rechercheReactionCote(*this, champs, noms, &Reaction::produits, metabolitesSorties, niveau);
}

set<Reaction*> Recherche::rechercheAmont(const ListeNoms& noms, const vector<Metabolite>& metabolites)
{
    // Every name is compared with every record, ignoring case. The set drops repeats and orders
    // the links by address.
    set<Reaction*> liens;
    for (const string& nom : noms)
        for (const Metabolite& m : metabolites)
            if (ci_string_compare(m.nom, nom) == 0)
                liens.insert(m.reactionsImpliquees.begin(), m.reactionsImpliquees.end());
    return liens;
}

bool Recherche::reactionValide(const Reaction& r)
{
    // Any one hit rejects the reaction. For example, a reaction with a query output among its
    // substrates, or with "?" among its products, is never stored.
    if (elementCommun(r.substrats, requete.sorties) || elementCommun(r.produits, requete.entrees))
        return false;
    if (estPresent("?", r.substrats) || estPresent("?", r.produits))
        return false;
    return constantesValides(r);
}

bool Recherche::constantesValides(const Reaction& r) const
{
    return constantesValides(r.km, r.kcat, r.ph);
}

bool Recherche::constantesValides(const ListeValeurs& km, const ListeValeurs& kcat, const ListeValeurs& ph) const
{
    // An empty value list passes, so a reaction with no Km, kcat or pH given is limited only by
    // the other tests. A single value outside its interval rejects the whole reaction.
    auto dansIntervalle = [](const Intervalle& i, const ListeValeurs& valeurs) {
        for (float v : valeurs)
            if (horsIntervalle(i, v))
                return false;
        return true;
    };
    return dansIntervalle(requete.intervalleKm, km) && dansIntervalle(requete.intervalleKcat, kcat)
        && dansIntervalle(requete.intervallePH, ph);
}

bool Recherche::inhibiteurValide(const Inhibiteur& i) const
{
    // Both Ki and IC50 must pass; either one outside its interval drops the record.
    return !horsIntervalle(requete.intervalleKi, i.ki) && !horsIntervalle(requete.intervalleIC50, i.ic50);
}

void Recherche::rechercheInhibitions(int L)
{
    set<string> noms;
    recherchePotentielsInhibiteurs(L, noms);
    rechercheInhibitions_2(L, noms);
}

void Recherche::rechercheInhibitions_2(int L, const set<string>& noms)
{
    vector<Inhibiteur> liste;
    parcoursTexte(requete.fluxInhibitions, requete.fichierInhibitions, requete.lignesInhibitions,
                  [&](const vector<string>& champs) {
                      // A line without an inhibitor column names no inhibitor.
                      if (champs.size() < 3 || noms.count(champs[2]) == 0)
                          return;
                      // Lines are picked by the exact name in column 2 (a set lookup), while the
                      // links below match products ignoring case.
                      Inhibiteur i = Inhibiteur::lireLigne(champs);
                      if (!inhibiteurValide(i))
                          return;
                      liste.push_back(i);
                      // Level 0 keeps the records but links none, because no earlier forward level
                      // exists that could have produced the inhibitor.
                      if (L < 1)
                          return;
                      // A reaction is recorded once for each product that matches the name. The
                      // record stays in the list even when no product matches.
                      for (Reaction& r : niveauxEntrees[static_cast<size_t>(L - 1)])
                          for (const string& p : r.produits)
                              if (ci_string_compare(p, i.nom) == 0)
                                  ajoutMetabolite(metabolitesEntrees, Metabolite{i.nom, {&r}});
                  });
    inhibitionsEntrees.push_back(std::move(liste));
}

void Recherche::rechercheInhibiteursSorties_2(int L, const set<string>& numerosEC)
{
    vector<Inhibiteur> liste;
    parcoursTexte(requete.fluxInhibitions, requete.fichierInhibitions, requete.lignesInhibitions,
                  [&](const vector<string>& champs) {
                      // Lines are picked by their exact EC number in column 0. numerosEC comes
                      // from backward level L, so each kept record matches at least one reaction
                      // below.
                      if (champs.empty() || numerosEC.count(champs[0]) == 0)
                          return;
                      Inhibiteur i = Inhibiteur::lireLigne(champs);
                      if (!inhibiteurValide(i))
                          return;
                      // This changes reactions already stored in level L, so that level must
                      // exist: rechercheReactions(L) runs first.
                      for (Reaction& r : niveauxSorties[static_cast<size_t>(L)]) {
                          if (r.numeroEC != i.numeroEC)
                              continue;
                          // A record with the same qualifier goes to the S list, any other to the
                          // NS list. Either way its name is recorded with the reaction for the
                          // next backward level.
                          if (r.contexte == i.contexte)
                              r.ajoutInhibitions_S(i);
                          else
                              r.ajoutInhibitions_NS(i);
                          ajoutMetabolite(metabolitesSorties, Metabolite{i.nom, {&r}});
                      }
                      liste.push_back(i);
                  });
    inhibitionsSorties.push_back(std::move(liste));
}

void Recherche::rechercheReactionsInhibees(int L, const vector<string>& champs, vector<Reaction>& niveau)
{
    vector<Inhibiteur> memeContexte;
    vector<Inhibiteur> autreContexte;
    estInhibee(champs[0], champs[2], inhibitionsEntrees[static_cast<size_t>(L)], memeContexte, autreContexte);
    // Only a line with at least one matching record becomes an inhibited reaction.
    if (memeContexte.empty() && autreContexte.empty())
        return;
    // The constructor takes the other-qualifier records before the same-qualifier ones.
    Reaction candidat(champs, autreContexte, memeContexte);
    if (!reactionValide(candidat))
        return;
    // Links are appended for the same-qualifier records first, then the others, each by name
    // through ajouterLiens, with repeats kept.
    for (const vector<Inhibiteur>* liste : {&memeContexte, &autreContexte})
        for (const Inhibiteur& i : *liste)
            ajouterLiens(candidat.reactionsLiees, i.nom, metabolitesEntrees);
    insertReaction(niveau, candidat);
}

void Recherche::rechercheReactionsProduisantInhibiteur(int L, const vector<string>& champs,
                                                       vector<Reaction>& niveau)
{
    // Without output metabolites there is no backward inhibition list.
    if (L == 0 || static_cast<size_t>(L - 1) >= inhibitionsSorties.size())
        return;
    // Level L reads the backward inhibitions found at level L-1. The check above returns when that
    // list was never made, as happens without outputs.
    const vector<Inhibiteur>& inhibiteurs = inhibitionsSorties[static_cast<size_t>(L - 1)];
    // The tokens are the raw pieces of column 4, split at "-+-". Each is compared, ignoring case,
    // with every inhibitor name in list order.
    for (const string& jeton : split(champs[4], string("-+-"))) {
        for (const Inhibiteur& i : inhibiteurs) {
            if (ci_string_compare(jeton, i.nom) != 0)
                continue;
            // Every further matching pair would build the same reaction, with
            // the same outcome: the first pair decides for the line.
            Reaction candidat(champs);
            if (!reactionValide(candidat))
                return;
            ajouterLiens(candidat.reactionsLiees, i.nom, metabolitesSorties);
            insertReaction(niveau, candidat);
            return;
        }
    }
}

void Recherche::rechercheEnzymesSortieAInhiber(int L, set<string>& numerosEC)
{
    // The set gives rechercheInhibiteursSorties_2 a membership test by exact EC number, with each
    // number held once.
    for (const Reaction& r : niveauxSorties[static_cast<size_t>(L)])
        numerosEC.insert(r.numeroEC);
}

void Recherche::recherchePotentielsInhibiteurs(int L, set<string>& noms)
{
    // Level 0, and any negative L, takes the query's inputs as the potential inhibitors.
    if (L <= 0) {
        noms.insert(requete.entrees.begin(), requete.entrees.end());
        return;
    }
    for (const Reaction& r : niveauxEntrees[static_cast<size_t>(L - 1)])
        noms.insert(r.produits.begin(), r.produits.end());
}

void Recherche::rechercheInhibiteursSorties(int L)
{
    set<string> numerosEC;
    rechercheEnzymesSortieAInhiber(L, numerosEC);
    rechercheInhibiteursSorties_2(L, numerosEC);
}

