// Tables in CSV (RFC 4180): a header row of column names, then rows of as many fields. Fields may
// be quoted, and a quoted field may hold commas, doubled quotes and line breaks. Rows end in a line
// feed or a carriage return and line feed. The parsing itself is libcsv's, in strict mode.
//
// Bytes are kept as written, with two exceptions: a UTF-8 byte-order mark at the very start is
// dropped, and carriage returns at either end of an unquoted field are taken for line endings.
// Lines are counted by line feeds, the header being line 1, so a row whose quoted field spans two
// lines moves the next row down by two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/line_reader.h"

struct csv_parser;  // libcsv's, seen only by the reader's code

namespace fdp {

/// Why a table cannot be read, and where.
struct CsvError {
  enum class Kind {
    kEmpty,              // no header row: the file is empty
    kEmptyHeader,        // the first line is empty
    kDuplicateName,      // two columns of one name
    kRaggedRow,          // a row of another field count than the header's
    kStrayQuote,         // a quote inside an unquoted field, or text after a closing quote
    kUnterminatedQuote,  // a quoted field still open at the end of the file
    kNulByte,            // a NUL byte anywhere
    kReadFailed,         // the source reported an error
  };
  Kind kind = Kind::kEmpty;
  std::uint64_t line = 0;  // counting from 1
  std::string message;     // without the line number

  friend bool operator==(const CsvError&, const CsvError&) = default;
};

/// One row as read: its fields, as many as the header has, and the line it starts on.
struct CsvRow {
  std::span<const std::string_view> fields;
  /// The fields' bytes back to back, which the fields view in order: a row is copied whole.
  std::string_view bytes;
  std::uint64_t line = 0;
};

class CsvTableReader {
 public:
  explicit CsvTableReader(LineReader::Source source);
  CsvTableReader(const CsvTableReader&) = delete;
  CsvTableReader& operator=(const CsvTableReader&) = delete;
  ~CsvTableReader();

  /// Reads the header row. False on an error, which error() then tells.
  bool readHeader();
  /// The column names, byte for byte; valid for the reader's lifetime.
  std::span<const std::string_view> header() const { return header_; }
  /// The next row, its views valid until the next call. False at the end of the table and on an
  /// error; error() tells them apart. Call after readHeader.
  bool next(CsvRow& row);
  const std::optional<CsvError>& error() const { return error_; }
  /// The rows delivered so far, the header not counted.
  std::uint64_t rows() const { return rows_; }

  // The parser's callbacks, public so that its C interface can reach them.
  void takeField(const char* bytes, std::size_t size);
  void endRow();

 private:
  struct Pending;  // rows parsed but not yet delivered
  bool fill();
  bool deliver(CsvRow& row);
  void failAt(CsvError::Kind kind, std::uint64_t line, std::string message);

  LineReader::Source source_;
  std::unique_ptr<::csv_parser> parser_;
  std::unique_ptr<Pending> pending_;
  std::unique_ptr<char[]> chunk_;
  std::vector<std::string> headerBytes_;
  std::vector<std::string_view> header_;
  std::vector<std::string_view> fields_;
  std::optional<CsvError> error_;
  std::optional<CsvError> afterPending_;  // found while parsing, reported after the rows before it
  std::uint64_t lineFeedsBefore_ = 0;     // in the chunks already parsed
  std::uint64_t rowStart_ = 1;            // the line the row being parsed starts on
  std::uint64_t rowLineFeeds_ = 0;        // line feeds inside its quoted fields so far
  std::uint64_t rows_ = 0;
  bool atEnd_ = false;
  bool first_ = true;  // no byte read yet, so a byte-order mark may come
  bool outOfMemory_ = false;
};

}  // namespace fdp
