/*
 * Tests of FichierSortie: text goes through flux() and is committed by achever(), while the
 * earlier file stays whole until then; a complete file either replaces the target by rename or is
 * written in place where a rename would change or lose something. Each test works in a fresh
 * folder named after the test, removed at teardown. Many run the writer in a child, through
 * dansUnEnfant or fork, so that signals, injected system call faults, mounts and redirected
 * descriptors stay out of the test process; exit code 77 from a child marks a setup this machine
 * cannot give and becomes a skip. Guetteur watches the folder with inotify to see temporary files
 * that a listing would miss. memeFichier and nommeSortieStandard are checked as well.
 */
#include "files/FichierSortie.h"

#include "files/CibleSortie.h"

#include "fautes_systeme.h"
#include "fichiers_temporaires.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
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
    // A per-test folder; everything under it goes with remove_all in TearDown.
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
    // Counts only the entries directly in dossier, links included; most tests use it to show that
    // no temporary file was left.
    size_t nombreFichiers() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dossier), {})); }
};

// The names created in a folder since the watch began.
class Guetteur {
public:
    // Non-blocking, so crees returns once the queued events are drained instead of waiting;
    // creations and moves into the folder are both reported, so a temporary file shows even if it
    // is already renamed or removed.
    explicit Guetteur(const fs::path& dossier)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ < 0 || inotify_add_watch(fd_, dossier.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
            ADD_FAILURE() << "cannot watch " << dossier;
    }
    ~Guetteur() { close(fd_); }
    Guetteur(const Guetteur&) = delete;
    Guetteur& operator=(const Guetteur&) = delete;

    std::vector<string> crees()
    {
        std::vector<string> noms;
        std::vector<char> tampon(1 << 16);
        // Reads until read fails (EAGAIN once the queue is empty, because of IN_NONBLOCK) or
        // returns 0.
        for (ssize_t n; (n = read(fd_, tampon.data(), tampon.size())) > 0;) {
            for (ssize_t k = 0; k < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(tampon.data() + k);
                if (e->len > 0)
                    noms.emplace_back(e->name);
                // Each event is a fixed header followed by len bytes of padded name, so the next
                // event starts sizeof(inotify_event) + len bytes later; events without a name are
                // skipped.
                k += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return noms;
    }
    std::vector<string> temporaires()
    {
        std::vector<string> t;
        // Temporary files are recognised by the writer's name prefix; rfind with position 0
        // matches only at the start of the name.
        for (const string& nom : crees())
            if (nom.rfind(".quorvane-", 0) == 0)
                t.push_back(nom);
        return t;
    }

private:
    int fd_;
};

TEST_F(FichierSortieTest, CompleteFileReplacesTheEarlierOneAndLeavesNoTemporaryFile)
{
    const fs::path cible = dossier / "out.xml";
    // The earlier content is longer than the new text, so leftover bytes would show if the file
    // were only overwritten; mode 0640 must survive the replacement.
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
    // A single entry: no temporary file stayed behind.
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
        // The object goes out of scope without achever, which must abandon the text.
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
    // Nothing is created in dossier when the path's folder is missing.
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
    // The links must still be links afterwards, not regular files put in their place.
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
    // For each case the folder is rebuilt, then the links are made in table order; "ABS/" is
    // replaced by the absolute path of dossier.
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
        // Expected entries: sub and target.xml, one per link, plus the file created for the
        // dangling case; for "chain" that is 2 + 2 = 4.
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
    // Opened without O_TRUNC, so the longer earlier text stays until the writer truncates it.
    const int fd = open(fichier.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    struct stat avant {};
    ASSERT_EQ(fstat(fd, &avant), 0);
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);

    const fs::path versFichier = dossier / "stdout";
    const fs::path versTube = dossier / "pipe";
    // /proc/self/fd links reach the open file and the pipe's write end, as a name for standard
    // output would.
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
    // Same inode and only "new\n" in the file: written in place and truncated, not replaced.
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(lire(fichier), "new\n");
    string recu(16, '\0');
    const ssize_t lus = read(tube[0], recu.data(), recu.size());
    EXPECT_EQ(recu.substr(0, static_cast<size_t>(std::max<ssize_t>(lus, 0))), "new\n");
    // redirected.txt and the two links, nothing else.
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
        // The first pass creates the file and the second replaces an existing one, so both paths
        // handle the long name.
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
    // Every signal whose default action ends the process, those that dump a
    // core among them (no core here: its limit is 0 in the child), with the
    // temporary file unnamed and, where the file system makes no unnamed
    // file, named.
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    // Ends the process by default; SIGRTMIN + 1 and SIGRTMAX cover real-time signals.
    const int signaux[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,  SIGUSR2,      SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGABRT, SIGRTMIN + 1, SIGRTMAX};
    // true runs with the temporary file unnamed, false with faults injected so that it must be
    // named.
    for (const bool anonyme : {true, false}) {
        for (int signal : signaux) {
            struct sigaction action {};
            sigaction(signal, nullptr, &action);
            // A signal ignored from the start is skipped, since raising it would not end the
            // child.
            if (action.sa_handler == SIG_IGN) {
                // Ignored when the process started, it stays so.
                std::cout << "signal " << signal << " is ignored by this process: not tested\n";
                continue;
            }
            const int statut = dansUnEnfant([&] {
                const struct rlimit sansCore {0, 0};
                setrlimit(RLIMIT_CORE, &sansCore);
                // Exit 77 when faults cannot be injected, which the parent turns into a skip.
                if (!anonyme && !injecterFautes({sansFichierAnonyme()}))
                    _exit(77);
                FichierSortie f(cible.string());
                // A megabyte is flushed so the temporary file holds data when the signal comes.
                f.flux() << string(1 << 20, 'x') << std::flush;
                // With a named temporary file two entries must exist before the signal; exit 3
                // keeps that failure apart from the signal outcome.
                if (!anonyme && nombreFichiers() != 2)
                    _exit(3);
                raise(signal);
                return false;
            });
            if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
                GTEST_SKIP() << "no seccomp filter here";
            // The child must end by the very signal raised, after the handler removed the
            // temporary file.
            EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == signal) << signal << ": status " << statut;
            EXPECT_EQ(lire(cible), "earlier\n") << signal;
            EXPECT_EQ(nombreFichiers(), 1u) << signal;
        }
    }
}

TEST_F(FichierSortieTest, KilledOutrightLeavesNothingBehind)
{
    // SIGKILL (kill -9, the out-of-memory killer) cannot be caught: the
    // temporary file has no name while it is written, and it goes with the
    // process. It gets one only to be renamed at the end.
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    {
        // The watch starts before the writer, so every name it creates is seen.
        Guetteur guetteur(dossier);
        FichierSortie f(cible.string());
        ASSERT_TRUE(f.ouvert());
        f.flux() << string(1 << 20, 'x') << std::flush;
        // After a flushed megabyte, no name was created and the folder still holds one entry.
        EXPECT_TRUE(guetteur.temporaires().empty());
        EXPECT_EQ(nombreFichiers(), 1u);
        f.flux() << "new\n";
        EXPECT_TRUE(f.achever());
        // achever created exactly one temporary name, the one renamed over the target.
        EXPECT_EQ(guetteur.temporaires().size(), 1u);
    }
    EXPECT_EQ(lire(cible), string(1 << 20, 'x') + "new\n");
    // Killed by SIGKILL with a megabyte written, the child must leave the target as it was and no
    // file behind.
    const int statut = dansUnEnfant([&] {
        FichierSortie f(cible.string());
        f.flux() << string(1 << 20, 'y') << std::flush;
        raise(SIGKILL);
        return false;
    });
    EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << "status " << statut;
    EXPECT_EQ(lire(cible), string(1 << 20, 'x') + "new\n");
    EXPECT_EQ(nombreFichiers(), 1u);
}

TEST_F(FichierSortieTest, SignalIgnoredAtTheStartStaysIgnored)
{
    const fs::path cible = dossier / "out.xml";
    // A plain fork, since the child sets SIGUSR1 to ignored before the writer starts and must then
    // exit normally.
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // Ignored before construction: raising it below must not end the child, and achever must
        // still succeed.
        std::signal(SIGUSR1, SIG_IGN);
        FichierSortie f(cible.string());
        f.flux() << "new\n";
        raise(SIGUSR1);
        _exit(f.achever() ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
    EXPECT_EQ(lire(cible), "new\n");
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
    // Replaced with a new inode: own and other_group; written in place with the same inode:
    // two_links, other_owner and attribute. Owner, group, mode and link count must be unchanged in
    // every case.
    for (const auto& c : cas) {
        const fs::path cible = dossier / c.nom;
        ecrire(cible, "earlier content\n");
        chmod(cible.c_str(), 0640);
        // Cases that need root or extended attributes are skipped and reported.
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
        // A second link of a file written in place sees the new text too.
        if (fs::exists(cible.string() + ".twin")) {
            EXPECT_EQ(lire(cible.string() + ".twin"), "new\n");
        }
        string note(8, '\0');
        // The attribute kept is the 4 bytes set by the preparer.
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
    // Each pair runs twice: the earlier text comes from O_APPEND with "before\n" already in the
    // file, or from a write through the descriptor itself.
    for (const bool ajout : {true, false}) {
        for (const fs::path& nom : {lien, fichier}) {
            ecrire(fichier, ajout ? "before\n" : "");
            const pid_t enfant = fork();
            ASSERT_GE(enfant, 0);
            if (enfant == 0) {
                // In the child the file becomes standard output, at an offset after "before\n".
                const int fd = open(fichier.c_str(), O_WRONLY | (ajout ? O_APPEND : 0));
                if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || (!ajout && write(STDOUT_FILENO, "before\n", 7) != 7))
                    _exit(2);
                // The writer is given either the /proc/self/fd/1 link or the file's own name; both
                // must reach the open file.
                FichierSortie f(nom.string());
                f.flux() << "new\n";
                const bool ecrit = f.ouvert() && f.achever();
                _exit(ecrit && write(STDOUT_FILENO, "after\n", 6) == 6 ? 0 : 1);
            }
            int statut = 0;
            ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
            EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << nom << " " << ajout;
            // "after\n" following "new\n" shows the text went at the current offset, nothing was
            // truncated, and the offset moved past it.
            EXPECT_EQ(lire(fichier), "before\nnew\nafter\n") << nom << " " << ajout;
        }
    }
}

TEST_F(FichierSortieTest, TwoNamesOfStandardOutputAreOneFileOnlyWhenItIsARegularFile)
{
    // Standard output sent to a file: its two names would write one file.
    // Sent to a pipe or to /dev/null (as under cron), nothing written on it
    // destroys anything, and the two names are no conflict.
    fs::create_symlink("/proc/self/fd/1", dossier / "stdout");
    // The folder's "fd" link makes "fd/1" another name for standard output, next to the "stdout"
    // link.
    fs::create_symlink("/proc/self/fd", dossier / "fd");
    const string nul = lienTemporaire("null_stdout", "/dev/null");
    const string fichier = (dossier / "redirected.txt").string();
    ecrire(fichier, "");
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const struct {
        const char* nom;
        int (*ouvrir)(const string& nul, const string& fichier, int tube);
        bool meme;
    } cas[] = {
        {"file", [](const string&, const string& f, int) { return open(f.c_str(), O_WRONLY); }, true},
        {"pipe", [](const string&, const string&, int t) { return dup(t); }, false},
        {"null", [](const string& n, const string&, int) { return open(n.c_str(), O_WRONLY); }, false},
    };
    for (const auto& c : cas) {
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            const int fd = c.ouvrir(nul, fichier, tube[1]);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(2);
            const string d = dossier.string() + "/";
            // In each child the two names must be the same file only for a regular file, "fd/1"
            // must be taken as a name of standard output, and a device is never the same file as
            // itself.
            const bool juste = memeFichier(d + "stdout", d + "fd/1") == c.meme && nommeSortieStandard(d + "fd/1")
                            && !memeFichier(nul, nul);
            _exit(juste ? 0 : 1);
        }
        int statut = 0;
        ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << c.nom << ": status " << statut;
    }
    for (int fd : tube)
        close(fd);
    fs::remove(nul);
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
    // Names that do not exist compare by path ("new" and "./new" match); a dangling link counts as
    // its target, and /dev/null never matches.
    for (const auto& c : cas)
        EXPECT_EQ(memeFichier(c.sortie, c.autre), c.meme) << c.sortie << " / " << c.autre;
    fs::remove(nul);
}

TEST_F(FichierSortieTest, NewFileTakesTheModeThatARedirectionGives)
{
    // Made as > makes a file, the umask decides (a default ACL too, see the
    // end-to-end case safety_new_file_default_acl).
    const mode_t avant = umask(0);
    for (const mode_t masque : {022, 027, 002, 077, 0}) {
        umask(masque);
        const fs::path cible = dossier / ("out" + std::to_string(masque));
        {
            FichierSortie f(cible.string());
            ASSERT_TRUE(f.ouvert());
            f.flux() << "new\n";
            EXPECT_TRUE(f.achever());
        }
        const fs::path reference = dossier / ("ref" + std::to_string(masque));
        // A reference file created as a shell redirection would create it, with mode 0666 under
        // the same mask; the output must end with the same mode.
        close(open(reference.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
        struct stat sortie {};
        struct stat attendu {};
        ASSERT_EQ(stat(cible.c_str(), &sortie), 0);
        ASSERT_EQ(stat(reference.c_str(), &attendu), 0);
        EXPECT_EQ(sortie.st_mode, attendu.st_mode) << "umask " << masque;
    }
    umask(avant);
}

TEST_F(FichierSortieTest, TemporaryFileIsWrittenThroughItsDescriptorOnly)
{
    // Where the temporary file has a name while it is written (a file
    // system without unnamed files), someone who may write in the folder
    // puts a link under that name as soon as it appears: the text never
    // goes through it, and the run says that the output was not written.
    for (const bool existante : {false, true}) {
        // Runs once with no earlier file and once with one.
        const fs::path cible = dossier / "out.xml";
        const fs::path victime = dossier / "victim";
        fs::remove(cible);
        ecrire(victime, "victim\n");
        if (existante)
            ecrire(cible, "earlier\n");
        // In the child, faults force a named temporary file; inotify finds its one name right
        // after construction.
        const int statut = dansUnEnfant([&] {
            if (!injecterFautes({sansFichierAnonyme()}))
                _exit(77);
            Guetteur guetteur(dossier);
            FichierSortie f(cible.string());
            const std::vector<string> temporaires = guetteur.temporaires();
            if (!f.ouvert() || temporaires.size() != 1)
                return false;
            const fs::path temporaire = dossier / temporaires.front();
            // The temporary name is replaced by a link to victim before any text is written.
            fs::remove(temporaire);
            fs::create_symlink(victime, temporaire);
            f.flux() << "network\n";
            // The child succeeds only if achever reports failure; the parent then checks that
            // victim kept its text.
            return !f.achever();
        });
        if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
            GTEST_SKIP() << "no seccomp filter here";
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << existante << ": status " << statut;
        EXPECT_EQ(lire(victime), "victim\n") << existante;
    }
}

TEST_F(FichierSortieTest, RenameThatFailsOnlyAsARefusalIsFollowedByTheWriteInPlace)
{
    // A rename refused as only a rename is (another mount, a folder that
    // lets no name go) leaves the write in place, as > would write it; one
    // that fails otherwise means a file system in trouble, where truncating
    // the earlier file could lose it: it stays whole, and the output is not
    // written.
    const fs::path cible = dossier / "out.xml";
    const struct {
        int erreur;
        bool enPlace;
    } cas[] = {{EIO, false},  {ENOSPC, false}, {EDQUOT, false}, {EROFS, false},
               {EXDEV, true}, {EBUSY, true},   {EPERM, true},   {EACCES, true}};
    // Failures that refuse only the rename (EXDEV, EBUSY, EPERM, EACCES) must lead to the write in
    // place; the others (EIO, ENOSPC, EDQUOT, EROFS) must keep the earlier file and make achever
    // fail.
    for (const auto& c : cas) {
        ecrire(cible, "earlier\n");
        struct stat avant {};
        ASSERT_EQ(stat(cible.c_str(), &avant), 0);
        const int statut = dansUnEnfant([&] {
            FichierSortie f(cible.string());
            f.flux() << "new\n";
            // Faults start after construction and writing, so only the rename in achever is hit.
            if (!injecterFautes({{SYS_renameat, c.erreur}, {SYS_renameat2, c.erreur}}))
                _exit(77);
            return f.ouvert() && f.achever() == c.enPlace;
        });
        if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
            GTEST_SKIP() << "no seccomp filter here";
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << strerror(c.erreur) << ": status " << statut;
        struct stat apres {};
        ASSERT_EQ(stat(cible.c_str(), &apres), 0);
        EXPECT_EQ(lire(cible), c.enPlace ? "new\n" : "earlier\n") << strerror(c.erreur);
        // Same inode in every case: the in-place write reuses the file, and a failed rename leaves
        // the earlier file itself.
        EXPECT_EQ(apres.st_ino, avant.st_ino) << strerror(c.erreur);
        EXPECT_EQ(nombreFichiers(), 1u) << strerror(c.erreur);
    }
}

TEST_F(FichierSortieTest, TemporaryFileThatCannotBeRemovedIsNamed)
{
    // The rename fails, then so does the removal: the user is told what the
    // run left behind, and the earlier file is whole.
    const fs::path cible = dossier / "out.xml";
    // stderr of the child goes to this file so the parent can read the message.
    const fs::path erreurs = cheminTemporaire("stderr_not_removed");
    ecrire(cible, "earlier\n");
    const int statut = dansUnEnfant([&] {
        const int fd = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
            _exit(2);
        FichierSortie f(cible.string());
        f.flux() << "new\n";
        // Both rename and unlink fail, so the temporary file cannot go.
        if (!injecterFautes({{SYS_renameat, EIO}, {SYS_renameat2, EIO}, {SYS_unlinkat, EIO}, {SYS_unlink, EIO}}))
            _exit(77);
        return f.ouvert() && !f.achever();
    });
    const string message = lire(erreurs);
    fs::remove(erreurs);
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
    EXPECT_EQ(lire(cible), "earlier\n");
    std::vector<fs::path> restes;
    for (const fs::directory_entry& e : fs::directory_iterator(dossier))
        if (e.path() != cible)
            restes.push_back(e.path());
    ASSERT_EQ(restes.size(), 1u);
    EXPECT_EQ(lire(restes.front()), "new\n");
    // The message names the one leftover file, which holds the new text.
    EXPECT_EQ(message, "Unable to remove the temporary file " + dossier.string() + "/"
                           + restes.front().filename().string() + "\n");
}

TEST_F(FichierSortieTest, CloseOfTheWriteInPlaceIsChecked)
{
    // A network file system or a quota reports at the close a write it
    // could not make: a file of two links, written in place, fails there.
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    // The second link makes the writer work in place, as RenameOnlyWhereItKeepsWhatTheFileWas
    // shows.
    fs::create_hard_link(cible, dossier / "twin.xml");
    const int statut = dansUnEnfant([&] {
        FichierSortie f(cible.string());
        f.flux() << "new\n";
        // Every close fails with EDQUOT after this point, so the close that ends the in-place
        // write reports the error.
        if (!injecterFautes({{SYS_close, EDQUOT}}))
            _exit(77);
        return f.ouvert() && !f.achever();
    });
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
}

TEST_F(FichierSortieTest, NameThatCannotBeExaminedIsLeftToTheKernel)
{
    // Only a name that is not there is a new file: where examining it fails
    // otherwise (an input/output error here), the name is opened as >
    // opens it, and a file of two links keeps them both.
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    fs::create_hard_link(cible, dossier / "twin.xml");
    struct stat avant {};
    ASSERT_EQ(stat(cible.c_str(), &avant), 0);
    const int statut = dansUnEnfant([&] {
        // Faults are set before construction, so examining the name fails with EIO from the start.
        if (!injecterFautes({{SYS_newfstatat, EIO, 3, AT_SYMLINK_NOFOLLOW, AT_SYMLINK_NOFOLLOW}}))
            _exit(77);
        FichierSortie f(cible.string());
        f.flux() << "new\n";
        return f.ouvert() && f.achever();
    });
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
    struct stat apres {};
    ASSERT_EQ(stat(cible.c_str(), &apres), 0);
    // Same inode, two links, and the twin holding the text: opened in place, not replaced.
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(apres.st_nlink, 2u);
    EXPECT_EQ(lire(dossier / "twin.xml"), "new\n");
}

TEST_F(FichierSortieTest, FailedWriteOnStandardOutputIsReported)
{
    // More text than the stream's buffer fails as it is written, which the
    // closing of the buffer does not see; a short text fails on closing.
    const string plein = lienTemporaire("full_stdout", "/dev/full");
    fs::create_symlink("/proc/self/fd/1", dossier / "stdout");
    // A megabyte fails while it is written, and ten bytes fail only when the buffer is flushed at
    // the close; achever must return false both times.
    for (const size_t taille : {size_t{1} << 20, size_t{10}}) {
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            const int fd = open(plein.c_str(), O_WRONLY);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(2);
            FichierSortie f((dossier / "stdout").string());
            f.flux() << string(taille, 'x');
            _exit(f.ouvert() && !f.achever() ? 0 : 1);
        }
        int statut = 0;
        ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << taille << ": status " << statut;
    }
    fs::remove(plein);
}

TEST_F(FichierSortieTest, FolderWhosePathIsAsLongAsAPathCanBe)
{
    // No room in the path for the temporary file's name: the folder is
    // reached once, and the temporary file by its name in it.
    fs::path profond = dossier;
    // Adds 200-character segments (201 with the separator) until the path is within 201 of 4087.
    while (profond.string().size() < 4087 - 201)
        profond /= string(200, 'd');
    // 4087 − size − 1, since /= adds one separator; the assertion below checks the total.
    profond /= string(4087 - profond.string().size() - 1, 'e');
    ASSERT_EQ(profond.string().size(), 4087u);
    fs::create_directories(profond);
    const fs::path cible = profond / "f";
    for (const char* texte : {"first\n", "second\n"}) { // new, then replaced
        FichierSortie f(cible.string());
        ASSERT_TRUE(f.ouvert());
        f.flux() << texte;
        EXPECT_TRUE(f.achever());
        EXPECT_EQ(lire(cible), texte);
    }
    // Only "f" is left in the deep folder, so no temporary file remained there.
    EXPECT_EQ(std::distance(fs::directory_iterator(profond), {}), 1);
}

// What a rename cannot do, or would lose, found before any temporary file is
// made. Needs root and a mount namespace of the test's own, in a child.
TEST_F(FichierSortieTest, WhatARenameCannotDoIsWrittenInPlaceWithoutATemporaryFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, for mounts and inode flags";
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // A private mount namespace, so the mounts made here are gone when the child ends.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        std::ostringstream fautes;
        const fs::path tmpfs = dossier / "tmpfs";
        fs::create_directories(tmpfs);
        // A small tmpfs holds a file from another file system for the bound case.
        if (mount("quorvane", tmpfs.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        const fs::path fige = dossier / "append_only";
        fs::create_directories(fige);
        ecrire(fige / "existing", "earlier\n");
        const struct {
            const char* nom;
            fs::path cible;
            bool (*preparer)(const fs::path& cible, const fs::path& tmpfs, const fs::path& fige);
        } cas[] = {
            {"mount point", dossier / "bound", [](const fs::path& c, const fs::path&, const fs::path&) {
                 return mount(c.c_str(), c.c_str(), nullptr, MS_BIND, nullptr) == 0;
             }},
            {"file of another file system bound", dossier / "bound_other", [](const fs::path& c, const fs::path& t, const fs::path&) {
                 std::ofstream(t / "other") << "earlier\n";
                 return mount((t / "other").c_str(), c.c_str(), nullptr, MS_BIND, nullptr) == 0;
             }},
            {"inode flags", dossier / "flags", [](const fs::path& c, const fs::path&, const fs::path&) {
                 const int fd = open(c.c_str(), O_RDONLY);
                 // Flags that a new inode would not carry.
                 int drapeaux = FS_NODUMP_FL | FS_NOATIME_FL;
                 const bool fait = ioctl(fd, FS_IOC_SETFLAGS, &drapeaux) == 0;
                 close(fd);
                 return fait;
             }},
            {"append-only folder, existing file", fige / "existing", [](const fs::path&, const fs::path&, const fs::path& f) {
                 const int fd = open(f.c_str(), O_RDONLY | O_DIRECTORY);
                 // The folder becomes append-only after "existing" was written at the top.
                 int drapeaux = FS_APPEND_FL;
                 const bool fait = ioctl(fd, FS_IOC_SETFLAGS, &drapeaux) == 0;
                 close(fd);
                 return fait;
             }},
            {"append-only folder, new file", fige / "new", [](const fs::path&, const fs::path&, const fs::path& f) {
                 const int fd = open(f.c_str(), O_RDONLY | O_DIRECTORY);
                 int drapeaux = 0;
                 // Sets nothing: it relies on the case above having made the folder append-only,
                 // so the table order matters.
                 const bool ajoutSeul = ioctl(fd, FS_IOC_GETFLAGS, &drapeaux) == 0 && (drapeaux & FS_APPEND_FL) != 0;
                 close(fd);
                 return ajoutSeul;
             }},
        };
        for (const auto& c : cas) {
            // Every case but the "new" one works on an existing target, created here if needed
            // before preparing, since a bind mount needs a file to mount over.
            const bool existante = fs::exists(c.cible) || string(c.nom).find("new") == string::npos;
            if (existante && !fs::exists(c.cible))
                ecrire(c.cible, "earlier\n");
            if (!c.preparer(c.cible, tmpfs, fige)) {
                std::cout << c.nom << ": not possible here, not tested\n";
                continue;
            }
            struct stat avant {};
            stat(c.cible.c_str(), &avant);
            Guetteur guetteur(c.cible.parent_path());
            {
                FichierSortie f(c.cible.string());
                f.flux() << "new\n";
                if (!f.ouvert() || !f.achever())
                    fautes << c.nom << ": not written\n";
            }
            struct stat apres {};
            stat(c.cible.c_str(), &apres);
            if (lire(c.cible) != "new\n")
                fautes << c.nom << ": holds " << lire(c.cible) << "\n";
            // An existing target must keep its inode and device, so it was written in place.
            if (existante && (apres.st_ino != avant.st_ino || apres.st_dev != avant.st_dev))
                fautes << c.nom << ": replaced, not written in place\n";
            // No temporary name appeared in the target's folder.
            if (!guetteur.temporaires().empty())
                fautes << c.nom << ": a temporary file was made\n";
        }
        // Every failing case is gathered first and reported together on stderr.
        std::cerr << fautes.str();
        _exit(fautes.str().empty() ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    // The flags go before the folder is removed, whatever the child did.
    int aucun = 0;
    // The flags are cleared in the parent, since an append-only folder would stop remove_all in
    // TearDown.
    for (const fs::path& p : {dossier / "append_only", dossier / "flags"}) {
        const int fd = open(p.c_str(), O_RDONLY);
        ioctl(fd, FS_IOC_SETFLAGS, &aucun);
        close(fd);
    }
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
}

TEST_F(FichierSortieTest, RenameRefusedAfterAllIsFollowedByTheWriteInPlace)
{
    // The output becomes a mount point while it is written: the rename is
    // refused, and the complete text goes in place, as > would write it.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, for mounts";
    const fs::path cible = dossier / "out.xml";
    ecrire(cible, "earlier\n");
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        FichierSortie f(cible.string());
        // 3 MiB are written before the mount, so the text is in the temporary file when the rename
        // is refused.
        f.flux() << string(3 << 20, 'x') << "new\n";
        // The target becomes a mount point of itself after the writer began.
        if (mount(cible.c_str(), cible.c_str(), nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        // achever must still succeed and leave the full text in the target with one entry in the
        // folder.
        const bool ecrit = f.ouvert() && f.achever();
        const bool juste = ecrit && lire(cible) == string(3 << 20, 'x') + "new\n" && nombreFichiers() == 1;
        _exit(juste ? 0 : 1);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
}

} // namespace
