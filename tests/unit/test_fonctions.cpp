/*
 * Unit tests for the text helpers used by records: splitting at a character or a separator string,
 * a walk over pieces that can stop early, number and digit checks, decimal writing, argument
 * lookup, tokenising of parameters and metabolites, and ASCII case-insensitive comparison. Most
 * tests are tables that pair an input with its exact expected output and print the input when a
 * case fails. Together they fix the edge rules: empty input gives no field, and a trailing
 * separator adds no field, while an inner or leading one gives an empty field.
 */
#include "records/arguments.h"
#include "records/fonctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using std::string;
using V = std::vector<string>;

// Only the last empty field is dropped: "a;;" gives {"a", ""}, and ";" gives one empty field, not
// none.
TEST(Split, AtCharacterFollowsTheFieldRules)
{
    const struct {
        string texte;
        V champs;
    } cas[] = {
        {"", {}},
        {"a", {"a"}},
        {"a;b", {"a", "b"}},
        {";a", {"", "a"}},
        {"a;", {"a"}},
        {"a;;", {"a", ""}},
        {"a;;b", {"a", "", "b"}},
        {";", {""}},
        {";;", {"", ""}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(split(c.texte, ';'), c.champs) << "text: " << c.texte;
}

TEST(Split, AtTabKeepsInnerEmptyFieldsOfALine)
{
    EXPECT_EQ(split("1.1.1.1\tname\t\tA\t", '\t'), (V{"1.1.1.1", "name", "", "A"}));
    EXPECT_EQ(split("a\tb\t\t", '\t'), (V{"a", "b", ""}));
}

TEST(Split, AtStringFindsOccurrencesLeftToRight)
{
    // Matches do not overlap. In "A-+-+-B" the separator is found at position 1 and the search
    // resumes after it, so "+-B" stays one piece.
    const struct {
        string texte;
        V morceaux;
    } cas[] = {
        {"", {}},
        {"A", {"A"}},
        {"A-+-B", {"A", "B"}},
        {"A-+--+-B", {"A", "", "B"}},
        {"A-+-", {"A"}},
        {"A-+--+-", {"A", ""}},
        {"-+-A-+-B", {"", "A", "B"}},
        {"A-+-+-B", {"A", "+-B"}},
        {"2 ATP + H2O", {"2 ATP + H2O"}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(split(c.texte, string("-+-")), c.morceaux) << "text: " << c.texte;
    EXPECT_EQ(split("a = b = c", string(" = ")), (V{"a", "b", "c"}));
    EXPECT_EQ(split("abc", string("")), (V{"abc"}));
}

TEST(Split, AWalkStopsWhereItsCallbackSaysFalse)
{
    V vus;
    // Each call clears vus, so afterwards it holds only the pieces handed to the callback, the one
    // that stopped the walk included, empty pieces too.
    const auto jusqua = [&](const string& fin) {
        vus.clear();
        return pourChaquePiece("a-+-b-+--+-c", "-+-", [&](std::string_view p) {
            vus.emplace_back(p);
            return p != fin;
        });
    };
    EXPECT_FALSE(jusqua("b"));
    EXPECT_EQ(vus, (V{"a", "b"}));
    EXPECT_FALSE(jusqua("c"));
    EXPECT_EQ(vus, (V{"a", "b", "", "c"}));
    EXPECT_TRUE(jusqua("none"));
    EXPECT_EQ(vus, (V{"a", "b", "", "c"}));
}

TEST(EstFloat, AcceptsOnlyAWholeDecimalNumber)
{
    // A value too small for a float, such as 1e-50, passes, while 1e39, beyond float range, is
    // refused below.
    for (const char* oui : {"1e3", "+1", "-2.5", ".5", "1.", "1.e5", "007", "5E-3", "-0", "0.5", "1e-50"})
        EXPECT_TRUE(estFloat(oui)) << oui;
    for (const char* non : {"", " 1", "1 ", "nan", "inf", "0x10", "1,5", "1e", "1e+", "e5", ".", "+", "+-1",
                            "1.5.2", "1.5x", "1e39", "\t1", "1\n"})
        EXPECT_FALSE(estFloat(non)) << non;
}

TEST(EstNumerique, OnlyTheTenDigits)
{
    int chiffres = 0;
    // The loop covers every signed char value, so a count of ten proves that no byte above 127 and
    // no other character counts as a digit.
    for (int c = -128; c < 128; ++c)
        chiffres += estNumerique(static_cast<char>(c)) ? 1 : 0;
    EXPECT_EQ(chiffres, 10);
    EXPECT_TRUE(estNumerique('0'));
    EXPECT_TRUE(estNumerique('9'));
    EXPECT_FALSE(estNumerique('/'));
    EXPECT_FALSE(estNumerique(':'));
}

TEST(Itos, WritesPlainDecimal)
{
    EXPECT_EQ(itos(0), "0");
    EXPECT_EQ(itos(-12), "-12");
    EXPECT_EQ(itos(1234567), "1234567");
}

TEST(Index, FindsTheFirstExactEntryProgramPathIncluded)
{
    char a0[] = "quorvane", a1[] = "-o", a2[] = "-h", a3[] = "-h";
    char* argv[] = {a0, a1, a2, a3};
    // The search starts at argv[0] and the first of the two "-h" entries wins. A count of 2 stops
    // before it, and a zero or negative count gives -1.
    EXPECT_EQ(index(argv, 4, "-h"), 2);
    EXPECT_EQ(index(argv, 4, "quorvane"), 0);
    EXPECT_EQ(index(argv, 4, "-H"), -1);
    EXPECT_EQ(index(argv, 2, "-h"), -1);
    EXPECT_EQ(index(argv, 0, "quorvane"), -1);
    EXPECT_EQ(index(argv, -3, "quorvane"), -1);
}

TEST(SplitParam, CutsEscapesAndLowercases)
{
    // Tokens are cut at ';' and at newlines, empty tokens are dropped, ASCII letters are lowered
    // and blanks are kept. A backslash makes the next byte literal, so "a\\;b" stays one token,
    // and a backslash at the very end is dropped.
    const struct {
        string valeur;
        V jetons;
    } cas[] = {
        {"ATP;adp;;H2O", {"atp", "adp", "h2o"}},
        {"ATP", {"atp"}},
        {";;\n;", {}},
        {"", {}},
        {"a\nB", {"a", "b"}},
        {"a\\;b", {"a;b"}},
        {"a\\\\b", {"a\\b"}},
        {"\\A", {"a"}},
        {" NAD+ ;x", {" nad+ ", "x"}},
        {"abc\\", {"abc"}},
        {"\\", {}},
        {"\xC3\x89T", {"\xC3\x89t"}},
    };
    for (const auto& c : cas) {
        V out;
        split_param(c.valeur.c_str(), out);
        EXPECT_EQ(out, c.jetons) << "value: " << c.valeur;
    }
}

TEST(SplitParam, AppendsToTheListAndHasNoTokenLimit)
{
    V out;
    // split_param appends to out rather than replacing it, so the second call adds "c" after "a"
    // and "b".
    split_param("A;b", out);
    split_param("C", out);
    EXPECT_EQ(out, (V{"a", "b", "c"}));

    const string long_nom(5000, 'X');
    V un;
    split_param(long_nom.c_str(), un);
    ASSERT_EQ(un.size(), 1u);
    EXPECT_EQ(un[0], string(5000, 'x'));
}

TEST(SplitMetabolites, SeparatesAtBlankPlusBlank)
{
    // Pieces are cut at blank, plus, blank, and blanks around each piece are trimmed. An escaped
    // plus stays as text, and a trailing empty piece is dropped while a leading one is kept.
    const struct {
        string valeur;
        V jetons;
    } cas[] = {
        {"2 ATP + H2O", {"2 ATP", "H2O"}},
        {"  A  +  B  ", {"A", "B"}},
        {"NAD+ + H+", {"NAD+", "H+"}},
        {"a +b", {"a+ b"}},
        {"A + ", {"A"}},
        {" + B", {"", "B"}},
        {"a \\+ b", {"a + b"}},
        {"", {}},
    };
    for (const auto& c : cas) {
        V out;
        split_metabolites(c.valeur.c_str(), out);
        EXPECT_EQ(out, c.jetons) << "value: " << c.valeur;
    }
}

TEST(ComparaisonSansCasse, FoldsAsciiLettersOnly)
{
    EXPECT_EQ(ci_string_compare("ATP", "atp"), 0);
    EXPECT_NE(ci_string_compare("ATP", "ATP2"), 0);
    EXPECT_NE(ci_string_compare("\xC3\x89", "\xC3\xA9"), 0); // bytes above 127 are not folded
    // '[' and '{' differ by the same bit as an upper and a lower case letter, yet they stay
    // unequal because only letters fold.
    EXPECT_NE(ci_string_compare("[", "{"), 0);
    EXPECT_EQ(ci_string_compare("", ""), 0);
    // A NUL byte ends the comparison.
    EXPECT_EQ(ci_string_compare(string("ab\0x", 4), string("AB\0y", 4)), 0);
    // Folding comes before ordering, so "a" sorts before "B" even though 'B' is below 'a' in
    // ASCII.
    EXPECT_LT(comparer_sans_casse("a", "B"), 0);
}

TEST(ComparaisonSansCasse, MembershipAndCommonElement)
{
    EXPECT_TRUE(estPresent("nadh", {"ATP", "NADH"}));
    EXPECT_FALSE(estPresent("nadh", {}));
    EXPECT_FALSE(estPresent("nad", {"NADH"}));
    // The result is true when any element of one list matches one of the other without regard to
    // case, and false whenever either list is empty.
    EXPECT_TRUE(elementCommun({"x", "Pyruvate"}, {"pyruvate"}));
    EXPECT_FALSE(elementCommun({}, {"a"}));
    EXPECT_FALSE(elementCommun({"a"}, {}));
    EXPECT_FALSE(elementCommun({"a", "b"}, {"c"}));
}
