#include "output/FichierSortie.h"

#include "query/FinExecution.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

using std::string;

namespace {

// The signals that end a run from outside (Ctrl-C, kill, a closed terminal).
constexpr int SIGNAUX_FIN[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files being written, for the handler of those signals. A run
// writes one output at a time; a slot holds a pointer to the name that its
// FichierSortie owns, and the handler only reads the slots.
std::atomic<const char*> temporairesEnCours[16];
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void finParSignal(int signal)
{
    for (std::atomic<const char*>& t : temporairesEnCours) {
        const char* nom = t.load();
        if (nom != nullptr)
            unlink(nom);
    }
    // Then the end that the signal would have brought: its default action,
    // so that the parent sees the process killed by it.
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    sigaction(signal, &defaut, nullptr);
    raise(signal);
    sigset_t lui;
    sigemptyset(&lui);
    sigaddset(&lui, signal);
    sigprocmask(SIG_UNBLOCK, &lui, nullptr);
}

void installerGestionnaires()
{
    static bool installes = false;
    if (installes)
        return;
    installes = true;
    for (int signal : SIGNAUX_FIN) {
        struct sigaction ancienne {};
        // A signal ignored from the start (nohup) stays ignored.
        if (sigaction(signal, nullptr, &ancienne) != 0 || ancienne.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = finParSignal;
        sigemptyset(&action.sa_mask);
        for (int autre : SIGNAUX_FIN)
            sigaddset(&action.sa_mask, autre);
        sigaction(signal, &action, nullptr);
    }
}

// Holds the signals of SIGNAUX_FIN back while a temporary file is created,
// renamed or removed, so that the handler never misses one nor removes a
// name that was already renamed.
class SignauxRetenus {
public:
    SignauxRetenus()
    {
        sigset_t retenus;
        sigemptyset(&retenus);
        for (int signal : SIGNAUX_FIN)
            sigaddset(&retenus, signal);
        sigprocmask(SIG_BLOCK, &retenus, &avant_);
    }
    ~SignauxRetenus() { sigprocmask(SIG_SETMASK, &avant_, nullptr); }
    SignauxRetenus(const SignauxRetenus&) = delete;
    SignauxRetenus& operator=(const SignauxRetenus&) = delete;

private:
    sigset_t avant_;
};

int inscrire(const char* nom)
{
    for (int k = 0; k < static_cast<int>(std::size(temporairesEnCours)); ++k) {
        const char* libre = nullptr;
        if (temporairesEnCours[k].compare_exchange_strong(libre, nom))
            return k;
    }
    return -1;
}

// The mode a new file gets from the process's umask.
mode_t modeNouveauFichier()
{
    const mode_t masque = umask(0);
    umask(masque);
    return 0666 & ~masque;
}

// What lire(texte, taille) gives whole: called with no room it tells the
// size to take, and it is called again when what it gives grew in between
// (ERANGE); nullopt, errno kept, when it fails.
template <typename Lire>
std::optional<string> lireEnEntier(Lire lire)
{
    for (;;) {
        const ssize_t taille = lire(nullptr, 0);
        if (taille < 0)
            return std::nullopt;
        string texte(static_cast<size_t>(taille), '\0');
        const ssize_t lus = taille == 0 ? 0 : lire(texte.data(), texte.size());
        if (lus >= 0) {
            texte.resize(static_cast<size_t>(lus));
            return texte;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

// The names of a file's extended attributes, NUL-separated (none where the
// file system has none); nullopt when they cannot be read.
std::optional<string> nomsAttributs(const string& chemin)
{
    std::optional<string> noms
        = lireEnEntier([&](char* texte, size_t taille) { return listxattr(chemin.c_str(), texte, taille); });
    if (!noms && errno == ENOTSUP)
        return string();
    return noms;
}

std::optional<string> valeurAttribut(const string& chemin, const char* nom)
{
    return lireEnEntier([&](char* texte, size_t taille) { return getxattr(chemin.c_str(), nom, texte, taille); });
}

// A file's extended attributes (ACLs, security labels, the user's own), by
// name; nullopt when they cannot all be read.
std::optional<std::vector<std::pair<string, string>>> attributsEtendus(const string& chemin)
{
    const std::optional<string> noms = nomsAttributs(chemin);
    if (!noms)
        return std::nullopt;
    std::vector<std::pair<string, string>> attributs;
    for (size_t debut = 0; debut < noms->size();) {
        const string nom = noms->c_str() + debut;
        debut += nom.size() + 1;
        const std::optional<string> valeur = valeurAttribut(chemin, nom.c_str());
        if (!valeur)
            return std::nullopt;
        attributs.emplace_back(nom, *valeur);
    }
    std::sort(attributs.begin(), attributs.end());
    return attributs;
}

// Whether the temporary file (open as fd), once renamed over the existing
// file, leaves it as a shell redirection would: same owner, group and mode,
// the same extended attributes (an ACL among them), on the same device. The
// group and mode are given to the temporary file first, as far as the
// system lets the user, then read back.
bool remplacementFidele(int fd, const string& temporaire, const string& cible, const struct stat& ancien)
{
    struct stat nouveau {};
    if (fstat(fd, &nouveau) != 0)
        return false;
    // Changing the group clears the set-id bits, so it comes before the mode.
    if (nouveau.st_gid != ancien.st_gid && fchown(fd, static_cast<uid_t>(-1), ancien.st_gid) != 0)
        return false;
    if (fchmod(fd, ancien.st_mode & 07777) != 0 || fstat(fd, &nouveau) != 0)
        return false;
    if (nouveau.st_uid != ancien.st_uid || nouveau.st_gid != ancien.st_gid
        || (nouveau.st_mode & 07777) != (ancien.st_mode & 07777) || nouveau.st_dev != ancien.st_dev)
        return false;
    const auto avant = attributsEtendus(cible);
    const auto apres = attributsEtendus(temporaire);
    return avant && apres && *avant == *apres;
}

} // namespace

FichierSortie::FichierSortie(const string& chemin)
{
    if (nommeSortieStandard(chemin)) {
        ouvrirSortieStandard();
        return;
    }
    const CibleSortie cible = cibleSortie(chemin);
    if (cible.enPlace || nomDe(cible.chemin).empty()) {
        ouvrirEnPlace(cible.chemin);
        return;
    }
    // An existing file that the user may not write is refused, as a shell
    // redirection refuses it: by write access with the process's effective
    // ids, whoever owns the file and whatever its folder allows. Replacing it
    // through a new file would otherwise override the protection.
    if (cible.existe && faccessat(AT_FDCWD, cible.chemin.c_str(), W_OK, AT_EACCESS) != 0)
        return;
    // A rename cannot leave another user's file with its owner, nor a file
    // of several links whole: those are written in place.
    if (cible.existe && (cible.etat.st_nlink != 1 || cible.etat.st_uid != geteuid())) {
        ouvrirEnPlace(cible.chemin);
        return;
    }
    int erreur = 0;
    const int fd = creerTemporaire(cible.chemin, erreur);
    if (fd < 0) {
        // A folder that takes no new file may still hold a file that can be
        // written: as a shell redirection does, write it in place.
        if (cible.existe && (erreur == EACCES || erreur == EPERM || erreur == EROFS))
            ouvrirEnPlace(cible.chemin);
        return;
    }
    if (cible.existe ? !remplacementFidele(fd, temporaire_, cible.chemin, cible.etat)
                     : fchmod(fd, modeNouveauFichier()) != 0) {
        // What a rename would change or lose stays: the file is written in
        // place, as a shell redirection writes it.
        close(fd);
        abandonnerTemporaire();
        if (cible.existe)
            ouvrirEnPlace(cible.chemin);
        return;
    }
    close(fd);
    cible_ = cible.chemin;
    fichier_.open(temporaire_, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = fichier_.is_open();
    if (!ouvert_)
        abandonnerTemporaire();
}

int FichierSortie::creerTemporaire(const string& cible, int& erreur)
{
    // A short name of its own, whatever the length of the output's name,
    // which may already be as long as a name can be.
    string modele = dossierDe(cible) + "/.quorvane-XXXXXX";
    installerGestionnaires();
    const SignauxRetenus retenus;
    const int fd = mkstemp(modele.data());
    erreur = errno;
    if (fd >= 0) {
        temporaire_ = modele;
        inscription_ = inscrire(temporaire_.c_str());
    }
    return fd;
}

void FichierSortie::ouvrirEnPlace(const string& chemin)
{
    fichier_.open(chemin, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = fichier_.is_open();
}

void FichierSortie::ouvrirSortieStandard()
{
    // A descriptor of its own on the open file of standard output: writes go
    // where the stream stands (at its end when it was opened to append), the
    // text that the shell wrote before and after stays, and closing it
    // leaves standard output open.
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    auto tampon = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::binary);
    if (!tampon->is_open()) {
        close(fd);
        return;
    }
    tamponStandard_ = std::move(tampon);
    standard_.rdbuf(tamponStandard_.get());
    flux_ = &standard_;
    ouvert_ = true;
}

bool FichierSortie::fermer()
{
    if (tamponStandard_ == nullptr) {
        fichier_.close();
        return static_cast<bool>(fichier_);
    }
    standard_.flush();
    const bool ferme = tamponStandard_->close() != nullptr;
    return ferme && standard_;
}

void FichierSortie::abandonnerTemporaire()
{
    if (temporaire_.empty())
        return;
    const SignauxRetenus retenus;
    unlink(temporaire_.c_str());
    oublierTemporaire();
}

void FichierSortie::oublierTemporaire()
{
    if (inscription_ >= 0)
        temporairesEnCours[inscription_].store(nullptr);
    inscription_ = -1;
    temporaire_.clear();
}

bool FichierSortie::achever()
{
    termine_ = true;
    if (!fermer()) {
        abandonnerTemporaire();
        return false;
    }
    if (temporaire_.empty())
        return true;
    const SignauxRetenus retenus;
    if (std::rename(temporaire_.c_str(), cible_.c_str()) != 0) {
        abandonnerTemporaire();
        return false;
    }
    oublierTemporaire();
    return true;
}

FichierSortie::~FichierSortie()
{
    if (termine_)
        return;
    fermer();
    abandonnerTemporaire();
}

void signalerEcritureImpossible(const string& fichier)
{
    std::cerr << "Unable to write to file " << fichier << std::endl;
}

void ouvertureImpossible(const string& fichier)
{
    std::cerr << "Unable to open " << fichier << std::endl;
    terminer(1);
}

void ecritureImpossible(const string& fichier)
{
    signalerEcritureImpossible(fichier);
    terminer(1);
}
