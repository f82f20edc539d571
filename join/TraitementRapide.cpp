#include "join/TraitementRapide.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"
#include "search/IndexTexte.h"
#include "join/InsertionLiens.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "join/Traitement.h"
#include "search/ligneIllisible.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

using std::string;
using std::vector;

// The fast form of the processing (see Traitement.h).
Traitement::Traitement(Recherche& recherche) : rechercheTraitee(&recherche)
{
    TraitementRapide(*this).executer();
}

namespace {

const string EAU = "H2O";

// Columns 0 and 2 of an inhibitions line as split at tabs gives them; the
// second is absent (false) when the line has fewer than three fields.
bool colonnes0et2(std::string_view ligne, std::string_view& ec, std::string_view& nom)
{
    const size_t tab0 = ligne.find('\t');
    ec = ligne.substr(0, tab0);
    if (tab0 == std::string_view::npos)
        return false;
    const size_t tab1 = ligne.find('\t', tab0 + 1);
    if (tab1 == std::string_view::npos)
        return false;
    const size_t tab2 = ligne.find('\t', tab1 + 1);
    nom = ligne.substr(tab1 + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab1 - 1);
    // An empty last field is no field at all.
    return !(nom.empty() && tab2 == std::string_view::npos);
}

} // namespace

void TraitementRapide::executer()
{
    const Requete& requete = t_.rechercheTraitee->requete;
    for (int ligne = requete.profondeur; ligne >= 1; --ligne) {
        if (ligne == 1) {
            distance1();
        } else {
            if (Requete::_verbose)
                std::cerr << "\nDistance " << ligne << ":\n";
            joindre(ligne == 4 ? 1 : 0, ligne == 2 ? 0 : 1);
        }
        if (!requete.distancesInferieures)
            break;
    }
    attacherInhibiteurs();
}

void TraitementRapide::distance1()
{
    const vector<string>& sorties = t_.rechercheTraitee->requete.sorties;
    ListeOrdonnee<Reaction*> reseau;
    reseau.charger(t_.reactionsReseau);
    for (Reaction& r : t_.rechercheTraitee->niveauxEntrees[0])
        if (elementCommun(sorties, r.produits))
            reseau.inserer(r);
    t_.reactionsReseau = reseau.aplatir();
}

namespace {

// One join of forward level e and backward level s, as the straightforward
// join does it, over run-based lists.
class JointureRapide {
public:
    JointureRapide(Traitement& t, int e, int s)
        : t_(t), e_(e), s_(s), inhibitions_(t.rechercheTraitee->requete.inhibitionsDemandees),
          communs_(t.metabolitesCommuns.begin(), t.metabolitesCommuns.end()), liens_(reseau_)
    {
        reseau_.charger(t_.reactionsReseau);
        entree_.charger(t_.reactionsEntree);
        sortie_.charger(t_.reactionsSortie);
    }

    int joindre()
    {
        Recherche& recherche = *t_.rechercheTraitee;
        vector<Reaction>& niveauEntree = recherche.niveauxEntrees[static_cast<size_t>(e_)];
        for (const Reaction& r : niveauEntree)
            for (const string& p : r.produits)
                if (p != EAU)
                    produitsEntree_.insert(p);
        for (Reaction& r : recherche.niveauxSorties[static_cast<size_t>(s_)])
            coteSortie(r);
        for (Reaction& r : niveauEntree)
            coteEntree(r);
        t_.reactionsReseau = reseau_.aplatir();
        t_.reactionsEntree = entree_.aplatir();
        t_.reactionsSortie = sortie_.aplatir();
        if (Requete::_verbose) {
            std::cerr << "Number of intermediate input products:    " << produitsEntree_.size() << "\n";
            std::cerr << "Number of intermediate output substrates: " << substratsSortie_.size() << "\n";
            std::cerr << "Number of intermediate output inhibitors: " << inhibiteursSortie_.size() << "\n";
        }
        return inseres_;
    }

private:
    Traitement& t_;
    const int e_;
    const int s_;
    const bool inhibitions_;
    // Only their sizes are shown: hashed sets do.
    std::unordered_set<string> produitsEntree_;
    std::unordered_set<string> substratsSortie_;
    std::unordered_set<string> inhibiteursSortie_;
    // Names met again and again go into the ordered set once.
    std::unordered_set<string> communs_;
    // Whether an inhibitor list names a forward product, by list: lists
    // shared by many reactions are read once.
    std::unordered_map<std::uint64_t, bool> listesLues_;
    ListeOrdonnee<Reaction*> reseau_;
    ListeOrdonnee<Reaction*> entree_;
    ListeOrdonnee<Reaction*> sortie_;
    InsertionLiens liens_;
    int inseres_ = 0;

    void commun(const string& nom)
    {
        if (communs_.insert(nom).second)
            t_.metabolitesCommuns.insert(nom);
    }

    // Adds r (and, above level 0, the reactions linked to it) to the result.
    void ajouter(Reaction& r, ListeOrdonnee<Reaction*>& cote, int niveau)
    {
        cote.inserer(r);
        inseres_ += liens_.insererReaction(r) ? 1 : 0;
        if (niveau > 0)
            inseres_ += liens_.insererLiens(r);
    }

    // Whether the list names a forward product; its names are recorded on the way.
    bool rencontre(const ListeInhibiteurs& liste)
    {
        const auto [it, nouvelle] = listesLues_.try_emplace(liste.identite(), false);
        if (!nouvelle)
            return it->second;
        for (const Inhibiteur& i : liste) {
            if (i.nom == EAU)
                continue;
            inhibiteursSortie_.insert(i.nom);
            if (produitsEntree_.count(i.nom) != 0) {
                commun(i.nom);
                it->second = true;
            }
        }
        return it->second;
    }

    // Name lists are walked by position: the insertions may sort the very
    // list being walked, and the walk goes on over the sorted list.
    void coteSortie(Reaction& r)
    {
        bool ajoutee = false;
        for (size_t k = 0; k < r.substrats.size(); ++k) {
            const string x = r.substrats[k];
            if (x == EAU)
                continue;
            substratsSortie_.insert(x);
            if (produitsEntree_.count(x) == 0)
                continue;
            commun(x);
            if (!ajoutee) {
                ajouter(r, sortie_, s_);
                ajoutee = true;
            }
        }
        if (!inhibitions_)
            return;
        for (const ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS})
            if (rencontre(*liste) && !ajoutee) {
                ajouter(r, sortie_, s_);
                ajoutee = true;
            }
    }

    void coteEntree(Reaction& r)
    {
        for (size_t k = 0; k < r.produits.size(); ++k) {
            const string p = r.produits[k];
            if (p == EAU)
                continue;
            if (substratsSortie_.count(p) != 0 || (inhibitions_ && inhibiteursSortie_.count(p) != 0)) {
                ajouter(r, entree_, e_);
                return;
            }
        }
    }
};

} // namespace

int TraitementRapide::joindre(int e, int s)
{
    return JointureRapide(t_, e, s).joindre();
}

namespace {

// The inhibitions lines that name an EC number and a metabolite of the
// network, read into records and grouped by EC number, in text order.
std::unordered_map<string, vector<Inhibiteur>> inhibitionsPrises(Requete& requete,
                                                                  const std::unordered_set<string>& nomsReactions,
                                                                  const std::unordered_set<string>& metabolites)
{
    std::unordered_map<string, vector<Inhibiteur>> prisParEC;
    const LignesTexte lignes(requete.fluxInhibitions.view());
    for (size_t k = 0; k < lignes.taille(); ++k) {
        std::string_view ec;
        std::string_view nom;
        if (!colonnes0et2(lignes.ligne(k), ec, nom) || nomsReactions.count(string(ec)) == 0
            || metabolites.count(string(nom)) == 0)
            continue;
        try {
            prisParEC[string(ec)].push_back(Inhibiteur::lireLigne(split(string(lignes.ligne(k)), '\t')));
        } catch (const ErreurLecture& e) {
            ligneIllisible(requete.fichierInhibitions, requete.lignesInhibitions, k, e);
        }
    }
    return prisParEC;
}

} // namespace

void TraitementRapide::attacherInhibiteurs()
{
    // Membership tests only: hashed sets.
    std::unordered_set<string> nomsReactions;
    std::unordered_set<string> metabolitesReseau;
    for (Reaction* r : t_.reactionsReseau) {
        nomsReactions.insert(r->numeroEC);
        metabolitesReseau.insert(r->substrats.begin(), r->substrats.end());
        metabolitesReseau.insert(r->produits.begin(), r->produits.end());
    }
    if (nomsReactions.empty())
        return;
    const auto prisParEC = inhibitionsPrises(t_.rechercheTraitee->requete, nomsReactions, metabolitesReseau);
    // The records that the reactions of one EC number and qualifier take,
    // in text order: those of the qualifier, then the others.
    std::map<std::pair<string, string>, std::pair<ListeInhibiteurs, ListeInhibiteurs>> ajouts;
    auto ajoutsDe = [&](const Reaction& r, const vector<Inhibiteur>& pris) -> const auto& {
        auto [ajout, premier] = ajouts.try_emplace({r.numeroEC, r.contexte});
        if (premier) {
            vector<Inhibiteur> memes;
            vector<Inhibiteur> autres;
            for (const Inhibiteur& i : pris)
                (i.contexte == r.contexte ? memes : autres).push_back(i);
            ajout->second = {std::move(memes), std::move(autres)};
        }
        return ajout->second;
    };
    // Reactions that start with the same lists, EC number and qualifier end
    // with the same lists, built once and shared.
    std::map<std::tuple<string, string, std::uint64_t, std::uint64_t>, std::pair<ListeInhibiteurs, ListeInhibiteurs>>
        faites;
    for (Reaction* r : t_.reactionsReseau) {
        const auto pris = prisParEC.find(r->numeroEC);
        if (pris == prisParEC.end())
            continue;
        auto [fait, nouveau] =
            faites.try_emplace({r->numeroEC, r->contexte, r->inhibiteursS.identite(), r->inhibiteursNS.identite()});
        if (nouveau) {
            const auto& [memes, autres] = ajoutsDe(*r, pris->second);
            ListeInhibiteurs s = r->inhibiteursS;
            ListeInhibiteurs ns = r->inhibiteursNS;
            s.ajouter(memes);
            ns.ajouter(autres);
            fait->second = {std::move(s), std::move(ns)};
        }
        r->inhibiteursS = fait->second.first;
        r->inhibiteursNS = fait->second.second;
    }
}
