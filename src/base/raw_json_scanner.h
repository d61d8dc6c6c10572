// The few idle simdjson parsers that the process keeps, and the scanner that borrows one. Private
// to RawObject's scans.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <simdjson.h>

namespace veltrane {

// Scans one text with a parser that it borrows for its lifetime. A parser's buffers grow with the
// largest text it has seen, so a few are kept for reuse, and one that has grown past 1 MiB is let
// go. They belong to no thread: a thousand idle streams must not hold a thousand of them. A scanner
// belongs to one thread; any thread may make one.
class Scanner {
 public:
  Scanner();
  Scanner(const Scanner&) = delete;
  ~Scanner();

  // `capacity` bytes may be read from the start of `text`; a text without the padding that the
  // parser reads past its end is copied first. The text must outlive the document.
  simdjson::ondemand::document Open(std::string_view text, size_t capacity);

  // Where a position of the scanned text lies in the caller's.
  const char* Locate(const char* position) const {
    return original_.begin() + (position - scanned_.begin());
  }

  // Steps over a value and returns its text, in the caller's. Throws simdjson's error for a value
  // that is not well-formed, a number or a word included.
  std::string_view Skip(simdjson::ondemand::value value) const;

 private:
  struct Tools {
    simdjson::ondemand::parser parser;
    std::string copy;
  };
  struct Shelf;  // the idle tools

  static Shelf& TheShelf();

  std::unique_ptr<Tools> tools_;
  std::string_view original_;
  std::string_view scanned_;
};

}  // namespace veltrane
