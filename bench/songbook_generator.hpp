#pragma once
// The generator of the songbook benchmarks' collections: deterministic Cyrillic words, titles and
// lyrics with a few frequent words and many rare ones, as song texts have.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::bench {

// A small deterministic generator, so the same seed gives the same files everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t state_;
};

inline const char* const kConsonants[] = {"б", "в", "г", "д", "ж", "з", "к", "л", "м", "н", "п", "р", "с", "т", "х", "ч", "ш"};
inline const char* const kVowels[] = {"а", "е", "и", "о", "у", "ы", "я", "ю", "ё"};

inline std::string word(Rng& rng) {
    std::string w;
    int syllables = 1 + rng.below(3);
    for (int i = 0; i < syllables; ++i) {
        w += kConsonants[rng.below(17)];
        w += kVowels[rng.below(rng.below(10) == 0 ? 9 : 8)];  // ё now and then
    }
    if (rng.below(2)) w += kConsonants[rng.below(17)];
    return w;
}

inline std::string capitalised(std::string w) {
    // Every generated word starts with a two-byte lower-case Cyrillic letter.
    auto cp = ((static_cast<unsigned char>(w[0]) & 0x1F) << 6) | (static_cast<unsigned char>(w[1]) & 0x3F);
    cp = cp == 0x451 ? 0x401 : cp - 0x20;
    w[0] = char(0xC0 | (cp >> 6));
    w[1] = char(0x80 | (cp & 0x3F));
    return w;
}

// Lyrics use a limited vocabulary with a few frequent words and many rare ones, as song texts
// do: a word's rank is drawn log-uniformly.
class Vocabulary {
public:
    explicit Vocabulary(Rng& rng) {
        for (int i = 0; i < kWords; ++i) words_.push_back(word(rng));
    }
    const std::string& pick(Rng& rng) const {
        double u = rng.next() / 4294967296.0;
        auto rank = static_cast<std::size_t>(std::pow(double(kWords), u)) - 1;
        return words_[std::min(rank, words_.size() - 1)];
    }

private:
    static constexpr int kWords = 4000;
    std::vector<std::string> words_;
};

inline std::string words(Rng& rng, const Vocabulary& vocabulary, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + vocabulary.pick(rng);
    return s;
}

inline void bind_text(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace orvane::bench
