#include "output/FichierSortie.h"

#include "fichiers_temporaires.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
        EXPECT_TRUE(f.achever());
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
        EXPECT_TRUE(f.achever());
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

TEST_F(FichierSortieTest, TargetThatIsNoRegularFileIsWrittenInPlace)
{
    // Devices reached through links of the test's own, see lienTemporaire.
    const string nul = lienTemporaire("null", "/dev/null");
    const string full = lienTemporaire("full", "/dev/full");
    {
        FichierSortie f(nul);
        ASSERT_TRUE(f.ouvert());
        f.flux() << "data\n";
        EXPECT_TRUE(f.achever());
    }
    {
        // A full device fails on writing, and says so.
        FichierSortie plein(full);
        ASSERT_TRUE(plein.ouvert());
        plein.flux() << string(1 << 16, 'x');
        EXPECT_FALSE(plein.achever());
    }
    for (const string& lien : {nul, full}) {
        EXPECT_TRUE(fs::is_symlink(lien)) << lien;
        fs::remove(lien);
    }
}

TEST_F(FichierSortieTest, SymbolicLinkLeadsToTheFileWrittenAndStays)
{
    const struct {
        const char* lien;
        std::vector<std::pair<string, string>> liens; // name, target, in the order made
        const char* cible;
        bool existante;
    } cas[] = {
        {"to_file", {{"to_file", "target.xml"}}, "target.xml", true},
        {"chain", {{"chain", "sub/link"}, {"sub/link", "../target.xml"}}, "target.xml", true},
        {"absolute", {{"absolute", "ABS/target.xml"}}, "target.xml", true},
        {"dangling", {{"dangling", "sub/new.tsv"}}, "sub/new.tsv", false},
    };
    for (const auto& c : cas) {
        fs::remove_all(dossier);
        fs::create_directories(dossier / "sub");
        ecrire(dossier / "target.xml", "earlier\n");
        chmod((dossier / "target.xml").c_str(), 0640);
        for (const auto& [nom, cible] : c.liens) {
            string vers = cible;
            if (vers.rfind("ABS/", 0) == 0)
                vers = (dossier / vers.substr(4)).string();
            fs::create_symlink(vers, dossier / nom);
        }
        {
            FichierSortie f((dossier / c.lien).string());
            ASSERT_TRUE(f.ouvert()) << c.lien;
            f.flux() << "new\n";
            EXPECT_TRUE(f.achever()) << c.lien;
        }
        EXPECT_EQ(lire(dossier / c.cible), "new\n") << c.lien;
        for (const auto& lien : c.liens)
            EXPECT_TRUE(fs::is_symlink(dossier / lien.first)) << c.lien << ": " << lien.first;
        struct stat etat {};
        ASSERT_EQ(stat((dossier / c.cible).c_str(), &etat), 0);
        if (c.existante) {
            EXPECT_EQ(etat.st_mode & 0777, 0640u) << c.lien;
        }
        // Nothing else: no temporary file left, no link replaced.
        size_t entrees = 0;
        for (auto it = fs::recursive_directory_iterator(dossier); it != fs::recursive_directory_iterator(); ++it)
            ++entrees;
        EXPECT_EQ(entrees, 2 + c.liens.size() + (c.existante ? 0 : 1)) << c.lien; // sub, target.xml, links
    }
}

TEST_F(FichierSortieTest, LinkOfProcReachesTheOpenFileInPlace)
{
    // What an output naming the standard output device does when standard
    // output is a file or a pipe, through descriptors of the test's own
    // rather than its standard output.
    const fs::path fichier = dossier / "redirected.txt";
    ecrire(fichier, "earlier content, longer than the new one\n");
    const int fd = open(fichier.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    struct stat avant {};
    ASSERT_EQ(fstat(fd, &avant), 0);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);

    const fs::path versFichier = dossier / "stdout";
    const fs::path versTube = dossier / "pipe";
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), versFichier);
    fs::create_symlink("/proc/self/fd/" + std::to_string(tube[1]), versTube);
    for (const fs::path& lien : {versFichier, versTube}) {
        FichierSortie f(lien.string());
        ASSERT_TRUE(f.ouvert()) << lien;
        f.flux() << "new\n";
        EXPECT_TRUE(f.achever()) << lien;
        EXPECT_TRUE(fs::is_symlink(lien)) << lien;
    }
    struct stat apres {};
    ASSERT_EQ(stat(fichier.c_str(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(lire(fichier), "new\n");
    string recu(16, '\0');
    const ssize_t lus = read(tube[0], recu.data(), recu.size());
    EXPECT_EQ(recu.substr(0, static_cast<size_t>(std::max<ssize_t>(lus, 0))), "new\n");
    EXPECT_EQ(nombreFichiers(), 3u);
    close(fd);
    close(tube[0]);
    close(tube[1]);
}

TEST_F(FichierSortieTest, NameAsLongAsANameCanBeIsWritten)
{
    for (size_t longueur : {245u, 255u}) {
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        const fs::path cible = dossier / string(longueur, 'n');
        for (const char* texte : {"first\n", "second\n"}) { // new, then replaced
            FichierSortie f(cible.string());
            ASSERT_TRUE(f.ouvert()) << longueur;
            f.flux() << texte;
            EXPECT_TRUE(f.achever()) << longueur;
            EXPECT_EQ(lire(cible), texte);
        }
        EXPECT_EQ(nombreFichiers(), 1u);
    }
}

TEST_F(FichierSortieTest, EndingSignalRemovesTheTemporaryFileThenEndsTheProcess)
{
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) {
            // It stays ignored, as it was when the process started.
            std::cout << "signal " << signal << " is ignored by this process: not tested\n";
            continue;
        }
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            FichierSortie f(cible.string());
            f.flux() << string(1 << 20, 'x') << std::flush;
            raise(signal);
            _exit(f.ouvert() ? 0 : 2);
        }
        int statut = 0;
        ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
        EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == signal) << signal << ": status " << statut;
        EXPECT_EQ(lire(cible), "earlier\n") << signal;
        EXPECT_EQ(nombreFichiers(), 1u) << signal;
    }
}

TEST_F(FichierSortieTest, RenameOnlyWhereItKeepsWhatTheFileWas)
{
    // How an existing file is written: replaced by a new one (another
    // inode), or in place, where a new file would change its owner, its
    // group, its extended attributes or split its links.
    const bool root = geteuid() == 0;
    const struct {
        const char* nom;
        bool renomme;
        bool (*preparer)(const fs::path&); // false: not possible here
    } cas[] = {
        {"own", true, [](const fs::path&) { return true; }},
        {"other_group", true, [](const fs::path& p) { return geteuid() == 0 && chown(p.c_str(), 0, 100) == 0; }},
        {"two_links", false, [](const fs::path& p) {
             fs::create_hard_link(p, p.string() + ".twin");
             return true;
         }},
        {"other_owner", false, [](const fs::path& p) { return geteuid() == 0 && chown(p.c_str(), 65534, 65534) == 0; }},
        {"attribute", false, [](const fs::path& p) { return setxattr(p.c_str(), "user.note", "kept", 4, 0) == 0; }},
    };
    for (const auto& c : cas) {
        const fs::path cible = dossier / c.nom;
        ecrire(cible, "earlier content\n");
        chmod(cible.c_str(), 0640);
        if (!c.preparer(cible)) {
            std::cout << c.nom << ": not possible here (root: " << root << "), not tested\n";
            continue;
        }
        struct stat avant {};
        ASSERT_EQ(stat(cible.c_str(), &avant), 0);
        {
            FichierSortie f(cible.string());
            ASSERT_TRUE(f.ouvert()) << c.nom;
            f.flux() << "new\n";
            EXPECT_TRUE(f.achever()) << c.nom;
        }
        struct stat apres {};
        ASSERT_EQ(stat(cible.c_str(), &apres), 0);
        EXPECT_EQ(lire(cible), "new\n") << c.nom;
        EXPECT_EQ(apres.st_ino != avant.st_ino, c.renomme) << c.nom;
        EXPECT_EQ(apres.st_uid, avant.st_uid) << c.nom;
        EXPECT_EQ(apres.st_gid, avant.st_gid) << c.nom;
        EXPECT_EQ(apres.st_mode, avant.st_mode) << c.nom;
        EXPECT_EQ(apres.st_nlink, avant.st_nlink) << c.nom;
        if (fs::exists(cible.string() + ".twin")) {
            EXPECT_EQ(lire(cible.string() + ".twin"), "new\n");
        }
        string note(8, '\0');
        if (string(c.nom) == "attribute") {
            EXPECT_EQ(getxattr(cible.c_str(), "user.note", note.data(), note.size()), 4);
        }
    }
    // No temporary file left behind.
    EXPECT_EQ(static_cast<size_t>(std::count_if(fs::directory_iterator(dossier), {}, [](const fs::directory_entry& e) {
                  return e.path().filename().string().rfind(".quorvane-", 0) == 0;
              })),
              0u);
}

TEST_F(FichierSortieTest, StandardOutputIsWrittenAtItsOffset)
{
    // In a child whose standard output is a file of the test's own, with text
    // before (opened to append, or written through the open file) and after.
    const fs::path fichier = dossier / "redirected.txt";
    const fs::path lien = dossier / "stdout";
    fs::create_symlink("/proc/self/fd/1", lien);
    for (const bool ajout : {true, false}) {
        for (const fs::path& nom : {lien, fichier}) {
            ecrire(fichier, ajout ? "before\n" : "");
            const pid_t enfant = fork();
            ASSERT_GE(enfant, 0);
            if (enfant == 0) {
                const int fd = open(fichier.c_str(), O_WRONLY | (ajout ? O_APPEND : 0));
                if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || (!ajout && write(STDOUT_FILENO, "before\n", 7) != 7))
                    _exit(2);
                FichierSortie f(nom.string());
                f.flux() << "new\n";
                const bool ecrit = f.ouvert() && f.achever();
                _exit(ecrit && write(STDOUT_FILENO, "after\n", 6) == 6 ? 0 : 1);
            }
            int statut = 0;
            ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
            EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << nom << " " << ajout;
            EXPECT_EQ(lire(fichier), "before\nnew\nafter\n") << nom << " " << ajout;
        }
    }
}

TEST_F(FichierSortieTest, TwoNamesOfStandardOutputAreTheSameFile)
{
    // A pipe, which is the same file as nothing else, is one stream under
    // any of its names.
    int tube[2];
    int autre[2];
    ASSERT_EQ(pipe(tube), 0);
    ASSERT_EQ(pipe(autre), 0);
    fs::create_symlink("/proc/self/fd/1", dossier / "stdout");
    fs::create_symlink("/proc/self/fd", dossier / "fd");
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        if (dup2(tube[1], STDOUT_FILENO) < 0)
            _exit(2);
        const string d = dossier.string() + "/";
        const bool juste = memeFichier(d + "stdout", d + "fd/1") && nommeSortieStandard(d + "fd/1")
                        && !memeFichier(d + "stdout", d + "fd/" + std::to_string(autre[1]))
                        && !nommeSortieStandard(d + "fd/" + std::to_string(autre[1]));
        _exit(juste ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
    for (int fd : {tube[0], tube[1], autre[0], autre[1]})
        close(fd);
}

TEST_F(FichierSortieTest, SameFileIsFoundHoweverNamed)
{
    ecrire(dossier / "a", "a\n");
    ecrire(dossier / "b", "b\n");
    fs::create_directories(dossier / "sub");
    fs::create_hard_link(dossier / "a", dossier / "hard");
    fs::create_symlink("a", dossier / "soft");
    fs::create_symlink("new", dossier / "dangling");
    const string nul = lienTemporaire("null_same", "/dev/null");
    const string d = dossier.string() + "/";
    const struct {
        string sortie;
        string autre;
        bool meme;
    } cas[] = {
        {d + "a", d + "a", true},
        {d + "./a", d + "sub/../a", true},
        {d + "hard", d + "a", true},
        {d + "soft", d + "a", true},
        {d + "a", d + "soft", true},
        {d + "a", d + "b", false},
        {d + "new", d + "./new", true}, // neither exists yet
        {d + "dangling", d + "new", true},
        {d + "new", d + "other", false},
        {d + "sub/new", d + "new", false},
        {nul, nul, false}, // a device destroys nothing
    };
    for (const auto& c : cas)
        EXPECT_EQ(memeFichier(c.sortie, c.autre), c.meme) << c.sortie << " / " << c.autre;
    fs::remove(nul);
}

} // namespace
