// Preloaded (LD_PRELOAD) into a run of the end-to-end tests, on machines
// where the kernel does not protect links in sticky world-writable folders
// (fs.protected_symlinks = 0) and the setting cannot be changed, such as a
// container: it refuses the same follows as the kernel does when the
// setting is 1, so that the cases about those links behave here as they do
// elsewhere.
//
// The rule: a symbolic link that is the last component of a path, in a
// folder that is sticky and world-writable, is followed only when the
// follower's effective uid owns it, or when the folder's owner owns it;
// otherwise the call fails with EACCES, for root too. Links met in the
// middle of a path are not checked, nor are calls that do not follow the
// last component (O_NOFOLLOW, AT_SYMLINK_NOFOLLOW, O_CREAT|O_EXCL).
//
// Only the first link is checked: when the link leads to another link, the
// kernel checks that one as well, this library does not.
//
// Calls that glibc makes internally (fopen, opendir, realpath) do not go
// through these entry points and are not checked.

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <alloca.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The next definition of a libc entry point, the one this library hides.
template <typename Fonction>
Fonction suivante(const char* nom)
{
    return reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, nom));
}

using FstatatReel = int (*)(int, const char*, struct stat*, int);

int fstatatReel(int dossier, const char* chemin, struct stat* etat, int drapeaux)
{
    static const FstatatReel reelle = suivante<FstatatReel>("fstatat");
    return reelle(dossier, chemin, etat, drapeaux);
}

// Whether the kernel would refuse to follow the link that chemin (relative
// to dossier) names, chemin being followed.
bool refuse(int dossier, const char* chemin)
{
    if (chemin == nullptr || *chemin == '\0')
        return false;
    // The call that follows sets errno as it would have without this check.
    struct GardeErrno {
        const int sauve = errno;
        ~GardeErrno() { errno = sauve; }
    } garde;
    struct stat lien;
    if (fstatatReel(dossier, chemin, &lien, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(lien.st_mode))
        return false;
    // The folder part of the path, copied on the stack rather than the
    // heap: these entry points may be called before the allocator is ready.
    const char* parent = ".";
    if (const char* barre = std::strrchr(chemin, '/')) {
        const std::size_t longueur = barre == chemin ? 1 : static_cast<std::size_t>(barre - chemin);
        char* copie = static_cast<char*>(alloca(longueur + 1));
        std::memcpy(copie, chemin, longueur);
        copie[longueur] = '\0';
        parent = copie;
    }
    struct stat etatParent;
    if (fstatatReel(dossier, parent, &etatParent, 0) != 0)
        return false;
    const mode_t protege = S_ISVTX | S_IWOTH;
    return (etatParent.st_mode & protege) == protege && lien.st_uid != geteuid()
        && lien.st_uid != etatParent.st_uid;
}

bool suitOuverture(int drapeaux)
{
    const bool creationExclusive = (drapeaux & O_CREAT) && (drapeaux & O_EXCL);
    return !(drapeaux & O_NOFOLLOW) && !creationExclusive;
}

bool suitAt(int drapeaux)
{
    return !(drapeaux & AT_SYMLINK_NOFOLLOW);
}

// The mode that open takes after its flags, when the flags create a file.
mode_t modeVariadique(int drapeaux, va_list& suite)
{
    const bool cree = (drapeaux & O_CREAT) || (drapeaux & O_TMPFILE) == O_TMPFILE;
    return cree ? static_cast<mode_t>(va_arg(suite, int)) : 0;
}

int refuser()
{
    errno = EACCES;
    return -1;
}

} // namespace

// Each entry point checks the follow, then hands the call to the one it
// hides, unchanged.
#define QUORVANE_SUIVANTE(nom) static const auto reelle = suivante<decltype(&::nom)>(#nom)

extern "C" {

int open(const char* chemin, int drapeaux, ...)
{
    va_list suite;
    va_start(suite, drapeaux);
    const mode_t mode = modeVariadique(drapeaux, suite);
    va_end(suite);
    QUORVANE_SUIVANTE(open);
    return suitOuverture(drapeaux) && refuse(AT_FDCWD, chemin) ? refuser() : reelle(chemin, drapeaux, mode);
}

int openat(int dossier, const char* chemin, int drapeaux, ...)
{
    va_list suite;
    va_start(suite, drapeaux);
    const mode_t mode = modeVariadique(drapeaux, suite);
    va_end(suite);
    QUORVANE_SUIVANTE(openat);
    return suitOuverture(drapeaux) && refuse(dossier, chemin) ? refuser() : reelle(dossier, chemin, drapeaux, mode);
}

// The forms that the fortified headers call when open has no mode.
int __open_2(const char* chemin, int drapeaux);
int __openat_2(int dossier, const char* chemin, int drapeaux);

int __open_2(const char* chemin, int drapeaux)
{
    QUORVANE_SUIVANTE(__open_2);
    return suitOuverture(drapeaux) && refuse(AT_FDCWD, chemin) ? refuser() : reelle(chemin, drapeaux);
}

int __openat_2(int dossier, const char* chemin, int drapeaux)
{
    QUORVANE_SUIVANTE(__openat_2);
    return suitOuverture(drapeaux) && refuse(dossier, chemin) ? refuser() : reelle(dossier, chemin, drapeaux);
}

// The 64-bit names are the same functions on this 64-bit system.
int open64(const char* chemin, int drapeaux, ...) __attribute__((alias("open")));
int openat64(int dossier, const char* chemin, int drapeaux, ...) __attribute__((alias("openat")));
int __open64_2(const char* chemin, int drapeaux) __attribute__((alias("__open_2")));
int __openat64_2(int dossier, const char* chemin, int drapeaux) __attribute__((alias("__openat_2")));

int stat(const char* chemin, struct stat* etat) noexcept
{
    QUORVANE_SUIVANTE(stat);
    return refuse(AT_FDCWD, chemin) ? refuser() : reelle(chemin, etat);
}

int stat64(const char* chemin, struct stat64* etat) noexcept
{
    QUORVANE_SUIVANTE(stat64);
    return refuse(AT_FDCWD, chemin) ? refuser() : reelle(chemin, etat);
}

int fstatat(int dossier, const char* chemin, struct stat* etat, int drapeaux) noexcept
{
    return suitAt(drapeaux) && refuse(dossier, chemin) ? refuser() : fstatatReel(dossier, chemin, etat, drapeaux);
}

int fstatat64(int dossier, const char* chemin, struct stat64* etat, int drapeaux) noexcept
{
    QUORVANE_SUIVANTE(fstatat64);
    return suitAt(drapeaux) && refuse(dossier, chemin) ? refuser() : reelle(dossier, chemin, etat, drapeaux);
}

int faccessat(int dossier, const char* chemin, int acces, int drapeaux) noexcept
{
    QUORVANE_SUIVANTE(faccessat);
    return suitAt(drapeaux) && refuse(dossier, chemin) ? refuser() : reelle(dossier, chemin, acces, drapeaux);
}

int access(const char* chemin, int acces) noexcept
{
    QUORVANE_SUIVANTE(access);
    return refuse(AT_FDCWD, chemin) ? refuser() : reelle(chemin, acces);
}

int truncate(const char* chemin, off_t taille) noexcept
{
    QUORVANE_SUIVANTE(truncate);
    return refuse(AT_FDCWD, chemin) ? refuser() : reelle(chemin, taille);
}

// openat2 has no libc function: the program reaches it through syscall,
// whose other calls pass unchanged, with the six arguments a call can have.
long syscall(long numero, ...) noexcept
{
    va_list suite;
    va_start(suite, numero);
    long a[6];
    for (long& argument : a)
        argument = va_arg(suite, long);
    va_end(suite);
    if (numero == SYS_openat2) {
        const int dossier = static_cast<int>(a[0]);
        const auto* chemin = reinterpret_cast<const char*>(a[1]);
        const auto* comment = reinterpret_cast<const open_how*>(a[2]);
        const int drapeaux = comment != nullptr ? static_cast<int>(comment->flags) : 0;
        // Refused by the kernel itself, with ELOOP, whoever owns the link.
        const bool sansLiens = comment != nullptr && (comment->resolve & RESOLVE_NO_SYMLINKS);
        if (suitOuverture(drapeaux) && !sansLiens && refuse(dossier, chemin))
            return refuser();
    }
    QUORVANE_SUIVANTE(syscall);
    return reelle(numero, a[0], a[1], a[2], a[3], a[4], a[5]);
}

} // extern "C"
