/*
 * Runs talven as a child program and the report tool inside the test process on one input, then
 * uses a headless browser and the sqlite3 shell to look at what the report wrote. run_both fills a
 * ReportRun whose output paths lie in that run's own temporary directory, and the readers of
 * records, logs and return codes work on the strings it loaded, so it comes first. Outside
 * programs apart from talven go through one shell helper that hands back only their text, so a
 * failed start shows up as missing text. The browser helpers each make a temporary directory of
 * their own, which keeps their profiles apart.
 */
#include "report_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "explain_fixture.h"
#include "report_tool.h"

namespace talven::test {
namespace {

// Wraps text in single quotes, inside which the shell treats nothing else as special. A quote in
// the text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string command_output(const std::string& command) {
  std::string out;
  // The exit status is dropped, so a failed start, a timeout and a silent command can all give an
  // empty string; callers judge by the text they expect.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  pclose(pipe);
  return out;
}

std::string browser_program() {
  if (const char* named = std::getenv("CHROMIUM"); named != nullptr && *named != '\0') return named;
  return "chromium";
}

// Chromium run headless in a fresh profile, with nothing that reaches the network; `action` is
// --dump-dom or --screenshot=FILE. The sandbox is left out only when running as root, where
// Chromium refuses it.
std::string browser_command(const std::string& profile, const std::string& action,
                            const std::string& url) {
  // The action goes in unquoted because it may hold several switches, so a caller quotes a file
  // name inside it. Browser messages are dropped to keep them out of a dumped DOM.
  std::string command = "timeout 120 " + quoted(browser_program()) +
                        " --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update"
                        " --disable-sync --user-data-dir=" + quoted(profile);
  if (geteuid() == 0) command += " --no-sandbox";
  return command + " --window-size=1200,2400 " + action + " " + quoted(url) + " 2>/dev/null";
}

std::string file_url(const std::string& path) {
  return "file://" + std::filesystem::absolute(path).string();
}

}  // namespace

std::vector<std::string> ReportRun::rsa_records() const {
  std::vector<std::string> records;
  std::istringstream in(output);
  std::string line;
  std::getline(in, line);  // the header line's copy
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Nine characters are skipped and thirteen compared, hence the minimum of 22; on a line
    // shorter than nine, compare would throw.
    const bool rejection = line.size() >= 22 && line.compare(9, 13, "205XXXXXXXXXX") == 0;
    if (!rejection) records.push_back(line);
  }
  return records;
}

void run_both(ReportRun& run, const std::string& input, const std::string& tables,
              const std::vector<std::string>& options) {
  const std::string talven_run = run.dir.file("talven-run");
  std::filesystem::create_directories(talven_run);
  run.talven_status =
      run_program(TALVEN_EXECUTABLE, {input, run.dir.file("talven.rsa"), tables},
                  {"TALVEN_RUN_DIR=" + talven_run, std::string("TALVEN_NOW=") + explain_now});
  run.output = read_file(run.dir.file("talven.rsa"));
  run.errors = read_file(talven_run + "/rsa.err");
  run.log = read_file(talven_run + "/talvenp.log");
  run.differences = read_file(talven_run + "/diffghm.rsa");

  // The child program got its clock through its own environment, but the report tool runs in this
  // process and needs the variable set here. It stays set for whatever runs later in the process.
  setenv("TALVEN_NOW", explain_now, 1);
  std::vector<std::string> arguments = {input, tables, "--html", run.html_path, "--csv",
                                        run.csv_directory};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::ostringstream err;
  run.report_status = report::run_report_tool(arguments, err, err);
  run.report_err = err.str();
}

// Looks at the first place where the words occur and keeps the last run of digits on the chosen
// side. With "12 of 340 records" and the words " records", the part before them yields 12, then
// 340, and 340 is returned.
long log_figure(const std::string& log, const std::string& words, bool after) {
  const std::size_t at = log.find(words);
  if (at == std::string::npos) return -1;
  const std::size_t line_start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
  // The last line may have no newline: find then gives npos, and min brings the end back to the
  // size of the log.
  const std::size_t line_end = std::min(log.find('\n', at), log.size());
  const std::string part = after ? log.substr(at + words.size(), line_end - at - words.size())
                                 : log.substr(line_start, at - line_start);
  long value = -1;
  for (std::size_t k = 0; k < part.size(); ++k) {
    if (part[k] < '0' || part[k] > '9') continue;
    // strtol reads the whole run of digits from k; the loop below then skips the rest of it, or
    // 340 would be overwritten by 40 and then by 0.
    value = std::strtol(part.c_str() + k, nullptr, 10);
    while (k + 1 < part.size() && part[k + 1] >= '0' && part[k + 1] <= '9') ++k;
  }
  return value;
}

long occurrences(const std::string& text, const std::string& part) {
  long count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::map<std::string, long> error_file_return_codes(const std::string& errors) {
  std::map<std::string, long> codes;
  const std::string marker = "Code Retour : ";
  for (std::size_t at = errors.find(marker); at != std::string::npos;
       at = errors.find(marker, at + 1)) {
    ++codes[errors.substr(at + marker.size(), 2)];
  }
  return codes;
}

BrowserDump dump_dom(const std::string& html_path) {
  BrowserDump dump;
  TempDir dir;
  // A page of the test's own first: when the browser cannot show it, it cannot start here.
  const std::string probe = dir.file("probe.html");
  write_file(probe, "<!DOCTYPE html><p id=\"probe\">ok</p>");
  const std::string probed =
      command_output(browser_command(dir.file("profile-probe"), "--dump-dom", file_url(probe)));
  if (probed.find("id=\"probe\"") == std::string::npos) {
    dump.why = "headless " + browser_program() +
               " did not start or could not show a page (install Debian's chromium, or name "
               "the browser in CHROMIUM)";
    return dump;
  }
  // From here on an empty DOM points to the page under test and not to a browser that cannot
  // start.
  dump.browser_started = true;
  dump.dom = command_output(
      browser_command(dir.file("profile"), "--dump-dom", file_url(html_path)));
  return dump;
}

std::vector<DrawnBar> drawn_bars(const std::string& html_path) {
  TempDir dir;
  const std::string frame = dir.file("measure.html");
  write_file(frame, R"(<!DOCTYPE html><html><body>
<iframe id="report" src=")" + file_url(html_path) + R"(" width="1200" height="3000"></iframe>
<script>
document.getElementById('report').addEventListener('load', () => {
  const page = document.getElementById('report').contentDocument;
  const rows = [];
  for (const bar of page.querySelectorAll('rect.bar')) {
    rows.push([bar.closest('figure').id, bar.dataset.key, bar.dataset.value,
               bar.getBoundingClientRect().width.toFixed(3)].join('|'));
  }
  const out = document.createElement('pre');
  out.id = 'measured';
  out.textContent = rows.join('\n') + '\n';
  document.body.appendChild(out);
});
</script></body></html>)");
  // Chromium treats file pages as separate origins, so without the file access switch the script
  // could not read the frame's document. The virtual time budget lets the frame load and the
  // script add its list before the DOM is dumped.
  const std::string dom = command_output(browser_command(
      dir.file("profile"), "--allow-file-access-from-files --virtual-time-budget=10000 --dump-dom",
      file_url(frame)));
  std::vector<DrawnBar> bars;
  const std::string marker = "<pre id=\"measured\">";
  const std::size_t begin = dom.find(marker);
  if (begin == std::string::npos) return bars;
  const std::size_t first = begin + marker.size();
  std::istringstream rows(dom.substr(first, dom.find("</pre>", first) - first));
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    DrawnBar bar;
    std::string value;
    std::string width;
    std::getline(fields, bar.chart, '|');
    std::getline(fields, bar.key, '|');
    std::getline(fields, value, '|');
    std::getline(fields, width, '|');
    // A report without bars gives one blank line, which must be skipped because stol and stod
    // throw on empty text.
    if (value.empty() || width.empty()) continue;
    bar.value = std::stol(value);
    bar.width = std::stod(width);
    bars.push_back(bar);
  }
  return bars;
}

bool screenshot(const std::string& html_path, const std::string& png_path) {
  TempDir dir;
  std::filesystem::create_directories(std::filesystem::path(png_path).parent_path());
  // An older picture has to go first, or its presence would pass for success below.
  std::filesystem::remove(png_path);
  command_output(browser_command(dir.file("profile"), "--screenshot=" + quoted(png_path),
                                 file_url(html_path)));
  return std::filesystem::exists(png_path) && std::filesystem::file_size(png_path) > 0;
}

std::string sqlite(const std::string& directory, const std::string& commands) {
  TempDir dir;
  const std::string script = dir.file("commands.sql");
  write_file(script, commands);
  // Runs inside the directory so that relative file names in the commands resolve there. Error
  // messages join the output, where a test can see them.
  return command_output("cd " + quoted(directory) + " && timeout 60 sqlite3 -batch :memory: < " +
                        quoted(script) + " 2>&1");
}

}  // namespace talven::test
