// The temporary files of the outputs being written, removed before a signal
// ends the process: every signal whose default action ends it (Ctrl-C,
// kill, a closed terminal, SIGQUIT, a timer, a lost pipe, a crash), as
// long as it still has that default action when the first temporary file
// is made. Once they are removed, the process ends as the signal would
// have ended it: the parent sees the same status, and a core is dumped
// where the signal dumps one. A signal ignored, or handled by someone
// else, keeps what it had.
#pragma once

#include <signal.h>

#include <string>

// A temporary file, by its folder (an open descriptor) and its name there,
// so that removing it never depends on the length of the folder's path.
struct TemporaireEnCours {
    int dossier = -1;
    std::string nom;
    // The line that names it on standard error when it cannot be removed.
    std::string echec;
};

// Removes t; where that fails, writes t.echec on standard error, so that
// the user knows what the run left behind. Safe in a signal handler.
void retirerTemporaire(const TemporaireEnCours& t);

// Holds those signals back on the calling thread while it lives: a
// temporary file is created and registered, or renamed or removed and
// forgotten, as one step that a signal never splits. The run makes and
// renames its outputs on the main thread while no other thread runs.
class SignauxRetenus {
public:
    SignauxRetenus();
    ~SignauxRetenus();
    SignauxRetenus(const SignauxRetenus&) = delete;
    SignauxRetenus& operator=(const SignauxRetenus&) = delete;

private:
    sigset_t avant_;
};

// Takes the signals over (once per process) and registers t, which must stay
// alive and unchanged until it is forgotten; its place, or -1 when every
// place is taken (the file is then not removed by a signal).
int inscrireTemporaire(const TemporaireEnCours* t);
void oublierTemporaire(int place);
