#pragma once
// Local date and time. TALVEN_NOW ("YYYY-MM-DD HH:MM"), when set and well formed, replaces the
// clock everywhere, so that runs can be reproduced byte for byte in tests. A run refuses a
// TALVEN_NOW that is set but malformed (fixed_time_setting), before it writes anything.

namespace talven {

struct LocalTime {
  int year = 1970;
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday
};

LocalTime current_local_time();

enum class FixedTimeSetting {
  unset,    // TALVEN_NOW is not set, or empty: the system clock is used
  valid,    // a real date and time written YYYY-MM-DD HH:MM
  invalid,  // anything else: another form, a day that no month has, hour 24, minute 60
};
// What TALVEN_NOW holds; `text` receives its value when it is set.
FixedTimeSetting fixed_time_setting(const char** text);

// The local time of the last second the system clock was asked for, kept by its reader: the
// conversion to local time reads the time zone on every call, and the clock is asked once per
// stay.
struct LastLocalTime {
  bool kept = false;
  long long second = 0;  // seconds since the epoch
  LocalTime time;
};

// The system clock's local time, asked now; converted again only when the second differs from
// the one `last` keeps.
LocalTime system_local_time(LastLocalTime& last);

// The clock as one run reads it: TALVEN_NOW is looked up once, when the clock is made (a run
// does not change its environment), and the system clock is asked on every now(). Asking the
// environment on every stay would scan it once per stay.
class RunClock {
 public:
  RunClock();
  // Defined here: the pipeline asks it for every stay, and with TALVEN_NOW set it is one copy.
  LocalTime now() { return fixed_ ? fixed_time_ : system_local_time(last_); }

 private:
  bool fixed_ = false;
  LocalTime fixed_time_;
  LastLocalTime last_;
};

}  // namespace talven
