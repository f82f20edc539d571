// An input file opened once. The check of the query opens each data file to
// learn whether it can be read and keeps it open; the loading then reads
// that same open file. A named pipe gives its text to the first open only:
// opening it a second time would wait for a writer that never comes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

class DescripteurEntree {
public:
    DescripteurEntree() = default;
    ~DescripteurEntree() { fermer(); }
    DescripteurEntree(const DescripteurEntree&) = delete;
    DescripteurEntree& operator=(const DescripteurEntree&) = delete;

    // Opens chemin for reading, closing what was open before; false when it
    // cannot be opened.
    bool ouvrir(const char* chemin)
    {
        fermer();
        fd_ = open(chemin, O_RDONLY | O_CLOEXEC);
        return fd_ >= 0;
    }
    // The descriptor, -1 when none is open; the caller takes it over.
    int liberer() { return std::exchange(fd_, -1); }
    void fermer()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};
