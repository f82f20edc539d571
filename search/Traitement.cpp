#include "search/Traitement.h"

#include "records/ListeOrdonnee.h"
#include "records/fonctions.h"
#include "search/Recherche.h"
#include "search/Requete.h"
#include "search/ligneIllisible.h"

#include <algorithm>
#include <iostream>
#include <tuple>
#include <map>
#include <unordered_map>
#include <unordered_set>

using std::set;
using std::string;
using std::vector;

namespace {

const string EAU = "H2O";

} // namespace

Traitement::Traitement(Recherche& recherche) : rechercheTraitee(&recherche)
{
    connexion();
    rechercheInhibition();
}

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
    ListeOrdonnee<Reaction*> reseau;
    reseau.charger(reactionsReseau);
    for (Reaction& r : rechercheTraitee->niveauxEntrees[0])
        if (elementCommun(sorties, r.produits))
            reseau.inserer(r);
    reactionsReseau = reseau.aplatir();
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

namespace {

// Inserts into the result list, by the rule of the ordered insertion, both
// the reactions that meet and their linked reactions, in their order.
// A linked reaction already in the list is passed over, and so is one that
// the list refused while the run it would join has not changed since: the
// walk would be the same and refuse it again, sorting nothing new.
// The position lists of the link recipes are kept holding only the linked
// reactions still worth a try: a hub metabolite links thousands of
// reactions to each of thousands of others, and each of those is tried
// once, then again only when its run changes.
class InsertionLiens {
public:
    explicit InsertionLiens(ListeOrdonnee<Reaction*>& liste) : liste_(liste) {}

    // One reaction; true when it went in.
    bool insererReaction(Reaction& r)
    {
        if (liste_.contient(&r))
            return true;
        if (!liste_.inserer(r))
            return false;
        serieChangee(r);
        return true;
    }

    // The linked reactions of r; returns how many went in.
    int inserer(const Reaction& r)
    {
        int inseres = 0;
        if (!r.recetteLiens) {
            for (Reaction* lie : r.reactionsLiees)
                inseres += essayer(lie, nullptr, 0);
            return inseres;
        }
        const RecetteLiens& recette = *r.recetteLiens;
        const ListesNiveau0* source = recette.source;
        if (recette.sequence) {
            for (std::uint32_t l : recette.listes) {
                reprendre();
                Active& liste = active(source, l);
                const vector<std::uint32_t> positions = std::move(liste.positions);
                liste.positions.clear();
                for (std::uint32_t p : positions)
                    inseres += essayer(source->base + p, source, p);
            }
            reprendre();
            return inseres;
        }
        // The union in ascending address order, each reaction once.
        reprendre();
        vector<std::uint32_t> positions;
        for (std::uint32_t l : recette.listes) {
            Active& liste = active(source, l);
            positions.insert(positions.end(), liste.positions.begin(), liste.positions.end());
            liste.positions.clear();
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (std::uint32_t p : positions)
            inseres += essayer(source->base + p, source, p);
        reprendre();
        return inseres;
    }

private:
    using Serie = ListeOrdonnee<Reaction*>::Serie;
    using CleListe = std::pair<const ListesNiveau0*, std::uint32_t>;
    struct Active {
        vector<std::uint32_t> positions; // still worth a try, ascending
    };
    struct Refus {
        const Serie* serie;
        std::uint64_t version;
    };
    struct CleListeHash {
        size_t operator()(const CleListe& c) const
        {
            return std::hash<const void*>()(c.first) ^ (std::hash<std::uint32_t>()(c.second) * 0x9e3779b97f4a7c15ULL);
        }
    };

    ListeOrdonnee<Reaction*>& liste_;
    std::unordered_map<CleListe, Active, CleListeHash> actives_;
    // For a position of a source, the lists loaded so far that hold it.
    std::unordered_map<CleListe, vector<std::uint32_t>, CleListeHash> listesDe_;
    std::unordered_map<const Reaction*, Refus> refusees_;
    // Refused positions, by the run that refused them, waiting for it to change.
    std::unordered_map<const Serie*, vector<std::pair<const ListesNiveau0*, std::uint32_t>>> enAttente_;
    vector<const Serie*> changees_;

    Active& active(const ListesNiveau0* source, std::uint32_t l)
    {
        auto [it, nouvelle] = actives_.try_emplace({source, l});
        if (nouvelle) {
            it->second.positions = source->listes[l];
            for (std::uint32_t p : it->second.positions)
                listesDe_[{source, p}].push_back(l);
        }
        return it->second;
    }

    void serieChangee(const Reaction& r)
    {
        const Serie* serie = liste_.serie(r);
        if (enAttente_.count(serie) != 0)
            changees_.push_back(serie);
    }

    // Puts back the positions whose run has changed into the lists that hold them.
    void reprendre()
    {
        for (const Serie* serie : changees_) {
            const auto it = enAttente_.find(serie);
            if (it == enAttente_.end())
                continue;
            for (const auto& [source, p] : it->second)
                for (std::uint32_t l : listesDe_[{source, p}]) {
                    vector<std::uint32_t>& positions = actives_[{source, l}].positions;
                    const auto place = std::lower_bound(positions.begin(), positions.end(), p);
                    if (place == positions.end() || *place != p)
                        positions.insert(place, p);
                }
            enAttente_.erase(it);
        }
        changees_.clear();
    }

    int essayer(Reaction* r, const ListesNiveau0* source, std::uint32_t p)
    {
        if (liste_.contient(r))
            return 0;
        const auto refus = refusees_.find(r);
        if (refus != refusees_.end() && refus->second.serie->version == refus->second.version) {
            if (source != nullptr)
                attendre(refus->second.serie, source, p);
            return 0;
        }
        if (liste_.inserer(*r)) {
            serieChangee(*r);
            return 1;
        }
        const Serie* serie = liste_.serie(*r);
        refusees_[r] = Refus{serie, serie->version};
        if (source != nullptr)
            attendre(serie, source, p);
        return 0;
    }

    void attendre(const Serie* serie, const ListesNiveau0* source, std::uint32_t p)
    {
        vector<std::pair<const ListesNiveau0*, std::uint32_t>>& attente = enAttente_[serie];
        if (attente.empty() || attente.back() != std::make_pair(source, p))
            attente.emplace_back(source, p);
    }
};

} // namespace

int Traitement::connexionEntreNiveau(int e, int s)
{
    const bool inhibitions = rechercheTraitee->requete.inhibitionsDemandees;
    vector<Reaction>& niveauEntree = rechercheTraitee->niveauxEntrees[static_cast<size_t>(e)];
    vector<Reaction>& niveauSortie = rechercheTraitee->niveauxSorties[static_cast<size_t>(s)];
    // Only their sizes are shown: hashed sets do.
    std::unordered_set<string> produitsEntree;
    std::unordered_set<string> substratsSortie;
    std::unordered_set<string> inhibiteursSortie;
    // Names met again and again go into the ordered set once.
    std::unordered_set<string> communs(metabolitesCommuns.begin(), metabolitesCommuns.end());
    auto commun = [&](const string& nom) {
        if (communs.insert(nom).second)
            metabolitesCommuns.insert(nom);
    };
    int inseres = 0;
    // Whether an inhibitor list names a forward product; its names are
    // recorded on the way. Lists shared by many reactions are read once.
    std::unordered_map<const void*, bool> listesLues;
    auto rencontre = [&](const ListeInhibiteurs& liste) {
        const auto [it, nouvelle] = listesLues.try_emplace(liste.identite(), false);
        if (!nouvelle)
            return it->second;
        for (const Inhibiteur& i : liste) {
            if (i.nom == EAU)
                continue;
            inhibiteursSortie.insert(i.nom);
            if (produitsEntree.count(i.nom) != 0) {
                commun(i.nom);
                it->second = true;
            }
        }
        return it->second;
    };

    ListeOrdonnee<Reaction*> reseau;
    ListeOrdonnee<Reaction*> entree;
    ListeOrdonnee<Reaction*> sortie;
    reseau.charger(reactionsReseau);
    entree.charger(reactionsEntree);
    sortie.charger(reactionsSortie);
    InsertionLiens liens(reseau);

    // Adds r (and, above level 0, the reactions linked to it) to the result.
    auto ajouter = [&](Reaction& r, ListeOrdonnee<Reaction*>& cote, int niveau) {
        cote.inserer(r);
        inseres += liens.insererReaction(r) ? 1 : 0;
        if (niveau > 0)
            inseres += liens.inserer(r);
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
            commun(x);
            if (!ajoutee) {
                ajouter(r, sortie, s);
                ajoutee = true;
            }
        }
        if (!inhibitions)
            continue;
        for (const ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
            if (rencontre(*liste) && !ajoutee) {
                ajouter(r, sortie, s);
                ajoutee = true;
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
                ajouter(r, entree, e);
                ajoutee = true;
            }
            if (inhibitions && !ajoutee && inhibiteursSortie.count(p) != 0) {
                ajouter(r, entree, e);
                ajoutee = true;
            }
        }
    }

    reactionsReseau = reseau.aplatir();
    reactionsEntree = entree.aplatir();
    reactionsSortie = sortie.aplatir();

    if (Requete::_verbose) {
        std::cerr << "Number of intermediate input products:    " << produitsEntree.size() << "\n";
        std::cerr << "Number of intermediate output substrates: " << substratsSortie.size() << "\n";
        std::cerr << "Number of intermediate output inhibitors: " << inhibiteursSortie.size() << "\n";
    }
    return inseres;
}

void Traitement::rechercheInhibition()
{
    // Membership tests only: hashed sets.
    std::unordered_set<string> nomsReactions;
    std::unordered_set<string> metabolitesReseau;
    for (Reaction* r : reactionsReseau) {
        nomsReactions.insert(r->numeroEC);
        metabolitesReseau.insert(r->substrats.begin(), r->substrats.end());
        metabolitesReseau.insert(r->produits.begin(), r->produits.end());
    }
    Recherche& recherche = *rechercheTraitee;
    Requete& requete = recherche.requete;
    const LignesTexte& lignes = recherche.lignesInhibitions();
    const IndexInhibitions& index = recherche.indexInhibitions();
    vector<std::uint32_t> selection;
    for (const string& ec : nomsReactions) {
        const auto it = index.parEC.find(ec);
        if (it != index.parEC.end())
            selection.insert(selection.end(), it->second.begin(), it->second.end());
    }
    std::sort(selection.begin(), selection.end());
    // The taken lines of each EC number, in the order of the text; their
    // qualifier decides the list each reaction appends them to.
    std::unordered_map<string, vector<Inhibiteur>> prisParEC;
    for (std::uint32_t k : selection) {
        try {
            const vector<string> champs = split(string(lignes.ligne(k)), '\t');
            // A line without an inhibitor column names no inhibitor.
            if (champs.size() < 3 || metabolitesReseau.count(champs[2]) == 0)
                continue;
            prisParEC[champs[0]].push_back(Inhibiteur::lireLigne(champs));
        } catch (const ErreurLecture& e) {
            ligneIllisible(requete.fichierInhibitions, requete.lignesInhibitions, k, e);
        }
    }
    // The records that the reactions of one EC number and qualifier take,
    // in the order of the text: those of the qualifier, then the others.
    std::map<std::pair<string, string>, std::pair<ListeInhibiteurs, ListeInhibiteurs>> ajouts;
    // Reactions that start with the same lists, EC number and qualifier end
    // with the same lists, built once and shared. The starting lists are
    // kept in the table, so that their addresses, which key it, stay theirs.
    struct Fait {
        ListeInhibiteurs departS, departNS, s, ns;
    };
    std::map<std::tuple<string, string, const void*, const void*>, Fait> faites;
    for (Reaction* r : reactionsReseau) {
        const auto pris = prisParEC.find(r->numeroEC);
        if (pris == prisParEC.end())
            continue;
        auto [fait, nouveau] =
            faites.try_emplace({r->numeroEC, r->contexte, r->inhibiteursS.identite(), r->inhibiteursNS.identite()});
        if (nouveau) {
            auto [ajout, premier] = ajouts.try_emplace({r->numeroEC, r->contexte});
            if (premier) {
                vector<Inhibiteur> memes;
                vector<Inhibiteur> autres;
                for (const Inhibiteur& i : pris->second)
                    (i.contexte == r->contexte ? memes : autres).push_back(i);
                ajout->second = {std::move(memes), std::move(autres)};
            }
            ListeInhibiteurs s = r->inhibiteursS;
            ListeInhibiteurs ns = r->inhibiteursNS;
            s.ajouter(ajout->second.first);
            ns.ajouter(ajout->second.second);
            fait->second = Fait{r->inhibiteursS, r->inhibiteursNS, std::move(s), std::move(ns)};
        }
        r->inhibiteursS = fait->second.s;
        r->inhibiteursNS = fait->second.ns;
    }
}
