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

}  // namespace talven
