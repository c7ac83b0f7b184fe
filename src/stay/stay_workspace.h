#pragma once
// The single per-stay data model: the stay's RUM, its diagnosis and procedure codes in two flat
// arrays with per-RUM start indexes, the table information of every code, the patient's age, the
// error list and the grouping's lists. One workspace lives for the whole run; every stay
// overwrites it. Its arrays keep their storage between stays (no per-stay heap churn); an array
// is "none" when it is empty.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "controls/error_list.h"
#include "stay/rum_record.h"
#include "tables/diagnosis_table.h"
#include "tables/procedure_table.h"

namespace talven {

inline constexpr int max_rums = 25;

// A per-stay array: the entries in use (its size) at the front of storage that only grows.
// Sizing it for a stay (resize_for_overwrite) is a compare and a store once the storage is large
// enough: the entries it brings into use are not written, and hold what an earlier stay left
// there, so a stay writes every entry in use before anything reads it. The storage grows, and a
// memory failure throws std::bad_alloc, only for a stay larger than any before it. Contiguous:
// it converts to a span, and data() holds size() entries end to end.
template <class T>
class StayArray {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  T* data() { return storage_.data(); }
  const T* data() const { return storage_.data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The entries the storage holds: a stay of at most that many sizes the array without growing.
  std::size_t capacity() const { return capacity_; }

  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  // Makes the array none; the storage is kept for the next stay.
  void clear() { size_ = 0; }

  // Puts `n` entries in use, none of them written (see above). On a memory failure it throws
  // std::bad_alloc and the array is left as it was.
  void resize_for_overwrite(std::size_t n) {
    if (n > capacity_) [[unlikely]] grow(n);
    size_ = n;
  }

  // `n` entries in use, each `value`.
  void assign(std::size_t n, const T& value) {
    resize_for_overwrite(n);
    std::fill_n(data(), n, value);
  }
  StayArray& operator=(std::initializer_list<T> values) {
    resize_for_overwrite(values.size());
    std::copy(values.begin(), values.end(), data());
    return *this;
  }
  void push_back(const T& value) {
    resize_for_overwrite(size_ + 1);
    data()[size_ - 1] = value;
  }

 private:
  // Out of line: sizing within the storage stays a compare and a store, without the register
  // saves that a call in the same function brings.
  [[gnu::noinline]] void grow(std::size_t n) {
    storage_.resize(n);
    capacity_ = storage_.size();
  }

  std::vector<T> storage_;  // entries past size_ are not in use
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // storage_.size(), kept to spare a division by sizeof(T)
};

using DiagnosisCode = std::array<char, 6>;
using ProcedureCode = std::array<char, 4>;

// An ordered list of 16-bit indexes into diagnosis_codes or procedure_codes.
struct IndexList {
  StayArray<int16_t> entries;  // storage; none when empty
  int16_t count = 0;           // entries in use
};
using DiagnosisList = IndexList;
using ProcedureList = IndexList;

// The day count of one RUM (exit day number minus entry day number in 16 bits, 999 when above
// 999) with the two dates it was counted from, each as the number load_eight makes
// of its eight characters. The count depends on those sixteen characters alone, so it holds for
// any RUM whose dates are still the same.
struct CountedDays {
  uint64_t entry_date = 0;
  uint64_t exit_date = 0;
  int16_t days = 0;
};

// The greatest RUM score and the total length of stay of a stay (see stay/stay_summary.h).
struct StaySummary {
  int16_t best_rum_score = 0;
  int16_t total_length_of_stay = 0;
};

struct StayWorkspace {
  int16_t rum_count = 0;
  std::array<RumRecord, max_rums> rums{};

  StayArray<DiagnosisCode> diagnosis_codes;
  std::array<int16_t, max_rums + 1> diagnosis_start{};
  StayArray<ProcedureCode> procedure_codes;  // none when procedure_total is 0
  std::array<int16_t, max_rums + 1> procedure_start{};
  int16_t procedure_total = 0;
  StayArray<DiagnosisInfo> diagnosis_info;
  StayArray<ProcedureInfo> procedure_info;  // none when procedure_total is 0

  int16_t age_years = 0;
  int16_t age_days = 0;
  std::array<char, 9> today{};  // YYYYMMDD and a terminator

  ErrorList errors;
  DiagnosisList diagnosis_list;
  ProcedureList procedure_list;

  std::array<int16_t, max_rums> rum_length_of_stay{};
  std::array<int16_t, max_rums> has_classifying_procedure{};

  // Left by the controls for every RUM they check, which read both dates anyway; the main unit
  // choice and the RSA writer take a count from here while the RUM's dates are the ones it was
  // counted from, and count again otherwise (a unit merge, a workspace filled without the
  // controls). See rum_day_count in controls/rum_controls.h.
  std::array<CountedDays, max_rums> counted_days{};

  // Set by the pipeline right after the main unit choice, for the tree walk's tests and the RSA
  // writer; holds for the stay only while main_unit_chosen is set.
  StaySummary summary;

  // Set by load_stay when the workspace holds the whole stay, and by the pipeline when the main
  // unit choice has run; cleared by begin_stay. The RSA writer reads them.
  bool stay_loaded = false;
  bool main_unit_chosen = false;

  // The diagnosis total, entry rum_count of diagnosis_start.
  int16_t diagnosis_total() const { return diagnosis_start[rum_count]; }
};

}  // namespace talven
