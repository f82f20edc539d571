// A buffer in front of an output stream, for the writers that make large
// files out of many short pieces: a writer reserves room for a whole record
// once, copies its pieces in with no check of their own, and the buffer
// goes to the stream in blocks of about a megabyte. What reaches the stream
// is the same bytes in the same order as writing each piece to it.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

class TamponSortie {
public:
    explicit TamponSortie(std::ostream& flux, std::size_t bloc = std::size_t{1} << 20)
        : flux_(flux), bloc_(bloc), capacite_(2 * bloc), donnees_(new char[capacite_]), pos_(donnees_.get())
    {
    }
    TamponSortie(const TamponSortie&) = delete;
    TamponSortie& operator=(const TamponSortie&) = delete;
    // What is still held is written by vider(), never here: a writer that
    // gives up leaves the stream as it was.
    ~TamponSortie() = default;

    // The write position, with room for n bytes behind it.
    char* reserver(std::size_t n)
    {
        if (static_cast<std::size_t>(donnees_.get() + capacite_ - pos_) < n)
            agrandir(n);
        return pos_;
    }
    // Ends a record written from reserver() up to p; a full block goes out.
    void avancer(char* p)
    {
        pos_ = p;
        if (static_cast<std::size_t>(pos_ - donnees_.get()) >= bloc_)
            vider();
    }
    void ajouter(std::string_view texte)
    {
        if (texte.size() >= bloc_) {
            // A large piece goes to the stream as it is, behind what is held.
            vider();
            flux_.write(texte.data(), static_cast<std::streamsize>(texte.size()));
            return;
        }
        char* p = reserver(texte.size());
        std::memcpy(p, texte.data(), texte.size());
        avancer(p + texte.size());
    }
    // Writes what is held to the stream.
    void vider()
    {
        flux_.write(donnees_.get(), pos_ - donnees_.get());
        pos_ = donnees_.get();
    }

private:
    void agrandir(std::size_t n)
    {
        vider();
        if (capacite_ < n) {
            capacite_ = n;
            donnees_.reset(new char[capacite_]);
            pos_ = donnees_.get();
        }
    }

    std::ostream& flux_;
    std::size_t bloc_;
    std::size_t capacite_;
    std::unique_ptr<char[]> donnees_;
    char* pos_;
};

// Copies a piece at p and returns the position behind it.
inline char* copier(char* p, std::string_view texte)
{
    std::memcpy(p, texte.data(), texte.size());
    return p + texte.size();
}
inline char* copier(char* p, char c)
{
    *p = c;
    return p + 1;
}
