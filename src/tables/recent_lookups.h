#pragma once
// The results of recent lookups in a table, kept by key for the opening of the table file they
// were read from. What a lookup gives depends only on the open file, which does not change while
// it is open, and on what was looked up; stays repeat the same few hundred codes, so most
// lookups find their result here instead of reading the table again.
//
// A key has `Ways` neighbouring places (a power of two), newest result first; a new result
// pushes the oldest of them out. A result is found only under the TableFile::open_serial it was
// read under, so nothing kept for one opening is ever given for another.
#include <array>
#include <cstddef>
#include <cstdint>

namespace talven {

template <class Result, int Bits, std::size_t Ways>
class RecentLookups {
  static_assert(Ways >= 1 && (Ways & (Ways - 1)) == 0 && Ways <= (std::size_t{1} << Bits));

 public:
  // The result kept for `key` under `serial` (not 0), or nullptr.
  const Result* find(uint64_t serial, uint64_t key) const {
    const Place* place = places_.data() + first_place(key);
    for (std::size_t k = 0; k < Ways; ++k) {
      if (place[k].serial == serial && place[k].key == key) return &place[k].result;
    }
    return nullptr;
  }

  // Keeps `result` for `key` under `serial` in the first of the key's places, the others moving
  // down one.
  void keep(uint64_t serial, uint64_t key, const Result& result) {
    Place* place = places_.data() + first_place(key);
    for (std::size_t k = Ways - 1; k > 0; --k) place[k] = place[k - 1];
    place[0].serial = serial;
    place[0].key = key;
    place[0].result = result;
  }

 private:
  struct Place {
    uint64_t serial = 0;  // 0 while empty
    uint64_t key = 0;
    Result result{};
  };

  static std::size_t first_place(uint64_t key) {
    const uint64_t spread = key * 0x9E3779B97F4A7C15u;  // Fibonacci hashing
    return static_cast<std::size_t>(spread >> (64 - Bits)) & ~(Ways - 1);
  }

  std::array<Place, std::size_t{1} << Bits> places_{};
};

}  // namespace talven
