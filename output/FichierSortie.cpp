#include "output/FichierSortie.h"

#include "query/FinExecution.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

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

} // namespace

FichierSortie::FichierSortie(const string& chemin)
{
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
    // A short name of its own, whatever the length of the output's name,
    // which may already be as long as a name can be.
    string modele = dossierDe(cible.chemin) + "/.quorvane-XXXXXX";
    installerGestionnaires();
    int fd;
    int erreur;
    {
        const SignauxRetenus retenus;
        fd = mkstemp(modele.data());
        erreur = errno;
        if (fd >= 0) {
            temporaire_ = modele;
            inscription_ = inscrire(temporaire_.c_str());
        }
    }
    if (fd < 0) {
        // A folder that takes no new file may still hold a file that can be
        // written: as a shell redirection does, write it in place.
        if (cible.existe && (erreur == EACCES || erreur == EPERM || erreur == EROFS))
            ouvrirEnPlace(cible.chemin);
        return;
    }
    fchmod(fd, cible.existe ? (cible.etat.st_mode & 07777) : modeNouveauFichier());
    close(fd);
    cible_ = cible.chemin;
    flux_.open(temporaire_, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = flux_.is_open();
    if (!ouvert_)
        abandonnerTemporaire();
}

void FichierSortie::ouvrirEnPlace(const string& chemin)
{
    flux_.open(chemin, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = flux_.is_open();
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
    flux_.close();
    if (!flux_) {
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
    flux_.close();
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
