#include "files/SignauxFin.h"

#include "files/Descripteur.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace {

// The signals whose default action ends the process, with or without a
// core. SIGKILL cannot be caught; the real-time ones are added at run time.
constexpr int SIGNAUX_FIXES[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                 SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

sigset_t signauxDeFin()
{
    sigset_t ensemble;
    sigemptyset(&ensemble);
    for (int s : SIGNAUX_FIXES)
        sigaddset(&ensemble, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&ensemble, s);
    return ensemble;
}

// The temporary files being written, for the handler. A run writes one
// output at a time; the handler only reads the places.
std::atomic<const TemporaireEnCours*> temporaires[16];
static_assert(std::atomic<const TemporaireEnCours*>::is_always_lock_free);

extern "C" void finParSignal(int signal)
{
    for (std::atomic<const TemporaireEnCours*>& place : temporaires) {
        const TemporaireEnCours* t = place.load();
        if (t != nullptr)
            retirerTemporaire(*t);
    }
    // Then the end that the signal would have brought: its default action,
    // taken as soon as the handler lets the signal through again.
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
    const sigset_t tous = signauxDeFin();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&tous, signal) != 1)
            continue;
        struct sigaction ancienne {};
        // Only a signal that still has its default action: one ignored from
        // the start (nohup) stays ignored, and one that a sanitizer or a
        // debugger handles stays theirs.
        if (sigaction(signal, nullptr, &ancienne) != 0 || (ancienne.sa_flags & SA_SIGINFO) != 0
            || ancienne.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = finParSignal;
        action.sa_mask = tous;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

void retirerTemporaire(const TemporaireEnCours& t)
{
    if (unlinkat(t.dossier, t.nom.c_str(), 0) != 0 && errno != ENOENT)
        ecrireTout(STDERR_FILENO, t.echec.data(), t.echec.size());
}

SignauxRetenus::SignauxRetenus()
{
    const sigset_t tous = signauxDeFin();
    pthread_sigmask(SIG_BLOCK, &tous, &avant_);
}

SignauxRetenus::~SignauxRetenus()
{
    pthread_sigmask(SIG_SETMASK, &avant_, nullptr);
}

int inscrireTemporaire(const TemporaireEnCours* t)
{
    installerGestionnaires();
    for (int k = 0; k < static_cast<int>(std::size(temporaires)); ++k) {
        const TemporaireEnCours* libre = nullptr;
        if (temporaires[k].compare_exchange_strong(libre, t))
            return k;
    }
    return -1;
}

void oublierTemporaire(int place)
{
    if (place >= 0)
        temporaires[place].store(nullptr);
}
