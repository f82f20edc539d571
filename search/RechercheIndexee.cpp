#include "search/RechercheIndexee.h"

#include "records/ErreurLecture.h"
#include "records/ListesPartagees.h"
#include "records/fonctions.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "search/ligneIllisible.h"

#include <algorithm>
#include <array>
#include <exception>
#include <set>

using std::set;
using std::string;
using std::vector;

// The fast form of the search (see Recherche.h).
Recherche::Recherche(Requete& requete_) : requete(requete_)
{
    RechercheIndexee(*this).executer();
}

namespace {

bool unNomParmi(const ListeNoms& noms, const EnsembleNumeros& replies)
{
    for (const Nom& n : noms)
        if (replies.contient(n.replie()))
            return true;
    return false;
}

// Merges one record into a table of metabolites through its name index:
// a new name is appended at once, the reaction waits to join its record.
void ajoutIndexe(vector<Metabolite>& table, TableHachee<std::uint32_t, size_t>& positions,
                 vector<vector<Reaction*>>& attente, const Nom& nom, Reaction* r)
{
    auto [position, nouveau] = positions.inserer(nom.numero());
    if (nouveau) {
        position = table.size();
        table.push_back(Metabolite{nom, {}});
        attente.emplace_back();
    }
    vector<Reaction*>& enAttente = attente[position];
    if (enAttente.empty() || enAttente.back() != r)
        enAttente.push_back(r);
}

void rangerTable(vector<Metabolite>& table, vector<vector<Reaction*>>& attente)
{
    for (size_t k = 0; k < attente.size(); ++k)
        if (!attente[k].empty()) {
            table[k].reactionsImpliquees.fusionner(attente[k]);
            vector<Reaction*>().swap(attente[k]);
        }
}

} // namespace

RechercheIndexee::RechercheIndexee(Recherche& recherche)
    : r_(recherche), entreesRepliees_(numerosRepliesDe(recherche.requete.entrees)),
      sortiesRepliees_(numerosRepliesDe(recherche.requete.sorties)), inconnu_(Nom("?").replie())
{
}

EnsembleNumeros RechercheIndexee::numerosRepliesDe(const vector<string>& textes)
{
    EnsembleNumeros numeros;
    for (const string& t : textes)
        numeros.ajouter(Nom(t).replie());
    return numeros;
}

const LignesTexte& RechercheIndexee::lignesReactions()
{
    if (!lignesReactions_)
        lignesReactions_ = std::make_unique<LignesTexte>(r_.requete.fluxReactions.view());
    return *lignesReactions_;
}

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
    ajoutIndexe(r_.metabolitesEntrees, positionsEntrees_, attenteEntrees_, nom, r);
}

void RechercheIndexee::ajoutMetaboliteSortie(const Nom& nom, Reaction* r)
{
    ajoutIndexe(r_.metabolitesSorties, positionsSorties_, attenteSorties_, nom, r);
}

void RechercheIndexee::ranger()
{
    rangerTable(r_.metabolitesEntrees, attenteEntrees_);
    rangerTable(r_.metabolitesSorties, attenteSorties_);
}

void RechercheIndexee::executer()
{
    const Requete& requete = r_.requete;
    // Two levels at most: reserving them keeps the levels where they are.
    r_.niveauxEntrees.reserve(2);
    r_.niveauxSorties.reserve(2);
    const int P = requete.profondeur;
    const int niveaux = requete.sortiesDefinies ? (P + 1) / 2 : P;
    niveaux_ = niveaux;
    entrees1Lues_ = !(requete.sortiesDefinies && P == 3) || Requete::_stat32;
    for (int L = 0; L < niveaux; ++L) {
        if (requete.inhibitionsDemandees) {
            if (L == 1 && !entrees1Lues_)
                verifierInhibitions(L);
            else
                rechercheInhibitions(L);
        }
        rechercheReactions(L);
        if (requete.inhibitionsDemandees && requete.sortiesDefinies)
            rechercheInhibiteursSorties(L);
        ranger();
    }
}

bool RechercheIndexee::valide(const Reaction& r) const
{
    for (const Nom& s : r.substrats)
        if (sortiesRepliees_.contient(s.replie()) || s.replie() == inconnu_)
            return false;
    for (const Nom& p : r.produits)
        if (entreesRepliees_.contient(p.replie()) || p.replie() == inconnu_)
            return false;
    return r_.constantesValides(r);
}

void RechercheIndexee::preparerInhibitions(int L)
{
    inhibitionsParEC_.vider();
    inhibiteursParECContexte_.vider();
    inhibiteurSortieParNom_.vider();
    if (!r_.requete.inhibitionsDemandees)
        return;
    for (const Inhibiteur& i : r_.inhibitionsEntrees[static_cast<size_t>(L)])
        inhibitionsParEC_[i.numeroEC.numero()].push_back(i);
    recettesInhibiteursSorties_.vider();
    if (L >= 1 && static_cast<size_t>(L - 1) < r_.inhibitionsSorties.size()) {
        const vector<Inhibiteur>& sorties = r_.inhibitionsSorties[static_cast<size_t>(L - 1)];
        for (size_t k = 0; k < sorties.size(); ++k) {
            auto [position, nouveau] = inhibiteurSortieParNom_.inserer(sorties[k].nom.replie());
            if (nouveau)
                position = k;
        }
    }
}

namespace {

// What the first pass learns of a slice of the reactions text: the index
// entries of its lines, its lines that a handler of level 0 may take, and
// its first line that cannot be read.
struct Tranche {
    size_t debut = 0;
    size_t fin = 0;
    IndexParties::Ajouts substrats, produits, jetons, ecs;
    vector<std::uint32_t> candidates;
    std::exception_ptr erreur;
    size_t ligneErreur = 0;
};

// The fingerprints that make a line of level 0 worth reading whole: its
// substrates and products (folded) against the query's inputs and outputs,
// its EC number against those that the forward inhibition list names.
struct FiltreNiveau0 {
    TableHachee<std::uint64_t, char> entrees;
    TableHachee<std::uint64_t, char> sorties;
    TableHachee<std::uint64_t, char> ecs;
};

// A line whose Km, kcat or pH lies outside the query's intervals fails the
// validity test of every handler, at every level: it is read (for its
// failures) but neither indexed nor a candidate.
void lireTranche(const LignesTexte& lignes, const Recherche& recherche, const IndexReactions& index,
                 const FiltreNiveau0& filtre, Tranche& t)
{
    vector<std::pair<std::uint64_t, bool>> noms; // folded fingerprint, substrate
    for (size_t k = t.debut; k < t.fin; ++k) {
        const auto numero = static_cast<std::uint32_t>(k);
        try {
            const ChampsLigne champs = decouperLigne(lignes.ligne(k));
            noms.clear();
            bool valide = false;
            Reaction::parcourir(
                champs, [&](std::string_view nom, bool substrat) { noms.emplace_back(empreinteRepliee(nom), substrat); },
                [&](const ListeValeurs& km, const ListeValeurs& kcat, const ListeValeurs& ph) {
                    valide = recherche.constantesValides(km, kcat, ph);
                });
            if (!valide)
                continue;
            bool candidate = false;
            for (const auto& [e, substrat] : noms) {
                if (substrat) {
                    if (index.substrats)
                        t.substrats.ajouter(e, numero);
                    candidate = candidate || filtre.entrees.trouver(e) != nullptr;
                } else {
                    if (index.produits)
                        t.produits.ajouter(e, numero);
                    candidate = candidate || filtre.sorties.trouver(e) != nullptr;
                }
            }
            if (index.jetons)
                pourChaquePiece(champs.champs[4], "-+-",
                                [&](std::string_view jeton) { t.jetons.ajouter(empreinteRepliee(jeton), numero); });
            const std::uint64_t ec = empreinteExacte(champs.champs[0]);
            if (index.numerosEC)
                t.ecs.ajouter(ec, numero);
            if (candidate || filtre.ecs.trouver(ec) != nullptr)
                t.candidates.push_back(numero);
        } catch (...) {
            t.erreur = std::current_exception();
            t.ligneErreur = k;
            return;
        }
    }
}

// The slices, read by several threads: what a line gives depends on that
// line alone.
vector<Tranche> lireTranches(const LignesTexte& lignes, const Recherche& recherche, const IndexReactions& index,
                             const FiltreNiveau0& filtre)
{
    constexpr size_t LIGNES_PAR_TRANCHE = 8192;
    vector<Tranche> tranches((lignes.taille() + LIGNES_PAR_TRANCHE - 1) / LIGNES_PAR_TRANCHE);
    enTranches(lignes.taille(), LIGNES_PAR_TRANCHE, [&](size_t i, size_t debut, size_t fin) {
        tranches[i].debut = debut;
        tranches[i].fin = fin;
        lireTranche(lignes, recherche, index, filtre, tranches[i]);
    });
    return tranches;
}

} // namespace

vector<std::uint32_t> RechercheIndexee::premierPassage()
{
    const Requete& requete = r_.requete;
    indexReactions_ = std::make_unique<IndexReactions>();
    // A second level looks lines up by the names of its forward side, by
    // those of its backward side when there are outputs, and with
    // inhibitions by EC number and by product token.
    const bool inhibitions = requete.inhibitionsDemandees;
    const bool deuxNiveaux = requete.sortiesDefinies ? requete.profondeur > 2 : requete.profondeur > 1;
    IndexReactions& index = *indexReactions_;
    index.substrats = deuxNiveaux && entrees1Lues_;
    index.produits = deuxNiveaux && requete.sortiesDefinies;
    index.numerosEC = deuxNiveaux && inhibitions && entrees1Lues_;
    index.jetons = deuxNiveaux && inhibitions && requete.sortiesDefinies;
    FiltreNiveau0 filtre;
    for (std::uint32_t n : entreesRepliees_.numeros())
        filtre.entrees.inserer(empreinteRepliee(Nom::texteDe(n)));
    for (std::uint32_t n : sortiesRepliees_.numeros())
        filtre.sorties.inserer(empreinteRepliee(Nom::texteDe(n)));
    for (const auto& [ec, inhibiteurs] : inhibitionsParEC_)
        filtre.ecs.inserer(empreinteExacte(Nom::texteDe(ec)));

    // Every line is read, so that the first line that cannot be read ends
    // the run whatever the query asks for; only the candidates are read
    // whole, in the order of the text, by the handlers.
    vector<Tranche> tranches = lireTranches(lignesReactions(), r_, index, filtre);
    for (const Tranche& t : tranches) {
        if (!t.erreur)
            continue;
        try {
            std::rethrow_exception(t.erreur);
        } catch (const ErreurLecture& e) {
            ligneIllisible(requete.fichierReactions, requete.lignesReactions, t.ligneErreur, e);
        }
    }
    // Each index built on all cores; the slices keep their candidates only.
    for (const auto& [partie, ajouts] : {std::pair{&index.parSubstrat, &Tranche::substrats},
                                         {&index.parProduit, &Tranche::produits},
                                         {&index.parJetonProduit, &Tranche::jetons}, {&index.parEC, &Tranche::ecs}}) {
        vector<IndexParties::Ajouts*> parTranche;
        for (Tranche& t : tranches)
            parTranche.push_back(&(t.*ajouts));
        partie->construire(parTranche);
    }
    vector<std::uint32_t> candidates;
    for (Tranche& t : tranches) {
        candidates.insert(candidates.end(), t.candidates.begin(), t.candidates.end());
        vector<std::uint32_t>().swap(t.candidates);
    }
    return candidates;
}

template <typename Traiter>
void RechercheIndexee::lireLignes(const vector<std::uint32_t>& lignes, Traiter& traiter)
{
    constexpr size_t LIGNES_PAR_LOT = 32768;
    constexpr size_t LIGNES_PAR_TRANCHE = 1024;
    struct NomLu {
        const Nom::Entree* entree;
        std::uint64_t hash;
    };
    vector<ChampsLigne> champs;
    vector<vector<NomLu>> noms;
    for (size_t debutLot = 0; debutLot < lignes.size(); debutLot += LIGNES_PAR_LOT) {
        const size_t n = std::min(lignes.size() - debutLot, LIGNES_PAR_LOT);
        champs.resize(n);
        noms.resize((n + LIGNES_PAR_TRANCHE - 1) / LIGNES_PAR_TRANCHE);
        // Only looked up: no name is made while the threads run. The lines
        // were all read by the first pass, so none throws here.
        enTranches(n, LIGNES_PAR_TRANCHE, [&](size_t i, size_t debut, size_t fin) {
            noms[i].clear();
            for (size_t k = debut; k < fin; ++k) {
                champs[k] = decouperLigne(lignesReactions_->ligne(lignes[debutLot + k]));
                Reaction::pourChaqueNom(champs[k], [&](std::string_view texte) {
                    const std::uint64_t hash = Nom::hacher(texte);
                    noms[i].push_back({Nom::chercher(texte, hash), hash});
                });
            }
        });
        for (size_t i = 0; i < noms.size(); ++i) {
            const NomLu* suivant = noms[i].data();
            const size_t fin = std::min(n, (i + 1) * LIGNES_PAR_TRANCHE);
            for (size_t k = i * LIGNES_PAR_TRANCHE; k < fin; ++k) {
                lecture_.lireAvec(champs[k], [&](std::string_view texte) {
                    const NomLu& lu = *suivant++;
                    return lu.entree != nullptr ? Nom(lu.entree) : Nom(texte, lu.hash);
                });
                traiter(champs[k], lecture_);
            }
        }
    }
}

vector<std::uint32_t> RechercheIndexee::passageIndexe(const EnsembleNumeros& entrees, const EnsembleNumeros& sorties)
{
    vector<char> candidate(lignesReactions_->taille(), 0);
    auto marquer = [&](const IndexParties& index, std::uint64_t empreinte) {
        for (std::uint32_t k : index.lignes(empreinte))
            candidate[k] = 1;
    };
    const IndexReactions& index = *indexReactions_;
    for (std::uint32_t n : entrees.numeros())
        marquer(index.parSubstrat, empreinteRepliee(Nom::texteDe(n)));
    for (std::uint32_t n : sorties.numeros())
        marquer(index.parProduit, empreinteRepliee(Nom::texteDe(n)));
    for (const auto& [ec, inhibiteurs] : inhibitionsParEC_)
        marquer(index.parEC, empreinteExacte(Nom::texteDe(ec)));
    for (const auto& [nom, position] : inhibiteurSortieParNom_)
        marquer(index.parJetonProduit, empreinteRepliee(Nom::texteDe(nom)));
    // The lines were all read in the first pass: none fails now.
    vector<std::uint32_t> lignes;
    for (size_t k = 0; k < candidate.size(); ++k)
        if (candidate[k])
            lignes.push_back(static_cast<std::uint32_t>(k));
    vector<char>().swap(candidate);
    return lignes;
}

void RechercheIndexee::rechercheReactions(int L)
{
    EnsembleNumeros nomsEntrees;
    EnsembleNumeros nomsSorties;
    nomsDuNiveau(L, nomsEntrees, nomsSorties);
    preparerLiens(L);
    preparerInhibitions(L);
    const bool inhibitions = r_.requete.inhibitionsDemandees;
    const bool avant = L != 1 || entrees1Lues_;

    ListeOrdonnee<Reaction> entrees;
    ListeOrdonnee<Reaction> sorties;
    auto traiter = [&](const ChampsLigne& champs, const Reaction& r) {
        if (inhibitions) {
            if (avant)
                rechercheReactionsInhibees(L, champs, r, entrees);
            rechercheReactionsProduisantInhibiteur(L, champs, r, sorties);
        }
        if (avant)
            rechercheReactionCote(L, r, r.substrats, nomsEntrees, liensEntrees_.get(), entrees);
        rechercheReactionCote(L, r, r.produits, nomsSorties, liensSorties_.get(), sorties);
    };
    const vector<std::uint32_t> lignes =
        indexReactions_ ? passageIndexe(nomsEntrees, nomsSorties) : premierPassage();
    // A line gives at most one reaction to each side: room for them all is
    // taken at once, so that the lists never grow by moving what they hold
    // (which would hold it twice for a while).
    entrees.reserver(lignes.size());
    sorties.reserver(lignes.size());
    lireLignes(lignes, traiter);
    r_.niveauxEntrees.push_back(entrees.aplatirEtVider());
    r_.niveauxSorties.push_back(sorties.aplatirEtVider());
}

void RechercheIndexee::nomsDuNiveau(int L, EnsembleNumeros& entrees, EnsembleNumeros& sorties)
{
    if (L == 0) {
        entrees = entreesRepliees_;
        sorties = sortiesRepliees_;
        return;
    }
    // The records made here are read by the links of this level.
    const bool avant = L != 1 || entrees1Lues_;
    for (Reaction& r : r_.niveauxEntrees[static_cast<size_t>(L - 1)]) {
        if (!avant)
            break;
        for (const Nom& p : r.produits) {
            ajoutMetaboliteEntree(p, &r);
            entrees.ajouter(p.replie());
        }
    }
    for (Reaction& r : r_.niveauxSorties[static_cast<size_t>(L - 1)])
        Recherche::pourChaqueNomSortie(r, [&](const Nom& nom) {
            ajoutMetaboliteSortie(nom, &r);
            sorties.ajouter(nom.replie());
        });
    ranger();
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
        auto ajouter = [&](const Nom& nom, std::uint32_t position) {
            auto [id, nouveau] = source->parNomReplie.inserer(nom.replie());
            if (nouveau) {
                id = static_cast<std::uint32_t>(listes.listes.size());
                listes.listes.emplace_back();
            }
            vector<std::uint32_t>& liste = listes.listes[id];
            if (liste.empty() || liste.back() != position)
                liste.push_back(position);
        };
        for (std::uint32_t p = 0; p < niveau0.size(); ++p) {
            const Reaction& r = niveau0[p];
            if (!sortie) {
                for (const Nom& n : r.produits)
                    ajouter(n, p);
                continue;
            }
            Recherche::pourChaqueNomSortie(r, [&](const Nom& n) { ajouter(n, p); });
        }
        for (const Metabolite& m : table) {
            const auto id = static_cast<std::uint32_t>(listes.listes.size());
            vector<std::uint32_t> positions;
            for (Reaction* r : m.reactionsImpliquees)
                positions.push_back(static_cast<std::uint32_t>(r - listes.base));
            listes.listes.push_back(std::move(positions));
            source->enregistrementsParNomReplie[m.nom.replie()].push_back(id);
        }
        return source;
    };
    if (entrees1Lues_)
        liensEntrees_ = construire(r_.niveauxEntrees[0], r_.metabolitesEntrees, false);
    liensSorties_ = construire(r_.niveauxSorties[0], r_.metabolitesSorties, true);
}

std::uint64_t RechercheIndexee::HachageListe::operator()(const vector<std::uint32_t>& listes) const
{
    std::uint64_t h = listes.size();
    for (std::uint32_t l : listes)
        h = HachageEntier()(h ^ l) + l;
    return HachageEntier()(h);
}

std::shared_ptr<const RecetteLiens> RechercheIndexee::recetteUnion(SourceLiens& source, const ListeNoms& noms)
{
    vector<std::uint32_t> listes;
    for (const Nom& n : noms)
        if (const std::uint32_t* id = source.parNomReplie.trouver(n.replie()))
            listes.push_back(*id);
    if (listes.empty())
        return nullptr;
    std::sort(listes.begin(), listes.end());
    listes.erase(std::unique(listes.begin(), listes.end()), listes.end());
    if (listes.size() == 1) {
        if (listes.front() >= source.unionsSimples.size())
            source.unionsSimples.resize(std::max<size_t>(listes.front() + 1, source.listes->listes.size()));
        std::shared_ptr<const RecetteLiens>& recette = source.unionsSimples[listes.front()];
        if (!recette)
            recette = std::make_shared<const RecetteLiens>(RecetteLiens{source.listes, false, std::move(listes)});
        return recette;
    }
    std::shared_ptr<const RecetteLiens>& recette = source.unions[listes];
    if (!recette)
        recette = std::make_shared<const RecetteLiens>(RecetteLiens{source.listes, false, std::move(listes)});
    return recette;
}

std::shared_ptr<const RecetteLiens> RechercheIndexee::recetteSequence(const SourceLiens& source,
                                                                      const vector<const Inhibiteur*>& inhibiteurs)
{
    vector<std::uint32_t> listes;
    for (const Inhibiteur* i : inhibiteurs)
        if (const vector<std::uint32_t>* ids = source.enregistrementsParNomReplie.trouver(i->nom.replie()))
            listes.insert(listes.end(), ids->begin(), ids->end());
    if (listes.empty())
        return nullptr;
    return std::make_shared<const RecetteLiens>(RecetteLiens{source.listes, true, std::move(listes)});
}

void RechercheIndexee::rechercheReactionCote(int L, const Reaction& r, const ListeNoms& nomsCote,
                                             const EnsembleNumeros& noms, SourceLiens* liens,
                                             ListeOrdonnee<Reaction>& niveau)
{
    if (!unNomParmi(nomsCote, noms) || !valide(r))
        return;
    Reaction candidat = r;
    if (L == 1)
        candidat.recetteLiens = recetteUnion(*liens, nomsCote);
    niveau.inserer(std::move(candidat));
}

template <typename Prendre>
vector<Inhibiteur> RechercheIndexee::inhibitionsSelectionnees(const vector<std::uint32_t>& lignes, Prendre prendre)
{
    vector<Inhibiteur> liste;
    for (std::uint32_t k : lignes) {
        try {
            Inhibiteur i = Inhibiteur::lireLigne(decouperLigne(lignesInhibitions().ligne(k)));
            if (r_.inhibiteurValide(i))
                prendre(std::move(i), liste);
        } catch (const ErreurLecture& e) {
            ligneIllisible(r_.requete.fichierInhibitions, r_.requete.lignesInhibitions, k, e);
        }
    }
    return liste;
}

void RechercheIndexee::rechercheInhibitions(int L)
{
    // Lines whose inhibitor (column 2, exact) is an input (level 0) or a
    // product of forward level L-1.
    EnsembleNumeros noms;
    if (L == 0)
        for (const string& e : r_.requete.entrees)
            noms.ajouter(Nom(e).numero());
    // The reactions of level L-1 by folded product, in stored order.
    TableHachee<std::uint32_t, vector<Reaction*>> producteurs;
    if (L >= 1)
        for (Reaction& r : r_.niveauxEntrees[static_cast<size_t>(L - 1)])
            for (const Nom& p : r.produits) {
                noms.ajouter(p.numero());
                vector<Reaction*>& liste = producteurs[p.replie()];
                if (liste.empty() || liste.back() != &r)
                    liste.push_back(&r);
            }
    EnsembleNumeros nomsEnregistres;
    vector<Inhibiteur> liste = inhibitionsSelectionnees(indexInhibitions().lignesDe(lignesInhibitions(), 2, noms.numeros()),
                                                        [&](Inhibiteur&& i, vector<Inhibiteur>& l) {
        // The same name recorded again with the same reactions changes nothing.
        if (L >= 1 && nomsEnregistres.ajouter(i.nom.numero()))
            if (const vector<Reaction*>* reactions = producteurs.trouver(i.nom.replie()))
                for (Reaction* r : *reactions)
                    ajoutMetaboliteEntree(i.nom, r);
        l.push_back(std::move(i));
    });
    r_.inhibitionsEntrees.push_back(std::move(liste));
}

void RechercheIndexee::verifierInhibitions(int L)
{
    // The lines that rechercheInhibitions(L) would read, read the same way,
    // so that the same line ends the run if one cannot be read.
    EnsembleNumeros noms;
    for (const Reaction& r : r_.niveauxEntrees[static_cast<size_t>(L - 1)])
        for (const Nom& p : r.produits)
            noms.ajouter(p.numero());
    const vector<std::uint32_t> lignes = indexInhibitions().lignesDe(lignesInhibitions(), 2, noms.numeros());
    // Only a line that Inhibiteur::lireLigne could refuse is read by it:
    // one without five fields, or whose Ki or IC50 is neither "?" nor a
    // number. Those are found on all cores (no name is made), then read in
    // text order, the first that fails ending the run.
    auto nombre = [](std::string_view champ) {
        if (champ == "?")
            return true;
        try {
            lireValeur(champ, "");
            return true;
        } catch (const ErreurLecture&) {
            return false;
        }
    };
    const LignesTexte& texte = lignesInhibitions();
    vector<char> douteuse(lignes.size(), 0);
    enTranches(lignes.size(), 4096, [&](size_t, size_t debut, size_t fin) {
        for (size_t i = debut; i < fin; ++i) {
            const ChampsLigne champs = decouperLigne(texte.ligne(lignes[i]));
            douteuse[i] = champs.nombre != 5 || !nombre(champs.champs[3]) || !nombre(champs.champs[4]);
        }
    });
    vector<std::uint32_t> douteuses;
    for (size_t i = 0; i < lignes.size(); ++i)
        if (douteuse[i])
            douteuses.push_back(lignes[i]);
    inhibitionsSelectionnees(douteuses, [](Inhibiteur&&, vector<Inhibiteur>&) {});
    r_.inhibitionsEntrees.emplace_back();
}

void RechercheIndexee::rechercheInhibiteursSorties(int L)
{
    EnsembleNumeros numerosEC;
    for (const Reaction& r : r_.niveauxSorties[static_cast<size_t>(L)])
        numerosEC.ajouter(r.numeroEC.numero());
    vector<Inhibiteur> liste = inhibitionsSelectionnees(
        indexInhibitions().lignesDe(lignesInhibitions(), 0, numerosEC.numeros()),
        [](Inhibiteur&& i, vector<Inhibiteur>& l) { l.push_back(std::move(i)); });
    // The Metabolite records of the names are read by the next level alone
    // (its names and links): after the last level nothing reads them.
    attacherInhibiteursSorties(r_.niveauxSorties[static_cast<size_t>(L)], liste, L + 1 < niveaux_);
    r_.inhibitionsSorties.push_back(std::move(liste));
}

void RechercheIndexee::attacherInhibiteursSorties(vector<Reaction>& niveau, const vector<Inhibiteur>& liste,
                                                  bool enregistrer)
{
    // Every reaction of the level takes the kept records of its EC number,
    // in order: those of its qualifier into inhibiteursS, the others into
    // inhibiteursNS, a name already in the list left out. Reactions that
    // start with the same lists, EC number and qualifier end with the same
    // lists, built once and shared.
    TableHachee<std::uint32_t, vector<const Inhibiteur*>> parEC;
    for (const Inhibiteur& i : liste)
        parEC[i.numeroEC.numero()].push_back(&i);
    ListesPartagees faites;
    TableHachee<std::uint32_t, vector<Reaction*>> reactionsParEC;
    for (Reaction& r : niveau) {
        const vector<const Inhibiteur*>* inhibiteurs = parEC.trouver(r.numeroEC.numero());
        if (inhibiteurs == nullptr)
            continue;
        if (enregistrer)
            reactionsParEC[r.numeroEC.numero()].push_back(&r);
        faites.attribuer(r, [&](const Reaction& premiere) { return listesCompletees(premiere, *inhibiteurs); });
    }
    // Each kept record's name is recorded with every reaction of its EC
    // number, whether or not the reaction took the record; a name met again
    // on the same EC number adds nothing new.
    if (!enregistrer)
        return;
    TableHachee<std::uint64_t, char> enregistres;
    for (const Inhibiteur& i : liste) {
        const vector<Reaction*>* reactions = reactionsParEC.trouver(i.numeroEC.numero());
        if (reactions == nullptr || !enregistres.inserer(cleECContexte(i.numeroEC, i.nom)).second)
            continue;
        for (Reaction* r : *reactions)
            ajoutMetaboliteSortie(i.nom, r);
    }
}

std::pair<ListeInhibiteurs, ListeInhibiteurs> RechercheIndexee::listesCompletees(
    const Reaction& r, const vector<const Inhibiteur*>& inhibiteurs)
{
    ListeInhibiteurs s = r.inhibiteursS;
    ListeInhibiteurs ns = r.inhibiteursNS;
    // Set 0: the names of s, set 1: those of ns.
    viderMarques();
    for (const Inhibiteur& x : s)
        marquer(0, x.nom.numero());
    for (const Inhibiteur& x : ns)
        marquer(1, x.nom.numero());
    for (const Inhibiteur* i : inhibiteurs) {
        if (r.contexte == i->contexte) {
            if (marquer(0, i->nom.numero()))
                s.push_back(*i);
        } else if (marquer(1, i->nom.numero())) {
            ns.push_back(*i);
        }
    }
    return {std::move(s), std::move(ns)};
}

void RechercheIndexee::viderMarques()
{
    if (marque_ == UINT32_MAX) {
        for (vector<std::uint32_t>& m : marques_)
            std::fill(m.begin(), m.end(), 0);
        marque_ = 0;
    }
    ++marque_;
}

bool RechercheIndexee::marquer(int e, std::uint32_t numero)
{
    vector<std::uint32_t>& marques = marques_[e];
    if (numero >= marques.size())
        marques.resize(std::max<size_t>(numero + 1, 2 * marques.size()), 0);
    if (marques[numero] == marque_)
        return false;
    marques[numero] = marque_;
    return true;
}

void RechercheIndexee::rechercheReactionsInhibees(int L, const ChampsLigne&, const Reaction& r,
                                                  ListeOrdonnee<Reaction>& niveau)
{
    const vector<Inhibiteur>* inhibitionsEC = inhibitionsParEC_.trouver(r.numeroEC.numero());
    if (inhibitionsEC == nullptr)
        return;
    auto [inhibiteurs, nouveau] = inhibiteursParECContexte_.inserer(cleECContexte(r.numeroEC, r.contexte));
    if (nouveau) {
        vector<Inhibiteur> memeContexte;
        vector<Inhibiteur> autreContexte;
        vector<const Inhibiteur*> ordre;
        // The records of the line's EC number only: estInhibee keeps their order.
        estInhibee(r.numeroEC, r.contexte, *inhibitionsEC, memeContexte, autreContexte);
        for (const vector<Inhibiteur>* part : {&memeContexte, &autreContexte})
            for (const Inhibiteur& i : *part)
                ordre.push_back(&i);
        if (L == 1)
            inhibiteurs.liens = recetteSequence(*liensEntrees_, ordre);
        inhibiteurs.memeContexte = std::move(memeContexte);
        inhibiteurs.autreContexte = std::move(autreContexte);
    }
    if (!valide(r))
        return;
    Reaction candidat = r;
    candidat.inhibiteursNS = inhibiteurs.autreContexte;
    candidat.inhibiteursS = inhibiteurs.memeContexte;
    candidat.recetteLiens = inhibiteurs.liens;
    niveau.inserer(std::move(candidat));
}

void RechercheIndexee::rechercheReactionsProduisantInhibiteur(int L, const ChampsLigne& champs,
                                                              const Reaction& r, ListeOrdonnee<Reaction>& niveau)
{
    if (L == 0 || inhibiteurSortieParNom_.empty())
        return;
    const vector<Inhibiteur>& inhibiteurs = r_.inhibitionsSorties[static_cast<size_t>(L - 1)];
    const std::string_view colonne = champs.champs[4];
    // The raw tokens of the product column, as split at "-+-" gives them.
    // Every further matching pair would build the same reaction, with the
    // same outcome: the first pair decides for the line.
    pourChaquePiece(colonne, "-+-", [&](std::string_view jeton) {
        const size_t* position = inhibiteurSortieParNom_.trouver(Nom(jeton).replie());
        if (position == nullptr)
            return true;
        if (!valide(r))
            return false;
        Reaction candidat = r;
        if (L == 1) {
            // The links of a record, made once for all the lines it takes.
            std::shared_ptr<const RecetteLiens>& recette = recettesInhibiteursSorties_[*position];
            if (!recette)
                recette = recetteSequence(*liensSorties_, {&inhibiteurs[*position]});
            candidat.recetteLiens = recette;
        }
        niveau.inserer(std::move(candidat));
        return false;
    });
}
