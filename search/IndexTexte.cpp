#include "search/IndexTexte.h"
#include "search/Processeurs.h"

#include "records/Nom.h"
#include "records/Reaction.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

LignesTexte::LignesTexte(std::string_view texte) : texte_(texte)
{
    size_t debut = 0;
    while (debut < texte.size()) {
        debuts_.push_back(debut);
        const size_t fin = texte.find('\n', debut);
        debut = fin == std::string_view::npos ? texte.size() + 1 : fin + 1;
    }
    debuts_.push_back(debut);
}

namespace {

// A-Z lowered in the eight bytes of a word, every other byte unchanged.
std::uint64_t plierMot(std::uint64_t w)
{
    constexpr std::uint64_t UN = 0x0101010101010101ULL;
    const std::uint64_t sept = w & (0x7f * UN);
    const std::uint64_t depuisA = sept + (0x80 - 'A') * UN;    // high bit: byte >= 'A'
    const std::uint64_t apresZ = sept + (0x80 - 'Z' - 1) * UN; // high bit: byte > 'Z'
    const std::uint64_t majuscules = (depuisA & ~apresZ) & ~w & (0x80 * UN);
    return w | (majuscules >> 2);
}

std::uint64_t melanger(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

template <bool Plier>
std::uint64_t empreinte(std::string_view texte)
{
    std::uint64_t h = 0x243f6a8885a308d3ULL ^ texte.size();
    size_t k = 0;
    for (; k + 8 <= texte.size(); k += 8) {
        std::uint64_t w;
        std::memcpy(&w, texte.data() + k, 8);
        if constexpr (Plier)
            w = plierMot(w);
        h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, texte.data() + k, texte.size() - k);
    if constexpr (Plier)
        w = plierMot(w);
    h = melanger((h ^ w) * 0x9e3779b97f4a7c15ULL);
    // 0 marks a free slot of the index.
    return h == 0 ? 1 : h;
}

} // namespace

std::uint64_t empreinteExacte(std::string_view texte)
{
    return empreinte<false>(texte);
}

std::uint64_t empreinteRepliee(std::string_view texte)
{
    return empreinte<true>(texte);
}

size_t IndexEmpreintes::place(std::uint64_t cle) const
{
    const size_t masque = cles_.size() - 1;
    size_t k = cle & masque;
    while (cles_[k] != 0 && cles_[k] != cle)
        k = (k + 1) & masque;
    return k;
}

void IndexEmpreintes::ajouter(std::uint64_t cle, std::uint32_t k)
{
    if (2 * (postings_.size() + 1) > cles_.size()) {
        std::vector<std::uint64_t> cles(std::max<size_t>(64, 2 * cles_.size()), 0);
        std::vector<std::uint32_t> places(cles.size(), 0);
        cles.swap(cles_);
        places.swap(places_);
        for (size_t i = 0; i < cles.size(); ++i)
            if (cles[i] != 0) {
                const size_t p = place(cles[i]);
                cles_[p] = cles[i];
                places_[p] = places[i];
            }
    }
    const size_t p = place(cle);
    if (cles_[p] == 0) {
        cles_[p] = cle;
        places_[p] = static_cast<std::uint32_t>(postings_.size());
        postings_.emplace_back();
    }
    Postings& lignes = postings_[places_[p]];
    if (lignes.empty() || lignes.back() != k)
        lignes.push_back(k);
}

const Postings& IndexEmpreintes::lignes(std::uint64_t cle) const
{
    static const Postings aucune;
    if (cles_.empty())
        return aucune;
    const size_t p = place(cle);
    return cles_[p] == 0 ? aucune : postings_[places_[p]];
}

namespace {

// The slices of one enTranches call, handed out one at a time to whichever
// thread asks, until all are out or one of them has thrown.
class Distribution {
public:
    Distribution(size_t n, size_t parTranche, const std::function<void(size_t, size_t, size_t)>& travail)
        : n_(n), parTranche_(parTranche), tranches_((n + parTranche - 1) / parTranche), travail_(travail)
    {
    }
    size_t tranches() const { return tranches_; }

    // Runs slices until none is left; an exception ends the handing out,
    // and the first one is kept for relancer().
    void travailler() noexcept
    {
        try {
            for (size_t i; !arret_.load(std::memory_order_relaxed) && (i = suivante_++) < tranches_;)
                travail_(i, i * parTranche_, std::min(n_, (i + 1) * parTranche_));
        } catch (...) {
            std::lock_guard<std::mutex> verrou(verrou_);
            if (!premiere_)
                premiere_ = std::current_exception();
            arret_.store(true, std::memory_order_relaxed);
        }
    }
    void relancer() const
    {
        if (premiere_)
            std::rethrow_exception(premiere_);
    }

private:
    const size_t n_;
    const size_t parTranche_;
    const size_t tranches_;
    const std::function<void(size_t, size_t, size_t)>& travail_;
    std::atomic<size_t> suivante_{0};
    std::atomic<bool> arret_{false};
    std::mutex verrou_;
    std::exception_ptr premiere_;
};

} // namespace

void enTranches(size_t n, size_t parTranche, const std::function<void(size_t, size_t, size_t)>& travail)
{
    // The slices run at the same time and share the table of names: they
    // are free of races only because none of them makes a Nom (they look
    // names up, which writes nothing). A debug build stops at once when a
    // Nom is made off the main thread (records/Nom.cpp).
    Distribution distribution(n, parTranche, travail);
    const size_t fils = std::min<size_t>(distribution.tranches(), processeursUtilisables());
    std::vector<std::thread> aides;
    // A thread that cannot start (a limit on tasks or on address space) is
    // no failure: the threads already started, and this one, share the
    // slices, which give the same result on any number of threads.
    try {
        aides.reserve(fils > 0 ? fils - 1 : 0);
        for (size_t f = 1; f < fils; ++f)
            aides.emplace_back([&distribution] { distribution.travailler(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    distribution.travailler();
    for (std::thread& a : aides)
        a.join();
    distribution.relancer();
}

void IndexParties::construire(const std::vector<Ajouts*>& tranches)
{
    enTranches(PARTIES, 1, [&](size_t p, size_t, size_t) {
        for (Ajouts* t : tranches) {
            for (const auto& [e, k] : t->parties[p])
                parties_[p].ajouter(e, k);
            Paires().swap(t->parties[p]);
        }
    });
}

IndexInhibitions::IndexInhibitions(const LignesTexte& lignes)
{
    constexpr size_t LIGNES_PAR_TRANCHE = 16384;
    const size_t n = lignes.taille();
    std::vector<IndexParties::Ajouts> ecs((n + LIGNES_PAR_TRANCHE - 1) / LIGNES_PAR_TRANCHE);
    std::vector<IndexParties::Ajouts> noms(ecs.size());
    enTranches(n, LIGNES_PAR_TRANCHE, [&](size_t i, size_t debut, size_t fin) {
        for (size_t k = debut; k < fin; ++k) {
            const ChampsLigne champs = decouperLigne(lignes.ligne(k));
            const auto numero = static_cast<std::uint32_t>(k);
            if (champs.nombre >= 1)
                ecs[i].ajouter(empreinteExacte(champs.champs[0]), numero);
            if (champs.nombre >= 3)
                noms[i].ajouter(empreinteExacte(champs.champs[2]), numero);
        }
    });
    auto construire = [](IndexParties& index, std::vector<IndexParties::Ajouts>& tranches) {
        std::vector<IndexParties::Ajouts*> pointeurs;
        for (IndexParties::Ajouts& t : tranches)
            pointeurs.push_back(&t);
        index.construire(pointeurs);
    };
    construire(parEC, ecs);
    construire(parNom, noms);
}

std::vector<std::uint32_t> IndexInhibitions::lignesDe(const LignesTexte& lignes, size_t colonne,
                                                      const std::vector<std::uint32_t>& numeros) const
{
    const IndexParties& index = colonne == 0 ? parEC : parNom;
    EnsembleNumeros voulus;
    std::vector<std::uint32_t> trouvees;
    for (std::uint32_t n : numeros) {
        voulus.ajouter(n);
        const Postings& p = index.lignes(empreinteExacte(Nom::texteDe(n)));
        trouvees.insert(trouvees.end(), p.begin(), p.end());
    }
    std::sort(trouvees.begin(), trouvees.end());
    trouvees.erase(std::unique(trouvees.begin(), trouvees.end()), trouvees.end());
    // A line of another text with the same fingerprint is left out: its text
    // is no name of the list. Checked on all cores, looking names up only.
    std::vector<char> garder(trouvees.size(), 0);
    enTranches(trouvees.size(), 4096, [&](size_t, size_t debut, size_t fin) {
        for (size_t i = debut; i < fin; ++i) {
            const ChampsLigne champs = decouperLigne(lignes.ligne(trouvees[i]));
            if (champs.nombre <= colonne)
                continue;
            const std::string_view texte = champs.champs[colonne];
            const Nom::Entree* e = Nom::chercher(texte, Nom::hacher(texte));
            garder[i] = e != nullptr && voulus.contient(e->numero);
        }
    });
    size_t gardees = 0;
    for (size_t i = 0; i < trouvees.size(); ++i)
        if (garder[i])
            trouvees[gardees++] = trouvees[i];
    trouvees.resize(gardees);
    return trouvees;
}
