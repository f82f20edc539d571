/*
 * Tests the statistics report that comptage_metabolites_intermediaires writes to stderr. Helpers
 * build tab-separated reaction and inhibitor records, and other helpers rebuild the expected text
 * blocks. Each test fills the levels of a Recherche, either by hand or from a reactions stream,
 * captures stderr around the call, and compares it with the blocks joined in order. The query
 * depth, and whether outputs are defined, decide which blocks appear.
 */
#include "records/Reaction.h"
#include "records/fonctions.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "search/Statistiques.h"

#include "aide_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using std::string;
using V = std::vector<string>;

namespace {

string ligne(const string& ec, const string& substrats, const string& produits)
{
    // Nine fields: EC number, enzyme, qualifier q, substrates, products and four "?" placeholders.
    // Several names in one field are joined with "-+-".
    return ec + "\tenzyme\tq\t" + substrats + "\t" + produits + "\t?\t?\t?\t?";
}

Reaction lue(const string& texte)
{
    return Reaction(split(texte, '\t'));
}

Inhibiteur I(const string& nom)
{
    // Five fields: EC number, qualifier, inhibitor name and two "?" values.
    return Inhibiteur(split("9.9.9.9\tq\t" + nom + "\t?\t?", '\t'));
}

string blocProduits(const string& niveau, int differents, int total)
{
    // Only level 1 is worded without "the" before "level", so each level's text must match
    // exactly.
    const string le = niveau == "1" ? "" : "the ";
    return "Number of different products of " + le + "level " + niveau + " input reactions = "
         + std::to_string(differents) + "\nTotal number of products of the level " + niveau
         + " input reactions = " + std::to_string(total) + "\n\n";
}

string blocSubstrats(const string& niveau, int substrats, int totalSubstrats, int inhibiteurs, int totalInhibiteurs)
{
    return "Number of different substrates of level " + niveau + " output reactions = " + std::to_string(substrats)
         + "\nTotal number of substrates of level " + niveau + " output reactions = "
         + std::to_string(totalSubstrats) + "\nNumber of different inhibitors of level " + niveau
         + " output reactions = " + std::to_string(inhibiteurs) + "\nTotal number of inhibitors of level " + niveau
         + " output reactions = " + std::to_string(totalInhibiteurs) + "\n\n";
}

string nombresReactions(int e1, int e2, int s1, int s2)
{
    // These lines have no space after "=", unlike the other blocks.
    return "Number of level 1 input reactions =" + std::to_string(e1) + "\nNumber of level 2 input reactions ="
         + std::to_string(e2) + "\nNumber of level 1 output reactions =" + std::to_string(s1)
         + "\nNumber of level 2 output reactions =" + std::to_string(s2) + "\n";
}

class StatistiquesTest : public ::testing::Test {
protected:
    Requete requete;

    // Both resets are needed so that switches set by one test, such as verbosity, do not reach the
    // next one.
    void SetUp() override { remettreInterrupteurs(); }
    void TearDown() override { remettreInterrupteurs(); }
    string rapport(Recherche& recherche)
    {
        testing::internal::CaptureStderr();
        comptage_metabolites_intermediaires(recherche);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(StatistiquesTest, BlocksPrintedAtEachDistance)
{
    // Every level searched (distance 4 with outputs), filled by hand with
    // counts that differ from level to level.
    requete.entrees = {"a"};
    requete.sorties = {"z"};
    requete.sortiesDefinies = true;
    requete.profondeur = 4;
    Recherche recherche(requete);
    // Depth 4 with outputs gives two levels on each side.
    ASSERT_EQ(recherche.niveauxEntrees.size(), 2u);
    ASSERT_EQ(recherche.niveauxSorties.size(), 2u);

    // Expected counts: entry level 2 has products g1, g1, g2, giving 2 different and 3 total.
    // Output level 2 has inhibitors j1, j2, j3, j1, giving 3 different and 4 total.
    recherche.niveauxEntrees[0] = {lue(ligne("1.0.0.1", "a", "f1-+-f2"))};
    recherche.niveauxEntrees[1] = {lue(ligne("1.0.0.2", "f1", "g1")), lue(ligne("1.0.0.3", "f2", "g1-+-g2"))};
    recherche.niveauxSorties[0] = {lue(ligne("2.0.0.1", "s1", "z")), lue(ligne("2.0.0.2", "s1", "z")),
                                   lue(ligne("2.0.0.3", "s2-+-s3", "z"))};
    recherche.niveauxSorties[0][2].inhibiteursS = {I("i1")};
    recherche.niveauxSorties[0][2].inhibiteursNS = {I("i2")};
    recherche.niveauxSorties[1] = {lue(ligne("3.0.0.1", "t1", "s1")), lue(ligne("3.0.0.2", "t2", "s1")),
                                   lue(ligne("3.0.0.3", "t3", "s2")), lue(ligne("3.0.0.4", "t4-+-t5", "s3"))};
    recherche.niveauxSorties[1][0].inhibiteursS = {I("j1"), I("j2")};
    recherche.niveauxSorties[1][0].inhibiteursNS = {I("j3")};
    recherche.niveauxSorties[1][3].inhibiteursS = {I("j1")};

    const string entree1 = blocProduits("1", 2, 2);
    const string entree2 = blocProduits("2", 2, 3);
    const string sortie1 = blocSubstrats("1", 3, 4, 2, 2);
    const string sortie2 = blocSubstrats("2", 5, 5, 3, 4);
    // At depth 1 only entry level 1 is reported. Depth 2 adds output level 1, depth 3 adds output
    // level 2 and depth 4 adds entry level 2. Reaction counts of unreported levels print as 0.
    const struct {
        int profondeur;
        string attendu;
    } cas[] = {
        {1, entree1 + nombresReactions(1, 0, 0, 0)},
        {2, entree1 + sortie1 + nombresReactions(1, 0, 3, 0)},
        {3, entree1 + sortie1 + sortie2 + nombresReactions(1, 0, 3, 4)},
        {4, entree1 + entree2 + sortie1 + sortie2 + nombresReactions(1, 2, 3, 4)},
    };
    for (const auto& c : cas) {
        // The search is built once, so changing the depth here only works if the report reads the
        // query at each call.
        requete.profondeur = c.profondeur;
        EXPECT_EQ(rapport(recherche), c.attendu) << "distance " << c.profondeur;
    }
}

TEST_F(StatistiquesTest, CountingRulesForNames)
{
    requete.entrees = {"a"};
    requete.sorties = {"z"};
    requete.sortiesDefinies = true;
    requete.profondeur = 2;
    Recherche recherche(requete);

    // A reaction whose only product is H2O still counts as a reaction; names
    // that differ only in letter case are different names.
    recherche.niveauxEntrees[0] = {lue(ligne("1.0.0.1", "a", "H2O")), lue(ligne("1.0.0.2", "a", "ATP-+-atp")),
                                   lue(ligne("1.0.0.3", "a", "ATP"))};
    recherche.niveauxSorties[0] = {lue(ligne("2.0.0.1", "H2O-+-x", "z")), lue(ligne("2.0.0.2", "X-+-x", "z"))};
    // An inhibitor in both lists of one reaction: one name, two occurrences.
    recherche.niveauxSorties[0][0].inhibiteursS = {I("i"), I("H2O")};
    recherche.niveauxSorties[0][0].inhibiteursNS = {I("i")};
    ASSERT_EQ(recherche.niveauxEntrees[0][0].produits, V{"H2O"});

    // H2O is left out of every name count. Products ATP, atp and ATP give 2 different and 3 total.
    // Substrates x, X and x give 2 and 3. Inhibitors i and i give 1 and 2.
    EXPECT_EQ(rapport(recherche),
              blocProduits("1", 2, 3) + blocSubstrats("1", 2, 3, 1, 2) + nombresReactions(3, 0, 2, 0));
}

TEST_F(StatistiquesTest, WithoutOutputsTheSecondForwardLevelIsNotReported)
{
    requete.entrees = {"a"};
    requete.profondeur = 2;
    // The reactions come from the stream here, so the search itself builds level 2 from the
    // product m.
    requete.fluxReactions << ligne("1.0.0.1", "a", "m") << "\n" << ligne("1.0.0.2", "m", "n-+-o") << "\n";
    Recherche recherche(requete);
    ASSERT_EQ(recherche.niveauxEntrees[1].size(), 1u);
    // With no outputs, the output level-1 block still prints zeros, while the one level-2 input
    // reaction appears in no count.
    EXPECT_EQ(rapport(recherche),
              blocProduits("1", 1, 1) + blocSubstrats("1", 0, 0, 0, 0) + nombresReactions(1, 0, 0, 0));
}

} // namespace
