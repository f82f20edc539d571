// The flat hash table must find exactly what a node-based table finds,
// across its growths.
#include "records/TablePlate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

TEST(TablePlate, FindsWhatAnOrdinaryTableFinds)
{
    std::mt19937_64 hasard(3);
    TablePlate<std::uint64_t, std::uint32_t, HachageNombre> table;
    std::unordered_map<std::uint64_t, std::uint32_t> reference;
    for (std::uint32_t k = 0; k < 200000; ++k) {
        // Few distinct keys at first (many repeats), then spread ones.
        const std::uint64_t cle = k < 50000 ? hasard() % 5000 : hasard() >> (hasard() % 40);
        const auto [valeur, nouvelle] = table.inserer(cle, k);
        const auto [attendue, attendueNouvelle] = reference.try_emplace(cle, k);
        ASSERT_EQ(nouvelle, attendueNouvelle) << k;
        ASSERT_EQ(*valeur, attendue->second) << k;
        const std::uint64_t absente = hasard();
        ASSERT_EQ(table.contient(absente), reference.count(absente) != 0) << k;
    }
    EXPECT_EQ(table.size(), reference.size());
    for (const auto& [cle, valeur] : reference)
        ASSERT_EQ(*table.trouver(cle), valeur);
    table.clear();
    EXPECT_EQ(table.trouver(1), nullptr);
    EXPECT_TRUE(table.inserer(1, 7).second);
}
