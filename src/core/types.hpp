// Element types of the model state: 8-byte reals, 4-byte integers, 4-byte
// logicals and fixed-length blank-padded texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace hs {

using Real = double;
using Integer = std::int32_t;

// A 4-byte truth value (never std::vector<bool>).
struct Logical {
    std::int32_t value = 0;
    constexpr Logical() = default;
    constexpr Logical(bool b) : value(b ? 1 : 0) {}
    constexpr operator bool() const { return value != 0; }
};
static_assert(sizeof(Logical) == 4);

// Fixed-length text of N characters, blank-padded on the right.  A default
// text is all blanks.  Comparison is whole and exact.
template <int N>
struct Text {
    char c[N];
    Text() { std::memset(c, ' ', N); }
    Text(std::string_view s) { assign(s); }
    Text(const char* s) { assign(std::string_view(s)); }

    void assign(std::string_view s) {
        const std::size_t n = std::min<std::size_t>(s.size(), N);
        std::memcpy(c, s.data(), n);
        std::memset(c + n, ' ', N - n);
    }
    static constexpr int length = N;
    std::string_view view() const { return std::string_view(c, N); }
    std::string str() const { return std::string(c, N); }
    // The text without its trailing blanks.
    std::string trimmed() const {
        int n = N;
        while (n > 0 && c[n - 1] == ' ') --n;
        return std::string(c, static_cast<std::size_t>(n));
    }
    bool blank() const {
        for (int i = 0; i < N; ++i)
            if (c[i] != ' ') return false;
        return true;
    }
    bool operator==(const Text& o) const { return std::memcmp(c, o.c, N) == 0; }
    bool operator==(std::string_view s) const { return s.size() == N && std::memcmp(c, s.data(), N) == 0; }
    bool operator==(const char* s) const { return *this == std::string_view(s); }
};

using Keyword = Text<8>;

}  // namespace hs
