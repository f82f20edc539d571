/*
 * Unit tests for the SBML network writer: the fixed header and compartment texts, species
 * identifiers, XML escaping, merging of reactions that share their names, inhibitor lines, writing
 * to disk and the absolute-name helper. The fixture keeps Reaction objects in a deque and their
 * addresses in liste, as a run's result list, and reactionsXml replays one writer run: every name
 * is registered through remplirEspeceToId_xml, then ecritureReactions_xml writes the reactions.
 * Species and reactions draw their numbers from one counter, so reaction ids continue after the
 * last species id. Expected texts are rebuilt by references, texteReactions and texteEspeces from
 * small descriptions.
 */
#include "output/ecritureReseau.h"
#include "records/Reaction.h"
#include "records/fonctions.h"
#include "query/FinExecution.h"
#include "query/Requete.h"

#include "aide_tests.h"
#include "fichiers_temporaires.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using std::string;
using V = std::vector<string>;
using Especes = std::map<string, string>;

namespace {

// The fixed texts that open every document, as the writer gives them; their
// bytes are held by the end-to-end cases (sbml_empty_network and the others).
const string ENTETE = ecritureEntete_xml();
const string COMPARTIMENTS = ecritureCompartiment_xml();
// Closing text after the last list; it ends the model and then the document.
const string FIN = "    </model>\n</sbml>\n";

// A nine-column reactions line with no kinetic values.
string ligne(const string& ec, const string& enzyme, const string& substrats, const string& produits,
             const string& sens = "?")
{
    // Fields in order: EC number, enzyme, organism, substrates, products, direction and three
    // kinetic fields set to "?". Callers join several names in one field with "-+-"; "r" as
    // direction gives a reversible reaction, the default "?" does not.
    return ec + "\t" + enzyme + "\tHomo sapiens\t" + substrats + "\t" + produits + "\t" + sens + "\t?\t?\t?";
}

// One reaction element as the writer must give it: the reference lists
// only when not empty, the enzyme lines, then the inhibitor lines.
struct ReactionAttendue {
    // numero is the N of id="reN".
    int numero;
    bool reversible;
    V substrats;
    V produits;
    V enzymes;
    // Defaults to empty, so most cases give only the first five values.
    V inhibiteurs = {};
};

string references(const char* element, const V& ids)
{
    // An empty list gives no element at all, as the writer leaves out listOfReactants or
    // listOfProducts when they would be empty.
    if (ids.empty())
        return "";
    string t = string("                <") + element + ">\n";
    for (const string& id : ids)
        t += "                    <speciesReference species=\"" + id + "\">\n                    </speciesReference>\n";
    return t + "                </" + element + ">\n";
}

string texteReactions(const std::vector<ReactionAttendue>& reactions)
{
    // No reactions means no listOfReactions element; listOfModifiers, however, is written for each
    // reaction even when it holds no line.
    if (reactions.empty())
        return "";
    string t = "        <listOfReactions>\n";
    for (const ReactionAttendue& r : reactions) {
        t += "            <reaction id=\"re" + std::to_string(r.numero) + "\" reversible=\""
           + (r.reversible ? "true" : "false") + "\">\n";
        t += references("listOfReactants", r.substrats);
        t += references("listOfProducts", r.produits);
        t += "                <listOfModifiers>\n";
        // Enzyme lines carry SBO:0000460 and come before the inhibitor lines with SBO:0000020.
        for (const string& id : r.enzymes)
            t += "                    <modifierSpeciesReference species=\"" + id + "\" sboTerm=\"SBO:0000460\" />\n";
        for (const string& id : r.inhibiteurs)
            t += "                    <modifierSpeciesReference species=\"" + id + "\" sboTerm=\"SBO:0000020\" />\n";
        t += "                </listOfModifiers>\n            </reaction>\n";
    }
    return t + "        </listOfReactions>\n";
}

string texteEspeces(const std::vector<std::pair<string, string>>& idsEtNoms)
{
    string t = "        <listOfSpecies>\n";
    for (const auto& [id, nom] : idsEtNoms)
        t += "            <species id=\"" + id + "\" name=\"" + nom + "\" compartment=\"default\">\n"
             "            </species>\n";
    return t + "        </listOfSpecies>\n";
}

string lireFichier(const string& chemin)
{
    // Binary mode keeps the bytes exactly as written, for byte-for-byte comparisons.
    std::ifstream f(chemin, std::ios::binary);
    return string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

string remplacerTout(string texte, const string& ancien, const string& nouveau)
{
    // Searching again from p + nouveau.size() skips the text just inserted, so a replacement that
    // contains the old text is not matched again.
    for (size_t p = texte.find(ancien); p != string::npos; p = texte.find(ancien, p + nouveau.size()))
        texte.replace(p, ancien.size(), nouveau);
    return texte;
}

// A reactions line with its inhibitor names (other-qualifier list, then
// same-qualifier list).
struct Entree {
    string texte;
    // ns becomes inhibitors under the organism "other", s inhibitors under "Homo sapiens", as
    // ajout builds them.
    V ns = {};
    V s = {};
};

class SbmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        remettreInterrupteurs();
        // mkdtemp replaces the X's in place with a unique name, so each test gets its own
        // directory, removed with everything in it by TearDown.
        char modele[] = "/tmp/quorvane_sbml_XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
    }
    void TearDown() override
    {
        remettreInterrupteurs();
        std::filesystem::remove_all(dossier);
    }
    // The reactions live here (a deque keeps their addresses); liste holds
    // their addresses in the order given, like the result list of a run.
    Reaction* ajout(const Entree& e)
    {
        Reaction& r = stock.emplace_back(split(e.texte, '\t'));
        for (const string& nom : e.ns)
            r.inhibiteursNS.push_back(Inhibiteur(split("1.1.1.1\tother\t" + nom + "\t?\t?", '\t')));
        for (const string& nom : e.s)
            r.inhibiteursS.push_back(Inhibiteur(split("1.1.1.1\tHomo sapiens\t" + nom + "\t?\t?", '\t')));
        liste.push_back(&r);
        return &r;
    }
    void ajoutTout(const std::vector<Entree>& entrees)
    {
        for (const Entree& e : entrees)
            ajout(e);
    }

    // Registers every name of the list, then writes the reactions text, as
    // one run of the writer does.
    string reactionsXml()
    {
        // Cleared and reset so each call is a whole new run: identifiers start again at s1 and
        // ecrites holds only this run's reactions.
        especes.clear();
        ecrites.clear();
        compteur = 0;
        // Every name is registered before any reaction is written, since the writer looks
        // identifiers up in especes.
        for (Reaction* const& r : liste)
            remplirEspeceToId_xml(r, especes, compteur, interrupteurs);
        // The writer may drop merged reactions from liste; tests compare liste with ecrites
        // afterwards.
        return ecritureReactions_xml(liste, especes, ecrites, compteur, interrupteurs);
    }

    string dossier;
    std::deque<Reaction> stock;
    std::vector<Reaction*> liste;
    // Maps a name to its identifier, such as "S" to "s2".
    Especes especes;
    std::vector<Reaction*> ecrites;
    // Shared by species and reactions: after three species the first reaction gets re4.
    int compteur = 0;
};

TEST_F(SbmlTest, HeaderAndCompartmentBlockAreFixedTexts)
{
    // The header's argument is not read, and the header opens the document
    // and closes the unit definitions that the compartment block follows.
    EXPECT_EQ(ecritureEntete_xml("not read"), ENTETE);
    EXPECT_TRUE(ENTETE.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_TRUE(ENTETE.ends_with("        </listOfUnitDefinitions>\n"));
    EXPECT_TRUE(COMPARTIMENTS.starts_with("        <listOfCompartments>\n"));
    EXPECT_TRUE(COMPARTIMENTS.ends_with("        </listOfCompartments>\n"));
}

TEST_F(SbmlTest, EmptyListGivesNoListElementAtAll)
{
    const string chemin = dossier + "/out.xml";
    {
        std::ofstream ancien(chemin);
        ancien << string(5000, 'x'); // longer than the new document: it must be truncated
    }
    Requete::_verbose = true;
    testing::internal::CaptureStderr();
    // With _verbose on, the reaction count goes to standard error.
    ecritureReseau_xml(liste, chemin, interrupteurs);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Number of reactions found: 0\n");
    EXPECT_EQ(lireFichier(chemin), ENTETE + COMPARTIMENTS + FIN);

    string especesTexte = "old", reactionsTexte = "old";
    Requete::_verbose = false;
    // An empty list gives no listOfSpecies either, so both texts are replaced with nothing.
    lecture_xml(liste, especesTexte, reactionsTexte, interrupteurs);
    EXPECT_EQ(especesTexte, "");
    EXPECT_EQ(reactionsTexte, "");

    // The counter starts at 7 and must stay there: an empty list takes no reaction number.
    int compteurId = 7;
    EXPECT_EQ(ecritureReactions_xml(liste, especes, ecrites, compteurId, interrupteurs), "");
    EXPECT_EQ(compteurId, 7);
    EXPECT_TRUE(ecrites.empty());
}

TEST_F(SbmlTest, ThreeSpeciesAndOneReactionWholeDocument)
{
    // Identifiers follow registration (enzyme, substrate, product); the
    // species list follows byte order of the names ("B" < "a" < "zyme").
    ajout({ligne("1.1.1.1", "zyme", "B", "a", "r")});
    // Trace: zyme s1, B s2, a s3, then the reaction takes the next number, 4; direction "r" makes
    // it reversible.
    const string attendu = ENTETE + COMPARTIMENTS
                         + "        <listOfSpecies>\n"
                           "            <species id=\"s2\" name=\"B\" compartment=\"default\">\n"
                           "            </species>\n"
                           "            <species id=\"s3\" name=\"a\" compartment=\"default\">\n"
                           "            </species>\n"
                           "            <species id=\"s1\" name=\"zyme\" compartment=\"default\">\n"
                           "            </species>\n"
                           "        </listOfSpecies>\n"
                           "        <listOfReactions>\n"
                           "            <reaction id=\"re4\" reversible=\"true\">\n"
                           "                <listOfReactants>\n"
                           "                    <speciesReference species=\"s2\">\n"
                           "                    </speciesReference>\n"
                           "                </listOfReactants>\n"
                           "                <listOfProducts>\n"
                           "                    <speciesReference species=\"s3\">\n"
                           "                    </speciesReference>\n"
                           "                </listOfProducts>\n"
                           "                <listOfModifiers>\n"
                           "                    <modifierSpeciesReference species=\"s1\" sboTerm=\"SBO:0000460\" />\n"
                           "                </listOfModifiers>\n"
                           "            </reaction>\n"
                           "        </listOfReactions>\n"
                         + FIN;
    const string chemin = dossier + "/out.xml";
    ecritureReseau_xml(liste, chemin, interrupteurs);
    EXPECT_EQ(lireFichier(chemin), attendu);
    ASSERT_EQ(liste.size(), 1u);

    // Nothing is kept from one document to the next: identifiers restart at s1.
    const string second = dossier + "/second.xml";
    ecritureReseau_xml(liste, second, interrupteurs);
    EXPECT_EQ(lireFichier(second), attendu);
}

TEST_F(SbmlTest, SpeciesIdentifiersFollowFirstRegistration)
{
    // Registration order: enzyme E s1, substrates S1 s2 and S2 s3 split at "-+-", product P s4,
    // then the NS inhibitor n s5 and the S inhibitor i s6; the counter ends at the last number
    // used.
    Reaction* r1 = ajout({ligne("1.1.1.1", "E", "S1-+-S2", "P"), {"n"}, {"i"}});
    remplirEspeceToId_xml(r1, especes, compteur, interrupteurs);
    EXPECT_EQ(especes, (Especes{{"E", "s1"}, {"S1", "s2"}, {"S2", "s3"}, {"P", "s4"}, {"n", "s5"}, {"i", "s6"}}));
    EXPECT_EQ(compteur, 6);

    // Known names keep their identifier, whatever their role; letter case
    // makes a new species.
    Reaction* r2 = ajout({ligne("2.2.2.2", "S1", "P-+-p", "E"), {}, {"n"}});
    remplirEspeceToId_xml(r2, especes, compteur, interrupteurs);
    EXPECT_EQ(especes.size(), 7u);
    EXPECT_EQ(especes["p"], "s7");
    EXPECT_EQ(compteur, 7);

    // remplirEspeceToId2_xml registers one name: a known one leaves the counter alone, and even
    // the empty name gets the next identifier, s8.
    remplirEspeceToId2_xml("E", especes, compteur);
    EXPECT_EQ(compteur, 7);
    remplirEspeceToId2_xml("", especes, compteur);
    EXPECT_EQ(especes[""], "s8");

    // With -ec the enzyme key is the EC number; the enzyme name is not a species.
    Especes parEc;
    // The counter is advanced before use: starting at 10, the first identifier is s11.
    int compteurEc = 10;
    use_ec_number = true;
    remplirEspeceToId_xml(r1, parEc, compteurEc, interrupteurs);
    EXPECT_EQ(parEc, (Especes{{"1.1.1.1", "s11"}, {"S1", "s12"}, {"S2", "s13"}, {"P", "s14"}, {"n", "s15"},
                              {"i", "s16"}}));
}

TEST_F(SbmlTest, ListOfSpeciesIsInByteOrderWithEscapedNames)
{
    // Trace: zz s1, ab s2, B s3, 1x s4, a s5, A s6, the product s7, reaction 8. Sorting is by
    // bytes, so digits come before capitals and capitals before small letters; in names &, <, >
    // and the double quote are escaped while the single quote is kept.
    ajout({ligne("1.1.1.1", "zz", "ab-+-B-+-1x-+-a-+-A", "a&b <c> \"d\" 'e'")});
    string especesTexte, reactionsTexte;
    lecture_xml(liste, especesTexte, reactionsTexte, interrupteurs);
    EXPECT_EQ(especesTexte, texteEspeces({{"s4", "1x"},
                                          {"s6", "A"},
                                          {"s3", "B"},
                                          {"s5", "a"},
                                          {"s7", "a&amp;b &lt;c&gt; &quot;d&quot; 'e'"},
                                          {"s2", "ab"},
                                          {"s1", "zz"}}));
    EXPECT_EQ(reactionsTexte, texteReactions({{8, false, {"s2", "s3", "s4", "s5", "s6"}, {"s7"}, {"s1"}}}));
}

TEST_F(SbmlTest, EchappementXmlKeepsTheDocumentWellFormed)
{
    // "&amp;" is escaped again, so no text is taken as an entity already. Tabs and valid multibyte
    // sequences pass through; a lone lead byte, an overlong form and an encoded surrogate are not
    // valid UTF-8, so each of their bytes becomes a decimal character reference.
    const struct {
        string nom;
        string attendu;
    } cas[] = {
        {"", ""},
        {"ATP", "ATP"},
        {"&", "&amp;"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"\"q\"", "&quot;q&quot;"},
        {"&amp;", "&amp;amp;"},
        {"it's; 5' \t\xC3\xA9", "it's; 5' \t\xC3\xA9"},
        // Bytes that are no UTF-8 are read as Latin-1; controls XML forbids are replaced.
        {"caf\xE9", "caf&#233;"},
        {"a\x01" "b\x7F", "a&#xFFFD;b&#xFFFD;"},
        {"\xC3", "&#195;"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xC0\x80", "&#192;&#128;"},
        {"\xED\xA0\x80", "&#237;&#160;&#128;"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(echappementXml(c.nom), c.attendu) << "name: " << c.nom;
}

TEST_F(SbmlTest, ReactionsWithTheSameNamesAreMergedIntoTheFirst)
{
    const string A = ligne("1.1.1.1", "alpha", "S", "P");
    // Merging compares substrate and product names without regard to case or order but with their
    // counts, and only on the same side; a merged reaction adds an enzyme line to the first one
    // only for an EC number not yet there.
    const struct {
        const char* cas;
        std::vector<Entree> entrees;
        std::vector<ReactionAttendue> attendu;
    } cas[] = {
        {"different EC numbers: one enzyme line each",
         {{A}, {ligne("2.2.2.2", "beta", "S", "P")}},
         {{5, false, {"s2"}, {"s3"}, {"s1", "s4"}}}},
        {"equal EC numbers: one enzyme line",
         {{A}, {ligne("1.1.1.1", "alpha", "S", "P")}},
         {{4, false, {"s2"}, {"s3"}, {"s1"}}}},
        {"equal EC numbers, other enzyme name: only the first enzyme",
         {{A}, {ligne("1.1.1.1", "beta", "S", "P")}},
         {{5, false, {"s2"}, {"s3"}, {"s1"}}}},
        {"different EC numbers, same enzyme name: the line twice",
         {{A}, {ligne("2.2.2.2", "alpha", "S", "P")}},
         {{4, false, {"s2"}, {"s3"}, {"s1", "s1"}}}},
        {"substrate in other letter case: merged, its species unreferenced",
         {{A}, {ligne("2.2.2.2", "beta", "s", "P")}},
         {{6, false, {"s2"}, {"s3"}, {"s1", "s4"}}}},
        {"names in other order and case: merged, stored order written",
         {{ligne("1.1.1.1", "alpha", "B-+-A", "P")}, {ligne("2.2.2.2", "beta", "a-+-b", "P")}},
         {{8, false, {"s2", "s3"}, {"s4"}, {"s1", "s5"}}}},
        {"the first reaction's reversibility is kept",
         {{A}, {ligne("2.2.2.2", "beta", "S", "P", "r")}},
         {{5, false, {"s2"}, {"s3"}, {"s1", "s4"}}}},
        {"reverse reaction: not merged",
         {{A}, {ligne("2.2.2.2", "beta", "P", "S", "r")}},
         {{5, false, {"s2"}, {"s3"}, {"s1"}}, {6, true, {"s3"}, {"s2"}, {"s4"}}}},
        {"one product more: not merged",
         {{A}, {ligne("2.2.2.2", "beta", "S", "P-+-Q")}},
         {{6, false, {"s2"}, {"s3"}, {"s1"}}, {7, false, {"s2"}, {"s3", "s5"}, {"s4"}}}},
        {"substrate twice against two substrates: not merged",
         {{ligne("1.1.1.1", "alpha", "A-+-A", "P")}, {ligne("2.2.2.2", "beta", "A-+-B", "P")}},
         {{6, false, {"s2", "s2"}, {"s3"}, {"s1"}}, {7, false, {"s2", "s5"}, {"s3"}, {"s4"}}}},
        {"no substrates, no products: the empty lists are left out",
         {{ligne("1.1.1.1", "alpha", "", "P")}, {ligne("2.2.2.2", "beta", "S", "")}},
         {{5, false, {}, {"s2"}, {"s1"}}, {6, false, {"s4"}, {}, {"s3"}}}},
        // Consecutive merges check that erasing does not skip the next
        // reaction; a repeated EC number adds no line; the reaction in
        // between keeps its place.
        {"several merges around another reaction",
         {{A},
          {ligne("4.4.4.4", "kappa", "X", "Y")},
          {ligne("2.2.2.2", "beta", "S", "P")},
          {ligne("3.3.3.3", "gamma", "S", "P")},
          {ligne("2.2.2.2", "delta", "S", "P")},
          {ligne("1.1.1.1", "eta", "S", "P")}},
         {{11, false, {"s2"}, {"s3"}, {"s1", "s7", "s8"}}, {12, false, {"s5"}, {"s6"}, {"s4"}}}},
    };
    // Trace of the first case: alpha s1, S s2, P s3, beta s4, so the single reaction is re5 with
    // enzymes s1 and s4. In the last case ten names take s1 to s10, giving re11 and re12; delta
    // and eta repeat EC numbers already present and add no line.
    for (const auto& c : cas) {
        stock.clear();
        liste.clear();
        ajoutTout(c.entrees);
        // Copy from before the run: the first reaction must survive as the target of every merge.
        const std::vector<Reaction*> avant = liste;
        EXPECT_EQ(reactionsXml(), texteReactions(c.attendu)) << c.cas;
        // The list keeps exactly the written reactions, in their order.
        EXPECT_EQ(liste, ecrites) << c.cas;
        ASSERT_EQ(liste.size(), c.attendu.size()) << c.cas;
        EXPECT_EQ(liste.front(), avant.front()) << c.cas;
        // Each written reaction takes one number from the counter, so it ends at the last
        // reaction's number.
        EXPECT_EQ(compteur, c.attendu.back().numero) << c.cas;
    }
}

TEST_F(SbmlTest, SpeciesOfAMergedReactionStayInTheDocument)
{
    // beta and the lowercase s are registered before the merge drops the second reaction, so they
    // stay in listOfSpecies though no reaction names them; the printed count is taken after
    // merging.
    ajoutTout({{ligne("1.1.1.1", "alpha", "S", "P")}, {ligne("1.1.1.1", "beta", "s", "P")}});
    Requete::_verbose = true;
    testing::internal::CaptureStderr();
    string especesTexte, reactionsTexte;
    lecture_xml(liste, especesTexte, reactionsTexte, interrupteurs);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Number of reactions found: 1\n");
    EXPECT_EQ(especesTexte, texteEspeces({{"s3", "P"}, {"s2", "S"}, {"s1", "alpha"}, {"s4", "beta"}, {"s5", "s"}}));
    EXPECT_EQ(reactionsTexte, texteReactions({{6, false, {"s2"}, {"s3"}, {"s1"}}}));
    EXPECT_EQ(liste.size(), 1u);
}

TEST_F(SbmlTest, SameReactionListedTwiceGivesOneElement)
{
    // The list of a run without output metabolites may name a reaction twice.
    Reaction* r = ajout({ligne("1.1.1.1", "alpha", "S", "P"), {}, {"i"}});
    // The same address twice: the writer writes it once and leaves it once in liste.
    liste.push_back(r);
    EXPECT_EQ(reactionsXml(), texteReactions({{5, false, {"s2"}, {"s3"}, {"s1"}, {"s4"}}}));
    EXPECT_EQ(liste, std::vector<Reaction*>{r});
}

TEST_F(SbmlTest, InhibitorLinesAndMergingOnInhibitors)
{
    const string A = ligne("1.1.1.1", "alpha", "S", "P");
    const string B = ligne("2.2.2.2", "beta", "S", "P");
    // Species: alpha s1, S s2, P s3, then the names in registration order
    // (NS list before S list), beta after the first reaction's names.
    const struct {
        const char* cas;
        std::vector<Entree> entrees;
        std::vector<ReactionAttendue> attendu;
    } cas[] = {
        {"S list first, both in stored order",
         {{A, {"n"}, {"z", "a"}}},
         {{7, false, {"s2"}, {"s3"}, {"s1"}, {"s5", "s6", "s4"}}}},
        {"a name in both lists: one line at its place in the S list",
         {{A, {"x", "n"}, {"y", "x"}}},
         {{7, false, {"s2"}, {"s3"}, {"s1"}, {"s6", "s4", "s5"}}}},
        {"a name twice in one list: one line", {{A, {}, {"x", "x"}}}, {{5, false, {"s2"}, {"s3"}, {"s1"}, {"s4"}}}},
        {"same names in other order: merged, lines in name order",
         {{A, {}, {"i2", "i1"}}, {B, {}, {"i1", "i2"}}},
         {{7, false, {"s2"}, {"s3"}, {"s1", "s6"}, {"s5", "s4"}}}},
        {"other names, same sizes: not merged, both lists sorted",
         {{A, {}, {"z", "a"}}, {B, {}, {"c", "b"}}},
         {{9, false, {"s2"}, {"s3"}, {"s1"}, {"s5", "s4"}}, {10, false, {"s2"}, {"s3"}, {"s6"}, {"s8", "s7"}}}},
        {"other names in the NS list: not merged",
         {{A, {"n1"}}, {B, {"n2"}}},
         {{7, false, {"s2"}, {"s3"}, {"s1"}, {"s4"}}, {8, false, {"s2"}, {"s3"}, {"s5"}, {"s6"}}}},
        {"other sizes: not merged, stored order kept",
         {{A, {}, {"z", "a"}}, {B, {}, {"z"}}},
         {{7, false, {"s2"}, {"s3"}, {"s1"}, {"s4", "s5"}}, {8, false, {"s2"}, {"s3"}, {"s6"}, {"s4"}}}},
        {"same name, other list: not merged",
         {{A, {}, {"i"}}, {B, {"i"}}},
         {{6, false, {"s2"}, {"s3"}, {"s1"}, {"s4"}}, {7, false, {"s2"}, {"s3"}, {"s5"}, {"s4"}}}},
        {"inhibitor spelled like a metabolite shares its species",
         {{A, {}, {"P"}}},
         {{4, false, {"s2"}, {"s3"}, {"s1"}, {"s3"}}}},
    };
    // Trace of the fourth case: i2 s4, i1 s5 from the first reaction, beta s6; after sorting the
    // lines are s5 then s4, and the reaction is re7.
    for (const auto& c : cas) {
        stock.clear();
        liste.clear();
        ajoutTout(c.entrees);
        EXPECT_EQ(reactionsXml(), texteReactions(c.attendu)) << c.cas;
        EXPECT_EQ(liste, ecrites) << c.cas;
    }
}

TEST_F(SbmlTest, WrongModifierTagChangesOnlyModifierLines)
{
    const std::vector<Entree> entrees = {{ligne("1.1.1.1", "alpha", "S", "P"), {"n"}, {"i"}},
                                         {ligne("2.2.2.2", "beta", "S", "P"), {"n"}, {"i"}},
                                         {ligne("3.3.3.3", "gamma", "P", "Q")}};
    ajoutTout(entrees);
    // The first two reactions merge, so this text holds both enzyme and inhibitor modifier lines.
    const string normal = reactionsXml();
    ASSERT_NE(normal.find("<modifierSpeciesReference "), string::npos);

    // The run above erased the merged reaction from liste, so the reactions are rebuilt before the
    // second run.
    stock.clear();
    liste.clear();
    ajoutTout(entrees);
    Requete::_wrong_modifier_tag = true;
    const string variante = reactionsXml();
    // Only the element name of modifier lines changes; the sboTerm attributes and every other byte
    // stay the same.
    EXPECT_EQ(variante, remplacerTout(normal, "<modifierSpeciesReference ", "<speciesReference "));
    EXPECT_EQ(variante.find("modifierSpeciesReference"), string::npos);
}

TEST_F(SbmlTest, EcNumbersNameTheEnzymeSpecies)
{
    use_ec_number = true;
    ajoutTout({{ligne("1.1.1.1", "alpha", "S", "P")},
           {ligne("2.2.2.2", "alpha", "S", "P")},
           {ligne("1.1.1.1", "beta", "S", "P")},
           {ligne("P", "gamma", "S", "Q")}});
    string especesTexte, reactionsTexte;
    lecture_xml(liste, especesTexte, reactionsTexte, interrupteurs);
    EXPECT_EQ(especesTexte,
              texteEspeces({{"s1", "1.1.1.1"}, {"s4", "2.2.2.2"}, {"s3", "P"}, {"s5", "Q"}, {"s2", "S"}}));
    EXPECT_EQ(reactionsTexte, texteReactions({{6, false, {"s2"}, {"s3"}, {"s1", "s4"}},
                                              {7, false, {"s2"}, {"s5"}, {"s3"}}}));
}

TEST_F(SbmlTest, OutputFileThatCannotBeOpenedEndsTheRun)
{
    ajoutTout({{ligne("1.1.1.1", "alpha", "S", "P")}, {ligne("2.2.2.2", "beta", "S", "P")}});
    Requete::_verbose = true;
    const string chemin = dossier + "/missing_dir/out.xml";
    // The verbose count comes first in the error text, showing that merging and counting run
    // before the file is opened.
    const auto [statut, erreur] = fin([&] { ecritureReseau_xml(liste, chemin, interrupteurs); });
    EXPECT_EQ(statut, 1);
    EXPECT_EQ(erreur, "Number of reactions found: 1\nUnable to open " + chemin + "\n");
    // The writer does not create the missing directory.
    EXPECT_FALSE(std::filesystem::exists(dossier + "/missing_dir"));
    EXPECT_EQ(liste.size(), 1u); // the merge happened before the file was opened

    // The five-text form fails the same way when the path names a directory.
    const auto [statutDossier, erreurDossier] = fin([&] { ecritureReseau_xml(dossier, "h", "c", "s", "r"); });
    EXPECT_EQ(statutDossier, 1);
    EXPECT_EQ(erreurDossier, "Unable to open " + dossier + "\n");
}

TEST_F(SbmlTest, OutputFileThatCannotBeWrittenEndsTheRun)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // The link leads to /dev/full, where opening succeeds and every write fails.
    const string plein = lienTemporaire("sbml_full", "/dev/full");
    const auto [statut, erreur] = fin([&] { ecritureReseau_xml(plein, ENTETE, COMPARTIMENTS, "", ""); });
    EXPECT_EQ(statut, 1);
    EXPECT_EQ(erreur, "Unable to write to file " + plein + "\n");
    // Still a symbolic link afterwards: the writer wrote through it rather than replacing it.
    EXPECT_TRUE(std::filesystem::is_symlink(plein));
    std::filesystem::remove(plein);
}

TEST_F(SbmlTest, FiveTextsAreWrittenInOrderThenTheClosingText)
{
    const string chemin = dossier + "/five.xml";
    // Arguments are the path, then header, compartments, species and reactions texts; the empty
    // species text adds nothing, and the closing text follows the reactions.
    ecritureReseau_xml(chemin, "H\n", "C\n", "", "R\n");
    EXPECT_EQ(lireFichier(chemin), "H\nC\nR\n" + FIN);
}

// The working directory is changed here and put back afterwards, so that
// other tests that use relative paths are not disturbed.
class SbmlCheminTest : public SbmlTest {
protected:
    void SetUp() override
    {
        SbmlTest::SetUp();
        origine = std::filesystem::current_path();
    }
    void TearDown() override
    {
        std::filesystem::current_path(origine);
        SbmlTest::TearDown();
    }
    std::filesystem::path origine;
};

TEST_F(SbmlCheminTest, AbsoluteNameFromTheWorkingDirectory)
{
    std::filesystem::create_directories(dossier + "/a/b");
    std::filesystem::current_path(dossier + "/a/b");
    const string cwd = std::filesystem::current_path().string(); // dossier with links resolved
    const string parent = cwd.substr(0, cwd.rfind('/'));         // .../a
    // A bare file name is prefixed with the working directory; a relative name holding a directory
    // is returned as given; each leading "../" drops one component of the working directory; an
    // absolute name is unchanged; the empty name gives the directory with a trailing slash.
    const struct {
        string chemin;
        string attendu;
    } cas[] = {
        {"out.xml", cwd + "/out.xml"},
        {"sub/out.xml", "sub/out.xml"},
        {"/abs/out.xml", "/abs/out.xml"},
        {"../out.xml", parent + "/out.xml"},
        {"../../out.xml", parent.substr(0, parent.rfind('/')) + "/out.xml"},
        {"", cwd + "/"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(nomAbsolu_xml(c.chemin), c.attendu) << "path: " << c.chemin;
}

TEST_F(SbmlCheminTest, AbsoluteNameWithMoreParentsThanTheWorkingDirectoryHas)
{
    // "/" has one component, the empty name before the separator.
    std::filesystem::current_path("/");
    EXPECT_EQ(nomAbsolu_xml("out.xml"), "/out.xml");
    // The first "../" removes the one empty component, leaving "out.xml" with no leading slash;
    // further "../" find nothing left to remove and give the same result.
    EXPECT_EQ(nomAbsolu_xml("../out.xml"), "out.xml");
    EXPECT_EQ(nomAbsolu_xml("../../../out.xml"), "out.xml");
}

} // namespace
