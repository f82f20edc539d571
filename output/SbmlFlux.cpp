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
// network of a large database makes gigabytes of it. Each reaction goes
// into one large buffer in a single pass, and the inhibitor lines, which
// make most of such a document, are made once per species. The species
// lines and the reaction elements are made on all cores, slice by slice,
// and written in order (making them reads names and creates none). The
// differential family "merge" aims at it.
#include "output/ecritureReseau.h"

#include "files/FichierSortie.h"
#include "output/RapportsSortie.h"
#include "output/LignesSbml.h"
#include "output/TamponSortie.h"

#include "records/Reaction.h"
#include "records/TablePlate.h"

#include "search/IndexTexte.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <ostream>
#include <string_view>
#include <unordered_map>

using std::map;
using std::string;
using std::vector;

namespace {

// The first eight bytes of a text as a big-endian number, 0 past its end:
// texts whose prefixes differ order as their prefixes do.
std::uint64_t prefixeNom(std::string_view texte)
{
    std::uint64_t prefixe = 0;
    for (size_t k = 0; k < 8; ++k)
        prefixe = (prefixe << 8) | (k < texte.size() ? static_cast<unsigned char>(texte[k]) : 0u);
    return prefixe;
}

// Whether echappementXml leaves a text as it is: printable ASCII with no
// markup character.
bool sansEchappement(std::string_view texte)
{
    for (const char c : texte) {
        const auto o = static_cast<unsigned char>(c);
        if (o < 0x20 || o >= 0x7f || c == '&' || c == '<' || c == '>' || c == '"')
            return false;
    }
    return true;
}

// A species identifier, "s" and the species number, held in place.
struct Identifiant {
    char texte[15];
    std::uint8_t taille;
    std::string_view vue() const { return {texte, taille}; }
};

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
        Identifiant& id = ids_.emplace_back();
        id.texte[0] = 's';
        id.taille = static_cast<std::uint8_t>(std::to_chars(id.texte + 1, id.texte + sizeof id.texte, numero).ptr
                                              - id.texte);
    }
    void enregistrer(const ListeInhibiteurs& liste)
    {
        if (!listesVues_.inserer(liste.identite()))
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
    // The species number of a registered name, from 1.
    std::uint32_t numero(const Nom& nom) const { return numeros_[nom.numero()]; }
    std::string_view id(std::uint32_t numero) const { return ids_[numero - 1].vue(); }
    std::string_view id(const Nom& nom) const { return id(numero(nom)); }

    // Writes the listOfSpecies, as texteEspeces writes it from the
    // name-ordered table. The sort compares the first bytes of the names
    // held beside their numbers, and reads the names only on a tie; the
    // lines are made on all cores, each slice of the order into its own
    // text (reading names creates none), and go out in order.
    void ecrire(TamponSortie& sortie) const
    {
        if (noms_.empty())
            return;
        struct Rang {
            std::uint64_t debut;
            std::uint64_t suite;
            std::uint32_t k;
        };
        constexpr size_t PAR_TRANCHE = 1 << 14;
        vector<Rang> ordre(noms_.size());
        enTranches(ordre.size(), PAR_TRANCHE, [&](size_t, size_t debut, size_t fin) {
            for (size_t k = debut; k < fin; ++k) {
                const std::string_view nom = noms_[k].vue();
                ordre[k] = {prefixeNom(nom), prefixeNom(nom.size() > 8 ? nom.substr(8) : std::string_view()),
                            static_cast<std::uint32_t>(k)};
            }
        });
        std::sort(ordre.begin(), ordre.end(), [&](const Rang& a, const Rang& b) {
            if (a.debut != b.debut)
                return a.debut < b.debut;
            if (a.suite != b.suite)
                return a.suite < b.suite;
            return noms_[a.k] < noms_[b.k];
        });
        vector<string> textes((ordre.size() + PAR_TRANCHE - 1) / PAR_TRANCHE);
        enTranches(ordre.size(), PAR_TRANCHE, [&](size_t tranche, size_t debut, size_t fin) {
            string& texte = textes[tranche];
            for (size_t r = debut; r < fin; ++r) {
                const std::uint32_t k = ordre[r].k;
                const std::string_view nom = noms_[k].vue();
                if (sansEchappement(nom)) {
                    texte += DEBUT_ESPECE;
                    texte += ids_[k].vue();
                    texte += NOM_ESPECE;
                    texte += nom;
                    texte += FIN_ESPECE;
                } else {
                    ligneEspece(texte, string(ids_[k].vue()), noms_[k]);
                }
            }
        });
        sortie.ajouter(OUVERTURE_ESPECES);
        for (const string& texte : textes)
            sortie.ajouter(texte);
        sortie.ajouter(FERMETURE_ESPECES);
    }

private:
    const Interrupteurs& interrupteurs_;
    vector<std::uint32_t> numeros_; // by name number: the species number, 0 for none yet
    vector<Nom> noms_;              // by species number - 1
    vector<Identifiant> ids_;       // likewise
    EnsemblePlat<std::uint64_t, HachageNombre> listesVues_; // by identity, never reused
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

// What memeReaction and the sizes that memeInhibiteurs first compares look
// at, with the place of the reaction in the list.
struct CleFusion {
    std::uint64_t substrats;
    std::uint64_t produits;
    size_t inhibiteursNS;
    size_t inhibiteursS;
    size_t k;
    auto operator<=>(const CleFusion&) const = default;
    bool memeGroupe(const CleFusion& o) const
    {
        return substrats == o.substrats && produits == o.produits && inhibiteursNS == o.inhibiteursNS
            && inhibiteursS == o.inhibiteursS;
    }
};

// The reactions by group of equal names and equal inhibitor list sizes, each
// group in list order, the groups of one reaction left out: a reaction can
// only be merged with a member of its own group. The keys are sorted rather
// than hashed, so that the many reactions alone in their group cost no
// group of their own.
vector<vector<size_t>> groupesFusion(const vector<Reaction*>& reactions)
{
    vector<CleFusion> cles(reactions.size());
    for (size_t k = 0; k < reactions.size(); ++k) {
        const Reaction& r = *reactions[k];
        cles[k] = {r.empreinteSubstrats(), r.empreinteProduits(), r.inhibiteursNS.size(), r.inhibiteursS.size(), k};
    }
    std::sort(cles.begin(), cles.end());
    vector<vector<size_t>> groupes;
    vector<vector<size_t>> serie; // the groups of one key, in the order their first members come
    for (size_t debut = 0, fin; debut < cles.size(); debut = fin) {
        for (fin = debut + 1; fin < cles.size() && cles[fin].memeGroupe(cles[debut]); ++fin) {
        }
        if (fin - debut < 2)
            continue;
        // Equal fingerprints almost always mean equal names; the names tell.
        serie.clear();
        for (size_t c = debut; c < fin; ++c) {
            const Reaction& r = *reactions[cles[c].k];
            auto groupe = std::find_if(serie.begin(), serie.end(), [&](const vector<size_t>& g) {
                const Reaction& premier = *reactions[g.front()];
                return Reaction::memesNoms(premier.substrats, r.substrats)
                    && Reaction::memesNoms(premier.produits, r.produits);
            });
            if (groupe == serie.end())
                serie.emplace_back(1, cles[c].k);
            else
                groupe->push_back(cles[c].k);
        }
        for (vector<size_t>& g : serie)
            if (g.size() >= 2)
                groupes.push_back(std::move(g));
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

// The modifier lines of the inhibitors of each pair of lists, as species
// numbers: many reactions share their lists, and each species' line is
// made once.
class LignesInhibiteurs {
public:
    LignesInhibiteurs(const Especes& especes, const string& debut) : especes_(especes), debut_(debut) {}

    // The bytes that the lines of R take, and the places of their species
    // in numeros(); every line of them is made.
    struct Lignes {
        size_t octets = 0;
        size_t debut = 0;
        size_t fin = 0;
    };
    Lignes de(const Reaction& R)
    {
        auto [plageTrouvee, nouveau] = parListes_.inserer({R.inhibiteursS.identite(), R.inhibiteursNS.identite()});
        Plage& plage = *plageTrouvee;
        if (nouveau) {
            // Identifiers are "s" and digits, so the case-insensitive test of
            // whether one is already written is a test of the species number.
            ++passage_;
            plage.debut = numeros_.size();
            for (const ListeInhibiteurs* liste : {&R.inhibiteursS, &R.inhibiteursNS})
                for (const Inhibiteur& i : *liste) {
                    const std::uint32_t numero = especes_.numero(i.nom);
                    if (vus_.size() <= numero)
                        vus_.resize(std::max<size_t>(numero + 1, 2 * vus_.size()), 0);
                    if (vus_[numero] == passage_)
                        continue;
                    vus_[numero] = passage_;
                    numeros_.push_back(numero);
                    plage.octets += ligne(numero).size();
                }
            plage.fin = numeros_.size();
        }
        return {plage.octets, plage.debut, plage.fin};
    }
    const std::uint32_t* numeros() const { return numeros_.data(); }
    // The line of a species whose line is made: reads only, so that the
    // lines of many reactions can be copied at once.
    std::string_view ligneFaite(std::uint32_t numero) const
    {
        const Place& place = places_[numero];
        return std::string_view(texte_).substr(place.debut, place.taille);
    }
    // The line of a species.
    std::string_view ligne(std::uint32_t numero)
    {
        if (places_.size() <= numero)
            places_.resize(std::max<size_t>(numero + 1, 2 * places_.size()), Place{0, 0});
        Place& place = places_[numero];
        if (place.taille == 0) {
            place.debut = texte_.size();
            texte_ += debut_;
            texte_ += especes_.id(numero);
            texte_ += FIN_INHIBITEUR;
            place.taille = static_cast<std::uint32_t>(texte_.size() - place.debut);
        }
        return std::string_view(texte_).substr(place.debut, place.taille);
    }

private:
    // The identities of a pair of lists, never reused.
    struct HachagePaire {
        std::uint64_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept
        {
            return p.first * 0x9e3779b97f4a7c15ULL ^ p.second;
        }
        static constexpr std::pair<std::uint64_t, std::uint64_t> vide() noexcept
        {
            return {~std::uint64_t{0}, ~std::uint64_t{0}};
        }
    };
    struct Plage {
        size_t debut = 0;
        size_t fin = 0;
        size_t octets = 0;
    };
    struct Place {
        size_t debut;
        std::uint32_t taille;
    };
    const Especes& especes_;
    const string& debut_;
    TablePlate<std::pair<std::uint64_t, std::uint64_t>, Plage, HachagePaire> parListes_;
    vector<std::uint32_t> numeros_; // the species of every pair, pair after pair
    vector<std::uint32_t> vus_;     // by species number: the pass that last met it
    std::uint32_t passage_ = 0;
    vector<Place> places_; // by species number: its line in texte_
    string texte_;
};

// Writes the listOfReactions of a merged list. First, on one thread, the
// inhibitor lines of every written reaction and the room its element may
// take; then the elements are made on all cores, slice by slice, each slice
// into its own buffer, and the buffers go out in list order, a batch of
// slices at a time.
class ReactionsSbml {
public:
    ReactionsSbml(const vector<Reaction*>& reactions, const Fusion& fusion, const Especes& especes,
                  const Interrupteurs& interrupteurs, int premierId)
        : reactions_(reactions), fusion_(fusion), especes_(especes), interrupteurs_(interrupteurs),
          debut_(debutModificateur(interrupteurs)), inhibiteurs_(especes, debut_), premierId_(premierId)
    {
        preparer();
    }
    void ecrire(TamponSortie& sortie)
    {
        sortie.ajouter(OUVERTURE_REACTIONS);
        const vector<Tranche> tranches = decouper();
        for (size_t lot = 0; lot < tranches.size();)
            lot = ecrireLot(sortie, tranches, lot);
        sortie.ajouter(FERMETURE_REACTIONS);
    }

private:
    struct AEcrire {
        size_t k;
        LignesInhibiteurs::Lignes lignes;
        size_t borne;
    };
    struct Tranche {
        size_t debut;
        size_t fin;
        size_t borne;
    };

    // The written reactions, with their inhibitor lines and a bound on the
    // bytes of their element.
    void preparer()
    {
        // The longest line but an inhibitor's: an identifier has at most 11
        // characters, a reaction number at most 11.
        const size_t ligneMax = std::max({debut_.size() + FIN_ENZYME.size(), DEBUT_REFERENCE.size() + FIN_REFERENCE.size(),
                                          REACTIFS.ouverture.size() + REACTIFS.fermeture.size(),
                                          PRODUITS.ouverture.size() + PRODUITS.fermeture.size()})
                              + 16;
        ecrites_.reserve(fusion_.ecrites);
        for (size_t k = 0; k < reactions_.size(); ++k) {
            if (fusion_.fusionnee[k])
                continue;
            const Reaction* R = reactions_[k];
            const LignesInhibiteurs::Lignes lignes = inhibiteurs_.de(*R);
            const size_t lignesBornees = R->substrats.size() + R->produits.size() + fusion_.absorbees[k].size() + 8;
            ecrites_.push_back({k, lignes, lignesBornees * ligneMax + lignes.octets});
        }
    }

    char* references(char* p, const ListeNoms& noms, const ElementListe& element) const
    {
        if (noms.empty())
            return p;
        p = copier(p, element.ouverture);
        for (const Nom& nom : noms) {
            p = copier(p, DEBUT_REFERENCE);
            p = copier(p, especes_.id(nom));
            p = copier(p, FIN_REFERENCE);
        }
        return copier(p, element.fermeture);
    }

    char* enzyme(char* p, const Reaction& r) const
    {
        p = copier(p, debut_);
        p = copier(p, especes_.id(cleEnzyme(r, interrupteurs_)));
        return copier(p, FIN_ENZYME);
    }

    // The element of written reaction e; reads only, so that slices are
    // made at the same time.
    char* element(char* p, size_t e) const
    {
        const size_t k = ecrites_[e].k;
        const Reaction* R = reactions_[k];
        p = copier(p, DEBUT_REACTION);
        p = std::to_chars(p, p + 16, premierId_ + 1 + static_cast<int>(e)).ptr;
        p = copier(p, R->reversible ? REACTION_REVERSIBLE : REACTION_IRREVERSIBLE);
        p = references(p, R->substrats, REACTIFS);
        p = references(p, R->produits, PRODUITS);
        p = copier(p, OUVERTURE_MODIFICATEURS);
        p = enzyme(p, *R);
        PetitVecteur<Nom, 4> ecEcrits{R->numeroEC};
        for (size_t autre : fusion_.absorbees[k]) {
            const Reaction* O = reactions_[autre];
            if (std::find(ecEcrits.begin(), ecEcrits.end(), O->numeroEC) == ecEcrits.end()) {
                p = enzyme(p, *O);
                ecEcrits.push_back(O->numeroEC);
            }
        }
        const LignesInhibiteurs::Lignes& lignes = ecrites_[e].lignes;
        const std::uint32_t* numeros = inhibiteurs_.numeros();
        for (size_t n = lignes.debut; n != lignes.fin; ++n)
            p = copier(p, inhibiteurs_.ligneFaite(numeros[n]));
        return copier(p, FERMETURE_REACTION);
    }

    // The slices: consecutive reactions up to about a megabyte. A small
    // document is cut into a few small slices and batches too, so that the
    // differential check, whose cases are small, meets their seams; where
    // they fall depends only on the list.
    vector<Tranche> decouper()
    {
        size_t total = 0;
        for (const AEcrire& a : ecrites_)
            total += a.borne;
        const size_t OCTETS_TRANCHE = std::clamp<size_t>(total / 64, 2048, size_t{1} << 20);
        octetsLot_ = std::clamp<size_t>(total / 4, 8192, size_t{64} << 20);
        vector<Tranche> tranches;
        for (size_t e = 0; e < ecrites_.size();) {
            Tranche t{e, e, 0};
            while (t.fin < ecrites_.size() && (t.fin == t.debut || t.borne < OCTETS_TRANCHE))
                t.borne += ecrites_[t.fin++].borne;
            tranches.push_back(t);
            e = t.fin;
        }
        return tranches;
    }

    // Makes the batch of slices that starts at slice lot, up to 64
    // megabytes, and sends it out; returns where the next batch starts.
    size_t ecrireLot(TamponSortie& sortie, const vector<Tranche>& tranches, size_t lot)
    {
        size_t finLot = lot;
        for (size_t octets = 0; finLot < tranches.size() && (finLot == lot || octets < octetsLot_); ++finLot)
            octets += tranches[finLot].borne;
        const size_t nombre = finLot - lot;
        if (tampons_.size() < nombre) {
            tampons_.resize(nombre);
            capacites_.resize(nombre, 0);
            tailles_.resize(nombre, 0);
        }
        for (size_t i = 0; i < nombre; ++i)
            if (capacites_[i] < tranches[lot + i].borne) {
                capacites_[i] = tranches[lot + i].borne;
                tampons_[i].reset(new char[capacites_[i]]);
            }
        enTranches(nombre, 1, [&](size_t i, size_t, size_t) {
            const Tranche& t = tranches[lot + i];
            char* p = tampons_[i].get();
            for (size_t e = t.debut; e < t.fin; ++e)
                p = element(p, e);
            tailles_[i] = static_cast<size_t>(p - tampons_[i].get());
        });
        for (size_t i = 0; i < nombre; ++i)
            sortie.ajouter(std::string_view(tampons_[i].get(), tailles_[i]));
        return finLot;
    }

    const vector<Reaction*>& reactions_;
    const Fusion& fusion_;
    const Especes& especes_;
    const Interrupteurs& interrupteurs_;
    const string debut_;
    LignesInhibiteurs inhibiteurs_;
    const int premierId_;
    vector<AEcrire> ecrites_;
    size_t octetsLot_ = 0;
    vector<std::unique_ptr<char[]>> tampons_;
    vector<size_t> capacites_;
    vector<size_t> tailles_;
};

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
    TamponSortie tampon(sortie.flux());
    tampon.ajouter(ecritureEntete_xml());
    tampon.ajouter(ecritureCompartiment_xml());
    especes.ecrire(tampon);
    if (!liste.empty()) {
        ReactionsSbml reactionsSbml(liste, fusion, especes, interrupteurs, especes.compteurId());
        reactionsSbml.ecrire(tampon);
    }
    tampon.ajouter(FERMETURE_DOCUMENT);
    tampon.vider();
    if (!sortie.achever())
        ecritureImpossible(fichier);
}
