#pragma once
// The run's 32-bit counters, zero at the start of a run and only ever increased.
#include <cstdint>

namespace talven {

struct RunCounters {
  int32_t lines_read = 0;
  int32_t stays_closed = 0;
  int32_t rejected_lines = 0;
  int32_t a04_lines = 0;
  int32_t a05_lines = 0;
  int32_t b04_lines = 0;
  int32_t b05_lines = 0;
  int32_t inconsistent_rum = 0;
  int32_t inconsistent_stays = 0;
  int32_t identical_rum = 0;
  int32_t identical_stays = 0;
  int32_t identical_cm90_rum = 0;
  int32_t identical_cm90_stays = 0;
  int32_t diff_ghm_ghm = 0;
  int32_t diff_ghm_cm90 = 0;
  int32_t diff_cm90_ghm = 0;
  int32_t diff_cm90_cm90 = 0;
  int32_t diff_return_code = 0;
};

// The counters are 32-bit and only grow; adding through unsigned arithmetic keeps a counter that
// reaches the top of its range well defined: it wraps round.
inline void add_to_counter(int32_t& counter, int value) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(value));
}

}  // namespace talven
