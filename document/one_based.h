#pragma once
// A list whose elements are numbered from 1, as the label's object and guide-line
// indexes are everywhere: 0 means "none", so index arithmetic stays literal.

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

template <typename T>
class OneBased {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    OneBased() = default;
    OneBased(std::initializer_list<T> items) : items_(items) {}

    // Number of elements; the last valid index.
    int32_t size() const { return static_cast<int32_t>(items_.size()); }
    bool empty() const { return items_.empty(); }
    // True when i names an element (1 to size()).
    bool valid_index(int32_t i) const { return i >= 1 && i <= size(); }

    T& operator[](int32_t i)
    {
        assert(valid_index(i));
        return items_[static_cast<size_t>(i - 1)];
    }
    const T& operator[](int32_t i) const
    {
        assert(valid_index(i));
        return items_[static_cast<size_t>(i - 1)];
    }
    // Null when i is out of range.
    T* find(int32_t i) { return valid_index(i) ? &items_[static_cast<size_t>(i - 1)] : nullptr; }
    const T* find(int32_t i) const { return valid_index(i) ? &items_[static_cast<size_t>(i - 1)] : nullptr; }

    T& first() { return (*this)[1]; }
    T& last() { return (*this)[size()]; }
    const T& first() const { return (*this)[1]; }
    const T& last() const { return (*this)[size()]; }

    void push_back(const T& item) { items_.push_back(item); }
    void push_back(T&& item) { items_.push_back(std::move(item)); }
    // Appends a value-initialised element in place and returns it.
    T& emplace_back() { return items_.emplace_back(); }
    // Inserts so that the new element gets index i (1 to size() + 1).
    void insert(int32_t i, T item)
    {
        assert(i >= 1 && i <= size() + 1);
        items_.insert(items_.begin() + (i - 1), std::move(item));
    }
    // Removes element i; later elements move down by one.
    void erase(int32_t i)
    {
        assert(valid_index(i));
        items_.erase(items_.begin() + (i - 1));
    }
    void clear() { items_.clear(); }
    void reserve(int32_t n) { items_.reserve(n > 0 ? static_cast<size_t>(n) : 0); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    std::vector<T>& storage() { return items_; }
    const std::vector<T>& storage() const { return items_; }

    bool operator==(const OneBased&) const = default;

private:
    std::vector<T> items_;
};

} // namespace kv
