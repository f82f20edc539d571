// Shared inhibitor lists behave as plain lists: a change to one copy never
// shows in another, and records read back in the order they went in.
#include "records/ListeInhibiteurs.h"
#include "records/fonctions.h"

#include "aide_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using std::string;
using std::vector;
using V = vector<string>;

namespace {

Inhibiteur I(const string& nom)
{
    return Inhibiteur(split("1.1.1.1\tHomo sapiens\t" + nom + "\t?\t?", '\t'));
}

TEST(ListeInhibiteurs, CopiesShareUntilOneChanges)
{
    ListeInhibiteurs a{I("x"), I("y")};
    ListeInhibiteurs b = a;
    EXPECT_EQ(a.identite(), b.identite());
    b.push_back(I("z"));
    EXPECT_EQ(noms(a), (V{"x", "y"}));
    EXPECT_EQ(noms(b), (V{"x", "y", "z"}));
    EXPECT_NE(a.identite(), b.identite());

    ListeInhibiteurs c = b;
    vector<Inhibiteur>& v = c.modifiable();
    std::sort(v.begin(), v.end(), [](const Inhibiteur& p, const Inhibiteur& q) { return q.nom < p.nom; });
    EXPECT_EQ(noms(c), (V{"z", "y", "x"}));
    EXPECT_EQ(noms(b), (V{"x", "y", "z"}));
}

TEST(ListeInhibiteurs, AppendedListsReadAsOne)
{
    ListeInhibiteurs depart{I("a")};
    const ListeInhibiteurs ajout{I("b"), I("c")};
    ListeInhibiteurs r1 = depart;
    r1.ajouter(ajout);
    ListeInhibiteurs r2 = depart;
    r2.ajouter(ajout);
    r2.push_back(I("d"));
    r1.ajouter(ListeInhibiteurs());
    EXPECT_EQ(noms(depart), (V{"a"}));
    EXPECT_EQ(noms(ajout), (V{"b", "c"}));
    EXPECT_EQ(noms(r1), (V{"a", "b", "c"}));
    EXPECT_EQ(noms(r2), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(r2.size(), 4u);
    EXPECT_EQ(r2[2].nom, "c");
    EXPECT_EQ(r2[3].nom, "d");
    EXPECT_EQ(r2.back().nom, "d");
    EXPECT_EQ(r1.copie().size(), 3u);

    // Sorting a list made of segments sorts all of its records.
    vector<Inhibiteur>& v = r2.modifiable();
    std::sort(v.begin(), v.end(), [](const Inhibiteur& p, const Inhibiteur& q) { return q.nom < p.nom; });
    EXPECT_EQ(noms(r2), (V{"d", "c", "b", "a"}));
    EXPECT_EQ(noms(r1), (V{"a", "b", "c"}));
}

TEST(ListeInhibiteurs, EmptyListsAndEmptySegments)
{
    ListeInhibiteurs vide;
    EXPECT_TRUE(vide.empty());
    EXPECT_EQ(vide.begin(), vide.end());
    vide.modifiable(); // an empty segment must not be read as a record
    EXPECT_TRUE(vide.empty());
    EXPECT_TRUE(noms(vide).empty());
    vide.push_back(I("a"));
    EXPECT_EQ(noms(vide), (V{"a"}));
    vide.clear();
    EXPECT_TRUE(vide.empty());
}

// The writers' caches key lists by identity and outlive lists they have
// seen: a list made once another is gone must not take over its identity,
// though it may well take over its memory.
TEST(ListeInhibiteurs, IdentityOfAListThatIsGoneIsNeverGivenAgain)
{
    std::set<std::uint64_t> vues;
    for (int k = 0; k < 50; ++k) {
        ListeInhibiteurs liste{I("x")};
        ListeInhibiteurs triee = liste;
        triee.modifiable();
        triee.push_back(I("y"));
        EXPECT_TRUE(vues.insert(liste.identite()).second) << "at list " << k;
        EXPECT_TRUE(vues.insert(triee.identite()).second) << "at list " << k;
    }
    EXPECT_EQ(ListeInhibiteurs().identite(), 0u);
}

// An identity stands for the same records: a list that its only holder
// changes in place is no longer the list a cache saw.
TEST(ListeInhibiteurs, AListChangedInPlaceTakesANewIdentity)
{
    ListeInhibiteurs liste{I("x")};
    const std::uint64_t avant = liste.identite();
    liste.push_back(I("y"));
    const std::uint64_t apresAjout = liste.identite();
    liste.modifiable();
    const std::uint64_t apresModifiable = liste.identite();
    liste.ajouter(ListeInhibiteurs{I("z")});
    EXPECT_EQ(std::set<std::uint64_t>({avant, apresAjout, apresModifiable, liste.identite()}).size(), 4u);
}

} // namespace
