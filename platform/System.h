// Basic types the program's units are written in: objects, properties and arrays
// with their own index range.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <stdexcept>
#include <utility>

using TObject = QObject;

// An array indexed from Low to High. An index outside the range throws instead of
// reaching memory that is not part of the array.
template <typename T, int Low, int High> class TArray {
    static_assert(Low <= High);

  public:
    T& operator[](int index) { return items_.at(Offset(index)); }
    const T& operator[](int index) const { return items_.at(Offset(index)); }

    friend bool operator==(const TArray&, const TArray&) = default;

  private:
    static std::size_t Offset(int index) {
        if (index < Low || index > High) {
            throw std::out_of_range("Range check error");
        }
        return std::size_t(index - Low);
    }
    std::array<T, std::size_t(High - Low + 1)> items_{};
};

// A value that is read and written through the object that owns it, so that
// writing it takes effect at once (the cursor shown, the text in a panel).
template <typename T> class TProperty {
  public:
    TProperty(std::function<T()> get, std::function<void(const T&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    TProperty(const TProperty&) = delete;

    operator T() const { return get_(); }
    T operator()() const { return get_(); }
    TProperty& operator=(const T& value) {
        set_(value);
        return *this;
    }
    TProperty& operator=(const TProperty& other) { return *this = T(other); }

  private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
};
