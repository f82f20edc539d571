/*
 * Tests of the text writers: joining values with a separator, the network file of one equation per
 * entry, and the reaction list of nine tab-separated columns. Each test builds Reaction records
 * from tab-separated lines with lue, writes them to the fixture's one temporary path, and compares
 * the file's exact bytes read back by contenu. One test checks that the buffered writers and the
 * stream writers produce identical bytes. Another runs a search and join over the list it wrote
 * and checks that the second list matches the first byte for byte.
 */
#include "output/ecritureReseau.h"
#include "records/Reaction.h"
#include "records/fonctions.h"
#include "query/FinExecution.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "join/Traitement.h"

#include "fichiers_temporaires.h"

#include "aide_tests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using std::string;
using V = std::vector<string>;

namespace {

// Splits one line on tabs into the fields of a Reaction, in the column order of one row of the
// reactions file.
Reaction lue(const string& texte)
{
    return Reaction(split(texte, '\t'));
}

// Reads in binary so line ends and trailing bytes compare exactly; a file that cannot be opened
// gives an empty string.
string contenu(const string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class EcritureTexteTest : public ::testing::Test {
protected:
    // One path serves every writer of a test; tests compare its bytes after each writer before the
    // next one writes.
    string fichier = cheminTemporaire("ecriture_texte.txt");

    void SetUp() override { remettreInterrupteurs(); }
    void TearDown() override
    {
        remettreInterrupteurs();
        std::remove(fichier.c_str());
    }
    // What ajout_vecteur_flux writes for the values.
    template <typename T>
    string joint(const std::vector<T>& valeurs, const string& separateur)
    {
        {
            // The inner scope closes the ofstream, flushing its buffer before contenu reads the
            // file.
            std::ofstream flux(fichier);
            ajout_vecteur_flux(valeurs, flux, separateur);
        }
        return contenu(fichier);
    }
};

TEST_F(EcritureTexteTest, JoiningNames)
{
    // The separator goes only between elements, so an empty element gives two separators in a row:
    // {"a", "", "b c"} with "-+-" gives "a" + "-+-" + "" + "-+-" + "b c".
    EXPECT_EQ(joint(V{}, " + "), "");
    EXPECT_EQ(joint(V{"a"}, " + "), "a");
    EXPECT_EQ(joint(V{"a", "", "b c"}, "-+-"), "a-+--+-b c");
}

TEST_F(EcritureTexteTest, JoiningKineticValues)
{
    // Six significant digits, as the default stream format gives (1.2345678 gives "1.23457",
    // 1234567 gives "1.23457e+06"), while 100000 itself is written "?" and 99999.99 rounds to the
    // text "100000".
    const struct {
        float valeur;
        string texte;
    } cas[] = {
        {7.5f, "7.5"},          {0.1f, "0.1"},           {1e-05f, "1e-05"},      {0.0001f, "0.0001"},
        {1.2345678f, "1.23457"}, {100000.0f, "?"},        {99999.99f, "100000"},  {123456.0f, "123456"},
        {1234567.0f, "1.23457e+06"}, {-0.5f, "-0.5"},     {7.0f, "7"},            {0.0f, "0"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(joint(std::vector<float>{c.valeur}, ";"), c.texte) << c.texte;
    EXPECT_EQ(joint(std::vector<float>{}, ";"), "");
    // The "?" of 100000 takes a place in the list like any number, between separators.
    EXPECT_EQ(joint(std::vector<float>{0.4f, 100000.0f, 2.0f}, ";"), "0.4;?;2");
}

TEST_F(EcritureTexteTest, BothFormsOfTheTextWritersWriteTheSameBytes)
{
    // Every kinetic value of the table above, names that need "1|", a name
    // longer than the buffer's block and many records: the buffered writers
    // against the stream writers of the reference build.
    std::vector<Reaction> reactions;
    // Names written with a coefficient such as "2|A", and every kinetic value of the table above.
    reactions.push_back(lue("1.1.1.1\tname one\tHomo sapiens\t2|A-+-B\tP\tr\t7.5;0.1;1e-05;0.0001\t1.2345678;?\t6-8"));
    reactions.push_back(lue("2.2.2.2\tn\tq\t3|A|B-+-2|\tP\t?\t99999.99;123456;1234567\t-0.5;7;0\t?"));
    // A single substrate name of 3u << 20 = 3,145,728 bytes, so the buffered writers have to pass
    // one text across many flushes.
    reactions.push_back(lue("3.3.3.3\tn\tq\t" + string(3u << 20, 'x') + "\t\tR\t?\t?\t6.5-7"));
    // 20000 generated records put the output past any buffer many times over; "0.k" varies the
    // kinetic text from record to record.
    for (int k = 0; k < 20000; ++k)
        reactions.push_back(lue("4.4.4." + std::to_string(k) + "\tn\tq\tA-+-B" + std::to_string(k) + "\tC\t?\t0."
                                + std::to_string(k) + "\t?\t7"));
    std::vector<Reaction*> liste;
    for (Reaction& r : reactions)
        liste.push_back(&r);
    string ecrite = fichier;
    ASSERT_TRUE(ecritureListeReaction(liste, ecrite));
    const string listeRapide = contenu(fichier);
    ASSERT_TRUE(ecritureListeReaction_flux(liste, fichier));
    // The same path is written again by the stream writer, so each pair is compared before the
    // next writer overwrites it.
    EXPECT_EQ(listeRapide, contenu(fichier));
    ecritureReseau_mto(liste, fichier);
    const string reseauRapide = contenu(fichier);
    ecritureReseau_mto_flux(liste, fichier);
    EXPECT_EQ(reseauRapide, contenu(fichier));
    // Both network files must hold the 3 MiB name, so two empty outputs cannot pass the equality
    // checks above.
    EXPECT_GT(reseauRapide.size(), 3u << 20);
}

TEST_F(EcritureTexteTest, NetworkFileHasOneEquationPerEntry)
{
    // Direction "r" gives "=", while "?" and "R" give "=>"; coefficients are dropped ("2|A" is
    // written "A"); an empty side leaves only the spaces around the sign; a pointer listed twice
    // is written twice.
    Reaction reversible = lue("1.1.1.1\tname\tq\tA-+-B\tP\tr\t?\t?\t?");
    Reaction irreversible = lue("2.2.2.2\tname\tq\t2|A-+-B\t3|P-+-Q\t?\t1\t2\t7");
    Reaction sansSubstrat = lue("3.3.3.3\tname\tq\t\tP\tR\t?\t?\t?");
    Reaction sansProduit = lue("4.4.4.4\tname\tq\tA\t\t?\t?\t?\t?");
    use_ec_number = true; // not read: the EC number is written either way
    ecritureReseau_mto({&reversible, &irreversible, &sansSubstrat, &sansProduit, &reversible}, fichier);
    EXPECT_EQ(contenu(fichier), "1.1.1.1 : A + B = P\n"
                                "2.2.2.2 : A + B => P + Q\n"
                                "3.3.3.3 :  => P\n"
                                "4.4.4.4 : A => \n"
                                "1.1.1.1 : A + B = P\n");
}

TEST_F(EcritureTexteTest, EmptyListTruncatesBothFiles)
{
    // Both files hold old text first, so the test shows that an empty list truncates them rather
    // than leaving them untouched.
    string liste = fichier + ".tsv";
    for (string* chemin : {&fichier, &liste})
        std::ofstream(*chemin) << "old content\n";
    ecritureReseau_mto({}, fichier);
    EXPECT_TRUE(ecritureListeReaction({}, liste));
    EXPECT_EQ(contenu(fichier), "");
    EXPECT_EQ(contenu(liste), "");
    std::remove(liste.c_str());
}

TEST_F(EcritureTexteTest, NetworkFileThatCannotBeWrittenEndsTheRun)
{
    Reaction r = lue("1.1.1.1\tname\tq\tA\tP\tr\t?\t?\t?");
    // A folder that does not exist: the network writer ends the run with code 1 and the message,
    // instead of returning.
    const string absent = cheminTemporaire("absent_dir/net.txt");
    EXPECT_EQ(fin([&] { ecritureReseau_mto({&r}, absent); }),
              (std::pair<int, string>{1, "Unable to open " + absent + "\n"}));
    // /dev/full opens but fails every write, so this case reaches the write error rather than the
    // open error.
    const string plein = lienTemporaire("mto_full", "/dev/full");
    EXPECT_EQ(fin([&] { ecritureReseau_mto({&r}, plein); }),
              (std::pair<int, string>{1, "Unable to write to file " + plein + "\n"}));
    std::remove(plein.c_str());
}

TEST_F(EcritureTexteTest, ReactionListHasTheNineColumnsOfTheReactionsFile)
{
    // Expected below: coefficients dropped, "R" written "?", 100000 becomes "?" and 99999.99
    // becomes "100000", a pH range becomes its middle ("6-8" gives 7, "6.5-7" gives 6.75), and
    // empty kinetic fields stay empty.
    Reaction a = lue("1.1.1.1\tname one\tHomo sapiens\t2|A-+-B\tP\tr\t7.5;0.1;?\t1e-05\t6-8");
    Reaction b = lue("2.2.2.2\tn\tq\tA\t2|H2O-+-P-+-H2O\tR\t1.2345678;100000\t99999.99\t?");
    Reaction c = lue("3.3.3.3\tn\tq\t\tP\t?\t\t\t6.5-7");
    string liste = fichier;
    // Stderr is captured to show that a successful write prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ecritureListeReaction({&a, &b, &c, &a}, liste));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(liste, fichier);
    EXPECT_EQ(contenu(fichier), "1.1.1.1\tname one\tHomo sapiens\tA-+-B\tP\tr\t7.5;0.1;?\t1e-05\t7\n"
                                "2.2.2.2\tn\tq\tA\tP-+-H2O\t?\t1.23457;?\t100000\t?\n"
                                "3.3.3.3\tn\tq\t\tP\t?\t\t\t6.75\n"
                                "1.1.1.1\tname one\tHomo sapiens\tA-+-B\tP\tr\t7.5;0.1;?\t1e-05\t7\n");
}

TEST_F(EcritureTexteTest, ReactionListWritesEveryNameSoThatItReadsBack)
{
    // "3|A|B" holds the name "A|B" and "2|" the empty name: written bare,
    // they would read back as a coefficient or as no name at all.
    Reaction r = lue("1.1.1.1\tn\tq\t3|A|B-+-C-+-2|\t2|\t?\t?\t?\t?");
    string liste = fichier;
    EXPECT_TRUE(ecritureListeReaction({&r}, liste));
    const string ligne = contenu(fichier);
    // Both names get "1|" so that neither is read back as a coefficient or as nothing; the
    // reparsed sides must equal the original ones.
    EXPECT_EQ(ligne, "1.1.1.1\tn\tq\t1|A|B-+-C-+-1|\t1|\t?\t?\t?\t?\n");
    // The trailing newline is dropped before the line is parsed again.
    const Reaction relue = lue(ligne.substr(0, ligne.size() - 1));
    EXPECT_EQ(relue.substrats, r.substrats);
    EXPECT_EQ(relue.produits, r.produits);
}

TEST_F(EcritureTexteTest, ReactionListThatCannotBeWrittenIsReported)
{
    Reaction r = lue("1.1.1.1\tname\tq\tA\tP\tr\t?\t?\t?");
    string absent = cheminTemporaire("absent_dir/list.tsv");
    string plein = lienTemporaire("list_full", "/dev/full");
    // Unlike the network writer, the list writer reports both an unopenable path and a failed
    // write with false and one message, and the run goes on.
    for (string* chemin : {&absent, &plein}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ecritureListeReaction({&r}, *chemin));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to write to file " + *chemin + "\n");
    }
    std::remove(plein.c_str());
}

TEST_F(EcritureTexteTest, ReactionListReadsBackToTheSameNetwork)
{
    // Kinetic values, a pH range, coefficients and an irreversible direction
    // written "R" all come back as the list wrote them.
    const string reactions = "1.1.1.1\tenzyme a\tHomo sapiens\t2|a-+-c\tm\tR\t0.4;?\t180\t7-8\n"
                             "2.2.2.2\tenzyme b\tHomo sapiens\tm\tb-+-3|d\tr\t0.05\t?\t?\n"
                             "3.3.3.3\tenzyme c\tq\tm\te\t?\t?\t?\t?\n";
    // Builds a search from entry "a", exit "b" and the given reactions text; each Requete is
    // declared in the test body, so it outlives its Recherche and Traitement.
    auto rechercheDe = [](const string& texte, Requete& requete) {
        requete.entrees = {"a"};
        requete.sorties = {"b"};
        requete.sortiesDefinies = true;
        requete.fluxReactions << texte;
        return std::make_unique<Recherche>(requete);
    };
    Requete premiere;
    auto recherche1 = rechercheDe(reactions, premiere);
    Traitement t1(*recherche1);
    ASSERT_EQ(t1.reactionsReseau.size(), 2u);
    ASSERT_TRUE(ecritureListeReaction(t1.reactionsReseau, fichier));
    const string liste1 = contenu(fichier);

    Requete seconde;
    auto recherche2 = rechercheDe(liste1, seconde);
    Traitement t2(*recherche2);
    ASSERT_TRUE(ecritureListeReaction(t2.reactionsReseau, fichier));
    // Writing the list read back gives the same bytes, so a second pass changes nothing.
    EXPECT_EQ(contenu(fichier), liste1);
    // The first write already normalised: "R" became "?", "7-8" became 7.5, and the coefficients
    // "2|" and "3|" were dropped.
    EXPECT_EQ(liste1, "1.1.1.1\tenzyme a\tHomo sapiens\ta-+-c\tm\t?\t0.4;?\t180\t7.5\n"
                      "2.2.2.2\tenzyme b\tHomo sapiens\tm\tb-+-d\tr\t0.05\t?\t?\n");
}

} // namespace
