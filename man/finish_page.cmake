# Finishes a man page that pandoc wrote:
# - its tables fitted into an 80-column terminal: pandoc gives their columns 70 ens in all,
#   which with the page's indent and the gaps between columns is wider than the text of an
#   80-column page. Every table's column widths are scaled to 60 ens, in their proportions;
# - no word hyphenated at a line end, and lines left ragged on the right (pandoc's ".hy" made
#   ".nh" and ".ad l"): a message, a file name or an option cut by a hyphen that is not its own
#   could not be found by a search of the page, and a narrow table cell whose words no longer
#   break could not be spread to its full width without a warning.
#   cmake -DPAGE=... -P finish_page.cmake
cmake_minimum_required(VERSION 3.25)

set(total_tenths 600)
file(READ ${PAGE} roff)
set(result "")
while(TRUE)
  string(REGEX MATCH "\n(lw\\([0-9.]+n\\)( lw\\([0-9.]+n\\))*)\\.\n" format "${roff}")
  if(NOT format)
    string(APPEND result "${roff}")
    break()
  endif()
  string(FIND "${roff}" "${format}" at)
  string(SUBSTRING "${roff}" 0 ${at} before)
  string(APPEND result "${before}")
  string(LENGTH "${format}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${roff}" ${after} -1 roff)

  # Widths in tenths of an en: "23.3n" is 233.
  string(REGEX MATCHALL "[0-9]+(\\.[0-9])?n" widths "${format}")
  set(tenths "")
  set(sum 0)
  foreach(width IN LISTS widths)
    string(REGEX REPLACE "n$" "" width "${width}")
    if(NOT width MATCHES "\\.")
      string(APPEND width ".0")
    endif()
    string(REPLACE "." "" width "${width}")
    math(EXPR width "${width}")
    list(APPEND tenths ${width})
    math(EXPR sum "${sum} + ${width}")
  endforeach()
  set(columns "")
  foreach(width IN LISTS tenths)
    math(EXPR scaled "${width} * ${total_tenths} / ${sum}")
    math(EXPR whole "${scaled} / 10")
    math(EXPR tenth "${scaled} % 10")
    list(APPEND columns "lw(${whole}.${tenth}n)")
  endforeach()
  list(JOIN columns " " columns)
  string(APPEND result "\n${columns}.\n")
endwhile()
string(REGEX REPLACE "\n\\.hy\n" "\n.nh\n.ad l\n" result "${result}")
file(WRITE ${PAGE} "${result}")
