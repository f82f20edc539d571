// A list of inhibition records that copies share until one of them is
// changed, held as a sequence of shared segments. Every reaction of an EC
// number inhibited by the same records carries the same list, and records
// appended to many lists are stored once; this keeps the memory of a search
// from growing with reactions times records.
#pragma once

#include "records/Inhibiteur.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

class ListeInhibiteurs {
    using Segment = std::shared_ptr<std::vector<Inhibiteur>>;
    struct Contenu {
        std::vector<Segment> segments;
        // Given once, never again in the run: an identity that, unlike the
        // address of the content, a later list cannot take over. A change
        // in place gives a new one, so that an identity always stands for
        // the same records.
        std::uint64_t numero = nouveauNumero();
        static inline std::uint64_t compteur = 0;
        static std::uint64_t nouveauNumero() { return ++compteur; }
    };

public:
    using value_type = Inhibiteur;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Inhibiteur;
        using difference_type = std::ptrdiff_t;
        using pointer = const Inhibiteur*;
        using reference = const Inhibiteur&;

        const_iterator() = default;
        const_iterator(const Contenu* c, size_t segment, size_t position) : c_(c), s_(segment), p_(position)
        {
            sauterVides();
        }
        reference operator*() const { return (*c_->segments[s_])[p_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++p_;
            sauterVides();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator avant = *this;
            ++*this;
            return avant;
        }
        bool operator==(const const_iterator& o) const { return s_ == o.s_ && p_ == o.p_; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        const Contenu* c_ = nullptr;
        size_t s_ = 0;
        size_t p_ = 0;

        void sauterVides()
        {
            while (c_ != nullptr && s_ < c_->segments.size() && p_ >= c_->segments[s_]->size()) {
                ++s_;
                p_ = 0;
            }
        }
    };

    ListeInhibiteurs() = default;
    ListeInhibiteurs(std::initializer_list<Inhibiteur> l) : ListeInhibiteurs(std::vector<Inhibiteur>(l)) {}
    ListeInhibiteurs(std::vector<Inhibiteur> v)
    {
        if (!v.empty())
            c_ = std::make_shared<Contenu>(Contenu{{std::make_shared<std::vector<Inhibiteur>>(std::move(v))}});
    }

    size_t size() const
    {
        size_t taille = 0;
        if (c_)
            for (const Segment& s : c_->segments)
                taille += s->size();
        return taille;
    }
    bool empty() const { return size() == 0; }

    // Reading never copies, whether the list is const or not.
    const_iterator begin() const { return const_iterator(c_.get(), 0, 0); }
    const_iterator end() const { return const_iterator(c_.get(), c_ ? c_->segments.size() : 0, 0); }
    const Inhibiteur& operator[](size_t k) const
    {
        for (const Segment& s : c_->segments) {
            if (k < s->size())
                return (*s)[k];
            k -= s->size();
        }
        throw std::out_of_range("ListeInhibiteurs");
    }
    const Inhibiteur& front() const { return *begin(); }
    const Inhibiteur& back() const { return (*this)[size() - 1]; }
    // A copy of the records, in order, as a plain vector.
    std::vector<Inhibiteur> copie() const { return std::vector<Inhibiteur>(begin(), end()); }

    // Lists that share their records have the same identity; no other list
    // of the run ever has it, even once this one is gone or has changed. 0
    // for an empty list that never held anything.
    std::uint64_t identite() const { return c_ ? c_->numero : 0; }

    // Changing makes the list this one's own first.
    std::vector<Inhibiteur>& modifiable()
    {
        if (!c_ || c_->segments.size() != 1 || c_.use_count() > 1 || c_->segments.front().use_count() > 1) {
            auto seul = std::make_shared<std::vector<Inhibiteur>>(begin(), end());
            c_ = std::make_shared<Contenu>();
            c_->segments.push_back(std::move(seul));
        } else {
            c_->numero = Contenu::nouveauNumero();
        }
        return *c_->segments.front();
    }
    void push_back(const Inhibiteur& i) { dernierSegment().push_back(i); }
    void push_back(Inhibiteur&& i) { dernierSegment().push_back(std::move(i)); }
    // Appends the records of autre, sharing them.
    void ajouter(const ListeInhibiteurs& autre)
    {
        if (autre.empty())
            return;
        detacher();
        for (const Segment& s : autre.c_->segments)
            c_->segments.push_back(s);
    }
    void clear() { c_.reset(); }

private:
    std::shared_ptr<Contenu> c_;

    // Makes the sequence of segments this list's own (not the records),
    // under a new identity: the caller is about to change it.
    void detacher()
    {
        if (!c_)
            c_ = std::make_shared<Contenu>();
        else if (c_.use_count() > 1)
            c_ = std::make_shared<Contenu>(Contenu{c_->segments});
        else
            c_->numero = Contenu::nouveauNumero();
    }
    std::vector<Inhibiteur>& dernierSegment()
    {
        detacher();
        if (c_->segments.empty() || c_->segments.back().use_count() > 1)
            c_->segments.push_back(std::make_shared<std::vector<Inhibiteur>>());
        return *c_->segments.back();
    }
};
