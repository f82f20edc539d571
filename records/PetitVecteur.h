// A vector that holds its first N elements within itself: the lists of a
// reaction (names, coefficients, kinetic values) are short, and a level of
// a large search holds tens of thousands of reactions, so that keeping them
// out of the heap saves as many allocations and the memory they take.
// For elements that are copied as bytes (names, numbers).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <vector>

template <typename T, std::size_t N>
class PetitVecteur {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    PetitVecteur() noexcept = default;
    PetitVecteur(std::initializer_list<T> l) { assign(l.begin(), l.end()); }
    PetitVecteur(const std::vector<T>& v) { assign(v.data(), v.data() + v.size()); }
    PetitVecteur(const PetitVecteur& o) { assign(o.begin(), o.end()); }
    PetitVecteur(PetitVecteur&& o) noexcept { prendre(o); }
    ~PetitVecteur() { liberer(); }

    PetitVecteur& operator=(const PetitVecteur& o)
    {
        if (this != &o)
            assign(o.begin(), o.end());
        return *this;
    }
    PetitVecteur& operator=(PetitVecteur&& o) noexcept
    {
        if (this != &o) {
            liberer();
            prendre(o);
        }
        return *this;
    }

    T* begin() noexcept { return donnees(); }
    T* end() noexcept { return donnees() + taille_; }
    const T* begin() const noexcept { return donnees(); }
    const T* end() const noexcept { return donnees() + taille_; }
    T* data() noexcept { return donnees(); }
    const T* data() const noexcept { return donnees(); }
    std::size_t size() const noexcept { return taille_; }
    bool empty() const noexcept { return taille_ == 0; }
    T& operator[](std::size_t k) noexcept { return donnees()[k]; }
    const T& operator[](std::size_t k) const noexcept { return donnees()[k]; }
    T& front() noexcept { return donnees()[0]; }
    const T& front() const noexcept { return donnees()[0]; }
    T& back() noexcept { return donnees()[taille_ - 1]; }
    const T& back() const noexcept { return donnees()[taille_ - 1]; }

    void clear() noexcept { taille_ = 0; }
    void push_back(const T& x)
    {
        if (taille_ == capacite_)
            grandir(x);
        else
            donnees()[taille_] = x;
        ++taille_;
    }
    template <typename... A>
    T& emplace_back(A&&... a)
    {
        push_back(T(std::forward<A>(a)...));
        return back();
    }

    friend bool operator==(const PetitVecteur& a, const PetitVecteur& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    // Against a vector of anything the elements compare with.
    template <typename U>
    friend bool operator==(const PetitVecteur& a, const std::vector<U>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const U& y) { return x == y; });
    }

private:
    T* tas_ = nullptr; // the elements once they leave the inside
    std::uint32_t taille_ = 0;
    std::uint32_t capacite_ = N;
    alignas(T) unsigned char interne_[N * sizeof(T)];

    T* donnees() noexcept { return tas_ != nullptr ? tas_ : reinterpret_cast<T*>(interne_); }
    const T* donnees() const noexcept { return tas_ != nullptr ? tas_ : reinterpret_cast<const T*>(interne_); }

    void assign(const T* debut, const T* fin)
    {
        const auto n = static_cast<std::size_t>(fin - debut);
        if (n > capacite_) {
            liberer();
            tas_ = static_cast<T*>(::operator new(n * sizeof(T)));
            capacite_ = static_cast<std::uint32_t>(n);
        }
        if (n > 0)
            std::memcpy(static_cast<void*>(donnees()), debut, n * sizeof(T));
        taille_ = static_cast<std::uint32_t>(n);
    }
    void grandir(const T& x)
    {
        const std::uint32_t capacite = 2 * capacite_;
        T* tas = static_cast<T*>(::operator new(capacite * sizeof(T)));
        std::memcpy(static_cast<void*>(tas), donnees(), taille_ * sizeof(T));
        tas[taille_] = x;
        liberer();
        tas_ = tas;
        capacite_ = capacite;
    }
    void liberer() noexcept
    {
        ::operator delete(tas_);
        tas_ = nullptr;
        capacite_ = N;
    }
    void prendre(PetitVecteur& o) noexcept
    {
        taille_ = o.taille_;
        if (o.tas_ != nullptr) {
            tas_ = o.tas_;
            capacite_ = o.capacite_;
            o.tas_ = nullptr;
            o.capacite_ = N;
        } else {
            std::memcpy(static_cast<void*>(interne_), o.interne_, taille_ * sizeof(T));
        }
        o.taille_ = 0;
    }
};
