/*
 * Reads a CSV table from a byte source and hands out one row at a time. Under both readHeader and
 * next, deliver calls fill while no parsed row is waiting; fill runs libcsv over one chunk, and
 * libcsv calls back into takeField and endRow, which store the results in Pending. An error found
 * while parsing waits in afterPending_ until the rows before it are handed out, then moves to
 * error_ and ends the table. readHeader must come first, because next checks rows against the
 * header's column count.
 */
#include "app/common/csv_table.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace fdp {
namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only carriage returns are trimmed, so that a CRLF row ending reads like a LF one and blanks
// stay part of their fields; only a line feed ends a row, so that line numbers count line feeds.
int isCarriageReturn(unsigned char c) { return c == '\r' ? 1 : 0; }
int isLineFeed(unsigned char c) { return c == '\n' ? 1 : 0; }

void onField(void* bytes, std::size_t size, void* reader) {
  static_cast<CsvTableReader*>(reader)->takeField(static_cast<const char*>(bytes), size);
}
void onRowEnd(int /*terminator*/, void* reader) { static_cast<CsvTableReader*>(reader)->endRow(); }

std::uint64_t lineFeedsIn(std::string_view bytes) {
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

std::string fieldCount(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " field" : " fields");
}

}  // namespace

// Rows parsed from the chunks read so far: their fields back to back, and the row being parsed
// after the last complete one.
struct CsvTableReader::Pending {
  struct Row {
    std::size_t firstField;
    std::size_t fieldCount;
    std::uint64_t line;
  };
  std::string bytes;
  // Offsets rather than views, because bytes may move as it grows. Field f runs from the end of
  // field f - 1 to its own: the row a,bc is stored as abc with the ends 1 and 3.
  std::vector<std::size_t> fieldEnds;
  std::vector<Row> rows;
  std::size_t delivered = 0;      // rows handed out
  std::size_t rowFirstField = 0;  // of the row being parsed

  std::string_view field(std::size_t f) const {
    const std::size_t begin = f == 0 ? 0 : fieldEnds[f - 1];
    return std::string_view(bytes).substr(begin, fieldEnds[f] - begin);
  }
  // Drops every delivered row, keeping the one being parsed.
  void compact() {
    // With bytes abcd, ends 1, 3, 4 and rowFirstField 2, keepFrom is 3, which leaves the byte d
    // with the end 1. Clearing rows loses nothing only because fill first checks that all are
    // delivered.
    const std::size_t keepFrom = rowFirstField == 0 ? 0 : fieldEnds[rowFirstField - 1];
    bytes.erase(0, keepFrom);
    fieldEnds.erase(fieldEnds.begin(),
                    fieldEnds.begin() + static_cast<std::ptrdiff_t>(rowFirstField));
    for (std::size_t& end : fieldEnds) end -= keepFrom;
    rowFirstField = 0;
    rows.clear();
    delivered = 0;
  }
};

CsvTableReader::CsvTableReader(LineReader::Source source)
    : source_(std::move(source)),
      parser_(std::make_unique<csv_parser>()),
      pending_(std::make_unique<Pending>()),
      chunk_(new char[kChunk]) {
  // CSV_REPALL_NL reports blank lines too: endRow counts the line feed that ends a row, so a
  // skipped blank line would shift later line numbers. CSV_STRICT_FINI makes csv_fini fail on a
  // quote left open.
  if (csv_init(parser_.get(), CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
    throw std::bad_alloc();
  }
  csv_set_space_func(parser_.get(), isCarriageReturn);
  csv_set_term_func(parser_.get(), isLineFeed);
}

CsvTableReader::~CsvTableReader() { csv_free(parser_.get()); }

void CsvTableReader::takeField(const char* bytes, std::size_t size) {
  // After a failed allocation the pending data may be incomplete, so later callbacks do nothing
  // until fill, back outside the C code, throws std::bad_alloc.
  if (outOfMemory_) return;
  const std::string_view field(bytes, size);
  rowLineFeeds_ += lineFeedsIn(field);
  // The parser is C: nothing may be thrown through it.
  try {
    pending_->bytes += field;
    pending_->fieldEnds.push_back(pending_->bytes.size());
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
}

void CsvTableReader::endRow() {
  if (outOfMemory_) return;
  Pending& p = *pending_;
  try {
    p.rows.push_back({p.rowFirstField, p.fieldEnds.size() - p.rowFirstField, rowStart_});
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    return;
  }
  p.rowFirstField = p.fieldEnds.size();
  rowStart_ += rowLineFeeds_ + 1;
  rowLineFeeds_ = 0;
}

void CsvTableReader::failAt(CsvError::Kind kind, std::uint64_t line, std::string message) {
  afterPending_ = CsvError{kind, line, std::move(message)};
}

// Parses one more chunk into the pending rows. False when nothing more can come.
bool CsvTableReader::fill() {
  if (atEnd_ || afterPending_) return false;
  if (pending_->delivered == pending_->rows.size()) pending_->compact();
  std::ptrdiff_t got = source_(std::span(chunk_.get(), kChunk));
  // A byte-order mark may come in pieces.
  while (
      first_ && got > 0 && static_cast<std::size_t>(got) < kByteOrderMark.size() &&
      kByteOrderMark.starts_with(std::string_view(chunk_.get(), static_cast<std::size_t>(got)))) {
    const std::ptrdiff_t more =
        source_(std::span(chunk_.get() + got, kChunk - static_cast<std::size_t>(got)));
    if (more <= 0) {
      // An end of input here leaves got positive, so the bytes held are parsed as text and the
      // next fill meets the end; an error replaces got.
      if (more < 0) got = more;
      break;
    }
    got += more;
  }
  if (got < 0) {
    failAt(CsvError::Kind::kReadFailed, lineFeedsBefore_ + 1, "the table cannot be read");
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    // csv_fini completes a last row that has no line feed, so a row may still arrive here, and
    // true makes deliver look again.
    const int status = csv_fini(parser_.get(), onField, onRowEnd, this);
    if (outOfMemory_) throw std::bad_alloc();
    if (status != 0) {
      failAt(CsvError::Kind::kUnterminatedQuote, rowStart_,
             "a quoted field of the row that starts here is still open at the end of the file");
    }
    return true;
  }
  std::string_view bytes(chunk_.get(), static_cast<std::size_t>(got));
  if (first_) {
    first_ = false;
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  }
  // Up to a NUL byte only, so that an earlier fault is reported first.
  const std::size_t nul = bytes.find('\0');
  const std::string_view parsed = bytes.substr(0, nul);
  const std::size_t done =
      csv_parse(parser_.get(), parsed.data(), parsed.size(), onField, onRowEnd, this);
  if (outOfMemory_ || csv_error(parser_.get()) == CSV_ENOMEM) throw std::bad_alloc();
  if (done < parsed.size()) {
    // csv_parse returns how many bytes it took before the error: with 10 line feeds in earlier
    // chunks and 2 before the quote, the line is 13. Returning true lets the rows completed before
    // it go out first.
    failAt(CsvError::Kind::kStrayQuote, lineFeedsBefore_ + lineFeedsIn(parsed.substr(0, done)) + 1,
           "a quote inside a field that is not quoted, or after a closing quote (quote the whole "
           "field and double the quotes in it)");
    return true;
  }
  if (nul != std::string_view::npos) {
    failAt(CsvError::Kind::kNulByte, lineFeedsBefore_ + lineFeedsIn(parsed) + 1,
           "a NUL byte: this is not a text table");
    return true;
  }
  lineFeedsBefore_ += lineFeedsIn(parsed);
  return true;
}

bool CsvTableReader::deliver(CsvRow& row) {
  for (;;) {
    Pending& p = *pending_;
    if (p.delivered < p.rows.size()) {
      const Pending::Row& r = p.rows[p.delivered++];
      fields_.clear();
      for (std::size_t f = 0; f < r.fieldCount; ++f) fields_.push_back(p.field(r.firstField + f));
      const std::size_t begin = r.firstField == 0 ? 0 : p.fieldEnds[r.firstField - 1];
      // A row of no field gets an empty range; for the first row the index firstField + fieldCount
      // - 1 would wrap below zero.
      const std::size_t end =
          r.fieldCount == 0 ? begin : p.fieldEnds[r.firstField + r.fieldCount - 1];
      row = {fields_, std::string_view(p.bytes).substr(begin, end - begin), r.line};
      return true;
    }
    // A chunk may complete no row, as when a long row spans several, so the loop goes on until a
    // row or the end comes.
    if (!fill()) {
      if (afterPending_) error_ = std::move(afterPending_);
      afterPending_.reset();
      return false;
    }
  }
}

bool CsvTableReader::readHeader() {
  CsvRow row;
  if (!deliver(row)) {
    if (!error_) error_ = CsvError{CsvError::Kind::kEmpty, 1, "the file is empty: no header row"};
    return false;
  }
  if (row.fields.empty()) {
    error_ = CsvError{CsvError::Kind::kEmptyHeader, row.line, "the header row is empty"};
    return false;
  }
  // The next deliver reuses fields_ and may drop the pending bytes, so the names are copied and
  // header_ views the copies.
  headerBytes_.assign(row.fields.begin(), row.fields.end());
  header_.assign(headerBytes_.begin(), headerBytes_.end());
  for (std::size_t c = 1; c < header_.size(); ++c) {
    const auto same =
        std::find(header_.begin(), header_.begin() + static_cast<std::ptrdiff_t>(c), header_[c]);
    if (same != header_.begin() + static_cast<std::ptrdiff_t>(c)) {
      error_ = CsvError{CsvError::Kind::kDuplicateName, row.line,
                        "columns " + std::to_string(same - header_.begin() + 1) + " and " +
                            std::to_string(c + 1) + " are both named \"" + std::string(header_[c]) +
                            "\""};
      return false;
    }
  }
  return true;
}

bool CsvTableReader::next(CsvRow& row) {
  if (error_ || !deliver(row)) return false;
  // A blank line is one empty field, which only a table of one column has.
  static constexpr std::string_view kEmptyField[] = {std::string_view()};
  if (row.fields.empty() && header_.size() == 1) row.fields = kEmptyField;
  if (row.fields.size() != header_.size()) {
    error_ = CsvError{
        CsvError::Kind::kRaggedRow, row.line,
        (row.fields.empty() ? std::string("an empty line") : fieldCount(row.fields.size())) +
            " where the header has " + fieldCount(header_.size())};
    return false;
  }
  ++rows_;
  return true;
}

}  // namespace fdp
