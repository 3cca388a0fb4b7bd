#pragma once

#include <cstdint>

namespace bench {

// A fixed-seed generator, so that every run writes the same inputs byte for byte (Knuth's
// MMIX constants; the high bits are the good ones).
class Lcg {
  public:
    explicit Lcg(uint64_t seed) : state_(seed * 2862933555777941757ull + 3037000493ull) {}
    uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state_ >> 33);
    }
    // Uniform in [0, n).
    int below(int n) { return int((uint64_t(next()) * uint64_t(n)) >> 31); }

  private:
    uint64_t state_;
};

}  // namespace bench
