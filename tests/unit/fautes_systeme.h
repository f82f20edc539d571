// System calls that fail on purpose, as a file system in trouble or a kernel
// rule makes them fail, for the tests of the outputs. A seccomp filter makes
// the calls it names return an error without being made; it holds for the
// rest of the process, so tests install it in a child (dansUnEnfant).
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

// One call that fails: the system call appel returns erreur, always or only
// when the bits masque of its argument number argument are valeur.
struct Faute {
    long appel;
    int erreur;
    int argument = -1;
    unsigned masque = 0;
    unsigned valeur = 0;
};

// An unnamed file (O_TMPFILE) that the file system cannot make, as on file
// systems without them.
inline Faute sansFichierAnonyme()
{
    return {SYS_openat, EOPNOTSUPP, 2, 020000000, 020000000};
}

// Installs the faults in the calling process; false where it cannot.
inline bool injecterFautes(std::initializer_list<Faute> fautes)
{
    const auto appel = static_cast<unsigned>(offsetof(seccomp_data, nr));
    std::vector<sock_filter> filtre{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offsetof(seccomp_data, arch))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (const Faute& f : fautes) {
        const unsigned retour = SECCOMP_RET_ERRNO | (static_cast<unsigned>(f.erreur) & SECCOMP_RET_DATA);
        filtre.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, appel));
        if (f.argument < 0) {
            filtre.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(f.appel), 0, 1));
        } else {
            // The low half of the argument, on this little-endian machine.
            const auto argument = static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * f.argument);
            filtre.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(f.appel), 0, 4));
            filtre.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument));
            filtre.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, f.masque));
            filtre.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, f.valeur, 0, 1));
        }
        filtre.push_back(BPF_STMT(BPF_RET | BPF_K, retour));
    }
    filtre.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog programme{static_cast<unsigned short>(filtre.size()), filtre.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programme) == 0;
}

// Runs f in a child process, which ends with 0 when f returns true, 1 when
// it returns false (f may end it itself); returns what waitpid tells.
template <typename F>
int dansUnEnfant(F f)
{
    const pid_t enfant = fork();
    if (enfant < 0)
        return -1;
    if (enfant == 0)
        _exit(f() ? 0 : 1);
    int statut = 0;
    return waitpid(enfant, &statut, 0) == enfant ? statut : -1;
}
