#pragma once
// The report as one self-contained HTML page in French: no script, no request for anything
// outside the file, charts as inline SVG. Every text that comes from the input or the tables is
// escaped; numbers that the charts draw are carried in data-value attributes.
#include <ostream>

#include "report_data.h"

namespace talven::report {

void write_html(std::ostream& out, const ReportData& data);

}  // namespace talven::report
