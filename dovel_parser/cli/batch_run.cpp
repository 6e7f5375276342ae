#include "dovel_parser/cli/batch_run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <new>
#include <string_view>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/forms/error_line.h"

namespace dovel::cli {

Option jobsOption() {
  return {"jobs", 'j', "N",
          "convert N files at a time (default: one per core; 1: one after another)"};
}

Option quietOption() {
  return {"quiet", 'q', nullptr, "draw no progress line on a terminal"};
}

unsigned jobsOf(const Arguments& arguments) {
  const std::optional<std::string> given = arguments.value("jobs");
  if (!given) return 0;
  unsigned jobs = 0;
  const char* end = given->data() + given->size();
  const auto [stop, error] = std::from_chars(given->data(), end, jobs);
  if (error != std::errc() || stop != end || jobs == 0) {
    throw UsageError("-j wants a whole number of files at a time, at least 1, not \"" + *given +
                     "\"");
  }
  return jobs;
}

namespace {

// The last `columns` characters of the text, "…" in front when it had to be cut; a character is
// counted as one column.
std::string tailOf(const std::string& text, std::size_t columns) {
  std::size_t characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  if (characters <= columns || columns < 2) return text;
  std::size_t skip = characters - (columns - 1);
  std::size_t at = 0;
  while (at < text.size()) {
    if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80) {
      if (skip == 0) break;
      --skip;
    }
    ++at;
  }
  return "…" + text.substr(at);
}

}  // namespace

ProgressLine::ProgressLine(const Arguments& arguments)
    : enabled_(!arguments.has("quiet") && ::isatty(STDERR_FILENO) == 1) {
  winsize size{};
  if (enabled_ && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    width_ = size.ws_col;
  }
}

ProgressLine::~ProgressLine() {
  clear();
}

void ProgressLine::show(const BatchProgress& progress) {
  if (!enabled_) return;
  if (!progress.next) {
    clear();
    return;
  }
  const std::string count =
      "dovel: " + std::to_string(progress.done) + "/" + std::to_string(progress.total) + " ";
  // One column short of the terminal's width: a line that fills it would wrap on some terminals,
  // and the carriage return would then redraw only its second half.
  const std::size_t room = width_ > count.size() + 1 ? width_ - count.size() - 1 : 0;
  const std::string name = tailOf(messageLine(progress.next->string()), room);
  // The whole line again, then clearing what an earlier, longer line left after it.
  std::cerr << '\r' << count << name << "\x1b[K" << std::flush;
  drawn_ = true;
}

void ProgressLine::fail(const std::exception_ptr& error) {
  clear();
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    std::cerr << "dovel: out of memory\n";
  } catch (const std::exception& failure) {
    std::cerr << "dovel: " << messageLine(errorLine(failure)) << '\n';
  } catch (...) {
    std::cerr << "dovel: unknown failure\n";
  }
}

void ProgressLine::clear() {
  if (!drawn_) return;
  std::cerr << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

}  // namespace dovel::cli
