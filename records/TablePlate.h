// A hash table held in one array (open addressing, linear probing), for the
// tables of the ordered lists and of the join that take one entry per
// reaction: a node-based table allocates each entry on its own and chases a
// pointer at each lookup, which at a million reactions costs as much as the
// work the table serves. Entries are only added, never removed, and the
// table is never walked, so that its order (which follows the hash) can
// reach no output. Keys are plain values (numbers, addresses used as
// identities while the reactions they name are alive).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A good spread of the bits of a 64-bit value: the high bits of a product by
// an odd constant, folded back.
inline std::uint64_t melanger(std::uint64_t x) noexcept
{
    x ^= x >> 32;
    x *= 0x9e3779b97f4a7c15ULL;
    x ^= x >> 29;
    return x;
}

// Hachage(cle) gives a 64-bit value that melanger spreads; Hachage::vide()
// is a key that no entry ever has, which marks the free places.
template <typename Cle, typename Valeur, typename Hachage>
class TablePlate {
public:
    TablePlate() = default;

    size_t size() const noexcept { return taille_; }

    // The value of cle, or null.
    Valeur* trouver(const Cle& cle) noexcept
    {
        if (taille_ == 0)
            return nullptr;
        for (size_t k = place(cle);; k = (k + 1) & masque_) {
            Case& c = cases_[k];
            if (c.cle == cle)
                return &c.valeur;
            if (c.cle == Hachage::vide())
                return nullptr;
        }
    }
    const Valeur* trouver(const Cle& cle) const noexcept { return const_cast<TablePlate*>(this)->trouver(cle); }
    bool contient(const Cle& cle) const noexcept { return trouver(cle) != nullptr; }

    // The value of cle, made from defaut when cle is new; true when it is.
    std::pair<Valeur*, bool> inserer(const Cle& cle, const Valeur& defaut = Valeur())
    {
        if ((taille_ + 1) * 4 > cases_.size() * 3)
            grandir();
        for (size_t k = place(cle);; k = (k + 1) & masque_) {
            Case& c = cases_[k];
            if (c.cle == cle)
                return {&c.valeur, false};
            if (c.cle == Hachage::vide()) {
                c.cle = cle;
                c.valeur = defaut;
                ++taille_;
                return {&c.valeur, true};
            }
        }
    }

    void clear()
    {
        std::vector<Case>().swap(cases_);
        taille_ = 0;
        masque_ = 0;
        decalage_ = 64;
    }

private:
    struct Case {
        Cle cle = Hachage::vide();
        [[no_unique_address]] Valeur valeur{};
    };
    std::vector<Case> cases_;
    size_t taille_ = 0;
    size_t masque_ = 0;
    unsigned decalage_ = 64;

    size_t place(const Cle& cle) const noexcept
    {
        return static_cast<size_t>(melanger(Hachage()(cle)) >> decalage_) & masque_;
    }

    void grandir()
    {
        const size_t nombre = cases_.empty() ? 16 : 2 * cases_.size();
        std::vector<Case> anciennes(nombre);
        anciennes.swap(cases_);
        masque_ = nombre - 1;
        decalage_ = 64;
        for (size_t n = nombre; n > 1; n >>= 1)
            --decalage_;
        for (Case& a : anciennes) {
            if (a.cle == Hachage::vide())
                continue;
            size_t k = place(a.cle);
            while (!(cases_[k].cle == Hachage::vide()))
                k = (k + 1) & masque_;
            cases_[k] = std::move(a);
        }
    }
};

// The same for a set of keys.
template <typename Cle, typename Hachage>
class EnsemblePlat {
public:
    size_t size() const noexcept { return table_.size(); }
    bool contient(const Cle& cle) const noexcept { return table_.contient(cle); }
    // True when cle is new.
    bool inserer(const Cle& cle) { return table_.inserer(cle).second; }
    void clear() { table_.clear(); }

private:
    struct Rien {};
    TablePlate<Cle, Rien, Hachage> table_;
};

// Numbers as keys (never the largest one).
struct HachageNombre {
    std::uint64_t operator()(std::uint64_t n) const noexcept { return n; }
    static constexpr std::uint64_t vide() noexcept { return ~std::uint64_t{0}; }
};

// Addresses as keys (never null).
struct HachageAdresse {
    std::uint64_t operator()(const void* p) const noexcept { return reinterpret_cast<std::uintptr_t>(p); }
    static constexpr std::nullptr_t vide() noexcept { return nullptr; }
};
