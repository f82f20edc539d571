#include "output/FichierSortie.h"

#include "fichiers_temporaires.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using std::string;

namespace {

class FichierSortieTest : public ::testing::Test {
protected:
    fs::path dossier;

    void SetUp() override
    {
        dossier = cheminTemporaire(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dossier);
    }
    void TearDown() override { fs::remove_all(dossier); }

    static string lire(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream o;
        o << f.rdbuf();
        return o.str();
    }
    void ecrire(const fs::path& p, const string& texte) { std::ofstream(p, std::ios::binary) << texte; }
    size_t nombreFichiers() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dossier), {})); }
};

TEST_F(FichierSortieTest, CompleteFileReplacesTheEarlierOneAndLeavesNoTemporaryFile)
{
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier content, longer than the new one\n");
    chmod(cible.c_str(), 0640);
    {
        FichierSortie f(cible.string());
        ASSERT_TRUE(f.ouvert());
        f.flux() << "new\n";
        // Until it is complete, the earlier file is what a reader sees.
        EXPECT_EQ(lire(cible), "earlier content, longer than the new one\n");
        EXPECT_TRUE(f.terminer());
    }
    EXPECT_EQ(lire(cible), "new\n");
    EXPECT_EQ(nombreFichiers(), 1u);
    struct stat etat {};
    ASSERT_EQ(stat(cible.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0640u);
}

TEST_F(FichierSortieTest, AbandonedFileLeavesTheEarlierOneAsItWas)
{
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    {
        FichierSortie f(cible.string());
        ASSERT_TRUE(f.ouvert());
        f.flux() << "half of a docu";
        // The run ends here, through an exception or a failed check.
    }
    EXPECT_EQ(lire(cible), "earlier\n");
    EXPECT_EQ(nombreFichiers(), 1u);
}

TEST_F(FichierSortieTest, NewFileIsCreated)
{
    const fs::path cible = dossier / "list.tsv";
    {
        FichierSortie f(cible.string());
        ASSERT_TRUE(f.ouvert());
        f.flux() << "a\tb\n";
        EXPECT_TRUE(f.terminer());
    }
    EXPECT_EQ(lire(cible), "a\tb\n");
    EXPECT_EQ(nombreFichiers(), 1u);
}

TEST_F(FichierSortieTest, FolderThatDoesNotExistCannotBeOpened)
{
    FichierSortie f((dossier / "missing" / "out.xml").string());
    EXPECT_FALSE(f.ouvert());
    EXPECT_EQ(nombreFichiers(), 0u);
}

TEST_F(FichierSortieTest, TargetThatIsNoRegularFileIsWrittenDirectly)
{
    {
        FichierSortie f("/dev/null");
        ASSERT_TRUE(f.ouvert());
        f.flux() << "data\n";
        EXPECT_TRUE(f.terminer());
    }
    // A full device fails on writing, and says so.
    FichierSortie plein("/dev/full");
    ASSERT_TRUE(plein.ouvert());
    plein.flux() << string(1 << 16, 'x');
    EXPECT_FALSE(plein.terminer());
}

} // namespace
