// The streamed SBML writer: the fast form of ecritureReseau_xml (see
// ecritureReseau.h).
//
// It must write the bytes that lecture_xml and ecritureReactions_xml write:
// the same species identifiers, the same merges, the inhibitor lines in the
// order that the merge scan's sorts leave (memeInhibiteurs sorts the
// inhibitor lists of both reactions whenever their sizes match). Instead of
// comparing every pair, it groups the reactions by what the comparisons
// look at, so that each is compared only with those it can match, and it
// writes the document as it builds it rather than holding it whole: the
// network of a large database makes gigabytes of it. The differential
// family "merge" aims at it.
#include "output/ecritureReseau.h"

#include "output/FichierSortie.h"
#include "output/LignesSbml.h"

#include "records/Reaction.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

using std::map;
using std::string;
using std::vector;

namespace {

// The species, by the number of their name: the identifiers are given as
// remplirEspeceToId2_xml gives them, and the listOfSpecies comes in name
// order at the end. Lists of inhibitors shared by many reactions are
// registered once.
class Especes {
public:
    explicit Especes(const Interrupteurs& interrupteurs) : interrupteurs_(interrupteurs) {}

    int compteurId() const { return static_cast<int>(noms_.size()); }

    void enregistrer(const Nom& nom)
    {
        if (numeros_.size() <= nom.numero())
            numeros_.resize(std::max<size_t>(nom.numero() + 1, 2 * numeros_.size()), 0);
        std::uint32_t& numero = numeros_[nom.numero()];
        if (numero != 0)
            return;
        noms_.push_back(nom);
        numero = static_cast<std::uint32_t>(noms_.size());
        string id(1, 's');
        id += std::to_string(numero);
        ids_.push_back(std::move(id));
    }
    void enregistrer(const ListeInhibiteurs& liste)
    {
        if (!listesVues_.insert(liste.identite()).second)
            return;
        for (const Inhibiteur& i : liste)
            enregistrer(i.nom);
    }
    // The names of a reaction, in the order remplirEspeceToId_xml registers them.
    void enregistrer(const Reaction& r)
    {
        enregistrer(cleEnzyme(r, interrupteurs_));
        for (const Nom& s : r.substrats)
            enregistrer(s);
        for (const Nom& p : r.produits)
            enregistrer(p);
        enregistrer(r.inhibiteursNS);
        enregistrer(r.inhibiteursS);
    }
    const string& id(const Nom& nom) const { return ids_[numeros_[nom.numero()] - 1]; }

    // The listOfSpecies, as texteEspeces writes it from the name-ordered table.
    string texte() const
    {
        if (noms_.empty())
            return string();
        vector<std::uint32_t> ordre(noms_.size());
        for (std::uint32_t k = 0; k < ordre.size(); ++k)
            ordre[k] = k;
        std::sort(ordre.begin(), ordre.end(), [&](std::uint32_t a, std::uint32_t b) { return noms_[a] < noms_[b]; });
        string especes = OUVERTURE_ESPECES;
        for (std::uint32_t k : ordre)
            ligneEspece(especes, ids_[k], noms_[k]);
        especes += FERMETURE_ESPECES;
        return especes;
    }

private:
    const Interrupteurs& interrupteurs_;
    vector<std::uint32_t> numeros_; // by name number: the species number, 0 for none yet
    vector<Nom> noms_;              // by species number - 1
    vector<string> ids_;            // likewise
    std::unordered_set<std::uint64_t> listesVues_;
};

// The inhibitor names of a reaction, each list in name order, as
// memeInhibiteurs compares them.
vector<std::uint32_t> cleInhibiteurs(const Reaction& r)
{
    vector<std::uint32_t> cle;
    for (const ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
        vector<Nom> noms;
        for (const Inhibiteur& i : *liste)
            noms.push_back(i.nom);
        std::sort(noms.begin(), noms.end());
        for (const Nom& n : noms)
            cle.push_back(n.numero());
        cle.push_back(0xffffffffu);
    }
    return cle;
}

// Sorts the inhibitor lists of r as memeInhibiteurs does. Reactions that
// share a list get the same sorted list, sorted once and shared.
void trierInhibiteurs(Reaction& r, std::unordered_map<std::uint64_t, ListeInhibiteurs>& triees)
{
    for (ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
        if (liste->empty())
            continue;
        const auto [it, nouvelle] = triees.try_emplace(liste->identite());
        if (nouvelle) {
            ListeInhibiteurs triee = *liste;
            vector<Inhibiteur>& v = triee.modifiable();
            std::sort(v.begin(), v.end());
            it->second = triee;
            triees.try_emplace(triee.identite(), triee);
        }
        *liste = it->second;
    }
}

// The merging of the list, computed before anything is written. Every later
// reaction is compared with the reaction being written: it is merged when
// it has the same substrates and products (memeReaction) and the same
// inhibitor names (memeInhibiteurs); memeInhibiteurs sorts the inhibitor
// lists of both whenever their sizes match, which decides the order of the
// inhibitor lines. (memeReaction also sorts the names of the written
// reaction, but only once its reference lines are written, so nothing
// shows it.)
struct Fusion {
    vector<char> fusionnee;
    vector<vector<size_t>> absorbees; // per written reaction, in list order
    size_t ecrites = 0;
};

// What memeReaction and the sizes that memeInhibiteurs first compares look at.
struct CleFusion {
    std::uint64_t substrats;
    std::uint64_t produits;
    size_t inhibiteursNS;
    size_t inhibiteursS;
    bool operator==(const CleFusion&) const = default;
};

struct HachageCleFusion {
    size_t operator()(const CleFusion& c) const
    {
        return c.substrats ^ (c.produits * 0x9e3779b97f4a7c15ULL) ^ (c.inhibiteursNS << 20) ^ c.inhibiteursS;
    }
};

// The reactions by group of equal names and equal inhibitor list sizes, each
// group in list order: a reaction can only be merged with a member of its
// own group.
vector<vector<size_t>> groupesFusion(const vector<Reaction*>& reactions)
{
    std::unordered_map<CleFusion, vector<size_t>, HachageCleFusion> parCle; // the groups of each key
    vector<vector<size_t>> groupes;
    for (size_t k = 0; k < reactions.size(); ++k) {
        const Reaction& r = *reactions[k];
        vector<size_t>& candidats = parCle[{r.empreinteSubstrats(), r.empreinteProduits(), r.inhibiteursNS.size(),
                                            r.inhibiteursS.size()}];
        // Equal fingerprints almost always mean equal names; the names tell.
        auto groupe = std::find_if(candidats.begin(), candidats.end(), [&](size_t g) {
            const Reaction& premier = *reactions[groupes[g].front()];
            return Reaction::memesNoms(premier.substrats, r.substrats)
                && Reaction::memesNoms(premier.produits, r.produits);
        });
        if (groupe == candidats.end()) {
            candidats.push_back(groupes.size());
            groupes.emplace_back();
            groupe = std::prev(candidats.end());
        }
        groupes[*groupe].push_back(k);
    }
    return groupes;
}

Fusion calculerFusion(vector<Reaction*>& reactions)
{
    const size_t n = reactions.size();
    Fusion f{vector<char>(n, 0), vector<vector<size_t>>(n), n};
    std::unordered_map<std::uint64_t, ListeInhibiteurs> triees;
    for (const vector<size_t>& membres : groupesFusion(reactions)) {
        if (membres.size() < 2)
            continue;
        // The first reaction of a group is compared with all the others, so
        // every list of the group gets sorted; then, within the group, the
        // reactions with the same inhibitor names merge into the first.
        for (size_t m : membres)
            trierInhibiteurs(*reactions[m], triees);
        std::map<std::pair<std::uint64_t, std::uint64_t>, vector<std::uint32_t>> clesCalculees;
        std::map<vector<std::uint32_t>, vector<size_t>> classes;
        for (size_t k : membres) {
            const Reaction& r = *reactions[k];
            vector<std::uint32_t>& c = clesCalculees[{r.inhibiteursNS.identite(), r.inhibiteursS.identite()}];
            if (c.empty())
                c = cleInhibiteurs(r);
            classes[c].push_back(k);
        }
        for (const auto& [inhibiteurs, classe] : classes)
            for (size_t autre = 1; autre < classe.size(); ++autre) {
                f.fusionnee[classe[autre]] = 1;
                f.absorbees[classe.front()].push_back(classe[autre]);
                --f.ecrites;
            }
    }
    return f;
}

// Writes the listOfReactions of a merged list.
void ecrireReactions(std::ostream& sortie, const vector<Reaction*>& reactions, const Fusion& fusion,
                     const Especes& especes, int& compteurId, const Interrupteurs& interrupteurs)
{
    if (reactions.empty())
        return;
    auto id = [&](const Nom& nom) -> const string& { return especes.id(nom); };
    const string debut = debutModificateur(interrupteurs);
    // The inhibitor lines of each pair of lists, written once: many
    // reactions share theirs.
    struct HachagePaire {
        size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const
        {
            return std::hash<std::uint64_t>()(p.first * 0x9e3779b97f4a7c15ULL ^ p.second);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, string, HachagePaire> inhibiteursParListes;
    auto inhibiteurs = [&](string& texte, const Reaction& R) {
        if (R.inhibiteursS.empty() && R.inhibiteursNS.empty())
            return;
        auto [it, nouveau] = inhibiteursParListes.try_emplace({R.inhibiteursS.identite(), R.inhibiteursNS.identite()});
        if (nouveau) {
            // Identifiers are "s" and digits, so the case-insensitive test of
            // whether one is already written is a plain set lookup.
            EnsembleNumeros ecrits;
            for (const ListeInhibiteurs* liste : {&R.inhibiteursS, &R.inhibiteursNS})
                for (const Inhibiteur& i : *liste)
                    if (ecrits.ajouter(i.nom.numero()))
                        ligneModificateur(it->second, debut, id(i.nom), SBO_INHIBITEUR);
        }
        texte += it->second;
    };
    string texte = OUVERTURE_REACTIONS;
    for (size_t k = 0; k < reactions.size(); ++k) {
        if (fusion.fusionnee[k])
            continue;
        const Reaction* R = reactions[k];
        ouvertureReaction(texte, ++compteurId, R->reversible);
        listeReferences(texte, R->substrats, "listOfReactants", id);
        listeReferences(texte, R->produits, "listOfProducts", id);
        texte += OUVERTURE_MODIFICATEURS;
        ligneModificateur(texte, debut, id(cleEnzyme(*R, interrupteurs)), SBO_ENZYME);
        PetitVecteur<Nom, 4> ecEcrits{R->numeroEC};
        for (size_t autre : fusion.absorbees[k]) {
            const Reaction* O = reactions[autre];
            if (std::find(ecEcrits.begin(), ecEcrits.end(), O->numeroEC) == ecEcrits.end()) {
                ligneModificateur(texte, debut, id(cleEnzyme(*O, interrupteurs)), SBO_ENZYME);
                ecEcrits.push_back(O->numeroEC);
            }
        }
        inhibiteurs(texte, *R);
        texte += FERMETURE_REACTION;
        if (texte.size() > (1u << 20)) {
            sortie << texte;
            texte.clear();
        }
    }
    texte += FERMETURE_REACTIONS;
    sortie << texte;
}

} // namespace

// The fast form of the entry (see ecritureReseau.h).
void ecritureReseau_xml(vector<Reaction*>& reactions, const string& fichier, const Interrupteurs& interrupteurs)
{
    Especes especes(interrupteurs);
    for (const Reaction* r : reactions)
        especes.enregistrer(*r);
    const Fusion fusion = calculerFusion(reactions);
    compterReactions(fusion.ecrites, interrupteurs);
    // The merged reactions leave the caller's list whether or not the file
    // can be written.
    const vector<Reaction*> liste = reactions;
    std::erase_if(reactions, [&, k = size_t{0}](Reaction*) mutable { return fusion.fusionnee[k++] != 0; });

    FichierSortie sortie(fichier);
    if (!sortie.ouvert())
        ouvertureImpossible(fichier);
    sortie.flux() << ecritureEntete_xml() << ecritureCompartiment_xml() << especes.texte();
    int compteurId = especes.compteurId();
    ecrireReactions(sortie.flux(), liste, fusion, especes, compteurId, interrupteurs);
    sortie.flux() << FERMETURE_DOCUMENT;
    if (!sortie.achever())
        ecritureImpossible(fichier);
}
