/*
 * Keeps a list's elements either in bytes inside the list object or in one heap block, with data_
 * pointing at whichever is in use, so element access is the same for both. Appending and inserting
 * go through emplace_back, which calls grow_to when the places run out; copies go through init or
 * assign, and moves through take. Growth changes where the elements live, so pointers, references
 * and iterators taken earlier no longer hold. Unlike with std::vector, the same is true after
 * moving a list whose elements are in place, because they are moved one by one.
 */
#pragma once
// A vector that holds up to N elements in place and only allocates beyond that.
// The records keep many lists whose start value is one entry (and a 33-byte face
// name); with std::vector every record built allocated each of them. The interface
// is the part of std::vector the program uses, and the list converts to and from a
// std::vector so that code handing lists around keeps working.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace kv {

template <typename T, std::size_t N>
class SmallVector {
    static_assert(N > 0, "use std::vector for lists with no inline room");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    SmallVector() noexcept = default;
    // Elements are value-initialised, so numbers start at 0. The constructor is explicit so that a
    // plain number is not silently turned into a list.
    explicit SmallVector(size_type n)
    {
        if (n > N) {
            resize(n);
        } else {
            std::uninitialized_value_construct_n(data_, n);
            size_ = static_cast<std::uint32_t>(n);
        }
    }
    SmallVector(size_type n, const T& value) { assign(n, value); }
    // Braces choose this constructor where they can: for int, {3, 7} holds 3 and 7, while (3, 7)
    // in parentheses holds 7 three times.
    SmallVector(std::initializer_list<T> items) { init(items.begin(), items.size()); }
    // The iterator constraint keeps a call such as (3, 7) with two ints away from this template,
    // so it reaches the count-and-value constructor.
    template <std::input_iterator It>
    SmallVector(It first, It last)
    {
        assign(first, last);
    }
    // Implicit, so that a std::vector can be assigned to a record's list.
    SmallVector(const std::vector<T>& other) { init(other.data(), other.size()); }

    // The copy gets room for the elements only, not for the source's spare capacity; a source that
    // grew but now holds at most N elements is copied in place.
    SmallVector(const SmallVector& other) { init(other.data(), other.size()); }
    SmallVector(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>) { take(other); }
    ~SmallVector()
    {
        // The elements must go before the block, since release only returns memory and runs no
        // destructors.
        std::destroy_n(data_, size_);
        release();
    }

    SmallVector& operator=(const SmallVector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        if (this != &other) {
            // take expects an empty list on inline storage, so the old elements and block are
            // given up first and the pointer and capacity set back. Without the self check above,
            // this would destroy the very elements to be moved.
            clear();
            release();
            data_ = inline_data();
            capacity_ = N;
            take(other);
        }
        return *this;
    }
    SmallVector& operator=(std::initializer_list<T> items)
    {
        assign(items.begin(), items.end());
        return *this;
    }
    SmallVector& operator=(const std::vector<T>& other)
    {
        assign(other.begin(), other.end());
        return *this;
    }

    // A copy as a std::vector, for code that takes one.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    void assign(size_type n, const T& value)
    {
        // The new contents are built in a separate list, and the old block is freed only when that
        // list is moved in, after value has been read for the last time.
        if (n > capacity_) {
            // value may live in this list.
            SmallVector fresh;
            fresh.reserve(n);
            std::uninitialized_fill_n(fresh.data_, n, value);
            fresh.size_ = static_cast<std::uint32_t>(n);
            *this = std::move(fresh);
            return;
        }
        // Places that already hold an element are assigned to; places beyond them hold raw bytes
        // and need construction. With size 3 and n = 5, three are assigned and two constructed;
        // with n = 1, one is assigned and two are destroyed.
        const size_type common = std::min<size_type>(n, size_);
        std::fill_n(data_, common, value);
        if (n > size_)
            std::uninitialized_fill_n(data_ + size_, n - size_, value);
        else
            std::destroy(data_ + n, data_ + size_);
        size_ = static_cast<std::uint32_t>(n);
    }
    template <std::input_iterator It> void assign(It first, It last)
    {
        // Forward iterators can be walked twice, once to count and once to copy, so room is
        // obtained in one step. Single-pass input cannot be counted beforehand and is appended one
        // by one.
        if constexpr (std::forward_iterator<It>) {
            const auto n = static_cast<size_type>(std::distance(first, last));
            if (n > capacity_) {
                SmallVector fresh;
                fresh.reserve(n);
                std::uninitialized_copy(first, last, fresh.data_);
                fresh.size_ = static_cast<std::uint32_t>(n);
                *this = std::move(fresh);
                return;
            }
            It mid = first;
            const size_type common = std::min<size_type>(n, size_);
            // mid splits the source at the same point as the target: what lies before it
            // overwrites existing elements, what lies after it is constructed in unused places.
            std::advance(mid, static_cast<difference_type>(common));
            std::copy(first, mid, data_);
            if (n > size_)
                std::uninitialized_copy(mid, last, data_ + size_);
            else
                std::destroy(data_ + n, data_ + size_);
            size_ = static_cast<std::uint32_t>(n);
        } else {
            clear();
            for (; first != last; ++first)
                emplace_back(*first);
        }
    }
    void assign(std::initializer_list<T> items) { assign(items.begin(), items.end()); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }
    size_type max_size() const noexcept { return static_cast<size_type>(PTRDIFF_MAX) / sizeof(T); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T& operator[](size_type i) { return data_[i]; }
    const T& operator[](size_type i) const { return data_[i]; }
    // The only element access that checks its index. operator[], front and back rely on the
    // caller, so front and back need a list that is not empty.
    T& at(size_type i)
    {
        if (i >= size_)
            throw std::out_of_range("SmallVector::at");
        return data_[i];
    }
    // Casting const away only reuses the check above; nothing is changed through it.
    const T& at(size_type i) const { return const_cast<SmallVector&>(*this).at(i); }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return data_; }
    const_iterator cend() const noexcept { return data_ + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // Grows to exactly n places, without doubling, and never shrinks.
    void reserve(size_type n)
    {
        if (n > capacity_)
            grow_to(n);
    }
    // Does nothing, so a grown list keeps its block after clear, erase or a shorter resize, even
    // if the elements would fit in place again.
    void shrink_to_fit() {}

    // Leaves storage and capacity alone, so refilling up to the same length needs no allocation.
    void clear() noexcept
    {
        std::destroy_n(data_, size_);
        size_ = 0;
    }
    // Added elements are value-initialised. When the capacity is too small it becomes exactly n,
    // unlike in the overload below, which at least doubles it.
    void resize(size_type n)
    {
        if (n > size_) {
            reserve(n);
            std::uninitialized_value_construct(data_ + size_, data_ + n);
        } else {
            std::destroy(data_ + n, data_ + size_);
        }
        size_ = static_cast<std::uint32_t>(n);
    }
    void resize(size_type n, const T& value)
    {
        if (n > size_) {
            if (n > capacity_) {
                const T copy = value;  // value may live in this list
                // From capacity 4, a resize to 5 gives 8 places and a resize to 20 gives 20.
                grow_to(std::max<size_type>(n, 2 * size_type{capacity_}));
                std::uninitialized_fill(data_ + size_, data_ + n, copy);
            } else {
                std::uninitialized_fill(data_ + size_, data_ + n, value);
            }
        } else {
            std::destroy(data_ + n, data_ + size_);
        }
        size_ = static_cast<std::uint32_t>(n);
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    // Doubles the capacity when full, so with N = 1 it goes 1, 2, 4, 8. The size is raised only
    // after the new element exists, so a throwing constructor leaves the count as it was.
    template <class... Args> T& emplace_back(Args&&... args)
    {
        if (size_ == capacity_) {
            // The arguments may refer to an element; build the new one first.
            T item(std::forward<Args>(args)...);
            grow_to(2 * capacity_);
            ::new (static_cast<void*>(data_ + size_)) T(std::move(item));
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
        }
        return data_[size_++];
    }
    // The list must not be empty: size_ is unsigned and would wrap round from 0.
    void pop_back()
    {
        --size_;
        std::destroy_at(data_ + size_);
    }

    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
    template <class... Args> iterator emplace(const_iterator pos, Args&&... args)
    {
        // The position is kept as an index because appending may move the elements to another
        // block, after which pos points nowhere useful.
        const auto at = static_cast<size_type>(pos - data_);
        T item(std::forward<Args>(args)...);
        emplace_back(std::move(item));
        // The new element is appended and then turned into place: inserting x at 1 in a, b, c
        // gives a, b, c, x and then a, x, b, c.
        std::rotate(data_ + at, data_ + size_ - 1, data_ + size_);
        return data_ + at;
    }
    template <std::input_iterator It> iterator insert(const_iterator pos, It first, It last)
    {
        const auto at = static_cast<size_type>(pos - data_);
        const size_type old_size = size_;
        for (; first != last; ++first)
            emplace_back(*first);
        // Turns the whole appended run to the front of the tail in one pass, keeping its order. At
        // position 0 or with an empty range it still returns the right place.
        std::rotate(data_ + at, data_ + old_size, data_ + size_);
        return data_ + at;
    }
    iterator insert(const_iterator pos, std::initializer_list<T> items)
    {
        return insert(pos, items.begin(), items.end());
    }
    iterator insert(const_iterator pos, size_type n, const T& value)
    {
        const auto at = static_cast<size_type>(pos - data_);
        const size_type old_size = size_;
        // value may be an element of this list, and appending can free the block it lives in.
        const T copy = value;
        for (size_type i = 0; i < n; ++i)
            emplace_back(copy);
        std::rotate(data_ + at, data_ + old_size, data_ + size_);
        return data_ + at;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* from = data_ + (first - data_);
        T* to = data_ + (last - data_);
        // An empty range is skipped, as the elements behind it would otherwise be moved onto
        // themselves.
        if (from != to) {
            // Closes the gap from the left and then destroys the leftover places at the end.
            // Erasing positions 1 and 2 of five elements moves 3 and 4 down to 1 and 2, and the
            // new size is 3.
            T* new_end = std::move(to, end(), from);
            std::destroy(new_end, end());
            size_ = static_cast<std::uint32_t>(new_end - data_);
        }
        return from;
    }

    // Three moves: lists on the heap trade their blocks, while elements held in place are moved
    // singly. Swapping the members directly would leave data_ pointing into the other object.
    void swap(SmallVector& other)
    {
        SmallVector held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }
    friend void swap(SmallVector& a, SmallVector& b) { a.swap(b); }

    // Only the elements and their number count; a list in place equals a grown one with the same
    // contents.
    friend bool operator==(const SmallVector& a, const SmallVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SmallVector& a, const std::vector<T>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend auto operator<=>(const SmallVector& a, const SmallVector& b)
        requires std::three_way_comparable<T>
    {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* inline_data() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
    // There is no separate flag: the list is on the heap exactly when data_ does not point at its
    // own bytes. Whoever changes data_ must therefore set capacity_ with it.
    bool on_heap() const noexcept { return data_ != reinterpret_cast<const T*>(inline_); }

    // Returns the block with the capacity it was allocated for, so it must run before capacity_ is
    // overwritten. It leaves data_ as it is; the caller sets it anew unless the list is going
    // away.
    void release() noexcept
    {
        if (on_heap())
            std::allocator<T>().deallocate(data_, capacity_);
    }

    // Copies n elements into this new, empty list.
    void init(const T* from, size_type n)
    {
        if (n > N) {
            data_ = std::allocator<T>().allocate(n);
            capacity_ = static_cast<std::uint32_t>(n);
        }
        try {
            std::uninitialized_copy_n(from, n, data_);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the block has
            // to be freed here. For inline storage release does nothing.
            release();
            throw;
        }
        size_ = static_cast<std::uint32_t>(n);
    }

    // Moves the elements to a heap block of n places (n > capacity_).
    void grow_to(size_type n)
    {
        T* fresh = std::allocator<T>().allocate(n);
        // Elements are moved only if that cannot throw. Otherwise they are copied, so that a
        // failure halfway leaves the old elements intact and only the new block has to be
        // returned.
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            std::uninitialized_move(data_, data_ + size_, fresh);
        } else {
            try {
                std::uninitialized_copy(data_, data_ + size_, fresh);
            } catch (...) {
                std::allocator<T>().deallocate(fresh, n);
                throw;
            }
        }
        std::destroy_n(data_, size_);
        release();
        data_ = fresh;
        capacity_ = static_cast<std::uint32_t>(n);
    }

    // Takes other's elements into this empty list with inline storage; other is
    // left empty with its inline storage.
    void take(SmallVector& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        // A heap block changes hands by pointer, without touching the elements. Resetting other's
        // pointer keeps two lists from freeing the same block.
        if (other.on_heap()) {
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = other.inline_data();
            other.size_ = 0;
            other.capacity_ = N;
            return;
        }
        // Elements held in place number at most N, so they fit here without allocation. The
        // moved-from originals still exist and are destroyed by the clear below.
        std::uninitialized_move(other.data_, other.data_ + other.size_, data_);
        size_ = other.size_;
        other.clear();
    }

    T* data_ = reinterpret_cast<T*>(inline_);
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
    // Raw bytes rather than an array of T, so no element is constructed before it is needed;
    // alignas makes them fit to hold a T.
    alignas(T) unsigned char inline_[N * sizeof(T)];
};

} // namespace kv
