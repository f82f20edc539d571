// An open file descriptor, closed when it goes. An input file is opened once
// this way: the check of the query opens each data file to learn whether it
// can be read and keeps it open, and the loading then reads that same open
// file (a named pipe gives its text to the first open only: opening it a
// second time would wait for a writer that never comes). The outputs keep
// their folder and the files they examine this way.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

class Descripteur {
public:
    Descripteur() = default;
    // Takes fd over (-1: none).
    explicit Descripteur(int fd) : fd_(fd) {}
    ~Descripteur() { fermer(); }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    Descripteur(Descripteur&& autre) noexcept : fd_(autre.liberer()) {}
    Descripteur& operator=(Descripteur&& autre) noexcept
    {
        if (this != &autre)
            prendre(autre.liberer());
        return *this;
    }

    // Opens chemin for reading, closing what was open before; false when it
    // cannot be opened.
    bool ouvrir(const char* chemin)
    {
        fermer();
        fd_ = open(chemin, O_RDONLY | O_CLOEXEC);
        return fd_ >= 0;
    }
    // Takes fd over, closing what was open before.
    void prendre(int fd)
    {
        fermer();
        fd_ = fd;
    }
    // The descriptor, -1 when none is open.
    int get() const { return fd_; }
    // The descriptor, -1 when none is open; the caller takes it over.
    int liberer() { return std::exchange(fd_, -1); }
    // False when the close failed: on a network file system or under a
    // quota, that is where a write that could not be made is reported.
    bool fermer()
    {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_ = -1;
};

// Writes the taille bytes of donnees on fd whole, resuming after a signal
// or a short write; false when a write fails. Safe in a signal handler.
inline bool ecrireTout(int fd, const char* donnees, std::size_t taille)
{
    while (taille > 0) {
        const ssize_t n = write(fd, donnees, taille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        donnees += n;
        taille -= static_cast<std::size_t>(n);
    }
    return true;
}
