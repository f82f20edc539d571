#include "search/RechercheIndexee.h"

#include "records/ErreurLecture.h"
#include "records/fonctions.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "search/ligneIllisible.h"

#include <algorithm>
#include <map>
#include <tuple>

using std::set;
using std::string;
using std::vector;

// The fast form of the search (see Recherche.h).
Recherche::Recherche(Requete& requete_) : requete(requete_)
{
    RechercheIndexee(*this).executer();
}

namespace {

bool unNomParmi(const vector<Nom>& noms, const NomsReplies& replies)
{
    for (const string& n : noms)
        if (replies.count(nomReplie(n)) != 0)
            return true;
    return false;
}

NomsReplies replier(const set<string>& noms)
{
    NomsReplies replies;
    for (const string& n : noms)
        replies.insert(nomReplie(n));
    return replies;
}

// Merges one record into a table of metabolites through its exact-name index.
void ajoutIndexe(vector<Metabolite>& table, std::unordered_map<string, size_t>& positions, const Nom& nom,
                 Reaction* r)
{
    const auto [it, nouveau] = positions.emplace(nom, table.size());
    if (nouveau)
        table.push_back(Metabolite{nom, {}});
    table[it->second].reactionsImpliquees.insert(r);
}

// The lines of postings for the given keys, ascending, each once.
template <typename Cles>
vector<std::uint32_t> lignesDe(const std::unordered_map<string, Postings>& index, const Cles& cles)
{
    vector<std::uint32_t> lignes;
    for (const string& c : cles) {
        const auto it = index.find(c);
        if (it != index.end())
            lignes.insert(lignes.end(), it->second.begin(), it->second.end());
    }
    std::sort(lignes.begin(), lignes.end());
    lignes.erase(std::unique(lignes.begin(), lignes.end()), lignes.end());
    return lignes;
}

} // namespace

RechercheIndexee::RechercheIndexee(Recherche& recherche) : r_(recherche) {}

const LignesTexte& RechercheIndexee::lignesInhibitions()
{
    if (!lignesInhibitions_)
        lignesInhibitions_ = std::make_unique<LignesTexte>(r_.requete.fluxInhibitions.view());
    return *lignesInhibitions_;
}

const IndexInhibitions& RechercheIndexee::indexInhibitions()
{
    if (!indexInhibitions_)
        indexInhibitions_ = std::make_unique<IndexInhibitions>(lignesInhibitions());
    return *indexInhibitions_;
}

void RechercheIndexee::ajoutMetaboliteEntree(const Nom& nom, Reaction* r)
{
    ajoutIndexe(r_.metabolitesEntrees, positionsEntrees_, nom, r);
}

void RechercheIndexee::ajoutMetaboliteSortie(const Nom& nom, Reaction* r)
{
    ajoutIndexe(r_.metabolitesSorties, positionsSorties_, nom, r);
}

void RechercheIndexee::executer()
{
    const Requete& requete = r_.requete;
    // Two levels at most: reserving them keeps the levels where they are.
    r_.niveauxEntrees.reserve(2);
    r_.niveauxSorties.reserve(2);
    const int P = requete.profondeur;
    const int niveaux = requete.sortiesDefinies ? (P + 1) / 2 : P;
    for (int L = 0; L < niveaux; ++L) {
        if (requete.inhibitionsDemandees)
            rechercheInhibitions(L);
        rechercheReactions(L);
        if (requete.inhibitionsDemandees && requete.sortiesDefinies)
            rechercheInhibiteursSorties(L);
    }
}

void RechercheIndexee::preparerInhibitions(int L)
{
    inhibitionsParEC_.clear();
    inhibiteursParECContexte_.clear();
    inhibiteurSortieParNom_.clear();
    if (!r_.requete.inhibitionsDemandees)
        return;
    for (const Inhibiteur& i : r_.inhibitionsEntrees[static_cast<size_t>(L)])
        inhibitionsParEC_[i.numeroEC].push_back(i);
    if (L >= 1 && static_cast<size_t>(L - 1) < r_.inhibitionsSorties.size()) {
        const vector<Inhibiteur>& sorties = r_.inhibitionsSorties[static_cast<size_t>(L - 1)];
        for (size_t k = 0; k < sorties.size(); ++k)
            inhibiteurSortieParNom_.emplace(nomReplie(sorties[k].nom), k);
    }
}

template <typename Traiter>
void RechercheIndexee::premierPassage(Traiter traiter)
{
    const Requete& requete = r_.requete;
    lignesReactions_ = std::make_unique<LignesTexte>(requete.fluxReactions.view());
    indexReactions_ = std::make_unique<IndexReactions>();
    // A second level looks lines up by the names of its forward side, by
    // those of its backward side when there are outputs, and with
    // inhibitions by EC number and by product token.
    const bool inhibitions = requete.inhibitionsDemandees;
    const bool deuxNiveaux = requete.sortiesDefinies ? requete.profondeur > 2 : requete.profondeur > 1;
    indexReactions_->substrats = deuxNiveaux;
    indexReactions_->produits = deuxNiveaux && requete.sortiesDefinies;
    indexReactions_->numerosEC = deuxNiveaux && inhibitions;
    indexReactions_->jetons = deuxNiveaux && inhibitions && requete.sortiesDefinies;
    for (size_t k = 0; k < lignesReactions_->taille(); ++k) {
        try {
            const vector<string> champs = split(string(lignesReactions_->ligne(k)), '\t');
            Reaction::verifierChamps(champs);
            const Reaction r(champs);
            indexReactions_->ajouter(static_cast<std::uint32_t>(k), champs, r);
            traiter(champs, r);
        } catch (const ErreurLecture& e) {
            ligneIllisible(requete.fichierReactions, requete.lignesReactions, k, e);
        }
    }
}

template <typename Traiter>
void RechercheIndexee::passageIndexe(const NomsReplies& entrees, const NomsReplies& sorties, Traiter traiter)
{
    vector<char> candidate(lignesReactions_->taille(), 0);
    const IndexReactions& index = *indexReactions_;
    auto marquer = [&](const vector<Postings>& lignes, const Numerotation& numeros, const auto& cles) {
        for (const string& c : cles)
            for (std::uint32_t k : index.lignes(lignes, numeros, c))
                candidate[k] = 1;
    };
    marquer(index.parSubstrat, index.noms, entrees);
    marquer(index.parProduit, index.noms, sorties);
    if (r_.requete.inhibitionsDemandees) {
        vector<string> ecs;
        for (const auto& [ec, positions] : inhibitionsParEC_)
            ecs.push_back(ec);
        marquer(index.parEC, index.ecs, ecs);
        vector<string> noms;
        for (const auto& [nom, position] : inhibiteurSortieParNom_)
            noms.push_back(nom);
        marquer(index.parJetonProduit, index.noms, noms);
    }
    for (size_t k = 0; k < candidate.size(); ++k) {
        if (!candidate[k])
            continue;
        try {
            const vector<string> champs = split(string(lignesReactions_->ligne(k)), '\t');
            const Reaction r(champs);
            traiter(champs, r);
        } catch (const ErreurLecture& e) {
            ligneIllisible(r_.requete.fichierReactions, r_.requete.lignesReactions, k, e);
        }
    }
}

void RechercheIndexee::rechercheReactions(int L)
{
    set<string> nomsEntrees;
    set<string> nomsSorties;
    rechercheSubstratsProduits(L, nomsEntrees, nomsSorties);
    preparerLiens(L);
    preparerInhibitions(L);
    const NomsReplies repliesEntrees = replier(nomsEntrees);
    const NomsReplies repliesSorties = replier(nomsSorties);
    const bool inhibitions = r_.requete.inhibitionsDemandees;

    ListeOrdonnee<Reaction> entrees;
    ListeOrdonnee<Reaction> sorties;
    auto traiter = [&](const vector<string>& champs, const Reaction& r) {
        if (inhibitions) {
            rechercheReactionsInhibees(L, champs, r, entrees);
            rechercheReactionsProduisantInhibiteur(L, champs, r, sorties);
        }
        rechercheReactionCote(L, r, r.substrats, repliesEntrees, liensEntrees_.get(), entrees);
        rechercheReactionCote(L, r, r.produits, repliesSorties, liensSorties_.get(), sorties);
    };
    if (!indexReactions_)
        premierPassage(traiter);
    else
        passageIndexe(repliesEntrees, repliesSorties, traiter);
    r_.niveauxEntrees.push_back(entrees.aplatirEtVider());
    r_.niveauxSorties.push_back(sorties.aplatirEtVider());
}

void RechercheIndexee::rechercheSubstratsProduits(int L, set<string>& nomsEntrees, set<string>& nomsSorties)
{
    if (L == 0) {
        nomsEntrees.insert(r_.requete.entrees.begin(), r_.requete.entrees.end());
        nomsSorties.insert(r_.requete.sorties.begin(), r_.requete.sorties.end());
        return;
    }
    for (Reaction& r : r_.niveauxEntrees[static_cast<size_t>(L - 1)]) {
        for (const Nom& p : r.produits) {
            ajoutMetaboliteEntree(p, &r);
            nomsEntrees.insert(p);
        }
    }
    for (Reaction& r : r_.niveauxSorties[static_cast<size_t>(L - 1)]) {
        auto enregistrer = [&](const Nom& nom) {
            ajoutMetaboliteSortie(nom, &r);
            nomsSorties.insert(nom);
        };
        for (const Nom& s : r.substrats)
            enregistrer(s);
        for (const Inhibiteur& i : r.inhibiteursS)
            enregistrer(i.nom);
        for (const Inhibiteur& i : r.inhibiteursNS)
            enregistrer(i.nom);
    }
}

void RechercheIndexee::preparerLiens(int L)
{
    // Level 0 has no links: both tables are empty while it is searched.
    if (L != 1)
        return;
    auto construire = [](vector<Reaction>& niveau0, const vector<Metabolite>& table, bool sortie) {
        auto source = std::make_unique<SourceLiens>();
        ListesNiveau0& listes = *source->listes;
        listes.base = niveau0.data();
        auto ajouter = [&](const string& nom, std::uint32_t position) {
            const auto [it, nouveau] =
                source->parNomReplie.emplace(nomReplie(nom), static_cast<std::uint32_t>(listes.listes.size()));
            if (nouveau)
                listes.listes.emplace_back();
            vector<std::uint32_t>& liste = listes.listes[it->second];
            if (liste.empty() || liste.back() != position)
                liste.push_back(position);
        };
        for (std::uint32_t p = 0; p < niveau0.size(); ++p) {
            const Reaction& r = niveau0[p];
            if (!sortie) {
                for (const string& n : r.produits)
                    ajouter(n, p);
                continue;
            }
            for (const string& n : r.substrats)
                ajouter(n, p);
            for (const Inhibiteur& i : r.inhibiteursS)
                ajouter(i.nom, p);
            for (const Inhibiteur& i : r.inhibiteursNS)
                ajouter(i.nom, p);
        }
        for (const Metabolite& m : table) {
            const auto id = static_cast<std::uint32_t>(listes.listes.size());
            vector<std::uint32_t> positions;
            for (Reaction* r : m.reactionsImpliquees)
                positions.push_back(static_cast<std::uint32_t>(r - listes.base));
            listes.listes.push_back(std::move(positions));
            source->enregistrementsParNomReplie[nomReplie(m.nom)].push_back(id);
        }
        return source;
    };
    liensEntrees_ = construire(r_.niveauxEntrees[0], r_.metabolitesEntrees, false);
    liensSorties_ = construire(r_.niveauxSorties[0], r_.metabolitesSorties, true);
}

std::shared_ptr<const RecetteLiens> RechercheIndexee::recetteUnion(SourceLiens& source, const vector<Nom>& noms)
{
    vector<std::uint32_t> listes;
    for (const string& n : noms) {
        const auto it = source.parNomReplie.find(nomReplie(n));
        if (it != source.parNomReplie.end())
            listes.push_back(it->second);
    }
    if (listes.empty())
        return nullptr;
    std::sort(listes.begin(), listes.end());
    listes.erase(std::unique(listes.begin(), listes.end()), listes.end());
    std::shared_ptr<const RecetteLiens>& recette =
        source.unions[string(reinterpret_cast<const char*>(listes.data()), listes.size() * sizeof(listes[0]))];
    if (!recette)
        recette = std::make_shared<const RecetteLiens>(RecetteLiens{source.listes, false, listes});
    return recette;
}

std::shared_ptr<const RecetteLiens> RechercheIndexee::recetteSequence(const SourceLiens& source,
                                                                      const vector<const Inhibiteur*>& inhibiteurs)
{
    vector<std::uint32_t> listes;
    for (const Inhibiteur* i : inhibiteurs) {
        const auto it = source.enregistrementsParNomReplie.find(nomReplie(i->nom));
        if (it != source.enregistrementsParNomReplie.end())
            listes.insert(listes.end(), it->second.begin(), it->second.end());
    }
    if (listes.empty())
        return nullptr;
    return std::make_shared<const RecetteLiens>(RecetteLiens{source.listes, true, std::move(listes)});
}

void RechercheIndexee::rechercheReactionCote(int L, const Reaction& r, const vector<Nom>& nomsCote,
                                             const NomsReplies& noms, SourceLiens* liens,
                                             ListeOrdonnee<Reaction>& niveau)
{
    if (!unNomParmi(nomsCote, noms) || !r_.reactionValide(r))
        return;
    Reaction candidat = r;
    if (L == 1)
        candidat.recetteLiens = recetteUnion(*liens, nomsCote);
    niveau.inserer(std::move(candidat));
}

void RechercheIndexee::rechercheInhibitions(int L)
{
    set<string> noms;
    r_.recherchePotentielsInhibiteurs(L, noms);
    const LignesTexte& lignes = lignesInhibitions();
    // Lines whose inhibitor (column 2, exact) is a name of the level; a line
    // without a column 2 names no inhibitor.
    const vector<std::uint32_t> selection = lignesDe(indexInhibitions().parNom, noms);

    // The reactions of level L-1 by folded product, in stored order.
    std::unordered_map<string, vector<Reaction*>> producteurs;
    if (L >= 1)
        for (Reaction& r : r_.niveauxEntrees[static_cast<size_t>(L - 1)])
            for (const string& p : r.produits) {
                vector<Reaction*>& liste = producteurs[nomReplie(p)];
                if (liste.empty() || liste.back() != &r)
                    liste.push_back(&r);
            }

    vector<Inhibiteur> liste;
    std::unordered_set<string> nomsEnregistres;
    for (std::uint32_t k : selection) {
        try {
            Inhibiteur i = Inhibiteur::lireLigne(split(string(lignes.ligne(k)), '\t'));
            if (!r_.inhibiteurValide(i))
                continue;
            // The same name recorded again with the same reactions changes nothing.
            if (L >= 1 && nomsEnregistres.insert(i.nom).second)
                for (Reaction* r : producteurs[nomReplie(i.nom)])
                    ajoutMetaboliteEntree(i.nom, r);
            liste.push_back(std::move(i));
        } catch (const ErreurLecture& e) {
            ligneIllisible(r_.requete.fichierInhibitions, r_.requete.lignesInhibitions, k, e);
        }
    }
    r_.inhibitionsEntrees.push_back(std::move(liste));
}

void RechercheIndexee::rechercheInhibiteursSorties(int L)
{
    set<string> numerosEC;
    r_.rechercheEnzymesSortieAInhiber(L, numerosEC);
    const LignesTexte& lignes = lignesInhibitions();
    vector<Inhibiteur> liste;
    for (std::uint32_t k : lignesDe(indexInhibitions().parEC, numerosEC)) {
        try {
            Inhibiteur i = Inhibiteur::lireLigne(split(string(lignes.ligne(k)), '\t'));
            if (r_.inhibiteurValide(i))
                liste.push_back(std::move(i));
        } catch (const ErreurLecture& e) {
            ligneIllisible(r_.requete.fichierInhibitions, r_.requete.lignesInhibitions, k, e);
        }
    }
    attacherInhibiteursSorties(r_.niveauxSorties[static_cast<size_t>(L)], liste);
    r_.inhibitionsSorties.push_back(std::move(liste));
}

void RechercheIndexee::attacherInhibiteursSorties(vector<Reaction>& niveau, const vector<Inhibiteur>& liste)
{
    // Every reaction of the level takes the kept records of its EC number,
    // in order: those of its qualifier into inhibiteursS, the others into
    // inhibiteursNS, a name already in the list left out. Reactions that
    // start with the same lists, EC number and qualifier end with the same
    // lists, built once and shared.
    std::unordered_map<string, vector<const Inhibiteur*>> parEC;
    for (const Inhibiteur& i : liste)
        parEC[i.numeroEC].push_back(&i);
    std::map<std::tuple<string, string, std::uint64_t, std::uint64_t>, std::pair<ListeInhibiteurs, ListeInhibiteurs>>
        faites;
    std::unordered_map<string, vector<Reaction*>> reactionsParEC;
    for (Reaction& r : niveau) {
        const auto it = parEC.find(r.numeroEC);
        if (it == parEC.end())
            continue;
        reactionsParEC[r.numeroEC].push_back(&r);
        auto [fait, nouveau] =
            faites.try_emplace({r.numeroEC, r.contexte, r.inhibiteursS.identite(), r.inhibiteursNS.identite()});
        if (nouveau)
            fait->second = listesCompletees(r, it->second);
        r.inhibiteursS = fait->second.first;
        r.inhibiteursNS = fait->second.second;
    }
    // Each kept record's name is recorded with every reaction of its EC
    // number, whether or not the reaction took the record; a name met again
    // on the same EC number adds nothing new.
    std::unordered_set<string> enregistres;
    for (const Inhibiteur& i : liste) {
        const auto it = reactionsParEC.find(i.numeroEC);
        if (it == reactionsParEC.end() || !enregistres.insert(i.numeroEC.texte() + '\t' + i.nom.texte()).second)
            continue;
        for (Reaction* r : it->second)
            ajoutMetaboliteSortie(i.nom, r);
    }
}

std::pair<ListeInhibiteurs, ListeInhibiteurs> RechercheIndexee::listesCompletees(
    const Reaction& r, const vector<const Inhibiteur*>& inhibiteurs)
{
    ListeInhibiteurs s = r.inhibiteursS;
    ListeInhibiteurs ns = r.inhibiteursNS;
    std::unordered_set<string> nomsS;
    std::unordered_set<string> nomsNS;
    for (const Inhibiteur& x : s)
        nomsS.insert(x.nom);
    for (const Inhibiteur& x : ns)
        nomsNS.insert(x.nom);
    for (const Inhibiteur* i : inhibiteurs) {
        if (r.contexte == i->contexte) {
            if (nomsS.insert(i->nom).second)
                s.push_back(*i);
        } else if (nomsNS.insert(i->nom).second) {
            ns.push_back(*i);
        }
    }
    return {std::move(s), std::move(ns)};
}

void RechercheIndexee::rechercheReactionsInhibees(int L, const vector<string>& champs, const Reaction& r,
                                                  ListeOrdonnee<Reaction>& niveau)
{
    const auto it = inhibitionsParEC_.find(champs[0]);
    if (it == inhibitionsParEC_.end())
        return;
    auto [cache, nouveau] = inhibiteursParECContexte_.try_emplace(champs[0] + '\t' + champs[2]);
    InhibiteursDeLigne& inhibiteurs = cache->second;
    if (nouveau) {
        vector<Inhibiteur> memeContexte;
        vector<Inhibiteur> autreContexte;
        vector<const Inhibiteur*> ordre;
        // The records of the line's EC number only: estInhibee keeps their order.
        estInhibee(champs[0], champs[2], it->second, memeContexte, autreContexte);
        for (const vector<Inhibiteur>* part : {&memeContexte, &autreContexte})
            for (const Inhibiteur& i : *part)
                ordre.push_back(&i);
        if (L == 1)
            inhibiteurs.liens = recetteSequence(*liensEntrees_, ordre);
        inhibiteurs.memeContexte = std::move(memeContexte);
        inhibiteurs.autreContexte = std::move(autreContexte);
    }
    Reaction candidat = r;
    candidat.inhibiteursNS = inhibiteurs.autreContexte;
    candidat.inhibiteursS = inhibiteurs.memeContexte;
    if (!r_.reactionValide(candidat))
        return;
    candidat.recetteLiens = inhibiteurs.liens;
    niveau.inserer(std::move(candidat));
}

void RechercheIndexee::rechercheReactionsProduisantInhibiteur(int L, const vector<string>& champs,
                                                              const Reaction& r, ListeOrdonnee<Reaction>& niveau)
{
    if (L == 0 || inhibiteurSortieParNom_.empty())
        return;
    const vector<Inhibiteur>& inhibiteurs = r_.inhibitionsSorties[static_cast<size_t>(L - 1)];
    for (const string& jeton : split(champs[4], string("-+-"))) {
        const auto it = inhibiteurSortieParNom_.find(nomReplie(jeton));
        if (it == inhibiteurSortieParNom_.end())
            continue;
        // Every further matching pair would build the same reaction, with
        // the same outcome: the first pair decides for the line.
        if (!r_.reactionValide(r))
            return;
        Reaction candidat = r;
        if (L == 1)
            candidat.recetteLiens = recetteSequence(*liensSorties_, {&inhibiteurs[it->second]});
        niveau.inserer(std::move(candidat));
        return;
    }
}
