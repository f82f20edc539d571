#include "join/TraitementRapide.h"

#include "records/ErreurLecture.h"
#include "records/ListesPartagees.h"
#include "records/fonctions.h"
#include "search/IndexTexte.h"
#include "join/InsertionLiens.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "join/Traitement.h"
#include "search/ligneIllisible.h"

#include <algorithm>
#include <span>
#include <string_view>

using std::string;
using std::vector;

// The fast form of the processing (see Traitement.h).
Traitement::Traitement(Recherche& recherche) : rechercheTraitee(&recherche)
{
    TraitementRapide(*this).executer();
}

void TraitementRapide::executer()
{
    const Requete& requete = t_.rechercheTraitee->requete;
    // The lists start as the Traitement holds them (empty when it is new).
    reseau_.charger(t_.reactionsReseau);
    entree_.charger(t_.reactionsEntree);
    sortie_.charger(t_.reactionsSortie);
    for (const string& nom : t_.metabolitesCommuns)
        communs_.ajouter(Nom(nom).numero());
    for (int ligne = requete.profondeur; ligne >= 1; --ligne) {
        if (ligne == 1) {
            distance1();
        } else {
            Traitement::afficherDistance(ligne);
            const Traitement::Niveaux n = Traitement::niveauxDistance(ligne);
            joindre(n.e, n.s);
        }
        if (!requete.distancesInferieures)
            break;
    }
    // In text order, each goes in at the end of the set in one step.
    std::sort(nouveauxCommuns_.begin(), nouveauxCommuns_.end());
    for (const Nom& nom : nouveauxCommuns_)
        t_.metabolitesCommuns.insert(t_.metabolitesCommuns.end(), nom);
    t_.reactionsReseau = reseau_.aplatir();
    t_.reactionsEntree = entree_.aplatir();
    t_.reactionsSortie = sortie_.aplatir();
    attacherInhibiteurs();
}

void TraitementRapide::distance1()
{
    const vector<string>& sorties = t_.rechercheTraitee->requete.sorties;
    for (Reaction& r : t_.rechercheTraitee->niveauxEntrees[0])
        if (elementCommun(sorties, r.produits))
            liens_.insererReaction(r);
}

// One join of forward level e and backward level s, as the straightforward
// join does it, over run-based lists and with names compared by number.
class JointureRapide {
public:
    JointureRapide(TraitementRapide& rapide, int e, int s)
        : t_(rapide.t_), e_(e), s_(s), inhibitions_(t_.rechercheTraitee->requete.inhibitionsDemandees),
          communs_(rapide.communs_), nouveauxCommuns_(rapide.nouveauxCommuns_), entree_(rapide.entree_),
          sortie_(rapide.sortie_), liens_(rapide.liens_)
    {
    }

    int joindre()
    {
        Recherche& recherche = *t_.rechercheTraitee;
        vector<Reaction>& niveauEntree = recherche.niveauxEntrees[static_cast<size_t>(e_)];
        for (const Reaction& r : niveauEntree)
            for (const Nom& p : r.produits)
                if (p != eau_)
                    produitsEntree_.ajouter(p.numero());
        for (Reaction& r : recherche.niveauxSorties[static_cast<size_t>(s_)])
            coteSortie(r);
        for (Reaction& r : niveauEntree)
            coteEntree(r);
        Traitement::afficherComptes(produitsEntree_.numeros().size(), substratsSortie_.numeros().size(),
                                    inhibiteursSortie_.numeros().size());
        return inseres_;
    }

private:
    Traitement& t_;
    const int e_;
    const int s_;
    const bool inhibitions_;
    // Names are compared exactly here: by number.
    const Nom eau_{EAU};
    EnsembleNumeros produitsEntree_;
    EnsembleNumeros substratsSortie_;
    EnsembleNumeros inhibiteursSortie_;
    EnsembleNumeros& communs_;
    std::vector<Nom>& nouveauxCommuns_;
    // Whether an inhibitor list names a forward product, by list: lists
    // shared by many reactions are read once.
    // (Identities count up from 1, 0 for an empty list.)
    TablePlate<std::uint64_t, bool, HachageNombre> listesLues_;
    ListeOrdonnee<Reaction*>& entree_;
    ListeOrdonnee<Reaction*>& sortie_;
    InsertionLiens& liens_;
    int inseres_ = 0;

    void commun(const Nom& nom)
    {
        if (communs_.ajouter(nom.numero()))
            nouveauxCommuns_.push_back(nom);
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
        const auto [lue, nouvelle] = listesLues_.inserer(liste.identite(), false);
        if (!nouvelle)
            return *lue;
        bool rencontree = false;
        for (const Inhibiteur& i : liste) {
            if (i.nom == eau_)
                continue;
            inhibiteursSortie_.ajouter(i.nom.numero());
            if (produitsEntree_.contient(i.nom.numero())) {
                commun(i.nom);
                rencontree = true;
            }
        }
        *lue = rencontree;
        return rencontree;
    }

    // Name lists are walked by position: the insertions may sort the very
    // list being walked, and the walk goes on over the sorted list.
    void coteSortie(Reaction& r)
    {
        bool ajoutee = false;
        for (size_t k = 0; k < r.substrats.size(); ++k) {
            const Nom x = r.substrats[k];
            if (x == eau_)
                continue;
            substratsSortie_.ajouter(x.numero());
            if (!produitsEntree_.contient(x.numero()))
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
            const Nom p = r.produits[k];
            if (p == eau_)
                continue;
            if (substratsSortie_.contient(p.numero()) || (inhibitions_ && inhibiteursSortie_.contient(p.numero()))) {
                ajouter(r, entree_, e_);
                return;
            }
        }
    }
};

int TraitementRapide::joindre(int e, int s)
{
    return JointureRapide(*this, e, s).joindre();
}

namespace {

// The inhibitions lines that name an EC number and a metabolite of the
// network, read into records and grouped by EC number, in text order.
struct Prises {
    vector<Inhibiteur> inhibiteurs;
    // Per EC number, the first of its records and the end of them.
    TablePlate<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>, HachageNombre> parEC;
};

Prises inhibitionsPrises(Requete& requete, const EnsembleNumeros& nomsReactions, const EnsembleNumeros& metabolites)
{
    vector<Inhibiteur> lues;
    vector<std::pair<std::uint32_t, std::uint32_t>> ecs; // EC number, place in lues
    const LignesTexte lignes(requete.fluxInhibitions.view());
    // The lines that name both are found on all cores (looking a text up
    // creates no name; a text that no record holds names nothing of the
    // network), each slice keeping its own, with the EC number; then they
    // are read on this thread, in text order. A small file is cut into
    // small slices too, so that the differential check meets their seams.
    const size_t PAR_TRANCHE = std::clamp<size_t>(lignes.taille() / 8, 4, size_t{1} << 14);
    vector<vector<std::pair<size_t, std::uint32_t>>> retenues((lignes.taille() + PAR_TRANCHE - 1) / PAR_TRANCHE);
    auto numeroDe = [](std::string_view texte, const EnsembleNumeros& parmi, std::uint32_t& numero) {
        const Nom::Entree* e = Nom::chercher(texte, Nom::hacher(texte));
        if (e == nullptr || !parmi.contient(e->numero))
            return false;
        numero = e->numero;
        return true;
    };
    enTranches(lignes.taille(), PAR_TRANCHE, [&](size_t tranche, size_t debut, size_t fin) {
        for (size_t k = debut; k < fin; ++k) {
            const ChampsLigne champs = decouperLigne(lignes.ligne(k));
            std::uint32_t ec = 0;
            std::uint32_t nom = 0;
            if (champs.nombre >= 3 && numeroDe(champs.champs[0], nomsReactions, ec)
                && numeroDe(champs.champs[2], metabolites, nom))
                retenues[tranche].emplace_back(k, ec);
        }
    });
    for (const auto& tranche : retenues)
        for (const auto& [k, ec] : tranche) {
            try {
                lues.push_back(Inhibiteur::lireLigne(decouperLigne(lignes.ligne(k))));
                ecs.emplace_back(ec, static_cast<std::uint32_t>(ecs.size()));
            } catch (const ErreurLecture& e) {
                ligneIllisible(requete.fichierInhibitions, requete.lignesInhibitions, k, e);
            }
        }
    // By EC number, then place: text order within each EC number.
    std::sort(ecs.begin(), ecs.end());
    Prises prises;
    prises.inhibiteurs.reserve(lues.size());
    for (size_t k = 0; k < ecs.size(); ++k) {
        const auto place = static_cast<std::uint32_t>(prises.inhibiteurs.size());
        if (k == 0 || ecs[k].first != ecs[k - 1].first)
            *prises.parEC.inserer(ecs[k].first).first = {place, place};
        prises.inhibiteurs.push_back(std::move(lues[ecs[k].second]));
        ++prises.parEC.trouver(ecs[k].first)->second;
    }
    return prises;
}

} // namespace

void TraitementRapide::attacherInhibiteurs()
{
    EnsembleNumeros nomsReactions;
    EnsembleNumeros metabolitesReseau;
    for (Reaction* r : t_.reactionsReseau) {
        nomsReactions.ajouter(r->numeroEC.numero());
        for (const Nom& s : r->substrats)
            metabolitesReseau.ajouter(s.numero());
        for (const Nom& p : r->produits)
            metabolitesReseau.ajouter(p.numero());
    }
    if (nomsReactions.numeros().empty())
        return;
    const Prises prises = inhibitionsPrises(t_.rechercheTraitee->requete, nomsReactions, metabolitesReseau);
    // The records that the reactions of one EC number and qualifier take,
    // in text order: those of the qualifier, then the others.
    TablePlate<std::uint64_t, std::pair<ListeInhibiteurs, ListeInhibiteurs>, HachageNombre> ajouts;
    auto ajoutsDe = [&](const Reaction& r, std::span<const Inhibiteur> pris) -> const auto& {
        auto [ajout, premier] = ajouts.inserer(cleECContexte(r.numeroEC, r.contexte));
        if (premier) {
            vector<Inhibiteur> memes;
            vector<Inhibiteur> autres;
            for (const Inhibiteur& i : pris)
                (i.contexte == r.contexte ? memes : autres).push_back(i);
            *ajout = {std::move(memes), std::move(autres)};
        }
        return *ajout;
    };
    ListesPartagees faites;
    for (Reaction* r : t_.reactionsReseau) {
        const auto* pris = prises.parEC.trouver(r->numeroEC.numero());
        if (pris == nullptr)
            continue;
        faites.attribuer(*r, [&](const Reaction& premiere) {
            const std::span<const Inhibiteur> deLEC(prises.inhibiteurs.data() + pris->first,
                                                    prises.inhibiteurs.data() + pris->second);
            const auto& [memes, autres] = ajoutsDe(premiere, deLEC);
            ListeInhibiteurs s = premiere.inhibiteursS;
            ListeInhibiteurs ns = premiere.inhibiteursNS;
            s.ajouter(memes);
            ns.ajouter(autres);
            return ListesPartagees::Listes{std::move(s), std::move(ns)};
        });
    }
}
