/*
 * Unit tests for the Inhibiteur record: how it is built from the tab-split fields of a line, how
 * its Ki and IC50 values are read, which read failures it reports, how records sort, and when one
 * is already in a list. The constructor and Inhibiteur::lireLigne read five fields the same way.
 * With any other count the constructor gives an empty record, while lireLigne throws
 * ErreurLecture. The helpers lu and record build records from a line or from three text fields,
 * and echec turns a thrown ErreurLecture into its message, so expected failures compare as
 * strings.
 */
#include "records/ErreurLecture.h"
#include "records/Inhibiteur.h"
#include "records/fonctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using std::string;
using V = std::vector<string>;

namespace {

// The value a missing Ki or IC50 takes. A "?" field and an empty record both give it.
constexpr double MANQUANT = 100000.0;

Inhibiteur lu(const string& ligne)
{
    return Inhibiteur(split(ligne, '\t'));
}

Inhibiteur record(const string& ec, const string& contexte, const string& nom)
{
    // "?" in both value columns leaves Ki and IC50 at MANQUANT, so records built here differ only
    // in their three text fields.
    return Inhibiteur(V{ec, contexte, nom, "?", "?"});
}

// The problem text of the read failure that f throws, or "" when it throws none.
template <typename F>
string echec(F f, bool* complet = nullptr)
{
    // Only ErreurLecture is caught; any other exception leaves echec and fails the calling test.
    try {
        f();
    } catch (const ErreurLecture& e) {
        if (complet)
            *complet = e.messageComplet();
        return e.what();
    }
    return "";
}

TEST(Inhibiteur, FiveFieldsGiveARecordInColumnOrder)
{
    const Inhibiteur i = lu("2.7.1.11\tHomo sapiens\tcitrate\t0.1\t?");
    EXPECT_EQ(i.numeroEC, "2.7.1.11");
    EXPECT_EQ(i.contexte, "Homo sapiens");
    EXPECT_EQ(i.nom, "citrate");
    // Read in single precision, then widened: not the double nearest 0.1.
    EXPECT_EQ(i.ki, static_cast<double>(0.1f));
    EXPECT_NE(i.ki, 0.1);
    EXPECT_EQ(i.ic50, MANQUANT);

    const Inhibiteur sansContexte = lu("1.1.1.1\t\tATP\t?\t2");
    EXPECT_EQ(sansContexte.contexte, "");
    EXPECT_EQ(sansContexte.nom, "ATP");
    EXPECT_EQ(sansContexte.ic50, 2.0);
}

TEST(Inhibiteur, KiAndIC50ValuesAreReadLikeStrtof)
{
    // Values are read like strtof: leading blanks are skipped and anything after the number is
    // ignored. So "2.5mM" gives 2.5, and "0.3 0.4" gives the float nearest 0.3, widened.
    const struct {
        string texte;
        double valeur;
    } cas[] = {
        {"?", MANQUANT},       {"2.5mM", 2.5},  {" 3", 3.0},          {"\t4", 4.0},
        {"-1", -1.0},          {"+1e3", 1000.0}, {"0.3 0.4", static_cast<double>(0.3f)},
        {"7?", 7.0},           {"0", 0.0},
    };
    for (const auto& c : cas) {
        const Inhibiteur ki(V{"1.1.1.1", "c", "x", c.texte, "?"});
        EXPECT_EQ(ki.ki, c.valeur) << "Ki '" << c.texte << "'";
        EXPECT_EQ(ki.ic50, MANQUANT);
        const Inhibiteur ic50(V{"1.1.1.1", "c", "x", "?", c.texte});
        EXPECT_EQ(ic50.ic50, c.valeur) << "IC50 '" << c.texte << "'";
        EXPECT_EQ(ic50.ki, MANQUANT);
    }
}

TEST(Inhibiteur, ValueThatIsNotANumberIsAReadFailure)
{
    // Apart from a lone "?", the field must start with a number within float range. "? ", " ?" and
    // an empty field are refused, each with an ErreurLecture that quotes the field and whose
    // messageComplet() is false.
    for (const string mauvais : {"", "? ", " ?", "??", "abc", "mM2", "1e39", "-1e39", ".", "-"}) {
        bool complet = true;
        EXPECT_EQ(echec([&] { Inhibiteur(V{"1.1.1.1", "c", "x", mauvais, "1"}); }, &complet),
                  "invalid Ki value '" + mauvais + "'");
        EXPECT_FALSE(complet) << "'" << mauvais << "'";
        EXPECT_EQ(echec([&] { Inhibiteur(V{"1.1.1.1", "c", "x", "1", mauvais}); }),
                  "invalid IC50 value '" + mauvais + "'");
    }
    // Ki is read first.
    EXPECT_EQ(echec([] { Inhibiteur(V{"1.1.1.1", "c", "x", "k", "i"}); }), "invalid Ki value 'k'");
    // lireLigne checks the values the same way once the field count is right.
    EXPECT_EQ(echec([] { Inhibiteur::lireLigne(V{"1.1.1.1", "c", "x", "?", "i"}); }), "invalid IC50 value 'i'");
}

TEST(Inhibiteur, FieldCountDecidesBetweenRecordAndEmptyRecord)
{
    // With a count other than five, the constructor gives an empty record without reading the
    // values, while lireLigne throws with the count found.
    const struct {
        string ligne;
        size_t champs; // after the tab split
    } cas[] = {
        {"1.1.1.1\tc\tx\t1\t2", 5},
        {"1.1.1.1\tc\tx\t1\t2\t", 5}, // a closing tab adds no field
        {"1.1.1.1\t\tx\t1\t2", 5},
        {"1.1.1.1\tc\tx\t1\t", 4},   // empty IC50 at the end of the line: a field short
        {"1.1.1.1\tc\tx\t1", 4},
        {"1.1.1.1\tc\tx\t1\t2\t\t", 6},
        {"1.1.1.1\tc\tx\t1\t2\t3", 6},
        {"", 0},
        {"1.1.1.1", 1},
        // Values are not looked at when the count is wrong.
        {"1.1.1.1\tc\tx\tbad\tbad\tbad", 6},
    };
    for (const auto& c : cas) {
        const V champs = split(c.ligne, '\t');
        ASSERT_EQ(champs.size(), c.champs) << c.ligne;
        const Inhibiteur i(champs);
        if (c.champs == 5) {
            EXPECT_EQ(i.numeroEC, "1.1.1.1") << c.ligne;
            EXPECT_EQ(i.nom, "x") << c.ligne;
            EXPECT_EQ(i.ki, 1.0) << c.ligne;
            EXPECT_EQ(i.ic50, 2.0) << c.ligne;
            // With five fields, lireLigne yields the same record as the constructor.
            const Inhibiteur l = Inhibiteur::lireLigne(champs);
            EXPECT_EQ(l.numeroEC, i.numeroEC);
            EXPECT_EQ(l.contexte, i.contexte);
            EXPECT_EQ(l.nom, i.nom);
            EXPECT_EQ(l.ki, i.ki);
            EXPECT_EQ(l.ic50, i.ic50);
        } else {
            EXPECT_EQ(i.numeroEC, "") << c.ligne;
            EXPECT_EQ(i.contexte, "") << c.ligne;
            EXPECT_EQ(i.nom, "") << c.ligne;
            EXPECT_EQ(i.ki, MANQUANT) << c.ligne;
            EXPECT_EQ(i.ic50, MANQUANT) << c.ligne;
            EXPECT_EQ(echec([&] { Inhibiteur::lireLigne(champs); }),
                      "expected 5 tab-separated fields, found " + std::to_string(c.champs));
        }
    }
}

TEST(Inhibiteur, OrderIsByNameBytesOnly)
{
    // operator< compares only nom, byte by byte, so upper case sorts before lower case and "a"
    // before "ab".
    std::vector<Inhibiteur> v{record("9", "z", "b"), record("1", "a", "B"), record("5", "q", "a"),
                              record("0", "0", "ab"), record("0", "0", "\xc3\xa9"), record("0", "0", "z")};
    std::sort(v.begin(), v.end());
    V noms;
    for (const Inhibiteur& i : v)
        noms.push_back(i.nom);
    // Bytes compare as unsigned: the UTF-8 letter sorts after "z".
    EXPECT_EQ(noms, (V{"B", "a", "ab", "b", "z", "\xc3\xa9"}));

    // EC number and qualifier take no part.
    EXPECT_FALSE(record("1", "a", "x") < record("2", "b", "x"));
    // Neither record is less than the other, so records with the same name are equivalent for
    // sorting, and std::sort may leave them in any order.
    EXPECT_FALSE(record("2", "b", "x") < record("1", "a", "x"));
}

TEST(Inhibiteur, KnownWhenNameEcNumberAndQualifierAllMatch)
{
    // present holds Ki and IC50 values that the searched record does not share, to show that only
    // the three text fields count.
    Inhibiteur present(V{"1.1.1.1", "Homo sapiens", "citrate", "1", "2"});
    const std::vector<Inhibiteur> v{record("2.2.2.2", "c", "other"), present};
    const struct {
        Inhibiteur cherche;
        bool connu;
    } cas[] = {
        {Inhibiteur(V{"1.1.1.1", "Homo sapiens", "citrate", "?", "9"}), true}, // Ki and IC50 not compared
        {record("1.1.1.1", "Homo sapiens", "Citrate"), false},
        {record("1.1.1.1", "homo sapiens", "citrate"), false},
        {record("1.1.1.1 ", "Homo sapiens", "citrate"), false},
        {record("1.1.1.2", "Homo sapiens", "citrate"), false},
        {record("1.1.1.1", "", "citrate"), false},
        {record("2.2.2.2", "c", "other"), true},
        {record("2.2.2.2", "c", "citrate"), false}, // fields taken from two different records
    };
    // inhibiteurConnu needs one record of the list whose EC number, qualifier and name all match
    // exactly, with case and blanks significant.
    for (const auto& c : cas)
        EXPECT_EQ(c.cherche.inhibiteurConnu(v), c.connu)
            << c.cherche.numeroEC << "|" << c.cherche.contexte << "|" << c.cherche.nom;
    // An empty list holds no known inhibitor.
    EXPECT_FALSE(present.inhibiteurConnu({}));
    // Two empty records match each other.
    EXPECT_TRUE(Inhibiteur(V{}).inhibiteurConnu({Inhibiteur(V{"a"})}));
}

} // namespace
