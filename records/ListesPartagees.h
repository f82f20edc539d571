// The inhibitor lists that reactions share once records are attached to
// them. Reactions of one EC number and qualifier that start with the same
// two lists take the same records, so they end with the same two lists:
// those are built once, for the first of them, and shared by the others
// (ListeInhibiteurs), which keeps memory from growing with reactions times
// records. Lists are told apart by identity, which no other list of the run
// ever takes, never by address.
#pragma once

#include "records/ListeInhibiteurs.h"
#include "records/Nom.h"
#include "records/Reaction.h"
#include "records/TablePlate.h"

#include <cstdint>
#include <utility>

// An EC number and a second name (a qualifier, an inhibitor) as one key.
inline std::uint64_t cleECContexte(const Nom& ec, const Nom& contexte)
{
    return (static_cast<std::uint64_t>(ec.numero()) << 32) | contexte.numero();
}

class ListesPartagees {
public:
    // The lists a reaction ends with: inhibiteursS, then inhibiteursNS.
    using Listes = std::pair<ListeInhibiteurs, ListeInhibiteurs>;

    // Gives r the lists that reactions of its EC number, qualifier and two
    // lists were given; the first of them has them built by faire(r), from
    // its own lists (faire must not call this table).
    template <typename Faire>
    void attribuer(Reaction& r, Faire&& faire)
    {
        const Cle cle{cleECContexte(r.numeroEC, r.contexte), r.inhibiteursS.identite(), r.inhibiteursNS.identite()};
        const auto [listes, nouvelles] = table_.inserer(cle);
        if (nouvelles)
            *listes = faire(std::as_const(r));
        r.inhibiteursS = listes->first;
        r.inhibiteursNS = listes->second;
    }

private:
    struct Cle {
        std::uint64_t ecContexte;
        std::uint64_t s;
        std::uint64_t ns;
        bool operator==(const Cle& o) const = default;
    };
    struct HachageCle {
        std::uint64_t operator()(const Cle& c) const noexcept
        {
            return melanger(c.ecContexte) ^ melanger(c.s + 0x632be59bd9b4e019ULL * c.ns);
        }
        // No key has both numbers of its names at their largest.
        static constexpr Cle vide() noexcept { return {~std::uint64_t{0}, 0, 0}; }
    };
    TablePlate<Cle, Listes, HachageCle> table_;
};
