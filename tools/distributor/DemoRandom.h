#pragma once

// A small deterministic random source for the demo data: the same seed gives the same
// data on every machine and build (the standard distributions do not promise that).

#include <QString>
#include <cstdint>
#include <vector>

namespace distributor {

// splitmix64: one multiply-xorshift step per number.
inline quint64 MixBits(quint64 value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// A stable hash of a text (FNV-1a over UTF-16 units), for per-login values.
inline quint64 TextHash(const QString& text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (QChar c : text) {
        hash ^= c.unicode();
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

class DemoRandom {
public:
    explicit DemoRandom(quint64 seed) : m_state(seed) {}

    quint64 next() { return MixBits(m_state++); }
    // 0 <= result < bound (bound > 0).
    int below(int bound) { return int(next() % quint64(bound)); }
    // min <= result <= max.
    int between(int min, int max) { return min + below(max - min + 1); }
    bool chance(int percent) { return below(100) < percent; }
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    template <class T> const T& pick(const std::vector<T>& items) {
        return items[size_t(below(int(items.size())))];
    }

private:
    quint64 m_state;
};

} // namespace distributor
