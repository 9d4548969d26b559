// Short strings: at most N characters in the Windows-1251 code page, as the
// program's records store them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1251 to and from Unicode. Characters the code page lacks become '?'.
QString Cp1251ToUnicode(std::string_view bytes);
std::string UnicodeToCp1251(const QString& text);

template <std::size_t N> class ShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

  public:
    ShortString() = default;
    ShortString(const QString& text) { Assign(text); }
    ShortString(const char* utf8) { Assign(QString::fromUtf8(utf8)); }

    ShortString& operator=(const QString& text) {
        Assign(text);
        return *this;
    }
    ShortString& operator=(const char* utf8) {
        Assign(QString::fromUtf8(utf8));
        return *this;
    }

    std::uint8_t Length() const { return length_; }
    std::string_view Bytes() const { return {chars_.data(), length_}; }
    QString ToUnicode() const { return Cp1251ToUnicode(Bytes()); }
    operator QString() const { return ToUnicode(); }

    friend bool operator==(const ShortString& a, const ShortString& b) {
        return a.Bytes() == b.Bytes();
    }

  private:
    // Keeps the first N characters of the text.
    void Assign(const QString& text) {
        const std::string bytes = UnicodeToCp1251(text);
        length_ = std::uint8_t(bytes.size() < N ? bytes.size() : N);
        chars_.fill(0);
        bytes.copy(chars_.data(), length_);
    }

    std::uint8_t length_ = 0;
    std::array<char, N> chars_{};
};
